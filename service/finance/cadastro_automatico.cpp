#include "cadastro_automatico.h"

namespace dravo {

void CadastroAutomatico(Contexto& /*s*/, EstadoPagamentos& /*estado*/, const CupomFrente& /*cupom*/,
                        const LinhaPagamento& /*linha*/)
{
}

}  // namespace dravo
