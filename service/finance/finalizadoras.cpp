#include "instalacao.h"

namespace dravo {

// Not built yet: no step is registered, so receipts carry no payment lines.
void instalarFinalizadoras(QuadroPassos&, Contexto&, EstadoPagamentos&) {}

}  // namespace dravo
