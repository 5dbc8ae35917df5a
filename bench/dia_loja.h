#pragma once
// A generated day of a store at the point of sale, with the back-office data it needs:
// terminals 1..n, five payment methods with their entities (cash, credit card paid at once
// by the administrator, debit card booked in summary, cheque, card paid instalment by
// instalment), the voucher method, movement types, a bank, the e-commerce store and two
// customers; then the receipts. Each receipt has three items of three tax situations and
// one to three payment lines of mixed kinds (cash with change, cheques with and without
// CMC-7, one in four of a customer the back office does not know); every 50th receipt
// cancels a sale made some fifty receipts earlier on the same terminal; every tenth is the
// pick-up of an e-commerce order; every twenty-fifth with change gives it as a voucher;
// every fortieth comes with a customer paying an open title at the till; one in a hundred
// with a cash withdrawal. The same arguments always give the same rows.

#include "loja_online.h"

namespace dravo::bench {

// Writes the day into `loja` (its `hoje`); answers how many payment lines were written.
// With `diaCompleto` each terminal also opens its day, closes it, and has its fiscal
// reduction of the day (a summary map for the back office).
int gerarDiaLoja(teste::LojaOnline& loja, int receipts, int terminals, bool diaCompleto = false);

// The same in parts, for a run of several days: the store's terminals and payment data
// once; then each day's receipts (`base` keeps order, title, withdrawal, cheque and card
// numbers unique over the days: the receipts written before) and, for a whole day, each
// terminal's opening, closing and fiscal reduction.
void semearLojaBench(teste::LojaOnline& loja, int terminals);
int gerarCupons(teste::LojaOnline& loja, const QDate& dia, int receipts, int terminals, int base = 0);
void fecharDia(teste::LojaOnline& loja, const QDate& dia, int receipts, int terminals);

}  // namespace dravo::bench
