#pragma once
// The engine: a QObject that lives in its own thread, owns the service (and so the three
// database connections, which Qt binds to the thread that opened them) and runs every
// database action. The window thread sends it commands (queued slot calls) and shows its
// events (queued signals, delivered in the order they were emitted).

#include "service/core/configuracao_local.h"
#include "service/core/porta_janela.h"
#include "service/core/telas_processos.h"
#include "service/log/visualizador_log.h"

#include <QObject>
#include <QThread>

#include <atomic>
#include <memory>

class QTimer;

namespace dravo {

class AvisoSystemd;
class Depuracao;
class PainelSaude;
class Servico;
class ExtensoesServico;
struct OpcoesServico;

class Engine : public QObject, public PortaJanela {
    Q_OBJECT
public:
    // The trace object is shared with the window (its controls act on it directly).
    Engine(const OpcoesServico& opcoes, Depuracao& depuracao);
    ~Engine() override;

    // Who watches it from outside (before iniciarThread): the health panel it keeps up to
    // date, systemd's notify protocol (ready, watchdog pings from this thread) and the
    // folder of the run mark (empty: none).
    void definirMonitoramento(PainelSaude* painel, AvisoSystemd* systemd, const QString& pastaMarca);

    // Starts the engine thread and moves this object into it; then call iniciar().
    void iniciarThread();
    // Stops the thread (after the close sequence); safe to call twice.
    void pararThread();

public Q_SLOTS:
    void iniciar();                                      // the start sequence
    void fechar();                                       // the close sequence; then fechamentoConcluido()
    void definirOnline(bool ligar);                      // the online switch
    void definirFechamentoProgramado(bool ligado, const QString& hora, const QString& minuto);
    void definirIniciarOnline(bool marcado);
    void definirEnviarEmail(bool marcado);
    void testarEnvioEmail();                             // "Testar envio"
    void abaAlterada(int indice);                        // the main tabs changed page
    void registrarExcecaoNaoTratada(const QString& classe, const QString& mensagem);
    void definirMonitorBD(bool ligado);                  // "Monitorar Atividade do Banco de Dados"
    void pesquisarLog(const dravo::FiltroLog& filtro);   // the log viewer's filter changed
    void atualizarTributacoes();                         // "Atualizar" of the tax-binding tab
    // The processes tab (offline): the runs and the look-ups of their option handlers.
    void executarReprocesso(const dravo::PedidoReprocesso& pedido);
    void buscarPdvsReprocesso(dravo::OpcaoReprocesso opcao, const QDate& de, const QDate& ate);
    void buscarCuponsReprocesso(const QString& pdv, const QDate& dia);
    void executarManutencao(const dravo::PedidoManutencao& pedido);

public:
    // Thread-safe, called directly from the window thread (not queued): a close or a
    // switch-off was asked, so a running cycle or reconnection wait stops at its next
    // check instead of holding the request back.
    void sinalizarParada();

    // Waits until every command queued before this call has run on the engine thread
    // (never call it from the engine thread). Tests assert "nothing happened" after it.
    void esvaziarFila();
    // Whether the main timer runs (read on the engine thread).
    bool timerPrincipalAtivo();

Q_SIGNALS:
    void informacaoAlterada(const QString& texto);
    void legendaAlterada(const QString& texto);
    void mensagemSolicitada(const dravo::Mensagem& mensagem);
    void encerramentoSolicitado(int codigo);
    void lojasCarregadas(const QStringList& itens);
    void configuracaoLocalLida(const dravo::ConfiguracaoLocal& valores);
    void onlineAlterado(bool online);
    void logCarregado(const QList<dravo::LinhaLog>& linhas);
    void dataLogAlterada(const QDate& data);
    void ocorrenciaRegistrada(const dravo::OcorrenciaInfo& ocorrencia);
    void atividadeRegistrada(const dravo::AtividadeInfo& atividade);
    void inicioFinalizado(const dravo::InicioConcluido& inicio);
    void fechamentoConcluido();
    void fechamentoProgramadoAtingido();
    void inicioDiaPendenteAlterado(bool pendente);
    void chaveOnlineHabilitadaAlterada(bool habilitada);
    void progressoAlterado(int valor);
    void cicloEmExecucaoAlterado(bool emExecucao);
    void instrucaoMonitorada(const QString& sql);
    void cicloConcluido(const dravo::ResumoCiclo& resumo);
    void tributacoesAvisadas(const dravo::AvisoTributacoes& aviso);
    // What a run of the processes tab tells its page (the label and message boxes go
    // through informacaoAlterada and mensagemSolicitada).
    void linhaLogReprocesso(const QString& texto);
    void logReprocessoLimpo();
    void perguntaProcesso(dravo::Confirmacao qual, const QString& texto);
    void processoConcluido(bool reprocesso, bool sucesso);
    void pdvsReprocessoLidos(dravo::OpcaoReprocesso opcao, const QStringList& pdvs);
    void cuponsReprocessoLidos(const QList<dravo::CupomReprocesso>& cupons);

private:
    // PortaJanela: the service's notifications become signals.
    void informacao(const QString& texto) override;
    void legenda(const QString& texto) override { Q_EMIT legendaAlterada(texto); }
    void mensagem(const Mensagem& m) override { Q_EMIT mensagemSolicitada(m); }
    void encerrar(int codigo) override { Q_EMIT encerramentoSolicitado(codigo); }
    void lojas(const QStringList& itens) override { Q_EMIT lojasCarregadas(itens); }
    void configuracaoLocal(const ConfiguracaoLocal& v) override { Q_EMIT configuracaoLocalLida(v); }
    void estadoOnline(bool online) override;
    // The log viewer is refreshed right here, on the engine thread, so that a refresh
    // whose failure is recorded does not refresh again from inside that record.
    void atualizarLog() override;
    void ocorrencia(const OcorrenciaInfo& o) override;
    void atividade(const AtividadeInfo& a) override { Q_EMIT atividadeRegistrada(a); }
    void inicioConcluido(const InicioConcluido& i) override;
    void solicitarFechamento() override { Q_EMIT fechamentoProgramadoAtingido(); }
    void inicioDiaPendente(bool p) override { Q_EMIT inicioDiaPendenteAlterado(p); }
    void chaveOnlineHabilitada(bool h) override;
    void progresso(int v) override;
    void cicloEmExecucao(bool e) override;
    void instrucaoExecutada(const QString& sql) override { Q_EMIT instrucaoMonitorada(sql); }
    void resumoCiclo(const ResumoCiclo& r) override;
    void tributacoes(const AvisoTributacoes& a) override;
    void reconexao(const TentativaReconexao& t) override;

    // Runs a command, turning anything that escaped it into an unhandled-exception record.
    template <typename F>
    void protegido(F&& f);

    std::unique_ptr<OpcoesServico> m_opcoes;
    Depuracao& m_depuracao;
    QThread m_thread;
    std::unique_ptr<Servico> m_servico;  // created and destroyed in the engine thread
    std::unique_ptr<ExtensoesServico> m_ciclo;  // the cycle, when no other extensions were given
    QTimer* m_timerInstancia = nullptr;
    QTimer* m_timerMain = nullptr;
    std::unique_ptr<AtualizacaoLog> m_log;  // the log viewer's list (engine thread)
    std::atomic<bool> m_paradaPedida{false};
    PainelSaude* m_painel = nullptr;
    AvisoSystemd* m_systemd = nullptr;
    QString m_pastaMarca;
    QTimer* m_timerWatchdog = nullptr;
    // The start sequence reached its end: the previous copy's end recorded, the run marked,
    // systemd told.
    void partidaConcluida();
    void esperarTravaDeTeste();

    // The runs of the processes tab speak through this one.
    class SaidaMotor : public SaidaTela {
    public:
        explicit SaidaMotor(Engine& e) : m_e(e) {}
        void linhaLog(const QString& texto) override { Q_EMIT m_e.linhaLogReprocesso(texto); }
        void limparLog() override { Q_EMIT m_e.logReprocessoLimpo(); }
        void informacao(const QString& texto) override { Q_EMIT m_e.informacaoAlterada(texto); }
        void mensagem(const QString& texto) override;
        void pergunta(Confirmacao qual, const QString& texto) override { Q_EMIT m_e.perguntaProcesso(qual, texto); }

    private:
        Engine& m_e;
    };
    SaidaMotor m_saidaTela{*this};
};

void registrarTiposMeta();

}  // namespace dravo
