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

#include <functional>
#include <optional>

namespace dravo {

class Depuracao;

struct OpcoesServico {
    QString caminhoVizir;      // VIZIR.XML (default: beside the executable)
    QString caminhoIni;        // DRAVOVEXA.ini (default: beside the executable)
    QString sufixoConexao;     // distinguishes the connections of several services in one process
    bool headless = false;
    std::function<QDateTime()> agora;              // clock (default: the system's)
    std::optional<IdentidadeMaquina> maquina;      // default: this machine
    static OpcoesServico padrao();
};

// Later pieces plug in here. Until then each default does nothing, and says so in its
// comment: the cycle scheduler (online switch → timed cycles) and the summary map's
// reference data.
class ExtensoesServico {
public:
    virtual ~ExtensoesServico() = default;
    // Online switch turned on/off after the shell's own steps. No cycles run yet.
    virtual void aoLigarOnline() {}
    virtual void aoDesligarOnline() {}
    // Summary-map reference data opened at start. Nothing to open yet.
    virtual void configurarMapaResumo() {}
};

// A store of the point-of-sale store list (pf_loja).
struct LojaFrente {
    int nroloja = 0;
    QString cgc;
    QString razao;
    QString nomeFantasia;
};

class Servico {
public:
    Servico(PortaJanela& porta, Depuracao& depuracao, OpcoesServico opcoes);
    ~Servico();

    void definirExtensoes(ExtensoesServico* extensoes);
    void definirSupervisao(SupervisaoConexao* supervisao) { m_log.definirSupervisao(supervisao); }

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

    void registrarExcecaoNaoTratada(const QString& classe, const QString& mensagem);

    QDateTime agora() const { return m_opcoes.agora(); }
    const OpcoesServico& opcoes() const { return m_opcoes; }
    const IdentidadeMaquina& maquina() const { return m_maquina; }
    const QList<LojaFrente>& lojasFrente() const { return m_lojasFrente; }

    EstadoProcesso estado;
    ConfiguracaoServico cfg;
    ConexaoRetaguarda DM;
    ConexaoFrente DMVexa;
    RegistroOcorrencias& log() { return m_log; }
    Depuracao& depuracao() { return m_depuracao; }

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
