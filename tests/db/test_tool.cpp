// dravo-db: creates the databases it is asked for (the back office also on a Firebird
// server), writes the day opening of the demo store or of the store asked for, and
// refuses bad requests with a message and a non-zero exit.

#include "support.h"

#include "common/cipher.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

using namespace dravo::testdb;
using namespace dravo::testdb::test;

#ifndef DRAVO_DB_TOOL
#error "DRAVO_DB_TOOL must name the dravo-db executable"
#endif

namespace {

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

ToolRun runTool(const QStringList& args, const QString& password = QString())
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DRAVO_DB_PASSWORD"));
    if (!password.isNull())
        env.insert(QStringLiteral("DRAVO_DB_PASSWORD"), password);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(DRAVO_DB_TOOL), args);
    if (!p.waitForFinished(120000))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

// The clear text of a store's day opening, as the service reads it (default key).
QString opening(QSqlDatabase& db, int store)
{
    return dravo::Decrypt2(scalar(db, QStringLiteral("SELECT DTA_ABRE_DIA FROM TAB_LOJA WHERE COD_LOJA = ?"), {store})
                               .toString());
}

QString today() { return QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")); }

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
    const ToolRun run = runTool({QStringLiteral("retaguarda"), file.path, QStringLiteral("--demo"), QStringLiteral("--cnpj"),
                             QStringLiteral("12.345.678/0001-95")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ScopedConnection conn(openFirebird(file, uniqueConnectionName()));
    const auto store = rows(conn.db(), QStringLiteral("SELECT DTA_ABRE_DIA, NUM_CGC FROM TAB_LOJA"));
    ASSERT_EQ(store.size(), 1);
    EXPECT_EQ(dravo::Decrypt2(store[0][0].toString()),
              QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" 07:00:00"));
    EXPECT_NE(store[0][0].toString(), dravo::Decrypt2(store[0][0].toString())) << "kept scrambled";
    EXPECT_EQ(store[0][1].toString(), QStringLiteral("12345678000195"));
    EXPECT_EQ(scalar(conn.db(), QStringLiteral("SELECT COUNT(*) FROM TAB_ENTIDADE_LOJA")).toInt(), 4);

    // Without --demo: schema only.
    FirebirdLocation empty;
    empty.path = uniqueTempPath(QStringLiteral("vazio_retaguarda.fdb"));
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
    const ToolRun first = runTool(args + QStringList{QStringLiteral("--demo")}, server.password);
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    {
        ScopedConnection ctl(openMariaDb(server, names.controle, uniqueConnectionName()));
        EXPECT_EQ(scalar(ctl.db(), QStringLiteral("SELECT COUNT(*) FROM pf_loja")).toInt(), 1);
        ScopedConnection mov(openMariaDb(server, names.movimento, uniqueConnectionName()));
        EXPECT_GT(scalar(mov.db(), QStringLiteral("SELECT COUNT(*) FROM cupom")).toInt(), 0);
    }
    const ToolRun again = runTool(args, server.password);
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains(QStringLiteral("já existe"))) << again.err.toStdString();
    const ToolRun recreated = runTool(args + QStringList{QStringLiteral("--recriar")}, server.password);
    EXPECT_EQ(recreated.exitCode, 0) << recreated.err.toStdString();
    {
        ScopedConnection mov(openMariaDb(server, names.movimento, uniqueConnectionName()));
        EXPECT_EQ(scalar(mov.db(), QStringLiteral("SELECT COUNT(*) FROM cupom")).toInt(), 0) << "recreated without demo";
    }
    dropPosDatabases(server, names);
}

TEST(Tool, RefusesBadRequestsWithAMessage)
{
    DRAVO_REQUIRE_SERVERS();
    const MariaDbServer server = MariaDbServer::fromEnvironment();
    const QString fdb = uniqueTempPath(QStringLiteral("recusado.fdb"));
    const PosDatabases names{QStringLiteral("dravo_nunca_mov"), QStringLiteral("dravo_nunca_ctl")};
    QStringList badPort = posArgs(server, names);
    badPort[4] = QStringLiteral("porta");

    struct Case {
        const char* name;
        QStringList args;
        QString password;
        int exitCode;
        QString message;
    };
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
    const QString ini = uniqueTempPath(QStringLiteral("DRAVOVEXA.ini"));
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Avancado]\nChaveCifra2=0x5A00\n");
    }
    const QString path = bo.location().path;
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
    EXPECT_EQ(opening(bo.db(), 1), before);
    EXPECT_EQ(opening(bo.db(), 2), before);

    // A given day, then today (the default), each for store 2 alone.
    ToolRun run = openDay({QStringLiteral("--data"), QStringLiteral("05/03/2025")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("Dia aberto na loja 2: 05/03/2025 07:00:00 (antes: 01/01/2024 07:00:00)")))
        << run.out.toStdString();
    EXPECT_EQ(opening(bo.db(), 2), QStringLiteral("05/03/2025 07:00:00"));
    EXPECT_NE(scalar(bo.db(), QStringLiteral("SELECT DTA_ABRE_DIA FROM TAB_LOJA WHERE COD_LOJA = 2")).toString(),
              QStringLiteral("05/03/2025 07:00:00"))
        << "kept scrambled";
    EXPECT_EQ(opening(bo.db(), 1), before);

    const QString dayBefore = today();
    run = openDay({});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(opening(bo.db(), 2) == dayBefore + QStringLiteral(" 07:00:00")
                || opening(bo.db(), 2) == today() + QStringLiteral(" 07:00:00"))
        << opening(bo.db(), 2).toStdString();

    // Going back to an earlier day is allowed, with a warning.
    run = openDay({QStringLiteral("--data"), QStringLiteral("04/03/2025")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("Aviso"))) << run.err.toStdString();
    EXPECT_EQ(opening(bo.db(), 2), QStringLiteral("04/03/2025 07:00:00"));

    // A site whose back office uses another key: the key of its DRAVOVEXA.ini.
    run = openDay({QStringLiteral("--data"), QStringLiteral("06/03/2025"), QStringLiteral("--ini"), ini});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(dravo::cifraCaracteres(
                  scalar(bo.db(), QStringLiteral("SELECT DTA_ABRE_DIA FROM TAB_LOJA WHERE COD_LOJA = 2")).toString(),
                  0x5A00),
              QStringLiteral("06/03/2025 07:00:00"));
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
    const QString colonPort = QStringLiteral("%1:%2%3").arg(server.host).arg(server.port).arg(server.path);
    const QString slashPort = QStringLiteral("%1/%2:%3").arg(server.host).arg(server.port).arg(server.path);
    const QString user = server.user;
    const QString password = server.password;

    ToolRun run = runTool({QStringLiteral("retaguarda"), colonPort, QStringLiteral("--demo"), QStringLiteral("--user"), user},
                          password);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(slashPort)) << run.out.toStdString();
    {
        ScopedConnection conn(openFirebird(server, uniqueConnectionName()));
        EXPECT_EQ(opening(conn.db(), 1), today() + QStringLiteral(" 07:00:00"));
        EXPECT_EQ(scalar(conn.db(), QStringLiteral("SELECT COUNT(*) FROM TAB_ENTIDADE_LOJA")).toInt(), 4);
    }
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
        EXPECT_FALSE(!r.password.isEmpty() && run.err.contains(r.password)) << "the password is never shown";
    }
}
