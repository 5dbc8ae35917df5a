/*
 * Removes a cancelled or exchanged receipt's finance from the back office, but only after
 * verificaTesourariaConferida says the terminal's treasury for the sale day is not conferred. One
 * transaction on the gst connection then deletes the receipt's TAB_CUPOM_PDV row, its eligible
 * TAB_FLUXO titles, its tab_caixa_mov_temp movements and its tab_cupom_finalizadora lines. Inside
 * that same transaction, recalculaSinteticosDoDia rebuilds the day's synthetic rows before the
 * commit. Each step is traced first, and any exception becomes a log entry and a false answer.
 */
#include "cancelamento_financeiro.h"

#include "bloqueios.h"
#include "sintetico.h"
#include "service/data/conexao.h"
#include "service/data/erros.h"
#include "service/core/depuracao.h"
#include "service/core/contexto.h"

namespace dravo {

// Answers true when the treasury check answers "conferred", or when every deletion and the
// recalculation were committed. Answers false when the check got no answer or anything threw.
bool cancelamentoFinanceiroCOO(Contexto& s, const QDateTime& pData, LojaPraxal pLoja, int pPDV, int pCupom)
{
    // Each step traces its label before it runs, so the last label in the debug output names the
    // step that failed.
    auto traco = [&](const QString& t) { s.depuracao().ModoDepuracao(t); };
    Conexao& gst = s.DM.gst();
    // Only the date part of pData matches the DTA_VENDA, DTA_ENTRADA and dta_mov columns. The full
    // timestamp goes to the log.
    const QDate venda = pData.date();
    traco(QStringLiteral("cancelamentoFinanceiroCOO - Deleta o financeiro somente se a tesouraria não estiver conferida."));
    try {
        // Passed by address so that the treasury check can tell an unanswered query apart from a
        // plain "not conferred".
        bool semResposta = false;
        // A false answer falls through to the deletions, which run only when the treasury is known
        // to be open.
        if (verificaTesourariaConferida(s, pLoja, pPDV, venda, &semResposta))
            // Conferred: the finance stays. Unanswered (recorded there): nothing was removed,
            // and the caller must not take the removal as done (the receipt is read again).
            return !semResposta;
        {
            // The inner block bounds the transaction, so it ends before the return below. Leaving
            // it by an exception skips confirmar.
            Transacao tr(gst);
            traco(QStringLiteral("cancelamentoFinanceiroCOO - Delete TAB_CUPOM_PDV"));
            // Deletes the receipt header keyed by store, sale date, terminal and receipt number.
            gst.executar(QStringLiteral("DELETE FROM TAB_CUPOM_PDV WHERE COD_LOJA = :COD_LOJA AND DTA_VENDA = :DTA_VENDA "
                                        "AND NUM_PDV = :NUM_PDV AND NUM_CUPOM_FISCAL = :NUM_CUPOM_FISCAL"),
                         {{QStringLiteral(":COD_LOJA"), pLoja},
                          {QStringLiteral(":DTA_VENDA"), venda},
                          {QStringLiteral(":NUM_PDV"), pPDV},
                          {QStringLiteral(":NUM_CUPOM_FISCAL"), pCupom}});

            // Each placeholder name appears once in the statement, so the same four keys are bound
            // three times: plain, and under the Q_ and R_ prefixes for the two NOT EXISTS
            // subqueries.
            traco(QStringLiteral("cancelamentoFinanceiroCOO - Deleta TAB_FLUXO"));
            // Only titles the back office has not touched, and none of a receipt with a
            // settled instalment or referred to by another title. The day row of a
            // synthetic entity (no finance sequence) carries the number of the receipt that
            // opened it but holds the whole day's: it is written again below.
            gst.executar(
                QStringLiteral(
                    "DELETE FROM TAB_FLUXO WHERE NUM_CUPOM_FISCAL = :NUM_CUPOM_FISCAL AND NUM_PDV = :NUM_PDV "
                    "AND DTA_ENTRADA = :DTA_ENTRADA AND COD_LOJA = :COD_LOJA "
                    "AND FLG_LEITURA_VDA = 'S' AND FLG_QUITADO = 'N' AND TIPO_PARCEIRO IN (0, 3) AND TIPO_CONTA = 1 "
                    "AND NUM_BORDERO = 0 AND FLG_CONFERIDO_TES = 'N' AND NUM_NF = 0 AND FLG_ELETRONICO = 'N' "
                    "AND COD_MOTIVO IS NULL AND (NUM_SEQ_FIN IS NOT NULL OR TIPO_PARCEIRO <> 3) "
                    "AND NOT EXISTS (SELECT 1 FROM TAB_FLUXO Q WHERE Q.DTA_ENTRADA = :Q_DTA_ENTRADA "
                    "AND Q.COD_LOJA = :Q_COD_LOJA AND Q.NUM_PDV = :Q_NUM_PDV AND Q.NUM_CUPOM_FISCAL = :Q_NUM_CUPOM_FISCAL "
                    "AND Q.QTD_PARCELA > 1 AND Q.FLG_QUITADO = 'S') "
                    "AND NOT EXISTS (SELECT 1 FROM TAB_FLUXO_REFERENCIA R WHERE R.DTA_ENTRADA = :R_DTA_ENTRADA "
                    "AND R.COD_LOJA = :R_COD_LOJA AND R.NUM_PDV = :R_NUM_PDV "
                    "AND R.NUM_CUPOM_FISCAL = :R_NUM_CUPOM_FISCAL)"),
                {{QStringLiteral(":NUM_CUPOM_FISCAL"), pCupom},
                 {QStringLiteral(":NUM_PDV"), pPDV},
                 {QStringLiteral(":DTA_ENTRADA"), venda},
                 {QStringLiteral(":COD_LOJA"), pLoja},
                 {QStringLiteral(":Q_DTA_ENTRADA"), venda},
                 {QStringLiteral(":Q_COD_LOJA"), pLoja},
                 {QStringLiteral(":Q_NUM_PDV"), pPDV},
                 {QStringLiteral(":Q_NUM_CUPOM_FISCAL"), pCupom},
                 {QStringLiteral(":R_DTA_ENTRADA"), venda},
                 {QStringLiteral(":R_COD_LOJA"), pLoja},
                 {QStringLiteral(":R_NUM_PDV"), pPDV},
                 {QStringLiteral(":R_NUM_CUPOM_FISCAL"), pCupom}});

            // In this table the terminal number is matched against cod_caixa.
            traco(QStringLiteral("cancelamentoFinanceiroCOO - Deleta TAB_CAIXA_MOV_TEMP"));
            gst.executar(QStringLiteral("delete from tab_caixa_mov_temp where num_cupom_fiscal = :num_cupom_fiscal and "
                                        "cod_caixa = :cod_caixa and dta_mov = :dta_mov and cod_loja = :cod_loja"),
                         {{QStringLiteral(":num_cupom_fiscal"), pCupom},
                          {QStringLiteral(":cod_caixa"), pPDV},
                          {QStringLiteral(":dta_mov"), venda},
                          {QStringLiteral(":cod_loja"), pLoja}});

            // Clearing these lines lets lines written again under this receipt number be inserted.
            // Otherwise they would meet the old keys and be kept as duplicates.
            traco(QStringLiteral("cancelamentoFinanceiroCOO - Deleta TAB_CUPOM_FINALIZADORA"));
            gst.executar(QStringLiteral("delete from tab_cupom_finalizadora where num_cupom_fiscal = :num_cupom_fiscal "
                                        "and num_pdv = :num_pdv and dta_venda = :dta_venda and cod_loja = :cod_loja"),
                         {{QStringLiteral(":num_cupom_fiscal"), pCupom},
                          {QStringLiteral(":num_pdv"), pPDV},
                          {QStringLiteral(":dta_venda"), venda},
                          {QStringLiteral(":cod_loja"), pLoja}});

            // The day's synthetic receivables without this receipt's payments.
            traco(QStringLiteral("cancelamentoFinanceiroCOO - Recalcula financeiro sintetico"));
            // Runs after the four deletions and before confirmar, so a failure here also undoes
            // the deletions.
            recalculaSinteticosDoDia(s, pLoja, venda);
            tr.confirmar();
        }
        // Reached only after the commit.
        return true;
    } catch (const std::exception& e) {
        // All four deletions were rolled back together on leaving the scope.
        const QString texto = RegistroOcorrencias::textoExcecao(e);
        traco(QStringLiteral("cancelamentoFinanceiroCOO - Erro ") + texto);
        // The entry keeps the full pData, the terminal and the receipt, plus the instruction
        // derived from the exception.
        s.log().registrar({.data = pData,
                           .pdv = pPDV,
                           .cupom = pCupom,
                           .titulo = QStringLiteral("cancelamentoFinanceiroCOO"),
                           .texto = QStringLiteral("Erro na procedure cancelamentoFinanceiroCOO"),
                           .mensagem = texto,
                           .instrucao = instrucaoDe(e)});
        return false;
    }
}

}  // namespace dravo
