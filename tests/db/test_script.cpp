// Scripts: where statements end, and running them on both servers.

#include "support.h"

#include <QDate>

using namespace dravo::testdb;
using namespace dravo::testdb::test;

namespace {

// One splitter case: the label used for SCOPED_TRACE, the flag passed as splitScript's second
// argument (true in the MariaDB cases), the script text, and the statement texts expected in
// order.
struct SplitCase {
    const char* name;
    bool mysql;
    QString script;
    QStringList expected;
};

// Reduces the split result to its texts so each case compares against a plain QStringList; line
// numbers are tested separately.
QStringList texts(const QList<ScriptStatement>& statements)
{
    QStringList out;
    for (const auto& s : statements)
        out << s.text;
    return out;
}

}  // namespace

// The expected texts show what the splitter keeps. Terminators inside quotes are text, comments
// disappear, and SET TERM and DELIMITER change the terminator without producing statements. BEGIN
// ... END bodies stay one statement, and each statement comes back trimmed and without its
// terminator.
TEST(Script, SplitsWhereTheServerWouldEndAStatement)
{
    const QList<SplitCase> cases = {
        {"terminator inside strings and identifiers", false,
         QStringLiteral("INSERT INTO T VALUES ('a;b', 'it''s; --not a comment');\nSELECT \"X;Y\" FROM T;"),
         {QStringLiteral("INSERT INTO T VALUES ('a;b', 'it''s; --not a comment')"),
          QStringLiteral("SELECT \"X;Y\" FROM T")}},
        {"comments are dropped, also when they hold a terminator", false,
         QStringLiteral("-- head; comment\nCREATE TABLE A (X INTEGER); /* one; two */ DROP TABLE A; -- tail;"),
         {QStringLiteral("CREATE TABLE A (X INTEGER)"), QStringLiteral("DROP TABLE A")}},
        {"SET TERM around a procedure body", false,
         QStringLiteral("SET TERM ^ ;\nCREATE PROCEDURE P AS DECLARE VARIABLE V INTEGER; BEGIN V = 1; END^\n"
                        "SET TERM ; ^\nCOMMIT;"),
         {QStringLiteral("CREATE PROCEDURE P AS DECLARE VARIABLE V INTEGER; BEGIN V = 1; END"),
          QStringLiteral("COMMIT")}},
        {"procedure, trigger and block bodies without SET TERM", false,
         QStringLiteral("CREATE OR ALTER PROCEDURE P AS DECLARE VARIABLE V INTEGER; BEGIN IF (1=1) THEN BEGIN V = "
                        "CASE WHEN V > 0 THEN 1 ELSE 2 END; END END;\n"
                        "EXECUTE BLOCK AS BEGIN EXIT; END;\n"
                        "CREATE TRIGGER T1 FOR X BEFORE INSERT AS BEGIN NEW.A = 1; END;\nSELECT 1 FROM RDB$DATABASE;"),
         {QStringLiteral("CREATE OR ALTER PROCEDURE P AS DECLARE VARIABLE V INTEGER; BEGIN IF (1=1) THEN BEGIN V = "
                         "CASE WHEN V > 0 THEN 1 ELSE 2 END; END END"),
          QStringLiteral("EXECUTE BLOCK AS BEGIN EXIT; END"),
          QStringLiteral("CREATE TRIGGER T1 FOR X BEFORE INSERT AS BEGIN NEW.A = 1; END"),
          QStringLiteral("SELECT 1 FROM RDB$DATABASE")}},
        {"MariaDB escapes, # comments and stored programs", true,
         QStringLiteral("INSERT INTO t VALUES ('a\\';b'); # c;\n"
                        "CREATE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW BEGIN IF NEW.a = 'x' THEN SET NEW.a = "
                        "'y'; END IF; END;\nSELECT 1;"),
         {QStringLiteral("INSERT INTO t VALUES ('a\\';b')"),
          QStringLiteral("CREATE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW BEGIN IF NEW.a = 'x' THEN SET NEW.a = "
                         "'y'; END IF; END"),
          QStringLiteral("SELECT 1")}},
        {"DELIMITER of the mysql client", true,
         QStringLiteral("DELIMITER $$\nCREATE PROCEDURE p() BEGIN SELECT 1; END$$\nDELIMITER ;\nSELECT 2;"),
         {QStringLiteral("CREATE PROCEDURE p() BEGIN SELECT 1; END"), QStringLiteral("SELECT 2")}},
        {"a backslash is text outside MariaDB", false, QStringLiteral("SELECT 'a\\'; SELECT 2;"),
         {QStringLiteral("SELECT 'a\\'"), QStringLiteral("SELECT 2")}},
        {"last statement without terminator", false, QStringLiteral("SELECT 1;\n  SELECT 2  \n"),
         {QStringLiteral("SELECT 1"), QStringLiteral("SELECT 2")}},
    };
    // The case name labels any failure, and the later cases still run after one fails.
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(texts(splitScript(c.script, c.mysql)), c.expected);
    }
}

TEST(Script, StatementsKnowTheirLine)
{
    const auto statements = splitScript(QStringLiteral("-- one\n\nSELECT 1;\n/* two\nlines */ SELECT\n 2;\n"));
    ASSERT_EQ(statements.size(), 2);
    EXPECT_EQ(statements[0].line, 3);
    EXPECT_EQ(statements[1].line, 5);
}

TEST(Script, SectionsFollowTheirMarkers)
{
    // Sections begin at comment lines of the form -- [name], with or without a space after the
    // dashes. Text before the first marker goes to the section with an empty name, and a marker
    // followed by nothing still yields an empty section.
    const auto sections =
        scriptSections(QStringLiteral("-- intro\n-- [controle]\nSELECT 1;\n--[movimento]\nSELECT 2;\n-- [vazia]\n"));
    // Keys come back sorted, with the empty name first.
    EXPECT_EQ(sections.keys(), (QStringList{QString(), QStringLiteral("controle"), QStringLiteral("movimento"),
                                           QStringLiteral("vazia")}));
    EXPECT_EQ(sections.value(QStringLiteral("controle")).trimmed(), QStringLiteral("SELECT 1;"));
    EXPECT_EQ(sections.value(QStringLiteral("movimento")).trimmed(), QStringLiteral("SELECT 2;"));
    EXPECT_TRUE(sections.value(QStringLiteral("vazia")).trimmed().isEmpty());
}

TEST(Script, RunsOnMariaDbAndNamesTheFailingStatement)
{
    DRAVO_REQUIRE_SERVERS();
    Pos pos;
    // The comment holds a terminator, and the values hold a semicolon, a doubled quote, a -- and a
    // backslash escape, all of which must reach the server as text.
    runScript(pos.movimento(), QStringLiteral("CREATE TABLE t_script (id INT PRIMARY KEY, txt VARCHAR(40));\n"
                                              "-- a comment; with a terminator\n"
                                              "INSERT INTO t_script VALUES (1, 'a;b'), (2, 'it''s -- fine'), "
                                              "(3, 'back\\'slash');\n"));
    // Reading the values back shows the server received them intact: 'it''s -- fine' arrives as
    // it's -- fine and 'back\'slash' as back'slash.
    EXPECT_EQ(scalar(pos.movimento(), QStringLiteral("SELECT GROUP_CONCAT(txt ORDER BY id SEPARATOR '|') FROM t_script"))
                  .toString(),
              QStringLiteral("a;b|it's -- fine|back'slash"));

    try {
        runScript(pos.movimento(), QStringLiteral("INSERT INTO t_script VALUES (4, 'ok');\n\n"
                                                  "INSERT INTO t_script VALUES (1, 'duplicada');\n"
                                                  "INSERT INTO t_script VALUES (5, 'nunca');"));
        FAIL() << "a duplicate key must stop the script";
    } catch (const std::runtime_error& e) {
        const QString msg = QString::fromStdString(e.what());
        EXPECT_TRUE(msg.contains(QStringLiteral("linha 3"))) << e.what();
        EXPECT_TRUE(msg.contains(QStringLiteral("'duplicada'"))) << e.what();
        EXPECT_TRUE(msg.contains(QStringLiteral("Duplicate entry"))) << e.what();
    }
    // Statements before the failure stay, the ones after it never ran.
    EXPECT_EQ(scalar(pos.movimento(), QStringLiteral("SELECT COUNT(*) FROM t_script WHERE id IN (4, 5)")).toInt(), 1);
}

TEST(Script, RunsProcedureBodiesOnFirebird)
{
    DRAVO_REQUIRE_SERVERS();
    BackOffice bo;
    // Firebird script mixing a procedure written without SET TERM, one inside SET TERM ^, a
    // COMMIT, and a final EXECUTE of P_SEM_TERM(2).
    runScript(bo.db(), QStringLiteral("SET NAMES UTF8;\nCREATE TABLE T_SCRIPT (A INTEGER, B VARCHAR(20));\n"
                                      "CREATE PROCEDURE P_SEM_TERM (X INTEGER) AS BEGIN\n"
                                      "  INSERT INTO T_SCRIPT VALUES (:X, 'um;dois');\n"
                                      "  IF (X > 1) THEN BEGIN INSERT INTO T_SCRIPT VALUES (:X + 100, 'dentro'); END\n"
                                      "END;\n"
                                      "SET TERM ^ ;\n"
                                      "CREATE PROCEDURE P_COM_TERM RETURNS (N INTEGER) AS BEGIN\n"
                                      "  SELECT COUNT(*) FROM T_SCRIPT INTO :N; SUSPEND;\n"
                                      "END^\n"
                                      "SET TERM ; ^\n"
                                      "COMMIT;\n"
                                      "EXECUTE PROCEDURE P_SEM_TERM(2);\n"));
    // P_SEM_TERM(2) inserts (2, 'um;dois') and, since 2 > 1, (102, 'dentro'), so P_COM_TERM counts
    // 2 rows in the fresh table.
    EXPECT_EQ(scalar(bo.db(), QStringLiteral("SELECT N FROM P_COM_TERM")).toInt(), 2);
    EXPECT_EQ(scalar(bo.db(), QStringLiteral("SELECT B FROM T_SCRIPT WHERE A = 2")).toString(),
              QStringLiteral("um;dois"));

    try {
        runScript(bo.db(), QStringLiteral("SELECT 1 FROM RDB$DATABASE;\nSELECT * FROM TABELA_QUE_NAO_HA;"));
        FAIL() << "an unknown table must stop the script";
    } catch (const std::runtime_error& e) {
        const QString msg = QString::fromStdString(e.what());
        EXPECT_TRUE(msg.contains(QStringLiteral("linha 2"))) << e.what();
        EXPECT_TRUE(msg.contains(QStringLiteral("TABELA_QUE_NAO_HA"))) << e.what();
        EXPECT_TRUE(msg.contains(QStringLiteral("Table unknown"))) << e.what();
    }
}
