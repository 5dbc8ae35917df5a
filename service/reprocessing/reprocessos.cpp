#include "reprocessos.h"

#include "service/core/contexto.h"
#include "service/core/quadro_passos.h"

namespace dravo {

void instalarReprocessos(QuadroPassos& /*quadro*/, Contexto& /*s*/, AcoesReprocesso /*acoes*/) {}

}  // namespace dravo
