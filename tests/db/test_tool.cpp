// dravo-db: creates the databases it is asked for, writes the day opening of the demo
// store, and refuses bad requests with a message and a non-zero exit.

#include "support.h"

#include "common/cipher.h"

#include <QDate>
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
