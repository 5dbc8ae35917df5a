/*
 * Paints the application icon in code, at five sizes, into one QIcon, so each size is drawn
 * natively rather than scaled. Coordinates are laid out on a 16-unit grid and multiplied by u =
 * size/16.
 */
#include "icone.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace dravo {

// The program's icon: a rounded slate-blue tile with two opposite arrows (the movement
// between the point of sale and the back office).
QIcon iconeAplicacao()
{
    QIcon icone;
    for (int lado : {16, 22, 32, 48, 64}) {
        QPixmap pix(lado, lado);
        pix.fill(Qt::transparent);
        QPainter p(&pix);
        p.setRenderHint(QPainter::Antialiasing);
        // At 32 px, u = 2, so the tile spans 1 to 31 px with corners of radius 6.
        const qreal u = lado / 16.0;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x3d, 0x6f, 0xad));
        p.drawRoundedRect(QRectF(0.5 * u, 0.5 * u, 15 * u, 15 * u), 3 * u, 3 * u);
        p.setBrush(Qt::white);
        // The upper, white arrow points right, with its tip at x = 13.2 units.
        QPainterPath direita;
        direita.moveTo(3 * u, 5 * u);
        direita.lineTo(10 * u, 5 * u);
        direita.lineTo(10 * u, 2.8 * u);
        direita.lineTo(13.2 * u, 6 * u);
        direita.lineTo(10 * u, 9.2 * u);
        direita.lineTo(10 * u, 7 * u);
        direita.lineTo(3 * u, 7 * u);
        direita.closeSubpath();
        p.drawPath(direita);
        p.setBrush(QColor(0xbf, 0xd6, 0xf2));
        // The lower, light-blue arrow points left, with its tip at x = 2.8 units.
        QPainterPath esquerda;
        esquerda.moveTo(13 * u, 9 * u);
        esquerda.lineTo(6 * u, 9 * u);
        esquerda.lineTo(6 * u, 6.8 * u);
        esquerda.lineTo(2.8 * u, 10 * u);
        esquerda.lineTo(6 * u, 13.2 * u);
        esquerda.lineTo(6 * u, 11 * u);
        esquerda.lineTo(13 * u, 11 * u);
        esquerda.closeSubpath();
        p.drawPath(esquerda);
        // Painting is ended before the pixmap is handed to the icon.
        p.end();
        icone.addPixmap(pix);
    }
    return icone;
}

}  // namespace dravo
