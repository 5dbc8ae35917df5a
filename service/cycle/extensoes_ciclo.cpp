#include "extensoes_ciclo.h"

#include "verificacoes_cupom.h"
#include "service/core/contexto.h"
#include "service/finance/instalacao.h"
#include "service/sales/instalacao.h"

namespace dravo {

void instalarPecasDoServico(QuadroPassos& quadro, Contexto& s)
{
    instalarVendas(quadro, s);
    instalarFinancas(quadro, s);
}

ExtensoesCiclo::ExtensoesCiclo(Contexto& contexto, const InstalacaoCiclo& instalar,
                               std::unique_ptr<DocumentosCiclo> documentos)
    : m_ctx(contexto),
      m_documentos(documentos ? std::move(documentos) : std::make_unique<DocumentosCiclo>(contexto)),
      m_driver(contexto, m_quadro, *m_documentos)
{
    if (instalar)
        instalar(m_quadro, contexto);
}

void ExtensoesCiclo::SetSQL()
{
    m_ctx.fatos().esquecer();
    m_driver.SetSQL();
}

bool ExtensoesCiclo::validaVinculoTributacoes()
{
    // The session's facts are read again by this cycle.
    m_ctx.fatos().esquecer();
    return m_quadro.verificarAntesDoCiclo();
}

void ExtensoesCiclo::ReprocessaCancelamento(LojaPraxal pCodLoja, const QDateTime& pData)
{
    m_quadro.executar(PassoTrabalho::VarreduraCancelamentos, pCodLoja, pData);
}

void ExtensoesCiclo::PR_ProcessaSangria()
{
    m_quadro.executar(PassoTrabalho::Sangrias, m_ctx.estado.CodLoja, m_ctx.agora());
}

bool ExtensoesCiclo::ValidaIniciodeDia(const QDate& data) { return dravo::ValidaIniciodeDia(m_ctx, data); }

void ExtensoesCiclo::ExecutaFrenteRetaguarda(int TipoProc, const QDate& DataProc)
{
    m_ultimo = m_driver.ExecutaFrenteRetaguarda(TipoProc, DataProc);
    m_ctx.porta().resumoCiclo(m_ultimo);
}

}  // namespace dravo
