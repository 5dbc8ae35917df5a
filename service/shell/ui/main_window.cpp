/*
 * The main window holds a top bar (online switch, status text, pending start-of-day label,
 * progress bar, version), five tabs and a footer. It talks to the engine through signals out and
 * public hooks in. The online state decides which tabs and filters are usable. Closing is
 * two-step: closeEvent refuses and emits fechar until concluirFechamento sets m_podeFechar.
 * Minimising hides the window in the notification area when one exists.
 */
#include "main_window.h"

#include "bandeja.h"
#include "componentes.h"
#include "pagina_depuracao.h"
#include "pagina_log.h"
#include "pagina_processos.h"
#include "pagina_tributacoes.h"
#include "icone.h"
#include "lancador_quadrivo.h"

#include "chave_alternancia.h"
#include "common/ui/fila_mensagens.h"
#include "common/ui/mensagem_sistema.h"
#include "service/core/depuracao.h"
#include "service/shell/engine.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace dravo {

namespace {



// Ends the application's event loop with `codigo`: from the loop itself, so that it also
// holds when asked for before the loop has started.
void sairDaAplicacao(int codigo)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [codigo] { QCoreApplication::exit(codigo); }, Qt::QueuedConnection);
}

// The filter edit takes upper case only, typed or pasted.

MensagemSistema::Icone iconeDe(TipoMensagem tipo)
{
    // Informacao, and any value not listed, maps to the information icon.
    switch (tipo) {
    case TipoMensagem::Aviso: return MensagemSistema::Icone::Aviso;
    case TipoMensagem::Erro: return MensagemSistema::Icone::Erro;
    case TipoMensagem::Informacao: break;
    }
    return MensagemSistema::Icone::Informacao;
}

}  // namespace

MainWindow::MainWindow(Depuracao& depuracao, const QString& versao, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_depuracao(depuracao)
{
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(kLegenda);
    setWindowIcon(iconeAplicacao());
    // The window has a fixed size.
    setFixedSize(kLarguraCliente, kAlturaCliente);
    registrarTiposLog();
    // Registered so these types can travel in queued signal connections.
    qRegisterMetaType<dravo::TributacaoDivergente>("dravo::TributacaoDivergente");
    qRegisterMetaType<QList<dravo::TributacaoDivergente>>("QList<dravo::TributacaoDivergente>");

    m_fila = new FilaMensagens(this, this);
    // The application ends when the service says so (close sequence done, or a start that
    // cannot go on), never because its last visible window went away: hidden in the
    // notification area, closing a message box would otherwise end it.
    QGuiApplication::setQuitOnLastWindowClosed(false);

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    // The bar is built before definirVersao is called at the end of the constructor, which writes
    // into its version label.
    raiz->addWidget(criarBarraSuperior());

    m_abas = new QTabWidget(this);
    m_abas->setObjectName(QStringLiteral("pcAbas"));
    m_abas->addTab(criarAbaPrincipal(), QStringLiteral("Principal"));
    m_abas->addTab(criarAbaDepuracao(), QStringLiteral("Modo Depuração"));
    m_abas->addTab(criarAbaProcessos(), QStringLiteral("Processos"));
    m_abas->addTab(criarAbaTributacoes(), QStringLiteral("Tributações Divergentes"));
    m_abas->addTab(criarAbaMonitoramento(), QStringLiteral("Monitoramento"));
    // The Tributações tab starts hidden and appears only through mostrarAbaTributacoes while
    // offline.
    m_abas->setTabVisible(AbaTributacoes, false);
    m_abas->setCurrentIndex(AbaPrincipal);
    auto* centro = new QWidget(this);
    auto* layoutCentro = new QVBoxLayout(centro);
    layoutCentro->setContentsMargins(8, 2, 8, 6);
    layoutCentro->addWidget(m_abas);
    raiz->addWidget(centro, 1);
    raiz->addWidget(criarBarraInferior());

    connect(m_abas, &QTabWidget::currentChanged, this, [this](int indice) {
        // Changing page starts the reprocessing and maintenance dates over from today.
        datasProcessosHoje();
        Q_EMIT abaAlterada(indice);
    });

    // Created after the icon and title are set, since the tray icon copies both.
    criarBandeja();
    definirVersao(versao);
}

MainWindow::~MainWindow()
{
    if (m_bandeja)
        m_bandeja->esconder();
}

// ---------------------------------------------------------------------------------------
// Construction

QWidget* MainWindow::criarBarraSuperior()
{
    auto* barra = new QWidget(this);
    barra->setObjectName(QStringLiteral("pnlSuperior"));
    auto* l = new QHBoxLayout(barra);
    l->setContentsMargins(10, 6, 10, 4);
    l->setSpacing(10);

    m_tsOnline = new ChaveAlternancia(barra);
    m_tsOnline->setObjectName(QStringLiteral("tsOnline"));
    m_tsOnline->definirTextos(QStringLiteral("Online"), QStringLiteral("Offline"));
    // The switch shows the state the service reached; a click only asks for the other one.
    m_tsOnline->definirAlternaAoClicar(false);
    connect(m_tsOnline, &QAbstractButton::clicked, this, [this] {
        // The switch never flips itself, so isChecked is still the current state and ligar is its
        // opposite.
        const bool ligar = !m_tsOnline->isChecked();
        if (!ligar && m_cicloEmExecucao) {
            // The engine goes offline when its cycle ends; until then the switch waits.
            mostrarInformacao(QStringLiteral("Aguardando término de processos"));
            // Disabled while waiting. mostrarOnline(false) enables it again once the engine really
            // goes offline.
            m_tsOnline->setEnabled(false);
        }
        Q_EMIT definirOnline(ligar);
    });
    l->addWidget(m_tsOnline);

    m_lblInformacoes = new QLabel(barra);
    m_lblInformacoes->setObjectName(QStringLiteral("lblInformacoes"));
    m_lblInformacoes->setMinimumWidth(100);
    m_lblInformacoes->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    l->addWidget(m_lblInformacoes, 1);

    // Hidden until mostrarInicioDiaPendente(true). The event filter turns a double click on it
    // into detalhesInicioDiaSolicitados.
    m_lblIniDia = new QLabel(QStringLiteral("Início de dia não realizado. "), barra);
    m_lblIniDia->setObjectName(QStringLiteral("lblIniDia"));
    m_lblIniDia->setToolTip(QStringLiteral("Clique duplo para mais informações"));
    QFont negrito = m_lblIniDia->font();
    negrito.setBold(true);
    m_lblIniDia->setFont(negrito);
    QPalette vermelho = m_lblIniDia->palette();
    vermelho.setColor(QPalette::WindowText, QColor(0xff, 0x5a, 0x4e));
    m_lblIniDia->setPalette(vermelho);
    m_lblIniDia->installEventFilter(this);
    m_lblIniDia->hide();
    l->addWidget(m_lblIniDia);

    m_progresso = new QProgressBar(barra);
    m_progresso->setObjectName(QStringLiteral("ProgressBar1"));
    m_progresso->setRange(0, 100);
    m_progresso->setValue(0);
    m_progresso->setTextVisible(false);
    m_progresso->setFixedSize(160, 14);
    // Focusable so that the first show can park the keyboard focus here instead of on the switch.
    m_progresso->setFocusPolicy(Qt::StrongFocus);
    l->addWidget(m_progresso);

    m_lblVersao = new QLabel(kPrefixoVersao, barra);
    m_lblVersao->setObjectName(QStringLiteral("lblVersao"));
    // Wide enough for the prefix plus a version shaped like 00.00.00.0000.
    m_lblVersao->setMinimumWidth(QFontMetrics(m_lblVersao->font()).horizontalAdvance(kPrefixoVersao + QStringLiteral("00.00.00.0000")));
    m_lblVersao->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->addWidget(m_lblVersao);
    return barra;
}

QWidget* MainWindow::criarBarraInferior()
{
    auto* barra = new QLabel(kRodape, this);
    barra->setObjectName(QStringLiteral("pnlRodape"));
    barra->setAlignment(Qt::AlignCenter);
    barra->setFixedHeight(22);
    barra->setAutoFillBackground(true);
    QPalette p = barra->palette();
    // The footer is the window colour darkened to 125%, filled through autoFillBackground.
    p.setColor(QPalette::Window, p.color(QPalette::Window).darker(125));
    barra->setPalette(p);
    return barra;
}

QStringList MainWindow::colunasLog() { return PaginaLog::colunas(); }

QStringList MainWindow::colunasTributacoes() { return PaginaTributacoes::colunas(); }

QWidget* MainWindow::criarAbaPrincipal()
{
    m_paginaLog = new PaginaLog;
    connect(m_paginaLog, &PaginaLog::pesquisarLog, this, &MainWindow::pesquisarLog);
    return m_paginaLog;
}

QWidget* MainWindow::criarAbaDepuracao()
{
    // Falls back to a freshly drawn icon if the window icon is null.
    m_paginaDepuracao = new PaginaDepuracao(m_depuracao, windowIcon().isNull() ? iconeAplicacao() : windowIcon());
    connect(m_paginaDepuracao, &PaginaDepuracao::quadrivoSolicitado, this, &MainWindow::quadrivoSolicitado);
    // The viewer is started here, from the window: it needs nothing of the engine.
    connect(m_paginaDepuracao, &PaginaDepuracao::quadrivoSolicitado, this,
            [this] { LancadorQuadrivo::daInstalacao().btnAnaliseVendaClick(*m_fila); });
    return m_paginaDepuracao;
}

QWidget* MainWindow::criarAbaProcessos()
{
    m_paginaProcessos = new PaginaProcessos;
    connect(m_paginaProcessos, &PaginaProcessos::definirIniciarOnline, this, &MainWindow::definirIniciarOnline);
    connect(m_paginaProcessos, &PaginaProcessos::definirEnviarEmail, this, &MainWindow::definirEnviarEmail);
    connect(m_paginaProcessos, &PaginaProcessos::testeEnvioSolicitado, this, &MainWindow::testeEnvioSolicitado);
    connect(m_paginaProcessos, &PaginaProcessos::definirFechamentoProgramado, this,
            &MainWindow::definirFechamentoProgramado);
    return m_paginaProcessos;
}

QWidget* MainWindow::criarAbaTributacoes()
{
    m_paginaTributacoes = new PaginaTributacoes;
    connect(m_paginaTributacoes, &PaginaTributacoes::atualizacaoSolicitada, this,
            &MainWindow::atualizacaoTributacoesSolicitada);
    return m_paginaTributacoes;
}

QWidget* MainWindow::criarAbaMonitoramento()
{
    auto* aba = new QWidget;
    aba->setObjectName(QStringLiteral("tbsMonitoramento"));
    auto* l = new QVBoxLayout(aba);
    l->setContentsMargins(10, 8, 10, 8);
    l->setSpacing(6);
    auto* topo = new QHBoxLayout;
    auto* monitorar = new QCheckBox(QStringLiteral("Monitorar Atividade do Banco de Dados"), aba);
    monitorar->setObjectName(QStringLiteral("chkMonitorBD"));
    topo->addWidget(monitorar);
    topo->addStretch(1);
    auto* limpar = new QPushButton(QStringLiteral("Limpar Logs"), aba);
    limpar->setObjectName(QStringLiteral("btnLimparMonit"));
    topo->addWidget(limpar);
    l->addLayout(topo);
    m_memoMonitor = new QPlainTextEdit(aba);
    m_memoMonitor->setObjectName(QStringLiteral("memoMonitor"));
    m_memoMonitor->setReadOnly(true);
    m_memoMonitor->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The monitor keeps at most kMaxLinhasMonitor lines; older ones are dropped as new ones
    // arrive.
    m_memoMonitor->setMaximumBlockCount(kMaxLinhasMonitor);
    m_memoMonitor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    l->addWidget(m_memoMonitor, 1);
    connect(monitorar, &QCheckBox::toggled, this, &MainWindow::monitorBancoAlterado);
    // "Limpar Logs" clears only the monitor text.
    connect(limpar, &QPushButton::clicked, m_memoMonitor, &QPlainTextEdit::clear);
    return aba;
}

void MainWindow::criarBandeja()
{
    m_bandeja = new Bandeja(windowIcon(), windowTitle(), this);
    connect(m_bandeja, &Bandeja::restaurar, this, &MainWindow::restaurarDaBandeja);
}

// ---------------------------------------------------------------------------------------
// Public hooks

void MainWindow::definirVersao(const QString& versao)
{
    m_lblVersao->setText(kPrefixoVersao + versao);
}

void MainWindow::preencherLog(const QList<QStringList>& linhas) { m_paginaLog->preencher(linhas); }

void MainWindow::adicionarLinhaMonitor(const QString& linha)
{
    m_memoMonitor->appendPlainText(linha);
}

FiltroLog MainWindow::filtroLog() const { return m_paginaLog->filtroLog(); }

// The log page is told whether the service is online.
void MainWindow::mostrarLog(const QList<LinhaLog>& linhas) { m_paginaLog->mostrar(linhas, m_online); }

void MainWindow::mostrarDataLog(const QDate& data) { m_paginaLog->reiniciarFiltros(data); }

void MainWindow::preencherTributacoes(const QList<QStringList>& linhas) { m_paginaTributacoes->preencher(linhas); }

// ---------------------------------------------------------------------------------------
// Events of the engine

void MainWindow::mostrarInformacao(const QString& texto)
{
    m_lblInformacoes->setText(texto);
    m_lblInformacoes->setToolTip(texto);
}

void MainWindow::mostrarLegenda(const QString& texto)
{
    setWindowTitle(texto);
    // The tray tip follows the window caption.
    m_bandeja->definirDica(texto);
}

void MainWindow::mostrarMensagem(const Mensagem& m)
{
    m_fila->enfileirar(m.titulo, m.texto, iconeDe(m.tipo));
}

void MainWindow::encerrar(int codigo)
{
    // The messages that led here are read first.
    m_fila->quandoVazia([codigo] { sairDaAplicacao(codigo); });
}

void MainWindow::carregarLojas(const QStringList& itens) { m_paginaProcessos->carregarLojas(itens); }

void MainWindow::aplicarConfiguracaoLocal(const ConfiguracaoLocal& valores)
{
    m_paginaProcessos->aplicarConfiguracaoLocal(valores);
}

void MainWindow::registrarCiclo(bool emExecucao)
{
    // Read by the online switch to decide whether going offline must wait.
    m_cicloEmExecucao = emExecucao;
}

void MainWindow::habilitarChaveOnline(bool habilitada)
{
    m_tsOnline->setEnabled(habilitada);
}

// Online hides the Processos and Tributações tabs, disables the Tributações tab, the log filters
// and the Quadrivo button, resets the log filters to today and returns to Principal. Offline
// restores the Tributações tab only if mostrarAbaTributacoes asked for it.
void MainWindow::mostrarOnline(bool online)
{
    m_online = online;
    // Re-enables a switch that was disabled while a cycle was running.
    if (!online)
        m_tsOnline->setEnabled(true);
    m_tsOnline->setChecked(online);
    m_abas->setTabVisible(AbaProcessos, !online);
    m_paginaProcessos->definirOnline(online);
    if (online) {
        // The engine starts its own list over from the same filter.
        m_paginaLog->reiniciarFiltros(QDate::currentDate());
        m_abas->setTabVisible(AbaTributacoes, false);
    } else {
        m_abas->setTabVisible(AbaTributacoes, m_mostrarTributacoes);
    }
    m_abas->setTabEnabled(AbaTributacoes, !online);
    m_paginaLog->habilitarFiltros(!online);
    m_paginaDepuracao->definirQuadrivoHabilitado(!online);
    if (online)
        m_abas->setCurrentIndex(AbaPrincipal);
}

void MainWindow::registrarInicio(const InicioConcluido& inicio)
{
    m_conectado = inicio.conectado;
    // The store code is kept for the tray balloon.
    m_codLoja = inicio.codLoja;
}

void MainWindow::concluirFechamento()
{
    // Set before close() so that closeEvent accepts this time. The queued exit then ends the loop
    // with code 0.
    m_podeFechar = true;
    if (m_bandeja)
        m_bandeja->esconder();
    close();
    sairDaAplicacao(0);
}

void MainWindow::mostrarInicioDiaPendente(bool pendente)
{
    m_lblIniDia->setVisible(pendente);
}

void MainWindow::definirProgresso(int percentual)
{
    // Clamped to the bar's range: 130 shows 100, −5 shows 0.
    m_progresso->setValue(std::clamp(percentual, 0, 100));
}

void MainWindow::mostrarAbaTributacoes(bool mostrar)
{
    // Remembered so that a later change to offline can show the tab. It is visible only while
    // offline.
    m_mostrarTributacoes = mostrar;
    m_abas->setTabVisible(AbaTributacoes, mostrar && !m_online);
}

void MainWindow::mostrarTributacoes(const AvisoTributacoes& aviso)
{
    switch (aviso.tipo) {
    case AvisoTributacoes::Tipo::Verificada:
        m_paginaTributacoes->mostrar(aviso.divergencias);
        break;
    case AvisoTributacoes::Tipo::Regular:
        // A regular result only moves away from the tab if it is the current one.
        if (m_abas->currentIndex() == AbaTributacoes)
            m_abas->setCurrentIndex(AbaPrincipal);
        break;
    case AvisoTributacoes::Tipo::AbaOffline:
        mostrarAbaTributacoes(aviso.exibirAba);
        break;
    }
}


void MainWindow::datasProcessosHoje() { m_paginaProcessos->datasHoje(); }

// ---------------------------------------------------------------------------------------
// Window lifecycle

void MainWindow::conectar(Engine* engine) { ligarMotor(engine); }

void MainWindow::mostrarResumoCiclo(const ResumoCiclo& r)
{
    // A cycle that read nothing leaves the previous status text in place.
    if (r.lidos > 0)
        mostrarInformacao(QStringLiteral("Último ciclo: %1 cupons lidos, %2 transferidos, %3 ignorados, %4 retidos")
                              .arg(r.lidos).arg(r.transferidos).arg(r.ignorados).arg(r.retidos));
}

void MainWindow::closeEvent(QCloseEvent* evento)
{
    if (m_podeFechar) {
        evento->accept();
        return;
    }
    // The window goes away only when the service has finished its close sequence.
    evento->ignore();
    // m_fechando makes fechar go out once; further close attempts are just ignored.
    if (m_fechando)
        return;
    m_fechando = true;
    // A trace point held by "Step-By-Step" would keep the engine from ever closing.
    m_depuracao.liberar();
    Q_EMIT fechar();
}

bool MainWindow::bandejaDisponivel() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void MainWindow::changeEvent(QEvent* evento)
{
    QWidget::changeEvent(evento);
    // Only a minimise of a visible window, and only when a notification area exists, sends it to
    // the tray.
    if (evento->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) && isVisible()
        && bandejaDisponivel()) {
        // Hidden once the minimise has been handled; without a notification area the
        // window stays minimised on the task bar, never out of reach.
        QTimer::singleShot(0, this, &MainWindow::irParaBandeja);
    }
}

void MainWindow::irParaBandeja()
{
    // Checked again, because the notification area can disappear between the minimise and this
    // deferred call.
    if (!bandejaDisponivel())
        return;
    hide();
    // The balloon shows kTextoBalao followed by the store code from registrarInicio.
    m_bandeja->mostrar(windowTitle(), kLegenda, kTextoBalao + QString::number(m_codLoja));
}

void MainWindow::restaurarDaBandeja()
{
    m_bandeja->esconder();
    // The minimised bit is cleared before showNormal, so the window comes back at its normal size
    // and in front.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    showNormal();
    raise();
    activateWindow();
}

void MainWindow::showEvent(QShowEvent* evento)
{
    QWidget::showEvent(evento);
    // Centred on the available screen area on the first show only; later shows keep wherever the
    // user moved it.
    if (!m_centralizada) {
        m_centralizada = true;
        if (QScreen* tela = screen()) {
            QRect area = frameGeometry();
            area.moveCenter(tela->availableGeometry().center());
            move(area.topLeft());
        }
        m_progresso->setFocus();
    }
}

bool MainWindow::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto == m_lblIniDia && evento->type() == QEvent::MouseButtonDblClick) {
        Q_EMIT detalhesInicioDiaSolicitados();
        // The double click is consumed here.
        return true;
    }
    return QWidget::eventFilter(objeto, evento);
}

}  // namespace dravo
