#pragma once
// The service itself, without threads or widgets: configuration, connections, store
// identity, instance registration, heartbeat, programmed shutdown and the close
// sequence. It runs on the thread that created it (the engine thread in the program,
// the test's own thread in tests) and tells the outside through a PortaJanela.

#include "service/core/configuracao_local.h"
#include "service/core/contexto.h"
#include "service/core/extensoes_servico.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace dravo {

// Title of the service's message boxes.
inline const QString kTituloAplicacao = QStringLiteral("Dravo Vexa");

class Depuracao;

struct OpcoesServico {
    QString caminhoVizir;      // VIZIR.XML (default: beside the executable)
    QString caminhoIni;        // DRAVOVEXA.ini (default: beside the executable)
    QString sufixoConexao;     // distinguishes the connections of several services in one process
    bool headless = false;
    std::function<QDateTime()> agora;              // clock (default: the system's)
    std::optional<IdentidadeMaquina> maquina;      // default: this machine
    // Raised from any thread when a close or a switch-off was asked (see cicloDeveParar).
    std::shared_ptr<std::atomic<bool>> paradaPedida;
    int intervaloCicloMs = 10'000;  // main timer
    ExtensoesServico* extensoes = nullptr;  // the later subsystems (default: none yet)
    static OpcoesServico padrao();
};

class Servico : public Contexto, public SupervisaoConexao {
public:
    Servico(PortaJanela& porta, Depuracao& depuracao, OpcoesServico opcoes);
    ~Servico();

    void definirExtensoes(ExtensoesServico* extensoes);
    // Connection supervision is the service's own; a test may put another in its place.
    void definirSupervisao(SupervisaoConexao* supervisao) { m_log.definirSupervisao(supervisao ? supervisao : this); }

    // The start sequence. Answers true when it reached its end.
    bool FormCreate();
    // The close sequence (after the online switch is off): settings, log, registration.
    void fechamentoDravo();
    // Close request: false while a close is already running.
    bool FormCloseQuery() const { return !estado.vExecFechamento; }
    // FormClose: sets vExecFechamento, switches offline and runs fechamentoDravo.
    void FormClose();

    // Loads VIZIR.XML; on failure shows the message and ends the application (false).
    bool BuscaVIZIR();
    int BuscarCGCLojaPraxal(const QString& cgc);
    // 0 registers this copy; 1 checks after a reconnection whether another copy took
    // the store over (and then ends the application). Answers false when the
    // application is to end.
    bool verificaInstanciaAberta(int pOpcao);
    void atualizaVerificacao() override;
    bool executaFechamentoAutomatico() override;
    // First step of each main-timer tick: when the programmed time has come, the window
    // is asked to close (which runs the close sequence). Answers whether it was asked.
    bool verificaFechamentoProgramado();
    // Opens the cash customer (CliCliAVista); answers whether it is registered.
    bool RetornaClienteAVistaCadastrado();

    // Controls of the parameters page. TsDesligarClick is the switch's click (logged);
    // alterarFechamentoProgramado takes any change of the group and logs only when the
    // switch itself changed (editing the hour or minute is not a click).
    void TsDesligarClick(bool ligado, const QString& hora, const QString& minuto);
    void alterarFechamentoProgramado(bool ligado, const QString& hora, const QString& minuto);
    void definirIniciarOnline(bool marcado) { m_local.iniAutomatico = marcado; m_localAlterada = true; }
    void definirEnviarEmail(bool marcado) { m_local.enviaEmail = marcado; m_localAlterada = true; }
    const ConfiguracaoLocal& configuracaoLocal() const { return m_local; }
    // The mail switch and the [Email] section of DRAVOVEXA.ini (read at each message, so
    // a changed server needs no restart; what is wrong in it goes to the trace).
    bool enviaEmail() const override { return m_local.enviaEmail; }
    ConfiguracaoCorreio configuracaoCorreio() const override;
    // "Testar envio": one test message of the critics analysis.
    void btnTesteEnvioClick();

    // The online switch (answers the state it ends in).
    bool tsOnlineClick(bool ligar);
    // Heartbeat timer state (180 s while offline); the engine runs the timer.
    std::function<void(bool)> aoAlterarTimerInstancia;
    bool timerInstanciaAtivo() const { return m_timerInstancia; }
    // Main timer (10 s, restarted only when a cycle has ended); the engine runs it.
    std::function<void(bool)> aoAlterarTimerMain;
    bool timerMainAtivo() const { return m_timerMain; }

    // One main-timer tick: programmed shutdown, tax binding, then one worker run.
    void TimerMainTimer();
    // "Atualizar" of the tax-binding tab: runs the binding check again.
    void btnAtualizarTribClick();
    // One worker run: the cycle, the cancellation sweep, the withdrawal pass.
    void ThreadMainRun();
    // The withdrawal pass (hours 13-23 today, 5-8 yesterday; every cycle in hour 21).
    void reprocessaSangrias();
    // Whether the running cycle should stop now (switch off, close or shutdown asked).
    bool cicloDeveParar() const;
    // The operator asked to close or go offline (raised from any thread through
    // OpcoesServico::paradaPedida): a cycle or a reconnection wait stops at its next check.
    bool paradaPedida() const override { return m_opcoes.paradaPedida->load(); }

    // Connection supervision (kinds: 0 back office, 1 point of sale, 2 both).
    bool verificaConexaoBD(int pTipo) override;
    void tentativaReconexaoBD(int pTipo) override;
    void ReconectarBase(int PBD);
    // Pause between reconnection attempts (2 s; tests shorten it).
    int intervaloReconexaoMs = 2000;
    // The pause itself, when set (a test acts inside it on its own thread); otherwise the
    // thread sleeps intervaloReconexaoMs.
    std::function<void()> pausaReconexao;

    void registrarExcecaoNaoTratada(const QString& classe, const QString& mensagem);

    const OpcoesServico& opcoes() const { return m_opcoes; }
    const QList<LojaFrente>& lojasFrente() const { return m_lojasFrente; }

private:
    void ModoDepuracao(const QString& msg);
    void definirTimerInstancia(bool ativo);
    bool identificarLoja();
    void logControle(int pIndice, const QString& usuario, const QString& mensagem);

    OpcoesServico m_opcoes;
    ExtensoesServico m_extensoesPadrao;
    ExtensoesServico* m_extensoes = &m_extensoesPadrao;
    ConfiguracaoLocal m_local;
    QList<LojaFrente> m_lojasFrente;
    bool m_timerInstancia = false;
    bool m_timerMain = false;
    void definirTimerMain(bool ativo);
    bool m_localCarregada = false;  // DRAVOVEXA.ini was read at start
    bool m_localAlterada = false;   // a control of the parameters page changed
};

}  // namespace dravo
