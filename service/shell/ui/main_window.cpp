#include "main_window.h"

#include "bandeja.h"
#include "componentes.h"
#include "pagina_depuracao.h"
#include "pagina_processos.h"
#include "pagina_tributacoes.h"
#include "icone.h"

#include "chave_alternancia.h"
#include "common/ui/fila_mensagens.h"
#include "common/ui/mensagem_sistema.h"
#include "service/core/depuracao.h"
#include "service/shell/engine.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QValidator>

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
class ValidadorMaiusculas : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& texto, int& /*posicao*/) const override
    {
        texto = texto.toUpper();
        return Acceptable;
    }
};

MensagemSistema::Icone iconeDe(TipoMensagem tipo)
{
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
    setFixedSize(kLarguraCliente, kAlturaCliente);
    registrarTiposLog();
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
    raiz->addWidget(criarBarraSuperior());

    m_abas = new QTabWidget(this);
    m_abas->setObjectName(QStringLiteral("pcAbas"));
    m_abas->addTab(criarAbaPrincipal(), QStringLiteral("Principal"));
    m_abas->addTab(criarAbaDepuracao(), QStringLiteral("Modo Depuração"));
    m_abas->addTab(criarAbaProcessos(), QStringLiteral("Processos"));
    m_abas->addTab(criarAbaTributacoes(), QStringLiteral("Tributações Divergentes"));
    m_abas->addTab(criarAbaMonitoramento(), QStringLiteral("Monitoramento"));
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
        const bool ligar = !m_tsOnline->isChecked();
        if (!ligar && m_cicloEmExecucao) {
            // The engine goes offline when its cycle ends; until then the switch waits.
            mostrarInformacao(QStringLiteral("Aguardando término de processos"));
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
    m_progresso->setFocusPolicy(Qt::StrongFocus);
    l->addWidget(m_progresso);

    m_lblVersao = new QLabel(kPrefixoVersao, barra);
    m_lblVersao->setObjectName(QStringLiteral("lblVersao"));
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
    p.setColor(QPalette::Window, p.color(QPalette::Window).darker(125));
    barra->setPalette(p);
    return barra;
}

QStringList MainWindow::colunasLog()
{
    QStringList titulos;
    for (const CampoLog& campo : camposLog())
        titulos << campo.titulo;
    return titulos;
}

QStringList MainWindow::colunasTributacoes() { return PaginaTributacoes::colunas(); }

QWidget* MainWindow::criarAbaPrincipal()
{
    auto* aba = new QWidget;
    auto* l = new QVBoxLayout(aba);
    l->setContentsMargins(6, 6, 6, 6);
    auto* sub = new QTabWidget(aba);
    sub->setObjectName(QStringLiteral("pcPrincipal"));
    l->addWidget(sub);

    auto* pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("tbsLog"));
    auto* lp = new QVBoxLayout(pagina);
    lp->setContentsMargins(6, 4, 6, 6);
    lp->setSpacing(4);

    auto* filtros = new QHBoxLayout;
    filtros->setSpacing(8);
    filtros->addWidget(novoRotulo(QStringLiteral("Data:"), pagina));
    m_dataLog = novoCampoData(QStringLiteral("cpDataLog"), pagina);
    filtros->addWidget(m_dataLog);

    auto* grupo = new QGroupBox(QStringLiteral("Tipo de Log:"), pagina);
    grupo->setObjectName(QStringLiteral("rgTipoLog"));
    auto* lg = new QHBoxLayout(grupo);
    lg->setContentsMargins(8, 2, 8, 3);
    lg->setSpacing(10);
    m_tipoLog = new QButtonGroup(grupo);
    const QStringList tipos{QStringLiteral("Todos"), QStringLiteral("Aviso Dravo"), QStringLiteral("Erro Dravo"),
                            QStringLiteral("Aviso Frente"), QStringLiteral("Erro Frente")};
    for (int i = 0; i < tipos.size(); ++i) {
        auto* opcao = new QRadioButton(tipos.at(i), grupo);
        m_tipoLog->addButton(opcao, i);
        lg->addWidget(opcao);
    }
    m_tipoLog->button(0)->setChecked(true);
    filtros->addWidget(grupo);
    filtros->addStretch(1);

    m_lblFiltroLog = novoRotulo(QStringLiteral("Cupom Fiscal:"), pagina, QStringLiteral("lblFiltroLogSelec"));
    filtros->addWidget(m_lblFiltroLog);
    m_filtroLog = new QLineEdit(pagina);
    m_filtroLog->setObjectName(QStringLiteral("edtFiltroLog"));
    m_filtroLog->setFixedWidth(130);
    m_filtroLog->setClearButtonEnabled(true);
    m_filtroLog->setValidator(new ValidadorMaiusculas(m_filtroLog));
    filtros->addWidget(m_filtroLog);
    lp->addLayout(filtros);

    const QStringList colunas = colunasLog();
    m_modeloLog = new QStandardItemModel(0, colunas.size(), this);
    m_modeloLog->setHorizontalHeaderLabels(colunas);
    m_gradeLog = novaGrade(m_modeloLog, QStringLiteral("dbgLog"), pagina);
    const int larguras[] = {150, 44, 140, 92, 44, 96, 160, 240, 240, 240};
    for (int c = 0; c < colunas.size(); ++c)
        m_gradeLog->setColumnWidth(c, larguras[c]);
    lp->addWidget(m_gradeLog, 1);

    sub->addTab(pagina, QStringLiteral("Log´s"));

    connect(m_dataLog, &QDateEdit::dateChanged, this, [this](const QDate& data) {
        if (m_ajustandoFiltroLog)
            return;
        reiniciarFiltrosLog(data);
        enviarFiltroLog();
    });
    connect(m_tipoLog, &QButtonGroup::idToggled, this, [this](int /*id*/, bool marcado) {
        if (marcado && !m_ajustandoFiltroLog)
            enviarFiltroLog();
    });
    // Every keystroke refreshes the list.
    connect(m_filtroLog, &QLineEdit::textChanged, this, [this] {
        if (!m_ajustandoFiltroLog)
            enviarFiltroLog();
    });
    connect(m_gradeLog->horizontalHeader(), &QHeaderView::sectionClicked, this, &MainWindow::aoClicarTituloLog);
    return aba;
}

QWidget* MainWindow::criarAbaDepuracao()
{
    m_paginaDepuracao = new PaginaDepuracao(m_depuracao, windowIcon().isNull() ? iconeAplicacao() : windowIcon());
    connect(m_paginaDepuracao, &PaginaDepuracao::quadrivoSolicitado, this, &MainWindow::quadrivoSolicitado);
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
    m_memoMonitor->setMaximumBlockCount(kMaxLinhasMonitor);
    m_memoMonitor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    l->addWidget(m_memoMonitor, 1);
    connect(monitorar, &QCheckBox::toggled, this, &MainWindow::monitorBancoAlterado);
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

void MainWindow::preencherLog(const QList<QStringList>& linhas)
{
    preencherModelo(m_modeloLog, linhas);
}

void MainWindow::adicionarLinhaMonitor(const QString& linha)
{
    m_memoMonitor->appendPlainText(linha);
}

FiltroLog MainWindow::filtroLog() const
{
    FiltroLog f;
    f.data = m_dataLog->date();
    const int item = m_tipoLog->checkedId();
    // Item 0 is "Todos"; the others are the occurrence types 1 to 4.
    f.tipo = item > 0 ? item : -1;
    f.coluna = m_colunaFiltroLog;
    f.texto = m_filtroLog->text();
    return f;
}

void MainWindow::mostrarLog(const QList<LinhaLog>& linhas)
{
    QList<QStringList> textos;
    textos.reserve(linhas.size());
    for (const LinhaLog& linha : linhas)
        textos.append(textosGrade(linha));
    preencherLog(textos);
    if (m_online && m_modeloLog->rowCount() > 0) {
        m_gradeLog->setCurrentIndex(m_modeloLog->index(0, 0));
        m_gradeLog->scrollToTop();
    }
}

void MainWindow::mostrarDataLog(const QDate& data)
{
    reiniciarFiltrosLog(data);
}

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
    m_bandeja->definirDica(texto);
}

void MainWindow::mostrarMensagem(TipoMensagem tipo, const QString& titulo, const QString& texto)
{
    m_fila->enfileirar(titulo, texto, iconeDe(tipo));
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
    m_cicloEmExecucao = emExecucao;
}

void MainWindow::habilitarChaveOnline(bool habilitada)
{
    m_tsOnline->setEnabled(habilitada);
}

void MainWindow::mostrarOnline(bool online)
{
    m_online = online;
    if (!online)
        m_tsOnline->setEnabled(true);
    m_tsOnline->setChecked(online);
    m_abas->setTabVisible(AbaProcessos, !online);
    if (online) {
        // The engine starts its own list over from the same filter.
        reiniciarFiltrosLog(QDate::currentDate());
        m_abas->setTabVisible(AbaTributacoes, false);
    } else {
        m_abas->setTabVisible(AbaTributacoes, m_mostrarTributacoes);
    }
    m_abas->setTabEnabled(AbaTributacoes, !online);
    habilitarFiltrosLog(!online);
    m_paginaDepuracao->definirQuadrivoHabilitado(!online);
    if (online)
        m_abas->setCurrentIndex(AbaPrincipal);
}

void MainWindow::registrarInicio(bool conectado, int codLoja)
{
    m_conectado = conectado;
    m_codLoja = codLoja;
}

void MainWindow::concluirFechamento()
{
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
    m_progresso->setValue(std::clamp(percentual, 0, 100));
}

void MainWindow::mostrarAbaTributacoes(bool mostrar)
{
    m_mostrarTributacoes = mostrar;
    m_abas->setTabVisible(AbaTributacoes, mostrar && !m_online);
}

void MainWindow::mostrarTributacoesDivergentes(const QList<TributacaoDivergente>& lista)
{
    m_paginaTributacoes->mostrar(lista);
}

void MainWindow::sairDaAbaTributacoes()
{
    if (m_abas->currentIndex() == AbaTributacoes)
        m_abas->setCurrentIndex(AbaPrincipal);
}

// ---------------------------------------------------------------------------------------
// Log viewer state

void MainWindow::habilitarFiltrosLog(bool habilitar)
{
    m_dataLog->setEnabled(habilitar);
    for (QAbstractButton* opcao : m_tipoLog->buttons())
        opcao->setEnabled(habilitar);
    m_filtroLog->setEnabled(habilitar);
    m_lblFiltroLog->setEnabled(habilitar);
    m_gradeLog->setEnabled(habilitar);
    m_gradeLog->horizontalHeader()->setSectionsClickable(habilitar);
}

void MainWindow::reiniciarFiltrosLog(const QDate& data)
{
    const bool antes = m_ajustandoFiltroLog;
    m_ajustandoFiltroLog = true;
    m_dataLog->setDate(data);
    m_tipoLog->button(0)->setChecked(true);
    definirColunaFiltroLog(indiceCampoLog(kCampoFiltroPadrao));
    m_ajustandoFiltroLog = antes;
}

void MainWindow::definirColunaFiltroLog(int indice)
{
    const CampoLog& campo = camposLog().at(indice);
    const bool antes = m_ajustandoFiltroLog;
    m_ajustandoFiltroLog = true;
    m_colunaFiltroLog = campo.campo;
    m_lblFiltroLog->setText(campo.titulo + QLatin1Char(':'));
    // Only a date is typed through a mask; the text starts over either way.
    m_filtroLog->setInputMask(campo.campo == kCampoDataCupom ? kMascaraDataCupom : QString());
    m_filtroLog->clear();
    m_ajustandoFiltroLog = antes;
}

void MainWindow::aoClicarTituloLog(int indice)
{
    if (indice < 0 || indice >= camposLog().size() || !camposLog().at(indice).filtravel)
        return;
    definirColunaFiltroLog(indice);
    enviarFiltroLog();
}

void MainWindow::enviarFiltroLog()
{
    Q_EMIT pesquisarLog(filtroLog());
}

void MainWindow::datasProcessosHoje() { m_paginaProcessos->datasHoje(); }

// ---------------------------------------------------------------------------------------
// Window lifecycle

void MainWindow::conectar(Engine* engine)
{
    ligarMotor(engine);
    constexpr auto fila = Qt::QueuedConnection;
    // A switch-off or a close reaches a running cycle (or a reconnection wait) at once,
    // from this thread; the queued command itself runs when the engine is free.
    connect(this, &MainWindow::definirOnline, engine, [engine](bool ligar) {
        if (!ligar)
            engine->sinalizarParada();
    }, Qt::DirectConnection);
    connect(this, &MainWindow::fechar, engine, [engine] { engine->sinalizarParada(); }, Qt::DirectConnection);
    connect(this, &MainWindow::monitorBancoAlterado, engine, &Engine::definirMonitorBD, fila);
    connect(engine, &Engine::instrucaoMonitorada, this, &MainWindow::adicionarLinhaMonitor, fila);
    connect(engine, &Engine::cicloEmExecucaoAlterado, this, &MainWindow::registrarCiclo, fila);
    connect(engine, &Engine::chaveOnlineHabilitadaAlterada, this, &MainWindow::habilitarChaveOnline, fila);
    connect(engine, &Engine::progressoAlterado, this, &MainWindow::definirProgresso, fila);
    connect(engine, &Engine::inicioDiaPendenteAlterado, this, &MainWindow::mostrarInicioDiaPendente, fila);
    // What the last cycle did, in the information bar until the next one.
    connect(engine, &Engine::cicloConcluido, this, [this](int lidos, int transferidos, int ignorados, int retidos) {
        if (lidos > 0)
            mostrarInformacao(QStringLiteral("Último ciclo: %1 cupons lidos, %2 transferidos, %3 ignorados, %4 retidos")
                                  .arg(lidos).arg(transferidos).arg(ignorados).arg(retidos));
    }, fila);
}

void MainWindow::closeEvent(QCloseEvent* evento)
{
    if (m_podeFechar) {
        evento->accept();
        return;
    }
    // The window goes away only when the service has finished its close sequence.
    evento->ignore();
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
    if (evento->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) && isVisible()
        && bandejaDisponivel()) {
        // Hidden once the minimise has been handled; without a notification area the
        // window stays minimised on the task bar, never out of reach.
        QTimer::singleShot(0, this, &MainWindow::irParaBandeja);
    }
}

void MainWindow::irParaBandeja()
{
    if (!bandejaDisponivel())
        return;
    hide();
    m_bandeja->mostrar(windowTitle(), kLegenda, kTextoBalao + QString::number(m_codLoja));
}

void MainWindow::restaurarDaBandeja()
{
    m_bandeja->esconder();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    showNormal();
    raise();
    activateWindow();
}

void MainWindow::showEvent(QShowEvent* evento)
{
    QWidget::showEvent(evento);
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
        return true;
    }
    return QWidget::eventFilter(objeto, evento);
}

}  // namespace dravo
