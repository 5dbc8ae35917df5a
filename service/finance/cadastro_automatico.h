#pragma once
// Automatic registration of the customer of a cheque the back office does not know
// (configuration field 19 = 1), with its store link and its receivable.

#include <QString>

#include <optional>

namespace dravo {

class Contexto;
struct EstadoPagamentos;
struct CupomFrente;
struct LinhaPagamento;

// The customer's document of a cheque: a CPF (11 characters, "N") when its number has
// fewer than 12 digits, else a CNPJ (14, "S"); a 14-digit text whose check digits are a
// CNPJ's is a company whatever its leading zeros. Padded with "0" on the left, never cut.
// An empty text reads as "0"; a text that is not a number raises ErroConversao.
struct DocumentoCheque {
    QString numero;
    bool empresa = false;
};
DocumentoCheque documentoDoCheque(const QString& texto);

// A cheque line whose customer the back office does not know, with the registration on
// (StatusCli 1): a placeholder customer "CADASTRO AUTOMATICO" with the cheque's document,
// its link to the store and the next customer code, all or nothing; then the cheque's
// receivable for it. A step that fails is recorded and ends the registration of the line
// (never a customer of code 0, never a receivable without its customer). The document
// not being a number raises ErroConversao to the receivables.
void CadastroAutomatico(Contexto& s, EstadoPagamentos& estado, const CupomFrente& cupom, const LinhaPagamento& linha);

// Its first part alone: the placeholder customer, its store link and the counter, all or
// nothing; answers the new code, or nothing when a step failed (recorded) or the
// registration of this document was tried already in the receipt. Run when the receipt's
// payment lines are written, so that the lines, the receivables and any later reading of
// the receipt all meet the same customer.
std::optional<int> registraClienteAutomatico(Contexto& s, EstadoPagamentos& estado, const CupomFrente& cupom,
                                             const LinhaPagamento& linha);

}  // namespace dravo
