/*
 * Paints the switch itself. A fixed track on the left and the caption of the current state to its
 * right; sizeHint reserves exactly that room. nextCheckState is the hook that decides whether a
 * click flips the checked state or only reports the click.
 */
#include "chave_alternancia.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionFocusRect>

namespace dravo {

namespace {
constexpr int kLarguraTrilho = 40;
constexpr int kAlturaTrilho = 20;
constexpr int kFolga = 3;        // between the track's border and the thumb
constexpr int kEspacoTexto = 7;  // between the track and the caption
}  // namespace

ChaveAlternancia::ChaveAlternancia(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ChaveAlternancia::definirTextos(const QString& ligado, const QString& desligado)
{
    m_textoLigado = ligado;
    m_textoDesligado = desligado;
    updateGeometry();
    update();
}

QColor ChaveAlternancia::corPolegar(bool ligado)
{
    return ligado ? QColor(0x3f, 0xb9, 0x50) : QColor(0xd9, 0x48, 0x3b);
}

QSize ChaveAlternancia::sizeHint() const
{
    const QFontMetrics fm(font());
    const int texto = std::max(fm.horizontalAdvance(m_textoLigado), fm.horizontalAdvance(m_textoDesligado));
    // Width is the track plus 2 px, plus a gap and the wider caption when there is one. For
    // captions 36 and 40 px wide: 40 + 2 + 7 + 40 = 89. With no captions it is 42.
    const int largura = kLarguraTrilho + 2 + (texto > 0 ? kEspacoTexto + texto : 0);
    // Height is the track plus 2 px, or the font height plus 2 if that is taller.
    return {largura, std::max(kAlturaTrilho + 2, fm.height() + 2)};
}

void ChaveAlternancia::nextCheckState()
{
    // When alternaAoClicar is false the base toggle is skipped, so a click leaves isChecked
    // unchanged and only emits clicked().
    if (m_alternaAoClicar)
        QAbstractButton::nextCheckState();
}

void ChaveAlternancia::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool ligado = isChecked();
    const bool ativo = isEnabled();

    // The half-pixel offsets place the 1 px border on pixel centres. The track is 39 × 19, centred
    // vertically.
    const QRectF trilho(1.5, (height() - kAlturaTrilho) / 2.0 + 0.5, kLarguraTrilho - 1, kAlturaTrilho - 1);
    const QColor base = palette().color(QPalette::Base);
    QColor borda = palette().color(QPalette::Mid).lighter(170);
    if (hasFocus())
        borda = palette().color(QPalette::Highlight);
    p.setPen(QPen(borda, 1));
    p.setBrush(base);
    p.drawRoundedRect(trilho, trilho.height() / 2, trilho.height() / 2);

    // The thumb diameter is 19 − 2·3 = 13. When on, x = 40.5 − 3 − 13 = 24.5; when off, x = 1.5 +
    // 3 = 4.5.
    const qreal diametro = trilho.height() - 2 * kFolga;
    const qreal x = ligado ? trilho.right() - kFolga - diametro : trilho.left() + kFolga;
    const QRectF polegar(x, trilho.top() + kFolga, diametro, diametro);
    QColor cor = corPolegar(ligado);
    // When disabled, the colour keeps its hue, with saturation cut to a third and value to three
    // quarters. Otherwise a press or hover lightens it by 12%.
    if (!ativo)
        cor = QColor::fromHsv(cor.hsvHue(), cor.hsvSaturation() / 3, cor.value() * 3 / 4);
    else if (isDown() || underMouse())
        cor = cor.lighter(112);
    p.setPen(Qt::NoPen);
    p.setBrush(cor);
    p.drawEllipse(polegar);

    const QString& texto = ligado ? m_textoLigado : m_textoDesligado;
    if (!texto.isEmpty()) {
        p.setPen(palette().color(ativo ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        // The caption starts at 40 + 2 + 7 = 49 px, the same offset sizeHint adds before the text.
        const QRect areaTexto(kLarguraTrilho + 2 + kEspacoTexto, 0, width(), height());
        p.drawText(areaTexto, Qt::AlignVCenter | Qt::AlignLeft, texto);
    }
}

}  // namespace dravo
