#pragma once
// The service itself, without threads or widgets: configuration, connections, store
// identity, instance registration, heartbeat, programmed shutdown and the close
// sequence. It runs on the thread that created it (the engine thread in the program,
// the test's own thread in tests) and tells the outside through a PortaJanela.

#include "configuracao_local.h"
#include "estado_processo.h"
#include "porta_janela.h"
#include "service/data/conexoes.h"
#include "service/data/configuracao.h"
#include "service/log/registro_ocorrencias.h"
#include "service/util/host_info.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace dravo {

class Depuracao;

class ExtensoesServico;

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

// Later pieces plug in here. Until they land, each default below does nothing (and says
// so here): no receipts are read, nothing is cancelled, no withdrawal is transferred,
// the tax binding is taken as consistent and the day as opened.
class ExtensoesServico {
public:
    virtual ~ExtensoesServico() = default;
    // Summary-map reference data opened at start. Nothing to open yet.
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
    virtual void ReprocessaCancelamento(int /*pCodLoja*/, const QDateTime& /*pData*/) {}
    // Withdrawal transfer run by the withdrawal pass. Transfers nothing yet.
    virtual void PR_ProcessaSangria() {}
    // Online switch turned on/off, after the shell's own steps.
    virtual void aoLigarOnline() {}
    virtual void aoDesligarOnline() {}
};

// A store of the point-of-sale store list (pf_loja).
struct LojaFrente {
    int nroloja = 0;
    QString cgc;
    QString razao;
    QString nomeFantasia;
};

class Servico : public SupervisaoConexao {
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
    void atualizaVerificacao();
    bool executaFechamentoAutomatico();
    // First step of each main-timer tick: when the programmed time has come, the window
    // is asked to close (which runs the close sequence). Answers whether it was asked.
    bool verificaFechamentoProgramado();
    int RetornaVersaoVexa();
    int RetornaClienteAVista();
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
    bool paradaPedida() const { return m_opcoes.paradaPedida->load(); }

    // Connection supervision (kinds: 0 back office, 1 point of sale, 2 both).
    bool verificaConexaoBD(int pTipo) override;
    void tentativaReconexaoBD(int pTipo) override;
    void ReconectarBase(int PBD);
    // Pause between reconnection attempts (2 s; tests shorten it).
    int intervaloReconexaoMs = 2000;

    void registrarExcecaoNaoTratada(const QString& classe, const QString& mensagem);

    QDateTime agora() const { return m_opcoes.agora(); }
    const OpcoesServico& opcoes() const { return m_opcoes; }
    const IdentidadeMaquina& maquina() const { return m_maquina; }
    const QList<LojaFrente>& lojasFrente() const { return m_lojasFrente; }
    // Current row of the point-of-sale store list (the store identified at start).
    const std::optional<LojaFrente>& lojaAtual() const { return m_lojaAtual; }

    EstadoProcesso estado;
    ConfiguracaoServico cfg;
    ConexaoRetaguarda DM;
    ConexaoFrente DMVexa;
    RegistroOcorrencias& log() { return m_log; }
    Depuracao& depuracao() { return m_depuracao; }
    PortaJanela& porta() { return m_porta; }

private:
    void ModoDepuracao(const QString& msg);
    void definirTimerInstancia(bool ativo);
    bool identificarLoja();
    void logControle(int pIndice, const QString& usuario, const QString& mensagem);

    PortaJanela& m_porta;
    Depuracao& m_depuracao;
    OpcoesServico m_opcoes;
    IdentidadeMaquina m_maquina;
    RegistroOcorrencias m_log;
    ExtensoesServico m_extensoesPadrao;
    ExtensoesServico* m_extensoes = &m_extensoesPadrao;
    ConfiguracaoLocal m_local;
    QList<LojaFrente> m_lojasFrente;
    std::optional<LojaFrente> m_lojaAtual;  // current row of the point-of-sale store list
    bool m_timerInstancia = false;
    bool m_timerMain = false;
    void definirTimerMain(bool ativo);
    bool m_localCarregada = false;  // DRAVOVEXA.ini was read at start
    bool m_localAlterada = false;   // a control of the parameters page changed
    struct ClienteAVista {
        int codigo = 0;
        QString nome;
        QString cgcCpf;
    };
    std::optional<ClienteAVista> m_clienteAVista;
};

}  // namespace dravo
