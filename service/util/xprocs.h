#pragma once
// Small stateless routines shared by the whole service: texts filled and trimmed, digits
// taken out of a text, the check digits of the CNPJ and CPF, amounts rounded and cut,
// the ICMS of an amount, calendar helpers, the date literal and procedure-call rewrite
// per back-office kind, and statements of a routine's own on the back-office connection.
//
// Texts are QString (positions counted from 1 where a rule says so); amounts are
// double, rounded in x87 extended precision (long double) exactly as the money rules
// need it; dates are QDate, or QDateTime where the time of day is carried through.

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <memory>

namespace dravo {

class Conexao;

// ---------------------------------------------------------------------------------
// Texts
// ---------------------------------------------------------------------------------

// The characters "0" to "9" of texto, in order; everything else dropped.
QString SoNumero(const QString& Texto);

// (Tam - length) times "0" in front of Cadeia; a longer Cadeia is returned whole.
QString StrZeroLeft(const QString& Cadeia, qint16 Tam);

// S without the leading (L) or trailing (R) run of C.
QString strTrimChL(const QString& S, QChar C);
QString strTrimChR(const QString& S, QChar C);

// S without leading and trailing spaces (character 32 only: tabs and line breaks stay).
QString strTrim(const QString& S);

// C put in front of S until the length is at least Len; never shortens.
QString strPadChL(const QString& S, QChar C, int Len);
QString strPadL(const QString& S, int Len);      // filled with spaces
QString strPadZeroL(const QString& S, int Len);  // strTrim(S), then filled with "0"

// S with every character C replaced by the text Replace (which may be empty or longer).
QString strReplace(const QString& S, QChar C, const QString& Replace);

// Removes the first occurrence of Src from S; nothing when it does not occur.
void strDelete(QString& S, const QString& Src);

// S without its last character ("" stays "").
QString strCutLast(const QString& S);

// A taxpayer number laid into "999.999.999-99" ("98765432100" gives "987.654.321-00");
// empty when the trimmed text is empty or the text itself has 7 characters or fewer.
// Shorter numbers are filled with spaces on the left; characters past the eleventh are
// left out.
QString FormataCPF(const QString& Identificacao);

// Verdadeiro when Condicao holds, else Falso (both evaluated, as arguments are).
template <typename T>
T iif(bool Condicao, const T& Verdadeiro, const T& Falso)
{
    return Condicao ? Verdadeiro : Falso;
}

// ---------------------------------------------------------------------------------
// Numbers and money
// ---------------------------------------------------------------------------------

// Base multiplied Expo times; 1 when Expo is 0 or negative. Wraps around past 64 bits.
qint64 intPow(qint64 Base, qint16 Expo);
qint64 intPow10(qint16 Exponent);

// Decimal text of a, then strPadZeroL to Len ("7", 3 gives "007").
QString intZero(qint64 a, int Len);

// -1e-8 <= P <= 1e-8.
bool fltEqualZero(double P);

// P rounded to Decimals places, halves away from zero, computed in extended precision
// on the double value of P: fltRound(2, 2.125) = 2.13, fltRound(2, 1.005) = 1.00 (the
// double of 1.005 lies below the half), fltRound(2, 2.675) = 2.67. A result within 1e-8
// of zero is exactly 0.
double fltRound(int Decimals, double P);
inline double fltRound(double P) { return fltRound(2, P); }

// Fixed-point amount with four decimals, kept as a count of ten-thousandths.
struct Moeda {
    qint64 dezMilesimos = 0;

    // The nearest ten-thousandth of valor (computed in extended precision, ties to even).
    static Moeda deDouble(double valor);
    double paraDouble() const { return static_cast<double>(dezMilesimos) / 10000.0; }
    friend bool operator==(const Moeda&, const Moeda&) = default;
};

// a cut (not rounded) to Casa decimals: TruncaFrac(2, 1.2399) = 1.23, and -1.23 for
// -1.2399. Casa 0 or below cuts to the unit; 4 or more leaves a unchanged.
Moeda TruncaFrac(qint16 Casa, Moeda a);

// ICMS of an amount. Only tax situations 0 (taxed) and 2 (reduced base) are taxed, any
// other TipoTrib gives 0. The effective rate is fltRound(3, (1 - Reducao/100) * icms);
// with Perc the value is that rate, otherwise rate/100 * Valor. Trunca cuts the value to
// two decimals (after taking it to four), otherwise it is rounded with fltRound.
double CalculaICMS(qint16 TipoTrib, bool Perc, bool Trunca, double Reducao, double icms, double Valor);

// ---------------------------------------------------------------------------------
// Dates
// ---------------------------------------------------------------------------------

int dateYear(const QDate& d);
int dateMonth(const QDate& d);   // 1 to 12
int dateDay(const QDate& d);
int dateDayOfWeek(const QDate& d);  // 0 Sunday ... 6 Saturday
bool dateLeapYear(const QDate& d);  // divisible by 4 and, when by 100, also by 400
int dateDaysInMonth(const QDate& d);

// Last day of the month of Mdt; the QDateTime form keeps the time of day.
QDate UltimoDiaMes(const QDate& Mdt);
QDateTime UltimoDiaMes(const QDateTime& Mdt);

// True when S reads as a date written day/month/year ("05/03/2024", also "5/3/2024"),
// whatever the machine's locale: day and month of one or two digits, a four-digit
// year, "/" between them, blanks around allowed; the date must exist. Never raises.
bool tbStrIsDate(const QString& S);

// ---------------------------------------------------------------------------------
// Statements (bd: back-office kind, 0/1 Firebird, 2 SQL Server, 3 Oracle)
// ---------------------------------------------------------------------------------

// " DTA_MOV >= '03/15/2024'"; on Oracle " DTA_MOV >= TO_DATE('03/15/2024','MM/DD/RRRR')";
// empty for an unknown kind.
QString DateToSQL(int bd, const QString& Condicao, const QDate& Value);

// The statement made of these lines (joined with CR LF) rewritten in place for the kind
// bd (line breaks removed on Firebird, procedure calls in the SQL Server and Oracle
// forms); the result is stored back as the statement's lines, split at its CR LF.
void AcertProc(int bd, QStringList& linhas);
// The same on a statement text; answers the rewritten text.
QString AcertProc(int bd, const QString& texto);

// A statement of the caller's own on this connection (the back office of the calling
// thread), forward-only; the caller owns it and frees it with LimpaSQLQry.
std::unique_ptr<QSqlQuery> CriaSQLQry(Conexao& conexao);
// Clears the statement and frees it; nothing when qry is empty.
void LimpaSQLQry(std::unique_ptr<QSqlQuery>& qry);

// Sets a reference to none (raw pointers are not freed, owning ones are).
template <typename P>
void AtribuiValorNil(P& aObjeto)
{
    aObjeto = nullptr;
}

// ---------------------------------------------------------------------------------
// Taxpayer documents
// ---------------------------------------------------------------------------------

// CNPJ check digits: the last two characters are the digits given; before them "/", "-"
// and "." are skipped and any other non-digit throws ErroConversao. Formatted
// ("11.222.333/0001-81") and bare numbers are both accepted. Only the check digits are
// tested (a number of equal digits that satisfies them passes).
bool ValidaCGC(const QString& xCNPJ);

// CPF check digits on characters 1 to 11, which must all be digits (a separator makes it
// false, so does a text shorter than 11); characters past the eleventh are ignored.
// Never raises.
bool ValidaCPF(const QString& num);

// Reads a day-opening or closing stamp: "dd/MM/yyyy", optionally with "HH:mm[:ss]".
// Invalid when it is none of these (the machine's locale never enters).
QDateTime lerDataHoraLocal(const QString& texto);

}  // namespace dravo
