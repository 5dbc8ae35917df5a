/*
 * Implements the service's start and close sequences, the online switch, the main-timer tick and
 * connection supervision. FormCreate loads VIZIR.XML, connects DM and then DMVexa, calls
 * identificarLoja and reads DRAVOVEXA.ini into m_local, then either goes online or arms the
 * heartbeat timer. Timers are only flags here: their changes reach the engine through
 * aoAlterarTimerMain and aoAlterarTimerInstancia, and each main tick comes back as TimerMainTimer,
 * which may end in ThreadMainRun. A lost connection goes through tentativaReconexaoBD and
 * ReconectarBase, which wait until it opens or paradaPedida is raised. FormClose goes offline and
 * then runs fechamentoDravo.
 */
#include "servico.h"

#include "service/critics_mail/analise_criticas.h"
#include "service/cycle/sangrias.h"

#include "service/core/depuracao.h"
#include "service/data/erros.h"
#include "service/data/esquema_frente.h"

#include "common/advanced_settings.h"
#include "common/vizir_record.h"

#include <QFileInfo>
#include <QThread>
#include <QSqlQuery>
#include <QSqlRecord>

namespace dravo {


// Only the two paths are filled, from VizirRecord and ConfiguracaoAvancada; every other field
// keeps its member default.
OpcoesServico OpcoesServico::padrao()
{
    OpcoesServico o;
    o.caminhoVizir = VizirRecord::caminhoPadrao();
    o.caminhoIni = ConfiguracaoAvancada::caminhoIniPadrao();
    return o;
}

// The base is built from opcoes before m_opcoes takes it by move, because bases are initialised
// before members; the machine identity is this machine's when opcoes.maquina is empty.
Servico::Servico(PortaJanela& porta, Depuracao& depuracao, OpcoesServico opcoes)
    : Contexto(porta, depuracao, opcoes.agora, opcoes.maquina.value_or(IdentidadeMaquina::atual()), opcoes.sufixoConexao),
      m_opcoes(std::move(opcoes))
{
    // Copies back the clock Contexto settled on, so opcoes().agora is the clock actually in use.
    m_opcoes.agora = m_agora;
    // A missing stop flag is created here, so paradaPedida() can dereference it without a null
    // check.
    if (!m_opcoes.paradaPedida)
        m_opcoes.paradaPedida = std::make_shared<std::atomic<bool>>(false);
    m_log.definirSupervisao(this);
    definirExtensoes(m_opcoes.extensoes);
    // Empty paths fall back to the defaults, so options built without padrao() still find both
    // files.
    if (m_opcoes.caminhoVizir.isEmpty())
        m_opcoes.caminhoVizir = VizirRecord::caminhoPadrao();
    if (m_opcoes.caminhoIni.isEmpty())
        m_opcoes.caminhoIni = ConfiguracaoAvancada::caminhoIniPadrao();
    // The charset is set before FormCreate opens any connection.
    DM.charsetFirebird = ConfiguracaoAvancada::ler(m_opcoes.caminhoIni).charsetFirebird;
    DM.aoMensagem = [this](const QString& texto) { m_porta.mensagem({TipoMensagem::Erro, kTituloAplicacao, texto}); };
}

Servico::~Servico() = default;

void Servico::definirExtensoes(ExtensoesServico* extensoes)
{
    // A null pointer restores the built-in extensions, so m_extensoes is never null.
    m_extensoes = extensoes ? extensoes : &m_extensoesPadrao;
}

void Servico::ModoDepuracao(const QString& msg) { m_depuracao.ModoDepuracao(msg); }

// Only the flag lives here; the engine, told through the callback when one is set, runs the
// heartbeat timer itself.
void Servico::definirTimerInstancia(bool ativo)
{
    m_timerInstancia = ativo;
    if (aoAlterarTimerInstancia)
        aoAlterarTimerInstancia(ativo);
}

void Servico::logControle(int pIndice, const QString& usuario, const QString& mensagem)
{
    m_log.registraLogOnline(pIndice, LogControle, 0, usuario, mensagem, agora());
}

// A missing file and a failed load both show a message and call encerrar(1); cfg is replaced only
// on success.
bool Servico::BuscaVIZIR()
{
    const QString caminho = m_opcoes.caminhoVizir;
    if (!QFileInfo::exists(caminho)) {
        m_porta.mensagem({TipoMensagem::Erro, kTituloAplicacao, QStringLiteral("VIZIR.XML não encontrado.")});
        m_porta.encerrar(1);
        return false;
    }
    VizirErro erro = VizirErro::Nenhum;
    QString detalhe;
    VizirRecord registro = VizirRecord::carregar(caminho, &erro, &detalhe);
    if (erro != VizirErro::Nenhum) {
        // The loader's detail goes to the trace only; the operator sees the generic text below.
        ModoDepuracao(QStringLiteral("BuscaVIZIR: ") + detalhe);
        m_porta.mensagem({TipoMensagem::Erro, kTituloAplicacao,
                         QStringLiteral("Não foi possível abrir arquivo VIZIR.XML.\n"
                                        "Favor, contacte o seu Administrador de Sistemas\n"
                                        "(Versão compatível com VIZIR 3.x)")});
        m_porta.encerrar(1);
        return false;
    }
    cfg = ConfiguracaoServico(std::move(registro));
    return true;
}

bool Servico::FormCreate()
{
    // The flags are reset first, so a repeated start begins from the same state.
    estado.vConectadoDB = false;
    estado.vExecSetSQL = false;
    estado.vbReprocAutomat = false;
    estado.vEstornaCupom = false;
    estado.vExibeAbaTributacao = false;
    estado.vThreadExec = false;
    estado.vFechamentoAutomatico = false;
    estado.vExecFechamento = false;
    estado.vbExecVendaNSubiu = agora().addDays(-1);
    estado.vHoraExec.clear();
    estado.vListaPDVSemCadastro.clear();

    bool completo = false;
    // Whoever shows the service learns how the start ended, whichever way it ended.
    struct AoSair {
        std::function<void()> f;
        // The destructor runs on every exit (early return, success or caught exception), so
        // inicioConcluido always receives the final value of completo.
        ~AoSair() { f(); }
    } aviso{[&] { m_porta.inicioConcluido({.conectado = completo, .codLoja = estado.CodLoja.valor()}); }};
    try {
        if (!BuscaVIZIR())
            return false;

        // Praxal is connected before Vexa; a failure of either shows two messages and ends the
        // application with code 1.
        if (!DM.ConectaBD(0, cfg)) {
            m_porta.mensagem({TipoMensagem::Erro, QStringLiteral("Erro de conexão"),
                             QStringLiteral("Falha na conexão com o banco de dados do Praxal")});
            m_porta.mensagem({TipoMensagem::Erro, kTituloAplicacao, QStringLiteral("Erro Praxal :") + DM.vErro});
            m_porta.encerrar(1);
            return false;
        }
        if (!DMVexa.ConectaBD(cfg)) {
            m_porta.mensagem({TipoMensagem::Erro, QStringLiteral("Erro de conexão"),
                             QStringLiteral("Falha na conexão com o banco de dados do Vexa")});
            m_porta.mensagem({TipoMensagem::Erro, kTituloAplicacao, QStringLiteral("Erro Frente :") + DMVexa.vErroFrente});
            m_porta.encerrar(1);
            return false;
        }
        estado.vConectadoDB = true;
        ModoDepuracao(QStringLiteral("1- FormCreate"));

        // When identificarLoja fails, completo stays false and the ini is not read, so
        // m_localCarregada stays false and fechamentoDravo will not overwrite DRAVOVEXA.ini.
        if (identificarLoja()) {
            if (LeIni(m_opcoes.caminhoIni, m_local)) {
                m_localCarregada = true;
                m_porta.configuracaoLocal(m_local);
                if (m_local.botao)
                    logControle(0, QStringLiteral("Dravo"),
                                QStringLiteral("Programação de fechamento automático ativada. Horario: ") + m_local.hora
                                    + QLatin1Char(':') + m_local.minuto + QLatin1Char('.'));
            }
            estado.TipoProcDravo = 0;
            // An empty field 75 leaves TipoProcDravo at 0; otherwise the text is converted by
            // paraInteiro, with the field's name passed along.
            if (!cfg.campo(75).isEmpty())
                estado.TipoProcDravo = paraInteiro(cfg.campo(75), VizirRecord::nomeCampo(75));

            // An empty text clears a warning left by an earlier start.
            if (RetornaClienteAVistaCadastrado())
                m_porta.informacao(QString());
            else
                m_porta.informacao(QStringLiteral("Atenção: Cliente A Vista não cadastrado na regra de empresa!"));

            m_extensoes->configurarMapaResumo();
            AlteraCampo(DMVexa.vexa());
            CriaCampos(DMVexa.vexa());

            // With iniAutomatico the service goes online at once; otherwise it waits offline with
            // the heartbeat timer on.
            if (m_local.iniAutomatico) {
                tsOnlineClick(true);
            } else {
                definirTimerInstancia(true);
                m_porta.atualizarLog();
            }
            completo = true;
        }
    } catch (const std::exception& e) {
        m_porta.mensagem({TipoMensagem::Erro, kTituloAplicacao,
                         QStringLiteral("Erro de Conexão: ") + RegistroOcorrencias::textoExcecao(e)});
    }
    return completo;
}

// Fires on any tick within the programmed minute: with hora "22" and minuto "05" it matches from
// 22:05:00 to 22:05:59. The flag set here makes cicloDeveParar true and makes fechamentoDravo log
// the close as programmed.
bool Servico::executaFechamentoAutomatico()
{
    if (!m_local.botao)
        return false;
    // Compared as text: an hour typed with one digit never matches the clock.
    if (m_local.hora + QLatin1Char(':') + m_local.minuto != agora().toString(QStringLiteral("HH:mm")))
        return false;
    estado.vFechamentoAutomatico = true;
    return true;
}

// Only asks the window; the close itself comes later through FormClose.
bool Servico::verificaFechamentoProgramado()
{
    if (!executaFechamentoAutomatico())
        return false;
    m_porta.solicitarFechamento();
    return true;
}

// The ini is read again at each call; each warning goes to the trace with the section as prefix,
// and the configuration is returned even when there were warnings.
ConfiguracaoCorreio Servico::configuracaoCorreio() const
{
    QStringList avisos;
    ConfiguracaoCorreio cfg = ConfiguracaoCorreio::ler(m_opcoes.caminhoIni, &avisos);
    for (const QString& aviso : avisos)
        m_depuracao.ModoDepuracao(QStringLiteral("DRAVOVEXA.ini [Email]: ") + aviso);
    return cfg;
}

void Servico::btnTesteEnvioClick() { AnaliseCriticas(*this).btnTesteEnvioClick(); }

// Marks the settings as changed, so fechamentoDravo writes them to DRAVOVEXA.ini on close.
void Servico::TsDesligarClick(bool ligado, const QString& hora, const QString& minuto)
{
    m_local.hora = hora;
    m_local.minuto = minuto;
    m_local.botao = ligado;
    m_localAlterada = true;
    if (ligado)
        logControle(0, QStringLiteral("Dravo"),
                    QStringLiteral("Programação de fechamento automático ativada. Horario: ") + hora + QLatin1Char(':')
                        + minuto + QLatin1Char('.'));
    else
        logControle(0, QStringLiteral("Dravo"), QStringLiteral("Programação de fechamento automático desativada"));
}

// Example: with the switch on, (true, "23", "00") only changes the time and logs nothing; (false,
// "23", "00") goes through TsDesligarClick, which logs the deactivation.
void Servico::alterarFechamentoProgramado(bool ligado, const QString& hora, const QString& minuto)
{
    if (ligado != m_local.botao) {
        TsDesligarClick(ligado, hora, minuto);
        return;
    }
    m_local.hora = hora;
    m_local.minuto = minuto;
    m_localAlterada = true;
}

bool Servico::tsOnlineClick(bool ligar)
{
    if (ligar) {
        // Going online needs the database connection; the window is told the switch stays off.
        if (!estado.vConectadoDB) {
            m_porta.mensagem({TipoMensagem::Informacao, kTituloAplicacao, QStringLiteral("Não conectado em banco de dados!")});
            m_porta.estadoOnline(false);
            return false;
        }
        // Cleared so that a stop asked in the previous online period does not end the new cycles
        // at once.
        m_opcoes.paradaPedida->store(false);
        // A pending day start is only reported; going online continues.
        if (!m_extensoes->ValidaIniciodeDia(agora().date()))
            m_porta.inicioDiaPendente(true);
        definirTimerInstancia(false);
        // SetSQL runs once per online period, because going offline resets vExecSetSQL.
        if (!estado.vExecSetSQL) {
            m_extensoes->SetSQL();
            estado.vExecSetSQL = true;
        }
        estado.vOnline = true;
        definirTimerMain(true);
        m_porta.estadoOnline(true);
        m_extensoes->aoLigarOnline();
    } else {
        // Cycles run on this same thread: none is running while this runs, except when a
        // cycle itself switches off (takeover, tax binding), which must not wait for itself.
        estado.vOnline = false;
        m_porta.progresso(0);
        m_porta.informacao(QString());
        estado.vExecSetSQL = false;
        // Offline the heartbeat timer runs and the main timer stops; going online swaps them.
        definirTimerInstancia(true);
        definirTimerMain(false);
        estado.vEstornaCupom = false;
        // Before the online state, so that the window shows the tab as it goes offline.
        m_porta.tributacoes(AvisoTributacoes::abaOffline(estado.vExibeAbaTributacao));
        m_porta.estadoOnline(false);
        m_extensoes->aoDesligarOnline();
    }
    // Both directions end here with the current m_local; the answer is the state actually reached,
    // false when a refused start returned early.
    gravaRegistroFechamento(m_local);
    return estado.vOnline;
}

void Servico::definirTimerMain(bool ativo)
{
    m_timerMain = ativo;
    if (aoAlterarTimerMain)
        aoAlterarTimerMain(ativo);
}

bool Servico::cicloDeveParar() const
{
    // Any one of the three conditions stops the cycle.
    return !estado.vOnline || paradaPedida() || estado.vFechamentoAutomatico;
}

void Servico::TimerMainTimer()
{
    if (verificaFechamentoProgramado())
        return;
    ModoDepuracao(QStringLiteral("TimerMain -> validaVinculoTributacoes, 1"));
    // When the check answers true the worker run is skipped for this tick and the service goes
    // offline if it was online.
    if (m_extensoes->validaVinculoTributacoes()) {
        ModoDepuracao(QStringLiteral("TimerMain -> validaVinculoTributacoes, 2"));
        if (estado.vOnline)
            tsOnlineClick(false);
        return;
    }
    ModoDepuracao(QStringLiteral("TimerMain -> validaVinculoTributacoes, 2"));
    ThreadMainRun();
}

void Servico::btnAtualizarTribClick()
{
    m_extensoes->validaVinculoTributacoes();
}

void Servico::ThreadMainRun()
{
    estado.vThreadExec = true;
    // The main timer is stopped for the whole run, so no tick can start another run inside it.
    definirTimerMain(false);
    m_porta.cicloEmExecucao(true);
    try {
        ModoDepuracao(QStringLiteral("1 THREAD"));
        m_extensoes->ExecutaFrenteRetaguarda(0, agora().date());
        ModoDepuracao(QStringLiteral("1 FIM THREAD"));
        m_extensoes->ReprocessaCancelamento(estado.CodLoja, agora());
        reprocessaSangrias();
    } catch (const std::exception& e) {
        // The run never stops the service: what escaped the passes is recorded.
        registrarExcecaoNaoTratada(RegistroOcorrencias::classeExcecao(e), RegistroOcorrencias::textoExcecao(e));
    }
    // Final step: the next tick comes 10 s after this run ended (only while online).
    estado.vThreadExec = false;
    // A run that switched the service offline (takeover or tax binding) leaves the main timer
    // stopped.
    if (estado.vOnline)
        definirTimerMain(true);
    m_porta.cicloEmExecucao(false);
}

void Servico::reprocessaSangrias()
{
    // The withdrawal processing of whichever extensions are current is passed in as the callback.
    dravo::reprocessaSangrias(*this, [this] { m_extensoes->PR_ProcessaSangria(); });
}

bool Servico::verificaConexaoBD(int pTipo)
{
    // A real test: the connection is closed (what was open on it rolled back) and opened
    // again, and it must answer a statement.
    QString erro;
    // Only kinds 0 and 1 are tested here; any other kind answers false. For kind 1 the control
    // connection is not touched when the Vexa connection fails.
    switch (pTipo) {
    case 0:
        DM.gst().fechar();
        return DM.gst().abrir(&erro) && DM.gst().testar(&erro);
    case 1:
        DMVexa.vexa().fechar();
        if (!DMVexa.vexa().abrir(&erro) || !DMVexa.vexa().testar(&erro))
            return false;
        DMVexa.controle().fechar();
        return DMVexa.controle().abrir(&erro) && DMVexa.controle().testar(&erro);
    default:
        return false;
    }
}

void Servico::tentativaReconexaoBD(int pTipo)
{
    // The online switch is disabled for the whole attempt; Reabilitar's destructor enables it
    // again on every exit, exceptions included.
    m_porta.chaveOnlineHabilitada(false);
    estado.vEstornaCupom = true;
    struct Reabilitar {
        PortaJanela& p;
        ~Reabilitar() { p.chaveOnlineHabilitada(true); }
    } reabilitar{m_porta};
    // Kind 2 reconnects Praxal first and then Vexa.
    if (pTipo == 0 || pTipo == 2) {
        DM.gst().fechar();
        ReconectarBase(1);
    }
    if (pTipo == 1 || pTipo == 2) {
        DMVexa.vexa().fechar();
        DMVexa.controle().fechar();
        ReconectarBase(2);
    }
}

void Servico::ReconectarBase(int PBD)
{
    // The heartbeat timer is stopped while the wait lasts.
    definirTimerInstancia(false);
    const auto esperar = [this, PBD](Conexao& conexao, const QString& aviso, const std::function<bool()>& conectar,
                                     const QString& titulo, const QString& texto) {
        // The window learns once that a wait began; each attempt afterwards reports its own
        // outcome.
        if (!conexao.aberta())
            m_porta.reconexao({.banco = PBD, .conectou = false});  // the wait for this database begins
        while (!conexao.aberta()) {
            // A close asked meanwhile ends the wait: the close sequence then records
            // what it cannot write, instead of the process waiting for good.
            if (paradaPedida())
                return;
            if (pausaReconexao)
                pausaReconexao();
            else
                QThread::msleep(static_cast<unsigned long>(intervaloReconexaoMs));
            // Checked again after the pause, because the connection may have been opened while it
            // lasted.
            if (conexao.aberta())
                break;
            m_porta.informacao(aviso);
            const bool conectou = conectar();
            m_porta.reconexao({.banco = PBD, .conectou = conectou});
            if (conectou) {
                m_log.registrar({.data = agora(),
                                 .titulo = titulo,
                                 .texto = texto,
                                 .tipo = TipoAvisoDravo,
                                 .verificarConexao = false});
                m_porta.informacao(QString());
            }
        }
    };
    if (PBD == 1) {
        esperar(DM.gst(), QStringLiteral("Tentando reconectar-se ao banco de dados do Praxal."),
                [this] { return DM.ConectaBD(0, cfg); }, QStringLiteral("Conexão Banco de Dados Praxal."),
                QStringLiteral("Sucesso ao Conectar no Banco de Dados praxal após perda de conexão."));
    } else if (PBD == 2) {
        // Its result only decides what is reported and logged; each wait ends by its connection's
        // own state, so the second wait covers a control connection still closed after the first.
        const auto conectarFrente = [this] { return DMVexa.ConectaBD(cfg) && DMVexa.controle().aberta(); };
        const QString aviso = QStringLiteral("Tentando reconectar-se ao banco de dados do Vexa.");
        const QString titulo = QStringLiteral("Conexão Banco de Dados Vexa.");
        const QString texto = QStringLiteral("Sucesso ao Conectar no Banco de Dados Vexa.");
        esperar(DMVexa.vexa(), aviso, conectarFrente, titulo, texto);
        esperar(DMVexa.controle(), aviso, conectarFrente, titulo, texto);
    }
    // The takeover check is skipped when a stop was asked, since the close sequence follows.
    if (!paradaPedida())
        verificaInstanciaAberta(1);
}

void Servico::FormClose()
{
    // Set first so that FormCloseQuery refuses a second close while this one runs.
    estado.vExecFechamento = true;
    if (estado.vOnline)
        tsOnlineClick(false);
    fechamentoDravo();
}

void Servico::fechamentoDravo()
{
    // The settings file is written only when it was read or changed here: a start that
    // stopped early must not overwrite the operator's choices with empty controls.
    if (m_localCarregada || m_localAlterada) {
        QString erro;
        if (!GravaIni(m_opcoes.caminhoIni, m_local, &erro))
            m_log.registrar({.data = agora(),
                             .titulo = QStringLiteral("fechamentoDravo"),
                             .texto = QStringLiteral("Erro na procedure fechamentoDravo"),
                             .mensagem = QStringLiteral("Erro : ") + erro,
                             .verificarConexao = false});
    }
    // Without a database connection only the settings are written.
    if (!estado.vConectadoDB)
        return;
    // The log entry tells a programmed close from an operator's by vFechamentoAutomatico.
    if (estado.vFechamentoAutomatico)
        logControle(0, QStringLiteral("Fechamento Automatico"), QStringLiteral("Fechamento do DRAVO por programação."));
    else
        logControle(0, QStringLiteral("ONLINE"), QStringLiteral("Fechamento do DRAVO."));

    Conexao& gst = DM.gst();
    try {
        Transacao tr(gst);
        // Only this copy's own registration: a row another copy holds now is not ours to remove.
        gst.executar(QStringLiteral("DELETE FROM TAB_INSTANCIA_ONLINE WHERE COD_LOJA = :COD_LOJA "
                                    "AND NUM_TIPO_FRENTE = :NUM_TIPO_FRENTE AND NUM_IP = :NUM_IP "
                                    "AND DES_USUARIO_SO = :DES_USUARIO_SO"),
                     {{QStringLiteral(":COD_LOJA"), estado.CodLoja},
                      {QStringLiteral(":NUM_TIPO_FRENTE"), estado.vNumTipoFrente},
                      {QStringLiteral(":NUM_IP"), m_maquina.ip},
                      {QStringLiteral(":DES_USUARIO_SO"), m_maquina.usuario}});
        tr.confirmar();
    } catch (const std::exception& e) {
        // A failed delete is logged and the close sequence ends normally.
        m_log.registrarErroRotina(QStringLiteral("fechamentoDravo"), false, e);
    }
}

void Servico::registrarExcecaoNaoTratada(const QString& classe, const QString& mensagem)
{
    // The message joins class and text, e.g. "std::runtime_error Mensagem: timeout".
    m_log.registrar({.data = agora(),
                     .titulo = QStringLiteral("Exceção não tratada"),
                     .texto = QStringLiteral("Registro de exceção fora de bloco protegido"),
                     .mensagem = classe + QStringLiteral(" Mensagem: ") + mensagem});
}

}  // namespace dravo
