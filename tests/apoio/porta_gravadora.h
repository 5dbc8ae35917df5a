#pragma once
// A PortaJanela that keeps everything the service told it, in order.

#include "service/core/porta_janela.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace dravo::teste {

struct MensagemGravada {
    TipoMensagem tipo;
    QString titulo;
    QString texto;
};

class PortaGravadora : public PortaJanela {
public:
    void informacao(const QString& t) override { informacoes << t; }
    void legenda(const QString& t) override { legendas << t; }
    void mensagem(TipoMensagem tipo, const QString& titulo, const QString& texto) override
    {
        mensagens.append({tipo, titulo, texto});
    }
    void encerrar(int codigo) override
    {
        if (!encerramento)
            encerramento = codigo;
    }
    void lojas(const QStringList& itens) override { listaLojas = itens; }
    void configuracaoLocal(const ConfiguracaoLocal& v) override { local = v; }
    void estadoOnline(bool on) override { online << on; }
    void atualizarLog() override { ++atualizacoesLog; }
    void ocorrencia(const OcorrenciaInfo& o) override { ocorrencias.append(o); }
    void atividade(const AtividadeInfo& a) override { atividades.append(a); }
    void inicioConcluido(bool completo, int codLoja) override { inicio = std::make_pair(completo, codLoja); }
    void solicitarFechamento() override { ++pedidosFechamento; }
    void tributacoesDivergentes(const QList<TributacaoDivergente>& l) override { listasTributacoes.append(l); }
    void exibirAbaTributacao(bool e) override { abasTributacao.append(e); }

    QStringList textosMensagens() const
    {
        QStringList l;
        for (const auto& m : mensagens)
            l << m.texto;
        return l;
    }

    QStringList informacoes, legendas, listaLojas;
    QList<MensagemGravada> mensagens;
    std::optional<int> encerramento;
    std::optional<ConfiguracaoLocal> local;
    QList<bool> online;
    int atualizacoesLog = 0;
    int pedidosFechamento = 0;
    QList<OcorrenciaInfo> ocorrencias;
    QList<AtividadeInfo> atividades;
    std::optional<std::pair<bool, int>> inicio;
    QList<QList<TributacaoDivergente>> listasTributacoes;
    QList<bool> abasTributacao;
};

}  // namespace dravo::teste
