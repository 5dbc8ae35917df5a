/*
 * Runs the service on its own thread and links it to the window, the health panel and the systemd
 * notifier. The caller builds the engine, optionally calls definirMonitoramento, then calls
 * iniciarThread. After that, iniciar creates the service, the cycle extensions, the log viewer and
 * the timers, all owned by the engine thread. Requests from the window run inside protegido, so an
 * exception is recorded by the service and does not leave the event loop. Reports from the service
 * go to the panel and systemd when they are set, and are re-emitted as signals. pararThread takes
 * everything down on the engine thread before the thread ends.
 */
#include "engine.h"

#include "monitoramento.h"
#include "service/core/depuracao.h"
#include "service/core/saude.h"
#include "servico.h"
#include "service/cycle/extensoes_ciclo.h"
#include "service/core/registro_ocorrencias.h"
#include "service/processos/manutencao.h"
#include "service/processos/reprocessamento.h"

#include <QFileInfo>
#include <QMetaType>
#include <QThread>
#include <QTimer>

namespace dravo {

// Queued connections between the window and the engine thread need every argument type registered
// by name; each list type is registered under its own name, apart from its element type.
void registrarTiposMeta()
{
    qRegisterMetaType<dravo::TipoMensagem>("dravo::TipoMensagem");
    qRegisterMetaType<dravo::ConfiguracaoLocal>("dravo::ConfiguracaoLocal");
    qRegisterMetaType<dravo::OcorrenciaInfo>("dravo::OcorrenciaInfo");
    qRegisterMetaType<dravo::ResumoCiclo>("dravo::ResumoCiclo");
    qRegisterMetaType<dravo::AtividadeInfo>("dravo::AtividadeInfo");
    qRegisterMetaType<dravo::TributacaoDivergente>("dravo::TributacaoDivergente");
    qRegisterMetaType<QList<dravo::TributacaoDivergente>>("QList<dravo::TributacaoDivergente>");
    qRegisterMetaType<dravo::Mensagem>("dravo::Mensagem");
    qRegisterMetaType<dravo::InicioConcluido>("dravo::InicioConcluido");
    qRegisterMetaType<dravo::AvisoTributacoes>("dravo::AvisoTributacoes");
    qRegisterMetaType<dravo::TentativaReconexao>("dravo::TentativaReconexao");
    qRegisterMetaType<dravo::PedidoReprocesso>("dravo::PedidoReprocesso");
    qRegisterMetaType<dravo::PedidoManutencao>("dravo::PedidoManutencao");
    qRegisterMetaType<dravo::OpcaoReprocesso>("dravo::OpcaoReprocesso");
    qRegisterMetaType<dravo::Confirmacao>("dravo::Confirmacao");
    qRegisterMetaType<dravo::CupomReprocesso>("dravo::CupomReprocesso");
    qRegisterMetaType<QList<dravo::CupomReprocesso>>("QList<dravo::CupomReprocesso>");
    registrarTiposLog();
}

// The options are copied, and a stop flag is created when the caller gave none, so sinalizarParada
// always has a shared atomic to store into.
Engine::Engine(const OpcoesServico& opcoes, Depuracao& depuracao)
    : m_opcoes(std::make_unique<OpcoesServico>(opcoes)), m_depuracao(depuracao)
{
    registrarTiposMeta();
    if (!m_opcoes->paradaPedida)
        m_opcoes->paradaPedida = std::make_shared<std::atomic<bool>>(false);
    m_thread.setObjectName(QStringLiteral("Engine"));
}

Engine::~Engine()
{
    pararThread();
}

void Engine::definirMonitoramento(PainelSaude* painel, AvisoSystemd* systemd, const QString& pastaMarca)
{
    m_painel = painel;
    m_systemd = systemd;
    m_pastaMarca = pastaMarca;
}

// Once moved, queued calls to the engine's slots run on m_thread, and the timers created later
// with this as parent belong to that thread too.
void Engine::iniciarThread()
{
    moveToThread(&m_thread);
    m_thread.start();
}

// This must be called from a thread other than the engine's, because a blocking queued call to its
// own thread would never return. It does nothing when the thread is not running, so the destructor
// is harmless after an earlier stop.
void Engine::pararThread()
{
    if (!m_thread.isRunning())
        return;
    m_depuracao.liberar();
    // The service (and its connections) is destroyed in the thread that created it; the
    // engine object itself goes back to the caller's thread, where it is deleted.
    QThread* destino = QThread::currentThread();
    QMetaObject::invokeMethod(
        this,
        [this, destino] {
            delete m_timerInstancia;
            m_timerInstancia = nullptr;
            delete m_timerMain;
            m_timerMain = nullptr;
            delete m_timerWatchdog;
            m_timerWatchdog = nullptr;
            m_log.reset();
            // The service keeps a raw pointer to the extensions in m_ciclo, so it is detached from
            // them before m_ciclo is destroyed, and the service itself goes last.
            if (m_servico)
                m_servico->definirExtensoes(nullptr);
            m_ciclo.reset();
            m_servico.reset();
            moveToThread(destino);
        },
        Qt::BlockingQueuedConnection);
    // The thread is quit and waited for, so its event loop has ended before the members are
    // destroyed.
    m_thread.quit();
    m_thread.wait();
}

// Any exception from f is caught here; when it happens before the service exists (for example
// while Servico is being built), nothing is recorded.
template <typename F>
void Engine::protegido(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        if (m_servico)
            m_servico->registrarExcecaoNaoTratada(RegistroOcorrencias::classeExcecao(e),
                                                  RegistroOcorrencias::textoExcecao(e));
    } catch (...) {
        if (m_servico)
            m_servico->registrarExcecaoNaoTratada(QStringLiteral("desconhecida"), QStringLiteral("exceção sem mensagem"));
    }
}

void Engine::iniciar()
{
    protegido([this] {
        m_servico = std::make_unique<Servico>(*this, m_depuracao, *m_opcoes);
        // Extensions given in the options are used as they are; otherwise the engine builds and
        // owns its own, over the new service.
        if (!m_opcoes->extensoes) {
            m_ciclo = std::make_unique<ExtensoesCiclo>(*m_servico);
            m_servico->definirExtensoes(m_ciclo.get());
        }
        // The log viewer's actions: consultar runs pesquisaLogOnline on the back-office connection
        // for the store's code, entregar emits the rows to the window, and falha records the error
        // as an occurrence.
        AtualizacaoLog::Acoes acoes;
        acoes.consultar = [this](const FiltroLog& f) {
            return pesquisaLogOnline(m_servico->DM.gst(), m_servico->DM.dialeto(), m_servico->estado.CodLoja.valor(), f,
                                     [this](const QString& t) { m_depuracao.ModoDepuracao(t); });
        };
        acoes.entregar = [this](const QList<LinhaLog>& linhas) {
            if (m_servico->estado.vOnline)
                m_depuracao.ModoDepuracao(QStringLiteral("pesquisaLogOnline - Set ao primeiro registro do DataSet"));
            Q_EMIT logCarregado(linhas);
        };
        acoes.falha = [this](const std::exception& e) {
            const QString msg = RegistroOcorrencias::textoExcecao(e);
            m_depuracao.ModoDepuracao(QStringLiteral("pesquisaLogOnline - Erro: ") + msg);
            m_servico->log().registrar({.data = QDateTime::currentDateTime(),
                                        .titulo = QStringLiteral("pesquisaLogOnline"),
                                        .texto = QStringLiteral("Erro na procedure pesquisaLogOnline"),
                                        .mensagem = QStringLiteral("Erro : ") + msg});
        };
        m_log = std::make_unique<AtualizacaoLog>(std::move(acoes));
        m_timerInstancia = new QTimer(this);
        // 180'000 ms is three minutes; the service itself starts and stops this timer through
        // aoAlterarTimerInstancia.
        m_timerInstancia->setInterval(180'000);
        connect(m_timerInstancia, &QTimer::timeout, this, [this] { protegido([this] { m_servico->atualizaVerificacao(); }); });
        m_servico->aoAlterarTimerInstancia = [this](bool ativo) {
            if (ativo)
                m_timerInstancia->start();
            else
                m_timerInstancia->stop();
        };
        // The main timer fires once per activation: a run restarts it when it ends, so
        // the next cycle starts 10 s after the previous one ended and runs never overlap.
        m_timerMain = new QTimer(this);
        m_timerMain->setSingleShot(true);
        m_timerMain->setTimerType(Qt::PreciseTimer);
        m_timerMain->setInterval(m_opcoes->intervaloCicloMs);
        connect(m_timerMain, &QTimer::timeout, this, [this] {
            // When the test switch is on, the wait happens before the cycle, so the engine thread
            // is held exactly as a hung cycle would hold it.
            esperarTravaDeTeste();
            protegido([this] { m_servico->TimerMainTimer(); });
        });
        m_servico->aoAlterarTimerMain = [this](bool ativo) {
            if (ativo)
                m_timerMain->start();
            else
                m_timerMain->stop();
        };
        // The start is finished (run mark, systemd ready, watchdog) only when FormCreate reports
        // success.
        if (m_servico->FormCreate())
            partidaConcluida();
    });
}

// The mark in m_pastaMarca tells whether the previous run ended without unmarking. When it did, a
// restart occurrence is recorded from the title and text fimAnormal gives. The mark is then set
// for this run, and fechar clears it. The watchdog timer feeds systemd every third of its
// interval, never under 1000 ms: 30000 gives 10000, and 2000 gives 666, raised to 1000.
void Engine::partidaConcluida()
{
    if (!m_pastaMarca.isEmpty()) {
        const MarcaExecucao marca(m_pastaMarca);
        if (const auto fim = marca.fimAnormal())
            m_servico->log().registrar({.data = m_servico->agora(),
                                        .titulo = QStringLiteral("Reinício do serviço"),
                                        .texto = fim->first,
                                        .mensagem = fim->second,
                                        .tipo = TipoAvisoDravo});
        marca.marcar();
    }
    if (m_systemd) {
        m_systemd->pronto();
        // While the engine waits between cycles (or offline) its own timer keeps the
        // watchdog fed; a cycle or a reconnection wait that hangs stops it with the rest.
        if (m_systemd->intervaloWatchdogMs() > 0) {
            m_timerWatchdog = new QTimer(this);
            m_timerWatchdog->setInterval(std::max(1000, m_systemd->intervaloWatchdogMs() / 3));
            connect(m_timerWatchdog, &QTimer::timeout, this, [this] { m_systemd->vivo(); });
            m_timerWatchdog->start();
        }
    }
}

// The variable is read only once per process; while the file exists, the thread checks it every
// 100 ms.
void Engine::esperarTravaDeTeste()
{
    // A test's switch: while the file named by DRAVO_TESTE_TRAVA_MOTOR exists, the engine
    // thread stands still before its next cycle, as a hung cycle would.
    static const QString trava = qEnvironmentVariable("DRAVO_TESTE_TRAVA_MOTOR");
    if (trava.isEmpty())
        return;
    while (QFileInfo::exists(trava))
        QThread::msleep(100);
}

// This only sets the atomic flag, so any thread may call it; the service reads the flag on its
// own.
void Engine::sinalizarParada()
{
    m_opcoes->paradaPedida->store(true);
}

// When FormCloseQuery refuses, nothing is stopped and the mark stays, but fechamentoConcluido is
// emitted in both cases. Both timers stop before FormClose, so no cycle or check starts during the
// close.
void Engine::fechar()
{
    protegido([this] {
        if (m_servico && m_servico->FormCloseQuery()) {
            m_timerInstancia->stop();
            m_timerMain->stop();
            m_servico->FormClose();
            if (m_systemd)
                m_systemd->parando();
            if (!m_pastaMarca.isEmpty())
                MarcaExecucao(m_pastaMarca).desmarcar();
        }
    });
    Q_EMIT fechamentoConcluido();
}

void Engine::definirOnline(bool ligar)
{
    protegido([&] {
        if (m_servico)
            m_servico->tsOnlineClick(ligar);
    });
}

void Engine::definirFechamentoProgramado(bool ligado, const QString& hora, const QString& minuto)
{
    protegido([&] {
        if (m_servico)
            m_servico->alterarFechamentoProgramado(ligado, hora, minuto);
    });
}

void Engine::definirIniciarOnline(bool marcado)
{
    if (m_servico)
        m_servico->definirIniciarOnline(marcado);
}

void Engine::definirEnviarEmail(bool marcado)
{
    if (m_servico)
        m_servico->definirEnviarEmail(marcado);
}

void Engine::testarEnvioEmail()
{
    protegido([&] {
        if (m_servico)
            m_servico->btnTesteEnvioClick();
    });
}

// The callback runs on the thread that executes the statement, and the signal is emitted from
// there.
void Engine::definirMonitorBD(bool ligado)
{
    if (!m_servico)
        return;
    // The statement monitor: every back-office statement, as it runs, to the window.
    if (ligado)
        m_servico->DM.gst().aoExecutar = [this](const QString& sql) { Q_EMIT instrucaoMonitorada(sql); };
    else
        m_servico->DM.gst().aoExecutar = nullptr;
}

// The refresh is asked for only while the back-office connection is open, because the query runs
// on that connection.
void Engine::atualizarLog()
{
    if (m_log && m_servico && m_servico->DM.gst().aberta())
        m_log->atualizar();
}

void Engine::estadoOnline(bool online)
{
    if (m_painel)
        m_painel->online(online);
    Q_EMIT onlineAlterado(online);
    // Switching on starts the viewer over: today, every type, no filter.
    if (online && m_log)
        protegido([this] { m_log->reiniciar(QDate::currentDate()); });
}

// An empty text does not feed the watchdog; any other text does.
void Engine::informacao(const QString& texto)
{
    // Every step of a long pass tells what it does: the engine is alive.
    if (m_systemd && !texto.isEmpty())
        m_systemd->vivo();
    Q_EMIT informacaoAlterada(texto);
}

void Engine::ocorrencia(const OcorrenciaInfo& o)
{
    if (m_painel)
        m_painel->ocorrencia(o);
    Q_EMIT ocorrenciaRegistrada(o);
}

void Engine::inicioConcluido(const InicioConcluido& i)
{
    if (m_painel)
        m_painel->inicio(i);
    Q_EMIT inicioFinalizado(i);
}

void Engine::chaveOnlineHabilitada(bool h)
{
    // The switch is locked while a lost database is waited for.
    if (m_painel)
        m_painel->reconectando(!h);
    Q_EMIT chaveOnlineHabilitadaAlterada(h);
}

// Only a positive value feeds the watchdog; a zero, sent when progress is reset, does not.
void Engine::progresso(int v)
{
    // A long cycle feeds the watchdog as its receipts go by.
    if (m_systemd && v > 0)
        m_systemd->vivo();
    Q_EMIT progressoAlterado(v);
}

// Alongside the summary, the panel gets the last write time of each of the three connections: the
// back office, the point of sale, and control.
void Engine::resumoCiclo(const ResumoCiclo& r)
{
    if (m_painel) {
        m_painel->ciclo(r);
        if (m_servico)
            m_painel->escritas(m_servico->DM.gst().ultimaEscrita(), m_servico->DMVexa.vexa().ultimaEscrita(),
                               m_servico->DMVexa.controle().ultimaEscrita());
    }
    if (m_systemd)
        m_systemd->vivo();
    Q_EMIT cicloConcluido(r);
}

void Engine::tributacoes(const AvisoTributacoes& a)
{
    if (m_painel)
        m_painel->tributacoes(a);
    Q_EMIT tributacoesAvisadas(a);
}

// Each reconnection attempt feeds the watchdog, so a long wait for a lost database still counts as
// alive while attempts keep coming.
void Engine::reconexao(const TentativaReconexao& t)
{
    if (m_painel)
        m_painel->reconexao(t);
    if (m_systemd)
        m_systemd->vivo();
}

// For example, a filter on 10/03 with a cycle starting on 11/03 logs the change, emits the new
// date to the window, and restarts the viewer on 11/03.
void Engine::cicloEmExecucao(bool emExecucao)
{
    Q_EMIT cicloEmExecucaoAlterado(emExecucao);
    // Each cycle keeps the viewer on today (a service online past midnight).
    const QDate hoje = QDate::currentDate();
    if (emExecucao && m_log && m_log->filtro().data != hoje) {
        m_depuracao.ModoDepuracao(QStringLiteral("cpDataLog: Atualização do campo de data da pesquisa de ocorrências. "
                                                 "Anterior: %1 Nova: %2")
                                      .arg(m_log->filtro().data.toString(QStringLiteral("dd/MM/yyyy")),
                                           hoje.toString(QStringLiteral("dd/MM/yyyy"))));
        Q_EMIT dataLogAlterada(hoje);
        m_log->reiniciar(hoje);
    }
}

void Engine::pesquisarLog(const FiltroLog& filtro)
{
    protegido([&] {
        if (m_log)
            m_log->definirFiltro(filtro);
    });
}

void Engine::atualizarTributacoes()
{
    protegido([this] {
        if (m_servico)
            m_servico->btnAtualizarTribClick();
    });
}

void Engine::abaAlterada(int /*indice*/)
{
    // The processes tab resets its own choices on a tab change; every run carries its
    // page's state in its request, so the engine keeps nothing of it.
}

// Output for the process screens: a text becomes an information message titled with the
// application name.
void Engine::SaidaMotor::mensagem(const QString& texto)
{
    Q_EMIT m_e.mensagemSolicitada({TipoMensagem::Informacao, kTituloAplicacao, texto});
}

// The first argument of processoConcluido tells a reprocess (true) from a maintenance run (false);
// sucesso stays false when there is no service or an exception was caught.
void Engine::executarReprocesso(const PedidoReprocesso& pedido)
{
    bool sucesso = false;
    protegido([&] {
        if (m_servico)
            sucesso = ReprocessamentoTela(*m_servico, m_saidaTela).btnExeProcClick(pedido);
    });
    Q_EMIT processoConcluido(true, sucesso);
}

// The signal is emitted even when the read failed or there was no service, and then it carries an
// empty list.
void Engine::buscarPdvsReprocesso(OpcaoReprocesso opcao, const QDate& de, const QDate& ate)
{
    QStringList pdvs;
    protegido([&] {
        if (m_servico)
            pdvs = ReprocessamentoTela(*m_servico, m_saidaTela).pdvsDoPeriodo(de, ate);
    });
    Q_EMIT pdvsReprocessoLidos(opcao, pdvs);
}

// As with the terminals, a failed read still answers the window, with no receipts.
void Engine::buscarCuponsReprocesso(const QString& pdv, const QDate& dia)
{
    QList<CupomReprocesso> cupons;
    protegido([&] {
        if (m_servico)
            cupons = ReprocessamentoTela(*m_servico, m_saidaTela).cuponsDoPdv(pdv, dia);
    });
    Q_EMIT cuponsReprocessoLidos(cupons);
}

void Engine::executarManutencao(const PedidoManutencao& pedido)
{
    bool sucesso = false;
    protegido([&] {
        if (m_servico)
            sucesso = ManutencaoTela(*m_servico, m_saidaTela).btnExeManClick(pedido);
    });
    Q_EMIT processoConcluido(false, sucesso);
}

void Engine::registrarExcecaoNaoTratada(const QString& classe, const QString& mensagem)
{
    if (m_servico)
        m_servico->registrarExcecaoNaoTratada(classe, mensagem);
}

// The empty blocking call returns only after every event queued before it on the engine thread has
// been handled. It is skipped on the engine thread, where it would block forever.
void Engine::esvaziarFila()
{
    if (thread() == QThread::currentThread())
        return;
    QMetaObject::invokeMethod(this, [] {}, Qt::BlockingQueuedConnection);
}

// The timer belongs to the engine thread, so it is read there, blocking a caller on another thread
// until the answer is known.
bool Engine::timerPrincipalAtivo()
{
    bool ativo = false;
    const auto ler = [&] { ativo = m_timerMain && m_timerMain->isActive(); };
    if (thread() == QThread::currentThread())
        ler();
    else
        QMetaObject::invokeMethod(this, ler, Qt::BlockingQueuedConnection);
    return ativo;
}

}  // namespace dravo
