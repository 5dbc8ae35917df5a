#pragma once
// Fresh databases for tests and demonstrations: the point-of-sale movement and control
// databases on a MariaDB server, and the back-office Firebird database (embedded file
// or through a server), each loaded with the schema files of db/.
//
// Every function that fails throws std::runtime_error with a message in Portuguese
// that names what failed (the statement and the driver's text for a script).
// QSqlDatabase connections opened here use names that are unique per call and are
// removed before returning; the caller's own connections are never touched.

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace dravo::testdb {

// ---------------------------------------------------------------------------------
// Files and names
// ---------------------------------------------------------------------------------

// Folder of the schema files (db/ of the source tree): the environment variable
// DRAVO_DB_DIR when set, else the folder the build was configured with.
QString dbDir();

// Text of a file under dbDir() (for example "firebird/backoffice.sql"), read as UTF-8.
QString readDbFile(const QString& relativePath);

// A path that no other call (of this or another process) returns, under
// $DRAVO_TEST_TMP (falls back to QDir::tempPath()); the folder is created when
// missing, the file is not. "retaguarda.fdb" gives ".../retaguarda_<pid>_<n>_<rnd>.fdb".
QString uniqueTempPath(const QString& name);

// A QSqlDatabase connection name not used before in this process.
QString uniqueConnectionName(const QString& prefix = QStringLiteral("dravo_testdb"));

// ---------------------------------------------------------------------------------
// Scripts
// ---------------------------------------------------------------------------------

// One statement of a script, with the line where it starts (1-based).
struct ScriptStatement {
    QString text;
    int line = 0;
};

// Splits a script into statements. Understands "--" and "/* */" comments (dropped),
// quoted strings and identifiers (a terminator inside them does not count), the
// isql-fb command "SET TERM x y" and the mysql client's "DELIMITER x", and the
// bodies of procedures, triggers, functions and EXECUTE BLOCK, whose semicolons do
// not end the statement even without SET TERM. mysqlSyntax: backslash escapes inside
// strings and "#" comments, as MariaDB reads them.
QList<ScriptStatement> splitScript(const QString& text, bool mysqlSyntax = false);

// Runs a script on db, statement by statement, each committed on its own. Client-only
// commands of isql-fb (SET TERM, SET NAMES, SET SQL DIALECT, SET AUTODDL, ...) and
// COMMIT are skipped. The first failing statement throws std::runtime_error with its
// line, its text and the driver's message.
void runScript(QSqlDatabase& db, const QString& text);

// The sections of a file divided by marker lines "-- [name]": name -> text. Text
// before the first marker goes under the empty name.
QMap<QString, QString> scriptSections(const QString& text);

// ---------------------------------------------------------------------------------
// Point of sale (MariaDB)
// ---------------------------------------------------------------------------------

struct MariaDbServer {
    QString host;
    int port = 3306;
    QString user;
    QString password;

    // From DRAVO_TEST_MYSQL_HOST, _PORT, _USER and _PASSWORD.
    static MariaDbServer fromEnvironment();
    // Whether DRAVO_TEST_MYSQL_HOST and DRAVO_TEST_MYSQL_USER are set.
    static bool environmentAvailable();
};

struct PosDatabases {
    QString movimento;
    QString controle;
};

// Opens a QMYSQL connection named connectionName to database (empty: none chosen).
QSqlDatabase openMariaDb(const MariaDbServer& server, const QString& database, const QString& connectionName);

// Creates the two databases with exactly these names and loads their schema
// (mariadb/pos_controle.sql and mariadb/pos_movimento.sql, or
// mariadb/pos_movimento_legacy.sql for the older movement schema). With
// dropExisting an existing database of the same name is dropped first; otherwise an
// existing one is an error.
void createPosDatabasesNamed(const MariaDbServer& server, const PosDatabases& names, bool legacyMovement,
                             bool dropExisting);

// Creates two fresh databases with names unique to this call (prefix, process id,
// counter and a random part) and loads their schema.
PosDatabases createPosDatabases(const MariaDbServer& server, const QString& prefix, bool legacyMovement = false);

// Drops both databases (missing ones are ignored).
void dropPosDatabases(const MariaDbServer& server, const PosDatabases& databases);

// Loads the demonstration data of demo/pos_demo.sql into the two databases.
void loadPosDemo(const MariaDbServer& server, const PosDatabases& databases);

// ---------------------------------------------------------------------------------
// Back office (Firebird)
// ---------------------------------------------------------------------------------

// Where a back-office database lives: a file opened by the embedded engine (host
// empty) or a file of a Firebird server.
struct FirebirdLocation {
    QString path;
    QString host;
    int port = 0;
    QString user = QStringLiteral("SYSDBA");
    QString password = QStringLiteral("masterkey");

    // "path" for the embedded engine, "host/port:path" for a server.
    QString connectionString() const;
};

// Opens a QIBASE connection (character set UTF8) named connectionName.
QSqlDatabase openFirebird(const FirebirdLocation& location, const QString& connectionName);

// Creates a new file through the embedded engine (CREATE DATABASE, UTF8) and loads
// firebird/backoffice.sql and firebird/standins.sql.
void createBackOfficeDatabase(const QString& fdbPath);

// The same through a Firebird server. fdbPath is passed as given: a path on the
// server's machine (or an alias the server knows), which the server must be able to
// write. Returns the connection string "host/port:path".
QString createBackOfficeOnServer(const QString& host, int port, const QString& user, const QString& password,
                                 const QString& fdbPath);

// A Firebird point of sale (the viewer's point-of-sale kind 1): a new file through the
// embedded engine, loaded with firebird/frente_firebird.sql (its stores, its movement
// records and its day-totals routine).
void createFirebirdPosDatabase(const QString& fdbPath);

// Whether a database opens at location: false when its file cannot be opened (as when
// there is none); any other failure (no server, refused login) throws.
bool firebirdDatabaseExists(const FirebirdLocation& location);

// Removes the database at location (its file goes with it).
void dropFirebirdDatabase(const FirebirdLocation& location);

// Loads the demonstration data of demo/backoffice_demo.sql.
void loadBackOfficeDemo(const FirebirdLocation& location);

// A connection that is removed when the object goes out of scope.
class ScopedConnection {
public:
    explicit ScopedConnection(QSqlDatabase db);
    ~ScopedConnection();
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;

    QSqlDatabase& db() { return db_; }

private:
    QSqlDatabase db_;
    QString name_;
};

}  // namespace dravo::testdb
