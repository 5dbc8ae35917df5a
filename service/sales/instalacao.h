#pragma once
// The sales documents in the cycle's step table: the tax-code binding check before each
// cycle, the statements built at switch-on, the cancellation step, the items step, the
// back-office undo of an interrupted receipt and the sweep of read cancellations.

namespace dravo {

class Contexto;
class QuadroPassos;

void instalarVendas(QuadroPassos& quadro, Contexto& s);

}  // namespace dravo
