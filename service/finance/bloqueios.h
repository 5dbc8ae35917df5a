#pragma once
// Closed periods of the back office: a receipt dated inside one must not be written.

#include "service/core/numero_loja.h"

#include <QDate>

namespace dravo {

class Contexto;

// True when DataEnt lies before the store's closing date of the kind (0 stock, 1 fiscal,
// 2 financial; stored scrambled in TAB_LOJA). With exibeMensagem a message tells the
// two dates. The store is CodLoja, or Loja when CodLoja is 0.
// *falhou (when given) is set when the check could not answer (the answer is then false).
bool BloqueiaFech(Contexto& s, int TipFecha, LojaPraxal Loja, const QDate& DataEnt, bool exibeMensagem, bool* falhou = nullptr);

// True when a financial month closing (kind 2) covers DtaUltDiaMes, the last day of the
// month in question; kinds 1 and 3 ask for a closing exactly on that day.
bool BloqueiaFechMensal(Contexto& s, int TipFecha, LojaPraxal Loja, const QDate& DtaUltDiaMes, bool* falhou = nullptr);

// True when the day's treasury of the terminal is conferred (a TAB_TESOURARIA_STATUS
// row with TIPO_STATUS <> 0 for store, date and terminal). The store is pLoja when given
// (above 0), else CodLoja. On error (recorded) true: taken as conferred, so nothing is
// removed on a guess; *falhou (when given) then tells the caller that nothing was decided.
bool verificaTesourariaConferida(Contexto& s, LojaPraxal pLoja, int pPdv, const QDate& pData, bool* falhou = nullptr);

// Date of the store's last inventory (MAX(DTA_INVENTARIO) of TAB_INVENTARIO); an invalid
// date (day zero) when there is none or on error (recorded).
QDate DataUltimaInventario(Contexto& s, LojaPraxal Loja);

}  // namespace dravo
