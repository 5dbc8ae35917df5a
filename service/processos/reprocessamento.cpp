/*
 * Runs the options of the reprocess page. btnExeProcClick checks, in order, the connection, the
 * offline state, the dates, the store and the stock and finance closings, then runs the dialect's
 * online-user command in its own transaction and hands the request to one option. The day-based
 * options go through porDia, which logs each day and gathers the result. Each option writes audit
 * rows through auditoria. Questions go through SaidaTela, and an unconfirmed question ends the
 * option. pdvsDoPeriodo and cuponsDoPdv only read the point-of-sale database, listing the
 * terminals and receipts a request can name.
 */
#include "reprocessamento.h"

#include "common/cipher.h"
#include "service/core/contexto.h"
#include "service/core/registro_ocorrencias.h"
#include "service/data/conexao.h"
#include "service/data/erros.h"
#include "service/finance/bloqueios.h"
#include "service/finance/refaz_financeiro.h"
#include "service/reprocessing/reprocessos.h"
#include "service/sales/cancelamentos.h"
#include "service/sales/pedidos_ecommerce.h"
#include "service/sales/retorno_frente.h"
#include "service/summary_map/exclusao_mapa.h"
#include "service/summary_map/mapa_resumo.h"
#include "service/util/xprocs.h"

#include <QSqlQuery>

namespace dravo {

namespace {

// Shown only when the chosen option returned true and no exception escaped; a refusal or failure
// leaves its own message instead.
const QString kSucesso = QStringLiteral("Processo concluído com sucesso!");
// Closes an option's log block: written by porDia, by reprocessaTotal when the period has no sales
// log, and at the end of reprocessaTotalPorEcf.
const QString kFinalizado = QStringLiteral("\r\nReprocesso finalizado.");
// Shown by diaAberto when the check finds the day closed; "\r" splits the text onto two lines.
const QString kBloqueioEstoque = QStringLiteral("Registro Bloqueado.\rData Venda anterior ao último Fechamento de Estoque.");
const QString kBloqueioFinanceiro =
    QStringLiteral("Registro Bloqueado.\rData Venda anterior ao último Fechamento Financeiro.");
// Asked by confirmaCancelamento, so only Total and Total por ECF, which cancel whole days of
// sales, need it.
const QString kConfirmaLeitura = QStringLiteral("Confirma cancelamento da Leitura de Vendas?");

// Day, month and four-digit year, zero-padded, as every day line of the log prints them.
QString dataTexto(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }
// Every terminal code goes through here: request entries, query parameters and the codes read
// back. The same terminal therefore compares and prints alike in both databases and in the log.
QString pdv3(const QString& pdv) { return strPadChL(pdv.trimmed(), QLatin1Char('0'), 3); }

// Sets exactly one option flag from p.opcao, or none for Nenhuma. It records the run's effective
// end date, not the requested one.
EstadoTelaProcessos estadoTela(const PedidoReprocesso& p, const QDate& ate)
{
    EstadoTelaProcessos t;
    t.aba = EstadoTelaProcessos::Aba::Reprocessamento;
    t.de = p.de;
    t.ate = ate;
    t.mapaResumo = p.opcao == OpcaoReprocesso::MapaResumo;
    t.financeiro = p.opcao == OpcaoReprocesso::Financeiro;
    t.totalPorEcf = p.opcao == OpcaoReprocesso::TotalPorEcf;
    t.total = p.opcao == OpcaoReprocesso::Total;
    t.cuponsNaoSubiram = p.opcao == OpcaoReprocesso::CuponsNaoSubiram;
    t.cupom = p.opcao == OpcaoReprocesso::Cupom;
    t.deletaMapa = p.deletaMapa;
    t.deletaFinanceiro = p.deletaFinanceiro;
    return t;
}

}  // namespace

// Each refusal shows its message and returns false before anything is written. The result is true
// only when the option returned true and nothing escaped the try block.
bool ReprocessamentoTela::btnExeProcClick(const PedidoReprocesso& pedido)
{
    Contexto& s = m_s;
    // Not connected: returns false at once, without clearing the log or showing a message.
    if (!s.estado.vConectadoDB)
        return false;
    // Cleared so the log holds only this run's lines.
    m_saida.limparLog();
    if (s.estado.vOnline) {
        m_saida.mensagem(QStringLiteral("Aplicação é preciso estar OFF!"));
        return false;
    }

    log(QStringLiteral("Validando loja e período informado para o reprocesso."));
    if (!pedido.de.isValid()) {
        m_saida.mensagem(QStringLiteral("Data Reprocessamento deve ser informada!"));
        return false;
    }
    // "Cupom" works on one day: its end date is the start date.
    const QDate ate = pedido.opcao == OpcaoReprocesso::Cupom || !pedido.ate.isValid() ? pedido.de : pedido.ate;
    if (pedido.de > ate) {
        m_saida.mensagem(QStringLiteral("Data final deve ser igual ou superior a data inicial!"));
        return false;
    }
    // Without the point-of-sale store no statement there could name the store's rows.
    if (!pedido.lojaSelecionada || !s.estado.CodLoja.definida() || !s.estado.CodLojaVexa.definida()) {
        m_saida.mensagem(QStringLiteral("Loja deve ser informada!"));
        return false;
    }

    // Closings are cumulative: a period whose first day is open has every day open.
    const OpcaoReprocesso op = pedido.opcao;
    log(QStringLiteral("Validando fechamento de estoque."));
    // Total and Total por ECF check both closings here. Cupom checks both itself in
    // reprocessaCupom, after its receipt checks. Cuidados "não subiram" checks neither.
    if ((op == OpcaoReprocesso::MapaResumo || op == OpcaoReprocesso::Total || op == OpcaoReprocesso::TotalPorEcf)
        && !diaAberto(Fechamento::Estoque, pedido.de))
        return false;
    log(QStringLiteral("Validando fechamento financeiro."));
    if ((op == OpcaoReprocesso::Financeiro || op == OpcaoReprocesso::Total || op == OpcaoReprocesso::TotalPorEcf)
        && !diaAberto(Fechamento::Financeiro, pedido.de))
        return false;

    // Status text for the length of the run; it is cleared at the end on every path past the
    // checks.
    m_saida.informacao(QStringLiteral("Marcando Reprocessando "));
    bool ok = true;
    try {
        // An empty command means the dialect has none to run. Otherwise it is committed in its own
        // transaction before the option starts, so it stands even when the option fails.
        if (const QString usuario = s.DM.dialeto().comandoUsuarioOnline(); !usuario.isEmpty()) {
            Transacao tr(s.DM.gst());
            s.DM.gst().executar(usuario);
            tr.confirmar();
        }
        switch (op) {
        case OpcaoReprocesso::MapaResumo: ok = reprocessaMapaResumo(pedido, ate); break;
        case OpcaoReprocesso::Financeiro: ok = reprocessaFinanceiro(pedido, ate); break;
        case OpcaoReprocesso::TotalPorEcf: ok = reprocessaTotalPorEcf(pedido, ate); break;
        case OpcaoReprocesso::Total: ok = reprocessaTotal(pedido, ate); break;
        case OpcaoReprocesso::CuponsNaoSubiram: ok = reprocessaCuponsNaoSubiram(pedido, ate); break;
        case OpcaoReprocesso::Cupom: ok = reprocessaCupom(pedido); break;
        // Nenhuma leaves ok true, so the success message shows although nothing was done.
        case OpcaoReprocesso::Nenhuma: break;
        }
    } catch (const std::exception& e) {
        // What the options call records its own failures; this is what escaped them.
        ok = false;
        log(QStringLiteral("Erro no reprocesso: ") + RegistroOcorrencias::textoExcecao(e));
        s.log().registrarErroRotina(QStringLiteral("btnExeProcClick"), false, e, instrucaoDe(e));
    }
    // Clears the status set before the try block, whether the option succeeded, failed or threw.
    m_saida.informacao(QString());
    if (ok)
        m_saida.mensagem(kSucesso);
    return ok;
}

// Writes one audit row per call. Whole-store options pass terminal 0; Total por ECF writes one row
// per terminal per day, and Cupom one with its terminal.
void ReprocessamentoTela::auditoria(const PedidoReprocesso& p, const QDate& ate, int pdv)
{
    m_s.log().PR_InsereLogReproc(QString(), pdv, estadoTela(p, ate));
}

// Returns the e-commerce store only when the rule check succeeded and the rule applies; otherwise
// it returns an undefined LojaPraxal. *falhou must point to a valid bool. It is true when either
// lookup failed, and every caller stops on it.
LojaPraxal ReprocessamentoTela::lojaEcommerce(bool* falhou)
{
    PedidosEcommerce pedidos(m_s);
    bool f1 = false, f2 = false;
    LojaPraxal loja;
    if (pedidos.verificaRegraEcomm(&f1) && !f1)
        loja = pedidos.buscaLojaEcomm(&f2);
    *falhou = f1 || f2;
    return loja;
}

// Cancels the day's sales of the terminal in the service's store first, then in the e-commerce
// store when one is defined. The && skips the second cancel when the first fails.
bool ReprocessamentoTela::cancelaDia(const QString& pdv, const QDate& dia, bool deletaFinanceiro, LojaPraxal ecommerce)
{
    Cancelamentos canc(m_s);
    const auto memo = [this](const QString& linha) { log(linha); };
    return canc.CancelamentoVenda(pdv, dia, m_s.estado.CodLoja, deletaFinanceiro, memo)
           && (!ecommerce.definida() || canc.CancelamentoVenda(pdv, dia, ecommerce, deletaFinanceiro, memo));
}

// Stock closing is checked by day. Finance closing is checked by month, at the month's last day,
// so any day of a closed finance month is blocked. The message shows only when the day is found
// closed; a failed check gives false with no message.
bool ReprocessamentoTela::diaAberto(Fechamento fechamento, const QDate& dia)
{
    bool falhou = false;
    const bool fechado = fechamento == Fechamento::Estoque
                             ? BloqueiaFech(m_s, 0, m_s.estado.CodLoja, dia, true, &falhou)
                             : BloqueiaFechMensal(m_s, 2, m_s.estado.CodLoja, UltimoDiaMes(dia), &falhou);
    if (fechado)
        m_saida.mensagem(fechamento == Fechamento::Estoque ? kBloqueioEstoque : kBloqueioFinanceiro);
    // A check that could not answer was recorded: nothing is changed on a guess.
    return !fechado && !falhou;
}

// True when the stored opening date is on or after the earlier of the day and today. Example with
// today as day 10 and the opening on day 9: day 8 gives limit 8, so true; day 12 gives limit 10,
// so false.
bool ReprocessamentoTela::inicioDeDia(const QDate& dia)
{
    // Skipped only when the opening is before today and before the day: a day after
    // today is covered by today's opening.
    const QDate limite = qMin(dia, m_s.agora().date());
    try {
        QSqlQuery q = m_s.DM.gst().executar(QStringLiteral("SELECT DTA_ABRE_DIA FROM TAB_LOJA WHERE COD_LOJA = :COD_LOJA"),
                                            {{QStringLiteral(":COD_LOJA"), m_s.estado.CodLoja}});
        // The stored stamp is encrypted. A store without a row yields empty text, which goes
        // through the same validity check.
        const QString claro = q.next() ? Decrypt2(q.value(0).toString()) : QString();
        const QDateTime abertura = lerDataHoraLocal(claro);
        if (!abertura.isValid())
            throw ErroConversao(QStringLiteral("'%1' não é uma data válida").arg(claro));
        return abertura.date() >= limite;
    } catch (const std::exception& e) {
        // As the cycle does: an unreadable stamp is recorded and counts as opened (the
        // cycle itself holds the receipts until it can be read).
        m_s.log().registrarErroRotina(QStringLiteral("ValidaIniciodeDia"), true, e);
        return true;
    }
}

// Runs trabalho for each day from de to ate inclusive and goes on after a failed day. Only Falhou
// makes the result false; Deixado logs nothing here, because the job has already logged its
// reason. btnExeProcClick guarantees de <= ate, so at least one day runs.
bool ReprocessamentoTela::porDia(const QDate& de, const QDate& ate, const std::function<Dia(const QDate&)>& trabalho)
{
    bool ok = true;
    for (QDate dia = de; dia <= ate; dia = dia.addDays(1)) {
        switch (trabalho(dia)) {
        case Dia::Concluido: log(QStringLiteral("Data: ") + dataTexto(dia) + QStringLiteral(" Concluída.")); break;
        case Dia::Falhou: ok = false; break;
        case Dia::Deixado: break;
        }
    }
    log(kFinalizado);
    return ok;
}

// Writes one audit row for the whole store. Each day is reopened before its map is excluded, and
// p.deletaMapa goes to the exclusion as given.
bool ReprocessamentoTela::reprocessaMapaResumo(const PedidoReprocesso& p, const QDate& ate)
{
    Contexto& s = m_s;
    const auto memo = [this](const QString& linha) { log(linha); };
    auditoria(p, ate, 0);
    log(QStringLiteral("\r\nReprocessando Mapa Resumo:\r\n"));
    return porDia(p.de, ate, [&](const QDate& dia) {
        // The map goes only once its day-closing rows are to be read again: otherwise the
        // next cycles would not write it anew.
        return reabreMapaResumoDia(s, dia, memo)
                       && ExcluirMapa(s, p.deletaMapa, s.estado.CodLoja, 0, QDateTime(dia, QTime(0, 0)), 0, memo)
                   ? Dia::Concluido
                   : Dia::Falhou;
    });
}

bool ReprocessamentoTela::reprocessaFinanceiro(const PedidoReprocesso& p, const QDate& ate)
{
    // The finance of the start date is rebuilt.
    auditoria(p, ate, 0);
    // The end date reaches only the audit row above.
    return ReprocessaFinanceiro(m_s, p.de, p.deletaFinanceiro, [this](const QString& linha) { log(linha); });
}

// False when the question is not confirmed or the e-commerce lookup failed. Either way the caller
// stops before cancelling anything.
bool ReprocessamentoTela::confirmaCancelamento(const PedidoReprocesso& p, LojaPraxal* ecommerce)
{
    if (!m_saida.confirmada(p.confirmadas, Confirmacao::CancelamentoLeitura, kConfirmaLeitura))
        return false;
    bool falhou = false;
    *ecommerce = lojaEcommerce(&falhou);
    return !falhou;
}

bool ReprocessamentoTela::reprocessaTotal(const PedidoReprocesso& p, const QDate& ate)
{
    Contexto& s = m_s;
    Conexao& gst = s.DM.gst();
    LojaPraxal ecommerce;
    if (!confirmaCancelamento(p, &ecommerce))
        return false;
    auditoria(p, ate, 0);
    log(QStringLiteral("\r\nReprocessando Movimento (Total):\r\n"));
    // Set when TAB_LOG_VENDA holds any row of the store in the period. With no row the run ends as
    // a success without touching maps or sales.
    bool logVenda = false;
    {
        QSqlQuery q = gst.executar(QStringLiteral("SELECT COD_LOJA, DTA_VENDA FROM TAB_LOG_VENDA WHERE COD_LOJA = :COD_LOJA "
                                                  "AND DTA_VENDA BETWEEN :DTA_INI AND :DTA_FIM"),
                                   {{QStringLiteral(":COD_LOJA"), s.estado.CodLoja},
                                    {QStringLiteral(":DTA_INI"), p.de},
                                    {QStringLiteral(":DTA_FIM"), ate}});
        logVenda = q.next();
    }
    if (!logVenda) {
        log(kFinalizado);
        return true;
    }
    const auto memo = [this](const QString& linha) { log(linha); };
    return porDia(p.de, ate, [&](const QDate& dia) {
        // Counts the store's conferred maps for the day; a day without a result row counts as
        // zero.
        int conferidos = 0;
        {
            // Any conferred map of the store keeps the whole day.
            QSqlQuery q = gst.executar(QStringLiteral("SELECT COUNT(*) AS TOTAL_REG FROM TAB_MR WHERE COD_LOJA = :COD_LOJA "
                                                      "AND DTA_LANCAMENTO = :DTA_LANCAMENTO AND FLG_CONFERIDO = 'S'"),
                                       {{QStringLiteral(":COD_LOJA"), s.estado.CodLoja},
                                        {QStringLiteral(":DTA_LANCAMENTO"), dia}});
            conferidos = q.next() ? q.value(0).toInt() : 0;
        }
        if (conferidos != 0) {
            log(QStringLiteral("Data: ") + dataTexto(dia)
                + QStringLiteral(", Não é possível reprocessar vendas de ECF com Mapa Resumo Conferido!"));
            // A skipped day still lets the run report success; only the log line tells it apart.
            return Dia::Deixado;
        }
        // The point of sale is read again only for a day the back office gave up whole.
        return ExcluirMapa(s, p.deletaMapa, s.estado.CodLoja, 0, QDateTime(dia, QTime(0, 0)), 0, memo)
                       && cancelaDia(QStringLiteral("0"), dia, p.deletaFinanceiro, ecommerce)
                       && reabreMovimentoDia(s, dia, memo)
                   ? Dia::Concluido
                   : Dia::Falhou;
    });
}

// Loops days, then the listed terminals, without porDia, so it logs its own lines. A conferred map
// stops the whole run at once, leaving earlier terminals and days already redone. Any other
// failure marks the run failed and moves to the next terminal. An empty p.pdvs only logs the days.
bool ReprocessamentoTela::reprocessaTotalPorEcf(const PedidoReprocesso& p, const QDate& ate)
{
    Contexto& s = m_s;
    LojaPraxal ecommerce;
    if (!confirmaCancelamento(p, &ecommerce))
        return false;
    const auto memo = [this](const QString& linha) { log(linha); };
    log(QStringLiteral("\r\nReprocessando Movimento (Total por ECF):"));
    bool ok = true;
    for (QDate dia = p.de; dia <= ate; dia = dia.addDays(1)) {
        log(QStringLiteral("\r\nData: ") + dataTexto(dia));
        for (const QString& entrada : p.pdvs) {
            const QString pdv = pdv3(entrada);
            const int numero = paraInteiro(pdv, QStringLiteral("PDV"));
            auditoria(p, ate, numero);
            bool falhou = false;
            // A true result stops the run. The conferred-map line is logged only when the check
            // itself did not fail.
            if (verificaMapaConferido(s, dia, s.estado.CodLoja, numero, &falhou)) {
                if (!falhou)
                    log(QStringLiteral("PDV: ") + pdv
                        + QStringLiteral(" - Não é possível reprocessar vendas de ECF com Mapa Resumo Conferido!"));
                return false;
            }
            // The terminal's day is read again only once the back office gave it up.
            if (!ExcluirMapa(s, p.deletaMapa, s.estado.CodLoja, numero, QDateTime(dia, QTime(0, 0)), 0, memo)
                || !cancelaDia(pdv, dia, p.deletaFinanceiro, ecommerce)
                || !reabreDiaPdv(s, dia, s.estado.CodLojaVexa, pdv, memo)) {
                ok = false;
                continue;
            }
            log(QStringLiteral("PDV: ") + pdv + QStringLiteral(" Concluído."));
        }
    }
    log(kFinalizado);
    return ok;
}

// Needs two presses. The first, without the confirmation in the request, clears the log, asks the
// question and returns false; the second, confirmed, runs. The run is refused outright when the
// e-commerce rule applies. Each day is skipped when its opening is not yet done.
bool ReprocessamentoTela::reprocessaCuponsNaoSubiram(const PedidoReprocesso& p, const QDate& ate)
{
    Contexto& s = m_s;
    if (!p.confirmadas.contains(Confirmacao::CuponsNaoSubiram)) {
        // Cancel clears the log: the run's lines so far go before the question.
        m_saida.limparLog();
        m_saida.pergunta(Confirmacao::CuponsNaoSubiram,
                         QStringLiteral("O Reprocesso de cupons que não subiram somente reprocessa cupons aonde itens não "
                                        "subiram, deseja continuar?"));
        return false;
    }
    bool falhou = false;
    // The rule is checked directly here, rather than through lojaEcommerce, because this option
    // needs only whether the rule applies, not the store.
    const bool regra = PedidosEcommerce(s).verificaRegraEcomm(&falhou);
    if (falhou)
        return false;  // recorded; the rule decides whether the run may go
    if (regra) {
        m_saida.mensagem(QStringLiteral("Este tipo de reprocesso não é permitido para a regra de empresa configurada.\r\n\r\n"
                                        "Para mais informações, entre em contato com nosso suporte."));
        return false;
    }
    auditoria(p, ate, 0);
    log(QStringLiteral("\r\nReprocessamento de cupons que não subiram:\r\n"));
    return porDia(p.de, ate, [&](const QDate& dia) {
        if (!inicioDeDia(dia)) {
            log(QStringLiteral("Data: ") + dataTexto(dia) + QStringLiteral(", Início de dia não realizado."));
            return Dia::Deixado;
        }
        if (!PR_Reproc_Cupom_Nao_Subiu(s, dia)) {
            log(QStringLiteral("Data: ") + dataTexto(dia) + QStringLiteral(", Erro no reprocesso de cupons que não subiram."));
            return Dia::Falhou;
        }
        return Dia::Concluido;
    });
}

// Works on the start day, one terminal and the listed receipts. The checks run in this order, each
// able to end the run: terminal and receipts given, both closings open, map not conferred,
// treasury, e-commerce lookup. A receipt that fails is logged and the loop moves to the next one.
bool ReprocessamentoTela::reprocessaCupom(const PedidoReprocesso& p)
{
    Contexto& s = m_s;
    const QDate dia = p.de;
    if (p.pdvCupom.trimmed().isEmpty()) {
        m_saida.mensagem(QStringLiteral("Nenhum PDV Selecionado."));
        return false;
    }
    if (p.cupons.isEmpty()) {
        m_saida.mensagem(QStringLiteral("Nenhum cupom selecionado."));
        return false;
    }
    const QString pdv = pdv3(p.pdvCupom);
    const int numeroPdv = paraInteiro(pdv, QStringLiteral("PDV"));
    QList<int> cupons;
    for (const QString& c : p.cupons)
        cupons << paraInteiro(c, QStringLiteral("Cupom"));

    // A receipt of a closed period would be cancelled for good: the next cycles refuse
    // to carry it again.
    if (!diaAberto(Fechamento::Estoque, dia) || !diaAberto(Fechamento::Financeiro, dia))
        return false;
    bool falhou = false;
    if (verificaMapaConferido(s, dia, s.estado.CodLoja, numeroPdv, &falhou)) {
        if (!falhou)
            m_saida.mensagem(QStringLiteral("PDV com mapa resumo conferido nesta data e loja. Reprocesso abortado."));
        return false;
    }
    // Treasury is checked only when finance is also to be deleted. A conferred treasury then needs
    // its own confirmation before the receipts are redone.
    if (p.deletaFinanceiro) {
        const bool conferida = verificaTesourariaConferida(s, s.estado.CodLoja, numeroPdv, dia, &falhou);
        if (falhou)
            return false;
        if (conferida
            && !m_saida.confirmada(p.confirmadas, Confirmacao::TesourariaConferida,
                           QStringLiteral("A tesouraria deste caixa já se encontra conferida e somente os itens serão "
                                          "reprocessados. Deseja continuar?")))
            return false;
    }
    const LojaPraxal ecommerce = lojaEcommerce(&falhou);
    if (falhou)
        return false;

    auditoria(p, dia, numeroPdv);
    Cancelamentos canc(s);
    bool ok = true;
    // std::as_const keeps the range-for from detaching the implicitly shared QList.
    for (const int cupom : std::as_const(cupons)) {
        const auto cancela = [&](LojaPraxal loja) {
            return canc.cancelamentoVendaCOO(dia, loja, numeroPdv, cupom, p.deletaFinanceiro, true, QString(),
                                             QStringLiteral("0"), 0);
        };
        // Read again only once the back office gave it up: otherwise the next reading
        // would find its sequence row and mark it read, items or no items.
        const bool cancelado = cancela(s.estado.CodLoja) && (!ecommerce.definida() || cancela(ecommerce));
        // The point-of-sale side is touched only after both cancels succeeded: the || skips
        // atualizaLVfrenteCOO once a cancel fails.
        if (!cancelado || !atualizaLVfrenteCOO(s, dia, s.estado.CodLojaVexa, pdv, QString::number(cupom))) {
            log(QStringLiteral("Data: ") + dataTexto(dia) + QStringLiteral(" PDV: ") + pdv + QStringLiteral(" Cupom: ")
                + strPadChL(QString::number(cupom), QLatin1Char('0'), 6) + QStringLiteral(", Erro no reprocesso do cupom."));
            ok = false;
        }
    }
    return ok;
}

// Returns each terminal with receipts of the store between de and ate, or on de alone when ate is
// invalid, once each and in order. A failure is recorded and gives an empty list, so callers
// cannot tell it from a period without sales.
QStringList ReprocessamentoTela::pdvsDoPeriodo(const QDate& de, const QDate& ate)
{
    QStringList pdvs;
    try {
        QSqlQuery q = m_s.DMVexa.vexa().executar(
            QStringLiteral("select Pdv as NUM_PDV from cupom where nroloja = :nroloja and DataProc between :de and :ate "
                           "group by Pdv order by Pdv"),
            {{QStringLiteral(":nroloja"), m_s.estado.CodLojaVexa},
             {QStringLiteral(":de"), de},
             {QStringLiteral(":ate"), ate.isValid() ? ate : de}});
        while (q.next())
            pdvs << pdv3(q.value(0).toString());
    } catch (const std::exception& e) {
        m_s.log().registrarErroRotina(QStringLiteral("QryBuscaPDVs"), false, e, instrucaoDe(e));
        pdvs.clear();
    }
    return pdvs;
}

// Returns the terminal's receipts of the day in receipt-number order, each with store, number as
// text, terminal and date. A failure is recorded under its own title and gives an empty list.
QList<CupomReprocesso> ReprocessamentoTela::cuponsDoPdv(const QString& pdv, const QDate& dia)
{
    QList<CupomReprocesso> cupons;
    try {
        QSqlQuery q = m_s.DMVexa.vexa().executar(
            QStringLiteral("select nroloja as COD_LOJA, nrocupom as NUM_CUPOM, pdv as NUM_PDV, dataproc as DATAPROC "
                           "from cupom where dataproc = :dataproc and nroloja = :nroloja and pdv = :pdv "
                           "order by nrocupom"),
            {{QStringLiteral(":dataproc"), dia},
             {QStringLiteral(":nroloja"), m_s.estado.CodLojaVexa},
             {QStringLiteral(":pdv"), pdv3(pdv)}});
        while (q.next())
            cupons.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toDate()});
    } catch (const std::exception& e) {
        m_s.log().registrar({.data = m_s.agora(),
                             .titulo = QStringLiteral("Reprocesso por cupom"),
                             .texto = QStringLiteral("Erro ao buscar os cupons"),
                             .mensagem = QStringLiteral("Erro: ") + RegistroOcorrencias::textoExcecao(e),
                             .instrucao = instrucaoDe(e)});
        cupons.clear();
    }
    return cupons;
}

}  // namespace dravo
