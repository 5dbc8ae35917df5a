/*
 * Two back office lookups for the summary map: the slot code of an ICMS rate, and whether a
 * terminal's map of a day is verified. BuscaCodBCMR lets its exceptions reach the caller.
 * verificaMapaConferido records them and reports through its result and the optional falhou flag.
 */
#include "mapa_resumo.h"

#include "service/core/contexto.h"
#include "service/core/registro_ocorrencias.h"
#include "service/data/conexao.h"

#include <QSqlQuery>

namespace dravo {

// Returns the first distinct COD_BC_MR of the rate, or -1 when no row has one. The rate text is
// bound through the dialect's parametroNumeroTexto.
int BuscaCodBCMR(Contexto& s, const QString& ValICMS)
{
    QSqlQuery q = s.DM.gst().executar(QStringLiteral("SELECT DISTINCT TAB_TRIBUTACAO.COD_BC_MR FROM TAB_TRIBUTACAO WHERE "
                                                     "TAB_TRIBUTACAO.VAL_ICMS = :VAL_ICMS AND TAB_TRIBUTACAO.COD_BC_MR IS NOT NULL"),
                                      {{QStringLiteral(":VAL_ICMS"), s.DM.dialeto().parametroNumeroTexto(ValICMS)}});
    return q.next() ? q.value(0).toInt() : -1;
}

bool verificaMapaConferido(Contexto& s, const QDate& pData, LojaPraxal pLoja, int pPDV, bool* falhou)
{
    // When given, falhou is reset first, so it reflects only this call.
    if (falhou)
        *falhou = false;
    try {
        QSqlQuery q = s.DM.gst().executar(QStringLiteral(" SELECT COUNT(*) AS TOTAL_REG FROM TAB_MR WHERE COD_LOJA = :COD_LOJA "
                                                         "AND DTA_LANCAMENTO = :DTA_MOV AND NUM_PDV = :NUM_PDV AND "
                                                         "FLG_CONFERIDO = 'S'"),
                                          {{QStringLiteral(":COD_LOJA"), pLoja},
                                           {QStringLiteral(":DTA_MOV"), pData},
                                           {QStringLiteral(":NUM_PDV"), pPDV}});
        return q.next() && q.value(0).toInt() > 0;
    } catch (const std::exception& e) {
        s.log().registrar({.data = s.agora().date().startOfDay(),
                           .titulo = QStringLiteral("verificaMapaConferido"),
                           .texto = QStringLiteral("Erro na function verificaMapaConferido"),
                           .mensagem = QStringLiteral("Erro : ") + RegistroOcorrencias::textoExcecao(e)});
        if (falhou)
            *falhou = true;
        // A failed check counts as verified, so a caller that passes no falhou treats the map as
        // one not to touch.
        return true;
    }
}

}  // namespace dravo
