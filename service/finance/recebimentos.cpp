#include "recebimentos.h"

namespace dravo {

void instalarRecebimentos(QuadroPassos& /*quadro*/, Contexto& /*s*/, EstadoPagamentos& /*estado*/) {}

}  // namespace dravo
