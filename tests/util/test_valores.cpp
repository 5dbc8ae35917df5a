// Amounts: powers, rounding in extended precision, cutting, the ICMS of an amount.
//
// Expected values follow from the rules: fltRound adds (or takes) a half to P·10^d in
// extended precision and cuts, so a decimal whose double lies below the half goes down
// (the double of 2.675 is 2.67499999999999982236431605997495353221893310546875).

#include "service/util/xprocs.h"

#include <cmath>

#include <gtest/gtest.h>

using namespace dravo;

TEST(Valores, PotenciasInteiras)
{
    EXPECT_EQ(intPow(10, 0), 1);
    EXPECT_EQ(intPow(2, 10), 1024);
    EXPECT_EQ(intPow(-3, 3), -27);
    EXPECT_EQ(intPow(7, -2), 1);  // no multiplication at all
    EXPECT_EQ(intPow10(4), 10000);
    EXPECT_EQ(intPow10(12), 1000000000000LL);
}

TEST(Valores, ZeroComTolerancia)
{
    EXPECT_TRUE(fltEqualZero(0.0));
    EXPECT_TRUE(fltEqualZero(1e-8));
    EXPECT_TRUE(fltEqualZero(-1e-8));
    EXPECT_FALSE(fltEqualZero(1.1e-8));
    EXPECT_FALSE(fltEqualZero(-0.01));
}

TEST(Valores, ArredondamentoMeioParaLongeDoZeroEmPrecisaoEstendida)
{
    struct Caso {
        int casas;
        double valor;
        double esperado;
    };
    const Caso casos[] = {
        // Halves that binary holds exactly go away from zero.
        {2, 2.125, 2.13},
        {2, -2.125, -2.13},
        {2, 0.125, 0.13},
        {0, 2.5, 3},
        {0, -2.5, -3},
        {0, -0.5, -1},
        // Doubles below the half go down: in plain double arithmetic P·100 rounds up to
        // the half (267.5, 111.5, 1.5, 104.5, 9999999.5) and these would come out a cent up.
        {2, 2.675, 2.67},
        {2, -2.675, -2.67},
        {2, 1.115, 1.11},
        {2, 0.015, 0.01},
        {2, -0.015, -0.01},
        {2, 1.045, 1.04},
        {2, 99999.995, 99999.99},
        {2, 1.005, 1.00},
        {2, 10.075, 10.07},
        // The largest double below 0.5: adding a half in double arithmetic gives 1.
        {0, 0.49999999999999994, 0},
        // Doubles above the half go up.
        {2, 1.135, 1.14},
        {2, 2.345, 2.35},
        {2, 123456.785, 123456.79},
        // Other places.
        {3, 12.0006, 12.001},
        {1, 0.25, 0.3},
        {4, 1.00005, 1.0001},
        {2, 1234.5678, 1234.57},
        {2, -1234.5678, -1234.57},
    };
    for (const auto& c : casos)
        EXPECT_EQ(fltRound(c.casas, c.valor), c.esperado) << c.casas << " casas de " << c.valor;
    EXPECT_EQ(fltRound(2.675), 2.67);  // two places by default
}

TEST(Valores, ArredondamentoProximoDeZeroEExatamenteZero)
{
    for (const double v : {0.000000001, -0.000000001, -0.004, 0.0, -0.0}) {
        const double r = fltRound(2, v);
        EXPECT_EQ(r, 0.0) << v;
        EXPECT_FALSE(std::signbit(r)) << v;  // +0, never -0
    }
}

TEST(Valores, MoedaTemQuatroCasas)
{
    EXPECT_EQ(Moeda::deDouble(1.2399).dezMilesimos, 12399);
    EXPECT_EQ(Moeda::deDouble(28.999999999999996).dezMilesimos, 290000);  // 0.29 * 100 as a double
    EXPECT_EQ(Moeda::deDouble(-1.23456).dezMilesimos, -12346);
    EXPECT_EQ(Moeda::deDouble(0.00015).dezMilesimos, 1);  // its double is below 0.00015
    EXPECT_EQ(Moeda::deDouble(0.00025).dezMilesimos, 3);  // its double is above 0.00025
    EXPECT_EQ(Moeda{12399}.paraDouble(), 1.2399);
}

TEST(Valores, TruncaFracCortaSemArredondar)
{
    struct Caso {
        qint16 casas;
        qint64 valor;     // ten-thousandths
        qint64 esperado;  // ten-thousandths
    };
    const Caso casos[] = {
        {2, 12399, 12300},   // 1.2399 -> 1.23
        {2, -12399, -12300},
        {2, 99, 0},          // 0.0099 -> 0.00
        {2, 12300, 12300},
        {3, 12346, 12340},
        {1, 59999, 59000},   // 5.9999 -> 5.9
        {0, 59999, 50000},   // 5.9999 -> 5
        {-2, 59999, 50000},  // no places: the unit
        {4, 12399, 12399},
        {6, 12399, 12399},
    };
    for (const auto& c : casos)
        EXPECT_EQ(TruncaFrac(c.casas, Moeda{c.valor}).dezMilesimos, c.esperado) << c.casas << " " << c.valor;
}

TEST(Valores, CalculaICMS)
{
    struct Caso {
        qint16 tipo;
        bool perc, trunca;
        double reducao, aliquota, valor;
        double esperado;
        const char* porque;
    };
    const Caso casos[] = {
        {1, false, false, 0, 18, 100, 0, "situation 1 is not taxed"},
        {3, false, true, 0, 18, 100, 0, "situation 3 is not taxed"},
        {4, true, false, 0, 18, 100, 0, "situation 4 is not taxed"},
        {0, false, false, 0, 18, 100, 18.00, "18 % of 100"},
        {0, true, false, 0, 18, 500, 18, "the rate itself"},
        {2, true, false, 33.33, 18, 0, 12.00, "rate 0.6667 * 18 = 12.0006 -> 12.001 -> 12.00"},
        {2, false, false, 33.33, 18, 100, 12.00, "12.001 % of 100 = 12.001, rounded"},
        {2, false, true, 33.33, 18, 100, 12.00, "12.001, cut"},
        {2, false, false, 61.11, 18, 100, 7.00, "rate 0.3889 * 18 = 7.0002 -> 7.000"},
        {2, false, false, 41.67, 12, 100, 7.00, "rate 0.5833 * 12 = 6.9996 -> 7.000"},
        {0, false, true, 0, 7, 10.10, 0.70, "0.707 cut"},
        {0, false, false, 0, 7, 10.10, 0.71, "0.707 rounded"},
        {0, false, true, 0, 7, -10.10, -0.70, "a return: cut towards zero"},
        {0, false, false, 0, 7, -10.10, -0.71, "a return: rounded away from zero"},
        {0, false, true, 0, 29, 100, 29.00, "0.29 * 100 is 28.999999999999996 as a double: to 4 places first"},
        {0, false, true, 0, 57, 100, 57.00, "0.57 * 100 is 56.99999999999999 as a double"},
        {0, false, true, 0, 4, 7.25, 0.29, "0.29 lies below 0.29 as a double: to 4 places before cutting"},
        {0, false, true, 0, 4, 0.75, 0.03, "0.03 lies below 0.03 as a double: to 4 places before cutting"},
        {0, false, false, 0, 12, 9.99, 1.20, "1.1988 rounded"},
        {0, false, true, 0, 12, 9.99, 1.19, "1.1988 cut"},
        {0, false, false, 0, 17, 1234.56, 209.88, "209.8752 rounded"},
        {0, false, true, 0, 17, 1234.56, 209.87, "209.8752 cut"},
        {0, false, false, 0, 12, 57.25, 6.87, "6.87 exactly"},
        {0, false, false, 0, 18, 2.25, 0.41, "0.405: its double lies above the half"},
        {0, false, false, 0, 25, 0.18, 0.04, "0.045: its double lies below the half"},
        {0, false, false, 0, 4, 26.125, 1.04, "1.045: its double lies below the half"},
        {0, false, false, 0, 18, 14.25, 2.56, "2.565: its double lies below the half"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(CalculaICMS(c.tipo, c.perc, c.trunca, c.reducao, c.aliquota, c.valor), c.esperado) << c.porque;
}
