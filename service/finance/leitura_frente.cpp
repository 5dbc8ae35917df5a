/*
 * Builds the SQL that reads receipts and their payment lines from the point-of-sale database, and
 * turns a receipt row into a CupomFrente. colunasCupomFrente and lerCupomFrente must agree on
 * column order, because the reader goes by position. Both payment-line statements share one select
 * with its joins. The single-receipt form binds named parameters, while the multi-receipt form
 * expands a list of numbered parameter tuples that the caller binds.
 */
#include "leitura_frente.h"

#include <QVariant>

namespace dravo {

QString colunasCupomFrente()
{
    return QStringLiteral("cupom.codigocliente, cupom.nroloja, cupom.nrocupom, cupom.pdv, cupom.lv, cupom.total, "
                          "cupom.dataproc, cupom.lvretaguarda, cupom.tipooperacao, cupom.cupcancel");
}

// Reads by position 0 to 9, so any reordering in colunasCupomFrente must be mirrored here.
CupomFrente lerCupomFrente(const QSqlQuery& q)
{
    CupomFrente c;
    c.codigocliente = q.value(0).toLongLong();
    c.nroloja = LojaVexa(q.value(1).toInt());
    c.nrocupom = q.value(2).toString();
    c.pdv = q.value(3).toString();
    c.lv = q.value(4).toInt();
    c.total = q.value(5).toDouble();
    c.dataproc = q.value(6).toDate();
    c.lvretaguarda = q.value(7).toInt();
    c.tipooperacao = q.value(8).toInt();
    c.cupcancel = q.value(9).toInt();
    return c;
}

namespace {
const QString kSelecaoLinhasPagamento = QStringLiteral(
    "select fpagtoCupom.*, cupom.CgcCliente, cupom.codigocliente, cupom.tipooperacao, cupom.troco as troco_cupom, "
    "cupom.total as total_cupom, cupom.codVendedor, cupom.operador, cupom.HoraMinSeg, cupom.horafim, "
    "case when convenio.numparcelas > 0 then convenio.numparcelas when regtef.parcelas > 1 then regtef.parcelas "
    "else 0 end as QUANT_PARC, "
    "case when convenio.numparcelas > 0 then convenio.valorparcela "
    "when regtef.parcelas > 1 then round(fpagtoCupom.Valor / regtef.parcelas, 2) else 0 end as QUANT_VAL_PARC, "
    "cheques.banco, cheques.agencia, cheques.conta, cheques.nrocheque, cheques.cmc7, cheques.CpfCgc, "
    "cheques.datadep, cheques.supervisor as supervisor_cheque, regtef.codbandeira, regtef.codrede, regtef.rede, "
    "regtef.codestabelecimento, regtef.nrocartao, regtef.nsuhost, regtef.nsutrans, regtef.nsutransorig, "
    "regtef.parcelas, regtef.supervisor as supervisor_tef, convenio.codconvenio, convenio.cpfcliente, "
    "convenio.numparcelas, convenio.valorparcela, convenio.dataVencimento "
    "from fpagtoCupom inner join cupom on (cupom.nroloja = fpagtoCupom.nroloja and cupom.pdv = fpagtoCupom.pdv "
    "and cupom.dataproc = fpagtoCupom.dataproc and cupom.nrocupom = fpagtoCupom.nrocupom) "
    "left join cheques on (cheques.nroloja = fpagtoCupom.nroloja and cheques.pdv = fpagtoCupom.pdv and "
    "cheques.dataproc = fpagtoCupom.dataproc and cheques.nrocupom = fpagtoCupom.nrocupom and "
    "cheques.seqfpagto = fpagtoCupom.sequencia) "
    "left join regtef on (regtef.nroloja = fpagtoCupom.nroloja and regtef.pdv = fpagtoCupom.pdv and "
    "regtef.DataProc = fpagtoCupom.dataproc and regtef.nrocupom = fpagtoCupom.nrocupom and "
    "regtef.seqfpagtos = fpagtoCupom.sequencia) "
    "left join convenio on (convenio.nroloja = fpagtoCupom.nroloja and convenio.pdv = fpagtoCupom.pdv and "
    "convenio.dataproc = fpagtoCupom.dataproc and convenio.nrocupom = fpagtoCupom.nrocupom and "
    "convenio.seqfpagtos = fpagtoCupom.sequencia) ");
// Begins with "and", so it must follow a where clause.
const QString kLinhasNaoLidas = QStringLiteral("and cupom.lvretaguarda = 0 and fpagtoCupom.lvretaguarda = 0 ");
}  // namespace

QString consultaLinhasPagamento(bool naoLidas)
{
    QString sql = kSelecaoLinhasPagamento
                  + QStringLiteral("where fpagtoCupom.nrocupom = :nrocupom and fpagtoCupom.pdv = :pdv and "
                                   "fpagtoCupom.nroloja = :nroloja and fpagtoCupom.dataproc = :dataproc ");
    if (naoLidas)
        sql += kLinhasNaoLidas;
    return sql + QStringLiteral("order by fpagtoCupom.sequencia");
}

QString listaCuponsFrente(const QString& tabela, int cupons)
{
    // A row-value IN list: cupons 2 on fpagtoCupom gives "(fpagtoCupom.nroloja,
    // fpagtoCupom.dataproc, fpagtoCupom.pdv, fpagtoCupom.nrocupom) in ((:l0, :d0, :p0, :c0), (:l1,
    // :d1, :p1, :c1))".
    QString sql = QStringLiteral("(%1.nroloja, %1.dataproc, %1.pdv, %1.nrocupom) in (").arg(tabela);
    // The comma separator is added only from the second tuple on.
    for (int i = 0; i < cupons; ++i)
        sql += QStringLiteral("%1(:l%2, :d%2, :p%2, :c%2)").arg(i ? QStringLiteral(", ") : QString()).arg(i);
    return sql + QLatin1Char(')');
}

QString consultaLinhasPagamentoDeCupons(int cupons)
{
    // Orders by the receipt key before the sequence, so each receipt's lines arrive together and
    // in line order.
    return kSelecaoLinhasPagamento + QStringLiteral("where ") + listaCuponsFrente(QStringLiteral("fpagtoCupom"), cupons)
           + QLatin1Char(' ') + kLinhasNaoLidas
           + QStringLiteral("order by fpagtoCupom.nroloja, fpagtoCupom.dataproc, fpagtoCupom.pdv, fpagtoCupom.nrocupom, "
                            "fpagtoCupom.sequencia");
}

}  // namespace dravo
