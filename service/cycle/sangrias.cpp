/*
 * Looks for cash withdrawals at the point of sale whose receipt has no movement row in the back
 * office's temporary cash table, and has each one read again. For each such receipt it clears the
 * read markers of the withdrawal and of that receipt on the point-of-sale side and deletes the
 * receipt's sequence row in the back office. It then commits both sides, calls the supplied
 * transfer callback and logs the success. An hour stamp in the context state limits the pass to
 * one run per hour inside its time windows. Any exception rolls back the transactions this
 * function opened and is logged with the current terminal and receipt.
 */
#include "sangrias.h"

#include "service/core/contexto.h"
#include "service/core/depuracao.h"
#include "service/data/erros.h"
#include "service/sales/documentos_fiscais.h"

#include <QSqlQuery>

namespace dravo {

void reprocessaSangrias(Contexto& s, const std::function<void()>& PR_ProcessaSangria)
{
    const QDateTime momento = s.agora();
    const QString hh = momento.toString(QStringLiteral("HH"));
    const int h = momento.time().hour();
    // Clearing the stamp at hour 21 means the check below never matches during that hour, so every
    // cycle between 21:00 and 21:59 runs the pass.
    if (hh == QLatin1String("21"))
        s.estado.vHoraExec.clear();
    s.depuracao().ModoDepuracao(QStringLiteral("1 PR_ProcessaSangria:") + s.estado.vHoraExec);
    // A cycle at 14:05 stores "14", and one at 14:40 returns here. At 15:00, "15" differs from the
    // stamp and the pass runs again.
    if (hh == s.estado.vHoraExec)
        return;
    // The windows are inclusive: 13 to 23 and 5 to 8. Hours 0 to 4 and 9 to 12 return before the
    // stamp is written, so the stamp keeps its last value.
    const bool tarde = h >= 13 && h <= 23;
    const bool manha = h >= 5 && h <= 8;
    if (!tarde && !manha)
        return;
    s.estado.vHoraExec = hh;
    s.depuracao().ModoDepuracao(QStringLiteral("2 PR_ProcessaSangria:") + hh);
    // Morning runs look at the previous day: at 06:30 on the 10th, the withdrawals of the 9th are
    // checked.
    const QDate data = tarde ? momento.date() : momento.date().addDays(-1);

    Conexao& gst = s.DM.gst();
    Conexao& vexa = s.DMVexa.vexa();
    // These are kept outside the try so that the catch can log the terminal and receipt being
    // handled when the error happened.
    QString pdvAtual;
    int cupomAtual = 0;
    // These are true only while this function owns a transaction it started, so the catch rolls
    // back just those.
    bool trBo = false, trFrente = false;
    try {
        // Withdrawals of the date at the point of sale, one row per receipt. Only this
        // store's, when the store is known (a multi-store point of sale shares the tables).
        QString sql = QStringLiteral(
            "select itemRetirada.nroloja, itemRetirada.Pdv, itemRetirada.DataProc, retiradas.nrocupom, "
            "itemRetirada.NroRetirada from itemRetirada inner join retiradas on "
            "(retiradas.NroRetirada = itemRetirada.NroRetirada and retiradas.nroloja = itemRetirada.nroloja "
            "and retiradas.Pdv = itemRetirada.Pdv and retiradas.dataproc = itemRetirada.DataProc) "
            "where itemRetirada.DataProc = :pData");
        QList<ParametroSql> params{{QStringLiteral(":pData"), data}};
        // The point-of-sale side is filtered by CodLojaVexa, while the back-office count below
        // uses CodLoja.
        if (s.estado.CodLoja.definida()) {
            sql += QStringLiteral(" and itemRetirada.nroloja = :nroloja");
            params.append({QStringLiteral(":nroloja"), s.estado.CodLojaVexa});
        }
        sql += QStringLiteral(" group by itemRetirada.nroloja, itemRetirada.Pdv, itemRetirada.DataProc, retiradas.nrocupom");
        struct Retirada {
            int loja;
            QString pdv;
            QDate data;
            QString cupom;
            QString numero;
        };
        // All rows are read into this list before the loop, and the inner scope ends the query, so
        // no result is still open on vexa while the updates and the transaction run.
        QList<Retirada> retiradas;
        {
            QSqlQuery q = vexa.executar(sql, params);
            while (q.next())
                retiradas.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toDate(),
                                  q.value(3).toString(), q.value(4).toString()});
        }
        for (const Retirada& r : std::as_const(retiradas)) {
            pdvAtual = r.pdv;
            // Text that is not a number converts to 0; surrounding spaces are dropped first.
            cupomAtual = r.cupom.trimmed().toInt();
            const int pdv = r.pdv.trimmed().toInt();
            int quantos = 0;
            {
                QSqlQuery q = gst.executar(
                    QStringLiteral("select count(*) as QUANT from tab_caixa_mov_temp x where x.num_cupom_fiscal = "
                                   ":PNumCupom and x.cod_caixa = :pPDv and x.cod_loja = :PCod_loja and x.dta_mov = :pData"),
                    {{QStringLiteral(":PNumCupom"), cupomAtual},
                     {QStringLiteral(":pPDv"), pdv},
                     {QStringLiteral(":PCod_loja"), s.estado.CodLoja},
                     {QStringLiteral(":pData"), r.data}});
                if (q.next())
                    quantos = q.value(0).toInt();
            }
            s.depuracao().ModoDepuracao(QStringLiteral("7 PR_ProcessaSangria Cupom:") + r.cupom);
            // One or more movement rows means the withdrawal arrived, so nothing is changed for
            // this receipt.
            if (quantos >= 1)
                continue;

            // The withdrawal never reached the back office: have it read again.
            trBo = !gst.emTransacao();
            gst.iniciarTransacao();
            trFrente = !vexa.emTransacao();
            vexa.iniciarTransacao();
            // The terminal is re-padded to three digits for the point-of-sale columns: " 7"
            // becomes 7, then "007".
            const QString pdv3 = QStringLiteral("%1").arg(pdv, 3, 10, QLatin1Char('0'));
            QSqlQuery u1 = vexa.executar(
                QStringLiteral("update itemRetirada set itemRetirada.lvretaguarda = 0 where itemRetirada.nroloja = :nroloja "
                               "and itemRetirada.Pdv = :pdv and itemRetirada.dataproc = :dataproc "
                               "and itemRetirada.nroretirada = :nrretirada"),
                {{QStringLiteral(":nroloja"), r.loja},
                 {QStringLiteral(":pdv"), pdv3},
                 {QStringLiteral(":dataproc"), r.data},
                 {QStringLiteral(":nrretirada"), r.numero}});
            s.depuracao().ModoDepuracao(QStringLiteral("3 PR_ProcessaSangria itemRetirada:") + QString::number(u1.numRowsAffected()));
            // The receipt of that date only: the same number on another day is another receipt.
            QSqlQuery u2 = vexa.executar(
                QStringLiteral("update cupom set cupom.lvretaguarda = 0 where cupom.nroloja = :codloja and "
                               "cupom.nrocupom = :nrocupom and cupom.pdv = :pdv and cupom.dataproc = :dataproc"),
                {{QStringLiteral(":codloja"), r.loja},
                 {QStringLiteral(":nrocupom"), r.cupom},
                 {QStringLiteral(":pdv"), pdv3},
                 {QStringLiteral(":dataproc"), r.data}});
            s.depuracao().ModoDepuracao(QStringLiteral("4 PR_ProcessaSangria cupom:") + QString::number(u2.numRowsAffected()));
            // The sequence row is deleted inside the same back-office transaction, keyed by store,
            // date, terminal and receipt.
            const int apagadas = apagaSequencia(gst, ChaveCupom{s.estado.CodLoja, r.data, pdv, cupomAtual});
            s.depuracao().ModoDepuracao(QStringLiteral("5 PR_ProcessaSangria tab_seq_cupom:") + QString::number(apagadas));
            // The back office commits first. If the point-of-sale commit then throws, only that
            // side is rolled back, because trBo is already false.
            gst.confirmarTransacao();
            trBo = false;
            vexa.confirmarTransacao();
            trFrente = false;
            s.depuracao().ModoDepuracao(QStringLiteral("6 PR_ProcessaSangria"));
            // The callback is optional. It runs after both commits, outside these transactions,
            // and an exception it throws is logged by the catch with nothing left to roll back.
            if (PR_ProcessaSangria)
                PR_ProcessaSangria();
            s.log().registrar({.data = s.agora(),
                             .pdv = pdv,
                             .cupom = cupomAtual,
                             .titulo = QStringLiteral("Reprocesso Automático da sangria"),
                             .texto = QStringLiteral("Reprocesso Automático da sangria Realizado com Sucesso."),
                             .tipo = TipoAvisoDravo,
                             .verificarConexao = false});
        }
    } catch (const std::exception& e) {
        if (trBo)
            gst.desfazerTransacao();
        if (trFrente)
            vexa.desfazerTransacao();
        QString instrucao;
        // Database errors also carry the statement that failed, which goes into the log's
        // instruction field.
        if (const auto* b = dynamic_cast<const ErroBanco*>(&e))
            instrucao = b->instrucao();
        s.log().registrar({.data = s.agora(),
                         .pdv = pdvAtual.toInt(),
                         .cupom = cupomAtual,
                         .titulo = QStringLiteral("Erro no Reprocesso Automático da sangria."),
                         .texto = QStringLiteral("Sangria"),
                         .mensagem = QStringLiteral("Erro : ") + RegistroOcorrencias::textoExcecao(e),
                         .instrucao = instrucao,
                         .tipo = TipoAvisoDravo});
    }
}

}  // namespace dravo
