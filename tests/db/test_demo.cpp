// The demonstration data: both sides describe the same store, and the point of sale's
// movement adds up; carried by the service, every payment kind reaches the back office and
// the books balance.

#include "support.h"

#include "common/cipher.h"
#include "common/vizir_record.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <tuple>

#ifndef DRAVO_SERVICE_EXE
#error "DRAVO_SERVICE_EXE must name the service executable"
#endif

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

// The demonstration store loaded on both sides, in fresh databases.
struct DemoStore {
    Pos pos;
    BackOffice bo;
    DemoStore()
    {
        loadPosDemo(pos.server(), pos.names());
        loadBackOfficeDemo(bo.location());
    }
};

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
    DemoStore demo;
    Pos& pos = demo.pos;
    BackOffice& bo = demo.bo;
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

TEST(Demo, TheServiceCarriesEveryPaymentKindAndTheBooksBalance)
{
    DRAVO_REQUIRE_SERVERS();
    DemoStore demo;
    Pos& pos = demo.pos;
    BackOffice& bo = demo.bo;
    const QDate hoje = QDate::currentDate();
    exec(bo.db(), QStringLiteral("UPDATE TAB_LOJA SET DTA_ABRE_DIA = ?"),
         {dravo::Decrypt2(hoje.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" 07:00:00"))});

    // The store's folder, as scripts/demo lays it out: the service with its VIZIR.XML and
    // a DRAVOVEXA.ini that goes online at start.
    const QString pasta = uniqueTempPath(QStringLiteral("demo_loja"));
    ASSERT_TRUE(QDir().mkpath(pasta + QStringLiteral("/tmp")));
    const QString servico = pasta + QStringLiteral("/QAR_DRAVO_VEXA");
    ASSERT_TRUE(QFile::copy(QStringLiteral(DRAVO_SERVICE_EXE), servico));
    const MariaDbServer& frente = pos.server();
    dravo::VizirRecord vizir;
    for (const auto& [campo, valor] :
         {std::pair{1, QStringLiteral("LOCALHOST")}, {3, QStringLiteral("0")}, {5, bo.location().path},
          {13, QStringLiteral("SYSDBA")}, {14, QStringLiteral("demonstracao")},
          {44, QStringLiteral("%1:%2").arg(frente.host).arg(frente.port)}, {45, pos.names().movimento},
          {46, QStringLiteral("1")}, {47, frente.user}, {48, frente.password}, {61, pos.names().controle},
          {63, frente.user}, {64, frente.password}})
        vizir.definirValor(campo, valor);
    QString erro;
    ASSERT_TRUE(vizir.gravar(pasta + QStringLiteral("/VIZIR.XML"), &erro)) << erro.toStdString();
    {
        QFile ini(pasta + QStringLiteral("/DRAVOVEXA.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[QAR_DRAVO_VEXA]\nHora=\nMinuto=\nBotao=0\nIniAutomatico=1\nenviaEmail=0\n");
    }

    // The service runs headless until every receipt and every closing is read (its first
    // cycle comes ten seconds after it goes online), then ends on SIGTERM.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), pasta + QStringLiteral("/tmp"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), pasta + QStringLiteral("/tmp/config"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(pasta);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(servico, {QStringLiteral("--headless")});
    ASSERT_TRUE(p.waitForStarted());
    const QString porLer = QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM cupom WHERE lvretaguarda = 0) + (SELECT COUNT(*) FROM fpagtoCupom WHERE "
        "lvretaguarda = 0) + (SELECT COUNT(*) FROM aberturas WHERE lvretaguarda = 0) + (SELECT COUNT(*) FROM "
        "fechamentos WHERE lvretaguarda = 0)");
    // The back office's reprocessing request is carried out at the end of a cycle: its
    // receipt is marked unread first, then the request closed, so "nothing unread and the
    // request closed" is the end, whatever the cycle does between its receipts and it.
    const QString pedidosAbertos = QStringLiteral("SELECT COUNT(*) FROM TAB_FRENTE_REPROC WHERE FLG_CONCLUIDO <> 'S'");
    const auto falta = [&] {
        return scalar(pos.movimento(), porLer).toInt() + scalar(bo.db(), pedidosAbertos).toInt();
    };
    QElapsedTimer relogio;
    relogio.start();
    while (falta() > 0 && p.state() == QProcess::Running && relogio.elapsed() < 90000)
        QThread::msleep(250);
    const int pendentes = scalar(pos.movimento(), porLer).toInt();
    p.terminate();
    const bool terminou = p.waitForFinished(60000);
    if (!terminou)
        p.kill();
    const QString saida = QString::fromLocal8Bit(p.readAll());
    ASSERT_EQ(pendentes, 0) << saida.toStdString();
    EXPECT_TRUE(terminou && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) << saida.toStdString();
    EXPECT_TRUE(textRows(bo.db(), QStringLiteral("SELECT NUM_PDV, NUM_CUPOM_FISCAL, DES_TITULO FROM TAB_OCORRENCIA_ONLINE "
                                                 "WHERE NUM_TIPO = 2"))
                    .isEmpty());

    // Every payment kind became its receivable: card paid at once, also in instalments; a
    // card paid instalment by instalment; a cheque read by CMC-7 and accepted; a dated
    // cheque due on its deposit; the debit card the next day; the agreement with its code
    // on the customer's day 10; the store credit on the point of sale's date. The debit
    // card sale whose payment was exchanged for cash has none; the cheque of the customer
    // registered on the way is due as the store's other cheques.
    struct Titulo {
        int pdv, cupom, entidade, parcelas;
        double total;
        int primeiro, ultimo;  // due, days after today; -1: day 10 of a later month
        const char* aceite;
    };
    // The credit card is booked in summary: its day rows are checked below.
    const QList<Titulo> titulos = {
        {1, 4, 4, 1, 62.70, 0, 0, "S"},       {1, 5, 4, 1, 64.78, 30, 30, "N"},    {1, 7, 8, 3, 104.69, 30, 90, ""},
        {1, 11, 4, 1, 18.90, 0, 0, "N"},      {2, 4, 3, 1, 20.00, 1, 1, ""},       {2, 5, 5, 1, 41.40, -1, -1, ""},
        {2, 6, 6, 1, 68.70, 40, 40, "N"},
    };
    const auto fluxo = rows(bo.db(), QStringLiteral(
                                         "SELECT NUM_PDV, NUM_CUPOM_FISCAL, COD_ENTIDADE, COUNT(*), SUM(VAL_PARCELA), "
                                         "MIN(DTA_VENCIMENTO), MAX(DTA_VENCIMENTO), MAX(COALESCE(FLG_ACEITE, '')), "
                                         "MAX(COALESCE(COD_CONVENIO, 0)) FROM TAB_FLUXO WHERE DTA_ENTRADA = ? AND NUM_SEQ_FIN IS NOT NULL "
                                         "GROUP BY 1, 2, 3 ORDER BY 1, 2, 3"),
                            {hoje});
    ASSERT_EQ(fluxo.size(), titulos.size());
    for (qsizetype i = 0; i < titulos.size(); ++i) {
        const Titulo& t = titulos.at(i);
        const QVariantList& f = fluxo.at(i);
        SCOPED_TRACE(testing::Message() << "PDV " << t.pdv << " cupom " << t.cupom);
        EXPECT_EQ(f[0].toInt(), t.pdv);
        EXPECT_EQ(f[1].toInt(), t.cupom);
        EXPECT_EQ(f[2].toInt(), t.entidade);
        EXPECT_EQ(f[3].toInt(), t.parcelas);
        EXPECT_NEAR(f[4].toDouble(), t.total, 0.001);
        if (t.primeiro < 0) {
            EXPECT_EQ(f[5].toDate().day(), 10);
            EXPECT_GT(f[5].toDate(), hoje);
            EXPECT_EQ(f[8].toInt(), 10) << "the customer's agreement";
        } else {
            EXPECT_EQ(f[5].toDate(), hoje.addDays(t.primeiro));
            EXPECT_EQ(f[6].toDate(), hoje.addDays(t.ultimo));
        }
        EXPECT_EQ(f[7].toString().trimmed(), QLatin1String(t.aceite));
    }
    // The exchange booked the cash, with its change, under the exchanged sale.
    EXPECT_EQ(textRows(bo.db(), QStringLiteral("SELECT COD_FINALIZADORA, CAST(VAL_RECEBIDO AS VARCHAR(20)), CAST(VAL_TROCO AS "
                                               "VARCHAR(20)), CAST(VAL_LIQUIDO AS VARCHAR(20)) FROM "
                                               "TAB_CUPOM_FINALIZADORA WHERE DTA_VENDA = ? AND NUM_PDV = 1 AND "
                                               "NUM_CUPOM_FISCAL = 8"),
                       {hoje}),
              QStringList{QStringLiteral("1|20.00|5.02|14.98")});
    // Each closing of the past days reached the cash movement once.
    EXPECT_EQ(scalar(bo.db(), QStringLiteral("SELECT COUNT(*) FROM TAB_CAIXA_MOV_TEMP WHERE COD_TIPO = 24")).toInt(),
              scalar(pos.movimento(), QStringLiteral("SELECT COUNT(*) FROM fechamentos")).toInt());

    // The summary: every day and terminal balances (but the one checked below), and its
    // sales are what the point of sale sold (less the cancelled sale).
    const ToolRun resumo = runTool({QStringLiteral("resumo"), bo.location().path});
    ASSERT_EQ(resumo.exitCode, 0) << resumo.err.toStdString();
    const QString& texto = resumo.out;
    const auto vendidas = rows(pos.movimento(),
                               QStringLiteral("SELECT DATE_FORMAT(c.dataproc, '%d/%m/%Y'), c.pdv, SUM(c.total) FROM cupom c "
                                              "WHERE c.tipooperacao = 1 AND NOT EXISTS (SELECT 1 FROM cupom x WHERE "
                                              "x.nroloja = c.nroloja AND x.dataproc = c.dataproc AND x.pdv = c.pdv AND "
                                              "x.tipooperacao = 12 AND x.cupcancel = CAST(c.nrocupom AS UNSIGNED)) "
                                              "GROUP BY c.dataproc, c.pdv ORDER BY c.dataproc, c.pdv"));
    static const QRegularExpression bloco(QStringLiteral(
        "\\n  (\\d\\d/\\d\\d/\\d{4}) loja 1 PDV (\\d{3})\\n    Vendas \\(TAB_PRODUTO_PDV\\): [^\\n]*, total (\\d+\\.\\d\\d),"));
    QList<QVariantList> resumidas;
    for (auto it = bloco.globalMatch(texto); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        resumidas.append({m.captured(1), m.captured(2), m.captured(3)});
    }
    ASSERT_EQ(resumidas.size(), vendidas.size()) << texto.toStdString();
    for (qsizetype i = 0; i < vendidas.size(); ++i) {
        EXPECT_EQ(resumidas[i][0].toString(), vendidas[i][0].toString());
        EXPECT_EQ(resumidas[i][1].toString(), vendidas[i][1].toString());
        EXPECT_EQ(resumidas[i][2].toString(), QString::number(vendidas[i][2].toDouble(), 'f', 2));
    }
    // Three checks of the books per day and terminal, one per rate slot of each summary
    // map, and one per day of the credit card booked in summary: the day's sales paid by
    // credit card that were not cancelled (yesterday terminal 2's was).
    static const QRegularExpression faixa(QStringLiteral("\\n      faixa \\d "));
    const qsizetype faixas = texto.count(faixa);
    EXPECT_GT(faixas, 0) << texto.toStdString();
    // Every check agrees but two of yesterday on terminal 001, where the back office holds
    // a payment keyed in by hand with no sale behind it.
    EXPECT_EQ(texto.count(QStringLiteral(": confere\n")), 3 * vendidas.size() + faixas + 3 - 2) << texto.toStdString();
    EXPECT_EQ(texto.count(QStringLiteral(": diferença de ")), 2) << texto.toStdString();
    const qsizetype ontem001 = texto.indexOf(
        QStringLiteral("\n  %1 loja 1 PDV 001\n").arg(hoje.addDays(-1).toString(QStringLiteral("dd/MM/yyyy"))));
    ASSERT_GE(ontem001, 0) << texto.toStdString();
    static const QRegularExpression proximoBloco(QStringLiteral("\\n  \\S"));
    const QString dia = texto.mid(ontem001, texto.indexOf(proximoBloco, ontem001 + 3) - ontem001);
    EXPECT_TRUE(dia.contains(QStringLiteral("vendas 58.37, pagamentos das vendas menos o troco 68.37: diferença de -10.00")))
        << dia.toStdString();
    EXPECT_TRUE(dia.contains(QStringLiteral("dinheiro das vendas 30.48, caixa (vendas menos troco) 20.48: diferença de 10.00")))
        << dia.toStdString();
    for (const auto& [dias, total] : {std::pair{2, "75.78"}, {1, "37.89"}, {0, "165.38"}})
        EXPECT_TRUE(texto.contains(QStringLiteral("  %1 loja 1 entidade 2 CARTAO DE CREDITO: título do dia %2, pagamentos "
                                                  "do dia %2: confere\n")
                                       .arg(hoje.addDays(-dias).toString(QStringLiteral("dd/MM/yyyy")), QLatin1String(total))))
            << dias << texto.toStdString();
    // Each closed day of a terminal has its map; the request of the demo was carried out.
    EXPECT_EQ(texto.count(QStringLiteral("    Mapa resumo (TAB_MR) nº ")),
              scalar(pos.movimento(), QStringLiteral("SELECT COUNT(*) FROM ecf")).toInt())
        << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("cupom 000002 com o financeiro: concluído, Cupom reprocessado com sucesso")))
        << texto.toStdString();
    // The e-commerce order's sale is booked to the e-commerce store and paid at the store;
    // the title paid at the till is settled; the unknown cheque holder is registered.
    EXPECT_TRUE(texto.contains(QStringLiteral("      loja 2: 1 cupom, total 43.80\n"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("95 contra-vale, entidade 7 CONTRA VALE: saída de 1.20")))
        << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("cliente 1003 ANA SOUZA, documento CR000777, 50.00, borderô ")))
        << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Clientes cadastrados automaticamente (TAB_CLIENTE):\n  1000 CPF 86288366757\n")))
        << texto.toStdString();
    for (const char* finalizadora : {"01 DINHEIRO", "02 CARTAO DE CREDITO", "03 CARTAO DE DEBITO", "04 CHEQUE",
                                     "05 CONVENIO", "06 CREDIARIO", "08 CARTAO PARCELADO LOJA"})
        EXPECT_TRUE(texto.contains(QStringLiteral("venda, finalizadora ") + QLatin1String(finalizadora)))
            << finalizadora;
}
