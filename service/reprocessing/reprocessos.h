#pragma once
// Receipts brought to the back office again without an operator: the reprocessing
// requests of TAB_FRENTE_REPROC carried out at the end of each cycle, the receipts that
// have a sequence row but never got their items ("cupons que não subiram"), and the daily
// sweep of those over the last ten days at the start of the first cycle of a day.

#include "service/core/numero_loja.h"

#include <QDate>
#include <QString>

#include <functional>

namespace dravo {

class Contexto;
class QuadroPassos;

// What a reprocessing asks of the receipts' owners (the sales documents); the cycle puts
// the real routines here.
struct AcoesReprocesso {
    // The receipt cancelled in the back office so that it is carried again: its stock
    // back, its items and sequence rows removed, its receivables when deletaFinanceiro
    // (kept while the treasury is conferred). False when it failed (recorded).
    std::function<bool(const QDate& data, LojaPraxal loja, int pdv, int cupom, bool deletaFinanceiro)> cancelarCupom;
    // The receipt marked unread in every point-of-sale table (pdv as 3 characters,
    // cupom as 6). False when it failed (recorded).
    std::function<bool(const QDate& data, LojaVexa loja, const QString& pdv, const QString& cupom)> reabrirCupom;
};

// The daily sweep at the start of each cycle and the requests at its end (being built:
// installs nothing yet).
void instalarReprocessos(QuadroPassos& quadro, Contexto& s, AcoesReprocesso acoes);

}  // namespace dravo
