/*
 * Counts the pending reprocessing requests in TAB_FRENTE_REPROC that match a receipt's date,
 * store, terminal and number; a count above zero, or any failure to count, answers that one
 * already exists.
 */
#include "agendamentos.h"

#include "service/data/conexao.h"
#include "service/data/erros.h"
#include "service/core/contexto.h"

#include <QSqlQuery>

namespace dravo {

bool existeAgendamentoCupom(Contexto& s, const QDate& pData, LojaPraxal pLoja, int pPdv, int pCupom)
{
    try {
        QSqlQuery q = s.DM.gst().executar(
            QStringLiteral("SELECT COUNT(*) AS QTD_REG FROM TAB_FRENTE_REPROC WHERE DTA_CUPOM = :DTA_CUPOM AND "
                           "COD_LOJA = :COD_LOJA AND NUM_PDV = :NUM_PDV AND NUM_CUPOM = :NUM_CUPOM AND "
                           "FLG_CONCLUIDO = 'N'"),
            {{QStringLiteral(":DTA_CUPOM"), pData},
             {QStringLiteral(":COD_LOJA"), pLoja},
             {QStringLiteral(":NUM_PDV"), pPdv},
             {QStringLiteral(":NUM_CUPOM"), pCupom}});
        // No row, or a count of zero, answers false: the receipt has no pending request and may be
        // scheduled.
        return q.next() && q.value(0).toInt() > 0;
    } catch (const std::exception& e) {
        // The failure is recorded with the query's exception text and its instruction before the
        // cautious answer below.
        s.log().registrar({.data = s.agora(),
                           .titulo = QStringLiteral("existeAgendamentoCupom"),
                           .texto = QStringLiteral("Erro na function existeAgendamentoCupom"),
                           .mensagem = RegistroOcorrencias::textoExcecao(e),
                           .instrucao = instrucaoDe(e)});
        // Unanswerable counts as scheduled: a receipt is never scheduled twice.
        return true;
    }
}

}  // namespace dravo
