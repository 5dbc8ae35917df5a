/*
 * Keeps an exception thrown while an event is being handled from ending the viewer. notify wraps
 * each delivery and turns the exception into text. It passes that text to the application's
 * TratadorExcecoes, which queues an error box. tratadorExcecoes returns that handler, or a
 * caller-owned one when the application object is not an AplicacaoQuadrivo.
 */
#include "aplicacao_quadrivo.h"

#include "common/ui/fila_mensagens.h"
#include "service/data/erros.h"

namespace dravo::quadrivo {

QString textoExcecao(const std::exception& e)
{
    // The system's own error type gives its prepared message; any other exception falls back to
    // what().
    if (const auto* d = dynamic_cast<const ErroDravo*>(&e))
        return d->mensagem();
    return QString::fromUtf8(e.what());
}

TratadorExcecoes::TratadorExcecoes() : m_fila(new FilaMensagens(nullptr)) {}

TratadorExcecoes::~TratadorExcecoes()
{
    // The queue is created in the constructor and owned through this raw pointer, so it is deleted
    // here.
    delete m_fila;
}

void TratadorExcecoes::ApplicationEvents1Exception(const QString& mensagem)
{
    // Kept from the other platform's handler: its memory faults were dropped silently.
    if (mensagem.toUpper().contains(QLatin1String("ACCESS VIOLATION")))
        return;
    m_fila->enfileirar(kTitulo, kExcecaoNaoTratada + mensagem, MensagemSistema::Icone::Erro);
}

AplicacaoQuadrivo::AplicacaoQuadrivo(int& argc, char** argv) : QApplication(argc, argv) {}

bool AplicacaoQuadrivo::notify(QObject* receptor, QEvent* evento)
{
    try {
        return QApplication::notify(receptor, evento);
    } catch (const std::exception& e) {
        m_tratador.ApplicationEvents1Exception(textoExcecao(e));
    } catch (...) {
        m_tratador.ApplicationEvents1Exception(QStringLiteral("exceção sem mensagem"));
    }
    // After an exception the event counts as not handled.
    return false;
}

TratadorExcecoes& tratadorExcecoes(std::unique_ptr<TratadorExcecoes>& reserva)
{
    if (auto* app = qobject_cast<AplicacaoQuadrivo*>(QCoreApplication::instance()))
        return app->tratador();
    if (!reserva)
        reserva = std::make_unique<TratadorExcecoes>();
    return *reserva;
}

}  // namespace dravo::quadrivo
