#pragma once
// The fiscal summary maps (TAB_MR) of the back office: the rate slot of a point-of-sale
// rate, and the questions the reprocessing asks about the maps.

#include "service/core/numero_loja.h"

#include <QDate>

namespace dravo {

class Contexto;

// The summary-map rate slot (TAB_TRIBUTACAO.COD_BC_MR) of a point-of-sale rate text
// ("18.00"); -1 when no tax record of that rate has one. A database failure is raised to
// whoever loads the rate slots.
int BuscaCodBCMR(Contexto& s, const QString& ValICMS);

// Whether the store's map of that day and terminal was verified by staff
// (FLG_CONFERIDO 'S'). True when it cannot be told (recorded): no reprocessing runs on a
// day that cannot be checked; *falhou tells that case apart.
bool verificaMapaConferido(Contexto& s, const QDate& pData, LojaPraxal pLoja, int pPDV, bool* falhou = nullptr);

}  // namespace dravo
