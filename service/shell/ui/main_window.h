#pragma once
// The service's main window. It holds no state of the service: it sends the operator's
// commands to the engine (signals, wired as queued calls) and shows the engine's events
// (public slots, delivered in order). It never touches a database.
//
// The debug page acts directly on the trace object (thread-safe) and shows its lines.

#include "service/log/visualizador_log.h"
#include "service/core/configuracao_local.h"
#include "service/core/porta_janela.h"
#include "pagina_depuracao.h"
#include "pagina_processos.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStandardItemModel;
class QSystemTrayIcon;
class QTabWidget;
class QTableView;

namespace dravo {

class Bandeja;
class ChaveAlternancia;
class Depuracao;
class Engine;
class FilaMensagens;
class PaginaDepuracao;
class PaginaLog;
class PaginaTributacoes;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    // Pages of pcAbas, in order.
    enum Aba { AbaPrincipal = 0, AbaDepuracao, AbaProcessos, AbaTributacoes, AbaMonitoramento };

    static inline const QString kLegenda = QStringLiteral("Dravo Vexa");
    static inline const QString kRodape = QStringLiteral("Integração Vexa - Praxal ERP");
    static inline const QString kPrefixoVersao = QStringLiteral("Versão ");
    static inline const QString kTextoBalao = QStringLiteral("Dravo Vexa - Loja Atual ");
    static constexpr int kLarguraCliente = 980;
    static constexpr int kAlturaCliente = 359;
    // The debug memo keeps the newest lines only, so that weeks of tracing fit in memory.
    static constexpr int kMaxLinhasDepuracao = PaginaDepuracao::kMaxLinhas;
    static constexpr int kMaxLinhasMonitor = 5000;

    // `versao` is the executable's version ("%d.%d.%d.%d"); empty leaves "Versão ".
    explicit MainWindow(Depuracao& depuracao, const QString& versao = QString(), QWidget* parent = nullptr);
    ~MainWindow() override;

    // Wires the window's commands to the engine's slots and the engine's events to the
    // window, all queued (the engine lives in its own thread).
    void conectar(Engine* engine);
    // The one wiring, for the engine or any object with its signals and slots (a test
    // double that lacks one does not compile).
    template <typename Motor>
    void ligarMotor(Motor* motor);

    void definirVersao(const QString& versao);

    // Log grid rows, each with the ten columns in grid order.
    void preencherLog(const QList<QStringList>& linhas);
    static QStringList colunasLog();
    // The log viewer's filter as its controls show it now.
    FiltroLog filtroLog() const;
    // A line at the end of the database monitor memo.
    void adicionarLinhaMonitor(const QString& linha);
    // Tax-binding divergence rows, each with the five shown columns in grid order (and
    // DES_INCIDENCIA, kept hidden, as a sixth).
    void preencherTributacoes(const QList<QStringList>& linhas);
    static QStringList colunasTributacoes();

    bool fechamentoEmAndamento() const { return m_fechando; }
    bool online() const { return m_online; }
    bool conectadoBanco() const { return m_conectado; }
    int codLoja() const { return m_codLoja; }
    FilaMensagens& filaMensagens() { return *m_fila; }

public Q_SLOTS:
    // Events of the engine.
    void mostrarInformacao(const QString& texto);
    void mostrarLegenda(const QString& texto);
    void mostrarMensagem(const dravo::Mensagem& mensagem);
    void encerrar(int codigo);
    void carregarLojas(const QStringList& itens);
    void aplicarConfiguracaoLocal(const dravo::ConfiguracaoLocal& valores);
    void mostrarOnline(bool online);
    void registrarInicio(const dravo::InicioConcluido& inicio);
    void concluirFechamento();

    // Also for the service's later pieces.
    void mostrarInicioDiaPendente(bool pendente);
    void definirProgresso(int percentual);
    // The tax-binding check: a divergence list fills the grid of its tab; a clean
    // binding makes the tab, if active, give way to "Principal"; at switch-off, whether
    // the tab shows while offline.
    void mostrarTributacoes(const dravo::AvisoTributacoes& aviso);
    void mostrarAbaTributacoes(bool mostrar);

    // The log viewer's rows, newest first; while online the first one is selected.
    void mostrarLog(const QList<dravo::LinhaLog>& linhas);
    // The engine moved the viewer to another day (a cycle found it showing another
    // day): the controls follow, with the filters of a new day.
    void mostrarDataLog(const QDate& data);
    // A worker run started or ended; a reconnection locks and unlocks the switch.
    void registrarCiclo(bool emExecucao);
    void mostrarResumoCiclo(const dravo::ResumoCiclo& resumo);
    void habilitarChaveOnline(bool habilitada);

    // Hides the window to the notification area (when there is one) and back.
    void irParaBandeja();
    void restaurarDaBandeja();

Q_SIGNALS:
    // Commands to the engine.
    void definirOnline(bool ligar);
    void definirFechamentoProgramado(bool ligado, const QString& hora, const QString& minuto);
    void definirIniciarOnline(bool marcado);
    void definirEnviarEmail(bool marcado);
    void abaAlterada(int indice);
    void fechar();
    // The log viewer's filter changed (date, type, filtered column or text).
    void pesquisarLog(const dravo::FiltroLog& filtro);
    // "Atualizar" of the tax-binding tab: the check runs again.
    void atualizacaoTributacoesSolicitada();

    // Requests the engine does not take yet.
    void quadrivoSolicitado();
    void testeEnvioSolicitado();
    void monitorBancoAlterado(bool ativo);
    void detalhesInicioDiaSolicitados();

protected:
    void closeEvent(QCloseEvent* evento) override;
    void changeEvent(QEvent* evento) override;
    void showEvent(QShowEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    // Whether minimising can hide the window to the notification area.
    virtual bool bandejaDisponivel() const;

private:
    QWidget* criarBarraSuperior();
    QWidget* criarBarraInferior();
    QWidget* criarAbaPrincipal();
    QWidget* criarAbaDepuracao();
    QWidget* criarAbaProcessos();
    QWidget* criarAbaTributacoes();
    QWidget* criarAbaMonitoramento();
    void criarBandeja();
    void datasProcessosHoje();

    Depuracao& m_depuracao;
    FilaMensagens* m_fila = nullptr;

    // Top bar.
    ChaveAlternancia* m_tsOnline = nullptr;
    QLabel* m_lblInformacoes = nullptr;
    QLabel* m_lblIniDia = nullptr;
    QProgressBar* m_progresso = nullptr;
    QLabel* m_lblVersao = nullptr;
    QTabWidget* m_abas = nullptr;

    // Pages.
    PaginaLog* m_paginaLog = nullptr;

    // Debug page.
    PaginaDepuracao* m_paginaDepuracao = nullptr;

    // Processes.
    PaginaProcessos* m_paginaProcessos = nullptr;

    // Tax-binding divergences and monitor.
    PaginaTributacoes* m_paginaTributacoes = nullptr;
    QPlainTextEdit* m_memoMonitor = nullptr;

    // Notification area.
    Bandeja* m_bandeja = nullptr;

    bool m_online = false;
    bool m_cicloEmExecucao = false;  // a worker run is going on in the engine
    bool m_conectado = false;
    int m_codLoja = 0;
    bool m_fechando = false;        // a close is running: further close requests are refused
    bool m_podeFechar = false;      // the engine finished the close sequence
    bool m_centralizada = false;
    bool m_mostrarTributacoes = false;
};

template <typename Motor>
void MainWindow::ligarMotor(Motor* motor)
{
    constexpr auto fila = Qt::QueuedConnection;
    connect(this, &MainWindow::definirOnline, motor, &Motor::definirOnline, fila);
    connect(this, &MainWindow::definirFechamentoProgramado, motor, &Motor::definirFechamentoProgramado, fila);
    connect(this, &MainWindow::definirIniciarOnline, motor, &Motor::definirIniciarOnline, fila);
    connect(this, &MainWindow::definirEnviarEmail, motor, &Motor::definirEnviarEmail, fila);
    connect(this, &MainWindow::testeEnvioSolicitado, motor, &Motor::testarEnvioEmail, fila);
    connect(this, &MainWindow::abaAlterada, motor, &Motor::abaAlterada, fila);
    connect(this, &MainWindow::fechar, motor, &Motor::fechar, fila);

    connect(motor, &Motor::informacaoAlterada, this, &MainWindow::mostrarInformacao, fila);
    connect(motor, &Motor::legendaAlterada, this, &MainWindow::mostrarLegenda, fila);
    connect(motor, &Motor::mensagemSolicitada, this, &MainWindow::mostrarMensagem, fila);
    connect(motor, &Motor::encerramentoSolicitado, this, &MainWindow::encerrar, fila);
    connect(motor, &Motor::lojasCarregadas, this, &MainWindow::carregarLojas, fila);
    connect(motor, &Motor::configuracaoLocalLida, this, &MainWindow::aplicarConfiguracaoLocal, fila);
    connect(motor, &Motor::onlineAlterado, this, &MainWindow::mostrarOnline, fila);
    connect(motor, &Motor::inicioFinalizado, this, &MainWindow::registrarInicio, fila);
    connect(motor, &Motor::fechamentoConcluido, this, &MainWindow::concluirFechamento, fila);
    // The programmed shutdown closes the window the way the operator would.
    connect(motor, &Motor::fechamentoProgramadoAtingido, this, &QWidget::close, fila);

    // The log viewer: the filter goes to the engine, which answers with the rows (and
    // moves the viewer to today when a cycle finds it on another day).
    connect(this, &MainWindow::pesquisarLog, motor, &Motor::pesquisarLog, fila);
    connect(motor, &Motor::logCarregado, this, &MainWindow::mostrarLog, fila);
    connect(motor, &Motor::dataLogAlterada, this, &MainWindow::mostrarDataLog, fila);

    // The tax-binding tab: its rows and visibility come from the engine; "Atualizar"
    // asks the engine to run the check again.
    connect(this, &MainWindow::atualizacaoTributacoesSolicitada, motor, &Motor::atualizarTributacoes, fila);
    connect(motor, &Motor::tributacoesAvisadas, this, &MainWindow::mostrarTributacoes, fila);

    // A switch-off or a close reaches a running cycle (or a reconnection wait) at once,
    // from this thread; the queued command itself runs when the engine is free.
    connect(this, &MainWindow::definirOnline, motor, [motor](bool ligar) {
        if (!ligar)
            motor->sinalizarParada();
    }, Qt::DirectConnection);
    connect(this, &MainWindow::fechar, motor, [motor] { motor->sinalizarParada(); }, Qt::DirectConnection);

    // The database monitor, the worker runs, the switch lock, the progress bar and the
    // day-opening label.
    connect(this, &MainWindow::monitorBancoAlterado, motor, &Motor::definirMonitorBD, fila);
    connect(motor, &Motor::instrucaoMonitorada, this, &MainWindow::adicionarLinhaMonitor, fila);
    connect(motor, &Motor::cicloEmExecucaoAlterado, this, &MainWindow::registrarCiclo, fila);
    connect(motor, &Motor::chaveOnlineHabilitadaAlterada, this, &MainWindow::habilitarChaveOnline, fila);
    connect(motor, &Motor::progressoAlterado, this, &MainWindow::definirProgresso, fila);
    connect(motor, &Motor::inicioDiaPendenteAlterado, this, &MainWindow::mostrarInicioDiaPendente, fila);
    // What the last cycle did, in the information bar until the next one.
    connect(motor, &Motor::cicloConcluido, this, &MainWindow::mostrarResumoCiclo, fila);

    // The processes tab: its runs and look-ups go to the engine; the run's memo lines,
    // questions, answers and end come back to the page (its label and message boxes
    // through the window's own slots above).
    PaginaProcessos* p = m_paginaProcessos;
    connect(p, &PaginaProcessos::executarReprocesso, motor, &Motor::executarReprocesso, fila);
    connect(p, &PaginaProcessos::pdvsReprocessoSolicitados, motor, &Motor::buscarPdvsReprocesso, fila);
    connect(p, &PaginaProcessos::cuponsReprocessoSolicitados, motor, &Motor::buscarCuponsReprocesso, fila);
    connect(p, &PaginaProcessos::executarManutencao, motor, &Motor::executarManutencao, fila);
    connect(motor, &Motor::linhaLogReprocesso, p, &PaginaProcessos::linhaLogReprocesso, fila);
    connect(motor, &Motor::logReprocessoLimpo, p, &PaginaProcessos::limparLogReprocesso, fila);
    connect(motor, &Motor::perguntaProcesso, p, &PaginaProcessos::perguntaProcesso, fila);
    connect(motor, &Motor::processoConcluido, p, &PaginaProcessos::fimProcesso, fila);
    connect(motor, &Motor::pdvsReprocessoLidos, p, &PaginaProcessos::pdvsReprocesso, fila);
    connect(motor, &Motor::cuponsReprocessoLidos, p, &PaginaProcessos::cuponsReprocesso, fila);
}

}  // namespace dravo
