/*
 * Overrides event dispatch so that an exception escaping a receiver is caught here instead of
 * leaving the event loop. Its class and text are handed to the engine set by definirEngine. If no
 * engine is set, or the engine is gone (the QPointer is null), the exception is dropped.
 */
#include "aplicacao.h"

#include "service/core/registro_ocorrencias.h"
#include "service/shell/engine.h"

namespace dravo {

AplicacaoDravo::AplicacaoDravo(int& argc, char** argv) : QApplication(argc, argv)
{
}

bool AplicacaoDravo::notify(QObject* receptor, QEvent* evento)
{
    try {
        return QApplication::notify(receptor, evento);
    } catch (const std::exception& e) {
        // Queued, so the engine records the exception later from its own event loop, not inside
        // the dispatch that just failed.
        if (m_engine)
            QMetaObject::invokeMethod(m_engine.data(), "registrarExcecaoNaoTratada", Qt::QueuedConnection,
                                      Q_ARG(QString, RegistroOcorrencias::classeExcecao(e)),
                                      Q_ARG(QString, RegistroOcorrencias::textoExcecao(e)));
    } catch (...) {
        if (m_engine)
            QMetaObject::invokeMethod(m_engine.data(), "registrarExcecaoNaoTratada", Qt::QueuedConnection,
                                      Q_ARG(QString, QStringLiteral("desconhecida")),
                                      Q_ARG(QString, QStringLiteral("exceção sem mensagem")));
    }
    // Reports the event as not handled.
    return false;
}

}  // namespace dravo
