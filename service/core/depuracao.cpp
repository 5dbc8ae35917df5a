/*
 * Implements the trace. Each point records its message under the mutex. Then, depending on the
 * atomic mode, file and step switches, it emits the formatted line, appends it to the file and may
 * block the calling thread on a wait condition. The window-thread controls wake that condition:
 * avancar lets one waiting point pass, liberar releases all for good, and turning step mode off
 * releases too. The message, receipt, file path and wait flags are guarded by the mutex, while the
 * three switches are atomics read without it.
 */
#include "depuracao.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QMutexLocker>
#include <QThread>

namespace dravo {

// The date shown before any receipt is set, and whenever an invalid date is given.
QDate diaZero() { return QDate(1899, 12, 30); }

Depuracao::Depuracao(QObject* parent) : QObject(parent), m_dataCupom(diaZero()) {}

QString Depuracao::ultModoDepuracao() const
{
    QMutexLocker lock(&m_mutex);
    return m_ultima;
}

void Depuracao::definirCupomAtual(const QDate& data, const QString& pdv, const QString& cupom)
{
    QMutexLocker lock(&m_mutex);
    m_dataCupom = data.isValid() ? data : diaZero();
    m_pdv = pdv;
    m_cupom = cupom;
}

void Depuracao::definirModo(bool ativo)
{
    m_modo = ativo;
    m_arquivo = false;
    definirPassoAPasso(false);
}

// The file option only holds while the mode is on; ticking it with the mode off leaves it off.
void Depuracao::definirArquivo(bool ativo) { m_arquivo = ativo && m_modo; }

void Depuracao::definirPassoAPasso(bool ativo)
{
    QMutexLocker lock(&m_mutex);
    m_passo = ativo && m_modo;
    // Turning step mode off wakes any waiting point so it leaves its loop.
    if (!m_passo)
        m_condicao.wakeAll();
}

void Depuracao::avancar()
{
    QMutexLocker lock(&m_mutex);
    m_avancar = true;
    m_condicao.wakeAll();
}

void Depuracao::liberar()
{
    QMutexLocker lock(&m_mutex);
    // Never reset, so after liberar no later point waits.
    m_liberado = true;
    m_condicao.wakeAll();
}

void Depuracao::ativarPorLinhaDeComando()
{
    m_modo = true;
    m_arquivo = true;
}

void Depuracao::definirCaminhoArquivo(const QString& caminho)
{
    QMutexLocker lock(&m_mutex);
    m_caminhoArquivo = caminho;
}

QString Depuracao::montarLinha(const QString& mensagem) const
{
    QMutexLocker lock(&m_mutex);
    return QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
        + QStringLiteral(" || Data: ") + m_dataCupom.toString(QStringLiteral("dd/MM/yyyy"))
        + QStringLiteral(" PDV: ") + m_pdv + QStringLiteral(" Cupom: ") + m_cupom
        + QStringLiteral(" Mensagem: ") + mensagem;
}

void Depuracao::ModoDepuracao(const QString& mensagem)
{
    {
        QMutexLocker lock(&m_mutex);
        // Clearing the press here means a press made before this point cannot let the coming wait
        // pass.
        m_avancar = false;
        m_ultima = mensagem;
    }
    // The last message is kept even with the mode off.
    if (!m_modo)
        return;

    Q_EMIT linha(montarLinha(mensagem));

    if (m_arquivo) {
        QString caminho;
        {
            QMutexLocker lock(&m_mutex);
            caminho = m_caminhoArquivo;
        }
        QFile f(caminho);
        // The line is built again, so its timestamp may differ slightly from the emitted one.
        const QByteArray dados = (montarLinha(mensagem) + QLatin1Char('\n')).toUtf8();
        // Each point opens, appends and closes the file, so a path changed between points takes
        // effect at the next one.
        const bool ok = f.open(QIODevice::Append | QIODevice::Text) && f.write(dados) == dados.size() && f.flush();
        f.close();
        // A trace file that cannot be written must not break the routine that traces
        // (the occurrence funnel traces too): say so once, keep trying on later points.
        if (!ok && !m_falhouArquivo) {
            m_falhouArquivo = true;
            Q_EMIT falhaArquivo(QStringLiteral("Não foi possível gravar %1: %2").arg(caminho, f.errorString()));
        } else if (ok) {
            // A success ends the failure streak, so a later failure is reported again.
            m_falhouArquivo = false;
        }
    }

    // The window thread never waits here: it would freeze the window that holds "Avançar".
    const bool threadDaJanela = QCoreApplication::instance()
                                && QThread::currentThread() == QCoreApplication::instance()->thread();
    if (m_passo && !threadDaJanela) {
        Q_EMIT aguardandoAvanco(true);
        QMutexLocker lock(&m_mutex);
        // The loop guards against spurious wake-ups. It exits on a press, when step mode is turned
        // off, or after liberar.
        while (!m_avancar && m_passo && !m_liberado)
            m_condicao.wait(&m_mutex);
        // The press is consumed, so the next point waits again.
        m_avancar = false;
        // Unlocking before the signal lets a directly connected slot call the controls without
        // blocking on the mutex.
        lock.unlock();
        Q_EMIT aguardandoAvanco(false);
    }
}

}  // namespace dravo
