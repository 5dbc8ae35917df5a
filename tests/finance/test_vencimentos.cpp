// Due dates of payment conditions. The kinds that need no working day are computed with
// a connection that is not open (any read would throw); working days, holidays and grace
// periods are read from a real back office.

#include "retaguarda_teste.h"

#include "service/data/erros.h"
#include "service/finance/vencimentos.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace dravo;
using namespace dravo::teste;

namespace {

// Parses an ISO date such as "2024-03-13"; with Qt an unparsable text gives an invalid QDate, so a
// typo in a case fails the comparison instead of stopping the run.
QDate d(const char* iso) { return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate); }

// A back-office connection that was never opened.
class SemBanco {
public:
    // Each instance takes the next number for its connection name, so the first SemBanco in the
    // process is "rotinas-sem-banco-1" and the second "rotinas-sem-banco-2", and two of them never
    // share a name; the connection is built but never opened.
    SemBanco() : m_conexao(QStringLiteral("rotinas-sem-banco-%1").arg(++s_numero), QStringLiteral("QIBASE")) {}
    Conexao& conexao() { return m_conexao; }

private:
    // Shared by all instances and only ever incremented, so names stay unique for the whole run,
    // not just within one test.
    static inline int s_numero = 0;
    Conexao m_conexao;
};

// One row of a condition table: cod is the condition kind, n its count or day, base the customer's
// base value, and porque the text printed when the row fails.
struct CasoCondicao {
    int cod, n, base;
    const char* emissao;
    const char* esperado;
    const char* porque;
    // Kind 3 counts from this date; every other kind in these tables ignores it, which is why most
    // rows leave it null.
    const char* entrada = nullptr;  // the emission when not given
};

// Calls CalcDataCondicao with the arguments in the order n, kind, base, emission, entry, while the
// failure message prints kind, n and base so the row can be found in its table.
void verificar(Conexao& c, const CasoCondicao& k)
{
    const QDate emissao = d(k.emissao);
    const QDate entrada = k.entrada ? d(k.entrada) : emissao;
    EXPECT_EQ(CalcDataCondicao(c, k.n, k.cod, k.base, emissao, entrada), d(k.esperado))
        << "tipo " << k.cod << ", n " << k.n << ", base " << k.base << ", emissão " << k.emissao << ": " << k.porque;
}

}  // namespace

// Every kind here must resolve without a read, since the unopened connection throws on any query;
// kind 2, for example, takes 2024-01-31, adds 29 days to reach 29 February and one more to reach 1
// March.
TEST(Vencimentos, TiposPorDiasESemanas)
{
    SemBanco sem;
    const CasoCondicao casos[] = {
        {1, 30, 0, "2024-03-13", "2024-03-13", "cash: the emission"},
        {2, 30, 0, "2024-01-31", "2024-03-01", "emission + 30 over a leap February"},
        {2, -5, 0, "2024-03-13", "2024-03-08", "a negative count goes back"},
        {3, 10, 0, "2024-01-01", "2024-03-06", "entry + 10", "2024-02-25"},
        {4, 0, 0, "2024-03-13", "2024-03-17", "Wednesday: the next Sunday"},
        {4, 0, 0, "2024-03-17", "2024-03-17", "Sunday: the same day"},
        {4, 0, 0, "2024-03-16", "2024-03-17", "Saturday: one day"},
        {4, 3, 0, "2024-03-13", "2024-03-20", "the days to Sunday are those of the emission's weekday"},
        {5, 0, 0, "2024-03-10", "2024-03-15", "first fortnight"},
        {5, 0, 0, "2024-03-15", "2024-03-15", "day 15 closes the first fortnight"},
        {5, 0, 0, "2024-03-16", "2024-03-31", "second fortnight"},
        {5, 0, 0, "2024-02-20", "2024-02-29", "leap February"},
        {5, 0, 0, "2023-02-20", "2023-02-28", "February"},
        {5, 5, 0, "2024-04-16", "2024-05-05", "end of the fortnight + 5"},
        {6, 0, 0, "2024-02-10", "2024-02-29", "end of a leap February"},
        {6, 0, 0, "2023-02-10", "2023-02-28", "end of February"},
        {6, 10, 0, "2024-04-30", "2024-05-10", "end of the month + 10"},
        {7, 5, 0, "2024-03-12", "2024-03-25", "second ten days end on the 20th, + 5"},
        {7, 0, 0, "2024-03-10", "2024-03-10", "day 10 closes the first ten days"},
        {7, 0, 0, "2024-03-11", "2024-03-20", "day 11"},
        {7, 0, 0, "2024-02-21", "2024-02-29", "last ten days of a leap February"},
        {7, 5, 0, "2024-01-31", "2024-02-05", "last ten days end on the 31st, + 5"},
        {0, 15, 0, "2024-03-13", "2024-03-28", "unknown kind: + n"},
        {9, 15, 0, "2024-03-13", "2024-03-28", "unknown kind: + n"},
        {13, 15, 0, "2024-03-13", "2024-03-28", "unknown kind: + n"},
    };
    // EXPECT rather than ASSERT in verificar, so one wrong row still lets the remaining rows run
    // and report.
    for (const auto& k : casos)
        verificar(sem.conexao(), k);
}

// With base 0, kind 8 pays on day n of this month while the emission is before it, else of the
// next; a day the target month lacks falls back to emission + n, e.g. 10 February + 30 gives 11
// March.
TEST(Vencimentos, DiaFixoSemDiaBase)
{
    SemBanco sem;
    const CasoCondicao casos[] = {
        {8, 10, 0, "2024-03-05", "2024-03-10", "before the due day: this month"},
        {8, 10, 0, "2024-03-10", "2024-04-10", "on the due day: next month"},
        {8, 10, 0, "2024-03-20", "2024-04-10", "after the due day: next month"},
        {8, 10, 0, "2024-12-20", "2025-01-10", "December after the due day: January of the next year"},
        {8, 10, 0, "2024-12-10", "2025-01-10", "December on the due day"},
        {8, 10, 0, "2024-12-05", "2024-12-10", "December before the due day"},
        {8, 30, 0, "2024-01-30", "2024-02-28", "January from the 29th: 28 February, leap year too"},
        {8, 31, 0, "2023-01-29", "2023-02-28", "January from the 29th with n 31"},
        {8, 29, 0, "2024-01-31", "2024-02-28", "January from the 29th with n 29"},
        {8, 30, 0, "2024-01-28", "2024-01-30", "January before the 29th"},
        {8, 31, 0, "2024-03-31", "2024-04-30", "one month on from the 31st: the last day of April"},
        {8, 31, 0, "2024-08-31", "2024-09-30", "one month on from the 31st: the last day of September"},
        {8, 30, 0, "2024-02-10", "2024-03-11", "day 30 does not exist in February: emission + 30"},
        {8, 29, 0, "2023-02-10", "2023-03-11", "day 29 does not exist in February 2023: emission + 29"},
        {8, 0, 0, "2024-03-05", "2024-03-05", "day 0 exists in no month: emission + 0"},
        {8, 0, 0, "2024-12-05", "2024-12-05", "December, day 0: emission + 0"},
        {8, -3, 0, "2024-03-05", "2024-03-02", "a negative day: emission - 3"},
    };
    // The negative and zero rows pin the fallback: a day that exists in no month is added to the
    // emission as a plain count.
    for (const auto& k : casos)
        verificar(sem.conexao(), k);
}

// Worked case: n 5 is below base 10 and the emission is on the base, so two months are added, 10
// March giving 5 May.
TEST(Vencimentos, DiaFixoComDiaBase)
{
    // Base day 10: the customer's period runs from the 10th of one month to the 10th of
    // the next; a sale strictly inside it pays on day n of the base month (n at or above
    // the base) or of the next month (n below it), one month later from the base on.
    SemBanco sem;
    // The rows with n 30 and 31 show the month step clamps to the month's length, February always
    // to the 28th, and that base 31 is read as the 30th in April.
    const CasoCondicao casos[] = {
        {8, 20, 10, "2024-03-05", "2024-03-20", "n >= base, inside the period: no month"},
        {8, 20, 10, "2024-03-10", "2024-04-20", "n >= base, on the base: one month"},
        {8, 20, 10, "2024-03-25", "2024-04-20", "n >= base, after the base: one month"},
        {8, 10, 10, "2024-03-10", "2024-04-10", "n equal to the base counts as above it"},
        {8, 5, 10, "2024-03-05", "2024-04-05", "n < base, inside the period: one month"},
        {8, 5, 10, "2024-03-10", "2024-05-05", "n < base, on the base: two months"},
        {8, 5, 10, "2024-03-25", "2024-05-05", "n < base, after the base: two months"},
        {8, 5, 10, "2024-12-20", "2025-02-05", "two months over the year end"},
        {8, 30, 10, "2024-02-05", "2024-02-28", "February never past the 28th, leap year too"},
        {8, 30, 10, "2024-02-15", "2024-03-28", "the month step keeps the 28th"},
        {8, 31, 10, "2024-04-05", "2024-04-30", "day 31 of April: its last day"},
        {8, 31, 10, "2024-04-15", "2024-05-30", "day 31 of April, one month on"},
        {8, 31, 10, "2024-01-15", "2024-02-29", "January 31st, one month on: the last day of February"},
        {8, 5, 31, "2024-04-15", "2024-05-05", "base 31 in April is the 30th: inside the period"},
        {8, 5, 31, "2024-04-30", "2024-06-05", "base 31 in April is the 30th: on the base"},
    };
    for (const auto& k : casos)
        verificar(sem.conexao(), k);
}

// Base 1 to 7 picks a weekday, 1 Sunday through 7 Saturday, in the week n weeks from the emission:
// Wednesday 13 March plus two weeks is the 27th, and base 6 gives Friday 29; a weekend result
// moves forward to Monday.
TEST(Vencimentos, DiaUtilFixoPorDiaDaSemana)
{
    SemBanco sem;
    struct Caso {
        int n, base;
        const char* emissao;
        const char* esperado;
    };
    // These rows run on the unopened connection, so none of them may read holidays; the row with n
    // 0 and Monday goes back to the 11th, and a base of 0 or below returns the emission unchanged.
    const Caso casos[] = {
        {2, 6, "2024-03-13", "2024-03-29"},  // two weeks on, Friday
        {2, 4, "2024-03-13", "2024-03-27"},  // Wednesday
        {2, 1, "2024-03-13", "2024-03-25"},  // Sunday, moved to Monday
        {2, 7, "2024-03-13", "2024-04-01"},  // Saturday, moved to Monday
        {0, 2, "2024-03-13", "2024-03-11"},  // the Monday of the same week, back
        {3, 0, "2024-03-13", "2024-03-13"},  // no base: the emission
        {3, -1, "2024-03-13", "2024-03-13"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(DiaUtilFixo(sem.conexao(), c.n, c.base, d(c.emissao)), d(c.esperado)) << c.n << " " << c.base;
}

// Needs no connection: the text must be exactly ten characters in day/month/year form, a day past
// the month's end becomes the last day, and February is capped at the 28th even in 2024.
TEST(Vencimentos, RetornaDataValida)
{
    struct Caso {
        const char* texto;
        const char* esperado;
    };
    const Caso casos[] = {
        {"15/03/2024", "2024-03-15"},
        {"30/02/2024", "2024-02-28"},
        {"29/02/2024", "2024-02-28"},  // leap years too
        {"31/04/2024", "2024-04-30"},  // past the month's last day: the last day
        {"31/12/2024", "2024-12-31"},
        {"1/3/2024", "1899-12-30"},     // not ten characters: day zero
        {"", "1899-12-30"},
        {"15/03/2024 ", "1899-12-30"},
    };
    // A text of any other length, even with a trailing space, gives 30 December 1899 instead of an
    // error.
    for (const auto& c : casos)
        EXPECT_EQ(RetornaDataValida(QString::fromLatin1(c.texto)), d(c.esperado)) << c.texto;
    // Ten-character texts that are not digits in place, or that carry day 0, month 13, dashes, a
    // sign or year 0000, must throw ErroConversao.
    for (const char* invalido : {"ab/cd/efgh", "00/03/2024", "15/13/2024", "15-03-2024", "+1/03/2024", "15/03/0000"})
        EXPECT_THROW(RetornaDataValida(QString::fromLatin1(invalido)), ErroConversao) << invalido;
}

// --- With the back office -----------------------------------------------------------

class VencimentosRetaguarda : public ComRetaguarda {
protected:
    // Each test starts with no holidays and an empty occurrence table, so a test sees only the
    // holidays it sets and can count the occurrences it caused.
    void SetUp() override
    {
        ComRetaguarda::SetUp();
        // The base SetUp can skip the test or fail; touching the back office after that would
        // report a second, misleading error.
        if (IsSkipped() || HasFatalFailure())
            return;
        bo().feriados({});
        bo().executar(QStringLiteral("DELETE FROM TAB_OCORRENCIA_ONLINE"));
    }
    Conexao& c() { return bo().conexao(); }
};

// Holidays are stored as day and month pairs, so 25 December matches in 2024 and 2031 alike, while
// 25 November and 12 May must not match.
TEST_F(VencimentosRetaguarda, FeriadoSeRepeteTodoAno)
{
    bo().feriados({{25, 12}, {1, 5}});
    EXPECT_TRUE(DiaFeriado(c(), d("2024-12-25")));
    EXPECT_TRUE(DiaFeriado(c(), d("2031-12-25")));
    EXPECT_TRUE(DiaFeriado(c(), d("2024-05-01")));
    EXPECT_FALSE(DiaFeriado(c(), d("2024-12-24")));
    EXPECT_FALSE(DiaFeriado(c(), d("2024-11-25")));  // same day, another month
    EXPECT_FALSE(DiaFeriado(c(), d("2024-05-12")));  // day and month swapped
}

// Kind 12 counts working days: from Friday the 15th, Monday 18 and Tuesday 19 give the 19th; with
// Monday a holiday, Tuesday and Wednesday give the 20th.
TEST_F(VencimentosRetaguarda, DiasUteisContaFimDeSemanaEFeriados)
{
    const QDate sexta = d("2024-03-15");
    EXPECT_EQ(CalcDataCondicao(c(), 2, 12, 0, sexta, sexta), d("2024-03-19"));  // Saturday and Sunday skipped
    bo().feriados({{18, 3}});
    EXPECT_EQ(CalcDataCondicao(c(), 2, 12, 0, sexta, sexta), d("2024-03-20"));  // and the Monday holiday
    // DiasUteis returns a distance in days, not a date: Friday 15 to Wednesday 20 is 5.
    EXPECT_EQ(DiasUteis(c(), 2, 0, sexta), 5);
}

// A base of 1 to 7 ends the period on that weekday; above 7 it names day base - 7 of the month,
// and n working days are counted after the period's end.
TEST_F(VencimentosRetaguarda, DiasUteisAposOFimDoPeriodoBase)
{
    bo().feriados({{1, 5}});
    struct Caso {
        int n, base;
        const char* emissao;
        int dias;
        const char* porque;
    };
    // Traced for base 38: day 31 is read as 30 April, 1 May is a holiday, so the first working day
    // is Thursday 2 May, 22 days after 10 April.
    const Caso casos[] = {
        {1, 6, "2024-03-13", 5, "Wednesday, base Friday: period to Friday 15, first working day Monday 18"},
        {1, 4, "2024-03-13", 1, "Wednesday, base Wednesday: the period ends on the emission"},
        {1, 3, "2024-03-13", 7, "Wednesday, base Tuesday: the next Tuesday (19), then Wednesday 20"},
        {0, 6, "2024-03-13", 2, "no working day: the end of the period"},
        {1, 12, "2024-01-31", 6, "base day 5 after the 31st: 5 February, then Tuesday 6"},
        {2, 12, "2024-03-02", 5, "base day 5 ahead: 5 March, then Wednesday 6 and Thursday 7"},
        {2, 12, "2024-03-05", 2, "on base day 5"},
        {1, 38, "2024-04-10", 22, "base day 31 in April is the 30th; 1 May is a holiday: 2 May"},
        {1, -1, "2024-03-13", 0, "a negative base: no days"},
        {0, 0, "2024-03-13", 0, "no working day, no base"},
        {-3, 0, "2024-03-13", -3, "a negative count counts nothing"},
    };
    // The last rows pin the edges: a negative base gives 0, and a negative count is returned as it
    // is.
    for (const auto& k : casos)
        EXPECT_EQ(DiasUteis(c(), k.n, k.base, d(k.emissao)), k.dias) << k.porque;
}

// Kind 14 pays on the n-th working day of the next month; June 2024 opens on a Saturday, so its
// third working day is Wednesday the 5th.
TEST_F(VencimentosRetaguarda, DiaUtilFixoDoMesSeguinte)
{
    struct Caso {
        int n;
        const char* emissao;
        QList<std::pair<int, int>> feriados;
        const char* esperado;
        const char* porque;
    };
    const Caso casos[] = {
        {3, "2024-03-13", {}, "2024-04-03", "third working day of April"},
        {3, "2024-03-13", {{1, 4}}, "2024-04-04", "1 April a holiday"},
        {2, "2024-12-10", {{1, 1}}, "2025-01-03", "over the year end, 1 January a holiday"},
        {3, "2024-05-20", {}, "2024-06-05", "June begins on a weekend"},
        {1, "2024-01-31", {}, "2024-02-01", "first working day"},
        {0, "2024-05-20", {}, "2024-06-01", "no working day: the first of the month"},
        {-1, "2024-05-20", {}, "2024-06-01", "a negative count: the first of the month"},
    };
    for (const auto& k : casos) {
        // Holidays are replaced before each row, so a row's list never leaks into the next.
        bo().feriados(k.feriados);
        EXPECT_EQ(CalcDataCondicao(c(), k.n, 14, 0, d(k.emissao), d(k.emissao)), d(k.esperado)) << k.porque;
    }
    // Cleared so the direct DiaUtilFixo checks below count working days with no holiday.
    bo().feriados({});
    // A base past 8: the emission's month while the emission day is below both n and base - 7.
    EXPECT_EQ(DiaUtilFixo(c(), 5, 17, d("2024-04-02")), d("2024-04-05"));
    // With n 2, day 2 is not below n, so the count moves to May: Wednesday 1 and Thursday 2 give
    // the 2nd.
    EXPECT_EQ(DiaUtilFixo(c(), 2, 17, d("2024-04-02")), d("2024-05-02"));
}

// Every day and month of a leap year becomes a holiday, so no working day exists in any year and
// both routines must throw ErroDravo instead of searching without end.
TEST_F(VencimentosRetaguarda, TabelaDeFeriadosSemDiaUtilNaoPrendeARotina)
{
    QList<std::pair<int, int>> todos;
    for (QDate dia(2024, 1, 1); dia.year() == 2024; dia = dia.addDays(1))
        todos.append({dia.day(), dia.month()});
    bo().feriados(todos);
    EXPECT_THROW(DiasUteis(c(), 1, 0, d("2024-03-13")), ErroDravo);
    EXPECT_THROW(DiaUtilFixo(c(), 1, 8, d("2024-03-13")), ErroDravo);
}

// Entity 5 has 5 grace days, 6 a null value, 7 zero, and 99 is never created; a sale within the
// grace days before the fixed day moves the due date one month on.
TEST_F(VencimentosRetaguarda, CarenciaAntesDoDiaFixo)
{
    bo().entidade(5, 5);
    bo().entidade(6, QVariant());
    bo().entidade(7, 0);
    struct Caso {
        int n, entidade;
        const char* venda;
        const char* calculado;
        const char* esperado;
        const char* porque;
    };
    // With day 10 and 5 grace days the window is the 5th to the 10th: a sale on the 4th keeps 10
    // March, one on the 5th gets 10 April.
    const Caso casos[] = {
        {10, 5, "2024-03-07", "2024-03-10", "2024-04-10", "inside the 5 days before the 10th: next month"},
        {10, 5, "2024-03-03", "2024-03-10", "2024-03-10", "before the grace period"},
        {10, 5, "2024-03-05", "2024-03-10", "2024-04-10", "first day of the grace period"},
        {10, 5, "2024-03-10", "2024-03-10", "2024-04-10", "on the fixed day"},
        {10, 5, "2024-03-04", "2024-03-10", "2024-03-10", "the day before the grace period"},
        {10, 5, "2024-03-11", "2024-04-10", "2024-04-10", "after the fixed day"},
        {30, 5, "2024-01-28", "2024-01-30", "2024-02-28", "a month on from 30 January, never past the 28th"},
        {31, 5, "2024-04-27", "2024-04-30", "2024-05-30", "day 31 of April is the 30th"},
        {10, 6, "2024-03-07", "2024-03-10", "2024-03-10", "no grace period (null)"},
        {10, 7, "2024-03-07", "2024-03-10", "2024-03-10", "no grace period (0)"},
        {10, 99, "2024-03-07", "2024-03-10", "2024-03-10", "an entity that is not there"},
        {29, 7, "2024-02-27", "2024-02-29", "2024-02-28", "without grace the date is still made valid"},
    };
    for (const auto& k : casos)
        EXPECT_EQ(CalculaCarencia(c(), bo().log(), k.n, k.entidade, d(k.venda), d(k.calculado)), d(k.esperado))
            << k.porque;
    // None of these cases, not even the missing entity, may write an occurrence; only a failed
    // read does, as the next test shows.
    EXPECT_EQ(bo().valor(QStringLiteral("SELECT COUNT(*) FROM TAB_OCORRENCIA_ONLINE")).toInt(), 0);
}

// A failed grace read must not change the computed date, and must leave exactly one occurrence row
// describing the failure.
TEST_F(VencimentosRetaguarda, FalhaNaCarenciaERegistradaEMantemOVencimento)
{
    // The grace column renamed away for this test: the back office refuses the reading.
    const QString renomear = QStringLiteral("ALTER TABLE TAB_ENTIDADE ALTER COLUMN %1 TO %2");
    // Column renames in this schema outlive the test, so the name must be restored whatever
    // happens next.
    bo().executar(renomear.arg(QStringLiteral("QTD_DIAS_CARENCIA"), QStringLiteral("QTD_DIAS_CARENCIA_X")));
    // The destructor renames the column back even when the ASSERT below returns early, so later
    // tests still find QTD_DIAS_CARENCIA.
    struct Volta {
        Retaguarda& bo;
        QString sql;
        ~Volta() { bo.executar(sql); }
    } volta{bo(), renomear.arg(QStringLiteral("QTD_DIAS_CARENCIA_X"), QStringLiteral("QTD_DIAS_CARENCIA"))};

    EXPECT_EQ(CalculaCarencia(c(), bo().log(), 10, 5, d("2024-03-07"), d("2024-03-10")), d("2024-03-10"));

    QSqlQuery q = c().executar(
        QStringLiteral("SELECT DES_TITULO, DES_TEXTO, DES_EXCECAO, NUM_TIPO, DES_SQL FROM TAB_OCORRENCIA_ONLINE"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("CalculaCarencia"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("Erro na function CalculaCarencia"));
    const QString mensagem = q.value(2).toString();
    EXPECT_TRUE(mensagem.startsWith(QStringLiteral("Erro : "))) << mensagem.toStdString();
    EXPECT_TRUE(mensagem.contains(QStringLiteral("QTD_DIAS_CARENCIA"))) << mensagem.toStdString();
    // The row must also carry occurrence kind 2, the error text naming the column, and the SQL
    // that read TAB_ENTIDADE.
    EXPECT_EQ(q.value(3).toInt(), 2);
    EXPECT_TRUE(q.value(4).toString().contains(QStringLiteral("FROM TAB_ENTIDADE"))) << q.value(4).toString().toStdString();
    // A second row would mean the failure was logged twice.
    EXPECT_FALSE(q.next());
}
