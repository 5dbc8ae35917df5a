#pragma once
// A two-state switch: a rounded track with a round thumb, on the right and green when on,
// on the left and red when off, with the state's caption beside it.
//
// By default a click flips it, like a check box. With alternaAoClicar false a click only
// emits clicked(): the owner decides the state (the online switch shows the state the
// service reached, not the one asked for).

#include <QAbstractButton>

namespace dravo {

class ChaveAlternancia : public QAbstractButton {
    Q_OBJECT
public:
    explicit ChaveAlternancia(QWidget* parent = nullptr);

    void definirTextos(const QString& ligado, const QString& desligado);
    void definirAlternaAoClicar(bool alterna) { m_alternaAoClicar = alterna; }
    bool alternaAoClicar() const { return m_alternaAoClicar; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static QColor corPolegar(bool ligado);

protected:
    void paintEvent(QPaintEvent* evento) override;
    void nextCheckState() override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    QString m_textoLigado;
    QString m_textoDesligado;
    bool m_alternaAoClicar = true;
};

}  // namespace dravo
