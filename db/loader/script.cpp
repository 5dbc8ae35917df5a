// Splitting and running SQL scripts statement by statement.

#include "testdb.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace dravo::testdb {

namespace {

// Splits SQL script text into statements and runs them one at a time on a Qt connection, for
// Firebird syntax and for MySQL/MariaDB syntax. Splitter walks the text character by character in
// four states: it drops comments, keeps quoted text whole and records the line where each
// statement starts. A statement ends at the current terminator, which DELIMITER lines and SET TERM
// statements change. Inside a procedure, trigger or similar body, a semicolon ends the statement
// only once BEGIN/END counting is back to zero. runScript skips client-only commands and throws on
// the first statement the server rejects.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Statements whose body is a block of PSQL (Firebird) or of stored-program SQL
// (MariaDB): their own semicolons do not end them.
bool isModuleStatement(const QString& head)
{
    // Matched against the statement text gathered so far, from its start, with comments already
    // removed; e.g. CREATE OR ALTER TRIGGER, RECREATE PROCEDURE, CREATE DEFINER=x PROCEDURE or
    // EXECUTE BLOCK.
    static const QRegularExpression module(
        QStringLiteral("^\\s*(?:(?:CREATE|RECREATE|ALTER)\\s+(?:OR\\s+(?:ALTER|REPLACE)\\s+)?"
                       "(?:DEFINER\\s*=\\s*\\S+\\s+)?(?:PROCEDURE|TRIGGER|FUNCTION|PACKAGE|EVENT)\\b"
                       "|EXECUTE\\s+BLOCK\\b)"),
        QRegularExpression::CaseInsensitiveOption);
    return module.match(head).hasMatch();
}

class Splitter {
public:
    // text is held by reference, so it must outlive run(). mysql turns on backslash escapes, #
    // comments and DELIMITER lines.
    Splitter(const QString& text, bool mysql) : text_(text), mysql_(mysql) {}

    QList<ScriptStatement> run()
    {
        const qsizetype n = text_.size();
        qsizetype i = 0;
        while (i < n) {
            const QChar c = text_.at(i);
            switch (state_) {
            case State::LineComment:
                // The comment text is dropped, but its newline is kept, so line counting and the
                // break between tokens survive.
                if (c == QLatin1Char('\n')) {
                    state_ = State::Normal;
                    append(c);
                    ++line_;
                }
                ++i;
                continue;
            case State::BlockComment:
                if (c == QLatin1Char('*') && i + 1 < n && text_.at(i + 1) == QLatin1Char('/')) {
                    state_ = State::Normal;
                    append(QLatin1Char(' '));
                    i += 2;
                    continue;
                }
                if (c == QLatin1Char('\n'))
                    ++line_;
                ++i;
                continue;
            case State::Quoted:
                if (c == QLatin1Char('\n'))
                    ++line_;
                // A MySQL backslash keeps the next character, so \' does not close the string.
                if (mysql_ && c == QLatin1Char('\\') && i + 1 < n) {
                    append(c);
                    append(text_.at(i + 1));
                    if (text_.at(i + 1) == QLatin1Char('\n'))
                        ++line_;
                    i += 2;
                    continue;
                }
                append(c);
                ++i;
                // The closing quote is kept too, and a doubled quote stays inside, so 'it''s' is
                // one literal.
                if (c == quote_) {
                    if (i < n && text_.at(i) == quote_) {  // doubled quote: still inside
                        append(quote_);
                        ++i;
                    } else {
                        state_ = State::Normal;
                    }
                }
                continue;
            case State::Normal:
                break;
            }

            // Normal text.
            if (atLineStart(i) && current_.trimmed().isEmpty() && mysql_ && readDelimiter(i))
                continue;
            // Outside quotes and comments only; a terminator beginning with a letter or digit is
            // never matched here. The pending word is flushed first, so the END in END; is counted
            // before the depth is checked.
            if (QStringView(text_).mid(i, terminator_.size()) == terminator_ && !terminator_.at(0).isLetterOrNumber()) {
                flushWord();
                // When the statement goes on, the terminator falls through and stays in the
                // statement text as an ordinary character.
                if (terminatorEndsStatement()) {
                    finishStatement();
                    i += terminator_.size();
                    continue;
                }
            }
            // A -- opens a comment anywhere outside quotes; MySQL also takes # as one.
            if (c == QLatin1Char('-') && i + 1 < n && text_.at(i + 1) == QLatin1Char('-')) {
                flushWord();
                state_ = State::LineComment;
                i += 2;
                continue;
            }
            if (mysql_ && c == QLatin1Char('#')) {
                flushWord();
                state_ = State::LineComment;
                ++i;
                continue;
            }
            if (c == QLatin1Char('/') && i + 1 < n && text_.at(i + 1) == QLatin1Char('*')) {
                flushWord();
                state_ = State::BlockComment;
                i += 2;
                continue;
            }
            // Single, double and backtick quotes all open a quoted run, so a quoted identifier is
            // kept whole and never counted as a block word.
            if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
                flushWord();
                state_ = State::Quoted;
                quote_ = c;
                append(c);
                ++i;
                continue;
            }
            // Word characters gather in word_ and are counted when a non-word character ends them;
            // every character is also copied into the statement.
            if (isWordChar(c)) {
                word_.append(c);
            } else {
                flushWord();
            }
            if (c == QLatin1Char('\n'))
                ++line_;
            append(c);
            ++i;
        }
        // A last statement without a terminator is still kept.
        flushWord();
        finishStatement();
        return statements_;
    }

private:
    enum class State { Normal, Quoted, LineComment, BlockComment };

    bool atLineStart(qsizetype i) const { return i == 0 || text_.at(i - 1) == QLatin1Char('\n'); }

    // The mysql client's "DELIMITER x" line: changes the terminator.
    bool readDelimiter(qsizetype& i)
    {
        // The whole line must be DELIMITER and one token, e.g. DELIMITER $$; i is left on the
        // newline, which is then read as normal text and counted.
        qsizetype end = text_.indexOf(QLatin1Char('\n'), i);
        if (end < 0)
            end = text_.size();
        static const QRegularExpression delimiter(QStringLiteral("^\\s*DELIMITER\\s+(\\S+)\\s*$"),
                                                  QRegularExpression::CaseInsensitiveOption);
        const auto m = delimiter.match(text_.mid(i, end - i));
        if (!m.hasMatch())
            return false;
        terminator_ = m.captured(1);
        current_.clear();
        i = end;
        return true;
    }

    void append(QChar c)
    {
        // startLine_ is the line of the first non-space character, so blank lines and comments
        // before a statement don't shift the line reported in errors.
        if (current_.trimmed().isEmpty() && !c.isSpace())
            startLine_ = line_;
        current_.append(c);
    }

    // Counts the block words of a procedure body: BEGIN and CASE open, END closes;
    // "END IF", "END WHILE", "END LOOP" and "END REPEAT" close blocks that were not
    // counted, and "END CASE" closes a CASE.
    void flushWord()
    {
        if (word_.isEmpty())
            return;
        const QString w = word_.toUpper();
        word_.clear();
        // Trace for MySQL BEGIN IF a THEN b; END IF; END: BEGIN makes 1, the opening IF is not
        // counted, END makes 0, the IF after it makes 1 again, and the last END makes 0. So only
        // the final semicolon ends the statement.
        if (afterEnd_) {
            afterEnd_ = false;
            if (w == QLatin1String("IF") || w == QLatin1String("WHILE") || w == QLatin1String("LOOP") ||
                w == QLatin1String("REPEAT")) {
                ++depth_;
                return;
            }
            // In END CASE, the END already closed the CASE counted at its opening.
            if (w == QLatin1String("CASE"))
                return;
        }
        if (w == QLatin1String("BEGIN")) {
            ++depth_;
            seenBegin_ = true;
        } else if (w == QLatin1String("CASE")) {
            ++depth_;
        } else if (w == QLatin1String("END")) {
            --depth_;
            afterEnd_ = true;
        }
    }

    bool terminatorEndsStatement() const
    {
        // A terminator other than ; (set by DELIMITER or SET TERM), or any statement that is not
        // procedure-like, ends at once.
        if (terminator_ != QLatin1String(";") || !isModuleStatement(current_))
            return true;
        // Firebird bodies carry semicolons before BEGIN, e.g. DECLARE VARIABLE v INTEGER;, so
        // those must not end the statement.
        if (!seenBegin_)
            return mysql_;  // a stored program of one statement has no BEGIN
        return depth_ <= 0;
    }

    void finishStatement()
    {
        const QString stmt = current_.trimmed();
        current_.clear();
        // Block counting restarts for every statement.
        depth_ = 0;
        seenBegin_ = false;
        afterEnd_ = false;
        if (stmt.isEmpty())
            return;
        // SET TERM is a whole statement ended by the old terminator. SET TERM ^ ; makes ^ the
        // terminator, SET TERM ; ^ restores ;, and neither is returned as a statement.
        static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)$"),
                                                QRegularExpression::CaseInsensitiveOption);
        const auto m = setTerm.match(stmt);
        if (m.hasMatch()) {
            terminator_ = m.captured(1);
            return;
        }
        statements_.append(ScriptStatement{stmt, startLine_});
    }

    const QString& text_;
    const bool mysql_;
    State state_ = State::Normal;
    QChar quote_;
    QString terminator_ = QStringLiteral(";");
    QString current_;
    QString word_;
    int line_ = 1;
    int startLine_ = 1;
    int depth_ = 0;
    bool seenBegin_ = false;
    bool afterEnd_ = false;
    QList<ScriptStatement> statements_;
};

// Commands of the isql-fb client (and COMMIT, since every statement here is committed
// on its own), which the server does not take as statements.
bool isClientCommand(const QString& stmt, bool mysql)
{
    static const QRegularExpression commit(QStringLiteral("^COMMIT(\\s+WORK)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    // Anchored at the start of the statement; COMMIT is skipped for both syntaxes.
    if (commit.match(stmt).hasMatch())
        return true;
    // For MySQL, SET NAMES and the like are real server statements, so only COMMIT is skipped.
    if (mysql)
        return false;
    static const QRegularExpression isqlSet(
        QStringLiteral("^(SET\\s+(NAMES|SQL\\s+DIALECT|AUTODDL|AUTO|ECHO|LIST|STATS|BAIL|WARNINGS|WNG|HEADING|COUNT|"
                       "PLAN|PLANONLY|TIME|BLOBDISPLAY|BLOB|ROWCOUNT|WIDTH|EXEC_PATH_DISPLAY)\\b|CONNECT\\b|INPUT\\b)"),
        QRegularExpression::CaseInsensitiveOption);
    return isqlSet.match(stmt).hasMatch();
}

}  // namespace

QList<ScriptStatement> splitScript(const QString& text, bool mysqlSyntax)
{
    return Splitter(text, mysqlSyntax).run();
}

void runScript(QSqlDatabase& db, const QString& text)
{
    // The driver name selects MySQL syntax; any other driver gets Firebird splitting.
    const bool mysql = db.driverName() == QLatin1String("QMYSQL") || db.driverName() == QLatin1String("QMARIADB");
    for (const ScriptStatement& stmt : splitScript(text, mysql)) {
        if (isClientCommand(stmt.text, mysql))
            continue;
        // Each statement runs in its own query. When one fails, those before it have already run,
        // and the exception carries its starting line, its text and both error texts.
        QSqlQuery q(db);
        if (!q.exec(stmt.text)) {
            const QSqlError err = q.lastError();
            throw std::runtime_error(QStringLiteral("Falha ao executar o comando da linha %1 do script:\n%2\n"
                                                    "Erro do banco: %3\nErro do driver: %4")
                                         .arg(stmt.line)
                                         .arg(stmt.text, err.databaseText(), err.driverText())
                                         .toStdString());
        }
    }
}

QMap<QString, QString> scriptSections(const QString& text)
{
    // A marker such as -- [dados] starts a section; a name used twice gathers both parts into one
    // section. Lines before the first marker go to the section with the empty name.
    static const QRegularExpression marker(QStringLiteral("^--\\s*\\[([A-Za-z0-9_]+)\\]\\s*$"));
    QMap<QString, QString> sections;
    QString name;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        // Markers are matched after trimming, so they may be indented.
        const auto m = marker.match(line.trimmed());
        if (m.hasMatch()) {
            name = m.captured(1);
            sections[name];  // a marker makes its section exist, even when empty
            continue;
        }
        // Every line gets a newline, so text that ends in one adds a blank line to the last
        // section.
        QString& section = sections[name];
        section.append(line);
        section.append(QLatin1Char('\n'));
    }
    return sections;
}

}  // namespace dravo::testdb
