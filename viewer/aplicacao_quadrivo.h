#pragma once
// The viewer's application object: an exception that escapes an event handler is shown
// as "Exceção não tratada. Erro: " and the message (caption "Erro"), one box at a time,
// and the program goes on.

#include <QApplication>
#include <QString>

#include <exception>
#include <memory>

namespace dravo {
class FilaMensagens;
}

namespace dravo::quadrivo {

// The text of an exception: the system's own message, else what() as UTF-8.
QString textoExcecao(const std::exception& e);

// The boxes of exceptions nothing else handled, one at a time.
class TratadorExcecoes {
public:
    TratadorExcecoes();
    ~TratadorExcecoes();
    // ApplicationEvents1Exception: queues the box (it opens from the event loop, not from
    // inside the failing event).
    void ApplicationEvents1Exception(const QString& mensagem);
    FilaMensagens& mensagens() { return *m_fila; }

    static inline const QString kExcecaoNaoTratada = QStringLiteral("Exceção não tratada. Erro: ");
    static inline const QString kTitulo = QStringLiteral("Erro");

private:
    FilaMensagens* m_fila;
};

// The handler of the running viewer; where the application is not the viewer's (a screen
// shown by another program, a test), `reserva`, made on first use.
TratadorExcecoes& tratadorExcecoes(std::unique_ptr<TratadorExcecoes>& reserva);

class AplicacaoQuadrivo : public QApplication {
    Q_OBJECT
public:
    AplicacaoQuadrivo(int& argc, char** argv);
    bool notify(QObject* receptor, QEvent* evento) override;
    TratadorExcecoes& tratador() { return m_tratador; }

private:
    TratadorExcecoes m_tratador;
};

}  // namespace dravo::quadrivo
