/*
 * Records every call the service makes on its PortaJanela window port, so tests can assert on what
 * was shown. Most calls append to a list in arrival order. A few keep a single value instead: the
 * latest progress, store list and local configuration, the completed start and the first shutdown
 * code. Some calls only bump a counter. The tributacoes call is split by notice kind into three
 * separate records.
 */
#pragma once
// A PortaJanela that keeps everything the service told it, in order.

#include "service/core/porta_janela.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace dravo::teste {

using MensagemGravada = Mensagem;

class PortaGravadora : public PortaJanela {
public:
    void informacao(const QString& t) override { informacoes << t; }
    void legenda(const QString& t) override { legendas << t; }
    void mensagem(const Mensagem& m) override { mensagens.append(m); }
    // Only the first shutdown code is kept; later calls leave it unchanged.
    void encerrar(int codigo) override
    {
        if (!encerramento)
            encerramento = codigo;
    }
    // Replaces the previous list, so only the latest store list remains.
    void lojas(const QStringList& itens) override { listaLojas = itens; }
    void configuracaoLocal(const ConfiguracaoLocal& v) override { local = v; }
    void estadoOnline(bool on) override { online << on; }
    void atualizarLog() override { ++atualizacoesLog; }
    void ocorrencia(const OcorrenciaInfo& o) override { ocorrencias.append(o); }
    void atividade(const AtividadeInfo& a) override { atividades.append(a); }
    // Keeps the connected flag and store code of the start, as a pair.
    void inicioConcluido(const InicioConcluido& i) override { inicio = std::make_pair(i.conectado, i.codLoja); }
    void solicitarFechamento() override { ++pedidosFechamento; }
    void inicioDiaPendente(bool pendente) override { iniciosDiaPendentes.append(pendente); }
    void chaveOnlineHabilitada(bool h) override { chaveHabilitada.append(h); }
    // Keeps only the last value, not the history.
    void progresso(int valor) override { ultimoProgresso = valor; }
    void cicloEmExecucao(bool e) override { ciclosEmExecucao.append(e); }
    void instrucaoExecutada(const QString& sql) override { instrucoes << sql; }
    void resumoCiclo(const ResumoCiclo& r) override { resumos.append(r); }
    void tributacoes(const AvisoTributacoes& a) override
    {
        // A checked notice stores its divergence list (an empty one counts too), a regular one
        // only bumps vinculosRegulares, and an offline-tab notice records whether the tab was
        // shown.
        switch (a.tipo) {
        case AvisoTributacoes::Tipo::Verificada: listasTributacoes.append(a.divergencias); break;
        case AvisoTributacoes::Tipo::Regular: ++vinculosRegulares; break;
        case AvisoTributacoes::Tipo::AbaOffline: abasTributacao.append(a.exibirAba); break;
        }
    }

    void reconexao(const TentativaReconexao& t) override { reconexoes.append(t); }

    // Used by LojaOnline to build the error text when FormCreate fails.
    QStringList textosMensagens() const
    {
        QStringList l;
        for (const auto& m : mensagens)
            l << m.texto;
        return l;
    }

    QStringList informacoes, legendas, listaLojas;
    QList<MensagemGravada> mensagens;
    // Stays empty until encerrar is called.
    std::optional<int> encerramento;
    std::optional<ConfiguracaoLocal> local;
    QList<bool> online;
    int atualizacoesLog = 0;
    int pedidosFechamento = 0;
    QList<OcorrenciaInfo> ocorrencias;
    QList<AtividadeInfo> atividades;
    // Stays empty until the service reports its start as completed.
    std::optional<std::pair<bool, int>> inicio;
    QList<bool> iniciosDiaPendentes, chaveHabilitada, ciclosEmExecucao;
    int ultimoProgresso = 0;
    QStringList instrucoes;  // statement monitor
    QList<ResumoCiclo> resumos;
    QList<TentativaReconexao> reconexoes;  // passes of the wait for a lost database
    QList<QList<TributacaoDivergente>> listasTributacoes;  // tax-binding lists sent to the window
    int vinculosRegulares = 0;                             // clean tax-binding checks
    QList<bool> abasTributacao;                            // tax-binding tab shown/hidden on switch-off
};

}  // namespace dravo::teste
