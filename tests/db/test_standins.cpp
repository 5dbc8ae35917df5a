// The back office's routines and insert effects: map numbering, stock movement and its
// reversal, the day cancellations, receivables per receipt, the sales comparison and
// the programmed refusals.

#include "support.h"

#include <QDate>
#include <QSqlQuery>

using namespace dravo::testdb;
using namespace dravo::testdb::test;

namespace {

// Each test builds its own BackOffice in SetUp. Every helper below reaches the database through
// that object's connection, so none of them may be called before SetUp has run.
class StandIns : public ::testing::Test {
protected:
    void SetUp() override
    {
        DRAVO_REQUIRE_SERVERS();
        bo_ = std::make_unique<BackOffice>();
    }
    QSqlDatabase& db() { return bo_->db(); }

    // Writes one receipt line as the sales reading does. The receipt number is also used as
    // NUM_IDENT, and the month reference is fixed at '072024', so callers keep their dates in July
    // 2024. Each insert lowers stock by qty for its store and product, as the stock assertions
    // show. tipoInd 3 is how the sales comparison marks a line outside the fiscal sale. A date
    // that is not ISO text becomes a null QDate.
    void addItem(int store, int pdv, const QString& date, int receipt, int seq, const QString& ean, double qty,
                 double total, int tipoInd = 0)
    {
        exec(db(),
             QStringLiteral("INSERT INTO TAB_PRODUTO_PDV (NUM_IDENT, COD_EAN, COD_LOJA, NUM_PDV, TIPO_IND_3_11, "
                            "QTD_TOTAL_PRODUTO, VAL_TOTAL_PRODUTO, DTA_SAIDA, NUM_CUPOM_FISCAL, NUM_SEQ_ITEM, "
                            "TIPO_SINC, DTA_MENSAL) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, '072024')"),
             {receipt, ean, store, pdv, tipoInd, qty, total, QDate::fromString(date, Qt::ISODate), receipt, seq});
    }

    // Sums every movement row of the store and product instead of reading one balance. COALESCE
    // turns "no rows" into 0 rather than null. For example, items of 2 and 1 units of one product
    // leave -3.
    double stock(int store, const QString& ean)
    {
        return scalar(db(), QStringLiteral("SELECT COALESCE(SUM(QTD_ESTOQUE), 0) FROM TST_ESTOQUE WHERE COD_LOJA = ? "
                                           "AND COD_EAN = ?"),
                      {store, ean})
            .toDouble();
    }

    // Reads the first column of the first row as an int. This serves both COUNT(*) queries and
    // single numeric columns such as NUM_MR.
    int count(const QString& sql, const QVariantList& binds = {}) { return scalar(db(), sql, binds).toInt(); }

    // Calls in the order they were made: name and arguments.
    QStringList calls()
    {
        QStringList out;
        // Each entry is written as NAME(args), so a test can compare the whole call sequence with
        // one list, e.g. STP_LEITURA_VDA_CANC_TEMP(1, 2024-07-01, 1).
        for (const auto& r : rows(db(), QStringLiteral("SELECT NOM_PROCEDURE, DES_ARGUMENTOS FROM "
                                                       "TST_CHAMADA_PROCEDURE ORDER BY COD_CHAMADA")))
            out << r[0].toString() + QStringLiteral("(") + r[1].toString() + QStringLiteral(")");
        return out;
    }

    // Replaced in every SetUp, so no BackOffice object carries over from one test to the next.
    std::unique_ptr<BackOffice> bo_;
};

// The two product codes only need to differ. Stock is checked per code, so rows written under the
// wrong code show up as a wrong total.
const QString kEanA = QStringLiteral("7890000000017");
const QString kEanB = QStringLiteral("2000105004990");

}  // namespace

// Store 1 starts its counter at 41 and store 2 at 7. A map inserted with COD_MR 0 takes the next
// number of its own store, and the counter keeps that number. So store 1's two maps of 2024-07-01
// get 42 and 43, and store 2's map gets 8.
TEST_F(StandIns, SummaryMapTakesTheNextNumberOfItsStore)
{
    exec(db(), QStringLiteral("INSERT INTO TAB_CONTROLE_FISCAL (COD_LOJA, NUM_MR) VALUES (1, 41)"));
    exec(db(), QStringLiteral("INSERT INTO TAB_CONTROLE_FISCAL (COD_LOJA, NUM_MR) VALUES (2, 7)"));
    // COD_MR is bound last. A 0 asks for a number; any other value is kept as given, as the 500
    // row shows.
    const QString insert = QStringLiteral(
        "INSERT INTO TAB_MR (COD_LOJA, DTA_LANCAMENTO, NUM_PDV, NUM_REDUCAO_Z, COD_MR, VAL_BC_ICMS_9) "
        "VALUES (?, ?, ?, 1, ?, 0)");
    exec(db(), insert, {1, QDate(2024, 7, 1), 1, 0});
    exec(db(), insert, {1, QDate(2024, 7, 1), 2, 0});
    exec(db(), insert, {2, QDate(2024, 7, 1), 1, 0});
    exec(db(), insert, {1, QDate(2024, 7, 2), 1, 500});  // numbered by the caller: kept, counter untouched

    // ORDER BY 1 sorts the joined text. That places store 1's 2024-07-02 map of terminal 1 ahead
    // of terminal 2's map of the first day.
    EXPECT_EQ(textRows(db(), QStringLiteral("SELECT COD_LOJA || '/' || NUM_PDV || '/' || DTA_LANCAMENTO || "
                                               "'=' || COD_MR FROM TAB_MR ORDER BY 1")),
              (QStringList{QStringLiteral("1/1/2024-07-01=42"), QStringLiteral("1/1/2024-07-02=500"),
                           QStringLiteral("1/2/2024-07-01=43"), QStringLiteral("2/1/2024-07-01=8")}));
    // The counter holds the last number handed out: 41 plus store 1's two numbered maps gives 43.
    // The map the caller numbered 500 does not move it.
    EXPECT_EQ(count(QStringLiteral("SELECT NUM_MR FROM TAB_CONTROLE_FISCAL WHERE COD_LOJA = 1")), 43);
    EXPECT_EQ(count(QStringLiteral("SELECT NUM_MR FROM TAB_CONTROLE_FISCAL WHERE COD_LOJA = 2")), 8);

    // A store without numbering is refused; no map, no counter appears.
    const auto refused = tryExec(db(), insert, {3, QDate(2024, 7, 1), 1, 0});
    // tryExec yields a value only when the statement fails, so has_value means refused.
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(errorText(*refused).contains(QStringLiteral("EXC_NAO_TEM_CONTROLE_FISCAL")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TAB_MR WHERE COD_LOJA = 3")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TAB_CONTROLE_FISCAL WHERE COD_LOJA = 3")), 0);

    // A map refused as existing does not use a number up.
    ASSERT_TRUE(tryExec(db(), insert, {1, QDate(2024, 7, 1), 1, 0}).has_value());
    // Still 43. Had a number been taken before the duplicate check failed, the counter would read
    // 44.
    EXPECT_EQ(count(QStringLiteral("SELECT NUM_MR FROM TAB_CONTROLE_FISCAL WHERE COD_LOJA = 1")), 43);
}

// Stock is kept per store and product. Store 1 sells 2 + 1 of product A and 1.5 of B; store 2
// sells 4 of A. Hence -3, -1.5 and -4.
TEST_F(StandIns, ItemRowsMoveStockAndReceiptReversalGivesItBackOnce)
{
    addItem(1, 3, QStringLiteral("2024-07-01"), 10, 1, kEanA, 2, 11.98);
    addItem(1, 3, QStringLiteral("2024-07-01"), 10, 2, kEanB, 1.5, 7.49);
    addItem(1, 3, QStringLiteral("2024-07-01"), 11, 1, kEanA, 1, 5.99);
    addItem(2, 3, QStringLiteral("2024-07-01"), 10, 1, kEanA, 4, 23.96);
    EXPECT_DOUBLE_EQ(stock(1, kEanA), -3);
    EXPECT_DOUBLE_EQ(stock(1, kEanB), -1.5);
    EXPECT_DOUBLE_EQ(stock(2, kEanA), -4);

    // The call exactly as the service writes it on Firebird ('M-D-YYYY', 'MMYYYY').
    const QString reversal =
        QStringLiteral("EXECUTE PROCEDURE STP_LEITURA_VDA_CANC_TOTAL_COO( 1,'7-1-2024','072024',3,10)");
    // Reverses store 1, terminal 3, receipt 10 of 2024-07-01. Its 2 units of A and 1.5 of B come
    // back (-3 + 2 = -1, -1.5 + 1.5 = 0), and both of its rows are flagged as cancelled.
    exec(db(), reversal);
    EXPECT_DOUBLE_EQ(stock(1, kEanA), -1);
    EXPECT_DOUBLE_EQ(stock(1, kEanB), 0);
    EXPECT_DOUBLE_EQ(stock(2, kEanA), -4) << "another store's receipt is untouched";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TAB_PRODUTO_PDV WHERE COD_LOJA = 1 AND NUM_CUPOM_FISCAL = 10 "
                                   "AND FLG_CUPOM_CANCELADO = 'S'")),
              2);
    // The two rows left valid are store 1's receipt 11 and store 2's receipt 10, which share a
    // receipt number but not a store.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TAB_PRODUTO_PDV WHERE FLG_CUPOM_CANCELADO = 'N'")), 2);

    // Run again (a receipt read twice): nothing more comes back.
    exec(db(), reversal);
    // Rows already flagged as cancelled are not reversed a second time, so stock stays at -1.
    EXPECT_DOUBLE_EQ(stock(1, kEanA), -1);

    // The caller removes the rows and writes the items again: one stock movement.
    exec(db(), QStringLiteral("DELETE FROM TAB_PRODUTO_PDV WHERE COD_LOJA = 1 AND NUM_PDV = 3 AND NUM_CUPOM_FISCAL = 10 "
                              "AND DTA_SAIDA = '2024-07-01'"));
    // Deleting rows that were already reversed moves no stock. The rewritten items are therefore
    // the only movement: -1 - 2 = -3 for A and 0 - 1.5 for B.
    addItem(1, 3, QStringLiteral("2024-07-01"), 10, 1, kEanA, 2, 11.98);
    addItem(1, 3, QStringLiteral("2024-07-01"), 10, 2, kEanB, 1.5, 7.49);
    EXPECT_DOUBLE_EQ(stock(1, kEanA), -3);
    EXPECT_DOUBLE_EQ(stock(1, kEanB), -1.5);

    // A month reference that does not match the date is refused, and changes nothing.
    const auto wrongMonth =
        tryExec(db(), QStringLiteral("EXECUTE PROCEDURE STP_LEITURA_VDA_CANC_TOTAL_COO( 1,'7-1-2024','72024',3,10)"));
    // '72024' does not match the July 2024 date. The refused call also leaves no entry in the call
    // log checked at the end.
    ASSERT_TRUE(wrongMonth.has_value());
    EXPECT_DOUBLE_EQ(stock(1, kEanA), -3);
    // A day and month swapped in the date read as another day: nothing of this receipt.
    exec(db(), QStringLiteral("EXECUTE PROCEDURE STP_LEITURA_VDA_CANC_TOTAL_COO( 1,'1-7-2024','012024',3,10)"));
    // The date text is read month first, so '1-7-2024' is 2024-01-07, with the matching month
    // '012024'. The call is accepted and logged, but no row of receipt 10 lies on that day.
    EXPECT_DOUBLE_EQ(stock(1, kEanA), -3);
    // A receipt with no rows at all is accepted as well; only its call is recorded.
    exec(db(), QStringLiteral("EXECUTE PROCEDURE STP_LEITURA_VDA_CANC_TOTAL_COO( 1,'12-25-2024','122024',3,77)"));

    // The wrong-month call is absent from the log. The log holds dates in ISO form whatever text
    // the call used.
    EXPECT_EQ(calls(), (QStringList{
                           QStringLiteral("STP_LEITURA_VDA_CANC_TOTAL_COO(1, 2024-07-01, 072024, 3, 10)"),
                           QStringLiteral("STP_LEITURA_VDA_CANC_TOTAL_COO(1, 2024-07-01, 072024, 3, 10)"),
                           QStringLiteral("STP_LEITURA_VDA_CANC_TOTAL_COO(1, 2024-01-07, 012024, 3, 10)"),
                           QStringLiteral("STP_LEITURA_VDA_CANC_TOTAL_COO(1, 2024-12-25, 122024, 3, 77)")}));
}

// Builds four receipts, one for each store, terminal and day listed below. Each gets an item, a
// receipt sequence row, a cancelled-receipt row, a till movement and two finance rows. Each day
// cancellation must clear only the first receipt (store 1, terminal 1, 2024-07-01), until terminal
// 0 widens the scope at the end.
TEST_F(StandIns, DayCancellationsActOnlyOnTheirStoreTerminalAndDay)
{
    // Terminal 1 and 2 on 2024-07-01, terminal 1 on 2024-07-02, store 2 on 2024-07-01.
    struct Receipt {
        int store, pdv;
        QString date;
        int receipt;
    };
    const QList<Receipt> receipts = {{1, 1, QStringLiteral("2024-07-01"), 10},
                                     {1, 2, QStringLiteral("2024-07-01"), 20},
                                     {1, 1, QStringLiteral("2024-07-02"), 30},
                                     {2, 1, QStringLiteral("2024-07-01"), 40}};
    for (const Receipt& r : receipts) {
        const QDate date = QDate::fromString(r.date, Qt::ISODate);
        addItem(r.store, r.pdv, r.date, r.receipt, 1, kEanA, 1, 10);
        // The sequence row reuses the receipt number, so seqRows finds it by NUM_SEQ equal to the
        // receipt.
        exec(db(), QStringLiteral("INSERT INTO TAB_SEQ_CUPOM (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ) VALUES (?, ?, ?, ?)"),
             {r.store, date, r.pdv, r.receipt});
        // The cancelled-receipt row takes the next sequence number, which cancelRows matches with
        // %3 + 1.
        exec(db(), QStringLiteral("INSERT INTO TAB_CUPOM_CANCELADO (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ, NUM_CFE) "
                                  "VALUES (?, ?, ?, ?, 0)"),
             {r.store, date, r.pdv, r.receipt + 1});
        // COD_CAIXA carries the terminal number; that is how the treasury query below matches a
        // movement to its terminal.
        exec(db(), QStringLiteral("INSERT INTO TAB_CAIXA_MOV_TEMP (COD_LOJA, COD_CAIXA, DTA_MOV, COD_ENTIDADE, COD_TIPO, "
                                  "VALOR_MOV, NUM_CUPOM_FISCAL, NUM_SEQ) VALUES (?, ?, ?, 1, 3, 10, ?, 1)"),
             {r.store, r.pdv, date, r.receipt});
        for (int seq : {1, 2})  // the second one is settled
            exec(db(), QStringLiteral("INSERT INTO TAB_FLUXO (COD_LOJA, TIPO_CONTA, TIPO_PARCEIRO, DTA_EMISSAO, "
                                      "DTA_ENTRADA, NUM_PDV, NUM_CUPOM_FISCAL, VAL_PARCELA, NUM_SEQ_FIN, "
                                      "FLG_LEITURA_VDA, FLG_QUITADO) VALUES (?, 1, 3, ?, ?, ?, ?, 5, ?, 'S', ?)"),
                 {r.store, date, date, r.pdv, r.receipt, seq, seq == 2 ? QStringLiteral("S") : QStringLiteral("N")});
    }
    // Runs the query once per receipt, in list order, filling %1 with the store, %2 with the
    // terminal and %3 with the receipt, then joins the counts with spaces. "0 1 1 1" therefore
    // says that only the first receipt lost its rows.
    auto perReceipt = [&](const QString& sql) {
        QStringList out;
        for (const Receipt& r : receipts)
            out << QString::number(count(sql.arg(r.store).arg(r.pdv).arg(r.receipt)));
        return out.join(QLatin1Char(' '));
    };
    const QString itemsValid = QStringLiteral("SELECT COUNT(*) FROM TAB_PRODUTO_PDV WHERE COD_LOJA = %1 AND NUM_PDV = "
                                              "%2 AND NUM_CUPOM_FISCAL = %3 AND FLG_CUPOM_CANCELADO = 'N'");
    const QString items = QStringLiteral(
        "SELECT COUNT(*) FROM TAB_PRODUTO_PDV WHERE COD_LOJA = %1 AND NUM_PDV = %2 AND NUM_CUPOM_FISCAL = %3");
    const QString seqRows = QStringLiteral(
        "SELECT COUNT(*) FROM TAB_SEQ_CUPOM WHERE COD_LOJA = %1 AND NUM_PDV = %2 AND NUM_SEQ = %3");
    const QString cancelRows = QStringLiteral(
        "SELECT COUNT(*) FROM TAB_CUPOM_CANCELADO WHERE COD_LOJA = %1 AND NUM_PDV = %2 AND NUM_SEQ = %3 + 1");
    const QString treasury = QStringLiteral(
        "SELECT COUNT(*) FROM TAB_CAIXA_MOV_TEMP WHERE COD_LOJA = %1 AND COD_CAIXA = %2 AND NUM_CUPOM_FISCAL = %3");
    const QString finance = QStringLiteral(
        "SELECT COUNT(*) FROM TAB_FLUXO WHERE COD_LOJA = %1 AND NUM_PDV = %2 AND NUM_CUPOM_FISCAL = %3");
    // The test never writes TAB_CUPOM_PDV directly. Its lines come from the two TAB_FLUXO inserts
    // per receipt, as the first assertion checks.
    const QString financeLines = QStringLiteral(
        "SELECT COUNT(*) FROM TAB_CUPOM_PDV WHERE COD_LOJA = %1 AND NUM_PDV = %2 AND NUM_CUPOM_FISCAL = %3");
    ASSERT_EQ(perReceipt(financeLines), QStringLiteral("2 2 2 2"));
    // Store 1 has three receipts of one unit each; store 2's unit is counted separately.
    EXPECT_DOUBLE_EQ(stock(1, kEanA), -3);

    // As a reprocessing of terminal 1 on 2024-07-01 sends them.
    exec(db(), QStringLiteral("EXECUTE PROCEDURE STP_LEITURA_VDA_CANC_TOTAL( 1,'7-1-2024','072024',1)"));
    // Terminal 1 of store 1 on 2024-07-01 holds only receipt 10. Receipt 20 is another terminal
    // and receipt 30 another day, so one unit comes back: -3 + 1 = -2.
    EXPECT_EQ(perReceipt(itemsValid), QStringLiteral("0 1 1 1"));
    EXPECT_DOUBLE_EQ(stock(1, kEanA), -2);
    // Removes the till movements of the same store, terminal and day.
    exec(db(), QStringLiteral("EXECUTE PROCEDURE STP_LEITURA_VDA_CANC_TEMP( 1,'7-1-2024',1)"));
    EXPECT_EQ(perReceipt(treasury), QStringLiteral("0 1 1 1"));
    {
        // Called with its parameters by name. The driver commits a procedure call only
        // when the query is done with, hence the block.
        QSqlQuery yearly(db());
        ASSERT_TRUE(yearly.prepare(
            QStringLiteral("EXECUTE PROCEDURE STP_AJU_VDA_ANO(:PAR_DTA_SAIDA, :PAR_COD_LOJA, :PAR_TIPO)")));
        yearly.bindValue(QStringLiteral(":PAR_DTA_SAIDA"), QDate(2024, 7, 1));
        yearly.bindValue(QStringLiteral(":PAR_COD_LOJA"), 1);
        yearly.bindValue(QStringLiteral(":PAR_TIPO"), 1);
        ASSERT_TRUE(yearly.exec()) << errorText(yearly.lastError()).toStdString();
    }
    // Store 1's year total counts receipts 20 and 30 at 10.00 each. Receipt 10 is flagged as
    // cancelled, and receipt 40 belongs to store 2.
    EXPECT_DOUBLE_EQ(scalar(db(), QStringLiteral("SELECT VAL_TOTAL FROM TST_VENDA_ANO WHERE COD_LOJA = 1 AND NUM_ANO = "
                                                 "2024"))
                         .toDouble(),
                     20.0)
        << "the reversed receipt no longer counts";
    // Deletes the item, sequence and cancelled-receipt rows of that terminal and day outright, as
    // the three count checks below confirm.
    exec(db(), QStringLiteral("EXECUTE PROCEDURE STP_LEITURA_VDA_CANCELA( 1,'7-1-2024',1)"));
    EXPECT_EQ(perReceipt(items), QStringLiteral("0 1 1 1"));
    EXPECT_EQ(perReceipt(seqRows), QStringLiteral("0 1 1 1"));
    EXPECT_EQ(perReceipt(cancelRows), QStringLiteral("0 1 1 1"));
    // Only unsettled finance rows go. Receipt 10 keeps its FLG_QUITADO 'S' row, and its
    // TAB_CUPOM_PDV lines drop along with the deleted row.
    exec(db(), QStringLiteral("EXECUTE PROCEDURE STP_DELETA_FINANCEIRO( 1,'7-1-2024',1)"));
    EXPECT_EQ(perReceipt(finance), QStringLiteral("1 2 2 2")) << "the settled receivable stays";
    EXPECT_EQ(perReceipt(financeLines), QStringLiteral("1 2 2 2"));

    // PDV 0: every terminal of the store and day, except a treasury already conferred.
    exec(db(), QStringLiteral("INSERT INTO TAB_TESOURARIA_STATUS (COD_LOJA, NUM_PDV, DTA_MOV, TIPO_STATUS) "
                              "VALUES (1, 2, '2024-07-01', 1)"));
    // Terminal 0 widens the call to every terminal of store 1 that day. Receipt 20 of terminal 2
    // is reversed despite its treasury status row, taking stock from -2 to -1.
    exec(db(), QStringLiteral("EXECUTE PROCEDURE STP_LEITURA_VDA_CANC_TOTAL( 1,'7-1-2024','072024',0)"));
    exec(db(), QStringLiteral("EXECUTE PROCEDURE STP_LEITURA_VDA_CANC_TEMP( 1,'7-1-2024',0)"));
    EXPECT_EQ(perReceipt(itemsValid), QStringLiteral("0 0 1 1"));
    // Terminal 2 keeps its till movement because of the status row. Only the CANC_TEMP call is
    // held back by it; the items were still reversed.
    EXPECT_EQ(perReceipt(treasury), QStringLiteral("0 1 1 1"));
    EXPECT_DOUBLE_EQ(stock(1, kEanA), -1);

    // The yearly call is logged with the store before the date, although it was bound date first.
    // The expected text follows the log, not the call.
    EXPECT_EQ(calls(), (QStringList{QStringLiteral("STP_LEITURA_VDA_CANC_TOTAL(1, 2024-07-01, 072024, 1)"),
                                    QStringLiteral("STP_LEITURA_VDA_CANC_TEMP(1, 2024-07-01, 1)"),
                                    QStringLiteral("STP_AJU_VDA_ANO(1, 2024-07-01, 1)"),
                                    QStringLiteral("STP_LEITURA_VDA_CANCELA(1, 2024-07-01, 1)"),
                                    QStringLiteral("STP_DELETA_FINANCEIRO(1, 2024-07-01, 1)"),
                                    QStringLiteral("STP_LEITURA_VDA_CANC_TOTAL(1, 2024-07-01, 072024, 0)"),
                                    QStringLiteral("STP_LEITURA_VDA_CANC_TEMP(1, 2024-07-01, 0)")}));
}

// Two instalments of one receipt line carry finance sequences 1 and 2. Two day rows, of entities 2
// and 3, carry none and still go in.
TEST_F(StandIns, ReceivableOfAReceiptLineIsRecordedPerReceiptAndCanBeCancelled)
{
    const QString line = QStringLiteral(
        "INSERT INTO TAB_FLUXO (COD_LOJA, TIPO_CONTA, TIPO_PARCEIRO, COD_PARCEIRO, DTA_EMISSAO, DTA_ENTRADA, NUM_PDV, "
        "NUM_CUPOM_FISCAL, VAL_PARCELA, NUM_PARCELA, QTD_PARCELA, NUM_SEQ_FIN, FLG_LEITURA_VDA, FLG_IMPORT) "
        "VALUES (1, 1, 3, 1, '2024-07-01', '2024-07-01', 3, 10, 50, ?, 2, ?, 'S', 'N')");
    exec(db(), line, {1, 1});
    exec(db(), line, {2, 2});
    // Day rows of synthetic entities carry no finance sequence: any number of them.
    const QString dayRow = QStringLiteral(
        "INSERT INTO TAB_FLUXO (COD_LOJA, TIPO_CONTA, TIPO_PARCEIRO, COD_PARCEIRO, COD_ENTIDADE, DTA_EMISSAO, "
        "DTA_ENTRADA, NUM_PDV, NUM_CUPOM_FISCAL, VAL_PARCELA, FLG_LEITURA_VDA) "
        "VALUES (1, 1, 3, 1, ?, '2024-07-01', '2024-07-01', 3, 10, 20, 'S')");
    exec(db(), dayRow, {2});
    exec(db(), dayRow, {3});

    // Each of the four rows gets its own NUM_REGISTRO, although no insert supplies one.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT NUM_REGISTRO) FROM TAB_FLUXO")), 4);
    // The finance-line question of the service, per line.
    for (int seq : {1, 2})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS QTD_REG FROM TAB_CUPOM_PDV WHERE DTA_VENDA = ? AND COD_LOJA = ? "
                                       "AND NUM_PDV = ? AND NUM_CUPOM_FISCAL = ? AND NUM_SEQ_FIN = ? AND "
                                       "FLG_FINANCEIRO = 'S'"),
                        {QDate(2024, 7, 1), 1, 3, 10, seq}),
                  1);
    // Only the two sequenced lines appear in TAB_CUPOM_PDV; the day rows add none.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TAB_CUPOM_PDV")), 2);

    // A title no one touched is what a receipt's cancellation removes.
    const QString cancellation = QStringLiteral(
        "DELETE FROM TAB_FLUXO WHERE NUM_CUPOM_FISCAL = 10 AND NUM_PDV = 3 AND DTA_ENTRADA = '2024-07-01' AND COD_LOJA "
        "= 1 AND FLG_LEITURA_VDA = 'S' AND FLG_QUITADO = 'N' AND TIPO_PARCEIRO IN (0,3) AND TIPO_CONTA = 1 AND "
        "NUM_BORDERO = 0 AND FLG_CONFERIDO_TES = 'N' AND NUM_NF = 0 AND FLG_ELETRONICO = 'N' AND COD_MOTIVO IS NULL");
    // Putting sequence 2 into a settlement batch takes it out of the delete, which requires
    // NUM_BORDERO = 0.
    exec(db(), QStringLiteral("UPDATE TAB_FLUXO SET NUM_BORDERO = 7 WHERE NUM_SEQ_FIN = 2"));
    // exec returns the number of affected rows: sequence 1 plus both day rows, 3 in all. The
    // columns the inserts leave out (FLG_QUITADO, NUM_BORDERO, FLG_CONFERIDO_TES, NUM_NF,
    // FLG_ELETRONICO, COD_MOTIVO) must default to the values the delete asks for, or the count
    // falls short.
    EXPECT_EQ(exec(db(), cancellation), 3) << "the title in a settlement batch stays";
}

TEST_F(StandIns, KeysTheCallersDoNotSupplyAreGenerated)
{
    exec(db(), QStringLiteral("INSERT INTO TAB_FRENTE_REPROC (NUM_CUPOM, DTA_CUPOM, NUM_PDV, COD_LOJA, TIPO_REPROC, "
                              "DTA_INCLUSAO, FLG_CONCLUIDO) VALUES (10, '2024-07-01', 3, 1, 1, CURRENT_TIMESTAMP, 'N')"));
    exec(db(), QStringLiteral("INSERT INTO TAB_FRENTE_REPROC (NUM_CUPOM, DTA_CUPOM, NUM_PDV, COD_LOJA, TIPO_REPROC, "
                              "DTA_INCLUSAO, FLG_CONCLUIDO) VALUES (11, '2024-07-01', 3, 1, 0, CURRENT_TIMESTAMP, 'N')"));
    // Neither reprocessing request supplies COD_REPROC, yet the two rows get distinct values.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT COD_REPROC) FROM TAB_FRENTE_REPROC")), 2);
    // Columns the service leaves out take the back office's defaults.
    exec(db(), QStringLiteral("INSERT INTO TAB_MR (COD_LOJA, DTA_LANCAMENTO, NUM_PDV, COD_MR) VALUES (1, '2024-07-01', 1, 9)"));
    // trimmed() keeps any padding of a fixed-length flag column out of the comparison.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT FLG_CONFERIDO FROM TAB_MR")).toString().trimmed(), QStringLiteral("N"));
    addItem(1, 3, QStringLiteral("2024-07-01"), 10, 1, kEanA, 2, 10.99);
    // Both values come from the insert effects. The cancelled flag starts as 'N', and the fiscal
    // total copies VAL_TOTAL_PRODUTO (10.99).
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT FLG_CUPOM_CANCELADO || '/' || VAL_TOTAL_PRODUTO_FISC FROM "
                                          "TAB_PRODUTO_PDV"))
                  .toString(),
              QStringLiteral("N/10.99"));
}

// VAL_ICMS carries the 12 % rate and the base is 10.99, so the debit is 1.3188. Store 1 is set to
// truncate and keeps 1.31. Store 2, set not to truncate, and store 3, which has no parameter row,
// both get 1.32.
TEST_F(StandIns, IcmsDebitOfAnItemFollowsTheStoreTruncationParameter)
{
    exec(db(), QStringLiteral("INSERT INTO TAB_PARAMETRO_LOJA (COD_LOJA, TRUNCA_VAL_DEB_ICMS) VALUES (1, 'S')"));
    exec(db(), QStringLiteral("INSERT INTO TAB_PARAMETRO_LOJA (COD_LOJA, TRUNCA_VAL_DEB_ICMS) VALUES (2, 'N')"));
    const QString insert = QStringLiteral(
        "INSERT INTO TAB_PRODUTO_PDV (COD_EAN, COD_LOJA, NUM_PDV, QTD_TOTAL_PRODUTO, VAL_TOTAL_PRODUTO, DTA_SAIDA, "
        "NUM_CUPOM_FISCAL, NUM_SEQ_ITEM, VAL_ICMS, VAL_BC_ICMS) VALUES ('1', ?, 1, 1, 10.99, '2024-07-01', 1, 1, 12, "
        "10.99)");
    for (int store : {1, 2, 3})
        exec(db(), insert, {store});
    EXPECT_EQ(textRows(db(), QStringLiteral("SELECT COD_LOJA || '=' || VAL_DEB_ICMS_FISC FROM TAB_PRODUTO_PDV "
                                               "ORDER BY COD_LOJA")),
              (QStringList{QStringLiteral("1=1.31"), QStringLiteral("2=1.32"), QStringLiteral("3=1.32")}));
}

// The expected figures, traced. Terminal 1's map is 110 - 5 - 5 = 100. Its items are 60 + 40 = 100
// once receipt 11 is reversed and receipt 12 is marked outside the fiscal sale. Its payments are
// 105 - 5 = 100 once receipt 11 (registered as cancelled) and receipt 13 (COD_TIPO 11) are left
// out.
TEST_F(StandIns, SalesComparisonGivesOneRowPerTerminal)
{
    const QDate day(2024, 7, 1);
    // Terminal 1: map 100.00 (110 gross, 5 cancelled, 5 discounts), items 100.00,
    // payments 105.00 less 5.00 change. Terminal 2: map 50.00, items 45.00, payments
    // 50.00. Rows that must not count: a reversed receipt (its items, and its payment as
    // a receipt registered as cancelled), the payment line of the cancelling receipt, an
    // item outside the fiscal sale, another day, another store.
    const QString mapInsert = QStringLiteral(
        "INSERT INTO TAB_MR (COD_LOJA, DTA_LANCAMENTO, NUM_PDV, COD_MR, VAL_VENDA_BRUTA, VAL_CANCELAMTO, VAL_DESCONTOS) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)");
    exec(db(), mapInsert, {1, day, 1, 1, 110, 5, 5});
    exec(db(), mapInsert, {1, day, 2, 2, 50, 0, 0});
    // Same store and terminal one day later. Its large total would show up in the results if the
    // day filter let it through.
    exec(db(), mapInsert, {1, day.addDays(1), 1, 3, 999, 0, 0});
    addItem(1, 1, QStringLiteral("2024-07-01"), 10, 1, kEanA, 1, 60);
    addItem(1, 1, QStringLiteral("2024-07-01"), 10, 2, kEanA, 1, 40);
    addItem(1, 1, QStringLiteral("2024-07-01"), 11, 1, kEanA, 1, 30);
    // Receipt 11 is reversed before receipt 12 goes in, so only receipt 11's rows become
    // cancelled.
    exec(db(), QStringLiteral("EXECUTE PROCEDURE STP_LEITURA_VDA_CANC_TOTAL_COO( 1,'7-1-2024','072024',1,11)"));
    addItem(1, 1, QStringLiteral("2024-07-01"), 12, 1, kEanA, 1, 20, 3);
    addItem(1, 2, QStringLiteral("2024-07-01"), 20, 1, kEanA, 1, 45);
    addItem(2, 1, QStringLiteral("2024-07-01"), 30, 1, kEanA, 1, 70);
    const QString payment = QStringLiteral(
        "INSERT INTO TAB_CUPOM_FINALIZADORA (COD_LOJA, DTA_VENDA, NUM_PDV, NUM_CUPOM_FISCAL, NUM_SEQ_FIN, VAL_RECEBIDO, "
        "VAL_TROCO, COD_TIPO) VALUES (?, ?, ?, ?, 1, ?, ?, ?)");
    exec(db(), payment, {1, day, 1, 10, 105, 5, 3});
    exec(db(), payment, {1, day, 1, 11, 30, 0, 3});
    exec(db(), payment, {1, day, 1, 13, 30, 0, 11});
    // Registers receipt 11 as cancelled, which takes its 30.00 payment out of terminal 1's total.
    exec(db(), QStringLiteral("INSERT INTO TAB_CUPOM_CANCELADO (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ) VALUES (1, ?, 1, 11)"),
         {day});
    exec(db(), payment, {1, day, 2, 20, 50, 0, 3});
    exec(db(), payment, {2, day, 1, 30, 70, 0, 3});

    const QString resume = QStringLiteral(
        "SELECT OUT_LOJA, OUT_DATA, OUT_PDV, OUT_TOTAL_MR, OUT_TOTAL_ITENS, OUT_TOTAL_FINANCEIRO, OUT_DES_DIFERENCA "
        "FROM STP_RESUMO_VENDAS(?, ?)");
    // STP_REL_TES_VDA adds to the work table rather than replacing its rows, so the table is
    // emptied first. The second fill below shows what happens without this step.
    exec(db(), QStringLiteral("DELETE FROM TMP_STP_REL_CONF_CAIXA"));
    exec(db(), QStringLiteral("EXECUTE PROCEDURE STP_REL_TES_VDA(?, ?)"), {1, day});
    // STP_RESUMO_VENDAS is read as a selectable procedure returning one row per terminal, terminal
    // 1 first.
    const auto result = rows(db(), resume, {1, day});
    ASSERT_EQ(result.size(), 2);
    EXPECT_EQ(result[0][0].toInt(), 1);
    EXPECT_EQ(result[0][1].toDate(), day);
    EXPECT_EQ(result[0][2].toInt(), 1);
    EXPECT_DOUBLE_EQ(result[0][3].toDouble(), 100);
    EXPECT_DOUBLE_EQ(result[0][4].toDouble(), 100);
    EXPECT_DOUBLE_EQ(result[0][5].toDouble(), 100);
    // The difference text reads 'Sem diferença' when the map, items and payments all agree.
    EXPECT_EQ(result[0][6].toString(), QStringLiteral("Sem diferença"));
    EXPECT_EQ(result[1][2].toInt(), 2);
    EXPECT_DOUBLE_EQ(result[1][3].toDouble(), 50);
    EXPECT_DOUBLE_EQ(result[1][4].toDouble(), 45);
    EXPECT_DOUBLE_EQ(result[1][5].toDouble(), 50);
    // Terminal 2 differs only on its items (45 against 50), and the text names that total with two
    // decimals.
    EXPECT_TRUE(result[1][6].toString().contains(QStringLiteral("Itens 45.00"))) << result[1][6].toString().toStdString();

    // Filling again without emptying the work table first shows the stale rows.
    exec(db(), QStringLiteral("EXECUTE PROCEDURE STP_REL_TES_VDA(?, ?)"), {1, day});
    // Two fills of two terminals each give 4 rows, and the call log shows both calls.
    EXPECT_EQ(rows(db(), resume, {1, day}).size(), 4);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TST_CHAMADA_PROCEDURE WHERE NOM_PROCEDURE = 'STP_REL_TES_VDA'")),
              2);
}

// A refusal with a count fires that many times and then stops. One with a NULL count keeps firing.
// A refusal that names a product applies to that product only.
TEST_F(StandIns, ProgrammedRefusalsCountDownAndNamedProductsOnly)
{
    exec(db(), QStringLiteral("INSERT INTO TST_FALHA_PROGRAMADA (NOM_TABELA, TIPO_FALHA, COD_EAN, QTD_FALHAS) "
                              "VALUES ('TAB_PRODUTO_PDV', 'CONFLITO', ?, 2)"),
         {kEanA});
    exec(db(), QStringLiteral("INSERT INTO TST_FALHA_PROGRAMADA (NOM_TABELA, TIPO_FALHA, QTD_FALHAS) "
                              "VALUES ('TAB_CUPOM_FINALIZADORA', 'ACCESS_VIOLATION', NULL)"));
    QStringList outcomes;
    // Three identical inserts. The count of 2 refuses the first two with CONFLITO and lets the
    // third through.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto error = tryExec(
            db(), QStringLiteral("INSERT INTO TAB_PRODUTO_PDV (COD_EAN, COD_LOJA, NUM_PDV, QTD_TOTAL_PRODUTO, "
                                 "DTA_SAIDA, NUM_CUPOM_FISCAL, NUM_SEQ_ITEM) VALUES (?, 1, 1, 1, '2024-07-01', 1, 1)"),
            {kEanA});
        outcomes << (error ? (errorText(*error).contains(QStringLiteral("CONFLITO")) ? QStringLiteral("conflito")
                                                                                      : QStringLiteral("outro"))
                           : QStringLiteral("ok"));
    }
    EXPECT_EQ(outcomes, (QStringList{QStringLiteral("conflito"), QStringLiteral("conflito"), QStringLiteral("ok")}));
    // Only the third insert moved stock: one unit.
    EXPECT_DOUBLE_EQ(stock(1, kEanA), -1) << "refused inserts move no stock";
    addItem(1, 1, QStringLiteral("2024-07-01"), 2, 1, kEanB, 1, 1);  // another product is never refused

    // Each attempt uses a new NUM_SEQ_FIN, so the second refusal cannot come from a repeated key.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto error = tryExec(db(), QStringLiteral("INSERT INTO TAB_CUPOM_FINALIZADORA (COD_LOJA, DTA_VENDA, NUM_PDV, "
                                                        "NUM_CUPOM_FISCAL, NUM_SEQ_FIN) VALUES (1, '2024-07-01', 1, 1, ?)"),
                                   {attempt + 1});
        ASSERT_TRUE(error.has_value()) << "without a count the refusal stays";
        // Compared in upper case, so the match does not depend on the case of the server's
        // message.
        EXPECT_TRUE(errorText(*error).toUpper().contains(QStringLiteral("ACCESS VIOLATION")));
    }
}

// Terminal 3 of store 1 has status 2 on 2024-07-01 and must be refused. Terminal 4 has status 0
// with FLG_CONFERINDO 'S' and stays open. Other days, stores and terminals are not affected.
TEST_F(StandIns, TreasuryRefusalLooksAtItsStoreTerminalAndDayOnly)
{
    exec(db(), QStringLiteral("INSERT INTO TAB_TESOURARIA_STATUS (COD_LOJA, NUM_PDV, DTA_MOV, TIPO_STATUS, "
                              "FLG_CONFERINDO) VALUES (1, 3, '2024-07-01', 2, 'N')"));
    exec(db(), QStringLiteral("INSERT INTO TAB_TESOURARIA_STATUS (COD_LOJA, NUM_PDV, DTA_MOV, TIPO_STATUS, "
                              "FLG_CONFERINDO) VALUES (1, 4, '2024-07-01', 0, 'S')"));
    struct Case {
        int store, pdv;
        QDate day;
        bool refused;
    };
    const QList<Case> cases = {{1, 3, QDate(2024, 7, 1), true},
                               {1, 3, QDate(2024, 7, 2), false},
                               {1, 4, QDate(2024, 7, 1), false},  // open (someone reviewing it does not close it)
                               {2, 3, QDate(2024, 7, 1), false},
                               {1, 5, QDate(2024, 7, 1), false}};
    // n gives each case its own receipt number, so rows of different cases never share one.
    int n = 0;
    for (const Case& c : cases) {
        // Labels any failure with the case's store, terminal and day.
        SCOPED_TRACE(QStringLiteral("%1/%2/%3").arg(c.store).arg(c.pdv).arg(c.day.toString(Qt::ISODate)).toStdString());
        ++n;
        const auto movement = tryExec(
            db(), QStringLiteral("INSERT INTO TAB_CAIXA_MOV_TEMP (COD_LOJA, COD_CAIXA, DTA_MOV, COD_ENTIDADE, COD_TIPO, "
                                 "VALOR_MOV, NUM_CUPOM_FISCAL, NUM_SEQ) VALUES (?, ?, ?, 1, 3, 10, ?, 1)"),
            {c.store, c.pdv, c.day, n});
        const auto receivable = tryExec(
            db(), QStringLiteral("INSERT INTO TAB_FLUXO (COD_LOJA, DTA_ENTRADA, NUM_PDV, NUM_CUPOM_FISCAL, NUM_SEQ_FIN, "
                                 "FLG_LEITURA_VDA) VALUES (?, ?, ?, ?, 1, 'S')"),
            {c.store, c.day, c.pdv, n});
        // Till movements and receivables must be refused in exactly the same cases.
        EXPECT_EQ(movement.has_value(), c.refused);
        EXPECT_EQ(receivable.has_value(), c.refused);
    }
    // A day row of a synthetic entity (no finance sequence) is not a receipt line.
    exec(db(), QStringLiteral("INSERT INTO TAB_FLUXO (COD_LOJA, DTA_ENTRADA, NUM_PDV, NUM_CUPOM_FISCAL, FLG_LEITURA_VDA) "
                              "VALUES (1, '2024-07-01', 3, 99, 'S')"));
}
