// Calendar helpers, dates typed day/month/year, and the statement texts per back-office
// kind, whatever the machine's locale.

#include "service/util/xprocs.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace dravo;

namespace {

// Sets the process's default locale for one test and puts the previous one back.
class LocaleDaVez {
public:
    // The current default is saved before the new one is set, and the destructor restores it. A
    // failed check therefore does not carry the locale into later tests.
    explicit LocaleDaVez(const QLocale& l) : m_anterior(QLocale()) { QLocale::setDefault(l); }
    ~LocaleDaVez() { QLocale::setDefault(m_anterior); }

private:
    QLocale m_anterior;
};

}  // namespace

TEST(Datas, PartesEDiaDaSemana)
{
    const QDate d(2024, 3, 17);  // a Sunday
    EXPECT_EQ(dateYear(d), 2024);
    EXPECT_EQ(dateMonth(d), 3);
    EXPECT_EQ(dateDay(d), 17);
    // dateDayOfWeek numbers Sunday as 0 and Saturday as 6, while QDate::dayOfWeek gives Sunday as
    // 7.
    EXPECT_EQ(dateDayOfWeek(d), 0);
    EXPECT_EQ(dateDayOfWeek(d.addDays(1)), 1);  // Monday
    EXPECT_EQ(dateDayOfWeek(d.addDays(-1)), 6);  // Saturday
}

TEST(Datas, AnosBissextosEDiasDoMes)
{
    struct Caso {
        int ano;
        bool bissexto;
    };
    // The years cover the century rules: 1900 and 2100 divide by 100 and are not leap years, while
    // 2000 and 2400 divide by 400 and are.
    for (const Caso c : {Caso{1900, false}, {2000, true}, {2023, false}, {2024, true}, {2100, false}, {2400, true}}) {
        EXPECT_EQ(dateLeapYear(QDate(c.ano, 6, 1)), c.bissexto) << c.ano;
        // Day 10 of February is used so that the day count depends only on the year.
        EXPECT_EQ(dateDaysInMonth(QDate(c.ano, 2, 10)), c.bissexto ? 29 : 28) << c.ano;
    }
    const int dias2023[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(dateDaysInMonth(QDate(2023, m, 15)), dias2023[m - 1]) << m;
}

TEST(Datas, UltimoDiaMesGuardaAHora)
{
    // Only the date moves to the month's last day; the time 14:30 must come through unchanged.
    EXPECT_EQ(UltimoDiaMes(QDateTime(QDate(2024, 2, 10), QTime(14, 30))), QDateTime(QDate(2024, 2, 29), QTime(14, 30)));
    EXPECT_EQ(UltimoDiaMes(QDate(2023, 2, 10)), QDate(2023, 2, 28));
    // A date that is already the last day of its month comes back as it is.
    EXPECT_EQ(UltimoDiaMes(QDate(2024, 12, 31)), QDate(2024, 12, 31));
    EXPECT_EQ(UltimoDiaMes(QDate(2025, 1, 1)), QDate(2025, 1, 31));
    EXPECT_EQ(UltimoDiaMes(QDate(1900, 2, 28)), QDate(1900, 2, 28));
    for (int m = 1; m <= 12; ++m) {
        const QDate primeiro(2024, m, 1);
        EXPECT_EQ(UltimoDiaMes(primeiro), QDate(2024, m, dateDaysInMonth(primeiro))) << m;
    }
}

TEST(Datas, DataDigitadaDiaMesAnoEmQualquerLocale)
{
    struct Caso {
        const char* texto;
        bool data;
    };
    const Caso casos[] = {
        {"05/03/2024", true}, {"5/3/2024", true}, {" 31/12/2024 ", true}, {"29/02/2024", true},
        {"13/01/2024", true},   // day 13: not a month
        {"29/02/2023", false},  {"31/04/2024", false}, {"01/13/2024", false}, {"00/01/2024", false},
        {"03/15/2024", false},  // month/day/year is not read
        {"2024-03-05", false},  {"05.03.2024", false}, {"05/03/24", false},   {"05/03", false},
        {"", false},            {"ab/cd/efgh", false}, {"05/03/2024x", false}, {"٠٥/٠٣/٢٠٢٤", false},
    };
    // The three locales order and separate dates differently, yet every case expects the same
    // answer. tbStrIsDate must therefore read day/month/year without using the locale's format.
    for (const QLocale& l : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany),
                             QLocale(QLocale::Portuguese, QLocale::Brazil)}) {
        // The guard lives for one loop pass, so each locale is restored before the next one is
        // set.
        LocaleDaVez vez(l);
        for (const auto& c : casos)
            EXPECT_EQ(tbStrIsDate(QString::fromUtf8(c.texto)), c.data) << c.texto << " em " << l.name().toStdString();
    }
}

TEST(Datas, DateToSQLPorTipoDeBanco)
{
    // Under this locale, 5 March 2024 would print as 05.03.2024. Every expected text is
    // '03/05/2024', month/day/year with slashes, so DateToSQL does not use the locale.
    LocaleDaVez vez(QLocale(QLocale::German, QLocale::Germany));  // "." between the parts of its dates
    const QDate d(2024, 3, 5);
    const QString c = QStringLiteral("DTA_MOV >=");
    EXPECT_EQ(DateToSQL(0, c, d), QStringLiteral(" DTA_MOV >= '03/05/2024'"));
    EXPECT_EQ(DateToSQL(1, c, d), QStringLiteral(" DTA_MOV >= '03/05/2024'"));
    EXPECT_EQ(DateToSQL(2, c, d), QStringLiteral(" DTA_MOV >= '03/05/2024'"));
    // Kind 3 wraps the date in TO_DATE with a matching mask. An unknown kind such as 7 gives an
    // empty text, not just the column.
    EXPECT_EQ(DateToSQL(3, c, d), QStringLiteral(" DTA_MOV >= TO_DATE('03/05/2024','MM/DD/RRRR')"));
    EXPECT_EQ(DateToSQL(7, c, d), QString());
}

TEST(Datas, AcertProcGuardaOTextoNasLinhasDaInstrucao)
{
    QStringList fb{QStringLiteral("SELECT A "), QStringLiteral("FROM X")};
    // Kind 0 joins the lines into one text without adding anything between them: "SELECT A " and
    // "FROM X" become "SELECT A FROM X".
    AcertProc(0, fb);
    EXPECT_EQ(fb, QStringList{QStringLiteral("SELECT A FROM X")});

    QStringList ss{QStringLiteral("EXECUTE PROCEDURE STP_X(:A, :B)")};
    AcertProc(2, ss);
    // For kind 2 the words EXECUTE PROCEDURE give way to EXEC, and the parentheses around the
    // arguments are dropped; the expected text has two spaces after EXEC.
    EXPECT_EQ(ss, QStringList{QStringLiteral("EXEC  STP_X :A, :B")});

    // Oracle keeps the line break: the text goes back as two lines.
    QStringList ora{QStringLiteral("SELECT * FROM STP_X(:A)"), QStringLiteral("ORDER BY 1")};
    AcertProc(3, ora);
    EXPECT_EQ(ora, (QStringList{QStringLiteral("SELECT * FROM TABLE(STP_X(:A)"), QStringLiteral(")ORDER BY 1")}));

    // The overload that takes a QString returns the converted text. For kind 3 a procedure call
    // becomes a BEGIN … END; block.
    EXPECT_EQ(AcertProc(3, QStringLiteral("EXECUTE PROCEDURE STP_X(:A, :B)")),
              QStringLiteral("BEGIN  STP_X(:A, :B); END;"));
    // Kind 5 leaves the text untouched.
    EXPECT_EQ(AcertProc(5, QStringLiteral("EXECUTE PROCEDURE STP_X(:A)")), QStringLiteral("EXECUTE PROCEDURE STP_X(:A)"));
}
