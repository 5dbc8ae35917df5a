#pragma once
// The point of sale's terminal closings carried into the back office's cash-register
// ledger at the end of each cycle (the treasury of a receipt carries them too; whichever
// reaches a closing first writes it, once).

namespace dravo {

class Contexto;

// Carries the store's closings not carried yet: one movement each (type 24, "N", value 0,
// NUM_SEQ 1, the store's cash entity or 1), then the closing is marked read. Each closing
// on its own: a refusal meaning that it is there already or that the day's treasury is
// conferred marks it read without an entry; any other failure is recorded, rolled back
// and leaves that closing unread for the next pass. Never raises.
void ProcessaFechamento(Contexto& s);

}  // namespace dravo
