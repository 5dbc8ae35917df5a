#pragma once
// How a receipt and its payment lines are read from the point of sale: the receipt's
// columns as the receipt cursor reads them, and the statement of its payment lines
// (fpagtoCupom with its receipt, and by the line's sequence its cheque, card transaction
// and agreement rows, the instalments derived as QUANT_PARC and QUANT_VAL_PARC, in the
// line's order), whose records are what LinhaPagamento::de reads.

#include "service/core/cupom_frente.h"

#include <QSqlQuery>
#include <QString>

namespace dravo {

// The receipt's columns, in the order lerCupomFrente reads them: codigocliente, nroloja,
// nrocupom, pdv, lv, total, dataproc, lvretaguarda, tipooperacao, cupcancel.
QString colunasCupomFrente();
// A receipt from the first ten columns of the query's current row (the electronic
// document's fields left empty).
CupomFrente lerCupomFrente(const QSqlQuery& q);

// The payment lines of a receipt; binds :nroloja (the receipt's own point-of-sale store),
// :pdv, :nrocupom and :dataproc. naoLidas: only the lines of a receipt not carried yet
// (cupom and fpagtoCupom with lvretaguarda 0), as the cycle reads them; without it every
// line of the receipt (a rebuild of finance that was carried already).
QString consultaLinhasPagamento(bool naoLidas);
// The condition "the row is one of these receipts" on a point-of-sale table with the
// receipt's key columns: binds :lN, :dN, :pN and :cN (store, date, terminal, receipt)
// for N from 0 to cupons - 1.
QString listaCuponsFrente(const QString& tabela, int cupons);
// The payment lines not carried yet of several receipts (as consultaLinhasPagamento(true)
// gives each), bound as listaCuponsFrente's, in order of receipt and line.
QString consultaLinhasPagamentoDeCupons(int cupons);

}  // namespace dravo
