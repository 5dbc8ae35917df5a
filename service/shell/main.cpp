// QAR_DRAVO_VEXA: entry of the integration service.
//   QAR_DRAVO_VEXA [-d] [--headless]
//   QAR_DRAVO_VEXA --status
//   -d          debug trace on the window and in logDepuracao.txt
//   --headless  no window: events on standard output, messages on standard error
//   --status    prints the running copy's state as JSON (exit 0), or exits 3 when none runs

#include "common/advanced_settings.h"
#include "common/cipher.h"
#include "service/core/depuracao.h"
#include "service/shell/engine.h"
#include "service/shell/frente_headless.h"
#include "service/shell/monitoramento.h"
#include "service/core/saude.h"
#include "common/instancia_unica.h"
#include "service/shell/servico.h"
#include "common/sinais.h"
#include "service/core/versao.h"

#include <QCoreApplication>
#include <QFileInfo>

#ifdef DRAVO_COM_JANELA
#include "common/ui/estilo.h"
#include "common/ui/mensagem_sistema.h"
#include "service/shell/ui/aplicacao.h"
#include "service/shell/ui/main_window.h"
#include <QApplication>
#endif

#include <cstdio>
#include <memory>

namespace {

const QString kJaEmExecucao = QStringLiteral("Dravo já está em execução, Verifique no gerenciador de tarefas!");

struct Argumentos {
    bool depurar = false;
    bool headless = false;
    bool estado = false;
};

Argumentos lerArgumentos(int argc, char** argv)
{
    Argumentos a;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "-d")
            a.depurar = true;
        else if (arg == "--headless")
            a.headless = true;
        else if (arg == "--status")
            a.estado = true;
    }
    return a;
}

}  // namespace

int main(int argc, char** argv)
{
    dravo::SinaisEncerramento::bloquearNoProcesso();
    const Argumentos args = lerArgumentos(argc, argv);
    if (args.estado) {
        // A second process: it asks the running copy and never takes the lock.
        QCoreApplication consulta(argc, argv);
        return dravo::imprimirEstado();
    }
#ifndef DRAVO_COM_JANELA
    const bool headless = true;
#else
    const bool headless = args.headless;
#endif

    std::unique_ptr<QCoreApplication> app;
#ifdef DRAVO_COM_JANELA
    if (!headless) {
        auto aplicacao = std::make_unique<dravo::AplicacaoDravo>(argc, argv);
        dravo::aplicarEstiloPadrao(*aplicacao);
        app = std::move(aplicacao);
    }
#endif
    if (!app)
        app = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Dravo Vexa"));
    QCoreApplication::setApplicationVersion(dravo::FN_BuscaVersaoExe());

    dravo::TravaInstancia trava;
    QString erroTrava;
    if (!trava.adquirir(QFileInfo(QCoreApplication::applicationFilePath()).fileName(), &erroTrava)) {
        const QString texto = erroTrava.isEmpty() ? kJaEmExecucao : erroTrava;
#ifdef DRAVO_COM_JANELA
        if (!headless) {
            dravo::MensagemSistema::MensagemInformacao(nullptr, texto);
            return 1;
        }
#endif
        std::fprintf(stderr, "Informação: %s\n", texto.toUtf8().constData());
        return 1;
    }

    // The cipher's keys are settings (their defaults are the values the other tools use).
    QStringList avisos;
    const auto avancada = dravo::ConfiguracaoAvancada::ler(dravo::ConfiguracaoAvancada::caminhoIniPadrao(), &avisos);
    for (const QString& aviso : avisos)
        std::fprintf(stderr, "DRAVOVEXA.ini: %s\n", aviso.toUtf8().constData());
    avancada.aplicarChaves();

    dravo::Depuracao depuracao;
    if (args.depurar)
        depuracao.ativarPorLinhaDeComando();

    dravo::OpcoesServico opcoes = dravo::OpcoesServico::padrao();
    opcoes.headless = headless;
    dravo::Engine engine(opcoes, depuracao);

    // Watched from outside: the status socket, the metrics page when configured, systemd.
    dravo::PainelSaude painel;
    dravo::AvisoSystemd systemd;
    dravo::ServidorEstado servidorEstado(painel);
    QString erroMonitor;
    if (!servidorEstado.iniciar(dravo::pastaExecucao(), &erroMonitor))
        std::fprintf(stderr, "Estado (--status) indisponível: %s\n", erroMonitor.toUtf8().constData());
    QStringList avisosMonitor;
    const auto monitoramento = dravo::ConfiguracaoMonitoramento::ler(opcoes.caminhoIni, &avisosMonitor);
    for (const QString& aviso : avisosMonitor)
        std::fprintf(stderr, "DRAVOVEXA.ini: %s\n", aviso.toUtf8().constData());
    dravo::ServidorMetricas metricas(painel);
    if (monitoramento.portaMetricas > 0 && !metricas.iniciar(monitoramento.portaMetricas, &erroMonitor))
        std::fprintf(stderr, "Métricas indisponíveis: %s\n", erroMonitor.toUtf8().constData());
    // The run mark lives with the configuration (the folder the links beside the program
    // point to when installed).
    const QFileInfo ini(opcoes.caminhoIni);
    const QString pastaConfiguracao = QFileInfo(ini.exists() ? ini.canonicalFilePath() : ini.absoluteFilePath()).absolutePath();
    engine.definirMonitoramento(&painel, &systemd, pastaConfiguracao);

    dravo::SinaisEncerramento sinais;
    std::unique_ptr<QObject> frente;
#ifdef DRAVO_COM_JANELA
    if (!headless) {
        auto janela = std::make_unique<dravo::MainWindow>(depuracao, dravo::FN_BuscaVersaoExe());
        janela->conectar(&engine);
        static_cast<dravo::AplicacaoDravo*>(app.get())->definirEngine(&engine);
        // A signal closes the window the way the operator would.
        QObject::connect(&sinais, &dravo::SinaisEncerramento::encerramentoPedido, janela.get(), &QWidget::close);
        janela->show();
        frente = std::move(janela);
    }
#endif
    if (!frente) {
        auto headlessFrente = std::make_unique<dravo::FrenteHeadless>(engine, depuracao);
        QObject::connect(&sinais, &dravo::SinaisEncerramento::encerramentoPedido, headlessFrente.get(),
                         &dravo::FrenteHeadless::aoSinal);
        frente = std::move(headlessFrente);
    }

    engine.iniciarThread();
    QMetaObject::invokeMethod(&engine, "iniciar", Qt::QueuedConnection);
    const int codigo = app->exec();
    engine.pararThread();
    frente.reset();
    return codigo;
}
