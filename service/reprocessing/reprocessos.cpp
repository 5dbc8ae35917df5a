#include "reprocessos.h"

#include "service/core/contexto.h"
#include "service/core/depuracao.h"
#include "service/core/quadro_passos.h"
#include "service/core/registro_ocorrencias.h"
#include "service/data/conexao.h"
#include "service/data/erros.h"
#include "service/util/xprocs.h"

#include <QSqlQuery>

#include <vector>

namespace dravo {

namespace {

const QString kTituloAgendado = QStringLiteral("Reprocesso de cupom agendado");

QString dataTexto(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

// One pending request of TAB_FRENTE_REPROC.
struct PedidoReproc {
    int codigo = 0;
    QDate data;
    LojaPraxal loja;
    int pdv = 0;
    int cupom = 0;
    int tipo = 0;
};

// While alive, audit lines of PR_InsereLogReproc are recorded as automatic
// reprocessing; the flag is cleared however the walk ends.
class ReprocessoAutomatico {
public:
    explicit ReprocessoAutomatico(Contexto& s) : m_s(s) { m_s.estado.vbReprocAutomat = true; }
    ~ReprocessoAutomatico() { m_s.estado.vbReprocAutomat = false; }
    ReprocessoAutomatico(const ReprocessoAutomatico&) = delete;
    ReprocessoAutomatico& operator=(const ReprocessoAutomatico&) = delete;

private:
    Contexto& m_s;
};

std::vector<PedidoReproc> pedidosPendentes(Contexto& s)
{
    QSqlQuery q = s.DM.gst().executar(
        QStringLiteral("SELECT COD_REPROC, DTA_CUPOM, COD_LOJA, NUM_PDV, NUM_CUPOM, TIPO_REPROC FROM TAB_FRENTE_REPROC "
                       "WHERE COD_LOJA = :COD_LOJA AND FLG_CONCLUIDO = 'N' ORDER BY COD_REPROC"),
        {{QStringLiteral(":COD_LOJA"), s.estado.CodLoja}});
    std::vector<PedidoReproc> pedidos;
    while (q.next())
        pedidos.push_back({.codigo = q.value(0).toInt(),
                           .data = q.value(1).toDate(),
                           .loja = LojaPraxal(q.value(2).toInt()),
                           .pdv = q.value(3).toInt(),
                           .cupom = q.value(4).toInt(),
                           .tipo = q.value(5).toInt()});
    return pedidos;
}

// A business warning about a request, with the receipt's date, terminal and number.
void avisoAgendado(Contexto& s, const PedidoReproc& p, const QString& texto, const QString& mensagem)
{
    s.log().registrar({.data = QDateTime(p.data, QTime(0, 0)),
                       .pdv = p.pdv,
                       .cupom = p.cupom,
                       .titulo = kTituloAgendado,
                       .texto = texto,
                       .mensagem = mensagem,
                       .tipo = TipoAvisoDravo,
                       .verificarConexao = false});
}

// A receipt dated inside a closed stock period or financial month must not lose its
// stock movement, items or receivables: the back office would not take it again.
// Answers the outcome text when the request is refused, an empty text when it may go on;
// *pendente when a closing could not be checked (the request then waits).
QString motivoBloqueio(Contexto& s, const AcoesReprocesso& a, const PedidoReproc& p, bool* pendente)
{
    bool falhou = false;
    *pendente = false;
    if (a.estoqueFechado(p.loja, p.data, &falhou)) {
        avisoAgendado(s, p, QStringLiteral("Registro Bloqueado. Data do cupom anterior ao último Fechamento de Estoque."),
                      QStringLiteral("Reprocesso abortado"));
        return QStringLiteral("Data do cupom anterior ao último Fechamento de Estoque, reprocesso abortado");
    }
    if (falhou) {
        *pendente = true;
        return {};
    }
    if (a.mesFinanceiroFechado(p.loja, UltimoDiaMes(p.data), &falhou)) {
        avisoAgendado(s, p, QStringLiteral("Registro Bloqueado. Data do cupom anterior ao último Fechamento Financeiro."),
                      QStringLiteral("Reprocesso abortado"));
        return QStringLiteral("Data do cupom anterior ao último Fechamento Financeiro, reprocesso abortado");
    }
    *pendente = falhou;
    return {};
}

// One request carried out; it stays pending when its receipt could not be reprocessed.
void executaPedido(Contexto& s, const AcoesReprocesso& a, const PedidoReproc& p)
{
    s.porta().informacao(QStringLiteral("Executando reprocesso de cupom agendado"));
    s.log().PR_InsereLogReproc(QStringLiteral("Reprocesso de cupom agendado - Cupom: ") + QString::number(p.cupom)
                                   + QStringLiteral(", Data: ") + dataTexto(p.data),
                               p.pdv, EstadoTelaProcessos{});

    Depuracao& dep = s.depuracao();
    const QString cupom = QStringLiteral(" - Cupom: ") + QString::number(p.cupom);
    dep.ModoDepuracao(QStringLiteral("1 executaReprocessoCupomAgendado") + cupom);
    bool falhou = false;
    const bool mapaConferido = a.mapaConferido(p.data, p.loja, p.pdv, &falhou);
    if (falhou)
        return;
    if (mapaConferido) {
        avisoAgendado(s, p, QStringLiteral("Mapa resumo do PDV e data conferido"), QStringLiteral("Reprocesso abortado"));
        atualizaFlagReprocCupomAgendado(s, p.codigo,
                                        QStringLiteral("Mapa resumo do PDV e data conferido, reprocesso abortado"));
        return;
    }
    bool pendente = false;
    if (const QString bloqueio = motivoBloqueio(s, a, p, &pendente); !bloqueio.isEmpty()) {
        atualizaFlagReprocCupomAgendado(s, p.codigo, bloqueio);
        return;
    }
    if (pendente)
        return;

    const bool comFinanceiro = p.tipo == 1;
    bool conferida = false;
    if (comFinanceiro) {
        dep.ModoDepuracao(QStringLiteral("2 executaReprocessoCupomAgendado") + cupom);
        conferida = a.tesourariaConferida(p.loja, p.pdv, p.data, &falhou);
        if (falhou)
            return;
        if (conferida)
            avisoAgendado(s, p, QStringLiteral("Tesouraria já conferida para esta data e PDV"),
                          QStringLiteral("Somente os itens serão reprocessados"));
    }
    // The point of sale first: once the receipt is unread there, whatever the back office
    // does next leaves it either still carried (its sequence row kept, the next cycle
    // marks it read again) or carried afresh by the next cycle; never removed from the
    // back office while it stays read at the point of sale.
    dep.ModoDepuracao(QStringLiteral("3 executaReprocessoCupomAgendado") + cupom);
    if (!a.reabrirCupom(p.data, s.estado.CodLojaVexa, intZero(p.pdv, 3), intZero(p.cupom, 6)))
        return;
    if (!a.cancelarCupom(p.data, p.loja, p.pdv, p.cupom, comFinanceiro))
        return;
    atualizaFlagReprocCupomAgendado(
        s, p.codigo,
        conferida ? QStringLiteral("Tesouraria já conferida para esta data e PDV, somente os itens foram reprocessados")
                  : QStringLiteral("Cupom reprocessado com sucesso"));
}

// A receipt that did not arrive: the store, date and terminal of its sequence row.
struct CupomNaoSubiu {
    LojaPraxal loja;
    int pdv = 0;
    int cupom = 0;
};

// The store and terminal pairs of the date with sequence rows.
std::vector<std::pair<LojaPraxal, int>> pdvsDoDia(Contexto& s, const QDate& pData)
{
    QSqlQuery q = s.DM.gst().executar(
        QStringLiteral("SELECT DISTINCT COD_LOJA, DTA_SEQ, NUM_PDV FROM TAB_SEQ_CUPOM WHERE DTA_SEQ = :DTA_SEQ AND "
                       "COD_LOJA = :COD_LOJA ORDER BY NUM_PDV"),
        {{QStringLiteral(":DTA_SEQ"), pData}, {QStringLiteral(":COD_LOJA"), s.estado.CodLoja}});
    std::vector<std::pair<LojaPraxal, int>> pares;
    while (q.next())
        pares.emplace_back(LojaPraxal(q.value(0).toInt()), q.value(2).toInt());
    return pares;
}

// The receipts of a terminal and date that are not cancelled, have no item, and have no
// treasury movement or one of a sale (type 3). Each receipt once, however many
// movements it has.
std::vector<CupomNaoSubiu> cuponsNaoSubiram(Contexto& s, const QDate& pData, LojaPraxal loja, int pdv)
{
    QSqlQuery q = s.DM.gst().executar(
        QStringLiteral(
            "SELECT S.NUM_SEQ FROM TAB_SEQ_CUPOM S WHERE S.DTA_SEQ = :DTA_SEQ AND S.COD_LOJA = :COD_LOJA AND "
            "S.NUM_PDV = :NUM_PDV AND S.FLG_CANCELADO = 'N' AND NOT EXISTS (SELECT 1 FROM TAB_PRODUTO_PDV P WHERE "
            "P.NUM_CUPOM_FISCAL = S.NUM_SEQ AND P.NUM_PDV = S.NUM_PDV AND P.DTA_SAIDA = S.DTA_SEQ AND "
            "P.COD_LOJA = S.COD_LOJA) AND (NOT EXISTS (SELECT 1 FROM TAB_CAIXA_MOV_TEMP T WHERE "
            "T.NUM_CUPOM_FISCAL = S.NUM_SEQ AND T.DTA_MOV = S.DTA_SEQ AND T.COD_LOJA = S.COD_LOJA AND "
            "T.COD_CAIXA = S.NUM_PDV) OR EXISTS (SELECT 1 FROM TAB_CAIXA_MOV_TEMP T WHERE "
            "T.NUM_CUPOM_FISCAL = S.NUM_SEQ AND T.DTA_MOV = S.DTA_SEQ AND T.COD_LOJA = S.COD_LOJA AND "
            "T.COD_CAIXA = S.NUM_PDV AND (T.COD_TIPO = 3 OR T.COD_TIPO IS NULL))) "
            "GROUP BY S.NUM_SEQ ORDER BY S.NUM_SEQ"),
        {{QStringLiteral(":DTA_SEQ"), pData}, {QStringLiteral(":COD_LOJA"), loja}, {QStringLiteral(":NUM_PDV"), pdv}});
    std::vector<CupomNaoSubiu> cupons;
    while (q.next())
        cupons.push_back({loja, pdv, q.value(0).toInt()});
    return cupons;
}

// One receipt that did not arrive: its sequence rows removed and its point-of-sale row
// marked unread, or neither. The point of sale commits first: should the back office
// then fail, the sequence row stays and the receipt is only read again (and marked read
// by the next cycle, as already carried). False when the receipt is not at the point of
// sale (nothing changed, warned).
bool reabreCupomNaoSubiu(Contexto& s, const QDate& pData, const CupomNaoSubiu& c)
{
    Depuracao& dep = s.depuracao();
    Conexao& gst = s.DM.gst();
    Conexao& vexa = s.DMVexa.vexa();
    Transacao trGst(gst);
    const QSqlQuery del = gst.executar(
        QStringLiteral("DELETE FROM TAB_SEQ_CUPOM WHERE COD_LOJA = :COD_LOJA AND NUM_PDV = :NUM_PDV AND "
                       "NUM_SEQ = :NUM_SEQ AND DTA_SEQ = :DTA_SEQ"),
        {{QStringLiteral(":COD_LOJA"), c.loja},
         {QStringLiteral(":NUM_PDV"), c.pdv},
         {QStringLiteral(":NUM_SEQ"), c.cupom},
         {QStringLiteral(":DTA_SEQ"), pData}});
    dep.ModoDepuracao(QStringLiteral("Cupons que não subiram, QryDeletaTabSeqCUpom - RowsAffected: ")
                      + QString::number(del.numRowsAffected()));

    // The point of sale's store and its padded texts (the columns are text).
    const QList<ParametroSql> chave{{QStringLiteral(":nroloja"), s.estado.CodLojaVexa},
                                    {QStringLiteral(":nrocupom"), intZero(c.cupom, 6)},
                                    {QStringLiteral(":pdv"), intZero(c.pdv, 3)},
                                    {QStringLiteral(":dataproc"), pData}};
    Transacao trVexa(vexa);
    const QSqlQuery upd = vexa.executar(
        QStringLiteral("UPDATE cupom SET cupom.lvretaguarda = 0 WHERE cupom.nroloja = :nroloja AND "
                       "cupom.nrocupom = :nrocupom AND cupom.pdv = :pdv AND cupom.dataproc = :dataproc"),
        chave);
    const int alterados = upd.numRowsAffected();
    dep.ModoDepuracao(QStringLiteral("Cupons que não subiram, QryAtualizaLVCupom - RowsAffected: ")
                      + QString::number(alterados));
    // The server counts changed rows: a receipt already unread changes none.
    bool existe = alterados > 0;
    if (!existe) {
        QSqlQuery q = vexa.executar(QStringLiteral("SELECT COUNT(*) FROM cupom WHERE cupom.nroloja = :nroloja AND "
                                                   "cupom.nrocupom = :nrocupom AND cupom.pdv = :pdv AND "
                                                   "cupom.dataproc = :dataproc"),
                                    chave);
        existe = q.next() && q.value(0).toInt() > 0;
    }
    if (!existe) {
        trVexa.desfazer();
        trGst.desfazer();
        s.log().registrar({.data = QDateTime(pData, QTime(0, 0)),
                           .pdv = c.pdv,
                           .cupom = c.cupom,
                           .titulo = QStringLiteral("Reprocesso de cupons que não subiram"),
                           .texto = QStringLiteral("Cupom não encontrado no frente de caixa, sequência do cupom mantida."),
                           .mensagem = QStringLiteral("Loja: ") + s.estado.CodLojaVexa.texto() + QStringLiteral(" PDV: ")
                                       + intZero(c.pdv, 3) + QStringLiteral(" Cupom: ") + intZero(c.cupom, 6),
                           .tipo = TipoAvisoDravo,
                           .verificarConexao = false});
        return false;
    }
    trVexa.confirmar();
    trGst.confirmar();
    return true;
}

}  // namespace

bool atualizaFlagReprocCupomAgendado(Contexto& s, int pCodReproc, const QString& pMotivo)
{
    Conexao& gst = s.DM.gst();
    try {
        {
            Transacao tr(gst);
            gst.executar(QStringLiteral("UPDATE TAB_FRENTE_REPROC SET FLG_CONCLUIDO = 'S', DES_MOTIVO = :DES_MOTIVO, "
                                        "DTA_CONCLUSAO = :DTA_CONCLUSAO WHERE COD_REPROC = :COD_REPROC"),
                         {{QStringLiteral(":DES_MOTIVO"), pMotivo},
                          {QStringLiteral(":DTA_CONCLUSAO"), s.agora()},
                          {QStringLiteral(":COD_REPROC"), pCodReproc}});
            tr.confirmar();
        }
        return true;
    } catch (const std::exception& e) {
        s.log().registrar({.data = s.agora(),
                           .titulo = QStringLiteral("atualizaFlagReprocCupomAgendado"),
                           .texto = QStringLiteral("Erro na execução da procedure atualizaFlagReprocCupomAgendado"),
                           .mensagem = RegistroOcorrencias::textoExcecao(e),
                           .instrucao = instrucaoDe(e)});
        return false;
    }
}

void executaReprocessoCupomAgendado(Contexto& s, const AcoesReprocesso& acoes)
{
    if (!acoes.completas()) {
        s.depuracao().ModoDepuracao(QStringLiteral("executaReprocessoCupomAgendado: ações de reprocesso não instaladas"));
        return;
    }
    // The label is cleared and the flag dropped however the walk ends.
    struct Fim {
        Contexto& s;
        ~Fim() { s.porta().informacao(QString()); }
    } fim{s};
    ReprocessoAutomatico automatico(s);
    try {
        for (const PedidoReproc& p : pedidosPendentes(s))
            executaPedido(s, acoes, p);
    } catch (const std::exception& e) {
        s.log().registrar({.data = s.agora(),
                           .titulo = QStringLiteral("executaReprocessoCupomAgendado"),
                           .texto = QStringLiteral("Erro na procedure executaReprocessoCupomAgendado"),
                           .mensagem = RegistroOcorrencias::textoExcecao(e),
                           .instrucao = instrucaoDe(e)});
    }
}

bool PR_Reproc_Cupom_Nao_Subiu(Contexto& s, const QDate& pData)
{
    int pdv = 0, cupom = 0;
    try {
        for (const auto& [loja, numPdv] : pdvsDoDia(s, pData)) {
            pdv = numPdv;
            cupom = 0;
            for (const CupomNaoSubiu& c : cuponsNaoSubiram(s, pData, loja, numPdv)) {
                cupom = c.cupom;
                if (reabreCupomNaoSubiu(s, pData, c) && s.estado.vbReprocAutomat)
                    s.log().PR_InsereLogReproc(QStringLiteral("Dados do cupom - Data:  ") + dataTexto(pData)
                                                   + QStringLiteral(" | Cupom: ") + QString::number(c.cupom)
                                                   + QStringLiteral(" | PDV: ") + QString::number(c.pdv)
                                                   + QStringLiteral(" | Reprocesso de cupons que não subiram."),
                                               c.pdv, EstadoTelaProcessos{});
            }
        }
        return true;
    } catch (const std::exception& e) {
        // Both transactions were rolled back when the receipt's scope ended.
        s.log().registrar({.data = QDateTime(pData, QTime(0, 0)),
                           .pdv = pdv,
                           .cupom = cupom,
                           .titulo = QStringLiteral("1 - Erro no Reprocesso Automático de Cupom que não foi processado."),
                           .texto = QStringLiteral("1 - Cupom Não Processado"),
                           .mensagem = QStringLiteral("1 - Erro : ") + RegistroOcorrencias::textoExcecao(e),
                           .instrucao = instrucaoDe(e)});
        return false;
    }
}

void executaReprocessosDiarios(Contexto& s)
{
    Depuracao& dep = s.depuracao();
    PortaJanela& porta = s.porta();
    dep.ModoDepuracao(QStringLiteral("Antes de processar os Cupons que não subiram no dia anterior"));
    const QDateTime agora = s.agora();
    const QDate hoje = agora.date();
    // Once per calendar day in this process, whatever became of the day's marker row.
    if (s.estado.vbExecVendaNSubiu.isValid() && s.estado.vbExecVendaNSubiu.date() >= hoje)
        return;
    if (s.pedidos().regraEcommerce(s))
        return;
    try {
        QSqlQuery q = s.DM.gst().executar(
            QStringLiteral("SELECT COUNT(*) AS QTD FROM TAB_LOG_ONLINE WHERE DTA_MR = :DTA_MR AND COD_LOJA = :COD_LOJA "
                           "AND NUM_TIPO_LOG = 2"),
            {{QStringLiteral(":DTA_MR"), hoje}, {QStringLiteral(":COD_LOJA"), s.estado.CodLoja}});
        const bool feito = q.next() && q.value(0).toInt() > 0;
        q.finish();
        if (feito) {
            // Swept today already (by this copy before a restart, or another): not asked
            // again until tomorrow.
            s.estado.vbExecVendaNSubiu = agora;
            return;
        }
        {
            // The switch is locked, and the audit lines written, for the sweep's duration.
            struct Chave {
                PortaJanela& porta;
                explicit Chave(PortaJanela& p) : porta(p) { porta.chaveOnlineHabilitada(false); }
                ~Chave() { porta.chaveOnlineHabilitada(true); }
            } chave{porta};
            ReprocessoAutomatico automatico(s);
            for (QDate d = agora.addDays(-10).date(); d <= hoje; d = d.addDays(1)) {
                porta.informacao(QStringLiteral("Processando Cupons que Não Subiram dos últimos 10 dias. Data Atual : ")
                                 + dataTexto(d));
                PR_Reproc_Cupom_Nao_Subiu(s, d);
            }
        }
        porta.informacao(QString());
        s.estado.vbExecVendaNSubiu = agora;
        s.log().registraLogOnline(1, LogReprocessamentoDiario, 0, QStringLiteral("Rep. Automatico"),
                                  QStringLiteral("Reprocesso automático de mapa e cupons que nao subiram no periodo de 10 "
                                                 "dias realizado."),
                                  QDateTime(hoje, QTime(0, 0)));
    } catch (const std::exception& e) {
        const QString msg = RegistroOcorrencias::textoExcecao(e);
        porta.informacao(QString());
        s.log().registrar({.data = s.agora(),
                           .titulo = QStringLiteral("Falha na reprocesso automatico."),
                           .texto = QStringLiteral("Falha no reprocesso automático."),
                           .mensagem = msg,
                           .instrucao = instrucaoDe(e)});
        dep.ModoDepuracao(QStringLiteral("Falha no reprocesso automatico. Erro: ") + msg);
    }
}

void instalarReprocessos(QuadroPassos& quadro, Contexto& s, AcoesReprocesso acoes)
{
    quadro.registrar(PassoCiclo::ReprocessosDiarios, [&s](const QDate&) { executaReprocessosDiarios(s); });
    quadro.registrar(PassoCiclo::ReprocessosAgendados,
                     [&s, acoes = std::move(acoes)](const QDate&) { executaReprocessoCupomAgendado(s, acoes); });
}

}  // namespace dravo
