#pragma once
// The finance of a receipt of an e-commerce order lot, and the removal and rebuild of a
// day's finance.

#include <QDate>
#include <QString>

#include <functional>
#include <memory>

namespace dravo {

class Contexto;
class QuadroPassos;
struct CupomEmCurso;
struct CupomFrente;
struct EstadoPagamentos;
struct PedidoCupom;

// The receipt of an order lot has no receivable of its own: "Cupom <n> PDV <p>" of the
// receipt is appended to the observation of its order's receivable (TAB_FLUXO of the
// store, the order's partner and number, FLG_PEDIDO 'S'; an empty observation is an
// empty text), unless that whole token is there already. False on error (rolled back,
// recorded).
bool updateFinanceiroEmLote(Contexto& s, const CupomEmCurso& c, const PedidoCupom& pedido);

// The FinanceiroEmLote slot: the update above, then the order's status (received, 2). A
// failed update leaves the receipt unread, its status untouched.
void instalarFinanceiroEmLote(QuadroPassos& quadro, Contexto& s, EstadoPagamentos& estado);

// Lines for the operator (the reprocessing log): messages of the run.
using LinhaReprocesso = std::function<void(const QString&)>;

// The receivables, account receipts and treasury of a day written again for the store's
// own receipts of that date (never store 100), with the pieces the cycle uses (one finance
// sequence per receipt). With pDeletaFinanceiro the day's finance of each terminal is
// first removed by the back office (STP_DELETA_FINANCEIRO, its values bound), once per
// terminal and before any of its receipts is rebuilt, unless a user is reviewing that
// terminal's treasury (a memo line says who). Every finance line of a receipt is read,
// carried or not. A cancelling receipt takes its cancelled receipt's finance away
// through cancelamentoFinanceiroCOO (with its checks); a receipt the back office holds as
// cancelled gets none; a receipt of an order lot has nothing of its own to rebuild. A
// piece whose connection was lost and regained is done again. Runs headless: the
// information text and the progress go to the context's events. Answers false when a
// piece failed (recorded where it failed; the other receipts are still done); a
// terminal whose treasury is being reviewed is no failure.
class RefazFinanceiro {
public:
    explicit RefazFinanceiro(Contexto& s);
    ~RefazFinanceiro();
    RefazFinanceiro(const RefazFinanceiro&) = delete;
    RefazFinanceiro& operator=(const RefazFinanceiro&) = delete;

    bool ReprocessaFinanceiro(const QDate& pData, bool pDeletaFinanceiro, const LinhaReprocesso& memo);

private:
    bool executar(int pdv, int cupom, const std::function<void()>& parte);
    void deletaFinanceiro(const QDate& data, int pdv, const LinhaReprocesso& memo);
    bool refazCupom(const CupomFrente& c);

    Contexto& m_s;
    std::unique_ptr<QuadroPassos> m_quadro;
};

// The same, with pieces of its own for the one run.
bool ReprocessaFinanceiro(Contexto& s, const QDate& pData, bool pDeletaFinanceiro, const LinhaReprocesso& memo);

}  // namespace dravo
