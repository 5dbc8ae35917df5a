#pragma once
// SIGINT and SIGTERM end the program (the service, the viewer) through its close sequence. The signals are
// blocked in every thread from the start of main (the embedded database engine would
// otherwise take them and shut its connections down under the service) and read from
// a signalfd on the main thread.

#include <QObject>

class QSocketNotifier;

namespace dravo {

class SinaisEncerramento : public QObject {
    Q_OBJECT
public:
    // Call first thing in main, before any thread exists: threads inherit the mask.
    static void bloquearNoProcesso();

    explicit SinaisEncerramento(QObject* parent = nullptr);
    ~SinaisEncerramento() override;

Q_SIGNALS:
    void encerramentoPedido(int sinal);

private:
    int m_fd = -1;
    QSocketNotifier* m_notificador = nullptr;
};

}  // namespace dravo
