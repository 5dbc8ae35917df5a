// The back-office database on Firebird: creating the file through the client library
// (the Qt driver cannot create one), then loading the schema files.

#include "testdb.h"

#include <QFileInfo>
#include <QSqlError>

#include <ibase.h>

namespace dravo::testdb {

namespace {

// Creates Firebird databases for tests and demonstrations, and loads SQL scripts into them. The
// file is made with CREATE DATABASE through the client library, then reattached once with forced
// writes off. The schema is then run over a Qt QIBASE connection through runScript.
// FirebirdLocation carries the path, an optional host and port, and the login. connectionString
// turns these into the attach string, which serves both the client-library calls and the error
// messages. Failures are thrown as std::runtime_error through fail.
[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

// fb_interpret formats one message per call and advances vector past it, returning 0 after the
// last, so every message of the status vector ends up joined in order.
QString statusText(const ISC_STATUS* status)
{
    QStringList parts;
    const ISC_STATUS* vector = status;
    char buffer[1024];
    while (fb_interpret(buffer, sizeof buffer, &vector) > 0)
        parts << QString::fromLocal8Bit(buffer);
    return parts.join(QStringLiteral(" - "));
}

// Doubles embedded quotes for an SQL string literal, e.g. O'Brien becomes 'O''Brien'; the attach
// string and login reach CREATE DATABASE this way.
QString quotedLiteral(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// One DPB cluster: the item byte, a length held in one byte, then the bytes themselves.
void appendDpbString(QByteArray& dpb, char item, const QByteArray& value)
{
    dpb.append(item);
    dpb.append(static_cast<char>(value.size()));
    dpb.append(value);
}

// Parameters of an attachment as location's user.
QByteArray loginDpb(const FirebirdLocation& location)
{
    QByteArray dpb;
    // The version byte must open the buffer, before any cluster.
    dpb.append(static_cast<char>(isc_dpb_version1));
    appendDpbString(dpb, isc_dpb_user_name, location.user.toUtf8());
    appendDpbString(dpb, isc_dpb_password, location.password.toUtf8());
    return dpb;
}

// Whether the status holds the given error code (main or secondary).
bool statusHas(const ISC_STATUS* status, ISC_STATUS code)
{
    // Clusters take two slots (kind, value) except isc_arg_cstring, which takes kind, length and
    // pointer; the bound keeps status[i + 1] inside the array. Only isc_arg_gds codes are
    // compared.
    for (int i = 0; i < ISC_STATUS_LENGTH - 1 && status[i] != isc_arg_end;) {
        const ISC_STATUS kind = status[i];
        if (kind == isc_arg_gds && status[i + 1] == code)
            return true;
        i += kind == isc_arg_cstring ? 3 : 2;
    }
    return false;
}

// Creates the database file; then switches it to asynchronous writes, since these
// databases serve tests and demonstrations, where a commit does not need to wait for
// the disk.
void createFirebirdFile(const FirebirdLocation& location)
{
    const QByteArray where = location.connectionString().toLocal8Bit();
    const QByteArray sql = QStringLiteral("CREATE DATABASE %1 USER %2 PASSWORD %3 PAGE_SIZE 16384 "
                                          "DEFAULT CHARACTER SET UTF8")
                               .arg(quotedLiteral(location.connectionString()), quotedLiteral(location.user),
                                    quotedLiteral(location.password))
                               .toLocal8Bit();
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    // With db and tr zero, execute_immediate runs CREATE DATABASE, which creates the file and
    // leaves db attached to it; that attachment is closed right after.
    if (isc_dsql_execute_immediate(status, &db, &tr, 0, sql.constData(), SQL_DIALECT_V6, nullptr))
        fail(QStringLiteral("Não foi possível criar o banco Firebird %1: %2")
                 .arg(location.connectionString(), statusText(status)));
    isc_detach_database(status, &db);

    QByteArray dpb = loginDpb(location);
    // isc_dpb_force_write with a one-byte length and value 0 turns forced writes off. The setting
    // belongs to the database, so one attachment is enough.
    dpb.append(static_cast<char>(isc_dpb_force_write));
    dpb.append(static_cast<char>(1));
    dpb.append(static_cast<char>(0));
    db = 0;
    // The reattach uses the same attach string and login as the create, plus the force-write
    // cluster.
    if (isc_attach_database(status, 0, where.constData(), &db, static_cast<short>(dpb.size()), dpb.constData()))
        fail(QStringLiteral("Não foi possível abrir o banco Firebird %1 recém-criado: %2")
                 .arg(location.connectionString(), statusText(status)));
    isc_detach_database(status, &db);
}

// Creates the file at location and runs the given schema files (under dbDir()) in order.
void createAndLoad(const FirebirdLocation& location, const QStringList& files)
{
    // All scripts are read before the file is created, so the database is made only once every
    // script text is in hand.
    QStringList scripts;
    for (const QString& file : files)
        scripts << readDbFile(file);
    createFirebirdFile(location);
    ScopedConnection conn(openFirebird(location, uniqueConnectionName()));
    // Scripts run in the order given. A failing statement throws out of the load, and the created
    // file stays behind.
    for (const QString& script : scripts)
        runScript(conn.db(), script);
}

void loadBackOffice(const FirebirdLocation& location)
{
    createAndLoad(location, {QStringLiteral("firebird/backoffice.sql"), QStringLiteral("firebird/standins.sql")});
}

// An embedded file that must not exist yet, by its absolute path.
FirebirdLocation newEmbeddedFile(const QString& fdbPath)
{
    // An empty path and an existing file are refused, so no existing database is touched. The path
    // is made absolute and no host is set, so connectionString returns that path.
    if (fdbPath.isEmpty())
        fail(QStringLiteral("Informe o caminho do arquivo do banco Firebird."));
    if (QFileInfo::exists(fdbPath))
        fail(QStringLiteral("O arquivo %1 já existe.").arg(fdbPath));
    FirebirdLocation location;
    location.path = QFileInfo(fdbPath).absoluteFilePath();
    return location;
}

}  // namespace

QString FirebirdLocation::connectionString() const
{
    // Examples: host srv, port 3050, path /d/x.fdb gives srv/3050:/d/x.fdb; port 0 gives
    // srv:/d/x.fdb; no host gives /d/x.fdb.
    if (host.isEmpty())
        return path;
    return port > 0 ? QStringLiteral("%1/%2:%3").arg(host).arg(port).arg(path) : host + QLatin1Char(':') + path;
}

QSqlDatabase openFirebird(const FirebirdLocation& location, const QString& connectionName)
{
    // Path, host and port go to the driver separately, not as one attach string; the port is set
    // only when host is set and port is positive.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), connectionName);
    db.setDatabaseName(location.path);
    if (!location.host.isEmpty()) {
        db.setHostName(location.host);
        if (location.port > 0)
            db.setPort(location.port);
    }
    db.setUserName(location.user);
    db.setPassword(location.password);
    // The attachment character set is UTF-8, matching the default character set of files made by
    // createFirebirdFile.
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    if (!db.open()) {
        // The error text is taken first, and db is emptied before removeDatabase, since Qt removes
        // a connection cleanly only when no QSqlDatabase still refers to it.
        const QString error = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        fail(QStringLiteral("Não foi possível conectar ao banco Firebird %1: %2")
                 .arg(location.connectionString(), error));
    }
    return db;
}

void createBackOfficeDatabase(const QString& fdbPath)
{
    loadBackOffice(newEmbeddedFile(fdbPath));
}

void createFirebirdPosDatabase(const QString& fdbPath)
{
    createAndLoad(newEmbeddedFile(fdbPath), {QStringLiteral("firebird/frente_firebird.sql")});
}

// fdbPath is taken as the path on the server: it is not made absolute or checked for existence
// here. The return is the attach string, e.g. srv/3050:/data/bo.fdb.
QString createBackOfficeOnServer(const QString& host, int port, const QString& user, const QString& password,
                                 const QString& fdbPath)
{
    if (host.isEmpty() || fdbPath.isEmpty())
        fail(QStringLiteral("Informe o servidor e o caminho do arquivo do banco Firebird."));
    FirebirdLocation location;
    location.path = fdbPath;
    location.host = host;
    location.port = port;
    location.user = user;
    location.password = password;
    loadBackOffice(location);
    return location.connectionString();
}

bool firebirdDatabaseExists(const FirebirdLocation& location)
{
    const QByteArray where = location.connectionString().toLocal8Bit();
    const QByteArray dpb = loginDpb(location);
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    if (isc_attach_database(status, 0, where.constData(), &db, static_cast<short>(dpb.size()), dpb.constData())) {
        // An I/O error on attach is taken as no database at that path; any other failure, such as
        // a wrong login, is thrown.
        if (statusHas(status, isc_io_error))
            return false;
        fail(QStringLiteral("Não foi possível conectar ao banco Firebird %1: %2")
                 .arg(location.connectionString(), statusText(status)));
    }
    isc_detach_database(status, &db);
    return true;
}

void dropFirebirdDatabase(const FirebirdLocation& location)
{
    const QByteArray where = location.connectionString().toLocal8Bit();
    const QByteArray dpb = loginDpb(location);
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    if (isc_attach_database(status, 0, where.constData(), &db, static_cast<short>(dpb.size()), dpb.constData())
        || isc_drop_database(status, &db)) {
        // The text is taken before the detach, which reuses status and would overwrite it.
        const QString erro = statusText(status);
        if (db)
            isc_detach_database(status, &db);
        fail(QStringLiteral("Não foi possível apagar o banco Firebird %1: %2").arg(location.connectionString(), erro));
    }
}

void loadBackOfficeDemo(const FirebirdLocation& location)
{
    // Runs demo data against an existing database; no file is created here.
    const QString demo = readDbFile(QStringLiteral("demo/backoffice_demo.sql"));
    ScopedConnection conn(openFirebird(location, uniqueConnectionName()));
    runScript(conn.db(), demo);
}

}  // namespace dravo::testdb
