#pragma once
// The fiscal summary maps (TAB_MR) of the back office: the questions the reprocessing asks
// about them.

#include "service/core/numero_loja.h"

#include <QDate>

namespace dravo {

class Contexto;

// Whether the store's map of that day and terminal was verified by staff
// (FLG_CONFERIDO 'S'). True when it cannot be told (recorded): no reprocessing runs on a
// day that cannot be checked.
bool verificaMapaConferido(Contexto& s, const QDate& pData, LojaPraxal pLoja, int pPDV);

}  // namespace dravo
