// Every refusal the service recognises reaches it, through the Qt driver, with its
// marker word in the error text, and the refused row is not written.

#include "support.h"

using namespace dravo::testdb;
using namespace dravo::testdb::test;

namespace {

// Checks that each refusal the back-office database raises carries its marker word in the Qt
// driver's error text and leaves no refused row behind. Each MarkerCase pairs a marker with setup
// statements, the statement that must fail and a count query with the rows expected afterwards.
// The single test runs every case in list order against one BackOffice database. Each case uses
// its own store code, 101 to 114, so one case's rows never reach another case's count.
struct MarkerCase {
    QString marker;       // as the service looks for it
    QStringList setup;    // statements that must succeed first
    QString refused;      // the statement that must be refused
    QString count;        // rows that must be there afterwards
    int expectedRows;
};

// An item of receipt 10 of terminal 3 on 2024-07-01 in the given store.
QString item(int store, const QString& ean, int seq = 1)
{
    // Builds the same statement for the same arguments, so calling it twice with one store and EAN
    // gives an exact duplicate; the EXC_EXISTE_CUPOM case relies on this. The EAN is quoted, while
    // the store and sequence are numeric.
    return QStringLiteral("INSERT INTO TAB_PRODUTO_PDV (NUM_IDENT, COD_EAN, COD_LOJA, NUM_PDV, QTD_TOTAL_PRODUTO, "
                          "VAL_TOTAL_PRODUTO, DTA_SAIDA, NUM_CUPOM_FISCAL, NUM_SEQ_ITEM, TIPO_SINC) "
                          "VALUES (10, '%1', %2, 3, 1, 9.90, '2024-07-01', 10, %3, 1)")
        .arg(ean)
        .arg(store)
        .arg(seq);
}

// Counts by store only, which is why each case needs a store code of its own.
QString items(int store)
{
    return QStringLiteral("SELECT COUNT(*) FROM TAB_PRODUTO_PDV WHERE COD_LOJA = %1").arg(store);
}

// Uses the store code both as COD_LOJA and as COD_PARCEIRO; with the default seq of 1, two calls
// for one store give identical rows.
QString receivable(int store, int seq = 1)
{
    return QStringLiteral("INSERT INTO TAB_FLUXO (COD_LOJA, TIPO_CONTA, TIPO_PARCEIRO, COD_PARCEIRO, DTA_EMISSAO, "
                          "DTA_ENTRADA, NUM_PDV, NUM_CUPOM_FISCAL, VAL_PARCELA, NUM_PARCELA, QTD_PARCELA, NUM_SEQ_FIN, "
                          "FLG_LEITURA_VDA, FLG_IMPORT) VALUES (%1, 1, 3, %1, '2024-07-01', '2024-07-01', 3, 10, 50, "
                          "1, 1, %2, 'S', 'N')")
        .arg(store)
        .arg(seq);
}

QString receivables(int store)
{
    return QStringLiteral("SELECT COUNT(*) FROM TAB_FLUXO WHERE COD_LOJA = %1").arg(store);
}

// Takes no sequence argument, so a second call for the same store repeats every column; the
// UK_CAIXA_MOV_TEMP case depends on that.
QString movement(int store)
{
    return QStringLiteral("INSERT INTO TAB_CAIXA_MOV_TEMP (COD_LOJA, COD_CAIXA, DTA_MOV, HRA_MOV, COD_OPERADOR, "
                          "COD_ENTIDADE, COD_TIPO, VALOR_MOV, STATUS_MOV, STATUS_ONLINE, NUM_CUPOM_FISCAL, NUM_SEQ, "
                          "NUM_TIPO_TROCO) VALUES (%1, 3, '2024-07-01', '10:00:00', 5, 1, 3, 50.0000, 'S', 'S', 10, 1, "
                          "0)")
        .arg(store);
}

QString movements(int store)
{
    return QStringLiteral("SELECT COUNT(*) FROM TAB_CAIXA_MOV_TEMP WHERE COD_LOJA = %1").arg(store);
}

// Inserts a TIPO_STATUS 1 row for terminal 3 on the day that movement and receivable also use, so
// the later insert for that store meets it.
QString conferred(int store)
{
    return QStringLiteral("INSERT INTO TAB_TESOURARIA_STATUS (COD_LOJA, NUM_PDV, DTA_MOV, TIPO_STATUS) "
                          "VALUES (%1, 3, '2024-07-01', 1)")
        .arg(store);
}

// FLG_CONFERIDO defaults to 'N'; the CONFERID case writes 'S' in setup and then tries the default.
QString map(int store, const QString& conferido = QStringLiteral("N"))
{
    return QStringLiteral("INSERT INTO TAB_MR (COD_LOJA, DTA_LANCAMENTO, NUM_PDV, NUM_REDUCAO_Z, COD_MR, "
                          "NUM_CUP_INICIAL, NUM_CUP_FINAL, VAL_VENDA_BRUTA, VAL_BC_ICMS_9, FLG_CONFERIDO) "
                          "VALUES (%1, '2024-07-01', 3, 12, 0, 1, 40, 1500.00, 0, '%2')")
        .arg(store)
        .arg(conferido);
}

QString maps(int store)
{
    return QStringLiteral("SELECT COUNT(*) FROM TAB_MR WHERE COD_LOJA = %1").arg(store);
}

// An empty EAN becomes the SQL literal NULL, and any other EAN is quoted; each programmed row asks
// for one failure (QTD_FALHAS 1).
QString programmed(const QString& table, const QString& kind, const QString& ean = QString())
{
    return QStringLiteral("INSERT INTO TST_FALHA_PROGRAMADA (NOM_TABELA, TIPO_FALHA, COD_EAN, QTD_FALHAS) "
                          "VALUES ('%1', '%2', %3, 1)")
        .arg(table, kind, ean.isEmpty() ? QStringLiteral("NULL") : QLatin1Char('\'') + ean + QLatin1Char('\''));
}

}  // namespace

TEST(Markers, EachRefusalCarriesItsMarkerThroughTheDriver)
{
    DRAVO_REQUIRE_SERVERS();
    BackOffice bo;
    // The same text serves as both setup and refused statement, so the second insert repeats the
    // first row's key.
    const QString seq = QStringLiteral(
        "INSERT INTO TAB_SEQ_CUPOM (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ, FLG_CANCELADO, NUM_VERSAO_ONLINE) "
        "VALUES (106, '2024-07-01', 3, 10, 'N', '1.0.0.0')");
    const QString payment = QStringLiteral(
        "INSERT INTO TAB_CUPOM_FINALIZADORA (COD_LOJA, DTA_VENDA, NUM_CUPOM_FISCAL, NUM_PDV, COD_OPERADOR, "
        "VAL_RECEBIDO, VAL_TROCO, COD_TIPO, NUM_SEQ_FIN, COD_FINALIZADORA, VAL_LIQUIDO) "
        "VALUES (107, '2024-07-01', 10, 3, 5, 50, 0, 3, 1, 1, 50)");

    // expectedRows is 1 where setup already wrote the row being refused, and 0 where setup writes
    // nothing to the counted table, or writes only to another table such as TST_FALHA_PROGRAMADA
    // or TAB_TESOURARIA_STATUS.
    const QList<MarkerCase> cases = {
        {QStringLiteral("EXC_EXISTE_CUPOM"), {item(101, QStringLiteral("7890000000017"))},
         item(101, QStringLiteral("7890000000017")), items(101), 1},
        {QStringLiteral("EXC_PROD_DIVERSOS"),
         {programmed(QStringLiteral("TAB_PRODUTO_PDV"), QStringLiteral("PROD_DIVERSOS"), QStringLiteral("0000000000102"))},
         item(102, QStringLiteral("0000000000102")), items(102), 0},
        {QStringLiteral("EXC_REGISTRO_NAO_EXISTE"),
         {programmed(QStringLiteral("TAB_PRODUTO_PDV"), QStringLiteral("REGISTRO_NAO_EXISTE"),
                     QStringLiteral("0000000000103"))},
         item(103, QStringLiteral("0000000000103")), items(103), 0},
        {QStringLiteral("DEADLOCK"),
         {programmed(QStringLiteral("TAB_PRODUTO_PDV"), QStringLiteral("DEADLOCK"), QStringLiteral("0000000000104"))},
         item(104, QStringLiteral("0000000000104")), items(104), 0},
        {QStringLiteral("CONFLITO"), {programmed(QStringLiteral("TAB_FLUXO"), QStringLiteral("CONFLITO"))},
         receivable(105), receivables(105), 0},
        {QStringLiteral("PK_TAB_SEQ_CUPOM"), {seq}, seq,
         QStringLiteral("SELECT COUNT(*) FROM TAB_SEQ_CUPOM WHERE COD_LOJA = 106"), 1},
        {QStringLiteral("PK_TAB_CUPOM_FINALIZADORA"), {payment}, payment,
         QStringLiteral("SELECT COUNT(*) FROM TAB_CUPOM_FINALIZADORA WHERE COD_LOJA = 107"), 1},
        {QStringLiteral("PK_FLUXO"), {receivable(108)}, receivable(108), receivables(108), 1},
        {QStringLiteral("UK_CAIXA_MOV_TEMP"), {movement(109)}, movement(109), movements(109), 1},
        {QStringLiteral("inserir, tesouraria"), {conferred(110)}, movement(110), movements(110), 0},
        {QStringLiteral("tesouraria já conferida"), {conferred(111)}, receivable(111), receivables(111), 0},
        {QStringLiteral("EXC_NAO_TEM_CONTROLE_FISCAL"), {}, map(112), maps(112), 0},
        {QStringLiteral("existe"),
         {QStringLiteral("INSERT INTO TAB_CONTROLE_FISCAL (COD_LOJA, NUM_MR) VALUES (113, 0)"), map(113)}, map(113),
         maps(113), 1},
        {QStringLiteral("CONFERID"),
         {QStringLiteral("INSERT INTO TAB_CONTROLE_FISCAL (COD_LOJA, NUM_MR) VALUES (114, 0)"),
          map(114, QStringLiteral("S"))},
         map(114), maps(114), 1},
    };

    for (const MarkerCase& c : cases) {
        SCOPED_TRACE(c.marker.toStdString());
        // Setup must run before the refused statement, because the refusal depends on the rows it
        // leaves behind.
        for (const QString& sql : c.setup)
            exec(bo.db(), sql);
        // An empty optional means the statement succeeded; a present QSqlError is the refusal
        // being checked.
        const std::optional<QSqlError> error = tryExec(bo.db(), c.refused);
        // ASSERT ends the whole test at the first statement that is not refused, so later cases do
        // not run.
        ASSERT_TRUE(error.has_value()) << "the insert must be refused";
        // Matches only a substring, so a marker such as "existe" is also found inside longer words
        // in the error text.
        EXPECT_TRUE(errorText(*error).contains(c.marker)) << errorText(*error).toStdString();
        // Counts after the refusal, so a row written before the error was raised would make this
        // fail.
        EXPECT_EQ(scalar(bo.db(), c.count).toInt(), c.expectedRows);
    }
}
