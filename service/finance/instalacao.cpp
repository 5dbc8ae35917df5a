#include "instalacao.h"

#include "pagamentos.h"
#include "recebimentos.h"
#include "refaz_financeiro.h"
#include "service/core/quadro_passos.h"

#include <memory>

namespace dravo {

void instalarFinancas(QuadroPassos& quadro, Contexto& s)
{
    EstadoPagamentos& estado = quadro.manter(std::make_unique<EstadoPagamentos>());
    // The finance sequence and the payment key start again with every receipt.
    quadro.aoIniciarCupom([&estado](const CupomEmCurso&) { estado.novoCupom(); });
    instalarFinalizadoras(quadro, s, estado);
    instalarRecebimentos(quadro, s, estado);
    instalarFinanceiro(quadro, s, estado);
    instalarFinanceiroEmLote(quadro, s, estado);
    instalarTesouraria(quadro, s, estado);
    instalarFechamento(quadro, s);
}

}  // namespace dravo
