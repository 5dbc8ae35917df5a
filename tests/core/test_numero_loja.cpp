// The two store numbers are not interchangeable: a routine that takes the back office's
// refuses the point of sale's (and a bare integer) at compile time, and both bind as
// the integer the tables hold.

#include "service/core/numero_loja.h"

#include <gtest/gtest.h>

#include <type_traits>

using namespace dravo;

static_assert(!std::is_convertible_v<LojaVexa, LojaPraxal>);
static_assert(!std::is_convertible_v<LojaPraxal, LojaVexa>);
static_assert(!std::is_convertible_v<int, LojaPraxal>);
static_assert(!std::is_convertible_v<int, LojaVexa>);
static_assert(!std::is_convertible_v<LojaPraxal, int>);

TEST(NumeroLoja, LigaComoInteiroEDizSeFoiIdentificada)
{
    const LojaPraxal retaguarda(12);
    const LojaVexa frente(7);
    EXPECT_EQ(QVariant(retaguarda), QVariant(12));
    EXPECT_EQ(QVariant(frente).toInt(), 7);
    EXPECT_EQ(retaguarda.texto(), QStringLiteral("12"));
    EXPECT_TRUE(retaguarda.definida());
    EXPECT_FALSE(LojaPraxal().definida());
    EXPECT_EQ(LojaPraxal(12), retaguarda);
    EXPECT_NE(LojaPraxal(13), retaguarda);
}
