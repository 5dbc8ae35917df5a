#pragma once
// The least the back office needs for the receipts the service carried, to set the
// service's speed against: the same rows written again with prepared inserts, one
// transaction per receipt, into a back office of its own (a new file with the same
// schema, triggers and routines), and the same read marks written on the point of sale.
// What is written is read from the service's back office and the marks are cleared
// before the clock starts; only the writing is timed.
//
// The rows of a receipt are those of its items, sequence and cancellation rows, payment
// lines, receivables and their references, and treasury movements; rows of a day that
// belong to no receipt (the openings' and closings' movements, receivables booked in
// summary, summary maps) are written in one transaction at the end of the day. The
// stock and the per-receipt finance flags follow from the back office's own triggers, as
// for the service. Left out, so that the limit is if anything too high: the updates the
// service makes to rows it did not write (titles settled, orders picked up, counters),
// the customers it registers and the routines it calls.

#include "loja_online.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

namespace dravo::bench {

struct ResultadoLimite {
    int cupons = 0;           // receipts written again
    qint64 linhas = 0;        // back-office rows inserted
    qint64 instrucoes = 0;    // statements run (inserts, marks, commits not counted)
    double segundos = 0;      // the writing only
    double cpu = 0;           // this process's processor time while writing
};

class LimiteInsercao {
public:
    explicit LimiteInsercao(teste::LojaOnline& loja);
    ~LimiteInsercao();
    LimiteInsercao(const LimiteInsercao&) = delete;
    LimiteInsercao& operator=(const LimiteInsercao&) = delete;

    // The receipts of `dia` the service has carried, written again; throws on a refusal.
    ResultadoLimite repetirDia(const QDate& dia);

private:
    teste::LojaOnline& m_loja;
    QString m_arquivo;
    QString m_nomeBo, m_nomeFrente, m_nomeServico;
};

}  // namespace dravo::bench
