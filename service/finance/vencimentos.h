#pragma once
// Due dates of receivables from the back office's payment conditions: a kind
// (COD_CONDICAO), a number of days or a day of the month (NUM_CONDICAO) and a base day
// (NUM_DIA_BASE); working days skip Saturdays, Sundays and the holidays of TAB_FERIADO
// (day and month, the same every year); the grace period of a finance entity is
// TAB_ENTIDADE.QTD_DIAS_CARENCIA.
//
// Every routine reads through the back-office connection of the calling thread. Only
// CalculaCarencia catches: the others let a database failure, or a day that cannot
// exist in any month (0 or below), reach the caller's handler. A day of the month past
// the month's last day falls on the last day.

#include <QDate>
#include <QString>

namespace dravo {

class Conexao;
class RegistroOcorrencias;

// Kinds of payment condition with a rule of their own (any other: emission + n days).
enum TipoCondicao : int {
    CondicaoAVista = 1,          // the emission date
    CondicaoDiasEmissao = 2,     // emission + n
    CondicaoDiasEntrada = 3,     // entry + n
    CondicaoForaSemana = 4,      // emission + n, then the next Sunday
    CondicaoForaQuinzena = 5,    // emission + n + the rest of the fortnight
    CondicaoForaMes = 6,         // emission + n + the rest of the month
    CondicaoForaDezena = 7,      // end of the ten-day period, then + n
    CondicaoDiaFixo = 8,         // day n of a month
    CondicaoDiasUteis = 12,      // n working days after the base period
    CondicaoDiaUtilFixo = 14,    // the n-th working day of the next month
};

// True when TAB_FERIADO has the day and month of Dta.
bool DiaFeriado(Conexao& bo, const QDate& Dta);

// A date from its text "dd/mm/yyyy" (10 characters; any other length gives day zero,
// 30/12/1899). A February day above 28 becomes 28 (leap years too), a day past the
// month's last day falls on the last day. Throws ErroConversao for a text that is not
// such a date (non-digits, day 0, month outside 1..12).
QDate RetornaDataValida(const QString& pData);

// Days from DtaEmissao to the due date of NumCond working days after the end of the
// base period. DiaBase 0: the base period ends on the emission; 1 to 7: on the next
// such weekday (1 Sunday ... 7 Saturday; the emission itself when it is one); 8 or
// more: on day DiaBase - 7 of the month (this one while not past, else the next one).
// A negative DiaBase gives 0. NumCond 0 or below counts no working day.
int DiasUteis(Conexao& bo, int NumCond, int DiaBase, const QDate& DtaEmissao);

// DiaBase 0 (or below): DtaEmissao. 1 to 7: that weekday of the week NumCond weeks after
// the emission, a Saturday or Sunday moved to the Monday. Above 7: the NumCond-th
// working day counted from the first day of the emission month (when the emission day
// is below both NumCond and DiaBase - 7) or of the next month; NumCond 0 or below gives
// that first day.
QDate DiaUtilFixo(Conexao& bo, int NumCond, int DiaBase, const QDate& DtaEmissao);

// Due date of the payment condition (NumCond, CodCond, DiaBase) for a sale issued on
// DtaEmissao and entered on DtaEntrada.
QDate CalcDataCondicao(Conexao& bo, int NumCond, int CodCond, int DiaBase, const QDate& DtaEmissao,
                       const QDate& DtaEntrada);

// The due date DtaVencCalculado (of a fixed day NumCond) after the grace period of the
// entity: a sale inside the grace days before the fixed day pays a month later. On a
// failure the occurrence is recorded and the calculated due date is kept.
QDate CalculaCarencia(Conexao& bo, RegistroOcorrencias& log, int NumCond, int CodEntidade, const QDate& DtaVenda,
                      const QDate& DtaVencCalculado);

}  // namespace dravo
