#include "instalacao.h"

namespace dravo {

// Not built yet: no step is registered, so receipts carry no treasury movement.
void instalarTesouraria(QuadroPassos&, Contexto&, EstadoPagamentos&) {}

}  // namespace dravo
