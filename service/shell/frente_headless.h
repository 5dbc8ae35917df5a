#pragma once
// Headless mode (--headless): the same engine without the window. The activity text,
// the trace lines (with -d), the activity rows and every occurrence go to standard
// output (the tax-binding divergences when they change); message boxes become lines on
// standard error. A start that cannot serve the
// store ends the process with a non-zero status; SIGINT/SIGTERM run the close sequence.

#include <QObject>
#include <QString>
#include <QStringList>

namespace dravo {

class Depuracao;
class Engine;

class FrenteHeadless : public QObject {
    Q_OBJECT
public:
    FrenteHeadless(Engine& engine, Depuracao& depuracao, QObject* parent = nullptr);
    ~FrenteHeadless() override;

    // Exit statuses beside the engine's own (1 configuration/connection, 2 another copy
    // serves the store, 4 taken over after a reconnection).
    static constexpr int kInicioIncompleto = 3;

    // SIGINT/SIGTERM (see SinaisEncerramento): run the close sequence.
    void aoSinal();

private:
    void saida(const QString& linha, bool comHora = true);
    void erro(const QString& linha);
    void terminar(int codigo);

    Engine& m_engine;
    QStringList m_divergencias;  // tax-binding divergences last printed
    bool m_terminando = false;
    bool m_fechando = false;
};

}  // namespace dravo
