/*
 * Locates the Quadrivo executable under a given folder and starts it as a detached process. A held
 * single-instance lock means it is already running, so it is not started. btnAnaliseVendaClick
 * turns each outcome into a queued message for the user; a successful start queues nothing.
 */
#include "lancador_quadrivo.h"

#include "common/instancia_unica.h"
#include "common/ui/fila_mensagens.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace dravo {

LancadorQuadrivo::LancadorQuadrivo(QString pasta) : m_pasta(std::move(pasta)) {}

LancadorQuadrivo LancadorQuadrivo::daInstalacao()
{
    return LancadorQuadrivo(QCoreApplication::applicationDirPath());
}

QString LancadorQuadrivo::caminho() const
{
    // The path is the folder made absolute, joined with kNomePrograma exactly as written; no
    // extension is added.
    return QDir(QFileInfo(m_pasta).absoluteFilePath()).filePath(kNomePrograma);
}

bool LancadorQuadrivo::emExecucao() const
{
    // The viewer holds the lock named after its executable while it runs.
    return TravaInstancia::emUso(kNomePrograma);
}

LancadorQuadrivo::Resultado LancadorQuadrivo::lancar(qint64* pid, QString* erro) const
{
    // The order is: lock check, then the file is present and executable, then the start. Only the
    // last two can set *erro.
    if (emExecucao())
        return Resultado::JaEmExecucao;
    const QString programa = caminho();
    const QFileInfo info(programa);
    if (!info.isFile() || !info.isExecutable()) {
        if (erro)
            *erro = QStringLiteral("Aplicativo Quadrivo não encontrado em %1").arg(programa);
        return Resultado::NaoIniciado;
    }
    QProcess processo;
    processo.setProgram(programa);
    processo.setArguments({});
    // The working directory is the executable's own folder.
    processo.setWorkingDirectory(info.absolutePath());
    // startDetached lets the viewer outlive this process. On success *pid receives its process id,
    // if a pointer was given.
    if (!processo.startDetached(pid)) {
        if (erro)
            *erro = QStringLiteral("Não foi possível iniciar o aplicativo Quadrivo (%1): %2")
                        .arg(programa, processo.errorString());
        return Resultado::NaoIniciado;
    }
    return Resultado::Iniciado;
}

LancadorQuadrivo::Resultado LancadorQuadrivo::btnAnaliseVendaClick(FilaMensagens& mensagens) const
{
    QString erro;
    const Resultado r = lancar(nullptr, &erro);
    if (r == Resultado::JaEmExecucao)
        mensagens.enfileirar(kTitulo, kJaEmExecucao, MensagemSistema::Icone::Informacao);
    else if (r == Resultado::NaoIniciado)
        mensagens.enfileirar(kTitulo, erro, MensagemSistema::Icone::Erro);
    return r;
}

}  // namespace dravo
