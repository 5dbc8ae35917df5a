// dravo-db: creates the databases it is asked for (the back office also on a Firebird
// server), writes the day opening of the demo store or of the store asked for, and
// refuses bad requests with a message and a non-zero exit.

#include "support.h"

#include "common/cipher.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

#include <tuple>

using namespace dravo::testdb;
using namespace dravo::testdb::test;

namespace {

// The clear text of a store's day opening, as the service reads it (default key).
QString opening(QSqlDatabase& db, int store)
{
    // Reads the stored opening and passes it through Decrypt2 to get the clear text for the
    // default key.
    return dravo::Decrypt2(scalar(db, QStringLiteral("SELECT DTA_ABRE_DIA FROM TAB_LOJA WHERE COD_LOJA = ?"), {store})
                               .toString());
}

// The same dd/MM/yyyy form the tool writes before its fixed 07:00:00 time.
QString today() { return QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")); }

// Builds the arguments of the pos command in fixed positions; index 4 is the port value, which one
// refusal overwrites. The password is never among them, since the tool refuses --password; the
// tests hand it to runTool separately.
QStringList posArgs(const MariaDbServer& s, const PosDatabases& names)
{
    return {QStringLiteral("pos"),        QStringLiteral("--host"),     s.host,
            QStringLiteral("--port"),     QString::number(s.port),      QStringLiteral("--user"),
            s.user,                       QStringLiteral("--movimento"), names.movimento,
            QStringLiteral("--controle"), names.controle};
}

}  // namespace

TEST(Tool, BackOfficeDemoOpensTodayAndTakesTheGivenCnpj)
{
    DRAVO_REQUIRE_SERVERS();
    FirebirdLocation file;
    file.path = uniqueTempPath(QStringLiteral("demo_retaguarda.fdb"));
    // The CNPJ goes in with its punctuation and is stored as the 14 digits alone.
    const ToolRun run = runTool({QStringLiteral("retaguarda"), file.path, QStringLiteral("--demo"), QStringLiteral("--cnpj"),
                             QStringLiteral("12.345.678/0001-95")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ScopedConnection conn(openFirebird(file, uniqueConnectionName()));
    const auto store = rows(conn.db(), QStringLiteral("SELECT DTA_ABRE_DIA, NUM_CGC FROM TAB_LOJA WHERE COD_LOJA = 1"));
    ASSERT_EQ(store.size(), 1);
    // The company's e-commerce store shares its CNPJ.
    EXPECT_EQ(scalar(conn.db(), QStringLiteral("SELECT COUNT(*) FROM TAB_LOJA WHERE NUM_CGC = '12345678000195'")).toInt(), 2);
    EXPECT_EQ(dravo::Decrypt2(store[0][0].toString()),
              QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" 07:00:00"));
    EXPECT_NE(store[0][0].toString(), dravo::Decrypt2(store[0][0].toString())) << "kept scrambled";
    EXPECT_EQ(store[0][1].toString(), QStringLiteral("12345678000195"));
    // The demo brings 8 entity-to-store rows.
    EXPECT_EQ(scalar(conn.db(), QStringLiteral("SELECT COUNT(*) FROM TAB_ENTIDADE_LOJA")).toInt(), 8);

    // Without --demo: schema only.
    FirebirdLocation empty;
    empty.path = uniqueTempPath(QStringLiteral("vazio_retaguarda.fdb"));
    // Without --demo the file gets the tables but no rows. That includes the procedure-call log
    // table, checked through RDB$RELATIONS.
    ASSERT_EQ(runTool({QStringLiteral("retaguarda"), empty.path}).exitCode, 0);
    ScopedConnection emptyConn(openFirebird(empty, uniqueConnectionName()));
    EXPECT_EQ(scalar(emptyConn.db(), QStringLiteral("SELECT COUNT(*) FROM TAB_LOJA")).toInt(), 0);
    EXPECT_EQ(scalar(emptyConn.db(), QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = "
                                                    "'TST_CHAMADA_PROCEDURE'"))
                  .toInt(),
              1);
}

TEST(Tool, PointOfSaleDatabasesAreCreatedOnceUnlessRecreated)
{
    DRAVO_REQUIRE_SERVERS();
    const MariaDbServer server = MariaDbServer::fromEnvironment();
    const PosDatabases names = createPosDatabases(server, QStringLiteral("ferramenta"));
    dropPosDatabases(server, names);  // free names, known to be unused

    const QStringList args = posArgs(server, names);
    // The password travels separately from the arguments. --demo also fills the movement database
    // with receipts.
    const ToolRun first = runTool(args + QStringList{QStringLiteral("--demo")}, server.password);
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    {
        // These connections exist only inside the block, for the checks it holds.
        ScopedConnection ctl(openMariaDb(server, names.controle, uniqueConnectionName()));
        EXPECT_EQ(scalar(ctl.db(), QStringLiteral("SELECT COUNT(*) FROM pf_loja")).toInt(), 1);
        ScopedConnection mov(openMariaDb(server, names.movimento, uniqueConnectionName()));
        EXPECT_GT(scalar(mov.db(), QStringLiteral("SELECT COUNT(*) FROM cupom")).toInt(), 0);
    }
    // A second run on the same names without --recriar is refused with exit 1.
    const ToolRun again = runTool(args, server.password);
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains(QStringLiteral("já existe"))) << again.err.toStdString();
    // With --recriar the run succeeds. Since --demo is absent, the cupom table comes back empty.
    const ToolRun recreated = runTool(args + QStringList{QStringLiteral("--recriar")}, server.password);
    EXPECT_EQ(recreated.exitCode, 0) << recreated.err.toStdString();
    {
        ScopedConnection mov(openMariaDb(server, names.movimento, uniqueConnectionName()));
        EXPECT_EQ(scalar(mov.db(), QStringLiteral("SELECT COUNT(*) FROM cupom")).toInt(), 0) << "recreated without demo";
    }
    dropPosDatabases(server, names);
}

// Each case runs the tool once. In the table, argument errors exit 2, and failures met while
// acting (creating the file, connecting) exit 1; every case must also print its message on stderr.
TEST(Tool, RefusesBadRequestsWithAMessage)
{
    DRAVO_REQUIRE_SERVERS();
    const MariaDbServer server = MariaDbServer::fromEnvironment();
    const QString fdb = uniqueTempPath(QStringLiteral("recusado.fdb"));
    // No case may create these names; the check at the end confirms that none of them exists.
    const PosDatabases names{QStringLiteral("dravo_nunca_mov"), QStringLiteral("dravo_nunca_ctl")};
    QStringList badPort = posArgs(server, names);
    // Index 4 is the value that follows --port.
    badPort[4] = QStringLiteral("porta");

    struct Case {
        const char* name;
        QStringList args;
        QString password;
        int exitCode;
        QString message;
    };
    // '12345678000159' swaps the last two digits of the CNPJ accepted by the demo test, so only
    // the check digits are wrong.
    const QList<Case> cases = {
        {"no command", {}, QString(), 2, QStringLiteral("Uso:")},
        {"unknown command", {QStringLiteral("restaurar")}, QString(), 2, QStringLiteral("Comando desconhecido")},
        {"no file", {QStringLiteral("retaguarda")}, QString(), 2, QStringLiteral("arquivo .fdb")},
        {"cnpj without demo", {QStringLiteral("retaguarda"), fdb, QStringLiteral("--cnpj"), QStringLiteral("12345678000195")},
         QString(), 2, QStringLiteral("--demo")},
        {"wrong check digits",
         {QStringLiteral("retaguarda"), fdb, QStringLiteral("--demo"), QStringLiteral("--cnpj"),
          QStringLiteral("12345678000159")},
         QString(), 2, QStringLiteral("CNPJ inválido")},
        {"folder that does not exist", {QStringLiteral("retaguarda"), QStringLiteral("/nao/existe/retaguarda.fdb")},
         QString(), 1, QStringLiteral("Não foi possível criar o banco Firebird")},
        {"password on the command line", posArgs(server, names) + QStringList{QStringLiteral("--password"), QStringLiteral("x")},
         QString(), 2, QStringLiteral("DRAVO_DB_PASSWORD")},
        {"missing option", {QStringLiteral("pos"), QStringLiteral("--host"), server.host}, QString(), 2,
         QStringLiteral("--port")},
        {"port that is not a number", badPort, server.password, 2, QStringLiteral("Porta inválida")},
        {"wrong password", posArgs(server, names), QStringLiteral("senha-errada"), 1,
         QStringLiteral("Não foi possível conectar ao MariaDB")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = runTool(c.args, c.password);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    }
    // The refused runs created neither the .fdb file nor any dravo_nunca schema.
    EXPECT_FALSE(QFileInfo::exists(fdb));
    ScopedConnection admin(openMariaDb(server, QString(), uniqueConnectionName()));
    EXPECT_EQ(scalar(admin.db(), QStringLiteral("SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME LIKE "
                                                "'dravo_nunca%'"))
                  .toInt(),
              0);
}

TEST(Tool, OpenDayWritesTheScrambledOpeningOfTheGivenStoreOnly)
{
    DRAVO_REQUIRE_SERVERS();
    BackOffice bo;
    const QString before = QStringLiteral("01/01/2024 07:00:00");
    for (const int store : {1, 2})
        exec(bo.db(), QStringLiteral("INSERT INTO TAB_LOJA (COD_LOJA, DES_LOJA, DTA_ABRE_DIA) VALUES (?, 'LOJA', ?)"),
             {store, dravo::Decrypt2(before)});
    // The ini sets a different cipher key, used only by the --ini run below.
    const QString ini = uniqueTempPath(QStringLiteral("DRAVOVEXA.ini"));
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Avancado]\nChaveCifra2=0x5A00\n");
    }
    const QString path = bo.location().path;
    // Every run through this helper targets store 2; extra adds the options of each step.
    const auto openDay = [&](QStringList extra) {
        return runTool(QStringList{QStringLiteral("abrir-dia"), path, QStringLiteral("--loja"), QStringLiteral("2")}
                       + extra);
    };

    // Refused: nothing is written.
    struct Refusal {
        const char* name;
        QStringList args;
        int exitCode;
        QString message;
    };
    // 31/02/2025 is not a calendar day, and an ISO date is not the dd/MM/yyyy form; both exit 2. A
    // store or file that does not exist exits 1. --user is refused for a local file.
    const QList<Refusal> refusals = {
        {"store that does not exist",
         {QStringLiteral("abrir-dia"), path, QStringLiteral("--loja"), QStringLiteral("9")}, 1,
         QStringLiteral("A loja 9 não existe")},
        {"day that does not exist", {QStringLiteral("abrir-dia"), path, QStringLiteral("--loja"), QStringLiteral("2"),
                                     QStringLiteral("--data"), QStringLiteral("31/02/2025")}, 2,
         QStringLiteral("Data inválida")},
        {"date in another format", {QStringLiteral("abrir-dia"), path, QStringLiteral("--loja"), QStringLiteral("2"),
                                    QStringLiteral("--data"), QStringLiteral("2025-03-05")}, 2,
         QStringLiteral("Data inválida")},
        {"no store", {QStringLiteral("abrir-dia"), path}, 2, QStringLiteral("--loja")},
        {"store that is not a number", {QStringLiteral("abrir-dia"), path, QStringLiteral("--loja"), QStringLiteral("x")}, 2,
         QStringLiteral("Loja inválida")},
        {"file that does not exist",
         {QStringLiteral("abrir-dia"), path + QStringLiteral(".nao"), QStringLiteral("--loja"), QStringLiteral("2")}, 1,
         QStringLiteral("não existe")},
        {"user for a file", {QStringLiteral("abrir-dia"), path, QStringLiteral("--loja"), QStringLiteral("2"),
                             QStringLiteral("--user"), QStringLiteral("SYSDBA")}, 2, QStringLiteral("--user")},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        const ToolRun run = runTool(r.args);
        EXPECT_EQ(run.exitCode, r.exitCode);
        EXPECT_TRUE(run.err.contains(r.message)) << run.err.toStdString();
    }
    // The refused runs changed neither store.
    EXPECT_EQ(opening(bo.db(), 1), before);
    EXPECT_EQ(opening(bo.db(), 2), before);

    // A given day, then today (the default), each for store 2 alone.
    ToolRun run = openDay({QStringLiteral("--data"), QStringLiteral("05/03/2025")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The output names the new opening and the previous one.
    EXPECT_TRUE(run.out.contains(QStringLiteral("Dia aberto na loja 2: 05/03/2025 07:00:00 (antes: 01/01/2024 07:00:00)")))
        << run.out.toStdString();
    EXPECT_EQ(opening(bo.db(), 2), QStringLiteral("05/03/2025 07:00:00"));
    EXPECT_NE(scalar(bo.db(), QStringLiteral("SELECT DTA_ABRE_DIA FROM TAB_LOJA WHERE COD_LOJA = 2")).toString(),
              QStringLiteral("05/03/2025 07:00:00"))
        << "kept scrambled";
    EXPECT_EQ(opening(bo.db(), 1), before);

    // today() is read both before and after the run, so the check still holds if the run crosses
    // midnight.
    const QString dayBefore = today();
    run = openDay({});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(opening(bo.db(), 2) == dayBefore + QStringLiteral(" 07:00:00")
                || opening(bo.db(), 2) == today() + QStringLiteral(" 07:00:00"))
        << opening(bo.db(), 2).toStdString();

    // Going back to an earlier day is allowed, with a warning.
    run = openDay({QStringLiteral("--data"), QStringLiteral("04/03/2025")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The warning goes to stderr while the exit code stays 0.
    EXPECT_TRUE(run.err.contains(QStringLiteral("Aviso"))) << run.err.toStdString();
    EXPECT_EQ(opening(bo.db(), 2), QStringLiteral("04/03/2025 07:00:00"));

    // A site whose back office uses another key: the key of its DRAVOVEXA.ini.
    run = openDay({QStringLiteral("--data"), QStringLiteral("06/03/2025"), QStringLiteral("--ini"), ini});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The value is read back with cifraCaracteres and the ini's key, 0x5A00, not with the default
    // key that opening() uses.
    EXPECT_EQ(dravo::cifraCaracteres(
                  scalar(bo.db(), QStringLiteral("SELECT DTA_ABRE_DIA FROM TAB_LOJA WHERE COD_LOJA = 2")).toString(),
                  0x5A00),
              QStringLiteral("06/03/2025 07:00:00"));
    // Store 1 still holds its first opening after every run.
    EXPECT_EQ(opening(bo.db(), 1), before);
}

TEST(Tool, BackOfficeOnAFirebirdServerIsCreatedOpenedAndSummarised)
{
    DRAVO_REQUIRE_SERVERS();
    FirebirdLocation server;
    server.host = qEnvironmentVariable("DRAVO_TEST_FB_HOST");
    ASSERT_FALSE(server.host.isEmpty()) << "DRAVO_TEST_FB_* are set by scripts/lib/servers.sh with the MariaDB ones";
    server.port = qEnvironmentVariableIntValue("DRAVO_TEST_FB_PORT");
    server.user = qEnvironmentVariable("DRAVO_TEST_FB_USER");
    server.password = qEnvironmentVariable("DRAVO_TEST_FB_PASSWORD");
    server.path = uniqueTempPath(QStringLiteral("ferramenta_servidor.fdb"));  // the server runs as this user
    // Two spellings of one database: host:port followed by the path, and host/port:path. The tool
    // accepts both and reports the second form, as the output check shows.
    const QString colonPort = QStringLiteral("%1:%2%3").arg(server.host).arg(server.port).arg(server.path);
    const QString slashPort = QStringLiteral("%1/%2:%3").arg(server.host).arg(server.port).arg(server.path);
    const QString user = server.user;
    const QString password = server.password;

    // --user goes with a server address; the password again travels separately.
    ToolRun run = runTool({QStringLiteral("retaguarda"), colonPort, QStringLiteral("--demo"), QStringLiteral("--user"), user},
                          password);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(slashPort)) << run.out.toStdString();
    {
        ScopedConnection conn(openFirebird(server, uniqueConnectionName()));
        EXPECT_EQ(opening(conn.db(), 1), today() + QStringLiteral(" 07:00:00"));
        EXPECT_EQ(scalar(conn.db(), QStringLiteral("SELECT COUNT(*) FROM TAB_ENTIDADE_LOJA")).toInt(), 8);
    }
    // Creating again through the other spelling is refused, so both spellings reach the same
    // database.
    run = runTool({QStringLiteral("retaguarda"), slashPort}, password);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("já existe"))) << run.err.toStdString();

    run = runTool({QStringLiteral("abrir-dia"), slashPort, QStringLiteral("--loja"), QStringLiteral("1"),
                   QStringLiteral("--data"), QStringLiteral("02/01/2025")},
                  password);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("Dia aberto na loja 1: 02/01/2025 07:00:00"))) << run.out.toStdString();
    {
        ScopedConnection conn(openFirebird(server, uniqueConnectionName()));
        EXPECT_EQ(opening(conn.db(), 1), QStringLiteral("02/01/2025 07:00:00"));
        // One stock row of -2.5 units, which the summary reports as 1 product and -2.500 units.
        exec(conn.db(), QStringLiteral("INSERT INTO TST_ESTOQUE (COD_LOJA, COD_EAN, QTD_ESTOQUE) VALUES (1, '789', -2.5)"));
    }

    run = runTool({QStringLiteral("resumo"), colonPort}, password);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("Estoque movido: 1 produtos, -2.500 unidades"))) << run.out.toStdString();

    // Recreated: the old database is gone (no store), schema in place.
    run = runTool({QStringLiteral("retaguarda"), slashPort, QStringLiteral("--recriar")}, password);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    {
        ScopedConnection conn(openFirebird(server, uniqueConnectionName()));
        EXPECT_EQ(scalar(conn.db(), QStringLiteral("SELECT COUNT(*) FROM TAB_LOJA")).toInt(), 0);
    }

    struct Refusal {
        const char* name;
        QStringList args;
        QString password;
        int exitCode;
        QString message;
    };
    // A summary needs the password. A port outside the valid range and an address with nothing
    // after the colon are argument errors (exit 2). An address without a port defaults to 3050, is
    // shown in slash form, and fails to open (exit 1).
    const QList<Refusal> refusals = {
        {"store that does not exist", {QStringLiteral("abrir-dia"), colonPort, QStringLiteral("--loja"), QStringLiteral("1")},
         password, 1, QStringLiteral("A loja 1 não existe")},
        {"no password", {QStringLiteral("resumo"), colonPort}, QString(), 2, QStringLiteral("DRAVO_DB_PASSWORD")},
        {"wrong password", {QStringLiteral("resumo"), colonPort}, QStringLiteral("senha-errada"), 1,
         QStringLiteral("Não foi possível conectar ao banco Firebird")},
        {"port that is not one", {QStringLiteral("resumo"), QStringLiteral("%1:99999%2").arg(server.host, server.path)},
         password, 2, QStringLiteral("Porta inválida")},
        {"server without a path", {QStringLiteral("resumo"), server.host + QStringLiteral(":")}, password, 2,
         QStringLiteral("Banco inválido")},
        {"no port: 3050",
         {QStringLiteral("abrir-dia"), server.host + QStringLiteral(":/nao/existe.fdb"), QStringLiteral("--loja"),
          QStringLiteral("1")},
         password, 1, server.host + QStringLiteral("/3050:/nao/existe.fdb")},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        run = runTool(r.args, r.password);
        EXPECT_EQ(run.exitCode, r.exitCode);
        EXPECT_TRUE(run.err.contains(r.message)) << run.err.toStdString();
        // An empty password is skipped because every string contains the empty string, which would
        // fail this check for no reason.
        EXPECT_FALSE(!r.password.isEmpty() && run.err.contains(r.password)) << "the password is never shown";
    }
}

TEST(Tool, SummaryShowsEachDayAndTerminalAndWhetherTheBooksAgree)
{
    DRAVO_REQUIRE_SERVERS();
    BackOffice bo;
    const QString path = bo.location().path;
    // Nothing carried yet.
    ToolRun run = runTool({QStringLiteral("resumo"), path});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // On a back office with no movement, the movement section prints (nenhum).
    EXPECT_TRUE(run.out.contains(QStringLiteral("Movimento na retaguarda, por dia e PDV:\n  (nenhum)\n")))
        << run.out.toStdString();

    exec(bo.db(), QStringLiteral("INSERT INTO TAB_LOJA (COD_LOJA, DES_LOJA) VALUES (1, 'LOJA')"));
    // Three payment entities, each with a store key: 1 cash (type 0), 2 card and 3 card in
    // instalments (type 1). The keys 01 to 03 are the finalizadora numbers printed in the summary.
    for (const auto& [codigo, nome, tipo, tecla] :
         {std::tuple{1, "DINHEIRO", 0, "01"}, {2, "CARTAO", 1, "02"}, {3, "CARTAO PARCELADO", 1, "03"}}) {
        exec(bo.db(), QStringLiteral("INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO) VALUES (?, ?, ?)"),
             {codigo, QLatin1String(nome), tipo});
        exec(bo.db(), QStringLiteral("INSERT INTO TAB_ENTIDADE_LOJA (COD_ENTIDADE, COD_LOJA, DES_TECLA) VALUES (?, 1, ?)"),
             {codigo, QLatin1String(tecla)});
    }
    const QDate dia(2025, 3, 5);
    const QDate seguinte(2025, 3, 6);
    // Items are always dated on the first day, with an 18 % ICMS rate, situation T and a base
    // equal to the value, so the next day has no items.
    const auto item = [&](int pdv, int cupom, int seq, double valor) {
        exec(bo.db(), QStringLiteral("INSERT INTO TAB_PRODUTO_PDV (COD_EAN, COD_LOJA, NUM_PDV, QTD_TOTAL_PRODUTO, "
                                     "VAL_TOTAL_PRODUTO, DTA_SAIDA, VAL_BC_ICMS, VAL_ICMS, DES_SITUACAO_TRIB, "
                                     "NUM_CUPOM_FISCAL, NUM_SEQ_ITEM) VALUES ('789', 1, ?, 1, ?, ?, ?, 18, 'T', ?, ?)"),
             {pdv, valor, dia, valor, cupom, seq});
    };
    // Writes a payment line; parcela and parcelas default to a single instalment.
    const auto pagamento = [&](const QDate& data, int pdv, int cupom, int seq, int finalizadora, int codTipo,
                               double recebido, double troco, double liquido, int parcela = 1, int parcelas = 1) {
        exec(bo.db(), QStringLiteral("INSERT INTO TAB_CUPOM_FINALIZADORA (COD_LOJA, DTA_VENDA, NUM_CUPOM_FISCAL, NUM_PDV, "
                                     "NUM_SEQ_FIN, COD_FINALIZADORA, COD_TIPO, VAL_RECEBIDO, VAL_TROCO, VAL_LIQUIDO, "
                                     "NUM_PARCELA, QTD_PARCELA) VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {data, cupom, pdv, seq, finalizadora, codTipo, recebido, troco, liquido, parcela, parcelas});
    };
    // Receivables take their entry date from the first day. leituraVenda 'N' marks a title the
    // sales did not write, which the summary leaves out.
    const auto recebivel = [&](int pdv, int cupom, int seq, int entidade, double valor, const QDate& vencimento,
                               const char* leituraVenda = "S") {
        exec(bo.db(), QStringLiteral("INSERT INTO TAB_FLUXO (COD_LOJA, TIPO_CONTA, COD_ENTIDADE, DTA_ENTRADA, "
                                     "DTA_VENCIMENTO, NUM_PDV, NUM_CUPOM_FISCAL, NUM_SEQ_FIN, VAL_PARCELA, "
                                     "FLG_LEITURA_VDA) VALUES (1, 1, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {entidade, dia, vencimento, pdv, cupom, seq, valor, QLatin1String(leituraVenda)});
    };
    const auto caixa = [&](const QDate& data, int pdv, int cupom, int seq, int tipo, const char* status, int entidade,
                           double valor) {
        exec(bo.db(), QStringLiteral("INSERT INTO TAB_CAIXA_MOV_TEMP (COD_LOJA, COD_CAIXA, DTA_MOV, COD_ENTIDADE, "
                                     "COD_TIPO, VALOR_MOV, STATUS_MOV, NUM_CUPOM_FISCAL, NUM_SEQ) VALUES "
                                     "(1, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {pdv, data, entidade, tipo, valor, QLatin1String(status), cupom, seq});
    };

    // Terminal 1 balances: 50.00 in cash (60.00 with 10.00 change), 90.00 in three
    // instalments (each row holds the whole line as net), a title of the back office's
    // own that the sales did not write, the till's day.
    item(1, 10, 1, 30);
    item(1, 10, 2, 20);
    // Terminal 1 sells 30 + 20 on receipt 10 and 90 on receipt 11: 2 receipts, 3 items, 140.00.
    item(1, 11, 1, 90);
    // Cash of receipt 10: 60 received, 10 change, 50 net.
    pagamento(dia, 1, 10, 1, 1, 3, 60, 10, 50);
    for (int p = 1; p <= 3; ++p) {
        // Each instalment row repeats the line's net of 90. The summary shows líquido 90.00 for
        // the three rows, not 270.
        pagamento(dia, 1, 11, p, 3, 3, 30, 0, 90, p, 3);
        // Due dates fall 30, 60 and 90 days after 05/03/2025: 04/04, 04/05 and 03/06/2025, so the
        // summary prints the range from the first to the last.
        recebivel(1, 11, p, 3, 30, dia.addDays(30 * p));
    }
    // FLG_LEITURA_VDA 'N' keeps this 999.99 title out of the 3 titles and 90.00 shown.
    recebivel(1, 0, 1, 2, 999.99, dia, "N");
    caixa(dia, 1, 9, 9, 24, "N", 1, 0);
    caixa(dia, 1, 1, 1, 23, "S", 1, 100);
    caixa(dia, 1, 10, 1, 3, "S", 1, 60);
    // The till balance is 100 + 60 - 10 - 0 = 150.00. The change row also makes the till side of
    // the cash check 60 - 10 = 50.
    caixa(dia, 1, 10, 99, 99, "N", 1, 10);
    // Terminal 2 misses the receivable of its card sale; its cancelled card payment
    // leaves the till's cash as it was.
    item(2, 20, 1, 25);
    // A card sale of 25.00 with no receivable of its own.
    pagamento(dia, 2, 20, 1, 2, 3, 25, 0, 25);
    // COD_TIPO 11 is listed under cancelamento. Together with the sale, the instalment payments
    // reach 25 + 12.5 = 37.50 against 12.50 of receivables, a difference of -25.00.
    pagamento(dia, 2, 21, 1, 2, 11, 12.5, 0, 12.5);
    recebivel(2, 21, 1, 2, 12.5, dia.addDays(30));
    // The cancelled card payment leaves the till through the card entity, so the cash balance
    // stays at 0.00.
    caixa(dia, 2, 21, 1, 11, "N", 2, 12.5);
    // Terminal 1's summary map (slot 0 is the 18 % rate), verified; terminal 2 has none. A
    // reprocessing request of terminal 1's card sale.
    exec(bo.db(), QStringLiteral("INSERT INTO TAB_TRIBUTACAO (COD_TRIBUTACAO, COD_TRIBUTACAO_PDV, VAL_ICMS, COD_BC_MR) "
                                 "VALUES (1, '01', 18, 0)"));
    // Slot 0 maps to the 18 % rate through COD_BC_MR 0. Its base of 140 matches the sales base,
    // and ICMS 25.20 is 18 % of 140.
    exec(bo.db(), QStringLiteral("INSERT INTO TAB_MR (COD_MR, COD_LOJA, NUM_PDV, DTA_LANCAMENTO, NUM_REDUCAO_Z, "
                                 "VAL_VENDA_BRUTA, VAL_IMPOSTO, VAL_SUBSTITUICAO, VAL_ISENTO, VAL_NAO_TRIBUT, "
                                 "VAL_BC_ICMS_0, VAL_BC_ICMS_1, FLG_CONFERIDO) VALUES (7, 1, 1, ?, 3, 140, 25.20, 0, 0, 0, "
                                 "140, 0, 'S')"),
         {dia});
    // A pending request for receipt 11, printed with zero-padded terminal and receipt numbers.
    exec(bo.db(), QStringLiteral("INSERT INTO TAB_FRENTE_REPROC (COD_LOJA, NUM_PDV, NUM_CUPOM, DTA_CUPOM, TIPO_REPROC, "
                                 "FLG_CONCLUIDO) VALUES (1, 1, 11, ?, 1, 'N')"),
         {dia});
    // The next day: a payment of a key without entity and no items; the till opened.
    pagamento(seguinte, 1, 30, 1, 9, 3, 5, 0, 5);
    // The next day's till holds only an opening of 150.00, so that day's cash balance is 150.00.
    caixa(seguinte, 1, 1, 1, 23, "S", 1, 150);

    run = runTool({QStringLiteral("resumo"), path});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Finalizadora 9 of the next day has no entity and prints as (sem entidade). With no items
    // that day, the sales check reads 0.00 - 5.00 = -5.00.
    const QString esperado = QStringLiteral(
        "Movimento na retaguarda, por dia e PDV:\n"
        "  05/03/2025 loja 1 PDV 001\n"
        "    Vendas (TAB_PRODUTO_PDV): 2 cupons, 3 itens, total 140.00, base ICMS 140.00, situações T\n"
        "      alíquota 18.00%: base 140.00, ICMS 25.20\n"
        "    Mapa resumo (TAB_MR) nº 7 (conferido): redução Z 3, venda bruta 140.00, ICMS 25.20, substituição 0.00, "
        "isento 0.00, não tributado 0.00\n"
        "      faixa 0 (18.00%): base do mapa 140.00, base das vendas 140.00: confere\n"
        "    Pagamentos (TAB_CUPOM_FINALIZADORA):\n"
        "      venda, finalizadora 01 DINHEIRO: 1 linha, 1 cupom, recebido 60.00, troco 10.00, líquido 50.00\n"
        "      venda, finalizadora 03 CARTAO PARCELADO: 3 linhas, 1 cupom, recebido 90.00, troco 0.00, líquido 90.00\n"
        "    Recebíveis (TAB_FLUXO): 3 títulos, total 90.00\n"
        "      entidade 3 CARTAO PARCELADO: 3 títulos, 90.00, vencimentos de 04/04/2025 a 03/06/2025\n"
        "    Caixa (TAB_CAIXA_MOV_TEMP):\n"
        "      23 abertura, entidade 1 DINHEIRO: entrada de 100.00 (1 movimento)\n"
        "      3 venda, entidade 1 DINHEIRO: entrada de 60.00 (1 movimento)\n"
        "      99 troco, entidade 1 DINHEIRO: saída de 10.00 (1 movimento)\n"
        "      24 fechamento, entidade 1 DINHEIRO: saída de 0.00 (1 movimento)\n"
        "      saldo em dinheiro: 150.00\n"
        "    Conferência:\n"
        "      vendas 140.00, pagamentos das vendas menos o troco 140.00: confere\n"
        "      recebíveis 90.00, pagamentos a prazo 90.00: confere\n"
        "      dinheiro das vendas 50.00, caixa (vendas menos troco) 50.00: confere\n"
        "  05/03/2025 loja 1 PDV 002\n"
        "    Vendas (TAB_PRODUTO_PDV): 1 cupom, 1 item, total 25.00, base ICMS 25.00, situações T\n"
        "      alíquota 18.00%: base 25.00, ICMS 4.50\n"
        "    Mapa resumo (TAB_MR): nenhum\n"
        "    Pagamentos (TAB_CUPOM_FINALIZADORA):\n"
        "      venda, finalizadora 02 CARTAO: 1 linha, 1 cupom, recebido 25.00, troco 0.00, líquido 25.00\n"
        "      cancelamento, finalizadora 02 CARTAO: 1 linha, 1 cupom, recebido 12.50, troco 0.00, líquido 12.50\n"
        "    Recebíveis (TAB_FLUXO): 1 título, total 12.50\n"
        "      entidade 2 CARTAO: 1 título, 12.50, vencimento 04/04/2025\n"
        "    Caixa (TAB_CAIXA_MOV_TEMP):\n"
        "      11 cancelamento, entidade 2 CARTAO: saída de 12.50 (1 movimento)\n"
        "      saldo em dinheiro: 0.00\n"
        "    Conferência:\n"
        "      vendas 25.00, pagamentos das vendas menos o troco 25.00: confere\n"
        "      recebíveis 12.50, pagamentos a prazo 37.50: diferença de -25.00\n"
        "      dinheiro das vendas 0.00, caixa (vendas menos troco) 0.00: confere\n"
        "  06/03/2025 loja 1 PDV 001\n"
        "    Vendas (TAB_PRODUTO_PDV): nenhuma\n"
        "    Mapa resumo (TAB_MR): nenhum\n"
        "    Pagamentos (TAB_CUPOM_FINALIZADORA):\n"
        "      venda, finalizadora 09 (sem entidade): 1 linha, 1 cupom, recebido 5.00, troco 0.00, líquido 5.00\n"
        "    Recebíveis (TAB_FLUXO): nenhum\n"
        "    Caixa (TAB_CAIXA_MOV_TEMP):\n"
        "      23 abertura, entidade 1 DINHEIRO: entrada de 150.00 (1 movimento)\n"
        "      saldo em dinheiro: 150.00\n"
        "    Conferência:\n"
        "      vendas 0.00, pagamentos das vendas menos o troco 5.00: diferença de -5.00\n"
        "      recebíveis 0.00, pagamentos a prazo 0.00: confere\n"
        "      dinheiro das vendas 0.00, caixa (vendas menos troco) 0.00: confere\n"
        "Recebíveis sintéticos (TAB_FLUXO, um por dia e entidade):\n"
        "  (nenhum)\n"
        "Cupons cancelados (TAB_CUPOM_CANCELADO):\n");
    // startsWith is used because the output continues past the cancelled-receipts heading.
    EXPECT_TRUE(run.out.startsWith(esperado)) << run.out.toStdString();
    // The reprocessing line pads the terminal to three digits and the receipt to six, and shows
    // the unfinished request as pendente.
    EXPECT_TRUE(run.out.contains(QStringLiteral("Reprocessos agendados (TAB_FRENTE_REPROC):\n"
                                                "  05/03/2025 PDV 001 cupom 000011 com o financeiro: pendente\n")))
        << run.out.toStdString();
}
