/*
 * Holds stateless helpers shared across the service: text trimming and padding, fixed-point and
 * extended-precision money rounding, the ICMS calculation, calendar arithmetic, check digits for
 * CNPJ and CPF, and thin wrappers that pass back-office statements to Dialeto. Money goes from
 * double through long double, or through Moeda's integer count of ten-thousandths, so that decimal
 * ties come out the same on every call. CalculaICMS builds on fltRound, Moeda::deDouble and
 * TruncaFrac. The statement helpers only build a Dialeto for the kind bd, or a query from the
 * Conexao, and hold no state between calls.
 */
#include "xprocs.h"

#include "service/data/conexao.h"
#include "service/data/dialeto.h"
#include "service/data/erros.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace dravo {

#if defined(__x86_64__) || defined(__i386__)
// This check runs only on x86 builds; on other targets long double is not checked and the rounding
// below may differ.
static_assert(std::numeric_limits<long double>::digits == 64,
              "the money rounding relies on the x87 extended type (64-bit mantissa)");
#endif

// ---------------------------------------------------------------------------------
// Texts
// ---------------------------------------------------------------------------------

QString SoNumero(const QString& Texto)
{
    QString r;
    r.reserve(Texto.size());
    for (const QChar c : Texto)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            r += c;
    return r;
}

QString StrZeroLeft(const QString& Cadeia, qint16 Tam)
{
    // Tam is signed, so a Tam of zero or below, or any Cadeia already long enough, gives a
    // non-positive falta and the text comes back unchanged.
    const qsizetype falta = Tam - Cadeia.size();
    return falta > 0 ? QString(falta, QLatin1Char('0')) + Cadeia : Cadeia;
}

QString strTrimChL(const QString& S, QChar C)
{
    qsizetype i = 0;
    while (i < S.size() && S.at(i) == C)
        ++i;
    return S.mid(i);
}

QString strTrimChR(const QString& S, QChar C)
{
    qsizetype n = S.size();
    while (n > 0 && S.at(n - 1) == C)
        --n;
    return S.left(n);
}

QString strTrim(const QString& S)
{
    return strTrimChR(strTrimChL(S, QLatin1Char(' ')), QLatin1Char(' '));
}

QString strPadChL(const QString& S, QChar C, int Len)
{
    const qsizetype falta = Len - S.size();
    return falta > 0 ? QString(falta, C) + S : S;
}

QString strPadL(const QString& S, int Len)
{
    return strPadChL(S, QLatin1Char(' '), Len);
}

QString strPadZeroL(const QString& S, int Len)
{
    return strPadChL(strTrim(S), QLatin1Char('0'), Len);
}

QString strReplace(const QString& S, QChar C, const QString& Replace)
{
    QString r;
    r.reserve(S.size());
    for (const QChar c : S) {
        if (c == C)
            r += Replace;
        else
            r += c;
    }
    return r;
}

void strDelete(QString& S, const QString& Src)
{
    if (Src.isEmpty())
        return;
    const qsizetype pos = S.indexOf(Src);
    if (pos >= 0)
        S.remove(pos, Src.size());
}

QString strCutLast(const QString& S)
{
    return S.left(S.size() - 1);
}

QString FormataCPF(const QString& Identificacao)
{
    const QString limpo = strTrim(Identificacao);
    // The length test is made on the untrimmed text, so padding spaces count toward the limit of
    // 7.
    if (limpo.isEmpty() || Identificacao.size() <= 7)
        return {};
    // A short number is padded with spaces on the left: "1234567890" becomes " 1234567890" and
    // then " 12.345.678-90".
    const QString n = strPadL(limpo, 11);
    // "999.999.999-99": the separators are not part of the number.
    return n.mid(0, 3) + QLatin1Char('.') + n.mid(3, 3) + QLatin1Char('.') + n.mid(6, 3) + QLatin1Char('-')
           + n.mid(9, 2);
}

// ---------------------------------------------------------------------------------
// Numbers and money
// ---------------------------------------------------------------------------------

qint64 intPow(qint64 Base, qint16 Expo)
{
    // The product is built unsigned so that overflow wraps in a defined way. A negative Expo skips
    // the loop and gives 1.
    quint64 r = 1;
    for (int i = 0; i < Expo; ++i)
        r *= static_cast<quint64>(Base);
    return static_cast<qint64>(r);
}

qint64 intPow10(qint16 Exponent)
{
    return intPow(10, Exponent);
}

QString intZero(qint64 a, int Len)
{
    return strPadZeroL(QString::number(a), Len);
}

bool fltEqualZero(double P)
{
    return P >= -1e-8 && P <= 1e-8;
}

double fltRound(int Decimals, double P)
{
    // The product and the half are taken in x87 extended precision (64-bit mantissa):
    // a double just below a half (2.675, 1.115, 0.015) stays below it there, where
    // plain double arithmetic would round it up to the half.
    const qint64 f = intPow10(static_cast<qint16>(Decimals));
    const long double escalado = static_cast<long double>(P) * static_cast<long double>(f);
    // Example: 2.125 scaled by 100 is 212.5, plus 0.5 is 213.0, truncated to 213, giving 2.13. For
    // -2.125 the half is subtracted instead, giving -213 and -2.13, so halves go away from zero.
    const long double a = std::trunc(P >= 0 ? escalado + 0.5L : escalado - 0.5L);
    // a is a whole number: the quotient is the double nearest to the decimal result.
    const double r = static_cast<double>(a) / static_cast<double>(f);
    return fltEqualZero(r) ? 0.0 : r;
}

Moeda Moeda::deDouble(double valor)
{
    // The FPU's store to an integer: nearest, ties to even. An amount no count of
    // ten-thousandths can hold (or no number at all) is refused, never wrapped.
    const long double dez = std::nearbyint(static_cast<long double>(valor) * 10000.0L);
    // The bound lies just inside the qint64 range. Because the test is written as a negated
    // conjunction, a NaN fails both comparisons and is refused.
    if (!(dez >= -9.2e18L && dez <= 9.2e18L))
        throw ErroConversao(QStringLiteral("'%1' não é um valor monetário válido").arg(valor, 0, 'g', 17));
    return Moeda{static_cast<qint64>(dez)};
}

Moeda TruncaFrac(qint16 Casa, Moeda a)
{
    // trunc(a * 10^Casa) / 10^Casa on the exact count of ten-thousandths.
    if (Casa >= 4)
        return a;
    // A Casa below zero is treated as 0. For Casa 2 the unit is 100, so 12399 becomes
    // 12399/100*100 = 12300, which is 1.23, and -12399 becomes -12300.
    const qint64 unidade = intPow10(static_cast<qint16>(4 - (Casa > 0 ? Casa : 0)));
    return Moeda{a.dezMilesimos / unidade * unidade};  // integer division cuts towards zero
}

double CalculaICMS(qint16 TipoTrib, bool Perc, bool Trunca, double Reducao, double icms, double Valor)
{
    if (TipoTrib != 0 && TipoTrib != 2)
        return 0.0;
    // Example: Reducao 33.33 with icms 18 gives 0.6667*18 = 12.0006, rounded to 3 places as
    // 12.001. Without Perc, a Valor of 100 then gives 12.001 before the final cut or rounding.
    const double taxa = fltRound(
        3, static_cast<double>((1.0L - static_cast<long double>(Reducao) / 100.0L) * static_cast<long double>(icms)));
    const double x = Perc ? taxa
                          : static_cast<double>(static_cast<long double>(taxa) / 100.0L * static_cast<long double>(Valor));
    if (Trunca)
        return TruncaFrac(2, Moeda::deDouble(x)).paraDouble();
    return fltRound(2, x);
}

// ---------------------------------------------------------------------------------
// Dates
// ---------------------------------------------------------------------------------

int dateYear(const QDate& d) { return d.year(); }
int dateMonth(const QDate& d) { return d.month(); }
int dateDay(const QDate& d) { return d.day(); }
// The remainder turns Qt's Sunday 7 into 0 and leaves Monday to Saturday as 1 to 6.
int dateDayOfWeek(const QDate& d) { return d.dayOfWeek() % 7; }  // Qt: Monday 1 ... Sunday 7

bool dateLeapYear(const QDate& d)
{
    const int y = d.year();
    return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}

int dateDaysInMonth(const QDate& d)
{
    static constexpr int dias[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int m = d.month();
    // February of a leap year gets the extra day, giving 29.
    return dias[m - 1] + (m == 2 && dateLeapYear(d) ? 1 : 0);
}

QDate UltimoDiaMes(const QDate& Mdt)
{
    // A day early in the next month, less its own day of month.
    const QDate m = Mdt.addDays(33 - Mdt.day());
    return m.addDays(-m.day());
}

QDateTime UltimoDiaMes(const QDateTime& Mdt)
{
    QDateTime r = Mdt;
    r.setDate(UltimoDiaMes(Mdt.date()));
    return r;
}

bool tbStrIsDate(const QString& S)
{
    static const QRegularExpression forma(QStringLiteral("^ *([0-9]{1,2})/([0-9]{1,2})/([0-9]{4}) *$"));
    const QRegularExpressionMatch m = forma.match(S);
    if (!m.hasMatch())
        return false;
    // The captures are passed in the order year, month, day, so "31/02/2024" matches the pattern
    // but is rejected here.
    return QDate::isValid(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
}

// ---------------------------------------------------------------------------------
// Statements
// ---------------------------------------------------------------------------------

QString DateToSQL(int bd, const QString& Condicao, const QDate& Value)
{
    return Dialeto(bd).DateToSQL(Condicao, Value);
}

void AcertProc(int bd, QStringList& linhas)
{
    // The list is replaced as a whole by the rewritten text split at CR LF, so the line count can
    // change.
    linhas = Dialeto(bd).AcertProc(linhas).split(QStringLiteral("\r\n"));
}

QString AcertProc(int bd, const QString& texto)
{
    return Dialeto(bd).AcertProc(texto);
}

std::unique_ptr<QSqlQuery> CriaSQLQry(Conexao& conexao)
{
    return std::make_unique<QSqlQuery>(conexao.novaConsulta());
}

void LimpaSQLQry(std::unique_ptr<QSqlQuery>& qry)
{
    if (!qry)
        return;
    // The query's result is released with clear() before the object itself is destroyed by reset.
    qry->clear();
    qry.reset();
}

// ---------------------------------------------------------------------------------
// Taxpayer documents
// ---------------------------------------------------------------------------------

namespace {

int digitoVerificador(int soma)
{
    const int r = soma % 11;  // a negative sum gives a negative rest: digit 0, as below 2
    // For example a sum of 25 leaves a remainder of 3, giving the digit 8; a remainder of 0 or 1
    // gives 0.
    return r < 2 ? 0 : 11 - r;
}

}  // namespace

bool ValidaCGC(const QString& xCNPJ)
{
    const QString informados = xCNPJ.right(2);
    const QString corpo = xCNPJ.left(qMax<qsizetype>(0, xCNPJ.size() - 2));
    qint64 s1 = 0;
    qint64 s2 = 0;
    int i = 0;
    for (const QChar c : corpo) {
        if (c == QLatin1Char('/') || c == QLatin1Char('-') || c == QLatin1Char('.'))
            continue;
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            throw ErroConversao(QStringLiteral("'%1' não é um valor inteiro válido").arg(c));
        const int d = c.unicode() - '0';
        // i counts only the digits, so separators do not shift the weights. With a 12-digit body
        // s1 uses the weights 5 4 3 2 9 8 7 6 5 4 3 2 and s2 uses 6 5 4 3 2 9 8 7 6 5 4 3.
        ++i;
        s1 += d * (i < 5 ? 6 - i : 14 - i);
        s2 += d * (i < 6 ? 7 - i : 15 - i);
    }
    const int d1 = digitoVerificador(static_cast<int>(s1 % 11));
    // Example for "11222333000181": s1 is 102, remainder 3, so d1 is 8. s2 is 104, plus 16 gives
    // 120, remainder 10, so d2 is 1, and "81" matches.
    const int d2 = digitoVerificador(static_cast<int>((s2 + 2 * d1) % 11));
    return QString::number(d1) + QString::number(d2) == informados;
}

bool ValidaCPF(const QString& num)
{
    if (num.size() < 11)
        return false;
    int c[11];
    for (int i = 0; i < 11; ++i) {
        const QChar ch = num.at(i);
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return false;
        c[i] = ch.unicode() - '0';
    }
    int s = 0;
    for (int i = 0; i < 9; ++i)
        s += (10 - i) * c[i];
    const int d1 = digitoVerificador(s);
    int t = 2 * d1;
    for (int i = 0; i < 9; ++i)
        t += (11 - i) * c[i];
    const int d2 = digitoVerificador(t);
    // Example for "98765432100": s is 330, remainder 0, so d1 is 0. t is 375, remainder 1, so d2
    // is 0, and "00" matches.
    return QString::number(d1) + QString::number(d2) == num.mid(9, 2);
}

QDateTime lerDataHoraLocal(const QString& texto)
{
    const QString t = texto.trimmed();
    // The formats are tried in order, zero-padded ones first, and the first one that gives a valid
    // QDateTime wins. Format-based parsing ignores the locale.
    for (const char* formato : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "dd/MM/yyyy", "d/M/yyyy H:mm:ss", "d/M/yyyy H:mm",
                                "d/M/yyyy"}) {
        const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(formato));
        if (dt.isValid())
            return dt;
    }
    return {};
}

}  // namespace dravo
