#pragma once
// Helpers of the window suites.

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace dravo::teste {

// Runs the event loop until `condicao` holds or `ms` pass; answers whether it held.
inline bool esperarAte(const std::function<bool()>& condicao, int ms = 5000)
{
    QElapsedTimer relogio;
    relogio.start();
    while (!condicao()) {
        if (relogio.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

inline QList<QMessageBox*> caixasVisiveis()
{
    QList<QMessageBox*> caixas;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* caixa = qobject_cast<QMessageBox*>(w); caixa && caixa->isVisible())
            caixas.append(caixa);
    return caixas;
}

// What the operator saw of one message box.
struct CaixaVista {
    QString titulo;
    QString texto;
    QMessageBox::Icon icone;
    int abertasJuntas;  // boxes on the screen at the moment it was answered
};

// Answers every message box with OK as it appears, noting what it showed.
class Operador : public QObject {
public:
    explicit Operador(int intervaloMs = 15)
    {
        m_timer.setInterval(intervaloMs);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            const auto caixas = caixasVisiveis();
            if (caixas.isEmpty())
                return;
            QMessageBox* caixa = caixas.first();
            vistas.append({caixa->windowTitle(), caixa->text(), caixa->icon(), static_cast<int>(caixas.size())});
            caixa->button(QMessageBox::Ok)->click();
        });
        m_timer.start();
    }
    QList<CaixaVista> vistas;

private:
    QTimer m_timer;
};

template <typename T>
T* filho(QObject& pai, const char* nome)
{
    return pai.findChild<T*>(QString::fromLatin1(nome));
}

}  // namespace dravo::teste
