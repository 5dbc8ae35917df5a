#pragma once
// Receivables of synthetic entities (FLG_SINTETICO "S"): one receivable per store,
// partner, day and entity instead of one per payment.

namespace dravo {

class Contexto;
struct EstadoPagamentos;
struct CupomFrente;
struct LinhaPagamento;

// A payment line of a synthetic entity (being built: writes nothing yet).
void ProcessaFinSintetico(Contexto& s, EstadoPagamentos& estado, const CupomFrente& cupom, const LinhaPagamento& linha);

}  // namespace dravo
