#include "refaz_financeiro.h"

#include "cancelamento_financeiro.h"
#include "instalacao.h"
#include "leitura_frente.h"
#include "pagamentos.h"
#include "service/core/contexto.h"
#include "service/core/cupom_frente.h"
#include "service/core/depuracao.h"
#include "service/core/pedidos.h"
#include "service/core/quadro_passos.h"
#include "service/core/registro_ocorrencias.h"
#include "service/data/conexao.h"
#include "service/data/consulta_preparada.h"
#include "service/data/erros.h"

#include <QSet>
#include <QSqlQuery>

#include <vector>

namespace dravo {

// ---------------------------------------------------------------------------------
// The receipt of an order lot
// ---------------------------------------------------------------------------------

bool updateFinanceiroEmLote(Contexto& s, const CupomEmCurso& c, const PedidoCupom& pedido)
{
    Depuracao& dep = s.depuracao();
    Conexao& gst = s.DM.gst();
    const Dialeto& d = s.DM.dialeto();
    const int pdv = c.cupom.numeroPdv();
    const int numero = c.cupom.numeroCupom();
    dep.ModoDepuracao(QStringLiteral("updateFinanceiroEmLote CodLoja:") + s.estado.CodLoja.texto());
    dep.ModoDepuracao(QStringLiteral("updateFinanceiroEmLote pNumPedido:") + QString::number(pedido.numPedidoRetaguarda));
    dep.ModoDepuracao(QStringLiteral("updateFinanceiroEmLote pCodParceiro:") + QString::number(pedido.codParceiro));
    dep.ModoDepuracao(QStringLiteral("updateFinanceiroEmLote pPdv:") + QString::number(pdv));
    dep.ModoDepuracao(QStringLiteral("updateFinanceiroEmLote pCupom:") + QString::number(numero));
    // The tokens follow one another without a separator: one is whole when "Cupom" (the
    // next token) or the end of the text follows it.
    const QString observacao = d.nuloComo(QStringLiteral("DES_OBSERVACAO"), QStringLiteral("''"));
    const QString mais = d.operadorConcatenacao();
    const QString sql =
        QStringLiteral("UPDATE TAB_FLUXO SET DES_OBSERVACAO = ") + observacao + mais + QStringLiteral("'Cupom '") + mais
        + QStringLiteral("CAST(:pNUM_CUPOM_FISCAL AS VARCHAR(10))") + mais + QStringLiteral("' PDV '") + mais
        + QStringLiteral("CAST(:pNUM_PDV AS VARCHAR(10)) WHERE COD_LOJA = :pCOD_LOJA AND TIPO_PARCEIRO = 0 AND "
                         "COD_PARCEIRO = :pCOD_PARCEIRO AND NUM_PEDIDO = :pNUM_PEDIDO AND TIPO_CONTA = 1 AND "
                         "FLG_PEDIDO = 'S' AND ")
        + observacao + mais + QStringLiteral("'Cupom' NOT LIKE ") + d.parametroPadrao(QStringLiteral(":pTOKEN"), 40);
    try {
        Transacao tr(gst);
        gst.executar(sql, {{QStringLiteral(":pNUM_CUPOM_FISCAL"), numero},
                           {QStringLiteral(":pNUM_PDV"), pdv},
                           {QStringLiteral(":pCOD_LOJA"), s.estado.CodLoja},
                           {QStringLiteral(":pCOD_PARCEIRO"), pedido.codParceiro},
                           {QStringLiteral(":pNUM_PEDIDO"), pedido.numPedidoRetaguarda},
                           {QStringLiteral(":pTOKEN"), QStringLiteral("%Cupom %1 PDV %2Cupom%").arg(numero).arg(pdv)}});
        tr.confirmar();
        return true;
    } catch (const std::exception& e) {
        s.log().registrar({.data = s.agora(),
                           .pdv = pdv,
                           .cupom = numero,
                           .titulo = QStringLiteral("updateFinanceiroEmLote"),
                           .texto = QStringLiteral("Erro na procedure updateFinanceiroEmLote"),
                           .mensagem = QStringLiteral("Erro : ") + RegistroOcorrencias::textoExcecao(e),
                           .instrucao = instrucaoDe(e)});
        return false;
    }
}

void instalarFinanceiroEmLote(QuadroPassos& quadro, Contexto& s, EstadoPagamentos& estado)
{
    quadro.registrar(PassoCupom::FinanceiroEmLote, [&s, &estado](CupomEmCurso& c) {
        if (c.lote <= 0)
            return true;
        estado.Processo = QStringLiteral("PROCESSANDO FINANCEIRO!");
        const int pdv = c.cupom.numeroPdv();
        const PedidoCupom pedido = s.pedidos().pedidoDoCupom(s, c.cupom, pdv);
        if (!updateFinanceiroEmLote(s, c, pedido))
            return false;
        // A status that could not be written (recorded) leaves the receipt to be read
        // again; the observation does not take its token twice.
        return s.pedidos().AtualizaStatusPedido(s, 2, s.estado.CodLoja, pdv, c.cupom.numeroCupom(), pedido.numPedido,
                                                s.agora());
    });
}

// ---------------------------------------------------------------------------------
// The rebuild of a day's finance
// ---------------------------------------------------------------------------------

namespace {

// A piece of the rebuild whose connection was lost and regained is done again, at most
// this many times in all.
constexpr int kTentativas = 3;

const QString kInformacao = QStringLiteral("...Carregando informações (Reprocessamento Financeiro)...");

}  // namespace

RefazFinanceiro::RefazFinanceiro(Contexto& s) : m_s(s), m_quadro(std::make_unique<QuadroPassos>())
{
    // The money of a receipt as the cycle installs it (its own state per receipt).
    instalarFinancas(*m_quadro, s);
}

RefazFinanceiro::~RefazFinanceiro() = default;

bool RefazFinanceiro::executar(int pdv, int cupom, const std::function<void()>& parte)
{
    for (int tentativa = 1;; ++tentativa) {
        // Set by the connection check when a server had to be waited for.
        m_s.estado.vEstornaCupom = false;
        bool ok = true;
        try {
            parte();
        } catch (const ErroRegistrado&) {
            ok = false;
        } catch (const std::exception& e) {
            ok = false;
            m_s.log().registrarErroRotina(QStringLiteral("ReprocessaFinanceiro"), false, e, instrucaoDe(e), pdv);
        }
        const bool reconectou = m_s.estado.vEstornaCupom;
        if (!reconectou)
            return ok;
        if (tentativa == kTentativas)
            return false;
        m_s.depuracao().ModoDepuracao(QStringLiteral("ReprocessaFinanceiro - Conexão restabelecida, refazendo PDV ")
                                      + QString::number(pdv) + QStringLiteral(" Cupom ") + QString::number(cupom));
    }
}

void RefazFinanceiro::deletaFinanceiro(const QDate& data, int pdv, const LinhaReprocesso& memo)
{
    Contexto& s = m_s;
    Conexao& gst = s.DM.gst();
    const Dialeto& d = s.DM.dialeto();
    s.depuracao().ModoDepuracao(QStringLiteral("ReprocessaFinanceiro - Deleta financeiro Loja ") + s.estado.CodLoja.texto()
                                + QStringLiteral(" Data ") + data.toString(QStringLiteral("dd/MM/yyyy"))
                                + QStringLiteral(" PDV ") + QString::number(pdv));
    // qrTesourariaStatus: someone reviewing the terminal's treasury keeps its finance.
    {
        QSqlQuery q = gst.executar(QStringLiteral("SELECT USU_CONFERINDO, COMPUTER_NAME FROM TAB_TESOURARIA_STATUS WHERE "
                                                  "COD_LOJA = :COD_LOJA AND NUM_PDV = :NUM_PDV AND DTA_MOV = :DTA_MOV AND "
                                                  "FLG_CONFERINDO = 'S'"),
                                   {{QStringLiteral(":COD_LOJA"), s.estado.CodLoja},
                                    {QStringLiteral(":NUM_PDV"), pdv},
                                    {QStringLiteral(":DTA_MOV"), data}});
        if (proximaLinha(q)) {
            memo(QStringLiteral("O Financeiro desse caixa não pode ser excluído por que o mesmo está sendo conferido pelo "
                                "usuário ")
                 + q.value(0).toString().trimmed() + QStringLiteral(" no computador ") + q.value(1).toString().trimmed());
            return;
        }
    }
    const QString sql = d.AcertProc(d.linhasChamada(QStringLiteral("STP_DELETA_FINANCEIRO"),
                                                    {QStringLiteral(":COD_LOJA"), QStringLiteral(":DTA_ENTRADA"),
                                                     QStringLiteral(":NUM_PDV")},
                                                    {.blocoEmLinhas = true}));
    try {
        Transacao tr(gst);
        gst.executar(sql, {{QStringLiteral(":COD_LOJA"), s.estado.CodLoja},
                           {QStringLiteral(":DTA_ENTRADA"), data},
                           {QStringLiteral(":NUM_PDV"), pdv}});
        tr.confirmar();
    } catch (const std::exception& e) {
        memo(QStringLiteral("1 - Erro Reproc Financeiro : ") + RegistroOcorrencias::textoExcecao(e));
        // Recorded as well: the entry tests the connections (an outage is waited for and
        // this removal is done again).
        s.log().registrarErroRotina(QStringLiteral("ReprocessaFinanceiro"), false, e, instrucaoDe(e), pdv);
        throw ErroRegistrado(RegistroOcorrencias::textoExcecao(e));
    }
}

bool RefazFinanceiro::refazCupom(const CupomFrente& c)
{
    Contexto& s = m_s;
    Conexao& gst = s.DM.gst();
    const int pdv = c.numeroPdv();
    s.depuracao().ModoDepuracao(QStringLiteral("ReprocessaFinanceiro - Cupom ") + c.nrocupom + QStringLiteral(" PDV ") + c.pdv);
    // Every finance line of the receipt, carried already or not.
    DetalhesCupom detalhes;
    {
        QSqlQuery q = s.DMVexa.vexa().executar(consultaLinhasPagamento(false), {{QStringLiteral(":nroloja"), c.nroloja},
                                                                               {QStringLiteral(":pdv"), c.pdv},
                                                                               {QStringLiteral(":nrocupom"), c.nrocupom},
                                                                               {QStringLiteral(":dataproc"), c.dataproc}});
        while (proximaLinha(q))
            detalhes.finalizadoras.append(q.record());
    }
    detalhes.financeiro = detalhes.finalizadoras;
    QString etapa;
    CupomEmCurso emCurso{c, detalhes, s.pedidos().lojaDoCupom(s, c), s.pedidos().loteDoCupom(s, c),
                         [&etapa](const QString& texto) { etapa = texto; }};
    // A new finance sequence and payment state for each receipt, as in the cycle.
    m_quadro->iniciarCupom(emCurso);
    if (const QString usuario = s.DM.dialeto().comandoUsuarioOnline(); !usuario.isEmpty())
        gst.executar(usuario);
    // The cancelled receipt's finance goes with the checks of a cancellation (the day's
    // treasury conferred, settled or referred titles keep it).
    bool ok = true;
    if (c.tipooperacao == 12 && c.cupcancel != 0)
        ok = cancelamentoFinanceiroCOO(s, QDateTime(c.dataproc, QTime(0, 0)), s.estado.CodLoja, pdv, c.cupcancel);
    // Each step records its own failures; the run is told that one failed.
    ok = m_quadro->executar(PassoCupom::Recebimento, emCurso) && ok;
    if (emCurso.lote > 0)
        return ok;  // an order lot's payments are its order's receivable
    ok = m_quadro->executar(PassoCupom::Financeiro, emCurso) && ok;
    ok = m_quadro->executar(PassoCupom::Tesouraria, emCurso) && ok;
    return ok;
}

bool RefazFinanceiro::ReprocessaFinanceiro(const QDate& pData, bool pDeletaFinanceiro, const LinhaReprocesso& memo)
{
    Contexto& s = m_s;
    PortaJanela& porta = s.porta();
    // A reconnection during the run is the run's to mend: the flag the cycle reads is left
    // as it was found.
    const bool estornoAntes = s.estado.vEstornaCupom;
    porta.informacao(kInformacao);
    porta.progresso(0);
    m_quadro->ligar();

    std::vector<CupomFrente> cupons;
    QSet<quint64> cancelados;  // receipts the back office registers as cancelled, by terminal and number
    const bool lidos = executar(0, 0, [&] {
        cupons.clear();
        cancelados.clear();
        QSqlQuery q = s.DMVexa.vexa().executar(
            QStringLiteral("select ") + colunasCupomFrente()
                + QStringLiteral(" from cupom where cupom.dataproc = :dataproc and cupom.FlagFimCupom = 1 and "
                                 "cupom.nroloja = :nroloja and cupom.nroloja <> 100 order by cupom.dataproc, "
                                 "cupom.nrocupom, cupom.pdv"),
            {{QStringLiteral(":dataproc"), pData}, {QStringLiteral(":nroloja"), s.estado.CodLojaVexa}});
        while (proximaLinha(q))
            cupons.push_back(lerCupomFrente(q));
        QSqlQuery r = s.DM.gst().executar(
            QStringLiteral("SELECT NUM_PDV, NUM_SEQ FROM TAB_CUPOM_CANCELADO WHERE COD_LOJA = :COD_LOJA AND DTA_SEQ = :DTA_SEQ"),
            {{QStringLiteral(":COD_LOJA"), s.estado.CodLoja}, {QStringLiteral(":DTA_SEQ"), pData}});
        while (proximaLinha(r))
            cancelados.insert(FatosSessao::chave(r.value(0).toInt(), r.value(1).toInt()));
    });

    bool ok = lidos;
    if (lidos) {
        if (pDeletaFinanceiro) {
            // Once per terminal, before any of its receipts is written again.
            QList<int> terminais;
            for (const CupomFrente& c : cupons)
                if (!terminais.contains(c.numeroPdv()))
                    terminais.append(c.numeroPdv());
            for (const int pdv : std::as_const(terminais))
                ok = executar(pdv, 0, [&] { deletaFinanceiro(pData, pdv, memo); }) && ok;
        }
        const qsizetype total = qsizetype(cupons.size());
        for (qsizetype i = 0; i < total; ++i) {
            const CupomFrente& c = cupons[size_t(i)];
            porta.progresso(int((i + 1) * 100 / total));
            if (cancelados.contains(FatosSessao::chave(c.numeroPdv(), c.numeroCupom())))
                continue;
            bool passos = true;
            ok = executar(c.numeroPdv(), c.numeroCupom(), [&] { passos = refazCupom(c); }) && passos && ok;
        }
    }
    porta.informacao(QString());
    porta.progresso(0);
    s.estado.vEstornaCupom = estornoAntes;
    return ok;
}

bool ReprocessaFinanceiro(Contexto& s, const QDate& pData, bool pDeletaFinanceiro, const LinhaReprocesso& memo)
{
    return RefazFinanceiro(s).ReprocessaFinanceiro(pData, pDeletaFinanceiro, memo);
}

}  // namespace dravo
