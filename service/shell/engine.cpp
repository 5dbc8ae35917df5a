#include "engine.h"

#include "service/core/depuracao.h"
#include "servico.h"
#include "service/cycle/extensoes_ciclo.h"
#include "service/core/registro_ocorrencias.h"
#include "service/processos/manutencao.h"
#include "service/processos/reprocessamento.h"

#include <QMetaType>
#include <QThread>
#include <QTimer>

namespace dravo {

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
    qRegisterMetaType<dravo::PedidoReprocesso>("dravo::PedidoReprocesso");
    qRegisterMetaType<dravo::PedidoManutencao>("dravo::PedidoManutencao");
    qRegisterMetaType<dravo::OpcaoReprocesso>("dravo::OpcaoReprocesso");
    qRegisterMetaType<dravo::Confirmacao>("dravo::Confirmacao");
    qRegisterMetaType<dravo::CupomReprocesso>("dravo::CupomReprocesso");
    qRegisterMetaType<QList<dravo::CupomReprocesso>>("QList<dravo::CupomReprocesso>");
    registrarTiposLog();
}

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

void Engine::iniciarThread()
{
    moveToThread(&m_thread);
    m_thread.start();
}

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
            m_log.reset();
            if (m_servico)
                m_servico->definirExtensoes(nullptr);
            m_ciclo.reset();
            m_servico.reset();
            moveToThread(destino);
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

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
        if (!m_opcoes->extensoes) {
            m_ciclo = std::make_unique<ExtensoesCiclo>(*m_servico);
            m_servico->definirExtensoes(m_ciclo.get());
        }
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
        connect(m_timerMain, &QTimer::timeout, this, [this] { protegido([this] { m_servico->TimerMainTimer(); }); });
        m_servico->aoAlterarTimerMain = [this](bool ativo) {
            if (ativo)
                m_timerMain->start();
            else
                m_timerMain->stop();
        };
        m_servico->FormCreate();
    });
}

void Engine::sinalizarParada()
{
    m_opcoes->paradaPedida->store(true);
}

void Engine::fechar()
{
    protegido([this] {
        if (m_servico && m_servico->FormCloseQuery()) {
            m_timerInstancia->stop();
            m_timerMain->stop();
            m_servico->FormClose();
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

void Engine::atualizarLog()
{
    if (m_log && m_servico && m_servico->DM.gst().aberta())
        m_log->atualizar();
}

void Engine::estadoOnline(bool online)
{
    Q_EMIT onlineAlterado(online);
    // Switching on starts the viewer over: today, every type, no filter.
    if (online && m_log)
        protegido([this] { m_log->reiniciar(QDate::currentDate()); });
}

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

void Engine::SaidaMotor::mensagem(const QString& texto)
{
    Q_EMIT m_e.mensagemSolicitada({TipoMensagem::Informacao, kTituloAplicacao, texto});
}

void Engine::executarReprocesso(const PedidoReprocesso& pedido)
{
    bool sucesso = false;
    protegido([&] {
        if (m_servico)
            sucesso = ReprocessamentoTela(*m_servico, m_saidaTela).btnExeProcClick(pedido);
    });
    Q_EMIT processoConcluido(true, sucesso);
}

void Engine::buscarPdvsReprocesso(OpcaoReprocesso opcao, const QDate& de, const QDate& ate)
{
    QStringList pdvs;
    protegido([&] {
        if (m_servico)
            pdvs = ReprocessamentoTela(*m_servico, m_saidaTela).pdvsDoPeriodo(de, ate);
    });
    Q_EMIT pdvsReprocessoLidos(opcao, pdvs);
}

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

void Engine::esvaziarFila()
{
    if (thread() == QThread::currentThread())
        return;
    QMetaObject::invokeMethod(this, [] {}, Qt::BlockingQueuedConnection);
}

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
