#pragma once
// Messages that arrive as events (the engine's notifications) are shown one at a time,
// in the order they came: the next box opens only when the operator has closed the
// current one. The boxes are modal but do not block the caller, so events keep being
// delivered in order while a box is open. An action can wait for the queue to run dry
// (ending the application after the last message, for instance).

#include "mensagem_sistema.h"

#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>
#include <vector>

class QMessageBox;
class QWidget;

namespace dravo {

class FilaMensagens : public QObject {
    Q_OBJECT
public:
    // `pai` is the parent of the boxes (may be null).
    explicit FilaMensagens(QWidget* pai = nullptr, QObject* parent = nullptr);
    ~FilaMensagens() override;

    void enfileirar(const QString& titulo, const QString& texto,
                    MensagemSistema::Icone icone = MensagemSistema::Icone::Informacao);

    // Runs `acao` once no box is open and none waits; at once when that is already so.
    void quandoVazia(std::function<void()> acao);

    bool vazia() const { return !m_atual && m_fila.empty(); }
    int aguardando() const { return static_cast<int>(m_fila.size()); }  // not counting the open one
    QMessageBox* caixaAtual() const { return m_atual; }

Q_SIGNALS:
    void caixaAberta(QMessageBox* caixa);
    void esvaziada();

private:
    struct Item {
        QString titulo;
        QString texto;
        MensagemSistema::Icone icone;
    };

    void mostrarProxima();
    void aoFecharCaixa();

    QPointer<QWidget> m_pai;
    std::deque<Item> m_fila;
    QPointer<QMessageBox> m_atual;
    bool m_proximaAgendada = false;
    std::vector<std::function<void()>> m_aoEsvaziar;
};

}  // namespace dravo
