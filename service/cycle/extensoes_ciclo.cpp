/*
 * Wires the cycle together. instalarPecasDoServico fills the step table with each subsystem's
 * steps, building the summary map's questions and the reprocess actions from tax codes and
 * cancellations that the table keeps. ExtensoesCiclo owns the table, the documents and the driver,
 * and forwards the service's calls to them. A cycle run keeps the driver's summary, adds the end
 * time and what is still pending, and hands it to the window. The session's facts are forgotten
 * before the statements are set and before the binding check, so each reads them fresh.
 */
#include "extensoes_ciclo.h"

#include "verificacoes_cupom.h"
#include "service/core/contexto.h"
#include "service/critics_mail/analise_criticas.h"
#include "service/finance/bloqueios.h"
#include "service/finance/instalacao.h"
#include "service/reprocessing/reprocessos.h"
#include "service/sales/cancelamentos.h"
#include "service/sales/documentos_fiscais.h"
#include "service/sales/instalacao.h"
#include "service/sales/retorno_frente.h"
#include "service/sales/tributacao.h"
#include "service/summary_map/geracao_mapa.h"
#include "service/summary_map/mapa_resumo.h"

namespace dravo {

namespace {

// The map's questions, answered by the terminals' checks and the tax codes (a rate list
// of its own, read at start).
ConsultasMapa consultasDoMapa(QuadroPassos& quadro, Contexto& s)
{
    // The table keeps this object; the lambdas below hold a reference to it, so they are only
    // valid while the table lives.
    Tributacoes& trib = quadro.manter(std::make_unique<Tributacoes>(s));
    ConsultasMapa c;
    c.terminalCadastrado = [&s](const QDate& dia, LojaPraxal loja, int pdv) { return validaCadastroPDV(s, dia, loja, pdv); };
    c.VerificaSAT = [&s](int pdv, LojaPraxal loja) { return VerificaSAT(s, pdv, loja); };
    c.VerificaNFCE = [&s](int pdv, LojaPraxal loja) { return VerificaNFCE(s, pdv, loja); };
    c.tipoDaAliquota = [&trib](double icms) { return trib.tipoFinalizadoraDaAliquota(icms); };
    c.truncaArredonda = [&trib](int pdv, LojaPraxal loja) { return trib.tipoDecimalPdv(pdv, loja.valor()); };
    // Each call reopens the front's tax list and returns its percentages in list order; an empty
    // list gives an empty result.
    c.aliquotasFrente = [&trib] {
        trib.abrirTributacoesFrente();
        QList<QString> aliquotas;
        for (const TributacaoFrente& t : trib.CliTributacoes())
            aliquotas.append(t.percentual);
        return aliquotas;
    };
    return c;
}

// A request's receipt cancelled in the back office (sequence rows removed, no document
// kept) and marked unread at the point of sale.
AcoesReprocesso acoesDeReprocesso(QuadroPassos& quadro, Contexto& s)
{
    Cancelamentos& canc = quadro.manter(std::make_unique<Cancelamentos>(s));
    AcoesReprocesso a;
    // Only the date, store, terminal, receipt and the finance flag vary per request; the
    // cancellation's other arguments are the same for every request.
    a.cancelarCupom = [&canc](const QDate& data, LojaPraxal loja, int pdv, int cupom, bool deletaFinanceiro) {
        return canc.cancelamentoVendaCOO(data, loja, pdv, cupom, deletaFinanceiro, true, QString(), QStringLiteral("0"), 0);
    };
    a.reabrirCupom = [&s](const QDate& data, LojaVexa loja, const QString& pdv, const QString& cupom) {
        return atualizaLVfrenteCOO(s, data, loja, pdv, cupom);
    };
    // These checks report through falhou whether they could answer at all, and the flag is passed
    // straight through to the caller.
    a.mapaConferido = [&s](const QDate& data, LojaPraxal loja, int pdv, bool* falhou) {
        return verificaMapaConferido(s, data, loja, pdv, falhou);
    };
    a.tesourariaConferida = [&s](LojaPraxal loja, int pdv, const QDate& data, bool* falhou) {
        return verificaTesourariaConferida(s, loja, pdv, data, falhou);
    };
    a.estoqueFechado = [&s](LojaPraxal loja, const QDate& data, bool* falhou) {
        return BloqueiaFech(s, 0, loja, data, false, falhou);
    };
    a.mesFinanceiroFechado = [&s](LojaPraxal loja, const QDate& ultimoDiaMes, bool* falhou) {
        return BloqueiaFechMensal(s, 2, loja, ultimoDiaMes, falhou);
    };
    return a;
}

}  // namespace

void instalarPecasDoServico(QuadroPassos& quadro, Contexto& s)
{
    instalarVendas(quadro, s);
    instalarFinancas(quadro, s);
    instalarMapaResumo(quadro, s, consultasDoMapa(quadro, s));
    instalarReprocessos(quadro, s, acoesDeReprocesso(quadro, s));
    instalarAnaliseCriticas(quadro, s);
}

// Members are built in declaration order, so m_quadro and m_documentos exist before m_driver binds
// to them. A null documentos is replaced by the real ones first.
ExtensoesCiclo::ExtensoesCiclo(Contexto& contexto, const InstalacaoCiclo& instalar,
                               std::unique_ptr<DocumentosCiclo> documentos)
    : m_ctx(contexto),
      m_documentos(documentos ? std::move(documentos) : std::make_unique<DocumentosCiclo>(contexto)),
      m_driver(contexto, m_quadro, *m_documentos)
{
    // An empty instalar leaves the table without steps.
    if (instalar)
        instalar(m_quadro, contexto);
}

void ExtensoesCiclo::configurarMapaResumo() { m_quadro.partir(); }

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
    m_ultimo.fim = m_ctx.agora();
    if (m_ctx.estado.vOnline) {
        // What the cycle left behind, for the status and the metrics; a failure here is
        // the cycle's own to record (it met the same database), so it is only told as unknown.
        try {
            // Pending receipts are counted as of the cycle's end date.
            const PendenciaFrente p = pendenciaFrente(m_ctx, m_ultimo.fim.date());
            m_ultimo.pendentes = p.cupons;
            m_ultimo.pendenteMaisAntigo = p.maisAntigo;
        } catch (const std::exception&) {
            // -1 stands for an unknown count.
            m_ultimo.pendentes = -1;
        }
    }
    // The summary is shown even offline; then it holds only the driver's empty counts and the end
    // time.
    m_ctx.porta().resumoCiclo(m_ultimo);
}

}  // namespace dravo
