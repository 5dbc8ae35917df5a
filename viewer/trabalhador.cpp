/*
 * Runs database jobs on a dedicated QThread and delivers their answers on the Trabalhador's own
 * thread. iniciar moves an executor QObject to the thread and queues the creation of Conexoes
 * there. postar queues each job to that executor, turns exceptions into a Resposta, and queues the
 * reply back, where a QPointer checks the receiver and concluida is emitted. Both hops are queued
 * to one executor, so jobs run one at a time in posting order, and parar queues the closing of the
 * connections behind them. aguardar reuses postar with a local event loop as the receiver.
 */
#include "trabalhador.h"

#include "aplicacao_quadrivo.h"

#include <QApplication>
#include <QEventLoop>

#include <exception>

namespace dravo::quadrivo {

namespace {

// The wait cursor for the length of a wait.
class CursorEspera {
public:
    CursorEspera()
    {
        // The cursor is set only when a QApplication exists. m_ativo records this, so the
        // destructor restores only what was set.
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QApplication::setOverrideCursor(Qt::WaitCursor), m_ativo = true;
    }
    ~CursorEspera()
    {
        if (m_ativo)
            QApplication::restoreOverrideCursor();
    }
    CursorEspera(const CursorEspera&) = delete;
    CursorEspera& operator=(const CursorEspera&) = delete;

private:
    bool m_ativo = false;
};

}  // namespace

void Progresso::informar(const QString& texto, int atual, int total) const
{
    // The signal is the window thread's object's: a queued delivery, in order.
    QMetaObject::invokeMethod(
        m_t, [t = m_t, texto, atual, total] { Q_EMIT t->progresso(texto, atual, total); }, Qt::QueuedConnection);
}

Trabalhador::Trabalhador(QObject* parent) : QObject(parent)
{
    m_thread.setObjectName(QStringLiteral("QuadrivoBancos"));
}

Trabalhador::~Trabalhador()
{
    parar();
}

void Trabalhador::iniciar()
{
    // Calling iniciar while the thread is already running does nothing.
    if (m_thread.isRunning())
        return;
    m_executor = new QObject;
    m_executor->moveToThread(&m_thread);
    // The executor is deleted on its own thread once the thread finishes.
    connect(&m_thread, &QThread::finished, m_executor, &QObject::deleteLater);
    m_thread.start();
    // The connections are born on their thread.
    QMetaObject::invokeMethod(m_executor, [this] { m_conexoes = std::make_unique<Conexoes>(); }, Qt::QueuedConnection);
}

void Trabalhador::parar()
{
    if (!m_thread.isRunning())
        return;
    // After every job already posted: the connections close on the thread that opened them.
    QMetaObject::invokeMethod(m_executor, [this] { m_conexoes.reset(); }, Qt::QueuedConnection);
    m_thread.quit();
    m_thread.wait();
    // A null executor marks the worker stopped; postar then answers with a failure instead of
    // posting.
    m_executor = nullptr;
}

void Trabalhador::executar(Tarefa tarefa, QObject* contexto, Retorno retorno)
{
    postar([t = std::move(tarefa)](Conexoes& c, const Progresso&) { return t(c); }, contexto, std::move(retorno));
}

void Trabalhador::executar(TarefaComProgresso tarefa, QObject* contexto, Retorno retorno)
{
    postar(std::move(tarefa), contexto, std::move(retorno));
}

void Trabalhador::postar(TarefaComProgresso tarefa, QObject* contexto, Retorno retorno)
{
    // Even this failure is queued, so retorno never runs inside the caller's own call.
    if (!m_executor) {
        Resposta r;
        r.falhou = true;
        r.erro = QStringLiteral("Conexões encerradas.");
        QPointer<QObject> destino(contexto);
        QMetaObject::invokeMethod(
            this, [destino, retorno = std::move(retorno), r] { if (destino && retorno) retorno(r); },
            Qt::QueuedConnection);
        return;
    }
    ++m_pendentes;
    QPointer<QObject> destino(contexto);
    QMetaObject::invokeMethod(
        m_executor,
        [this, tarefa = std::move(tarefa), destino, retorno = std::move(retorno)]() mutable {
            Resposta r;
            try {
                // Creates the connections if none exist when the job runs.
                if (!m_conexoes)
                    m_conexoes = std::make_unique<Conexoes>();
                r.valor = tarefa(*m_conexoes, Progresso(this));
            } catch (const std::exception& e) {
                r.falhou = true;
                r.erro = textoExcecao(e);
            } catch (...) {
                r.falhou = true;
                r.erro = QStringLiteral("exceção sem mensagem");
            }
            // Back on the thread of this object (the window's); the receiver is checked there.
            QMetaObject::invokeMethod(
                this,
                [this, destino, retorno = std::move(retorno), r = std::move(r)] {
                    // Counted down where the answer lands, so pendentes() includes jobs whose
                    // answer is not delivered yet.
                    --m_pendentes;
                    if (destino && retorno)
                        retorno(r);
                    Q_EMIT concluida();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

Resposta Trabalhador::aguardar(Tarefa tarefa)
{
    return aguardar([t = std::move(tarefa)](Conexoes& c, const Progresso&) { return t(c); });
}

Resposta Trabalhador::aguardar(TarefaComProgresso tarefa)
{
    CursorEspera cursor;
    QEventLoop laco;
    Resposta resposta;
    bool pronta = false;
    // The local loop is the context: if it is gone, retorno is skipped. ExcludeUserInputEvents
    // keeps painting and progress going but holds back clicks and keys.
    postar(std::move(tarefa), &laco, [&](const Resposta& r) {
        resposta = r;
        pronta = true;
        laco.quit();
    });
    if (!pronta)
        laco.exec(QEventLoop::ExcludeUserInputEvents);
    return resposta;
}

}  // namespace dravo::quadrivo
