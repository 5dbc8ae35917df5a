#pragma once
// Automatic registration of the customer of a cheque the back office does not know
// (configuration field 19 = 1), with its store link and its receivable.

namespace dravo {

class Contexto;
struct EstadoPagamentos;
struct CupomFrente;
struct LinhaPagamento;

// A cheque line whose customer is missing (being built: registers nothing yet).
void CadastroAutomatico(Contexto& s, EstadoPagamentos& estado, const CupomFrente& cupom, const LinhaPagamento& linha);

}  // namespace dravo
