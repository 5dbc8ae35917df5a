#pragma once
// The cycle as the service runs it: the driver and the receipt cursor plugged into the
// shell's places (statements at switch-on, day opening, one cycle per worker run).

#include "driver.h"
#include "service/core/contexto.h"
#include "service/core/extensoes_servico.h"

#include <memory>

namespace dravo {

class ExtensoesCiclo : public ExtensoesServico {
public:
    // transferencias: the transfers (default: the service's own, TransferenciasVendas).
    ExtensoesCiclo(Contexto& contexto, std::unique_ptr<TransferenciasCiclo> transferencias = {});

    void SetSQL() override;
    bool ValidaIniciodeDia(const QDate& data) override;
    void ExecutaFrenteRetaguarda(int TipoProc, const QDate& DataProc) override;
    bool validaVinculoTributacoes() override;
    void ReprocessaCancelamento(int pCodLoja, const QDateTime& pData) override;

    DriverCiclo& driver() { return m_driver; }
    TransferenciasCiclo& transferencias() { return *m_transferencias; }
    const ResumoCiclo& ultimoResumo() const { return m_ultimo; }

private:
    Contexto& m_ctx;
    std::unique_ptr<TransferenciasCiclo> m_transferencias;
    DriverCiclo m_driver;
    ResumoCiclo m_ultimo;
};

}  // namespace dravo
