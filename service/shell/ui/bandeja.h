#pragma once
// The icon in the notification area while the window is hidden: its "Abrir" menu and a
// double click bring the window back; going there shows the store's balloon.

#include <QObject>
#include <QString>

class QIcon;
class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace dravo {

class Bandeja : public QObject {
    Q_OBJECT
public:
    // janela: the window it stands for (owner of the icon and its menu).
    Bandeja(const QIcon& icone, const QString& dica, QWidget* janela);

    // Shows the icon with its tip and the balloon (title, text).
    void mostrar(const QString& dica, const QString& titulo, const QString& texto);
    void esconder();
    void definirDica(const QString& dica);
    QSystemTrayIcon* icone() const { return m_icone; }

Q_SIGNALS:
    void restaurar();

private:
    QSystemTrayIcon* m_icone = nullptr;
    QMenu* m_menu = nullptr;
};

}  // namespace dravo
