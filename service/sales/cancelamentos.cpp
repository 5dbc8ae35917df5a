#include "cancelamentos.h"

#include "retorno_frente.h"
#include "service/data/consulta_preparada.h"
#include "service/data/erros.h"
#include "service/finance/bloqueios.h"
#include "service/finance/cancelamento_financeiro.h"
#include "service/reprocessing/agendamentos.h"
#include "service/core/depuracao.h"
#include "service/core/contexto.h"
#include "service/util/xprocs.h"

#include <QSqlQuery>

#include <vector>

namespace dravo {

namespace {

void traco(Contexto& s, const QString& texto) { s.depuracao().ModoDepuracao(texto); }

QString dataTexto(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }
QString pdvFrente(int pdv) { return strPadChL(QString::number(pdv), QLatin1Char('0'), 3); }
QString cupomFrente(int cupom) { return strPadChL(QString::number(cupom), QLatin1Char('0'), 6); }

// A document number as the point of sale gives it: empty counts as 0.
int numeroDocumento(const QString& texto)
{
    return texto.trimmed().isEmpty() ? 0 : paraInteiro(texto, QStringLiteral("NUM_CFE"));
}

ChamadaRotina montar(const Dialeto& d, QStringList linhas, QList<ParametroSql> parametros)
{
    ChamadaRotina c;
    c.linhas = std::move(linhas);
    c.sql = d.AcertProc(c.linhas);
    c.parametros = std::move(parametros);
    return c;
}

// Runs a routine call as a statement of its own: in a transaction (begun when none is
// open), committed at once. On Firebird a procedure run outside a transaction would be
// committed only when its statement object goes.
void rodarChamada(Conexao& gst, const ChamadaRotina& c)
{
    Transacao tr(gst);
    gst.executar(c.sql, c.parametros);
    tr.confirmar();
}

const QString kDeletaItens = QStringLiteral(
    "DELETE FROM TAB_PRODUTO_PDV WHERE COD_LOJA = :COD_LOJA AND NUM_PDV = :NUM_PDV AND "
    "NUM_CUPOM_FISCAL = :NUM_CUPOM_FISCAL AND DTA_SAIDA = :DTA_SAIDA");

QList<ParametroSql> chaveItens(LojaPraxal loja, const QDate& data, int pdv, int cupom)
{
    return {{QStringLiteral(":COD_LOJA"), loja},
            {QStringLiteral(":NUM_PDV"), pdv},
            {QStringLiteral(":NUM_CUPOM_FISCAL"), cupom},
            {QStringLiteral(":DTA_SAIDA"), data}};
}

}  // namespace

QString mesReferencia(const QDate& data) { return data.toString(QStringLiteral("MMyyyy")); }

ChamadaRotina chamadaCancTotalCoo(const Dialeto& d, LojaPraxal loja, const QDate& data, int pdv, int cupom)
{
    return montar(d,
                  d.linhasChamada(QStringLiteral("STP_LEITURA_VDA_CANC_TOTAL_COO"),
                                  {QStringLiteral(":COD_LOJA"), QStringLiteral(":DTA_SAIDA"), QStringLiteral(":DTA_MENSAL"),
                                   QStringLiteral(":NUM_PDV"), QStringLiteral(":NUM_CUPOM")},
                                  {.datasMesDiaAno = true}),
                  {{QStringLiteral(":COD_LOJA"), loja},
                   {QStringLiteral(":DTA_SAIDA"), data},
                   {QStringLiteral(":DTA_MENSAL"), mesReferencia(data)},
                   {QStringLiteral(":NUM_PDV"), pdv},
                   {QStringLiteral(":NUM_CUPOM"), cupom}});
}

ChamadaRotina chamadaCancTotal(const Dialeto& d, LojaPraxal loja, const QDate& data, int pdv)
{
    return montar(d,
                  d.linhasChamada(QStringLiteral("STP_LEITURA_VDA_CANC_TOTAL"),
                                  {QStringLiteral(":COD_LOJA"), QStringLiteral(":DTA_SAIDA"), QStringLiteral(":DTA_MENSAL"),
                                   QStringLiteral(":NUM_PDV")}),
                  {{QStringLiteral(":COD_LOJA"), loja},
                   {QStringLiteral(":DTA_SAIDA"), data},
                   {QStringLiteral(":DTA_MENSAL"), mesReferencia(data)},
                   {QStringLiteral(":NUM_PDV"), pdv}});
}

ChamadaRotina chamadaCancTemp(const Dialeto& d, LojaPraxal loja, const QDate& data, int pdv)
{
    return montar(d,
                  d.linhasChamada(QStringLiteral("STP_LEITURA_VDA_CANC_TEMP"),
                                  {QStringLiteral(":COD_LOJA"), QStringLiteral(":DTA_SAIDA"), QStringLiteral(":NUM_PDV")}),
                  {{QStringLiteral(":COD_LOJA"), loja},
                   {QStringLiteral(":DTA_SAIDA"), data},
                   {QStringLiteral(":NUM_PDV"), pdv}});
}

ChamadaRotina chamadaAjuVdaAno(const Dialeto& d, LojaPraxal loja, const QDate& data)
{
    return montar(d,
                  d.linhasChamada(QStringLiteral("STP_AJU_VDA_ANO"), {QStringLiteral(":PAR_DTA_SAIDA"),
                                                                     QStringLiteral(":PAR_COD_LOJA"),
                                                                     QStringLiteral(":PAR_TIPO")}),
                  {{QStringLiteral(":PAR_DTA_SAIDA"), data},
                   {QStringLiteral(":PAR_COD_LOJA"), loja},
                   {QStringLiteral(":PAR_TIPO"), 1}});
}

ChamadaRotina chamadaCancela(const Dialeto& d, LojaPraxal loja, const QDate& data, int pdv)
{
    return montar(d,
                  d.linhasChamada(QStringLiteral("STP_LEITURA_VDA_CANCELA"),
                                  {QStringLiteral(":COD_LOJA"), QStringLiteral(":DTA_SAIDA"), QStringLiteral(":NUM_PDV")},
                                  {.execDireto = true}),
                  {{QStringLiteral(":COD_LOJA"), loja},
                   {QStringLiteral(":DTA_SAIDA"), data},
                   {QStringLiteral(":NUM_PDV"), pdv}});
}

ChamadaRotina chamadaDeletaFinanceiro(const Dialeto& d, LojaPraxal loja, const QDate& data, int pdv)
{
    ChamadaRotina c = montar(d,
                             d.linhasChamada(QStringLiteral("STP_DELETA_FINANCEIRO"),
                                             {QStringLiteral(":COD_LOJA"), QStringLiteral(":DTA_ENTRADA"),
                                              QStringLiteral(":NUM_PDV")},
                                             {.blocoEmLinhas = true}),
                             {{QStringLiteral(":COD_LOJA"), loja},
                              {QStringLiteral(":DTA_ENTRADA"), data},
                              {QStringLiteral(":NUM_PDV"), pdv}});
    c.bloco = d.chamadaEmBloco({.blocoEmLinhas = true});
    return c;
}

ChamadaRotina chamadaUsuarioOnline(const Dialeto& d)
{
    ChamadaRotina c;
    c.sql = d.comandoUsuarioOnline();
    if (!c.sql.isEmpty())
        c.linhas << c.sql;
    return c;
}

Cancelamentos::Cancelamentos(Contexto& s, ApoioDocumentos& apoio) : m_s(s), m_apoio(apoio) {}
Cancelamentos::~Cancelamentos() = default;

// Kept on the connection: the receipt reset runs for every receipt carried over.
void Cancelamentos::estornaEstoque(const ChamadaRotina& c)
{
    m_s.DM.gst().mantida(c.sql).executar(c.parametros);  // SPCancLeitura
}

void Cancelamentos::deletaItens(const QDate& data, LojaPraxal loja, int pdv, int cupom)
{
    m_s.DM.gst().mantida(kDeletaItens).executar(chaveItens(loja, data, pdv, cupom));  // QryDeletaItens
}

bool Cancelamentos::PR_CancVendaCoo(const QDate& pData, LojaPraxal pLoja, int pPdv, int pCupom)
{
    Contexto& s = m_s;
    Conexao& gst = s.DM.gst();
    try {
        traco(s, QStringLiteral("1 - PR_CancVendaCoo"));
        traco(s, QStringLiteral("2 - PR_CancVendaCoo"));
        traco(s, QStringLiteral("8 - PR_CancVendaCoo"));
        const ChamadaRotina reversao = chamadaCancTotalCoo(s.DM.dialeto(), pLoja, pData, pPdv, pCupom);
        traco(s, QStringLiteral("6 - PR_CancVendaCoo") + reversao.sql);
        // The stock goes back and the rows go in one transaction: a delete that fails
        // leaves the stock as it was, and the next reset reverses it once.
        Transacao tr(gst);
        traco(s, QStringLiteral("PR_CancVendaCoo, Antes ExecSQL SPCancLeitura"));
        estornaEstoque(reversao);
        traco(s, QStringLiteral("PR_CancVendaCoo, Depois ExecSQL SPCancLeitura"));
        traco(s, QStringLiteral("PR_CancVendaCoo, Antes ExecSQL qryDeletaItens"));
        deletaItens(pData, pLoja, pPdv, pCupom);
        traco(s, QStringLiteral("PR_CancVendaCoo, Depois ExecSQL qryDeletaItens"));
        tr.confirmar();
        return true;
    } catch (const std::exception& e) {
        // The transaction was rolled back on leaving its scope, before the entry is written.
        const QString texto = RegistroOcorrencias::textoExcecao(e);
        traco(s, QStringLiteral("Erro na execução da procedure PR_CancVendaCoo: ") + texto);
        s.log().registrar({.data = QDateTime(pData, QTime(0, 0)),
                           .pdv = pPdv,
                           .cupom = pCupom,
                           .titulo = QStringLiteral("Procedure de cancelamento de Itens"),
                           .texto = QStringLiteral("Erro na execução da procedure de cancelamento de Itens"),
                           .mensagem = texto,
                           .instrucao = instrucaoDe(e)});
        return false;
    }
}

bool Cancelamentos::cancelamentoVendaCOO(const QDate& pData, LojaPraxal pLoja, int pPDV, int pCUPOM, bool pDeletaFinanceiro,
                                         bool pDeletaTabSeqCupom, const QString& pChaveNfe, const QString& pNumeroNfe,
                                         int pStatusCFE, std::optional<LojaVexa> pLojaFrente,
                                         std::optional<LojaPraxal> pLojaFinanceiro)
{
    Contexto& s = m_s;
    Conexao& gst = s.DM.gst();
    const LojaVexa lojaFrente = pLojaFrente.value_or(s.estado.CodLojaVexa);
    const LojaPraxal lojaFinanceiro = pLojaFinanceiro.value_or(pLoja);
    const ChaveCupom cupom{pLoja, pData, pPDV, pCUPOM};

    try {
        // What the registration gets (branches of a cancelled document and of a
        // cancelling receipt).
        QString chaveDocumento, numero;
        int tipoCupom = 0;
        // Asked before the transaction begins: a question that fails records its error
        // with the connection check, which would end this routine's transaction.
        const bool comDocumentos = !pDeletaTabSeqCupom && frenteComDocumentos(s);
        {
            traco(s, QStringLiteral("cancelamentoVendaCOO - Estorna o Estoque"));
            // The stock reversal runs in the same transaction as the removal of the items:
            // if the removal fails, the stock is not left reversed for the next attempt to
            // reverse it again.
            Transacao tr(gst);
            estornaEstoque(chamadaCancTotalCoo(s.DM.dialeto(), pLoja, pData, pPDV, pCUPOM));

            traco(s, QStringLiteral("cancelamentoVendaCOO - Deleta o Cupom Fiscal da TAB_PRODUTO_PDV"));
            deletaItens(pData, pLoja, pPDV, pCUPOM);

            traco(s, QStringLiteral("cancelamentoVendaCOO - Deleta o Cupom Fiscal da TAB_SEQ_CUPOM"));
            if (pDeletaTabSeqCupom) {
                // Reprocessing and interrupted receipts: the next cycle carries the receipt afresh.
                apagaSequencia(gst, cupom);
                apagaCancelamentos(gst, cupom);
            } else if (pStatusCFE == 4 || pStatusCFE == 3 || pStatusCFE == 2) {
                // The receipt's own document is cancelled or voided.
                traco(s, QStringLiteral("Insere CFE INUTILIZADO CUPOM") + QString::number(pCUPOM));
                chaveDocumento = pChaveNfe;
                numero = pNumeroNfe;
                tipoCupom = pStatusCFE == 3 ? 1 : 0;
            } else {
                // A cancelling receipt cancels an earlier receipt: its latest document.
                traco(s, QStringLiteral("Pega Informações do cupom cancelado :loja") + lojaFrente.texto()
                             + QStringLiteral(" DATA:") + dataTexto(pData) + QStringLiteral(" COO:") + cupomFrente(pCUPOM)
                             + QStringLiteral(" PDV:") + pdvFrente(pPDV));
                if (comDocumentos) {
                    QSqlQuery q = s.DMVexa.vexa().executar(
                        QStringLiteral("select numero_nfe, chave_nfe from nfce where nroloja = :nroloja and "
                                       "DataProc = :DataProc and NroCupom = :NroCupom and PDV = :PDV "
                                       "order by dthr_emit_nfe desc limit 1"),
                        {{QStringLiteral(":nroloja"), lojaFrente},
                         {QStringLiteral(":DataProc"), pData},
                         {QStringLiteral(":NroCupom"), cupomFrente(pCUPOM)},
                         {QStringLiteral(":PDV"), pdvFrente(pPDV)}});
                    if (q.next()) {
                        numero = q.value(0).isNull() ? QString() : q.value(0).toString().trimmed();
                        chaveDocumento = q.value(1).toString().trimmed();
                    }
                }
                traco(s, QStringLiteral("qrCfeCancelado CHAVE ") + chaveDocumento + QStringLiteral(" CFE ") + numero);
                apagaSequencia(gst, cupom);
            }
            tr.confirmar();
        }

        // The routines below record their own errors and commit their own work, so they
        // run after this routine's transaction has ended; a failure of theirs is this
        // routine's failure. The registration comes last: a receipt is registered as
        // cancelled only once everything of its cancellation is done, so a cancellation
        // interrupted on the way is done again (every step is idempotent) when the
        // cancelling receipt is read again.
        if (!pDeletaTabSeqCupom) {
            // Marks the receipt read and writes its sequence row again, as cancelled.
            if (!insereTabSeqCupom(s,
                                   {.tipoOperacao = 12,
                                    .loja = lojaFrente,
                                    .pdv = QString::number(pPDV),
                                    .cupom = QString::number(pCUPOM),
                                    .chave = chaveDocumento,
                                    .numeroNfe = numero.trimmed().isEmpty() ? QStringLiteral("0") : numero,
                                    .valPis = QStringLiteral("0.00"),
                                    .valCofins = QStringLiteral("0.00"),
                                    .data = pData},
                                   m_apoio))
                return false;
        }

        traco(s, QStringLiteral("cancelamentoVendaCOO - Deleta financeiro"));
        if (pDeletaFinanceiro && !cancelamentoFinanceiroCOO(s, QDateTime(pData, QTime(0, 0)), lojaFinanceiro, pPDV, pCUPOM))
            return false;

        if (!pDeletaTabSeqCupom) {
            // One registration per cancelled receipt, whoever came first: a document
            // registration made earlier (InsereCfe) gives way to this one.
            Transacao tr(gst);
            apagaCancelamentos(gst, cupom);
            registraCancelamento(gst, cupom, numeroDocumento(numero), chaveDocumento, tipoCupom);
            tr.confirmar();
        }
        return true;
    } catch (const std::exception& e) {
        const QString texto = RegistroOcorrencias::textoExcecao(e);
        traco(s, QStringLiteral("cancelamentoVendaCOO - Erro: ") + texto);
        s.log().registrar({.data = QDateTime(pData, QTime(0, 0)),
                           .pdv = pPDV,
                           .cupom = pCUPOM,
                           .titulo = QStringLiteral("cancelamentoVendaCOO"),
                           .texto = QStringLiteral("Erro na procedure cancelamentoVendaCOO"),
                           .mensagem = texto,
                           .instrucao = instrucaoDe(e)});
        return false;
    }
}

bool Cancelamentos::processaCancelamentoCupom(const CupomFrente& c)
{
    Contexto& s = m_s;
    try {
        const int pdv = paraInteiro(c.pdv, QStringLiteral("pdv"));
        const int status = c.STATUS_CFE.trimmed().toInt();
        const bool documentoCancelado = status == 4 || status == 3 || status == 2;
        // A cancelled or voided document cancels its own receipt and keeps its
        // receivables; a cancelling receipt cancels cupcancel and its receivables go.
        const int cupom = documentoCancelado ? paraInteiro(c.nrocupom, QStringLiteral("nrocupom")) : c.cupcancel;
        const bool deletaFinanceiro = !documentoCancelado;

        if (cupom == 0) {
            // The point of sale did not say which receipt is cancelled: nothing is
            // written for a receipt 0.
            s.log().registrar({.data = QDateTime(c.dataproc, QTime(0, 0)),
                               .pdv = pdv,
                               .cupom = c.nrocupom.trimmed().toInt(),
                               .titulo = QStringLiteral("Cancelamento de cupom"),
                               .texto = QStringLiteral("Cancelamento desconsiderado: cupom cancelado Nº 0."),
                               .mensagem = QStringLiteral("O cupom de cancelamento ") + c.nrocupom.trimmed() + QStringLiteral(" não informa o cupom cancelado. Nada foi cancelado."),
                               .tipo = TipoErroFrente,
                               .verificarConexao = false});
            return true;
        }

        // The store the cancelled receipt's items were booked under (an order of the
        // e-commerce store books there); one that cannot be told was recorded and the
        // cancelling receipt is read again.
        CupomFrente cancelado = c;
        cancelado.nrocupom = cupomFrente(cupom);
        const LojaPraxal loja = s.pedidos().lojaDoCupom(s, cancelado);

        // Already cancelled means registered and reversed: a registration written for the
        // document alone (InsereCfe, when the terminal reported the cancelled document
        // before the cancelling receipt arrived) leaves the sale's items and stock to
        // this cancellation.
        const QList<ParametroSql> chave{{QStringLiteral(":COD_LOJA"), loja},
                                        {QStringLiteral(":DTA"), c.dataproc},
                                        {QStringLiteral(":NUM_PDV"), pdv},
                                        {QStringLiteral(":NUM_CUPOM"), cupom}};
        const auto contar = [&](const QString& sql) {
            QSqlQuery q = s.DM.gst().executar(sql, chave);
            const int n = q.next() ? q.value(0).toInt() : 0;
            q.finish();
            return n;
        };
        const int registrados = contar(
            QStringLiteral("SELECT COUNT(*) AS QTD FROM TAB_CUPOM_CANCELADO WHERE COD_LOJA = :COD_LOJA AND "
                           "DTA_SEQ = :DTA AND NUM_PDV = :NUM_PDV AND NUM_SEQ = :NUM_CUPOM"));
        if (registrados > 0
            && contar(QStringLiteral("SELECT COUNT(*) FROM TAB_PRODUTO_PDV WHERE COD_LOJA = :COD_LOJA AND DTA_SAIDA = :DTA "
                                     "AND NUM_PDV = :NUM_PDV AND NUM_CUPOM_FISCAL = :NUM_CUPOM"))
                   == 0)
            return true;
        traco(s, QStringLiteral("14"));
        // The money stays where the finance steps booked it: under CodLoja.
        return cancelamentoVendaCOO(c.dataproc, loja, pdv, cupom, deletaFinanceiro, false, c.CHAVE_NFE, c.NUMERO_NFE,
                                    status, c.nroloja, s.estado.CodLoja);
    } catch (const ErroRegistrado&) {
        return false;
    } catch (const std::exception& e) {
        s.log().registrarErroRotina(QStringLiteral("processaCancelamentoCupom"), false, e);
        return false;
    }
}

bool Cancelamentos::CancelamentoVenda(const QString& PDV, const QDate& pData, LojaPraxal pCodLoja, bool deletaFinanceiro,
                                      const std::function<void(const QString&)>& memoLogRep)
{
    Contexto& s = m_s;
    Conexao& gst = s.DM.gst();
    const Dialeto& d = s.DM.dialeto();
    auto memo = [&](const QString& linha) {
        if (memoLogRep)
            memoLogRep(linha);
    };
    try {
        // The terminal typed on the screen is a number, never statement text.
        const int pdv = paraInteiro(PDV, QStringLiteral("PDV"));

        const QDate inventario = DataUltimaInventario(s, pCodLoja);
        if (inventario.isValid() && inventario > pData)
            memo(QStringLiteral("Data: ") + dataTexto(pData) + QStringLiteral(" PDV: ") + PDV
                 + QStringLiteral(", Existem itens que foram inventariados depois desta data. A Exclusão da Venda irá "
                                  "ESTORNAR o estoque desses itens!"));

        if (const ChamadaRotina usuario = chamadaUsuarioOnline(d); !usuario.sql.isEmpty())
            rodarChamada(gst, usuario);
        rodarChamada(gst, chamadaCancTotal(d, pCodLoja, pData, pdv));
        rodarChamada(gst, chamadaCancTemp(d, pCodLoja, pData, pdv));
        rodarChamada(gst, chamadaAjuVdaAno(d, pCodLoja, pData));
        rodarChamada(gst, chamadaCancela(d, pCodLoja, pData, pdv));

        if (deletaFinanceiro) {
            traco(s, QStringLiteral("1 -Reproc"));
            // A user reviewing the treasury keeps the receivables: of that terminal, or
            // of any terminal of the store and day when the whole store is cancelled.
            QString sql = QStringLiteral("SELECT USU_CONFERINDO, COMPUTER_NAME FROM TAB_TESOURARIA_STATUS WHERE "
                                         "COD_LOJA = :COD_LOJA AND DTA_MOV = :DTA_MOV AND FLG_CONFERINDO = 'S'");
            QList<ParametroSql> params{{QStringLiteral(":COD_LOJA"), pCodLoja}, {QStringLiteral(":DTA_MOV"), pData}};
            if (pdv != 0) {
                sql += QStringLiteral(" AND NUM_PDV = :NUM_PDV");
                params.append({QStringLiteral(":NUM_PDV"), pdv});
            }
            sql += QStringLiteral(" ORDER BY NUM_PDV");
            traco(s, QStringLiteral("11 -Reproc"));
            QString usuario, computador;
            bool conferindo = false;
            {
                QSqlQuery q = gst.executar(sql, params);
                traco(s, QStringLiteral("111 -Reproc"));
                if (q.next()) {
                    conferindo = true;
                    usuario = q.value(0).toString().trimmed();
                    computador = q.value(1).toString().trimmed();
                }
            }
            traco(s, QStringLiteral("1111 -Reproc"));
            if (conferindo) {
                traco(s, QStringLiteral("11111 -Reproc"));
                memo(QStringLiteral("Data: ") + dataTexto(pData)
                     + QStringLiteral(", O Financeiro desse caixa não pode ser excluído por que o mesmo está sendo "
                                      "conferido pelo usuário ")
                     + usuario + QStringLiteral(" no computador ") + computador);
            } else {
                traco(s, QStringLiteral("111111 -Reproc"));
                const ChamadaRotina chamada = chamadaDeletaFinanceiro(d, pCodLoja, pData, pdv);
                if (chamada.bloco) {
                    traco(s, QStringLiteral("2 - Reproc"));
                    traco(s, QStringLiteral("1 -Reproc pCodLoja ") + pCodLoja.texto() + QStringLiteral(" pData ")
                                 + dataTexto(pData) + QStringLiteral(" PDV ") + QString::number(pdv));
                } else {
                    traco(s, QStringLiteral("2.1 - Reproc"));
                    traco(s, QStringLiteral("2.2 - Reproc"));
                }
                traco(s, QStringLiteral("3 - Reproc"));
                rodarChamada(gst, chamada);
                traco(s, QStringLiteral("4 - Reproc"));
            }
        }
        return true;
    } catch (const std::exception& e) {
        memo(QStringLiteral("Data: ") + dataTexto(pData) + QStringLiteral("PDV: ") + PDV
             + QStringLiteral(", Erro no cancelamento de venda no retaguarda: ") + RegistroOcorrencias::textoExcecao(e));
        return false;
    }
}

void Cancelamentos::ReprocessaCancelamento(LojaPraxal pCodLoja, const QDateTime& pData, std::optional<LojaVexa> pLojaFrente)
{
    Contexto& s = m_s;
    Conexao& gst = s.DM.gst();
    const QDate dia = pData.date();
    // Without one: the store served's own point-of-sale number, else the point-of-sale
    // store taken as numbered like the back office's.
    const LojaVexa lojaFrente =
        pLojaFrente.value_or(pCodLoja == s.estado.CodLoja ? s.estado.CodLojaVexa : LojaVexa(pCodLoja.valor()));
    try {
        struct Cancelador {
            QString pdv, nrocupom;
            int cupcancel;
        };
        std::vector<Cancelador> cancelamentos;
        {
            QSqlQuery q = s.DMVexa.vexa().executar(
                QStringLiteral("select pdv, nrocupom, cupcancel from cupom where nroloja = :nroloja and "
                               "dataproc = :dataproc and lvretaguarda = 1 and FlagFimCupom = 0 and tipooperacao = 12 "
                               "order by pdv, nrocupom"),
                {{QStringLiteral(":nroloja"), lojaFrente}, {QStringLiteral(":dataproc"), dia}});
            while (q.next())
                cancelamentos.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toInt()});
        }
        for (const Cancelador& c : cancelamentos) {
            // A cancelling receipt that does not say which receipt it cancels schedules nothing.
            if (c.cupcancel == 0)
                continue;
            const int pdv = paraInteiro(c.pdv, QStringLiteral("pdv"));
            int itens = 0;
            {
                QSqlQuery q = gst.executar(
                    QStringLiteral("SELECT COUNT(*) AS QTD FROM TAB_PRODUTO_PDV WHERE COD_LOJA = :COD_LOJA AND "
                                   "DTA_SAIDA = :DTA_SAIDA AND NUM_PDV = :NUM_PDV AND NUM_CUPOM_FISCAL = :NUM_CUPOM_FISCAL"),
                    {{QStringLiteral(":COD_LOJA"), pCodLoja},
                     {QStringLiteral(":DTA_SAIDA"), dia},
                     {QStringLiteral(":NUM_PDV"), pdv},
                     {QStringLiteral(":NUM_CUPOM_FISCAL"), paraInteiro(c.nrocupom, QStringLiteral("nrocupom"))}});
                itens = q.next() ? q.value(0).toInt() : 0;
            }
            if (itens <= 0 || existeAgendamentoCupom(s, dia, pCodLoja, pdv, c.cupcancel))
                continue;
            Transacao tr(gst);
            gst.executar(QStringLiteral("INSERT INTO TAB_FRENTE_REPROC (NUM_CUPOM, DTA_CUPOM, NUM_PDV, COD_LOJA, "
                                        "TIPO_REPROC, DTA_INCLUSAO, FLG_CONCLUIDO) VALUES (:NUM_CUPOM, :DTA_CUPOM, "
                                        ":NUM_PDV, :COD_LOJA, 1, :DTA_INCLUSAO, 'N')"),
                         {{QStringLiteral(":NUM_CUPOM"), c.cupcancel},
                          {QStringLiteral(":DTA_CUPOM"), dia},
                          {QStringLiteral(":NUM_PDV"), pdv},
                          {QStringLiteral(":COD_LOJA"), pCodLoja},
                          {QStringLiteral(":DTA_INCLUSAO"), s.agora()}});
            tr.confirmar();
        }
    } catch (const std::exception& e) {
        s.log().registrar({.data = s.agora(),
                           .titulo = QStringLiteral("ReprocessaCancelamento"),
                           .texto = QStringLiteral("Erro na rotina de Verificar cupons Cancelados"),
                           .mensagem = RegistroOcorrencias::textoExcecao(e),
                           .instrucao = instrucaoDe(e)});
    }
}

}  // namespace dravo
