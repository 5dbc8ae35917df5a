#include "refaz_financeiro.h"

namespace dravo {

void instalarFinanceiroEmLote(QuadroPassos& /*quadro*/, Contexto& /*s*/, EstadoPagamentos& /*estado*/) {}

}  // namespace dravo
