#pragma once
// The places where the subsystems plug into the service's own life (start, switch-on,
// the main-timer tick, one worker run). The cycle (service/cycle, ExtensoesCiclo) fills
// them; the service calls them and knows nothing of what is behind.

#include <QDate>
#include <QDateTime>

namespace dravo {

// Later pieces plug in here. Until they land, each default below does nothing (and says
// so here): no receipts are read, nothing is cancelled, no withdrawal is transferred,
// the tax binding is taken as consistent and the day as opened.
class ExtensoesServico {
public:
    virtual ~ExtensoesServico() = default;
    // Reference data loaded once at start (the summary map's rate slots). Nothing to load
    // by default.
    virtual void configurarMapaResumo() {}
    // Prepared statements of the receipt cursor and the transfers, built at switch-on.
    virtual void SetSQL() {}
    // The day opening of the store (true: opened). Taken as opened until it is checked.
    virtual bool ValidaIniciodeDia(const QDate& /*data*/) { return true; }
    // Tax-code binding check of each main-timer tick (true: the binding must be fixed
    // first and the service goes offline). Taken as consistent until it is checked.
    virtual bool validaVinculoTributacoes() { return false; }
    // One cycle of the driver. Reads nothing yet.
    virtual void ExecutaFrenteRetaguarda(int /*TipoProc*/, const QDate& /*DataProc*/) {}
    // Cancellation sweep after each cycle. Sweeps nothing yet.
    virtual void ReprocessaCancelamento(LojaPraxal /*pCodLoja*/, const QDateTime& /*pData*/) {}
    // Withdrawal transfer run by the withdrawal pass. Transfers nothing yet.
    virtual void PR_ProcessaSangria() {}
    // Online switch turned on/off, after the shell's own steps.
    virtual void aoLigarOnline() {}
    virtual void aoDesligarOnline() {}
};

}  // namespace dravo
