#pragma once
// The service program run as a process of its own, for the suites of the shell.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <memory>
#include <stdexcept>

namespace dravo::teste {

// The program runs from its own folder (VIZIR.XML and DRAVOVEXA.ini live beside it), with
// a temporary folder of its own so its single-instance lock is this test's alone.
struct Programa {
    QString pasta;
    QString executavel;
    QString tmp;

    Programa(const QString& base, const QString& tmpCompartilhado = {})
    {
        pasta = base;
        executavel = QDir(pasta).filePath(QStringLiteral("QAR_DRAVO_VEXA"));
        QFile::remove(executavel);
        if (!QFile::copy(QStringLiteral(DRAVO_BINARIO_SERVICO), executavel))
            throw std::runtime_error("cópia do executável falhou");
        tmp = tmpCompartilhado.isEmpty() ? QDir(pasta).filePath(QStringLiteral("tmp")) : tmpCompartilhado;
        QDir().mkpath(tmp);
    }

    std::unique_ptr<QProcess> iniciar(const QStringList& args = {QStringLiteral("--headless")},
                                      const QProcessEnvironment& extra = {}) const
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), tmp);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(tmp).filePath(QStringLiteral("config")));
        env.insert(extra);
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(pasta);
        p->start(executavel, args);
        p->waitForStarted();
        return p;
    }
};

inline bool esperarSaida(QProcess& p, const QByteArray& texto, int ms = 60000)
{
    QByteArray tudo;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        p.waitForReadyRead(200);
        tudo += p.readAllStandardOutput();
        if (tudo.contains(texto)) {
            p.setProperty("saida", tudo);
            return true;
        }
        if (p.state() == QProcess::NotRunning)
            break;
    }
    p.setProperty("saida", tudo);
    return false;
}

}  // namespace dravo::teste
