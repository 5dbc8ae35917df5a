#include "agendamentos.h"

namespace dravo {

// Placeholder until the reprocessing requests land.
bool existeAgendamentoCupom(Servico&, const QDate&, int, int, int) { return false; }

}  // namespace dravo
