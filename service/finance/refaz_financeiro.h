#pragma once
// The finance of a receipt of an e-commerce order lot, and the removal and rebuild of a
// day's finance.

namespace dravo {

class Contexto;
class QuadroPassos;
struct EstadoPagamentos;

// The receivables of a receipt of an order lot (the FinanceiroEmLote slot; being built:
// installs nothing yet).
void instalarFinanceiroEmLote(QuadroPassos& quadro, Contexto& s, EstadoPagamentos& estado);

}  // namespace dravo
