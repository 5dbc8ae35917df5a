#pragma once
// The viewer's database thread. The connections (Conexoes) are created, opened, used and
// closed on this thread only; the window never runs a statement. A screen posts a job
// (a function of the connections) and gets its answer back on its own thread, through
// the event loop, once the job has ended; it may also wait for the answer with the
// window still painting (wait cursor, progress shown).

#include "conexoes_quadrivo.h"

#include <QObject>
#include <QPointer>
#include <QThread>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>

namespace dravo::quadrivo {

// The end of a job: its value, or the text of the exception that ended it.
struct Resposta {
    QVariant valor;
    QString erro;
    bool ok() const { return !falhou; }
    bool falhou = false;
};

class Trabalhador;

// What a job may tell while it runs (queued to the window; never waits for it).
class Progresso {
public:
    explicit Progresso(Trabalhador* t) : m_t(t) {}
    void informar(const QString& texto, int atual = 0, int total = 0) const;

private:
    Trabalhador* m_t;
};

class Trabalhador : public QObject {
    Q_OBJECT
public:
    using Tarefa = std::function<QVariant(Conexoes&)>;
    using TarefaComProgresso = std::function<QVariant(Conexoes&, const Progresso&)>;
    using Retorno = std::function<void(const Resposta&)>;

    explicit Trabalhador(QObject* parent = nullptr);
    // Ends the thread: the jobs already posted run first, then the connections close there.
    ~Trabalhador() override;

    void iniciar();
    void parar();
    bool ativo() const { return m_thread.isRunning(); }

    // Posts `tarefa`; `retorno` runs on the thread of `contexto` when it ended, unless
    // `contexto` is gone by then. Jobs run one at a time, in the order posted.
    void executar(Tarefa tarefa, QObject* contexto, Retorno retorno);
    void executar(TarefaComProgresso tarefa, QObject* contexto, Retorno retorno);

    // Posts `tarefa` and waits for its answer in a local event loop: the window keeps
    // painting (and showing progress) but takes no clicks or keys meanwhile; the wait
    // cursor is shown until the answer is in.
    Resposta aguardar(Tarefa tarefa);
    Resposta aguardar(TarefaComProgresso tarefa);

    // The thread the connections live on (for checks).
    QThread* thread_() { return &m_thread; }
    // Jobs posted and not answered yet.
    int pendentes() const { return m_pendentes.load(); }

Q_SIGNALS:
    // A job's progress, on the window's thread.
    void progresso(const QString& texto, int atual, int total);
    // A job's answer was delivered (or its receiver was gone), on the window's thread;
    // pendentes() tells whether others are still running.
    void concluida();

private:
    friend class Progresso;
    void postar(TarefaComProgresso tarefa, QObject* contexto, Retorno retorno);

    QThread m_thread;
    QObject* m_executor = nullptr;   // lives on m_thread
    std::unique_ptr<Conexoes> m_conexoes;  // created and destroyed on m_thread
    std::atomic<int> m_pendentes{0};
};

}  // namespace dravo::quadrivo
