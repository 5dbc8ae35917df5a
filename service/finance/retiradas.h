#pragma once
// Cash events of the point of sale that are not sales, into the back office's treasury
// staging table (TAB_CAIXA_MOV_TEMP): the withdrawals (sangrias: itemRetirada with its
// header retiradas, one type-16 movement per payment method of a withdrawal) and the
// vouchers handed out instead of change (contravale, one change movement each). The
// treasury carries both with each payment row of a receipt; the hourly withdrawal pass
// of the worker run carries the withdrawals it marked unread again.
//
// Both read the store's unread rows whatever their date and mark each row read once
// handled, also after its movement was refused (the entry tells the staff; the hourly
// pass reads a withdrawal again when none of its movements arrived). A row whose numbers
// are no numbers is recorded as bad point-of-sale data and marked read; the rows after
// it go on. A look-up that fails ends the call (recorded): the rows left wait, unread.

#include "tesouraria.h"

#include <QString>

namespace dravo {

class Contexto;
class Dialeto;
class QuadroPassos;
struct EstadoPagamentos;

// The store's voucher entity (QryBuscaEntidadeContraVale): the entity of type 7 with the
// highest payment key, the same one on every database kind. Binds :COD_LOJA.
QString consultaEntidadeContraVale(const Dialeto& d);

class Retiradas : public ExtensoesTesouraria {
public:
    // estado: the receipt being carried (its Processo names the stage in entries).
    explicit Retiradas(const EstadoPagamentos& estado);

    // Every unread withdrawal line of the store. Never raises; failures are recorded.
    void PR_ProcessaSangria(Contexto& s) override;
    // Every unread voucher of the store. Never raises; failures are recorded.
    void PR_ProcessaContaVale(Contexto& s) override;

private:
    struct LinhaRetirada;
    struct ContraVale;
    void sangria(Contexto& s, const LinhaRetirada& l);
    void contraVale(Contexto& s, const ContraVale& v);

    const EstadoPagamentos& m_estado;
};

// The treasury with the withdrawals and vouchers above, and the withdrawals in the
// worker run's withdrawal pass.
void instalarRetiradas(QuadroPassos& quadro, Contexto& s, EstadoPagamentos& estado);

}  // namespace dravo
