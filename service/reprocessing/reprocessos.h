#pragma once
// Receipts brought to the back office again without an operator: the reprocessing
// requests of TAB_FRENTE_REPROC carried out at the end of each cycle, the receipts that
// have a sequence row but never got their items ("cupons que não subiram"), and the daily
// sweep of those over the last ten days at the start of the first cycle of a day.

#include "service/core/numero_loja.h"

#include <QDate>
#include <QString>

#include <functional>

namespace dravo {

class Contexto;
class QuadroPassos;

// What a reprocessing asks of the receipts' owners (the sales documents) and of the
// back office's checks (summary map, treasury, closed periods); the cycle puts the real
// routines here. A request is carried out only when every member is given: otherwise the
// requests wait, untouched.
struct AcoesReprocesso {
    // The receipt cancelled in the back office so that it is carried again: its stock
    // back, its items and sequence rows removed, its receivables when deletaFinanceiro
    // (kept while the treasury is conferred). False when it failed (recorded).
    std::function<bool(const QDate& data, LojaPraxal loja, int pdv, int cupom, bool deletaFinanceiro)> cancelarCupom;
    // The receipt marked unread in every point-of-sale table (pdv as 3 characters,
    // cupom as 6). False when it failed (recorded).
    std::function<bool(const QDate& data, LojaVexa loja, const QString& pdv, const QString& cupom)> reabrirCupom;
    // Whether the store's summary map of that day and terminal was verified (true when it
    // cannot be told); *falhou when it could not be told (recorded), so that the request
    // waits instead of being closed as verified.
    std::function<bool(const QDate& data, LojaPraxal loja, int pdv, bool* falhou)> mapaConferido;
    // Whether the terminal's treasury of that day is conferred; *falhou when it could not
    // be told (recorded).
    std::function<bool(LojaPraxal loja, int pdv, const QDate& data, bool* falhou)> tesourariaConferida;
    // Whether the date lies in a closed stock period (closing kind 0); *falhou when it
    // could not be told (recorded).
    std::function<bool(LojaPraxal loja, const QDate& data, bool* falhou)> estoqueFechado;
    // Whether a financial month closing (kind 2) covers the last day of the date's month;
    // *falhou when it could not be told (recorded).
    std::function<bool(LojaPraxal loja, const QDate& ultimoDiaMes, bool* falhou)> mesFinanceiroFechado;

    bool completas() const
    {
        return cancelarCupom && reabrirCupom && mapaConferido && tesourariaConferida && estoqueFechado
               && mesFinanceiroFechado;
    }
};

// The pending requests of the store served (CodLoja), one by one: each is closed with
// its outcome, or left pending when its receipt could not be reprocessed (the failure
// recorded where it happened), to be tried again at the end of the next cycle.
void executaReprocessoCupomAgendado(Contexto& s, const AcoesReprocesso& acoes);

// Closes one request (FLG_CONCLUIDO 'S') with its outcome text and now. False when it
// failed (recorded).
bool atualizaFlagReprocCupomAgendado(Contexto& s, int pCodReproc, const QString& pMotivo);

// The receipts of the store served on that date that have a sequence row but no item
// (and no treasury movement but sales): each loses its sequence row and is marked unread
// at the point of sale, so that the next cycle carries it again. Also run by the
// reprocessing screen. False when the walk ended on an error (recorded).
bool PR_Reproc_Cupom_Nao_Subiu(Contexto& s, const QDate& pData);

// The daily sweep: once per calendar day (the day of the last sweep in this process and
// the day's TAB_LOG_ONLINE marker), unless the e-commerce company rule applies, the
// receipts that did not arrive from ten days ago up to today.
void executaReprocessosDiarios(Contexto& s);

// The daily sweep at the start of each cycle and the requests at its end.
void instalarReprocessos(QuadroPassos& quadro, Contexto& s, AcoesReprocesso acoes);

}  // namespace dravo
