#include "cancelamento_financeiro.h"

namespace dravo {

// Placeholder until the finance removal lands: nothing is removed.
bool cancelamentoFinanceiroCOO(Servico&, const QDateTime&, int, int, int) { return true; }

}  // namespace dravo
