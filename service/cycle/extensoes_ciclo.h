#pragma once
// The cycle as the service runs it: the driver, its step table and the documents plugged
// into the service's places (statements at switch-on, the binding check, the day
// opening, one cycle per worker run, the passes after it).

#include "documentos_ciclo.h"
#include "driver.h"
#include "service/core/extensoes_servico.h"
#include "service/core/quadro_passos.h"

#include <functional>
#include <memory>

namespace dravo {

class Contexto;

// Puts the subsystems' steps into the table.
using InstalacaoCiclo = std::function<void(QuadroPassos&, Contexto&)>;
// The service's own subsystems, one line each.
void instalarPecasDoServico(QuadroPassos& quadro, Contexto& s);

class ExtensoesCiclo : public ExtensoesServico {
public:
    // instalar: the subsystems' steps (default: the service's own); documentos: the
    // documents as the driver meets them (default: the real ones).
    explicit ExtensoesCiclo(Contexto& contexto, const InstalacaoCiclo& instalar = instalarPecasDoServico,
                            std::unique_ptr<DocumentosCiclo> documentos = {});

    void configurarMapaResumo() override;
    void SetSQL() override;
    bool ValidaIniciodeDia(const QDate& data) override;
    void ExecutaFrenteRetaguarda(int TipoProc, const QDate& DataProc) override;
    bool validaVinculoTributacoes() override;
    void ReprocessaCancelamento(LojaPraxal pCodLoja, const QDateTime& pData) override;
    void PR_ProcessaSangria() override;

    DriverCiclo& driver() { return m_driver; }
    QuadroPassos& quadro() { return m_quadro; }
    const ResumoCiclo& ultimoResumo() const { return m_ultimo; }

private:
    Contexto& m_ctx;
    QuadroPassos m_quadro;
    std::unique_ptr<DocumentosCiclo> m_documentos;
    DriverCiclo m_driver;
    ResumoCiclo m_ultimo;
};

}  // namespace dravo
