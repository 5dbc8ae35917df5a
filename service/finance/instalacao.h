#pragma once
// The money of a receipt in the cycle's step table: the payment exchange, the payment
// lines, the receivables and the treasury of each receipt, and the terminal closings at
// the end of each cycle.

namespace dravo {

class Contexto;
class QuadroPassos;
struct EstadoPagamentos;

void instalarFinancas(QuadroPassos& quadro, Contexto& s);

// Each piece registers its own steps; they share the state of the receipt being carried.
void instalarFinalizadoras(QuadroPassos& quadro, Contexto& s, EstadoPagamentos& estado);
void instalarFinanceiro(QuadroPassos& quadro, Contexto& s, EstadoPagamentos& estado);
void instalarTesouraria(QuadroPassos& quadro, Contexto& s, EstadoPagamentos& estado);
void instalarFechamento(QuadroPassos& quadro, Contexto& s);

}  // namespace dravo
