#pragma once
// Receivables of synthetic entities (FLG_SINTETICO "S"): one receivable per store,
// partner, day and entity instead of one per payment (TAB_FLUXO, TIPO_CONTA 1,
// TIPO_PARCEIRO 3, without finance sequence).
//
// The day row is kept equal to the synthetic payments of the day's receipts that the back
// office holds and that are not cancelled: it is computed again from the day's payment
// lines (TAB_CUPOM_FINALIZADORA of that payment key, written for every receipt before its
// receivables and removed with its finance), leaving out the receipts registered as
// cancelled (TAB_CUPOM_CANCELADO). A receipt read again therefore adds nothing twice, and
// the cancellation of any receipt of the day (the one whose number the row carries
// included) takes exactly its payments out. A day whose payments come to nothing has no
// row: an untouched row is removed, one the back office has touched keeps its place at 0.

#include "service/core/numero_loja.h"

#include <QDate>

namespace dravo {

class Contexto;
struct EstadoPagamentos;
struct CupomFrente;
struct LinhaPagamento;

// A payment line of a synthetic entity (estado.CodEntPraxal, key estado.Finaliz): the day's
// row of that entity is written again with the day's total, or created with it. Failures
// are rolled back and recorded (not the refusals that say the row is there or the
// treasury is conferred); the next line of that day and entity writes the row again.
// Ends binding the receipt's payment-line mark (AtualizaFinalizadoraCupomFiscal).
void ProcessaFinSintetico(Contexto& s, EstadoPagamentos& estado, const CupomFrente& cupom, const LinhaPagamento& linha);

// Every synthetic row of the store and day written again from the payment lines held
// now, in the caller's transaction (after a receipt's finance was removed). Throws.
void recalculaSinteticosDoDia(Contexto& s, LojaPraxal loja, const QDate& dia);

}  // namespace dravo
