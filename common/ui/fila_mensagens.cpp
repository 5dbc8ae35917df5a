/*
 * Shows queued messages one box at a time. enfileirar appends an item, and mostrarProxima opens it
 * as a modal box that does not block. The box's finished signal leads to aoFecharCaixa, which
 * schedules the next box through the event loop. When mostrarProxima finds the queue empty, it
 * emits esvaziada and then runs the actions stored by quandoVazia.
 */
#include "fila_mensagens.h"

#include <QMessageBox>
#include <QTimer>

namespace dravo {

FilaMensagens::FilaMensagens(QWidget* pai, QObject* parent) : QObject(parent), m_pai(pai) {}

FilaMensagens::~FilaMensagens()
{
    if (m_atual)
        delete m_atual.data();
}

void FilaMensagens::enfileirar(const QString& titulo, const QString& texto, MensagemSistema::Icone icone)
{
    m_fila.push_back({titulo, texto, icone});
    // An open box or a pending timer will reach this item anyway; starting here as well would open
    // two boxes at once.
    if (!m_atual && !m_proximaAgendada)
        mostrarProxima();
}

void FilaMensagens::quandoVazia(std::function<void()> acao)
{
    if (!acao)
        return;
    // m_proximaAgendada covers the gap after a box has closed and before the timer fires, when
    // vazia() is already true but a box is about to open.
    if (vazia() && !m_proximaAgendada) {
        acao();
        return;
    }
    m_aoEsvaziar.push_back(std::move(acao));
}

void FilaMensagens::mostrarProxima()
{
    m_proximaAgendada = false;
    if (m_fila.empty()) {
        // Taken out first: an action may queue a new message or wait again.
        auto acoes = std::move(m_aoEsvaziar);
        m_aoEsvaziar.clear();
        Q_EMIT esvaziada();
        for (auto& acao : acoes)
            acao();
        return;
    }
    Item item = std::move(m_fila.front());
    m_fila.pop_front();
    QMessageBox* caixa = MensagemSistema::criar(m_pai, item.titulo, item.texto, item.icone, QMessageBox::Ok);
    caixa->setWindowModality(Qt::ApplicationModal);
    m_atual = caixa;
    connect(caixa, &QDialog::finished, this, &FilaMensagens::aoFecharCaixa);
    caixa->show();
    caixa->raise();
    caixa->activateWindow();
    Q_EMIT caixaAberta(caixa);
}

void FilaMensagens::aoFecharCaixa()
{
    if (m_atual) {
        // Cut off first, so that no further signal from the closing box reaches the queue.
        m_atual->disconnect(this);
        m_atual->deleteLater();
        m_atual = nullptr;
    }
    // The next box opens from the event loop, once the closed one is gone from the screen.
    m_proximaAgendada = true;
    QTimer::singleShot(0, this, &FilaMensagens::mostrarProxima);
}

}  // namespace dravo
