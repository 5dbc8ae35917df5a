#include "instalacao.h"

namespace dravo {

// Not built yet: no terminal closing is carried at the end of a cycle.
void instalarFechamento(QuadroPassos&, Contexto&) {}

}  // namespace dravo
