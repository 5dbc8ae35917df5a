// The point-of-sale schemas: what the service reads is there, under the exact table
// names, and the older movement schema becomes the current one after the service's
// preparation.

#include "support.h"

#include <QRegularExpression>
#include <QSqlQuery>

using namespace dravo::testdb;
using namespace dravo::testdb::test;

namespace {

// Describes one column as information_schema reports it. The defaulted == compares all four
// fields, so the comparison in the upgrade test fails on any difference in position, type,
// nullability or default.
struct ColumnInfo {
    // ORDINAL_POSITION from the server, starting at 1. It stays 0 only when a lookup misses and
    // QMap::value() returns a default-constructed ColumnInfo.
    int position = 0;
    QString type;
    // The IS_NULLABLE text, "YES" or "NO", compared as a string below.
    QString nullable;
    // The default as text. The COALESCE in columnsOf turns a column with no default into the
    // literal '(none)', so every column yields a comparable string instead of a null.
    QString defaultValue;
    bool operator==(const ColumnInfo&) const = default;
};

// table (exact name) -> column (lower case) -> description, read from the server.
QMap<QString, QMap<QString, ColumnInfo>> columnsOf(QSqlDatabase& db)
{
    // The outer key keeps the table name's exact case. The inner key is lower-cased so lookups
    // match whatever case the schema declared, e.g. "FlagFimCupom" is found as "flagfimcupom".
    QMap<QString, QMap<QString, ColumnInfo>> out;
    // DATABASE() limits the read to the database the given connection uses, so each database of a
    // Pos is read through its own connection. Row fields come in SELECT order: table, column,
    // position, type, nullability, default.
    const auto all = rows(db, QStringLiteral("SELECT TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION, COLUMN_TYPE, "
                                             "IS_NULLABLE, COALESCE(COLUMN_DEFAULT, '(none)') "
                                             "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE()"));
    // Fields are taken by index 0 to 5 in the SELECT order. The inner map ends up sorted by
    // lower-case column name, not by position; position is kept only as data.
    for (const QVariantList& r : all)
        out[r[0].toString()][r[1].toString().toLower()] =
            ColumnInfo{r[2].toInt(), r[3].toString(), r[4].toString(), r[5].toString()};
    return out;
}

// Tables that receive the lvretaguarda marker column. The first test checks the marker's shape in
// the current schema, and the second checks that the older schema lacks it and that the service's
// ALTERs add it.
const QStringList kMarkerTables = {
    QStringLiteral("cupom"),        QStringLiteral("fpagtoCupom"),    QStringLiteral("resumoecf"),
    QStringLiteral("ecf"),          QStringLiteral("aberturas"),      QStringLiteral("fechamentos"),
    QStringLiteral("itemRetirada"), QStringLiteral("receb_diversos"), QStringLiteral("cupom_suprimentos"),
    QStringLiteral("contravale"),   QStringLiteral("nfce")};

// Pairs of (table, column) whose money type is decimal(9,2) in the older schema and double in the
// current one. Column names keep their written case here and are lower-cased at each lookup.
const QList<std::pair<QString, QString>> kWidenedMoney = {
    {QStringLiteral("fpagtoCupom"), QStringLiteral("Valor")},  {QStringLiteral("cupom"), QStringLiteral("troco")},
    {QStringLiteral("contravale"), QStringLiteral("valor")},   {QStringLiteral("titulos"), QStringLiteral("valor")},
    {QStringLiteral("titulos"), QStringLiteral("juros")},      {QStringLiteral("titulos"), QStringLiteral("valorrecebido")}};

// Columns the service and the viewer read or write, per table.
const QMap<QString, QString> kMovementColumns = {
    {QStringLiteral("cupom"),
     QStringLiteral("nroloja pdv dataproc nrocupom codigocliente lv total troco tipooperacao cupcancel FlagFimCupom "
                    "FlagEstorno CgcCliente codVendedor operador HoraMinSeg horafim horaminsegtotal lvretaguarda")},
    {QStringLiteral("itens"),
     QStringLiteral("nroloja pdv dataproc nrocupom item codigo codinterno barras quantidade valor valororiginal "
                    "valorunitario valordesc acrescimo tributaca vendedor horaminseg JuroCartao JuroCheque Estornado")},
    {QStringLiteral("fpagtoCupom"),
     QStringLiteral("nroloja pdv dataproc nrocupom sequencia codfpagto valor troco lvretaguarda")},
    {QStringLiteral("cheques"),
     QStringLiteral("nroloja pdv dataproc nrocupom seqfpagto banco agencia conta nrocheque cmc7 CpfCgc datadep "
                    "supervisor")},
    {QStringLiteral("regtef"),
     QStringLiteral("nroloja pdv DataProc nrocupom seqfpagtos codbandeira codrede rede codestabelecimento nrocartao "
                    "nsuhost nsutrans nsutransorig parcelas supervisor")},
    {QStringLiteral("convenio"),
     QStringLiteral("nroloja pdv dataproc nrocupom seqfpagtos codconvenio cpfcliente numparcelas valorparcela "
                    "dataVencimento")},
    {QStringLiteral("crediario"), QStringLiteral("nroloja pdv dataproc nrocupom dataVencimento")},
    {QStringLiteral("itemtroca"),
     QStringLiteral("nroloja pdv dataproc nrocupom pdv_origem cupom_origem data_origem")},
    {QStringLiteral("nfce"),
     QStringLiteral("nroloja PDV DataProc NroCupom numero_nfe chave_nfe protocolo_nfe vPIS vCOFINS Status "
                    "dthr_emit_nfe LV lvretaguarda")},
    {QStringLiteral("ecf"),
     QStringLiteral("nroloja Pdv dataproc Reducoes Oper_Inicial Oper_final GtInicial GtFinal CancelFinal DescFinal "
                    "SubsTrib Isentas reinicios HoraMinSeg lvretaguarda")},
    {QStringLiteral("tribecf"), QStringLiteral("nroloja pdv dataproc codtrib valor")},
    {QStringLiteral("resumoecf"), QStringLiteral("nroloja lvretaguarda")},
    {QStringLiteral("aberturas"),
     QStringLiteral("nroloja Pdv DataProc NumAbertura Operador DinInicial HoraMinSeg nrocupom lvretaguarda")},
    {QStringLiteral("fechamentos"),
     QStringLiteral("nroloja Pdv DataProc NumAbertura Operador HoraMinSeg nrocupom lvretaguarda")},
    {QStringLiteral("retiradas"), QStringLiteral("nroloja Pdv dataproc NroRetirada Operador HoraMinSeg nrocupom")},
    {QStringLiteral("itemRetirada"), QStringLiteral("nroloja Pdv DataProc NroRetirada CodFpagto Valor lvretaguarda")},
    {QStringLiteral("cupom_suprimentos"),
     QStringLiteral("nroloja pdv DataProc nrocupom item operador valor lvretaguarda")},
    {QStringLiteral("contravale"),
     QStringLiteral("nroloja pdv dataproc nrocupom operador horaminseg valor lvretaguarda")},
    {QStringLiteral("receb_diversos"),
     QStringLiteral("nroloja Pdv dataproc NroCupom Item codcliente barras Valor valor_doc desconto dtvencimento "
                    "codreceb confirmada lvretaguarda")},
    {QStringLiteral("titulos"), QStringLiteral("codcliente nrodocumento dtemissao valor juros valorrecebido status")},
    {QStringLiteral("pocket_pedidos"), QStringLiteral("nroloja pdv nrocupom datavenda codigo_comanda")},
};

// Same format as kMovementColumns, one space-separated column list per exact table name, but
// checked against the control database.
const QMap<QString, QString> kControlColumns = {
    {QStringLiteral("pf_loja"), QStringLiteral("nroloja cgc razao nome_fantasia versao")},
    {QStringLiteral("tributacoes"), QStringLiteral("codigo percentual sittrib Identificacao")},
    {QStringLiteral("converteTributacao"), QStringLiteral("nroloja tributacao codTrib tiporetag")},
    {QStringLiteral("meiospagto"), QStringLiteral("codigo referencia contravale")},
};

// For each expected table, requires the table under its exact name and then every listed column by
// its lower-cased name. An ASSERT failure returns from this helper only, so a missing table also
// leaves the later tables unchecked while the calling test goes on.
void expectColumns(const QMap<QString, QMap<QString, ColumnInfo>>& actual, const QMap<QString, QString>& expected)
{
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // Labels every failure below with the table being checked.
        SCOPED_TRACE(it.key().toStdString());
        ASSERT_TRUE(actual.contains(it.key())) << "table missing (names are case-sensitive)";
        // The lists above keep exactly one space between names, which this split relies on to
        // produce one column name per piece.
        for (const QString& column : it.value().split(QLatin1Char(' ')))
            EXPECT_TRUE(actual[it.key()].contains(column.toLower())) << "column " << column.toStdString();
    }
}

// Runs a statement with every named parameter bound to null: it must be valid for the
// schema (every table and column it names exists).
void expectRuns(QSqlDatabase& db, const QString& sql)
{
    // A failing prepare ends this helper through the ASSERT and reports the statement with the
    // driver's error text, so exec is reached only for a prepared statement.
    QSqlQuery q(db);
    ASSERT_TRUE(q.prepare(sql)) << sql.toStdString() << "\n" << errorText(q.lastError()).toStdString();
    // Captures each :name placeholder without its colon, e.g. ":nroloja", ":PDATA" or "=:pLOJA"
    // with no space before it. Being static, the pattern is built once for all calls.
    static const QRegularExpression param(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    auto it = param.globalMatch(sql);
    // Every occurrence is bound to a null QVariant, and a repeated name is simply bound again.
    // Comparisons with a bound null are never true, so the parameterised updates change no rows
    // and the selects return none.
    while (it.hasNext())
        q.bindValue(QLatin1Char(':') + it.next().captured(1), QVariant());
    // Only success of the run is checked; result rows are never read.
    EXPECT_TRUE(q.exec()) << sql.toStdString() << "\n" << errorText(q.lastError()).toStdString();
}

}  // namespace

// Checks the two databases of a fresh Pos: the expected tables and columns, the marker and money
// column shapes, key column types, and that the service's and viewer's statements prepare and run
// unchanged.
TEST(PosSchema, CurrentDatabasesHoldWhatTheServiceReads)
{
    DRAVO_REQUIRE_SERVERS();
    Pos pos;
    // Read once and reused for the marker, money and key checks below.
    const auto movement = columnsOf(pos.movimento());
    expectColumns(movement, kMovementColumns);
    expectColumns(columnsOf(pos.controle()), kControlColumns);

    // For each marker table, lvretaguarda must be tinyint(1), NOT NULL, default 0, and placed
    // directly after nroloja.
    for (const QString& table : kMarkerTables) {
        SCOPED_TRACE(table.toStdString());
        // On a missing table or column, value() yields a default ColumnInfo with an empty type and
        // position 0, so the EXPECTs below fail with readable values instead of crashing.
        const ColumnInfo marker = movement[table].value(QStringLiteral("lvretaguarda"));
        EXPECT_EQ(marker.type, QStringLiteral("tinyint(1)"));
        EXPECT_EQ(marker.nullable, QStringLiteral("NO"));
        EXPECT_EQ(marker.defaultValue, QStringLiteral("0"));
        // E.g. nroloja at ordinal position 1 requires the marker at position 2.
        EXPECT_EQ(marker.position, movement[table].value(QStringLiteral("nroloja")).position + 1)
            << "the marker follows nroloja";
    }
    // Columns are lower-cased because the inner maps are keyed that way; fpagtoCupom's "Valor" is
    // looked up as "valor".
    for (const auto& [table, column] : kWidenedMoney)
        EXPECT_EQ(movement[table].value(column.toLower()).type, QStringLiteral("double")) << table.toStdString();
    // Keys as the point of sale writes them.
    EXPECT_EQ(movement[QStringLiteral("cupom")].value(QStringLiteral("pdv")).type, QStringLiteral("char(3)"));
    // The keys are written exactly as the point of sale writes them: pdv as char(3), nrocupom as
    // varchar(6) and dataproc as a date.
    EXPECT_EQ(movement[QStringLiteral("cupom")].value(QStringLiteral("nrocupom")).type, QStringLiteral("varchar(6)"));
    EXPECT_EQ(movement[QStringLiteral("cupom")].value(QStringLiteral("dataproc")).type, QStringLiteral("date"));
    EXPECT_EQ(movement[QStringLiteral("nfce")].value(QStringLiteral("chave_nfe")).type, QStringLiteral("varchar(44)"));

    // Statements of the service and the viewer, as they are written, run on the schema.
    const QStringList movementStatements = {
        QStringLiteral(
            "select cupom.codigocliente, cupom.nroloja, cupom.nrocupom, cupom.pdv, cupom.lv, cupom.total, "
            "cupom.dataproc, cupom.lvretaguarda, cupom.tipooperacao, cupom.cupcancel, nfce.protocolo_nfe as "
            "NUM_FAB_SAT, CAST(nfce.numero_nfe as char(20)) numero_nfe, nfce.chave_nfe, CAST(nfce.vpis as CHAR(10)) "
            "as vpis, CAST(nfce.vcofins as CHAR(10)) as vcofins, CAST(coalesce(nfce.Status,0) as CHAR(2)) as "
            "STATUS_CFE from cupom left join (SELECT nroloja, DataProc, Pdv, NroCupom, numero_nfe FROM nfce where "
            "chave_nfe is not null GROUP BY nroloja, DataProc, Pdv, NroCupom, numero_nfe) nfce_ult_chave on "
            "(cupom.nroloja = nfce_ult_chave.nroloja and cupom.dataproc = nfce_ult_chave.DataProc and cupom.pdv = "
            "nfce_ult_chave.PDV and cupom.nrocupom = nfce_ult_chave.nrocupom) left join nfce on "
            "(nfce_ult_chave.nroloja = nfce.nroloja and nfce_ult_chave.dataproc = nfce.DataProc and "
            "nfce_ult_chave.pdv = nfce.PDV and nfce_ult_chave.nrocupom = nfce.nrocupom and nfce_ult_chave.numero_nfe "
            "= nfce.numero_nfe) where cupom.lvretaguarda = 0 and ((cupom.FlagFimCupom = 1) or (cupom.FlagFimCupom = "
            "0 and cupom.FlagEstorno = 1 and cupom.tipooperacao = 1 AND nfce.chave_nfe IS NOT NULL) or "
            "(cupom.FlagFimCupom = 0 and cupom.FlagEstorno = 0 and cupom.tipooperacao = 12 AND nfce.chave_nfe IS NOT "
            "NULL)) and cupom.nroloja = 1 and cupom.nroloja <> 100 and cupom.dataproc <= curdate() order by "
            "cupom.dataproc, cupom.nrocupom LIMIT 100"),
        QStringLiteral("select itemRetirada.nroloja, itemRetirada.Pdv, itemRetirada.NroRetirada, itemRetirada.CodFpagto, "
                       "itemRetirada.Valor, itemRetirada.DataProc, retiradas.Operador, retiradas.HoraMinSeg AS "
                       "HoraMinSeg, retiradas.nrocupom from itemRetirada inner join retiradas on "
                       "(itemRetirada.NroRetirada = retiradas.NroRetirada and itemRetirada.nroloja = retiradas.nroloja "
                       "and itemRetirada.Pdv = retiradas.Pdv and itemRetirada.dataproc = retiradas.dataproc) where "
                       "itemRetirada.nroloja = :nroloja and itemRetirada.lvretaguarda = 0"),
        QStringLiteral("SELECT nroloja AS COD_LOJA, pdv AS NUM_PDV, horaminseg AS HORA_MIN_SEG, operador AS "
                       "COD_OPERADOR, valor AS VAL_TOTAL, nrocupom AS NUM_CUPOM_FISCAL, dataproc AS DTA_SAIDA FROM "
                       "contravale WHERE lvretaguarda = 0 and nroloja = :nroloja"),
        QStringLiteral("update fpagtoCupom set fpagtoCupom.lvretaguarda = 1 where fpagtoCupom.nroloja = :codloja and "
                       "fpagtoCupom.nrocupom = :nrocupom and fpagtoCupom.pdv = :pdv and fpagtoCupom.dataproc = "
                       ":dataproc"),
        QStringLiteral("UPDATE nfce SET nfce.lv = 0 , nfce.lvretaguarda = 0 WHERE dataproc = :DataProc AND nroloja = "
                       ":CodLoja AND Pdv = :Pdv AND nrocupom = :cupom"),
        QStringLiteral("select CAST(coalesce(COUNT(*),0) as DECIMAL) as QUANT from cupom where cupom.lvretaguarda = 0 "
                       "and cupom.FlagFimCupom = 1 and cupom.nroloja = :PLOJA and cupom.pdv = :PPDV and cupom.dataproc "
                       "= :PDATA"),
        QStringLiteral("SELECT ecf.nroloja AS cod_loja, ecf.dataproc AS dta_lancamento, ecf.Pdv AS num_pdv, "
                       "ecf.Reducoes AS num_reducao_z, ecf.Oper_Inicial AS num_cup_inicial, ecf.Oper_final AS "
                       "num_cup_final, ecf.GtInicial AS val_gt_inicial, ecf.GtFinal AS val_gt_final, ecf.GtFinal - "
                       "ecf.GtInicial AS val_venda_bruta, ecf.CancelFinal AS val_cancelamto, ecf.DescFinal AS "
                       "val_descontos, ecf.SubsTrib AS val_substituicao, ecf.Isentas AS val_isento, ecf.lvretaguarda "
                       "AS lvretaguarda, ecf.reinicios AS num_cro FROM ecf WHERE ecf.lvretaguarda = 0 and "
                       "ecf.dataproc > '0000-00-00' and ecf.nroloja = 1 and ecf.nroloja <> 100 and date_add( "
                       "CAST(CONCAT_WS(' ',ecf.dataproc,ecf.HoraMinSeg) as DATETIME) , interval 10 minute) <= now() "
                       "ORDER BY ecf.Dataproc"),
        QStringLiteral("SELECT tribecf.codtrib AS tipo_finalizadora, tribecf.valor FROM tribecf WHERE tribecf.nroloja "
                       "= :codloja AND tribecf.dataproc = :dataproc AND tribecf.pdv = :pdv AND tribecf.codtrib = "
                       ":tipofinalizadora"),
        QStringLiteral("select codigo_comanda from pocket_pedidos where nrocupom = 1234 and datavenda = '2024-07-01' "
                       "and pdv = 3 and nroloja = 1"),
        QStringLiteral("SELECT nrocupom AS NUM_CUPOM_FISCAL, cupom_origem AS NUM_CUPOM_ORIGEM FROM itemtroca WHERE "
                       "nrocupom = 1 and pdv = 1 and nroloja = 1 and dataproc = '2024-07-01' group by nrocupom, "
                       "cupom_origem"),
        QStringLiteral("select dataVencimento from crediario where nroloja =:pLOJA and pdv =:pPDV and nrocupom "
                       "=:pCUPOM and dataproc =:pDATA"),
        QStringLiteral("update receb_diversos set lvretaguarda = 1 where nroloja = :n and Pdv = :p and NroCupom = :c "
                       "and dataproc = :d and Item = :i"),
        QStringLiteral("update itemRetirada set lvretaguarda = 1 where nroloja = :nroloja and Pdv = :Pdv and CodFpagto "
                       "= :CodFpagto and DataProc = :DataProc and NroRetirada = :NroRetirada"),
        QStringLiteral("select round(((coalesce(ecf.GtFinal,0) - coalesce(ecf.GtInicial,0))/100) - "
                       "((coalesce(ecf.CancelFinal,0) + coalesce(ecf.DescFinal,0))/100),2) as VAL_MAPA, ecf.Pdv from "
                       "ecf where ecf.dataproc = :PDATA and ecf.nroloja = :PLOJA group by ecf.Pdv"),
    };
    // Each statement is run against the movement database with its parameters bound to null, so
    // only the validity of its table and column names is tested.
    for (const QString& sql : movementStatements)
        expectRuns(pos.movimento(), sql);

    // These statements name only control tables and run on the control database of the same Pos.
    const QStringList controlStatements = {
        QStringLiteral("select referencia from meiospagto where codigo = :codigo"),
        QStringLiteral("select contravale as contraVale from meiospagto where referencia = :codigo"),
        QStringLiteral("select coalesce(versao,0) as VERSAO from pf_loja"),
        QStringLiteral("select converteTributacao.codTrib as COD_TRIBUTACAO, tributacoes.percentual as VAL_ICMS, "
                       "tributacoes.Identificacao from converteTributacao join tributacoes on "
                       "converteTributacao.tributacao = tributacoes.codigo where converteTributacao.tiporetag = 16 "
                       "and converteTributacao.nroloja = :n"),
    };
    for (const QString& sql : controlStatements)
        expectRuns(pos.controle(), sql);
}

// Applies the service's start-up statements to the older movement schema and then requires every
// column to match the current schema in position, type, nullability and default.
TEST(PosSchema, OlderMovementBecomesCurrentAfterTheServicePreparation)
{
    DRAVO_REQUIRE_SERVERS();
    Pos current;
    // The assertions below expect this movement schema to lack the marker columns and to hold the
    // money columns as decimal(9,2).
    Pos legacy(true);
    auto before = columnsOf(legacy.movimento());
    const auto expected = columnsOf(current.movimento());
    // QMap keys come out sorted, so equal key lists mean the same set of table names with the same
    // case.
    ASSERT_EQ(before.keys(), expected.keys()) << "both schemas have the same tables";

    for (const QString& table : kMarkerTables)
        EXPECT_FALSE(before[table].contains(QStringLiteral("lvretaguarda"))) << table.toStdString();
    for (const auto& [table, column] : kWidenedMoney)
        EXPECT_EQ(before[table].value(column.toLower()).type, QStringLiteral("decimal(9,2)")) << table.toStdString();

    // The preparation the service runs at start, statement by statement as it sends them.
    for (const QString& table : kMarkerTables) {
        // DESCRIBE with a column name returns a row only when that column exists. Getting no row
        // confirms the marker is absent before the ALTER adds it, which is the order the service
        // uses.
        QSqlQuery describe(legacy.movimento());
        ASSERT_TRUE(describe.exec(QStringLiteral("DESCRIBE %1 lvretaguarda").arg(table)));
        EXPECT_FALSE(describe.next());
        // AFTER `nroloja` shifts every later column's ordinal position by one. The current
        // schema's positions already include that shift, so the position comparison below holds
        // only if the marker lands in exactly this place.
        exec(legacy.movimento(),
             QStringLiteral("ALTER TABLE `%1` ADD `lvretaguarda` TINYINT( 1 ) DEFAULT '0' NOT NULL AFTER `nroloja`")
                 .arg(table));
    }
    // CHANGE repeats the column name, so the name stays and only the type changes, to double(9,2).
    for (const auto& [table, column] : kWidenedMoney)
        exec(legacy.movimento(), QStringLiteral("ALTER TABLE %1 CHANGE %2 %2 double(9,2)").arg(table, column));

    // Read after every ALTER so the comparison sees the upgraded schema.
    auto after = columnsOf(legacy.movimento());
    // The upgraded columns report double(9,2), while the current schema reports plain double.
    // Stripping the precision before comparing makes, for example, titulos.juros read as double.
    for (auto& table : after)
        for (ColumnInfo& c : table)
            c.type.replace(QStringLiteral("double(9,2)"), QStringLiteral("double"));
    // Table sets are already equal by the ASSERT above, so iterating the expected keys covers
    // every table.
    for (const QString& table : expected.keys()) {
        SCOPED_TRACE(table.toStdString());
        // Column name sets must be equal, so a column present on one side only fails here even
        // before the per-column comparison.
        EXPECT_EQ(after[table].keys(), expected[table].keys());
        for (const QString& column : expected[table].keys()) {
            const ColumnInfo a = after[table].value(column);
            const ColumnInfo e = expected[table].value(column);
            // On a mismatch, both descriptions are printed field by field as position, type,
            // nullability, default.
            EXPECT_TRUE(a == e) << column.toStdString() << ": " << a.position << " " << a.type.toStdString() << " "
                                << a.nullable.toStdString() << " " << a.defaultValue.toStdString() << " vs "
                                << e.position << " " << e.type.toStdString() << " " << e.nullable.toStdString()
                                << " " << e.defaultValue.toStdString();
        }
    }
}

// Two createPosDatabases calls with the same prefix must yield four distinct database names, and
// dropPosDatabases must remove both pairs from the server.
TEST(PosSchema, EachCallGetsItsOwnDatabasesAndDropRemovesThem)
{
    DRAVO_REQUIRE_SERVERS();
    const MariaDbServer server = MariaDbServer::fromEnvironment();
    // The same prefix is passed twice on purpose, so distinct names cannot come from the prefix
    // alone.
    const PosDatabases a = createPosDatabases(server, QStringLiteral("Único-Prefixo"));
    const PosDatabases b = createPosDatabases(server, QStringLiteral("Único-Prefixo"));
    const QStringList names{a.movimento, a.controle, b.movimento, b.controle};
    // The set of the four names has size 4 only if no two are equal.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 4);

    // A separate connection used only to query information_schema.SCHEMATA for the four names.
    ScopedConnection admin(openMariaDb(server, QString(), uniqueConnectionName()));
    // Counts how many of the four databases currently exist, binding the names to the four ?
    // placeholders in order.
    auto existing = [&] {
        return scalar(admin.db(),
                      QStringLiteral("SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME IN (?, ?, ?, ?)"),
                      {a.movimento, a.controle, b.movimento, b.controle})
            .toInt();
    };
    // Before dropping, all four must exist, so the count of 0 after the drops comes from the drops
    // and not from a failed creation.
    EXPECT_EQ(existing(), 4);
    dropPosDatabases(server, a);
    dropPosDatabases(server, b);
    // Once both pairs are dropped, none of the four names is left.
    EXPECT_EQ(existing(), 0);
}
