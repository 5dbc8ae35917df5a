/*
 * Removes the unverified summary maps of one store's day, either for one terminal or for every
 * terminal that has a map that day. Each terminal gets its own transaction. That transaction first
 * sets the terminal's treasury status of the day to 0 and then deletes its maps whose
 * FLG_CONFERIDO is 'N'. A terminal whose status reads 5 is skipped. The first exception stops the
 * loop: terminals already confirmed stay removed, and the remaining ones are left untouched.
 */
#include "exclusao_mapa.h"

#include "service/core/contexto.h"
#include "service/core/registro_ocorrencias.h"
#include "service/data/conexao.h"

#include <QSqlQuery>

namespace dravo {

bool ExcluirMapa(Contexto& s, bool deletaMapa, LojaPraxal pLoja, int pPdv, const QDateTime& pData, int processo,
                 const std::function<void(const QString&)>& memoLogRep)
{
    if (!deletaMapa)
        return true;
    Conexao& gst = s.DM.gst();
    // The columns are dates: a time part carried by the caller would match nothing.
    const QDate dia = pData.date();
    try {
        QList<int> pdvs;
        // A nonzero pPdv names the only terminal. With 0, the list comes from the maps of that
        // store and day, so a terminal without a map is never touched.
        if (pPdv != 0) {
            pdvs << pPdv;
        } else {
            QSqlQuery q = gst.executar(QStringLiteral("select num_pdv from tab_mr where cod_loja = :pLOJA and "
                                                      "dta_lancamento = :pDATA"),
                                       {{QStringLiteral(":pLOJA"), pLoja}, {QStringLiteral(":pDATA"), dia}});
            while (q.next())
                pdvs << q.value(0).toInt();
        }
        for (const int pdv : std::as_const(pdvs)) {
            const QList<ParametroSql> chave{{QStringLiteral(":pDATA"), dia},
                                            {QStringLiteral(":pLOJA"), pLoja},
                                            {QStringLiteral(":pPDV"), pdv}};
            {
                QSqlQuery q = gst.executar(QStringLiteral("select TIPO_STATUS from tab_tesouraria_status WHERE dta_mov = "
                                                          ":pDATA AND COD_LOJA = :pLOJA AND num_pdv = :pPDV"),
                                           chave);
                // Only the first status row is read, and a terminal with no status row is not
                // skipped.
                if (q.next() && q.value(0).toInt() == 5)
                    continue;
            }
            // The status reset and the delete share this transaction, so neither is kept unless
            // confirmar is reached.
            Transacao tr(gst);
            gst.executar(QStringLiteral("update tab_tesouraria_status set tipo_status = 0 WHERE dta_mov = :pDATA AND "
                                        "COD_LOJA = :pLOJA AND num_pdv = :pPDV"),
                         chave);
            gst.executar(QStringLiteral("delete from tab_mr where cod_loja = :pLOJA and dta_lancamento = :pDATA and "
                                        "num_pdv = :pPDV and flg_conferido = 'N'"),
                         chave);
            tr.confirmar();
        }
        return true;
    } catch (const std::exception& e) {
        // The log line is written only when processo is 0 and a callback is set; otherwise the
        // failure shows only in the false result.
        if (processo == 0 && memoLogRep) {
            const QString data = dia.toString(QStringLiteral("dd/MM/yyyy"));
            const QString mensagem = RegistroOcorrencias::textoExcecao(e);
            memoLogRep(pPdv != 0 ? QStringLiteral("Data: ") + data + QStringLiteral("PDV: ") + QString::number(pPdv)
                                       + QStringLiteral(" Erro na exclusão do mapa resumo: ") + mensagem
                                 : QStringLiteral("Data: ") + data + QStringLiteral(" Erro na exclusão do mapa resumo: ")
                                       + mensagem);
        }
        return false;
    }
}

}  // namespace dravo
