// Shows the main window as a running store would see it, fed with sample events instead
// of an engine (no databases). Used for screenshots and to check the look.
//
//   dravo_window_preview [--aba principal|depuracao|processos|parametros|monitoramento|tributacoes]
//                        [--geometria ARQUIVO] [--imagem ARQUIVO.png]
//
// --geometria writes "largura altura x y" of the framed window once it is on the screen;
// --imagem saves the window's own rendering and quits.

#include "common/ui/estilo.h"
#include "service/core/depuracao.h"
#include "service/shell/ui/main_window.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QFile>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>

using namespace dravo;

namespace {

// Four sample rows of ten strings each, dated today so the log looks current whenever the preview
// runs.
QList<QStringList> linhasLogExemplo()
{
    const QDate hoje = QDate::currentDate();
    // Joins today's date with the given time, e.g. quando(8, 2, 41) gives today's date followed by
    // 08:02:41.
    auto quando = [&](int h, int m, int s) { return QDateTime(hoje, QTime(h, m, s)).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")); };
    const QString dia = hoje.toString(QStringLiteral("dd/MM/yyyy"));
    const QString maquina = QStringLiteral("Usuário: ONLINE | Maquina: CAIXA-RETAGUARDA | Path Aplicação: /opt/dravo/ | IP:192.168.0.20");
    return {
        {QStringLiteral("Aviso - Dravo"), QStringLiteral("1"), quando(8, 2, 41), QString(), QStringLiteral("0"), QStringLiteral("0"),
         QStringLiteral("Validações e Controle"), QStringLiteral("Abertura do DRAVO."), maquina, QString()},
        {QStringLiteral("Aviso - Frente de caixa"), QStringLiteral("1"), quando(8, 15, 3), dia, QStringLiteral("3"),
         QStringLiteral("4512"), QStringLiteral("PDV não cadastrado"), QStringLiteral("PDV 003 não cadastrado no Praxal."),
         QStringLiteral("Cupom marcado como lido."), QString()},
        {QStringLiteral("Erro - Dravo"), QStringLiteral("1"), quando(9, 40, 17), dia, QStringLiteral("1"), QStringLiteral("10377"),
         QStringLiteral("ProcessaItens"), QStringLiteral("Erro : lock conflict on no wait transaction"),
         QStringLiteral("Erro na procedure ProcessaItens"), QStringLiteral("INSERT INTO TAB_PRODUTO_PDV (COD_LOJA, ...)")},
        {QStringLiteral("Aviso - Dravo"), QStringLiteral("1"), quando(10, 5, 0), QString(), QStringLiteral("0"), QStringLiteral("0"),
         QStringLiteral("Validações e Controle"), QStringLiteral("Programação de fechamento automático desativada"), maquina,
         QString()},
    };
}

// Maps the --aba value to a main-tab index and writes the sub-tab to *subAba, which must not be
// null; -1 means the sub-tab is left alone. "parametros" opens the Processos tab with sub-tab 2,
// and "principal" or any unknown name falls back to AbaPrincipal.
int indiceAba(const QString& nome, int* subAba)
{
    *subAba = -1;
    if (nome == QLatin1String("depuracao"))
        return MainWindow::AbaDepuracao;
    if (nome == QLatin1String("processos"))
        return MainWindow::AbaProcessos;
    if (nome == QLatin1String("parametros")) {
        *subAba = 2;
        return MainWindow::AbaProcessos;
    }
    if (nome == QLatin1String("monitoramento"))
        return MainWindow::AbaMonitoramento;
    if (nome == QLatin1String("tributacoes"))
        return MainWindow::AbaTributacoes;
    return MainWindow::AbaPrincipal;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    aplicarEstiloPadrao(app);

    QCommandLineParser opcoes;
    opcoes.addOption({QStringLiteral("aba"), QStringLiteral("Página mostrada."), QStringLiteral("nome"), QStringLiteral("principal")});
    opcoes.addOption({QStringLiteral("geometria"), QStringLiteral("Arquivo da geometria da janela."), QStringLiteral("arquivo")});
    opcoes.addOption({QStringLiteral("imagem"), QStringLiteral("Salva a janela neste PNG e sai."), QStringLiteral("arquivo")});
    opcoes.addHelpOption();
    // QCommandLineParser::process handles --help and unknown options itself and ends the program
    // before any window is built.
    opcoes.process(app);

    Depuracao depuracao;
    depuracao.definirModo(true);

    // depuracao is declared first, so it outlives the window that is given it.
    MainWindow janela(depuracao);
    // Loops the window's own close request straight back into finishing the close; queued, so
    // concluirFechamento runs from the event loop after the emitting call has returned.
    QObject::connect(&janela, &MainWindow::fechar, &janela, &MainWindow::concluirFechamento, Qt::QueuedConnection);

    janela.definirVersao(QStringLiteral("1.0.0.0"));
    janela.mostrarLegenda(QStringLiteral("Dravo Vexa - LOJA: 1"));
    janela.registrarInicio({.conectado = true, .codLoja = 1});
    janela.carregarLojas({QStringLiteral("1 - LOJA CENTRO"), QStringLiteral("2 - LOJA SHOPPING NORTE")});
    // Sample local settings: a 23:30 programmed shutdown, start online and e-mail ticked, shown as
    // already held values.
    ConfiguracaoLocal local;
    local.hora = QStringLiteral("23");
    local.minuto = QStringLiteral("30");
    local.iniAutomatico = true;
    local.enviaEmail = true;
    janela.aplicarConfiguracaoLocal(local);
    janela.mostrarOnline(false);
    janela.mostrarInformacao(QStringLiteral("Atenção: Cliente A Vista não cadastrado na regra de empresa!"));
    janela.preencherLog(linhasLogExemplo());
    // A rate that differs (blocking) and a point-of-sale code without a back-office record.
    janela.mostrarTributacoes(AvisoTributacoes::verificada(
        {TributacaoDivergente{QStringLiteral("1"), QStringLiteral("01"), QStringLiteral("18"), QStringLiteral("01"),
                              QStringLiteral("12"), QStringLiteral("0")},
         TributacaoDivergente{QString(), QString(), QString(), QStringLiteral("09"), QStringLiteral("25"), QStringLiteral("0")}}));
    // Called only when --aba asks for tributacoes, so the other pages are pictured without this
    // call.
    if (opcoes.value(QStringLiteral("aba")) == QLatin1String("tributacoes"))
        janela.mostrarAbaTributacoes(true);
    janela.adicionarLinhaMonitor(QStringLiteral("SELECT COUNT(*) AS QTD_REG FROM TAB_LOG_ONLINE WHERE ..."));

    // Steps are fed before and after definirCupomAtual, so the debug page shows both the startup
    // steps and those that follow a current receipt.
    const QStringList passos{QStringLiteral("1- FormCreate"), QStringLiteral("2 - FormCreate 1"),
                             QStringLiteral("7 - FormCreate 1"), QStringLiteral("TimerMain -> validaVinculoTributacoes, 1"),
                             QStringLiteral("1 THREAD")};
    for (const QString& passo : passos)
        depuracao.ModoDepuracao(passo);
    depuracao.definirCupomAtual(QDate::currentDate(), QStringLiteral("001"), QStringLiteral("004512"));
    for (const char* passo : {"4 - 5", "Antes do Open, CliItensVexa", "FIM - 47", "1 FIM THREAD"})
        depuracao.ModoDepuracao(QString::fromLatin1(passo));

    int subAba = -1;
    const int aba = indiceAba(opcoes.value(QStringLiteral("aba")), &subAba);
    // The main tab widget is looked up by its object name; the lookup of the sub-tab widget below
    // is checked for null, this one is not.
    auto* abas = janela.findChild<QTabWidget*>(QStringLiteral("pcAbas"));
    abas->setCurrentIndex(aba);
    if (subAba >= 0)
        if (auto* sub = janela.findChild<QTabWidget*>(QStringLiteral("pcProcessos")))
            sub->setCurrentIndex(subAba);

    janela.show();

    // Both values are read into locals of main before the timer; the lambda captures them by
    // reference, which holds because main stays in app.exec() until the program quits.
    const QString arquivoGeometria = opcoes.value(QStringLiteral("geometria"));
    const QString arquivoImagem = opcoes.value(QStringLiteral("imagem"));
    // Given time to be placed and decorated by the window manager, if any.
    QTimer::singleShot(1200, &janela, [&] {
        if (!arquivoImagem.isEmpty()) {
            // grab() renders only the widget, without the window manager's frame, unlike the
            // frameGeometry written below; when --imagem is given, the program quits here and the
            // geometry file is never written.
            janela.grab().save(arquivoImagem);
            QCoreApplication::quit();
            return;
        }
        if (!arquivoGeometria.isEmpty()) {
            QFile f(arquivoGeometria);
            // If the file cannot be opened, nothing is written and the preview keeps running.
            if (f.open(QIODevice::WriteOnly | QIODevice::Text)) {
                const QRect g = janela.frameGeometry();
                QTextStream(&f) << g.width() << ' ' << g.height() << ' ' << g.x() << ' ' << g.y() << '\n';
            }
        }
    });
    return app.exec();
}
