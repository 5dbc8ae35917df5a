/*
 * Wraps a QSystemTrayIcon and its one-entry menu. Both the "Abrir" entry and a double click on the
 * icon emit restaurar, and the owner reacts to that signal. The menu is parented to the window
 * rather than to this object.
 */
#include "bandeja.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

namespace dravo {

Bandeja::Bandeja(const QIcon& icone, const QString& dica, QWidget* janela) : QObject(janela)
{
    m_icone = new QSystemTrayIcon(icone, this);
    m_icone->setObjectName(QStringLiteral("TrayIcon1"));
    m_icone->setToolTip(dica);
    m_menu = new QMenu(janela);
    QAction* abrir = m_menu->addAction(QStringLiteral("Abrir"));
    abrir->setObjectName(QStringLiteral("Abrir1"));
    connect(abrir, &QAction::triggered, this, &Bandeja::restaurar);
    m_icone->setContextMenu(m_menu);
    // Single clicks and other activation reasons are ignored.
    connect(m_icone, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason motivo) {
        if (motivo == QSystemTrayIcon::DoubleClick)
            Q_EMIT restaurar();
    });
}

void Bandeja::mostrar(const QString& dica, const QString& titulo, const QString& texto)
{
    m_icone->setToolTip(dica);
    m_icone->show();
    // The balloon uses the Information icon and stays for 5000 ms.
    m_icone->showMessage(titulo, texto, QSystemTrayIcon::Information, 5000);
}

void Bandeja::esconder() { m_icone->hide(); }

void Bandeja::definirDica(const QString& dica) { m_icone->setToolTip(dica); }

}  // namespace dravo
