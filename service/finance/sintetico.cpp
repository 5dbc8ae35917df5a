#include "sintetico.h"

namespace dravo {

void ProcessaFinSintetico(Contexto& /*s*/, EstadoPagamentos& /*estado*/, const CupomFrente& /*cupom*/,
                          const LinhaPagamento& /*linha*/)
{
}

}  // namespace dravo
