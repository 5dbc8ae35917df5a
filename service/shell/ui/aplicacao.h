#pragma once
// The windowed application: an exception that escapes every handler of an event (in any
// thread) is recorded through the engine as an unhandled exception, without a dialog.

#include <QApplication>
#include <QPointer>

#include "service/shell/engine.h"

namespace dravo {


class AplicacaoDravo : public QApplication {
    Q_OBJECT
public:
    AplicacaoDravo(int& argc, char** argv);
    void definirEngine(Engine* engine) { m_engine = engine; }
    bool notify(QObject* receptor, QEvent* evento) override;

private:
    QPointer<Engine> m_engine;
};

}  // namespace dravo
