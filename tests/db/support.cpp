/*
 * Helpers for the database tests. Every statement helper calls run, which executes the SQL
 * directly when there are no binds and otherwise prepares it and binds the values by position.
 * exec, scalar and rows throw std::runtime_error with the SQL and the error text, while tryExec
 * returns the error instead. A global gtest environment creates the QCoreApplication that the Qt
 * SQL driver plugins need before any test runs. runTool starts the dravo-db executable named by
 * DRAVO_DB_TOOL. BackOffice and Pos each build fresh databases with open connections, and Pos
 * drops its databases when it is destroyed.
 */
#include "support.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

namespace dravo::testdb::test {

namespace {

// The Qt SQL drivers are plugins, which need an application object.
class QtEnvironment : public ::testing::Environment {
public:
    // The app is created only when none exists yet. argc and argv are static because
    // QCoreApplication keeps using them for its whole life, so they must outlive app_.
    void SetUp() override
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_db";
            static char* argv[] = {name, nullptr};
            app_ = std::make_unique<QCoreApplication>(argc, argv);
        }
    }
    // This destroys only an application this environment created; if another one existed, app_ is
    // null and reset does nothing.
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QCoreApplication> app_;
};

// The environment is registered during static initialization, and gtest takes ownership of the
// object.
[[maybe_unused]] ::testing::Environment* const gQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// ok is false when either prepare or exec fails; callers then read q.lastError() from the returned
// query.
QSqlQuery run(QSqlDatabase& db, const QString& sql, const QVariantList& binds, bool& ok)
{
    QSqlQuery q(db);
    if (binds.isEmpty()) {
        ok = q.exec(sql);
    } else {
        ok = q.prepare(sql);
        if (ok) {
            for (const QVariant& v : binds)
                q.addBindValue(v);
            ok = q.exec();
        }
    }
    return q;
}

}  // namespace

bool serversAvailable()
{
    return MariaDbServer::environmentAvailable();
}

#ifndef DRAVO_DB_TOOL
#error "DRAVO_DB_TOOL must name the dravo-db executable"
#endif

// Any inherited DRAVO_DB_PASSWORD is removed, so a null password means the tool sees none. An
// empty but non-null QString still sets the variable to an empty value.
ToolRun runTool(const QStringList& args, const QString& password)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DRAVO_DB_PASSWORD"));
    if (!password.isNull())
        env.insert(QStringLiteral("DRAVO_DB_PASSWORD"), password);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(DRAVO_DB_TOOL), args);
    // The wait is 120000 ms, which is two minutes. If the tool has not finished by then, a default
    // ToolRun is returned, with exitCode -1 and empty output.
    if (!p.waitForFinished(120000))
        return {};
    // A crash also gives -1, because the exit code is used only when the process ended normally.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

int exec(QSqlDatabase& db, const QString& sql, const QVariantList& binds)
{
    bool ok = false;
    QSqlQuery q = run(db, sql, binds, ok);
    if (!ok)
        throw std::runtime_error(
            QStringLiteral("Comando recusado: %1\n%2").arg(sql, errorText(q.lastError())).toStdString());
    // Only statements that begin with INSERT, UPDATE, DELETE or MERGE, after optional whitespace
    // and in any case, report a count. For example, "  update t set a=1" returns the rows it
    // changed, and "CREATE TABLE ..." returns 0. The regex is static, so it is compiled once.
    static const QRegularExpression dml(QStringLiteral("^\\s*(INSERT|UPDATE|DELETE|MERGE)\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
    return dml.match(sql).hasMatch() ? q.numRowsAffected() : 0;
}

std::optional<QSqlError> tryExec(QSqlDatabase& db, const QString& sql, const QVariantList& binds)
{
    bool ok = false;
    QSqlQuery q = run(db, sql, binds, ok);
    if (ok)
        return std::nullopt;
    return q.lastError();
}

QVariant scalar(QSqlDatabase& db, const QString& sql, const QVariantList& binds)
{
    bool ok = false;
    QSqlQuery q = run(db, sql, binds, ok);
    if (!ok)
        throw std::runtime_error(
            QStringLiteral("Consulta recusada: %1\n%2").arg(sql, errorText(q.lastError())).toStdString());
    // Only the first column of the first row is used; a query with no rows gives an invalid
    // QVariant.
    return q.next() ? q.value(0) : QVariant();
}

QList<QVariantList> rows(QSqlDatabase& db, const QString& sql, const QVariantList& binds)
{
    bool ok = false;
    QSqlQuery q = run(db, sql, binds, ok);
    if (!ok)
        throw std::runtime_error(
            QStringLiteral("Consulta recusada: %1\n%2").arg(sql, errorText(q.lastError())).toStdString());
    QList<QVariantList> result;
    while (q.next()) {
        QVariantList row;
        // The column count is read from the record of each row.
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i);
        result << row;
    }
    return result;
}

QStringList textRows(QSqlDatabase& db, const QString& sql, const QVariantList& binds)
{
    QStringList out;
    for (const QVariantList& row : rows(db, sql, binds)) {
        QStringList cols;
        for (const QVariant& v : row)
            cols << v.toString().trimmed();
        out << cols.join(QLatin1Char('|'));
    }
    return out;
}

QString errorText(const QSqlError& error)
{
    // The database text and the driver text are joined with " | " so that both appear in failure
    // messages.
    return error.databaseText() + QStringLiteral(" | ") + error.driverText();
}

// The database file is created at a unique temporary path before the connection opens, because
// opening needs a file that already exists.
BackOffice::BackOffice()
{
    location_.path = uniqueTempPath(QStringLiteral("retaguarda.fdb"));
    createBackOfficeDatabase(location_.path);
    conn_ = std::make_unique<ScopedConnection>(openFirebird(location_, uniqueConnectionName(QStringLiteral("teste"))));
}

// The server comes from the environment. Both point-of-sale databases are created under the
// "teste" prefix, legacyMovement is passed on, and then each database gets its own uniquely named
// connection.
Pos::Pos(bool legacyMovement) : server_(MariaDbServer::fromEnvironment())
{
    names_ = createPosDatabases(server_, QStringLiteral("teste"), legacyMovement);
    mov_ = std::make_unique<ScopedConnection>(openMariaDb(server_, names_.movimento, uniqueConnectionName()));
    ctl_ = std::make_unique<ScopedConnection>(openMariaDb(server_, names_.controle, uniqueConnectionName()));
}

Pos::~Pos()
{
    // Both connections are closed before the drop, so no session stays open on the databases being
    // dropped.
    mov_.reset();
    ctl_.reset();
    // Errors from the drop are swallowed so that the destructor never throws.
    try {
        dropPosDatabases(server_, names_);
    } catch (...) {
    }
}

}  // namespace dravo::testdb::test
