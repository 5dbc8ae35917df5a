#include "extensoes_ciclo.h"

#include "transferencias_vendas.h"
#include "verificacoes_cupom.h"

namespace dravo {

ExtensoesCiclo::ExtensoesCiclo(Contexto& contexto, std::unique_ptr<TransferenciasCiclo> transferencias)
    : m_ctx(contexto),
      m_transferencias(transferencias ? std::move(transferencias) : std::make_unique<TransferenciasVendas>(contexto)),
      m_driver(contexto, *m_transferencias)
{
}

void ExtensoesCiclo::SetSQL() { m_driver.SetSQL(); }

bool ExtensoesCiclo::validaVinculoTributacoes() { return m_transferencias->validaVinculoTributacoes(); }

void ExtensoesCiclo::ReprocessaCancelamento(int pCodLoja, const QDateTime& pData)
{
    m_transferencias->ReprocessaCancelamento(pCodLoja, pData);
}

bool ExtensoesCiclo::ValidaIniciodeDia(const QDate& data) { return dravo::ValidaIniciodeDia(m_ctx, data); }

void ExtensoesCiclo::ExecutaFrenteRetaguarda(int TipoProc, const QDate& DataProc)
{
    m_ultimo = m_driver.ExecutaFrenteRetaguarda(TipoProc, DataProc);
    m_ctx.porta().resumoCiclo(m_ultimo.lidos, m_ultimo.transferidos, m_ultimo.ignorados, m_ultimo.retidos);
}

}  // namespace dravo
