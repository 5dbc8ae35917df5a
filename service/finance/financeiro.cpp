#include "instalacao.h"

namespace dravo {

// Not built yet: no step is registered, so receipts carry no receivables.
void instalarFinanceiro(QuadroPassos&, Contexto&, EstadoPagamentos&) {}

}  // namespace dravo
