// Cancellations: receipt reset, cancellation of one receipt, the day of a terminal for
// reprocessing, the sweep of unfinished cancellations, the removal of a receipt's
// finance and the treasury and inventory questions, against real databases.

#include "loja_vendas.h"

#include "service/data/conexao.h"
#include "service/finance/bloqueios.h"
#include "service/finance/cancelamento_financeiro.h"
#include "service/reprocessing/agendamentos.h"
#include "service/sales/cancelamentos.h"

#include <QSqlQuery>

#include <array>

using namespace dravo;
using namespace dravo::vendas;

namespace {

const QString kEan = QStringLiteral("7891234567895");  // the product of LojaVendas::item

// Zero-pads to six digits, so 101 becomes "000101", the form the point of sale keeps in nrocupom
// and the form lvCupom is given.
QString seis(int n) { return QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0')); }
// Zero-pads to three digits, so terminal 1 becomes "001", the pdv text of the point-of-sale
// receipt row and of lvCupom's terminal argument.
QString tres(int n) { return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')); }

// Sums the stock of kEan in store 1. Each l.item call lowers it by one unit, so four items read -4
// and each reset of a receipt adds back one unit per item removed.
double estoque(LojaVendas& l)
{
    return l.valor(l.bo(), QStringLiteral("SELECT COALESCE(SUM(QTD_ESTOQUE), 0) FROM TST_ESTOQUE WHERE COD_LOJA = 1 "
                                          "AND COD_EAN = ?"),
                   {kEan})
        .toDouble();
}

// Counts back-office item rows of one terminal and receipt on one day, kDia unless given. The same
// receipt number on another terminal or day is a different receipt here.
int itens(LojaVendas& l, int pdv, int cupom, const QDate& dia = kDia)
{
    return l.contar(l.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_PRODUTO_PDV WHERE COD_LOJA = 1 AND DTA_SAIDA = ? "
                                           "AND NUM_PDV = ? AND NUM_CUPOM_FISCAL = ?"),
                    {dia, pdv, cupom});
}

// A receipt's finance: receivables (TAB_CUPOM_PDV follows them), its treasury movement
// and its payment line.
void financeiro(LojaVendas& l, int pdv, int cupom, int parcelas = 1, const QDate& dia = kDia)
{
    // One TAB_FLUXO row per instalment: parcelas = 3 writes NUM_PARCELA 1, 2 and 3 with
    // QTD_PARCELA 3, and NUM_SEQ_FIN follows the instalment. So contarFinanceiro's first two
    // counts equal parcelas.
    for (int p = 1; p <= parcelas; ++p)
        l.executar(l.bo(),
                   QStringLiteral("INSERT INTO TAB_FLUXO (COD_LOJA, TIPO_CONTA, TIPO_PARCEIRO, COD_PARCEIRO, DTA_EMISSAO, "
                                  "DTA_ENTRADA, NUM_PDV, NUM_CUPOM_FISCAL, VAL_PARCELA, NUM_PARCELA, QTD_PARCELA, "
                                  "NUM_SEQ_FIN, FLG_LEITURA_VDA) VALUES (1, 1, 0, 900, ?, ?, ?, ?, 10, ?, ?, ?, 'S')"),
                   {dia, dia, pdv, cupom, p, parcelas, p});
    // A single treasury movement per receipt whatever the instalments. The terminal goes into
    // COD_CAIXA, the column contarFinanceiro matches against pdv, so the third count is always 1.
    l.executar(l.bo(), QStringLiteral("INSERT INTO TAB_CAIXA_MOV_TEMP (COD_LOJA, COD_CAIXA, DTA_MOV, COD_ENTIDADE, COD_TIPO, "
                                      "VALOR_MOV, STATUS_MOV, NUM_CUPOM_FISCAL, NUM_SEQ) VALUES (1, ?, ?, 1, 1, 10, 'N', ?, 1)"),
               {pdv, dia, cupom});
    // A single payment line with NUM_SEQ_FIN 1, so the fourth count is also 1 regardless of
    // parcelas.
    l.executar(l.bo(), QStringLiteral("INSERT INTO TAB_CUPOM_FINALIZADORA (COD_LOJA, DTA_VENDA, NUM_CUPOM_FISCAL, NUM_PDV, "
                                      "NUM_SEQ_FIN, VAL_RECEBIDO) VALUES (1, ?, ?, ?, 1, 10)"),
               {dia, cupom, pdv});
}

// TAB_FLUXO, TAB_CUPOM_PDV, TAB_CAIXA_MOV_TEMP, TAB_CUPOM_FINALIZADORA rows of a receipt.
using Financeiro = std::array<int, 4>;
// Counts one receipt's rows in the four finance tables, in the order of Financeiro. financeiro(l,
// 1, 401, 3) alone gives {3, 3, 1, 1}, and a full removal gives {0, 0, 0, 0}.
Financeiro contarFinanceiro(LojaVendas& l, int pdv, int cupom, const QDate& dia = kDia)
{
    // One bind list serves all four queries because each takes day, terminal and receipt in that
    // order, with the day column and terminal column named per table.
    const QVariantList k{dia, pdv, cupom};
    return {l.contar(l.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_FLUXO WHERE COD_LOJA = 1 AND DTA_ENTRADA = ? AND "
                                            "NUM_PDV = ? AND NUM_CUPOM_FISCAL = ?"), k),
            l.contar(l.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_CUPOM_PDV WHERE COD_LOJA = 1 AND DTA_VENDA = ? AND "
                                            "NUM_PDV = ? AND NUM_CUPOM_FISCAL = ?"), k),
            l.contar(l.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_CAIXA_MOV_TEMP WHERE COD_LOJA = 1 AND DTA_MOV = ? AND "
                                            "COD_CAIXA = ? AND NUM_CUPOM_FISCAL = ?"), k),
            l.contar(l.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_CUPOM_FINALIZADORA WHERE COD_LOJA = 1 AND "
                                            "DTA_VENDA = ? AND NUM_PDV = ? AND NUM_CUPOM_FISCAL = ?"), k)};
}

// Writes a treasury status row for a terminal and day. As TesourariaEInventario shows, status 0 is
// not conferred while 1 and 5 are. FLG_CONFERINDO 'S' with a user and computer marks a review in
// progress, which CancelamentoVenda reports in its memo.
void tesouraria(LojaVendas& l, int pdv, int tipoStatus, const QString& conferindo = QStringLiteral("N"),
                const QString& usuario = {}, const QString& computador = {}, const QDate& dia = kDia)
{
    l.executar(l.bo(), QStringLiteral("INSERT INTO TAB_TESOURARIA_STATUS (COD_LOJA, NUM_PDV, DTA_MOV, TIPO_STATUS, "
                                      "FLG_CONFERINDO, USU_CONFERINDO, COMPUTER_NAME) VALUES (1, ?, ?, ?, ?, ?, ?)"),
               {pdv, dia, tipoStatus, conferindo, usuario, computador});
}

// A point-of-sale receipt with its operation and the receipt it cancels.
void cupomFrente(LojaVendas& l, int pdv, int cupom, int lv, int tipo = 1, int cupcancel = 0, int fim = 1,
                 const QDate& dia = kDia)
{
    // Point-of-sale receipt row. lv is its lvretaguarda read mark, tipo its tipooperacao (the
    // tests use 12 for cancelling receipts), cupcancel the receipt it cancels and fim its
    // FlagFimCupom. Terminal and number are stored as padded text.
    l.executar(l.mov(), QStringLiteral("INSERT INTO cupom (nroloja, lvretaguarda, pdv, dataproc, nrocupom, tipooperacao, "
                                       "cupcancel, FlagFimCupom) VALUES (1, ?, ?, ?, ?, ?, ?, ?)"),
               {lv, tres(pdv), dia, seis(cupom), tipo, cupcancel, fim});
}

// Builds the in-memory receipt row that processaCancelamentoCupom takes. Status, document number
// and key default to "0", and the day is always kDia.
CupomFrente cupomCursor(int pdv, int cupom, int tipo, int cupcancel, const QString& status = QStringLiteral("0"),
                        const QString& numero = QStringLiteral("0"), const QString& chave = QStringLiteral("0"))
{
    CupomFrente c;
    c.nroloja = LojaVexa(1);
    c.pdv = tres(pdv);
    c.nrocupom = seis(cupom);
    c.dataproc = kDia;
    c.tipooperacao = tipo;
    c.cupcancel = cupcancel;
    c.STATUS_CFE = status;
    c.NUMERO_NFE = numero;
    c.CHAVE_NFE = chave;
    return c;
}

// One TAB_CUPOM_CANCELADO row as cancelados reads it, its fields in the order of that SELECT.
struct Cancelado {
    int numCfe = 0;
    QString chave;
    int tipo = -1;
    QString estorno;
};
// Reads the cancellation rows of one terminal and receipt on kDia. Text columns are trimmed so
// comparisons ignore any trailing blanks the columns return.
QList<Cancelado> cancelados(LojaVendas& l, int pdv, int cupom)
{
    QSqlQuery q(l.bo());
    q.prepare(QStringLiteral("SELECT NUM_CFE, NUM_CHAVE_CFE, TIPO_CUPOM, FLG_ESTORNO FROM TAB_CUPOM_CANCELADO WHERE "
                             "COD_LOJA = 1 AND DTA_SEQ = ? AND NUM_PDV = ? AND NUM_SEQ = ?"));
    q.addBindValue(kDia);
    q.addBindValue(pdv);
    q.addBindValue(cupom);
    q.exec();
    QList<Cancelado> r;
    while (q.next())
        r.append({q.value(0).toInt(), q.value(1).toString().trimmed(), q.value(2).toInt(),
                  q.value(3).toString().trimmed()});
    return r;
}

// One TAB_SEQ_CUPOM row: its document number, key and FLG_CANCELADO mark.
struct Sequencia {
    int numCfe = 0;
    QString chave, cancelado;
};
// Reads the sequence rows of one receipt on kDia, ordered by document number. A receipt carried
// before and after its document got a number therefore lists the 0 row first.
QList<Sequencia> sequencias(LojaVendas& l, int pdv, int cupom)
{
    QSqlQuery q(l.bo());
    q.prepare(QStringLiteral("SELECT NUM_CFE, NUM_CHAVE_CFE, FLG_CANCELADO FROM TAB_SEQ_CUPOM WHERE COD_LOJA = 1 AND "
                             "DTA_SEQ = ? AND NUM_PDV = ? AND NUM_SEQ = ? ORDER BY NUM_CFE"));
    q.addBindValue(kDia);
    q.addBindValue(pdv);
    q.addBindValue(cupom);
    q.exec();
    QList<Sequencia> r;
    while (q.next())
        r.append({q.value(0).toInt(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed()});
    return r;
}

// Names of the back-office routines called, in order.
QStringList chamadas(LojaVendas& l)
{
    // Rows of TST_CHAMADA_PROCEDURE, one per routine run. COD_CHAMADA gives the order the calls
    // were made, and an empty list means no routine ran.
    QStringList r;
    QSqlQuery q(l.bo());
    q.exec(QStringLiteral("SELECT NOM_PROCEDURE FROM TST_CHAMADA_PROCEDURE ORDER BY COD_CHAMADA"));
    while (q.next())
        r << q.value(0).toString().trimmed();
    return r;
}

// Occurrence titles joined for failure messages, so a test that expects no occurrence shows which
// ones appeared.
QString ocorrenciasTexto(const LojaVendas& l) { return l.titulosOcorrencias().join(QStringLiteral(", ")); }

}  // namespace

// ---------------------------------------------------------------------------------
// Routine calls per back-office kind
// ---------------------------------------------------------------------------------

TEST(CancelamentosChamadas, TextoPorBancoEValoresLigados)
{
    DRAVO_EXIGE_BANCOS();
    // Terminal 7 and receipt 123456 have digits unlikely in the SQL text, so the check that no
    // value is inlined can search for them.
    const int loja = 1, pdv = 7, cupom = 123456;
    // One back-office routine: its builder, the exact text expected for each dialect and the bound
    // names in call order.
    struct Rotina {
        const char* nome;
        std::function<ChamadaRotina(const Dialeto&, const QDate&)> montar;
        QString firebird, sqlServer, oracle;
        QStringList parametros;  // in the order of the call
    };
    // The expected texts are compared byte for byte, spacing included. Only
    // STP_LEITURA_VDA_CANC_TOTAL_COO carries the SQL Server date-format prefix, only
    // STP_LEITURA_VDA_CANCELA has a single space after EXEC there, and only
    // STP_DELETA_FINANCEIRO's Oracle form spreads over CRLF lines.
    const Rotina rotinas[] = {
        {"STP_LEITURA_VDA_CANC_TOTAL_COO",
         [&](const Dialeto& d, const QDate& dt) { return chamadaCancTotalCoo(d, LojaPraxal(loja), dt, pdv, cupom); },
         "EXECUTE PROCEDURE STP_LEITURA_VDA_CANC_TOTAL_COO(:COD_LOJA, :DTA_SAIDA, :DTA_MENSAL, :NUM_PDV, :NUM_CUPOM)",
         "SET DATEFORMAT mdy\r\nEXEC  STP_LEITURA_VDA_CANC_TOTAL_COO :COD_LOJA, :DTA_SAIDA, :DTA_MENSAL, :NUM_PDV, :NUM_CUPOM",
         "BEGIN  STP_LEITURA_VDA_CANC_TOTAL_COO(:COD_LOJA, :DTA_SAIDA, :DTA_MENSAL, :NUM_PDV, :NUM_CUPOM); END;",
         {":COD_LOJA", ":DTA_SAIDA", ":DTA_MENSAL", ":NUM_PDV", ":NUM_CUPOM"}},
        {"STP_LEITURA_VDA_CANC_TOTAL", [&](const Dialeto& d, const QDate& dt) { return chamadaCancTotal(d, LojaPraxal(loja), dt, pdv); },
         "EXECUTE PROCEDURE STP_LEITURA_VDA_CANC_TOTAL(:COD_LOJA, :DTA_SAIDA, :DTA_MENSAL, :NUM_PDV)",
         "EXEC  STP_LEITURA_VDA_CANC_TOTAL :COD_LOJA, :DTA_SAIDA, :DTA_MENSAL, :NUM_PDV",
         "BEGIN  STP_LEITURA_VDA_CANC_TOTAL(:COD_LOJA, :DTA_SAIDA, :DTA_MENSAL, :NUM_PDV); END;",
         {":COD_LOJA", ":DTA_SAIDA", ":DTA_MENSAL", ":NUM_PDV"}},
        {"STP_LEITURA_VDA_CANC_TEMP", [&](const Dialeto& d, const QDate& dt) { return chamadaCancTemp(d, LojaPraxal(loja), dt, pdv); },
         "EXECUTE PROCEDURE STP_LEITURA_VDA_CANC_TEMP(:COD_LOJA, :DTA_SAIDA, :NUM_PDV)",
         "EXEC  STP_LEITURA_VDA_CANC_TEMP :COD_LOJA, :DTA_SAIDA, :NUM_PDV",
         "BEGIN  STP_LEITURA_VDA_CANC_TEMP(:COD_LOJA, :DTA_SAIDA, :NUM_PDV); END;",
         {":COD_LOJA", ":DTA_SAIDA", ":NUM_PDV"}},
        {"STP_AJU_VDA_ANO", [&](const Dialeto& d, const QDate& dt) { return chamadaAjuVdaAno(d, LojaPraxal(loja), dt); },
         "EXECUTE PROCEDURE STP_AJU_VDA_ANO(:PAR_DTA_SAIDA, :PAR_COD_LOJA, :PAR_TIPO)",
         "EXEC  STP_AJU_VDA_ANO :PAR_DTA_SAIDA, :PAR_COD_LOJA, :PAR_TIPO",
         "BEGIN  STP_AJU_VDA_ANO(:PAR_DTA_SAIDA, :PAR_COD_LOJA, :PAR_TIPO); END;",
         {":PAR_DTA_SAIDA", ":PAR_COD_LOJA", ":PAR_TIPO"}},
        {"STP_LEITURA_VDA_CANCELA", [&](const Dialeto& d, const QDate& dt) { return chamadaCancela(d, LojaPraxal(loja), dt, pdv); },
         "EXECUTE PROCEDURE STP_LEITURA_VDA_CANCELA(:COD_LOJA, :DTA_SAIDA, :NUM_PDV)",
         "EXEC STP_LEITURA_VDA_CANCELA :COD_LOJA, :DTA_SAIDA, :NUM_PDV",
         "BEGIN  STP_LEITURA_VDA_CANCELA(:COD_LOJA, :DTA_SAIDA, :NUM_PDV); END;",
         {":COD_LOJA", ":DTA_SAIDA", ":NUM_PDV"}},
        {"STP_DELETA_FINANCEIRO",
         [&](const Dialeto& d, const QDate& dt) { return chamadaDeletaFinanceiro(d, LojaPraxal(loja), dt, pdv); },
         "EXECUTE PROCEDURE STP_DELETA_FINANCEIRO(:COD_LOJA, :DTA_ENTRADA, :NUM_PDV)",
         "EXEC  STP_DELETA_FINANCEIRO :COD_LOJA, :DTA_ENTRADA, :NUM_PDV",
         "BEGIN\r\nSTP_DELETA_FINANCEIRO(:COD_LOJA, :DTA_ENTRADA, :NUM_PDV);\r\nEND;",
         {":COD_LOJA", ":DTA_ENTRADA", ":NUM_PDV"}},
    };

    LojaVendas l;
    // The two test dates fall in different months, so the month reference bound to DTA_MENSAL must
    // change with the date.
    for (const QDate& data : {QDate(2024, 7, 1), QDate(2024, 12, 25)}) {
        // The month reference is the two-digit month followed by the four-digit year, the form
        // mesReferencia must produce.
        const QString mes = data.month() == 7 ? QStringLiteral("072024") : QStringLiteral("122024");
        EXPECT_EQ(mesReferencia(data), mes);
        for (const Rotina& r : rotinas) {
            // Only the text is built for each dialect. No server of that kind is needed because
            // nothing of this loop runs.
            for (const int bd : {int(BdFirebird), int(BdSqlServer), int(BdOracle)}) {
                SCOPED_TRACE(QStringLiteral("%1 %2 BD %3").arg(QLatin1String(r.nome), data.toString(Qt::ISODate)).arg(bd).toStdString());
                const ChamadaRotina c = r.montar(Dialeto(bd), data);
                EXPECT_EQ(c.sql, bd == BdFirebird ? r.firebird : bd == BdSqlServer ? r.sqlServer : r.oracle);
                // Nothing of the values is in the text: they are bound, dates as dates.
                EXPECT_FALSE(c.sql.contains(QString::number(cupom)) || c.sql.contains(QLatin1String("2024")));
                QStringList nomes;
                for (const auto& [nome, valor] : c.parametros) {
                    nomes << nome;
                    // DTA_MENSAL is tested before the general "DTA_" branch because its name also
                    // contains "DTA_"; swapped, it would be checked against the date instead of
                    // the month text.
                    if (nome.contains(QLatin1String("DTA_MENSAL")))
                        EXPECT_EQ(valor, QVariant(mes));
                    else if (nome.contains(QLatin1String("DTA_")))
                        EXPECT_EQ(valor, QVariant(data));
                    else if (nome.contains(QLatin1String("COD_LOJA")))
                        EXPECT_EQ(valor.toInt(), loja);
                    else if (nome == QLatin1String(":NUM_PDV"))
                        EXPECT_EQ(valor.toInt(), pdv);
                    else if (nome == QLatin1String(":NUM_CUPOM"))
                        EXPECT_EQ(valor.toInt(), cupom);
                    else if (nome == QLatin1String(":PAR_TIPO"))
                        EXPECT_EQ(valor.toInt(), 1);
                    else
                        ADD_FAILURE() << nome.toStdString();
                }
                // Compared as a list, so both the set of names and their order in the call must
                // match.
                EXPECT_EQ(nomes, r.parametros);
            }

            // The Firebird form runs against the back office's routines with those values.
            SCOPED_TRACE(r.nome);
            // The store's own dialect is used, so the Firebird text runs with the same bound
            // values and the back office records the call.
            const ChamadaRotina c = r.montar(l.s().DM.dialeto(), data);
            Conexao& gst = l.s().DM.gst();
            {
                // The transaction is committed before the check reads TST_CHAMADA_PROCEDURE
                // through l.bo().
                Transacao tr(gst);
                gst.executar(c.sql, c.parametros);
                tr.confirmar();
            }
            QSqlQuery q(l.bo());
            // FIRST 1 with ORDER BY COD_CHAMADA DESC reads the call just made, not an earlier
            // routine's row.
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT FIRST 1 NOM_PROCEDURE, COD_LOJA, DTA_MOVIMENTO, NUM_PDV, NUM_CUPOM, "
                                              "DES_MES_REF, NUM_TIPO FROM TST_CHAMADA_PROCEDURE ORDER BY COD_CHAMADA DESC")));
            ASSERT_TRUE(q.next());
            const QString nome = QString::fromLatin1(r.nome);
            EXPECT_EQ(q.value(0).toString().trimmed(), nome);
            EXPECT_EQ(q.value(1).toInt(), loja);
            EXPECT_EQ(q.value(2).toDate(), data);
            // A null column reads as 0. STP_AJU_VDA_ANO takes no terminal, so its row has none.
            EXPECT_EQ(q.value(3).isNull() ? 0 : q.value(3).toInt(), nome == QLatin1String("STP_AJU_VDA_ANO") ? 0 : pdv);
            // Only the _COO routine takes a receipt number.
            EXPECT_EQ(q.value(4).isNull() ? 0 : q.value(4).toInt(), nome.endsWith(QLatin1String("_COO")) ? cupom : 0);
            // Only the two STP_LEITURA_VDA_CANC_TOTAL routines take the month reference; the
            // others leave it empty.
            EXPECT_EQ(q.value(5).toString().trimmed(),
                      nome.startsWith(QLatin1String("STP_LEITURA_VDA_CANC_TOTAL")) ? mes : QString());
            // NUM_TIPO comes from :PAR_TIPO, which only STP_AJU_VDA_ANO binds, always with 1.
            EXPECT_EQ(q.value(6).isNull() ? 0 : q.value(6).toInt(), nome == QLatin1String("STP_AJU_VDA_ANO") ? 1 : 0);
        }
    }
    // 2 dates × 6 routines gives 12 recorded calls. The dialect loop only builds text, so it adds
    // none.
    EXPECT_EQ(l.contar(l.bo(), QStringLiteral("SELECT COUNT(*) FROM TST_CHAMADA_PROCEDURE")), 12);
    EXPECT_TRUE(l.porta.ocorrencias.isEmpty()) << ocorrenciasTexto(l).toStdString();
}

// ---------------------------------------------------------------------------------
// Receipt reset and its transaction
// ---------------------------------------------------------------------------------

TEST(CancelamentosReset, EstoqueVoltaUmaVezEItensSaem)
{
    DRAVO_EXIGE_BANCOS();
    LojaVendas l;
    // Four items: two for terminal 1 receipt 101, one for terminal 1 receipt 102 and one for
    // terminal 2 receipt 101, so the stock reads -4.
    l.item(1, kDia, 1, 101);
    l.item(1, kDia, 1, 101);
    l.item(1, kDia, 1, 102);
    l.item(1, kDia, 2, 101);
    ASSERT_EQ(estoque(l), -4);

    Cancelamentos canc(l.s());
    // Resetting terminal 1 receipt 101 removes its two rows and adds back two units: -4 becomes
    // -2.
    EXPECT_TRUE(canc.PR_CancVendaCoo(kDia, LojaPraxal(1), 1, 101));
    EXPECT_EQ(estoque(l), -2);
    EXPECT_EQ(itens(l, 1, 101), 0);
    // The same terminal's other receipt and the same number on another terminal keep their rows,
    // so the reset matches on both terminal and receipt.
    EXPECT_EQ(itens(l, 1, 102), 1);
    EXPECT_EQ(itens(l, 2, 101), 1);
    // Again, and for a receipt without rows (every receipt carried is reset first): harmless.
    EXPECT_TRUE(canc.PR_CancVendaCoo(kDia, LojaPraxal(1), 1, 101));
    EXPECT_TRUE(canc.PR_CancVendaCoo(kDia, LojaPraxal(1), 3, 999));
    // Still -2 after the repeat and the empty receipt: stock is added back only for rows actually
    // removed.
    EXPECT_EQ(estoque(l), -2);
    // Each of the three resets calls the routine once, even when it has nothing to remove.
    EXPECT_EQ(chamadas(l), QStringList(3, QStringLiteral("STP_LEITURA_VDA_CANC_TOTAL_COO")));
    // The month reference recorded is that of kDia.
    EXPECT_EQ(l.valor(l.bo(), QStringLiteral("SELECT FIRST 1 DES_MES_REF FROM TST_CHAMADA_PROCEDURE")).toString(),
              QStringLiteral("072024"));
    EXPECT_TRUE(l.porta.ocorrencias.isEmpty()) << ocorrenciasTexto(l).toStdString();
}

TEST(CancelamentosReset, RemocaoQueFalhaNaoDeixaOEstoqueEstornado)
{
    DRAVO_EXIGE_BANCOS();
    // The routine name for the trace, the occurrence title it must raise and the call itself.
    struct Caso {
        const char* rotina;
        const char* titulo;
        std::function<bool(Cancelamentos&)> rodar;
    } casos[] = {
        {"PR_CancVendaCoo", "Procedure de cancelamento de Itens",
         [](Cancelamentos& c) { return c.PR_CancVendaCoo(kDia, LojaPraxal(1), 1, 101); }},
        {"cancelamentoVendaCOO", "cancelamentoVendaCOO",
         [](Cancelamentos& c) {
             return c.cancelamentoVendaCOO(kDia, LojaPraxal(1), 1, 101, true, true, QString(), QStringLiteral("0"), 0);
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.rotina);
        // Each case starts from a fresh store, so the programmed failure and the stock of one case
        // do not reach the other.
        LojaVendas l;
        l.item(1, kDia, 1, 101);
        l.item(1, kDia, 1, 101);
        l.seq(1, kDia, 1, 101);
        ASSERT_EQ(estoque(l), -2);
        // QTD_FALHAS 1 makes only the first delete of TAB_PRODUTO_PDV fail, so the retry below can
        // succeed.
        l.executar(l.bo(), QStringLiteral("INSERT INTO TST_FALHA_PROGRAMADA (NOM_TABELA, TIPO_FALHA, QTD_FALHAS) "
                                          "VALUES ('DELETE TAB_PRODUTO_PDV', 'ERRO', 1)"));
        Cancelamentos canc(l.s());
        EXPECT_FALSE(c.rodar(canc));

        // Nothing of the attempt stays: the stock, the rows and their cancelled mark as before.
        EXPECT_EQ(estoque(l), -2);
        EXPECT_EQ(itens(l, 1, 101), 2);
        EXPECT_EQ(l.contar(l.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_PRODUTO_PDV WHERE FLG_CUPOM_CANCELADO = 'S'")), 0);
        // No routine call stays recorded, so the stock routine's effect does not outlive the
        // failed delete.
        EXPECT_TRUE(chamadas(l).isEmpty());
        EXPECT_EQ(sequencias(l, 1, 101).size(), 1);
        // Exactly one occurrence, of type 2, carrying the receipt's day, terminal and number.
        ASSERT_EQ(l.porta.ocorrencias.size(), 1) << ocorrenciasTexto(l).toStdString();
        const OcorrenciaInfo& o = l.porta.ocorrencias.first();
        EXPECT_EQ(o.titulo, QLatin1String(c.titulo));
        EXPECT_TRUE(o.excecao.contains(QLatin1String("Falha programada"))) << o.excecao.toStdString();
        EXPECT_EQ(o.tipo, 2);
        EXPECT_EQ(o.dataCupom, kDia);
        EXPECT_EQ(o.pdv, 1);
        EXPECT_EQ(o.cupom, 101);

        // The next attempt reverses the stock once.
        EXPECT_TRUE(c.rodar(canc));
        EXPECT_EQ(estoque(l), 0);
        EXPECT_EQ(itens(l, 1, 101), 0);
    }
}

// ---------------------------------------------------------------------------------
// Cancellation of a receipt
// ---------------------------------------------------------------------------------

TEST(CancelamentosCupom, CupomDeCancelamentoDesfazOCupomCancelado)
{
    DRAVO_EXIGE_BANCOS();
    // The same scenario runs with the treasury open and conferred. Only the cancelled receipt's
    // finance differs between the two.
    for (const bool conferida : {false, true}) {
        SCOPED_TRACE(conferida ? "tesouraria conferida" : "tesouraria aberta");
        LojaVendas l;
        l.pdv(1, 1, QStringLiteral("S"));
        // Receipt 101 was carried over: items, finance in two instalments, two sequence
        // rows (before and after its document number); 102 is another sale of the day.
        l.item(1, kDia, 1, 101);
        l.item(1, kDia, 1, 101);
        l.item(1, kDia, 1, 102);
        financeiro(l, 1, 101, 2);
        financeiro(l, 1, 102);
        l.seq(1, kDia, 1, 101, 0);
        l.seq(1, kDia, 1, 101, 501, chaveNfce(1, 501));
        // Receipt 101 is already read (lv 1); 103 is an unread cancelling receipt (type 12)
        // pointing at 101.
        cupomFrente(l, 1, 101, 1);
        cupomFrente(l, 1, 103, 0, 12, 101);
        // Its document was issued twice; the later emission counts.
        l.nfce(1, QStringLiteral("001"), kDia, seis(101), 501, chaveNfce(1, 501), 1, QDateTime(kDia, QTime(10, 0)), 1);
        l.nfce(1, QStringLiteral("001"), kDia, seis(101), 502, chaveNfce(1, 502), 1, QDateTime(kDia, QTime(10, 5)), 1);
        // Status 1 counts as conferred, as TesourariaEInventario checks.
        if (conferida)
            tesouraria(l, 1, 1);

        Cancelamentos canc(l.s());
        // The cursor is receipt 103, but with type 12 and cupcancel 101 the undoing applies to
        // receipt 101.
        canc.processaCancelamentoCupom(cupomCursor(1, 103, 12, 101));

        // Three items made -3; 101's two are returned, leaving -1 from receipt 102.
        EXPECT_EQ(estoque(l), -1);
        EXPECT_EQ(itens(l, 1, 101), 0);
        EXPECT_EQ(itens(l, 1, 102), 1);
        const auto canc101 = cancelados(l, 1, 101);
        ASSERT_EQ(canc101.size(), 1);
        // The cancellation row takes the later emission, 502 and its key, not 501 from the
        // sequence row.
        EXPECT_EQ(canc101[0].numCfe, 502);
        EXPECT_EQ(canc101[0].chave, chaveNfce(1, 502));
        EXPECT_EQ(canc101[0].tipo, 0);
        EXPECT_EQ(canc101[0].estorno, QStringLiteral("S"));
        const auto seq101 = sequencias(l, 1, 101);
        // The two sequence rows of 101 end as one, carrying document 502 and marked cancelled.
        ASSERT_EQ(seq101.size(), 1);
        EXPECT_EQ(seq101[0].numCfe, 502);
        EXPECT_EQ(seq101[0].chave, chaveNfce(1, 502));
        EXPECT_EQ(seq101[0].cancelado, QStringLiteral("S"));
        // A conferred treasury keeps 101's two-instalment finance as {2, 2, 1, 1}; an open one
        // loses it all. Receipt 102 keeps its finance either way.
        EXPECT_EQ(contarFinanceiro(l, 1, 101), conferida ? (Financeiro{2, 2, 1, 1}) : (Financeiro{0, 0, 0, 0}));
        EXPECT_EQ(contarFinanceiro(l, 1, 102), (Financeiro{1, 1, 1, 1}));
        EXPECT_TRUE(l.porta.ocorrencias.isEmpty()) << ocorrenciasTexto(l).toStdString();

        // Read again (or a second cancelling receipt): it is already registered.
        const QStringList antes = chamadas(l);
        canc.processaCancelamentoCupom(cupomCursor(1, 103, 12, 101));
        // Another cancelling receipt, 104, for the same 101 is also recognised as already
        // registered.
        canc.processaCancelamentoCupom(cupomCursor(1, 104, 12, 101));
        EXPECT_EQ(chamadas(l), antes);
        EXPECT_EQ(cancelados(l, 1, 101).size(), 1);
        EXPECT_EQ(sequencias(l, 1, 101).size(), 1);
        EXPECT_EQ(estoque(l), -1);
        EXPECT_TRUE(l.porta.ocorrencias.isEmpty()) << ocorrenciasTexto(l).toStdString();
    }
}

TEST(CancelamentosCupom, DocumentoCanceladoCancelaOProprioCupomEZeroNaoCancelaNada)
{
    DRAVO_EXIGE_BANCOS();
    LojaVendas l;
    l.pdv(1, 1, QStringLiteral("S"));
    // The receipt number doubles as its document number and seeds its key. tipoCupom is what the
    // cancellation row must record.
    struct Caso {
        const char* nome;
        int cupom;
        int tipo;
        int cupcancel;
        QString status;
        // expected
        int tipoCupom;  // -1: nothing registered
    } casos[] = {
        {"documento inutilizado (3)", 201, 1, 0, QStringLiteral("3"), 1},
        {"documento cancelado (4)", 202, 1, 0, QStringLiteral("4"), 0},
        {"documento cancelado (2) num cupom de cancelamento", 203, 12, 0, QStringLiteral("2"), 0},
        {"cupom de cancelamento sem o cupom cancelado", 204, 12, 0, QStringLiteral("1"), -1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The store is shared by the cases, so occurrences are cleared and stock and calls are
        // measured against values taken before each case.
        l.porta.ocorrencias.clear();
        l.item(1, kDia, 1, c.cupom);
        financeiro(l, 1, c.cupom);
        cupomFrente(l, 1, c.cupom, 0, c.tipo, c.cupcancel);
        const double estoqueAntes = estoque(l);
        const int chamadasAntes = chamadas(l).size();
        const QString chave = chaveNfce(1, c.cupom);

        Cancelamentos canc(l.s());
        canc.processaCancelamentoCupom(cupomCursor(1, c.cupom, c.tipo, c.cupcancel, c.status, QString::number(c.cupom), chave));

        // Its receivables stay in every case.
        EXPECT_EQ(contarFinanceiro(l, 1, c.cupom), (Financeiro{1, 1, 1, 1}));
        // Case 204: a cancelling receipt with cupcancel 0 and status 1 has nothing to undo.
        if (c.tipoCupom < 0) {
            EXPECT_EQ(chamadas(l).size(), chamadasAntes);
            EXPECT_EQ(itens(l, 1, c.cupom), 1);
            // IN (0, ?) checks that neither the receipt nor a receipt number 0 got a cancellation
            // row.
            EXPECT_EQ(l.contar(l.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_CUPOM_CANCELADO WHERE NUM_SEQ IN (0, ?)"),
                               {c.cupom}),
                      0);
            EXPECT_EQ(l.contar(l.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_SEQ_CUPOM WHERE NUM_SEQ IN (0, ?)"), {c.cupom}),
                      0);
            ASSERT_EQ(l.porta.ocorrencias.size(), 1) << ocorrenciasTexto(l).toStdString();
            const OcorrenciaInfo& o = l.porta.ocorrencias.first();
            // The only trace of that case is an occurrence of type 4 naming the terminal and
            // receipt.
            EXPECT_EQ(o.tipo, 4);
            EXPECT_EQ(o.titulo, QStringLiteral("Cancelamento de cupom"));
            EXPECT_EQ(o.cupom, c.cupom);
            EXPECT_EQ(o.pdv, 1);
            continue;
        }
        // The receipt's one item is returned: stock rises by exactly 1.
        EXPECT_EQ(estoque(l), estoqueAntes + 1);
        EXPECT_EQ(itens(l, 1, c.cupom), 0);
        const auto reg = cancelados(l, 1, c.cupom);
        ASSERT_EQ(reg.size(), 1);
        EXPECT_EQ(reg[0].tipo, c.tipoCupom);
        // The document number comes from the cursor's NUMERO_NFE, equal to the receipt number in
        // these cases.
        EXPECT_EQ(reg[0].numCfe, c.cupom);
        EXPECT_EQ(reg[0].chave, chave);
        const auto seq = sequencias(l, 1, c.cupom);
        ASSERT_EQ(seq.size(), 1);
        EXPECT_EQ(seq[0].cancelado, QStringLiteral("S"));
        EXPECT_EQ(seq[0].numCfe, c.cupom);
        // The point-of-sale row was inserted unread (lv 0) and ends read.
        EXPECT_EQ(l.lvCupom(1, QStringLiteral("001"), kDia, seis(c.cupom)), 1);
        EXPECT_TRUE(l.porta.ocorrencias.isEmpty()) << ocorrenciasTexto(l).toStdString();
    }
}

TEST(CancelamentosCupom, FrenteSemDocumentosEletronicos)
{
    DRAVO_EXIGE_BANCOS();
    LojaVendas l;
    // A point of sale before version 5000 has no nfce table.
    l.versaoFrente(4999);
    l.executar(l.mov(), QStringLiteral("DROP TABLE nfce"));
    l.pdv(1, 1, QStringLiteral("S"));
    l.item(1, kDia, 1, 101);
    l.seq(1, kDia, 1, 101, 0);
    cupomFrente(l, 1, 101, 1);

    Cancelamentos canc(l.s());
    // With no nfce table there is no document to look up, yet the cancellation still completes.
    canc.processaCancelamentoCupom(cupomCursor(1, 103, 12, 101));

    EXPECT_EQ(itens(l, 1, 101), 0);
    // The single item is returned: -1 becomes 0.
    EXPECT_EQ(estoque(l), 0);
    const auto reg = cancelados(l, 1, 101);
    ASSERT_EQ(reg.size(), 1);
    // With no document found, the cancellation row keeps document number 0 and no key.
    EXPECT_EQ(reg[0].numCfe, 0);
    EXPECT_TRUE(reg[0].chave.isEmpty());
    const auto seq = sequencias(l, 1, 101);
    ASSERT_EQ(seq.size(), 1);
    EXPECT_EQ(seq[0].cancelado, QStringLiteral("S"));
    EXPECT_TRUE(l.porta.ocorrencias.isEmpty()) << ocorrenciasTexto(l).toStdString();
}

TEST(CancelamentosCupom, CupomInterrompidoPerdeSequenciaECancelamento)
{
    DRAVO_EXIGE_BANCOS();
    LojaVendas l;
    l.item(1, kDia, 1, 301);
    financeiro(l, 1, 301);
    // Receipt 301 has two sequence rows and a cancellation row for document 77; receipt 302 has
    // one sequence row.
    l.seq(1, kDia, 1, 301, 0);
    l.seq(1, kDia, 1, 301, 77, chaveNfce(1, 77));
    l.seq(1, kDia, 1, 302, 0);
    l.executar(l.bo(), QStringLiteral("INSERT INTO TAB_CUPOM_CANCELADO (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ, NUM_CFE) "
                                      "VALUES (1, ?, 1, 301, 77)"),
               {kDia});
    cupomFrente(l, 1, 301, 0);

    Cancelamentos canc(l.s());
    // Resetting an interrupted receipt removes both its sequence rows and its cancellation row,
    // where the cancellation path keeps one row marked cancelled.
    EXPECT_TRUE(canc.cancelamentoVendaCOO(kDia, LojaPraxal(1), 1, 301, true, true, QString(), QStringLiteral("0"), 0));

    EXPECT_TRUE(sequencias(l, 1, 301).isEmpty());
    EXPECT_TRUE(cancelados(l, 1, 301).isEmpty());
    // Receipt 302's sequence row stays, so the removal matches the receipt number.
    EXPECT_EQ(sequencias(l, 1, 302).size(), 1);
    EXPECT_EQ(itens(l, 1, 301), 0);
    EXPECT_EQ(estoque(l), 0);
    // With no treasury row for the terminal, the finance goes as it does with an open treasury.
    EXPECT_EQ(contarFinanceiro(l, 1, 301), (Financeiro{0, 0, 0, 0}));
    EXPECT_EQ(l.lvCupom(1, QStringLiteral("001"), kDia, seis(301)), 0);  // carried again by the next cycle
    EXPECT_TRUE(l.porta.ocorrencias.isEmpty()) << ocorrenciasTexto(l).toStdString();
}

// ---------------------------------------------------------------------------------
// Finance of a receipt
// ---------------------------------------------------------------------------------

TEST(CancelamentosFinanceiro, SoSaiOQueORetaguardaNaoTocou)
{
    DRAVO_EXIGE_BANCOS();
    struct Caso {
        const char* nome;
        std::function<void(LojaVendas&)> preparar;
        // Counts left for receipt 401 of terminal 1 after cancelamentoFinanceiroCOO.
        Financeiro fica;  // of receipt 401 (3 instalments)
    } casos[] = {
        {"intocado", [](LojaVendas&) {}, {0, 0, 0, 0}},
        {"tesouraria aberta (status 0)", [](LojaVendas& l) { tesouraria(l, 1, 0); }, {0, 0, 0, 0}},
        {"tesouraria conferida", [](LojaVendas& l) { tesouraria(l, 1, 5); }, {3, 3, 1, 1}},
        {"parcela quitada",
         [](LojaVendas& l) {
             // A settled instalment keeps all three TAB_FLUXO rows while the other three tables
             // are emptied, giving {3, 0, 0, 0}.
             l.executar(l.bo(), QStringLiteral("UPDATE TAB_FLUXO SET FLG_QUITADO = 'S' WHERE NUM_CUPOM_FISCAL = 401 AND "
                                               "NUM_PARCELA = 2"));
         },
         {3, 0, 0, 0}},
        {"referência de outro título",
         [](LojaVendas& l) {
             l.executar(l.bo(), QStringLiteral("INSERT INTO TAB_FLUXO_REFERENCIA (COD_LOJA, DTA_ENTRADA, NUM_PDV, "
                                               "NUM_CUPOM_FISCAL, VAL_PARCELA) VALUES (1, ?, 1, 401, 10)"),
                        {kDia});
         },
         {3, 0, 0, 0}},
        {"título em borderô",
         [](LojaVendas& l) {
             // An instalment in a borderô keeps only itself: the other two instalments go, giving
             // {1, 0, 0, 0}.
             l.executar(l.bo(), QStringLiteral("UPDATE TAB_FLUXO SET NUM_BORDERO = 9 WHERE NUM_CUPOM_FISCAL = 401 AND "
                                               "NUM_PARCELA = 1"));
         },
         {1, 0, 0, 0}},
    };
    // Each case starts from a fresh store, so the preparation of one case does not reach the next.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        LojaVendas l;
        // Receipt 401 on terminal 1 with three instalments, the same number on terminal 2 and
        // receipt 402 on terminal 1. The last two must survive every case.
        financeiro(l, 1, 401, 3);
        financeiro(l, 2, 401);
        financeiro(l, 1, 402);
        c.preparar(l);
        // Returns true even in the cases where it keeps rows.
        EXPECT_TRUE(cancelamentoFinanceiroCOO(l.s(), QDateTime(kDia, QTime(15, 30)), LojaPraxal(1), 1, 401));
        EXPECT_EQ(contarFinanceiro(l, 1, 401), c.fica);
        EXPECT_EQ(contarFinanceiro(l, 2, 401), (Financeiro{1, 1, 1, 1}));
        EXPECT_EQ(contarFinanceiro(l, 1, 402), (Financeiro{1, 1, 1, 1}));
        EXPECT_TRUE(l.porta.ocorrencias.isEmpty()) << ocorrenciasTexto(l).toStdString();
    }
}

TEST(CancelamentosFinanceiro, TesourariaEInventario)
{
    DRAVO_EXIGE_BANCOS();
    LojaVendas l;
    // Terminals 1, 2 and 3 get status 0, 1 and 5.
    tesouraria(l, 1, 0);
    tesouraria(l, 2, 1);
    tesouraria(l, 3, 5);
    struct {
        int pdv;
        QDate dia;
        bool conferida;
    } casos[] = {{1, kDia, false}, {2, kDia, true}, {3, kDia, true}, {4, kDia, false}, {2, kDia.addDays(1), false}};
    for (const auto& c : casos)
        EXPECT_EQ(verificaTesourariaConferida(l.s(), LojaPraxal(1), c.pdv, c.dia), c.conferida) << c.pdv;

    // With no inventory row the result is an invalid QDate.
    EXPECT_FALSE(DataUltimaInventario(l.s(), LojaPraxal(1)).isValid());
    // Store 2 holds the latest inventory overall, so the result for store 1 shows the query keeps
    // to the store asked for.
    for (const auto& [loja, dia] : {std::pair{1, QDate(2024, 3, 31)}, std::pair{1, QDate(2024, 6, 30)},
                                    std::pair{2, QDate(2024, 9, 30)}})
        l.executar(l.bo(), QStringLiteral("INSERT INTO TAB_INVENTARIO (COD_LOJA, DTA_INVENTARIO) VALUES (?, ?)"), {loja, dia});
    EXPECT_EQ(DataUltimaInventario(l.s(), LojaPraxal(1)), QDate(2024, 6, 30));
    EXPECT_TRUE(l.porta.ocorrencias.isEmpty()) << ocorrenciasTexto(l).toStdString();

    // Unanswerable: the treasury counts as conferred (nothing removed), no inventory, a
    // schedule counts as pending (never scheduled twice); each says so in the log.
    SupervisaoConexao semReconexao;
    l.s().definirSupervisao(&semReconexao);
    // Closing gst makes each of the next three queries fail, so each falls back to its default
    // answer.
    l.s().DM.gst().fechar();
    EXPECT_TRUE(verificaTesourariaConferida(l.s(), LojaPraxal(1), 1, kDia));
    EXPECT_FALSE(DataUltimaInventario(l.s(), LojaPraxal(1)).isValid());
    EXPECT_TRUE(existeAgendamentoCupom(l.s(), kDia, LojaPraxal(1), 1, 101));
    EXPECT_EQ(l.titulosOcorrencias(), (QStringList{QStringLiteral("Verificação de tesouraria conferida"),
                                                   QStringLiteral("DataUltimaInventario"),
                                                   QStringLiteral("existeAgendamentoCupom")}));
    // QList::value returns an empty occurrence for a missing index, so too few occurrences fail
    // these comparisons instead of reading past the list.
    EXPECT_EQ(l.porta.ocorrencias.value(0).texto, QStringLiteral("Erro na verificação de tesouraria conferida"));
    EXPECT_EQ(l.porta.ocorrencias.value(0).pdv, 1);
    EXPECT_EQ(l.porta.ocorrencias.value(1).texto, QStringLiteral("Erro na function DataUltimaInventario"));
    EXPECT_EQ(l.porta.ocorrencias.value(2).texto, QStringLiteral("Erro na function existeAgendamentoCupom"));
    // The supervision is removed because semReconexao is a local that ends with the test.
    l.s().definirSupervisao(nullptr);
}

// ---------------------------------------------------------------------------------
// A day of a terminal, for reprocessing
// ---------------------------------------------------------------------------------

TEST(CancelamentosDia, CancelaODiaEGuardaOFinanceiroEmConferencia)
{
    DRAVO_EXIGE_BANCOS();
    // The four routines of a day, always in this order. STP_DELETA_FINANCEIRO follows them only
    // when the finance may go.
    const QStringList rotinasDoDia{QStringLiteral("STP_LEITURA_VDA_CANC_TOTAL"), QStringLiteral("STP_LEITURA_VDA_CANC_TEMP"),
                                   QStringLiteral("STP_AJU_VDA_ANO"), QStringLiteral("STP_LEITURA_VDA_CANCELA")};
    const QString deleta = QStringLiteral("STP_DELETA_FINANCEIRO");
    // The memo line expected when a review is in progress: user and computer come from the
    // tesouraria row.
    const QString conferindoMaria = QStringLiteral("Data: 15/07/2024, O Financeiro desse caixa não pode ser excluído por "
                                                   "que o mesmo está sendo conferido pelo usuário MARIA no computador "
                                                   "TESOURARIA-01");
    // pdv "0" covers the whole store, both terminals here. The counts are the items and TAB_FLUXO
    // rows left on each terminal.
    struct Caso {
        const char* nome;
        QString pdv;
        bool deletaFinanceiro;
        QDate inventario;
        int pdvConferindo;  // 0: nobody reviews a treasury of the day
        QStringList memo;
        QStringList rotinas;
        int itensPdv1, itensPdv2;  // left
        int fluxoPdv1, fluxoPdv2;  // left
    } casos[] = {
        {"PDV 1 sem financeiro", QStringLiteral("1"), false, {}, 0, {}, rotinasDoDia, 0, 1, 1, 1},
        {"inventário depois do dia", QStringLiteral("1"), false, QDate(2024, 7, 20), 0,
         {QStringLiteral("Data: 15/07/2024 PDV: 1, Existem itens que foram inventariados depois desta data. A Exclusão da "
                         "Venda irá ESTORNAR o estoque desses itens!")},
         rotinasDoDia, 0, 1, 1, 1},
        {"inventário no próprio dia", QStringLiteral("1"), false, kDia, 0, {}, rotinasDoDia, 0, 1, 1, 1},
        {"PDV 1 com financeiro", QStringLiteral("1"), true, {}, 2, {}, rotinasDoDia + QStringList{deleta}, 0, 1, 0, 1},
        {"PDV 1 em conferência", QStringLiteral("1"), true, {}, 1, {conferindoMaria}, rotinasDoDia, 0, 1, 1, 1},
        {"loja toda com o PDV 2 em conferência", QStringLiteral("0"), true, {}, 2, {conferindoMaria}, rotinasDoDia, 0, 0,
         1, 1},
        {"loja toda", QStringLiteral("0"), true, {}, 0, {}, rotinasDoDia + QStringList{deleta}, 0, 0, 0, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        LojaVendas l;
        // One item and one receipt's finance on each terminal: receipt 501 on terminal 1 and 502
        // on terminal 2.
        for (const int pdv : {1, 2}) {
            l.item(1, kDia, pdv, 500 + pdv);
            financeiro(l, pdv, 500 + pdv);
        }
        if (c.inventario.isValid())
            l.executar(l.bo(), QStringLiteral("INSERT INTO TAB_INVENTARIO (COD_LOJA, DTA_INVENTARIO) VALUES (1, ?)"),
                       {c.inventario});
        // Status 0 with FLG_CONFERINDO 'S' is a review in progress, not a conferred treasury.
        if (c.pdvConferindo)
            tesouraria(l, c.pdvConferindo, 0, QStringLiteral("S"), QStringLiteral("MARIA"), QStringLiteral("TESOURARIA-01"));

        QStringList memo;
        Cancelamentos canc(l.s());
        // The memo callback collects each line CancelamentoVenda reports.
        canc.CancelamentoVenda(c.pdv, kDia, LojaPraxal(1), c.deletaFinanceiro, [&](const QString& t) { memo << t; });

        EXPECT_EQ(memo, c.memo);
        EXPECT_EQ(chamadas(l), c.rotinas);
        EXPECT_EQ(itens(l, 1, 501), c.itensPdv1);
        EXPECT_EQ(itens(l, 2, 502), c.itensPdv2);
        EXPECT_EQ(contarFinanceiro(l, 1, 501)[0], c.fluxoPdv1);
        EXPECT_EQ(contarFinanceiro(l, 2, 502)[0], c.fluxoPdv2);
        // Each item left keeps its unit out of stock, so the stock equals minus the items left.
        EXPECT_EQ(estoque(l), -(c.itensPdv1 + c.itensPdv2));
        EXPECT_TRUE(l.porta.ocorrencias.isEmpty()) << ocorrenciasTexto(l).toStdString();
    }
}

TEST(CancelamentosDia, ErroViraUmaLinhaDoMemoETerminalSoNumero)
{
    DRAVO_EXIGE_BANCOS();
    LojaVendas l;
    l.item(1, kDia, 1, 501);
    financeiro(l, 1, 501);
    QStringList instrucoes;
    // Every statement text run on gst is recorded, so a test can show none ran.
    l.s().DM.gst().aoExecutar = [&](const QString& sql) { instrucoes << sql; };
    Cancelamentos canc(l.s());
    // The header CancelamentoVenda writes, with the terminal text filled in as given.
    const QString cabeca = QStringLiteral("Data: 15/07/2024PDV: %1, Erro no cancelamento de venda no retaguarda: ");

    // A terminal that is not a number never reaches a statement.
    for (const QString& pdv : {QStringLiteral("1 OR 1=1"), QStringLiteral("1); DELETE FROM TAB_FLUXO; --"),
                               QStringLiteral("abc"), QString()}) {
        // Each non-numeric terminal, the empty one included, gives one memo line with the header
        // and runs no statement.
        SCOPED_TRACE(pdv.toStdString());
        QStringList memo;
        instrucoes.clear();
        canc.CancelamentoVenda(pdv, kDia, LojaPraxal(1), true, [&](const QString& t) { memo << t; });
        ASSERT_EQ(memo.size(), 1);
        EXPECT_TRUE(memo.first().startsWith(cabeca.arg(pdv))) << memo.first().toStdString();
        EXPECT_TRUE(instrucoes.isEmpty()) << instrucoes.join(QStringLiteral(" | ")).toStdString();
    }
    // No routine was recorded across the four attempts.
    EXPECT_TRUE(chamadas(l).isEmpty());

    // A routine refused by the back office: one line, what ran before it stays, nothing after it runs.
    l.executar(l.bo(), QStringLiteral("INSERT INTO TST_FALHA_PROGRAMADA (NOM_TABELA, TIPO_FALHA) VALUES "
                                      "('DELETE TAB_PRODUTO_PDV', 'ERRO')"));
    QStringList memo;
    // The failing delete of TAB_PRODUTO_PDV falls within STP_LEITURA_VDA_CANCELA's run: the three
    // routines before it are recorded, it is not.
    canc.CancelamentoVenda(QStringLiteral("1"), kDia, LojaPraxal(1), true, [&](const QString& t) { memo << t; });
    ASSERT_EQ(memo.size(), 1);
    EXPECT_TRUE(memo.first().startsWith(cabeca.arg(QStringLiteral("1")))) << memo.first().toStdString();
    EXPECT_TRUE(memo.first().contains(QLatin1String("Falha programada"))) << memo.first().toStdString();
    EXPECT_EQ(chamadas(l), (QStringList{QStringLiteral("STP_LEITURA_VDA_CANC_TOTAL"),
                                        QStringLiteral("STP_LEITURA_VDA_CANC_TEMP"), QStringLiteral("STP_AJU_VDA_ANO")}));
    // The item and its finance stay, since STP_DELETA_FINANCEIRO never runs after the failure.
    EXPECT_EQ(itens(l, 1, 501), 1);
    EXPECT_EQ(contarFinanceiro(l, 1, 501)[0], 1);
    EXPECT_TRUE(l.porta.ocorrencias.isEmpty()) << ocorrenciasTexto(l).toStdString();
    // The hook is cleared because it captures the local instrucoes by reference.
    l.s().DM.gst().aoExecutar = nullptr;
}

// ---------------------------------------------------------------------------------
// Sweep of unfinished cancellations
// ---------------------------------------------------------------------------------

TEST(CancelamentosVarredura, AgendaOCupomCanceladoUmaVez)
{
    DRAVO_EXIGE_BANCOS();
    LojaVendas l;
    // Cancelling receipts read, sale not finished on the terminal; the back office has
    // items under the cancelling receipt's own number.
    cupomFrente(l, 1, 601, 1, 12, 600, 0);
    // Receipt 601 is read, of type 12, cancels 600 and is not finished, and its items sit under
    // its own number, so the sweep schedules 600.
    l.item(1, kDia, 1, 601);
    // What schedules nothing: no items, cupcancel 0, finished, unread, not a
    // cancellation, another day.
    cupomFrente(l, 1, 611, 1, 12, 610, 0);
    // Each receipt below breaks one condition: 611 has no items, 621 has cupcancel 0, 631 is
    // finished, 641 is unread, 651 has type 1 and 661 is from the day before.
    cupomFrente(l, 1, 621, 1, 12, 0, 0);
    l.item(1, kDia, 1, 621);
    cupomFrente(l, 1, 631, 1, 12, 630, 1);
    l.item(1, kDia, 1, 631);
    cupomFrente(l, 1, 641, 0, 12, 640, 0);
    l.item(1, kDia, 1, 641);
    cupomFrente(l, 1, 651, 1, 1, 650, 0);
    l.item(1, kDia, 1, 651);
    cupomFrente(l, 1, 661, 1, 12, 660, 0, kDia.addDays(-1));
    l.item(1, kDia.addDays(-1), 1, 661);

    // Scheduled rows as store/terminal/receipt/day/type/done. The inclusion time is only required
    // to be valid, since it is not compared.
    auto agendados = [&]() {
        QStringList r;
        QSqlQuery q(l.bo());
        q.exec(QStringLiteral("SELECT COD_LOJA, NUM_PDV, NUM_CUPOM, DTA_CUPOM, TIPO_REPROC, FLG_CONCLUIDO, DTA_INCLUSAO "
                              "FROM TAB_FRENTE_REPROC ORDER BY COD_REPROC"));
        while (q.next()) {
            r << QStringLiteral("%1/%2/%3/%4/%5/%6")
                     .arg(q.value(0).toInt())
                     .arg(q.value(1).toInt())
                     .arg(q.value(2).toInt())
                     .arg(q.value(3).toDate().toString(Qt::ISODate))
                     .arg(q.value(4).toInt())
                     .arg(q.value(5).toString().trimmed());
            EXPECT_TRUE(q.value(6).toDateTime().isValid());
        }
        return r;
    };

    Cancelamentos canc(l.s());
    // The cancelled receipt 600 is scheduled, not 601, with type 1 and not done.
    canc.ReprocessaCancelamento(LojaPraxal(1), QDateTime(kDia, QTime(18, 45, 10)));
    const QString agenda = QStringLiteral("1/1/600/2024-07-15/1/N");
    EXPECT_EQ(agendados(), QStringList{agenda});

    // Pending: not again.
    canc.ReprocessaCancelamento(LojaPraxal(1), QDateTime(kDia, QTime(23, 59)));
    EXPECT_EQ(agendados(), QStringList{agenda});
    EXPECT_TRUE(existeAgendamentoCupom(l.s(), kDia, LojaPraxal(1), 1, 600));
    // The lookup matches terminal and day as well as receipt.
    EXPECT_FALSE(existeAgendamentoCupom(l.s(), kDia, LojaPraxal(1), 2, 600));
    EXPECT_FALSE(existeAgendamentoCupom(l.s(), kDia.addDays(1), LojaPraxal(1), 1, 600));

    // Done: a later sweep may ask for it again.
    l.executar(l.bo(), QStringLiteral("UPDATE TAB_FRENTE_REPROC SET FLG_CONCLUIDO = 'S'"));
    EXPECT_FALSE(existeAgendamentoCupom(l.s(), kDia, LojaPraxal(1), 1, 600));
    // Once the first is done a new pending row is added. ORDER BY COD_REPROC puts the older, done
    // row first.
    canc.ReprocessaCancelamento(LojaPraxal(1), QDateTime(kDia, QTime(0, 0)));
    EXPECT_EQ(agendados(), (QStringList{QStringLiteral("1/1/600/2024-07-15/1/S"), agenda}));
    EXPECT_TRUE(l.porta.ocorrencias.isEmpty()) << ocorrenciasTexto(l).toStdString();
}
