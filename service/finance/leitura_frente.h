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

}  // namespace dravo
