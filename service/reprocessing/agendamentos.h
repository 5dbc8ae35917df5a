#pragma once
// Reprocessing requests of single receipts (TAB_FRENTE_REPROC).

#include "service/core/numero_loja.h"

#include <QDate>

namespace dravo {

class Contexto;

// Whether a pending request (FLG_CONCLUIDO 'N') exists for the receipt (date compared
// as a date). True when it cannot be told (recorded), so that a failed check never
// schedules a receipt twice.
bool existeAgendamentoCupom(Contexto& s, const QDate& pData, LojaPraxal pLoja, int pPdv, int pCupom);

}  // namespace dravo
