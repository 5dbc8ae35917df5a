/*
 * Checks how ChaveAlternancia draws its thumb and how it reacts to clicks. coresNasPontas renders
 * the switch at its size hint into a transparent image and samples two points on the middle row.
 * corProxima accepts a colour when each channel differs by less than 40, so antialiasing does not
 * break the comparison. A click must always emit clicked, but it may change the checked state only
 * when toggling on click is allowed.
 */
#include "service/shell/ui/chave_alternancia.h"

#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace dravo;

namespace {

bool corProxima(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 && std::abs(a.blue() - b.blue()) < 40;
}

// Colour found at the middle of the track's left and right thumb positions.
std::pair<QColor, QColor> coresNasPontas(ChaveAlternancia& chave)
{
    chave.resize(chave.sizeHint());
    QImage img(chave.size(), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    chave.render(&img);
    const int y = chave.height() / 2;
    return {img.pixelColor(11, y), img.pixelColor(30, y)};
}

}  // namespace

TEST(ChaveAlternancia, PolegarVerdeADireitaQuandoLigadaVermelhoAEsquerdaQuandoDesligada)
{
    for (const bool ligado : {true, false}) {
        ChaveAlternancia chave;
        chave.definirTextos(QStringLiteral("Online"), QStringLiteral("Offline"));
        chave.setChecked(ligado);
        const auto [esquerda, direita] = coresNasPontas(chave);
        const QColor polegar = ChaveAlternancia::corPolegar(ligado);
        EXPECT_TRUE(corProxima(ligado ? direita : esquerda, polegar)) << "ligado=" << ligado;
        // The opposite end must not match, so a thumb painted on both sides, or on the wrong side,
        // fails.
        EXPECT_FALSE(corProxima(ligado ? esquerda : direita, polegar)) << "ligado=" << ligado;
    }
    EXPECT_NE(ChaveAlternancia::corPolegar(true).green(), ChaveAlternancia::corPolegar(false).green());
}

TEST(ChaveAlternancia, CliqueAlternaSomenteQuandoPermitido)
{
    struct Caso {
        bool alterna;
        bool esperadoAposClique;
    };
    for (const Caso c : {Caso{true, true}, Caso{false, false}}) {
        ChaveAlternancia chave;
        chave.definirAlternaAoClicar(c.alterna);
        QSignalSpy cliques(&chave, &QAbstractButton::clicked);
        chave.click();
        EXPECT_EQ(chave.isChecked(), c.esperadoAposClique) << "alterna=" << c.alterna;
        EXPECT_EQ(cliques.count(), 1);
    }
}
