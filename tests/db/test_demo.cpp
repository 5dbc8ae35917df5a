// The demonstration data: both sides describe the same store, and the point of sale's
// movement adds up.

#include "support.h"

using namespace dravo::testdb;
using namespace dravo::testdb::test;

namespace {

bool validCnpj(const QString& cnpj)
{
    if (cnpj.size() != 14)
        return false;
    for (const QChar c : cnpj)
        if (!c.isDigit())
            return false;
    auto checkDigit = [&](int length) {
        static const int weights[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
        int sum = 0;
        for (int i = 0; i < length; ++i)
            sum += cnpj.at(i).digitValue() * weights[13 - length + i];
        return sum % 11 < 2 ? 0 : 11 - sum % 11;
    };
    return checkDigit(12) == cnpj.at(12).digitValue() && checkDigit(13) == cnpj.at(13).digitValue();
}

}  // namespace

TEST(Demo, CnpjCheckOfTheseTests)
{
    EXPECT_TRUE(validCnpj(QStringLiteral("11222333000181")));
    EXPECT_TRUE(validCnpj(QStringLiteral("12345678000195")));
    EXPECT_FALSE(validCnpj(QStringLiteral("11222333000180")));
    EXPECT_FALSE(validCnpj(QStringLiteral("12345678000159")));
}

TEST(Demo, PointOfSaleAndBackOfficeDescribeTheSameStore)
{
    DRAVO_REQUIRE_SERVERS();
    Pos pos;
    loadPosDemo(pos.server(), pos.names());
    BackOffice bo;
    loadBackOfficeDemo(bo.location());
    const QString ctl = QLatin1Char('`') + pos.names().controle + QLatin1Char('`');

    // The store: one CNPJ with valid check digits on both sides, active in the back office.
    const QString cnpj = scalar(pos.controle(), QStringLiteral("SELECT cgc FROM pf_loja WHERE nroloja = 1")).toString();
    EXPECT_TRUE(validCnpj(cnpj)) << cnpj.toStdString();
    EXPECT_GE(scalar(pos.controle(), QStringLiteral("SELECT versao FROM pf_loja WHERE nroloja = 1")).toInt(), 5000);
    EXPECT_EQ(scalar(bo.db(), QStringLiteral("SELECT COD_LOJA FROM TAB_LOJA WHERE NUM_CGC = ? AND FLG_DESATIVADA = 'N'"),
                     {cnpj})
                  .toInt(),
              1);

    // Every payment method has its entity under the key the back office reads
    // (referencia left-filled to two digits); cash is code 1, the voucher method is a
    // voucher entity.
    const auto methods = rows(pos.controle(), QStringLiteral("SELECT codigo, referencia, contravale FROM meiospagto"));
    ASSERT_FALSE(methods.isEmpty());
    for (const QVariantList& m : methods) {
        const QString key = QStringLiteral("%1").arg(m[1].toInt(), 2, 10, QLatin1Char('0'));
        const QVariant type = scalar(bo.db(),
                                     QStringLiteral("SELECT E.NUM_TIPO FROM TAB_ENTIDADE E JOIN TAB_ENTIDADE_LOJA L ON "
                                                    "L.COD_ENTIDADE = E.COD_ENTIDADE WHERE L.DES_TECLA = ? AND "
                                                    "L.COD_LOJA = 1"),
                                     {key});
        ASSERT_TRUE(type.isValid()) << "no entity for key " << key.toStdString();
        if (m[0].toInt() == 1) {
            EXPECT_EQ(type.toInt(), 0) << "cash";
        }
        if (m[2].toInt() == 1) {
            EXPECT_EQ(type.toInt(), 7) << "voucher";
        }
    }
    EXPECT_EQ(scalar(pos.movimento(), QStringLiteral("SELECT COUNT(*) FROM fpagtoCupom WHERE codfpagto NOT IN "
                                                     "(SELECT codigo FROM %1.meiospagto)")
                                          .arg(ctl))
                  .toInt(),
              0);

    // Every tax code is bound to a back-office code of the same situation and rate, but
    // one the back office does not know yet ('09', shown as a missing binding, which does
    // not stop the reading), and every item's code is bound to a known one.
    const auto bindings = rows(pos.controle(), QStringLiteral("SELECT c.codTrib, t.Identificacao, t.percentual FROM "
                                                              "converteTributacao c JOIN tributacoes t ON t.codigo = "
                                                              "c.tributacao WHERE c.tiporetag = 16 AND c.nroloja = 1"));
    ASSERT_EQ(bindings.size(), scalar(pos.controle(), QStringLiteral("SELECT COUNT(*) FROM tributacoes")).toInt());
    for (const QVariantList& b : bindings) {
        SCOPED_TRACE(b[0].toString().toStdString());
        const auto back = rows(bo.db(), QStringLiteral("SELECT TIPO_TRIBUTACAO, VAL_ICMS, FLG_TRIB_FORN_SIMPLES FROM "
                                                       "TAB_TRIBUTACAO WHERE COD_TRIBUTACAO_PDV = ?"),
                               {b[0]});
        if (b[0].toString() == QLatin1String("09")) {
            EXPECT_TRUE(back.isEmpty());
            EXPECT_EQ(scalar(pos.movimento(), QStringLiteral("SELECT COUNT(*) FROM itens WHERE tributaca = '4'")).toInt(), 0);
            continue;
        }
        ASSERT_EQ(back.size(), 1);
        const QString situation = b[1].toString();
        const int type = back[0][0].toInt();
        if (situation == QLatin1String("F")) {
            EXPECT_EQ(type, 3);
        } else if (situation == QLatin1String("I")) {
            EXPECT_EQ(type, 1);
        } else if (situation == QLatin1String("N")) {
            EXPECT_EQ(type, 8);
        } else {
            EXPECT_TRUE(type == 0 || type == 2);
            EXPECT_DOUBLE_EQ(back[0][1].toDouble(), b[2].toDouble());
        }
        EXPECT_EQ(back[0][2].toString().trimmed(), QStringLiteral("N"));
    }
    EXPECT_EQ(scalar(pos.movimento(), QStringLiteral("SELECT COUNT(*) FROM itens WHERE tributaca NOT IN (SELECT "
                                                     "tributacao FROM %1.converteTributacao WHERE tiporetag = 16)")
                                          .arg(ctl))
                  .toInt(),
              0);

    // Terminals, cash customer, map numbering.
    for (const QVariantList& t : rows(pos.movimento(), QStringLiteral("SELECT DISTINCT CAST(pdv AS UNSIGNED) FROM cupom")))
        EXPECT_EQ(scalar(bo.db(), QStringLiteral("SELECT COUNT(*) FROM TAB_PDV WHERE COD_LOJA = 1 AND COD_PDVINT = ? "
                                                 "AND TIPO_PDV = 0"),
                         {t[0]})
                      .toInt(),
                  1)
            << "terminal " << t[0].toInt();
    EXPECT_EQ(scalar(bo.db(), QStringLiteral("SELECT COUNT(*) FROM TAB_PARAMETRO_EMPRESA P JOIN TAB_CLIENTE C ON "
                                             "C.COD_CLIENTE = P.COD_PARCEIRO"))
                  .toInt(),
              1);
    EXPECT_EQ(scalar(bo.db(), QStringLiteral("SELECT COUNT(*) FROM TAB_CONTROLE_FISCAL WHERE COD_LOJA = 1")).toInt(), 1);

    // Card transactions: brand and network of the card's entity.
    const auto cards = rows(pos.movimento(),
                            QStringLiteral("SELECT r.codbandeira, r.rede, m.referencia FROM regtef r JOIN fpagtoCupom f "
                                           "ON f.nroloja = r.nroloja AND f.dataproc = r.DataProc AND f.pdv = r.pdv AND "
                                           "f.nrocupom = r.nrocupom AND f.sequencia = r.seqfpagtos JOIN %1.meiospagto m "
                                           "ON m.codigo = f.codfpagto")
                                .arg(ctl));
    ASSERT_FALSE(cards.isEmpty());
    for (const QVariantList& c : cards)
        EXPECT_EQ(scalar(bo.db(),
                         QStringLiteral("SELECT COUNT(*) FROM TAB_ENTIDADE E JOIN TAB_ENTIDADE_LOJA L ON L.COD_ENTIDADE "
                                        "= E.COD_ENTIDADE JOIN TAB_FORNECEDOR F ON F.COD_FORNECEDOR = L.COD_FORNECEDOR "
                                        "WHERE L.COD_LOJA = 1 AND L.DES_TECLA = ? AND E.NUM_TIPO = 1 AND E.DES_BANDEIRA "
                                        "= ? AND F.DES_REDE_TEF = ?"),
                         {QStringLiteral("%1").arg(c[2].toInt(), 2, 10, QLatin1Char('0')), c[0], c[1]})
                      .toInt(),
                  1);

    // Recent days up to today, nothing carried over yet.
    EXPECT_EQ(scalar(pos.movimento(), QStringLiteral("SELECT MAX(dataproc) = CURDATE() AND MIN(dataproc) >= CURDATE() - "
                                                     "INTERVAL 3 DAY AND COUNT(DISTINCT dataproc) >= 3 FROM cupom"))
                  .toInt(),
              1);
    EXPECT_EQ(scalar(pos.movimento(),
                     QStringLiteral("SELECT (SELECT SUM(lvretaguarda) FROM cupom) + (SELECT SUM(lvretaguarda) FROM "
                                    "fpagtoCupom) + (SELECT SUM(lvretaguarda) FROM nfce) + (SELECT SUM(lvretaguarda) "
                                    "FROM ecf) + (SELECT SUM(lvretaguarda) FROM aberturas) + (SELECT "
                                    "SUM(lvretaguarda) FROM fechamentos) + (SELECT SUM(lvretaguarda) FROM itemRetirada)"))
                  .toInt(),
              0);

    // Each sale: items, payments less change and the receipt's change agree with its
    // total; it has its NFC-e, whose key carries the store's CNPJ and the terminal as
    // series.
    EXPECT_EQ(scalar(pos.movimento(),
                     QStringLiteral(
                         "SELECT COUNT(*) FROM cupom c WHERE c.tipooperacao = 1 AND ("
                         "ABS(c.total - (SELECT SUM(i.valor) FROM itens i WHERE i.nroloja = c.nroloja AND i.dataproc = "
                         "c.dataproc AND i.pdv = c.pdv AND i.nrocupom = c.nrocupom AND i.Estornado = 0)) > 0.001 OR "
                         "ABS(c.total - (SELECT SUM(f.Valor - f.troco / 100) FROM fpagtoCupom f WHERE f.nroloja = "
                         "c.nroloja AND f.dataproc = c.dataproc AND f.pdv = c.pdv AND f.nrocupom = c.nrocupom)) > "
                         "0.001 OR ABS(c.troco - (SELECT SUM(f.troco) / 100 FROM fpagtoCupom f WHERE f.nroloja = "
                         "c.nroloja AND f.dataproc = c.dataproc AND f.pdv = c.pdv AND f.nrocupom = c.nrocupom)) > 0.001 "
                         "OR NOT EXISTS (SELECT 1 FROM nfce n WHERE n.nroloja = c.nroloja AND n.DataProc = c.dataproc "
                         "AND n.PDV = c.pdv AND n.NroCupom = c.nrocupom))"))
                  .toInt(),
              0);
    EXPECT_EQ(scalar(pos.movimento(),
                     QStringLiteral("SELECT COUNT(*) FROM nfce WHERE chave_nfe NOT REGEXP '^[0-9]{44}$' OR "
                                    "SUBSTRING(chave_nfe, 7, 14) <> ? OR SUBSTRING(chave_nfe, 23, 3) <> PDV"),
                     {cnpj})
                  .toInt(),
              0);

    // The printer's day: grand-total difference less cancellations is the day's net
    // sales, and so is the sum of the tax-code totals.
    const QString netSales = QStringLiteral(
        "(SELECT SUM(c.total) FROM cupom c WHERE c.nroloja = e.nroloja AND c.dataproc = e.dataproc AND c.pdv = e.Pdv "
        "AND c.tipooperacao = 1 AND NOT EXISTS (SELECT 1 FROM cupom x WHERE x.nroloja = c.nroloja AND x.dataproc = "
        "c.dataproc AND x.pdv = c.pdv AND x.tipooperacao = 12 AND x.cupcancel = CAST(c.nrocupom AS UNSIGNED)))");
    EXPECT_GT(scalar(pos.movimento(), QStringLiteral("SELECT COUNT(*) FROM ecf")).toInt(), 0);
    EXPECT_EQ(scalar(pos.movimento(),
                     QStringLiteral("SELECT COUNT(*) FROM ecf e WHERE ABS((e.GtFinal - e.GtInicial - e.CancelFinal - "
                                    "e.DescFinal) / 100 - %1) > 0.001 OR ABS((SELECT SUM(t.valor) FROM tribecf t WHERE "
                                    "t.nroloja = e.nroloja AND t.dataproc = e.dataproc AND t.pdv = e.Pdv) - %1) > 0.001")
                         .arg(netSales))
                  .toInt(),
              0);

    // One withdrawal and one cancellation of an existing sale of the same terminal and day.
    EXPECT_EQ(scalar(pos.movimento(), QStringLiteral("SELECT COUNT(*) FROM retiradas r JOIN itemRetirada i ON "
                                                     "i.nroloja = r.nroloja AND i.Pdv = r.Pdv AND i.DataProc = "
                                                     "r.dataproc AND i.NroRetirada = r.NroRetirada"))
                  .toInt(),
              1);
    EXPECT_EQ(scalar(pos.movimento(),
                     QStringLiteral("SELECT COUNT(*) FROM cupom x JOIN cupom c ON c.nroloja = x.nroloja AND c.dataproc "
                                    "= x.dataproc AND c.pdv = x.pdv AND CAST(c.nrocupom AS UNSIGNED) = x.cupcancel AND "
                                    "c.tipooperacao = 1 WHERE x.tipooperacao = 12"))
                  .toInt(),
              1);
}
