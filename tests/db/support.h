#pragma once
// Helpers of the database tests: fresh databases per test, statements that must
// succeed, statements that must be refused, single values.

#include "exigencia.h"
#include "db/loader/testdb.h"

#include <QSqlError>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>

// Readable values in the failure messages of gtest.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']'; }
inline void PrintTo(const QVariant& v, std::ostream* os) { *os << v.typeName() << '(' << v.toString().toStdString() << ')'; }

namespace dravo::testdb::test {

// The private servers of scripts/test (MariaDB, Firebird, embedded Firebird folder)
// announce themselves through DRAVO_TEST_MYSQL_*; without them these tests cannot run.
bool serversAvailable();

#define DRAVO_REQUIRE_SERVERS()                                                                          \
    do {                                                                                                 \
        if (!::dravo::testdb::test::serversAvailable())                                                  \
            DRAVO_SEM_SERVIDORES("DRAVO_TEST_MYSQL_* não definidas: rode por scripts/test, que sobe os servidores."); \
    } while (0)

// Runs a statement that must succeed (throws std::runtime_error with the driver's text
// otherwise); returns the number of rows an INSERT, UPDATE, DELETE or MERGE changed.
int exec(QSqlDatabase& db, const QString& sql, const QVariantList& binds = {});

// Runs a statement that may be refused: the error when it is, nothing when it ran.
std::optional<QSqlError> tryExec(QSqlDatabase& db, const QString& sql, const QVariantList& binds = {});

// The first column of the first row (an invalid QVariant when there is no row).
QVariant scalar(QSqlDatabase& db, const QString& sql, const QVariantList& binds = {});

// Every row, each as a list of its columns.
QList<QVariantList> rows(QSqlDatabase& db, const QString& sql, const QVariantList& binds = {});

// Every row as one text, its columns trimmed and joined by '|'.
QStringList textRows(QSqlDatabase& db, const QString& sql, const QVariantList& binds = {});

// What the service sees of a refusal: the database's text and the driver's text.
QString errorText(const QSqlError& error);

// One run of dravo-db: its exit code (-1 when it did not end by itself) and its output.
struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};
// Runs dravo-db with these arguments; the password, when given, in DRAVO_DB_PASSWORD.
ToolRun runTool(const QStringList& args, const QString& password = QString());

// A back-office database in a new embedded Firebird file, with a connection to it.
class BackOffice {
public:
    BackOffice();
    QSqlDatabase& db() { return conn_->db(); }
    const FirebirdLocation& location() const { return location_; }

private:
    FirebirdLocation location_;
    std::unique_ptr<ScopedConnection> conn_;
};

// The two point-of-sale databases, fresh, with a connection to each; dropped at the end.
class Pos {
public:
    explicit Pos(bool legacyMovement = false);
    ~Pos();
    QSqlDatabase& movimento() { return mov_->db(); }
    QSqlDatabase& controle() { return ctl_->db(); }
    const PosDatabases& names() const { return names_; }
    const MariaDbServer& server() const { return server_; }

private:
    MariaDbServer server_;
    PosDatabases names_;
    std::unique_ptr<ScopedConnection> mov_;
    std::unique_ptr<ScopedConnection> ctl_;
};

}  // namespace dravo::testdb::test
