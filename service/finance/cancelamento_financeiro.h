#pragma once
// Removal of a receipt's finance when the receipt is cancelled or its payment exchanged.

#include "service/core/numero_loja.h"

#include <QDateTime>

namespace dravo {

class Contexto;

// Removes the receipt's TAB_CUPOM_PDV, untouched TAB_FLUXO receivables, treasury
// movements and payment lines in one transaction, unless the day's treasury of that
// terminal is conferred (then nothing goes). The day rows of synthetic entities are not
// the receipt's: in the same transaction they are written again without its payments.
// False on error (recorded, rolled back), also when whether the treasury is conferred
// cannot be told (nothing goes).
bool cancelamentoFinanceiroCOO(Contexto& s, const QDateTime& pData, LojaPraxal pLoja, int pPDV, int pCupom);

}  // namespace dravo
