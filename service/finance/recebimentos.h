#pragma once
// Account receipts: payments of back-office titles taken at the till.

namespace dravo {

class Contexto;
class QuadroPassos;
struct EstadoPagamentos;

// The Recebimento slot (being built: installs nothing yet).
void instalarRecebimentos(QuadroPassos& quadro, Contexto& s, EstadoPagamentos& estado);

}  // namespace dravo
