// Files, names and the point-of-sale databases on MariaDB.

#include "testdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

#ifndef DRAVO_DB_DIR
#error "DRAVO_DB_DIR must name the db/ folder of the source tree"
#endif

namespace dravo::testdb {

namespace {

// Counter shared by every caller of uniqueSuffix in this process; the increment is atomic, so two
// threads never get the same value.
std::atomic<int> gCounter{0};

// Builds "<pid>_<n>_<rnd>". The process id separates processes, the pre-incremented counter
// separates calls within one process, and the low 24 random bits, written as six zero-padded hex
// digits, separate a process that gets a reused pid. For example, pid 4120 on its third call with
// random bits 0xa3f1 gives "4120_3_00a3f1".
QString uniqueSuffix()
{
    return QStringLiteral("%1_%2_%3")
        .arg(QCoreApplication::applicationPid())
        .arg(++gCounter)
        .arg(QRandomGenerator::global()->generate() & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

// Every failure in this file goes through here, so callers see only std::runtime_error carrying
// the Portuguese message.
[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

// Database names end up spliced into DROP and CREATE DATABASE text, where they cannot be bound
// values. Only 1 to 64 letters, digits, '_' and '$' are accepted, so no backtick, space or dot can
// get into the quoted name. An empty name or a 65-character name throws before any SQL is built.
QString quotedIdentifier(const QString& name)
{
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_$]{1,64}$"));
    if (!valid.match(name).hasMatch())
        fail(QStringLiteral("Nome de banco de dados inválido: \"%1\" (use letras, dígitos e _, até 64 caracteres).")
                 .arg(name));
    return QLatin1Char('`') + name + QLatin1Char('`');
}

// Runs one statement that has no bound values. The failure message carries the SQL text and both
// the server's and the driver's error text.
void exec(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        fail(QStringLiteral("Falha ao executar \"%1\": %2 %3")
                 .arg(sql, q.lastError().databaseText(), q.lastError().driverText()));
}

// The name is bound as a value rather than spliced, so it needs no quotedIdentifier check here. A
// count above zero means the schema exists.
bool databaseExists(QSqlDatabase& db, const QString& name)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = ?"));
    q.addBindValue(name);
    // Throws both when the query fails and when it returns no row, so the value read below always
    // comes from a real result.
    if (!q.exec() || !q.next())
        fail(QStringLiteral("Falha ao consultar os bancos de dados do servidor: %1").arg(q.lastError().text()));
    return q.value(0).toInt() > 0;
}

// Opens a connection of its own to the named database, under a fresh connection name. The
// ScopedConnection removes it again whether runScript returns or throws.
void runFileOn(const MariaDbServer& server, const QString& database, const QString& text)
{
    ScopedConnection conn(openMariaDb(server, database, uniqueConnectionName()));
    runScript(conn.db(), text);
}

}  // namespace

// ---------------------------------------------------------------------------------

QString dbDir()
{
    // A non-empty DRAVO_DB_DIR overrides the compiled-in folder; an empty value counts as unset.
    const QString fromEnv = qEnvironmentVariable("DRAVO_DB_DIR");
    return fromEnv.isEmpty() ? QStringLiteral(DRAVO_DB_DIR) : fromEnv;
}

QString readDbFile(const QString& relativePath)
{
    // relativePath is joined to dbDir() by QDir::filePath, which returns an absolute path
    // unchanged.
    QFile f(QDir(dbDir()).filePath(relativePath));
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(f.fileName(), f.errorString()));
    return QString::fromUtf8(f.readAll());
}

QString uniqueTempPath(const QString& name)
{
    QString dir = qEnvironmentVariable("DRAVO_TEST_TMP");
    if (dir.isEmpty())
        dir = QDir::tempPath();
    // mkpath also succeeds when the folder already exists, so only a folder that cannot be made
    // throws.
    if (!QDir().mkpath(dir))
        fail(QStringLiteral("Não foi possível criar a pasta temporária %1.").arg(dir));
    // Only the file-name part of name is kept. baseName stops at the first dot and completeSuffix
    // keeps everything after it, so "a.tar.gz" becomes "a_<suffix>.tar.gz". A name with no dot
    // gets no extension.
    const QFileInfo info(name);
    const QString suffix = info.completeSuffix();
    QString file = info.baseName() + QLatin1Char('_') + uniqueSuffix();
    if (!suffix.isEmpty())
        file += QLatin1Char('.') + suffix;
    return QDir(dir).absoluteFilePath(file);
}

QString uniqueConnectionName(const QString& prefix)
{
    // Uniqueness comes entirely from uniqueSuffix, so two calls with the same prefix still differ.
    return prefix + QLatin1Char('_') + uniqueSuffix();
}

// ---------------------------------------------------------------------------------

ScopedConnection::ScopedConnection(QSqlDatabase db) : db_(std::move(db)), name_(db_.connectionName()) {}

// db_ is reset before removeDatabase because Qt reports a connection as still in use while any
// QSqlDatabase copy of it is alive. name_ was taken from db_ at construction, so it survives the
// reset.
ScopedConnection::~ScopedConnection()
{
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
}

// ---------------------------------------------------------------------------------

MariaDbServer MariaDbServer::fromEnvironment()
{
    // The host defaults to 127.0.0.1. The port falls back to 3306 when the variable is missing or
    // is not a number. User and password may stay empty.
    MariaDbServer s;
    s.host = qEnvironmentVariable("DRAVO_TEST_MYSQL_HOST", QStringLiteral("127.0.0.1"));
    bool ok = false;
    const int port = qEnvironmentVariable("DRAVO_TEST_MYSQL_PORT").toInt(&ok);
    s.port = ok ? port : 3306;
    s.user = qEnvironmentVariable("DRAVO_TEST_MYSQL_USER");
    s.password = qEnvironmentVariable("DRAVO_TEST_MYSQL_PASSWORD");
    return s;
}

// The password is not checked, so a server reached with an empty password still counts as
// available.
bool MariaDbServer::environmentAvailable()
{
    return !qEnvironmentVariable("DRAVO_TEST_MYSQL_HOST").isEmpty() &&
           !qEnvironmentVariable("DRAVO_TEST_MYSQL_USER").isEmpty();
}

QSqlDatabase openMariaDb(const MariaDbServer& server, const QString& database, const QString& connectionName)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), connectionName);
    db.setHostName(server.host);
    db.setPort(server.port);
    db.setUserName(server.user);
    db.setPassword(server.password);
    // An empty database name opens a server-level connection; the admin connections below use this
    // for CREATE and DROP DATABASE.
    if (!database.isEmpty())
        db.setDatabaseName(database);
    // The error text is copied first. Then the handle is dropped and the name removed, so a failed
    // open leaves no registered connection behind when it throws.
    if (!db.open()) {
        const QString error = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        fail(QStringLiteral("Não foi possível conectar ao MariaDB em %1:%2%3: %4")
                 .arg(server.host)
                 .arg(server.port)
                 .arg(database.isEmpty() ? QString() : QStringLiteral(" (banco %1)").arg(database), error));
    }
    return db;
}

void createPosDatabasesNamed(const MariaDbServer& server, const PosDatabases& names, bool legacyMovement,
                             bool dropExisting)
{
    // Both names are validated and compared before any file is read or any connection opened, so a
    // bad pair throws with nothing changed on the server.
    const QString movimentoId = quotedIdentifier(names.movimento);
    const QString controleId = quotedIdentifier(names.controle);
    if (names.movimento == names.controle)
        fail(QStringLiteral("Os bancos de movimento e de controle precisam de nomes diferentes."));
    // Both schema files are read before connecting, so a missing file fails before any database
    // exists.
    const QString movimentoDdl = readDbFile(legacyMovement ? QStringLiteral("mariadb/pos_movimento_legacy.sql")
                                                           : QStringLiteral("mariadb/pos_movimento.sql"));
    const QString controleDdl = readDbFile(QStringLiteral("mariadb/pos_controle.sql"));
    {
        // This admin connection lives only inside the block. It is removed before the scripts run,
        // each script on a per-database connection of its own.
        ScopedConnection admin(openMariaDb(server, QString(), uniqueConnectionName()));
        // Every existence check runs before any CREATE. Without dropExisting, whichever name
        // exists throws before anything is dropped or created.
        for (const QString& name : {names.movimento, names.controle}) {
            if (databaseExists(admin.db(), name)) {
                if (!dropExisting)
                    fail(QStringLiteral("O banco de dados \"%1\" já existe no servidor.").arg(name));
                exec(admin.db(), QStringLiteral("DROP DATABASE %1").arg(quotedIdentifier(name)));
            }
        }
        for (const QString& id : {movimentoId, controleId})
            exec(admin.db(),
                 QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci").arg(id));
    }
    // The control schema loads before the movement schema. If a script fails, both databases stay
    // created and partly loaded here; createPosDatabases drops them on its own failure path.
    runFileOn(server, names.controle, controleDdl);
    runFileOn(server, names.movimento, movimentoDdl);
}

PosDatabases createPosDatabases(const MariaDbServer& server, const QString& prefix, bool legacyMovement)
{
    // Lower-cases the prefix and turns every character outside a-z, 0-9 and '_' into '_', then
    // keeps 30 characters. For example, "Teste PDV-1" becomes "teste_pdv_1", and the names become
    // "teste_pdv_1_<suffix>_mov" and "teste_pdv_1_<suffix>_ctl".
    QString base = prefix.toLower();
    base.replace(QRegularExpression(QStringLiteral("[^a-z0-9_]")), QStringLiteral("_"));
    base = base.left(30) + QLatin1Char('_') + uniqueSuffix();
    const PosDatabases names{base + QStringLiteral("_mov"), base + QStringLiteral("_ctl")};
    // dropExisting is false, so a name clash throws instead of destroying data. On any failure
    // both names are dropped, each only if it exists; an error from that drop is swallowed so that
    // the first exception is the one rethrown.
    try {
        createPosDatabasesNamed(server, names, legacyMovement, false);
    } catch (...) {
        try {
            dropPosDatabases(server, names);
        } catch (...) {
        }
        throw;
    }
    return names;
}

void dropPosDatabases(const MariaDbServer& server, const PosDatabases& databases)
{
    // IF EXISTS makes a missing database no error. Empty names send no statement, but the admin
    // connection is still opened, so an unreachable server still throws.
    ScopedConnection admin(openMariaDb(server, QString(), uniqueConnectionName()));
    for (const QString& name : {databases.movimento, databases.controle}) {
        if (!name.isEmpty())
            exec(admin.db(), QStringLiteral("DROP DATABASE IF EXISTS %1").arg(quotedIdentifier(name)));
    }
}

void loadPosDemo(const MariaDbServer& server, const PosDatabases& databases)
{
    // Both markers are checked before anything runs, so a demo file missing one section changes
    // neither database. The control data then loads before the movement data, in the same order as
    // the schemas.
    const QMap<QString, QString> sections = scriptSections(readDbFile(QStringLiteral("demo/pos_demo.sql")));
    if (!sections.contains(QStringLiteral("controle")) || !sections.contains(QStringLiteral("movimento")))
        fail(QStringLiteral("demo/pos_demo.sql precisa das seções \"-- [controle]\" e \"-- [movimento]\"."));
    runFileOn(server, databases.controle, sections.value(QStringLiteral("controle")));
    runFileOn(server, databases.movimento, sections.value(QStringLiteral("movimento")));
}

}  // namespace dravo::testdb
