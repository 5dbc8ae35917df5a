// Quadrivo: the sales-analysis viewer. Takes no arguments; reads VIZIR.XML beside its
// executable, connects to the point of sale and the back office, and shows its menu.
// Every start-up failure shows its one message (also written to standard error) and ends
// the program. SIGINT and SIGTERM close it.

#include "aplicacao_quadrivo.h"
#include "frm_principal.h"
#include "inicio.h"
#include "registro_telas.h"
#include "trabalhador.h"

#include "common/instancia_unica.h"
#include "common/sinais.h"
#include "common/ui/estilo.h"
#include "common/ui/mensagem_sistema.h"

#include <QFileInfo>

#include <cstdio>

namespace {

const QString kJaEmExecucao = QStringLiteral("Aplicativo Quadrivo já se encontra em execução");

void relatar(const QString& titulo, const QString& texto)
{
    std::fprintf(stderr, "%s: %s\n", titulo.toUtf8().constData(),
                 dravo::MensagemSistema::normalizarQuebras(texto).toUtf8().constData());
    std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace dravo;
    using namespace dravo::quadrivo;

    // Before any thread exists: the embedded database engine must not take these signals.
    SinaisEncerramento::bloquearNoProcesso();
    AplicacaoQuadrivo app(argc, argv);
    // SIGINT/SIGTERM close whatever is open (a box of the start-up included) and end.
    SinaisEncerramento sinais;
    bool encerrado = false;
    QObject::connect(&sinais, &SinaisEncerramento::encerramentoPedido, &app, [&encerrado] {
        encerrado = true;
        QApplication::closeAllWindows();
        QCoreApplication::quit();
    });
    QCoreApplication::setApplicationName(QStringLiteral("Quadrivo"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Quadrivo"));

    TravaInstancia trava;
    QString erroTrava;
    if (!trava.adquirir(QFileInfo(QCoreApplication::applicationFilePath()).fileName(), &erroTrava)) {
        const QString texto = erroTrava.isEmpty() ? kJaEmExecucao : erroTrava;
        relatar(MensagemSistema::kTituloInformacao, texto);
        MensagemSistema::MensagemInformacao(nullptr, texto);
        return 1;
    }
    aplicarEstiloPadrao(app);

    Trabalhador trabalhador;
    trabalhador.iniciar();
    InicioQuadrivo inicio(trabalhador);
    const ResultadoInicio r = inicio.executar(QCoreApplication::applicationDirPath());
    if (encerrado)
        return 1;
    if (!r.ok) {
        relatar(QStringLiteral("Erro"), r.mensagem);
        MensagemSistema::Mensagem(nullptr, QStringLiteral("Erro"), r.mensagem, MensagemSistema::Icone::Erro);
        return 1;
    }
    relatar(MensagemSistema::kTituloInformacao, QStringLiteral("Quadrivo iniciado."));

    RegistroTelas registro;
    registrarTelasQuadrivo(registro);
    FrmPrincipal janela(trabalhador, std::move(registro), r.BDFrente, r.querys);
    janela.showMaximized();
    const int codigo = app.exec();
    trabalhador.parar();
    return codigo;
}
