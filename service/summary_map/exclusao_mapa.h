#pragma once
// Removal of the fiscal summary maps of a day before it is carried over again, so that
// the summary map pass writes them anew once the day-closing rows are unread again. A map
// that staff have verified (FLG_CONFERIDO 'S') is never removed, and a terminal whose
// treasury of the day has the status 5 is left alone; removing a map sets that terminal's
// treasury status of the day back to open (0).

#include "service/core/numero_loja.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace dravo {

class Contexto;

// deletaMapa: the operator asked for it ("Deleta Mapa Resumo?" enabled and ticked);
// nothing is done otherwise. pPdv: one terminal, or 0 for every terminal with a map of
// the store that day. pData: the day (a time part is ignored). The first failure rolls
// back what its terminal began and ends the removal; with processo 0 it is told as one
// line of the reprocessing log (memoLogRep). Nothing goes to the occurrence log. False
// after such a failure; true otherwise (also when nothing was to be removed).
bool ExcluirMapa(Contexto& s, bool deletaMapa, LojaPraxal pLoja, int pPdv, const QDateTime& pData, int processo,
                 const std::function<void(const QString&)>& memoLogRep);

}  // namespace dravo
