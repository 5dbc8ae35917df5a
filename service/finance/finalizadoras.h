#pragma once
// The payment lines of a receipt (TAB_CUPOM_FINALIZADORA) and the payment exchange
// receipt. Both are steps of the receipt being carried: false when the receipt must stay
// unread and be read again by the next cycle (the failure is recorded where it happened).

namespace dravo {

class Contexto;
struct CupomEmCurso;
struct EstadoPagamentos;

// One back-office row per payment line, and per instalment of a line whose entity has
// the administrator pay the instalments one by one (FLG_CARTAO_PARC_ADM "N"); each row
// committed by itself. A row already there (PK_TAB_CUPOM_FINALIZADORA) is left as it is
// and the next one written, so a receipt read again ends with all its rows, none twice.
// Any other failure is recorded and holds the receipt. With `consultas`, what a payment
// method and its key stand for is asked once per cycle (instalarFinalizadoras keeps them
// and forgets them at switch-on and before every cycle); without, once per receipt.
struct ConsultasFinalizadoras;
bool ProcessaCupomFinalizadora(Contexto& s, EstadoPagamentos& estado, const CupomEmCurso& emCurso,
                               ConsultasFinalizadoras* consultas = nullptr);

// A payment exchange (operation type 6): the finance of the origin receipt is removed, so
// that the exchange's payment lines and receivables, booked under the origin receipt's
// number, replace it. A treasury already conferred or a row already there is no failure.
// While the origin receipt is still to be read at the point of sale the exchange waits
// (false, nothing recorded): the origin is booked first and then replaced.
bool ProcessaTrocaPagamento(Contexto& s, EstadoPagamentos& estado, const CupomEmCurso& emCurso);

}  // namespace dravo
