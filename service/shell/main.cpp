// QAR_DRAVO_VEXA: entry of the integration service.
//   QAR_DRAVO_VEXA [-d] [--headless]
//   -d          debug trace on the window and in logDepuracao.txt
//   --headless  no window: events on standard output, messages on standard error

#include "common/advanced_settings.h"
#include "common/cipher.h"
#include "service/core/depuracao.h"
#include "service/shell/engine.h"
#include "service/shell/frente_headless.h"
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
    }
    return a;
}

}  // namespace

int main(int argc, char** argv)
{
    dravo::SinaisEncerramento::bloquearNoProcesso();
    const Argumentos args = lerArgumentos(argc, argv);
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
