// Texts filled, trimmed and cut; digits taken out; the CPF laid into its mask.

#include "service/util/xprocs.h"

#include <gtest/gtest.h>

using namespace dravo;

namespace {

// The literals are read as UTF-8, so the non-ASCII cases (½, Arabic-Indic digits) reach the
// functions as single characters.
QString t(const char* s) { return QString::fromUtf8(s); }

}  // namespace

TEST(Textos, PreenchimentoAEsquerdaNuncaCorta)
{
    struct Caso {
        QString obtido;
        const char* esperado;
    };
    // In every pad case, a text already as long as the width is returned whole, never cut. A width
    // of 0 or below behaves the same way.
    const Caso casos[] = {
        {strPadZeroL(t("  12 "), 6), "000012"},         // trimmed first
        {strPadZeroL(t("123456"), 3), "123456"},
        {strPadZeroL(t(""), 3), "000"},
        {strPadChL(t("9876543"), QLatin1Char('0'), 6), "9876543"},
        {strPadChL(t("7"), QLatin1Char('*'), 3), "**7"},
        {strPadChL(t("7"), QLatin1Char('0'), 0), "7"},
        {strPadChL(t("7"), QLatin1Char('0'), -4), "7"},
        {strPadL(t(" 5"), 4), "   5"},                  // not trimmed
        {StrZeroLeft(t("7"), 3), "007"},
        {StrZeroLeft(t("12345"), 3), "12345"},
        {StrZeroLeft(t(" 7"), 3), "0 7"},
        {intZero(7, 3), "007"},
        {intZero(1234, 3), "1234"},
        {intZero(0, 6), "000000"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(c.obtido, t(c.esperado));
}

TEST(Textos, AparaSoOCaracterPedido)
{
    EXPECT_EQ(strTrim(t("  a b  ")), t("a b"));
    EXPECT_EQ(strTrim(t("\t a \n")), t("\t a \n"));  // only character 32
    // A text made only of spaces trims to an empty QString.
    EXPECT_EQ(strTrim(t("     ")), QString());
    EXPECT_EQ(strTrimChL(t("000120"), QLatin1Char('0')), t("120"));
    // strTrimChR removes only trailing copies of the character, so "000120" loses just its final
    // 0.
    EXPECT_EQ(strTrimChR(t("000120"), QLatin1Char('0')), t("00012"));
    EXPECT_EQ(strTrimChL(t("0000"), QLatin1Char('0')), QString());
    EXPECT_EQ(strTrimChR(t("x"), QLatin1Char('0')), t("x"));
}

TEST(Textos, DigitosSubstituicaoEExclusao)
{
    EXPECT_EQ(SoNumero(t("98.765-4/X")), t("987654"));
    EXPECT_EQ(SoNumero(t("")), QString());
    // ½ and the Arabic-Indic digits are numeric in Unicode but are still dropped.
    EXPECT_EQ(SoNumero(t("R$ ½ ١٢ 3")), t("3"));  // only the ASCII digits

    EXPECT_EQ(strReplace(t("1.234,56"), QLatin1Char('.'), QString()), t("1234,56"));
    // The replacement may be longer than the character it replaces: each '-' becomes "--".
    EXPECT_EQ(strReplace(t("a-b-c"), QLatin1Char('-'), t("--")), t("a--b--c"));
    EXPECT_EQ(strReplace(t("abc"), QLatin1Char('x'), t("y")), t("abc"));

    QString s = t("SELECT X, X FROM T");
    strDelete(s, t("X, "));
    EXPECT_EQ(s, t("SELECT X FROM T"));  // the first occurrence only
    strDelete(s, t("absent"));
    EXPECT_EQ(s, t("SELECT X FROM T"));
    // Deleting an empty text leaves s unchanged.
    strDelete(s, QString());
    EXPECT_EQ(s, t("SELECT X FROM T"));

    // strCutLast drops exactly one final character, whatever it is; an empty text stays empty.
    EXPECT_EQ(strCutLast(t("1,2,")), t("1,2"));
    EXPECT_EQ(strCutLast(t("")), QString());
}

TEST(Textos, FormataCPF)
{
    struct Caso {
        const char* entrada;
        const char* esperado;
    };
    // From these cases: a text of seven characters or fewer, or a blank one, gives an empty
    // result. A longer text is trimmed, filled with spaces on the left to eleven characters and
    // laid into 999.999.999-99. Anything past the eleventh character is ignored.
    const Caso casos[] = {
        {"98765432100", "987.654.321-00"},
        {"9876543", ""},           // seven characters
        {"   ", ""},                // blank
        {"", ""},
        {"987654321", "  9.876.543-21"},  // filled with spaces on the left
        {"    1234", "   .   . 12-34"},   // more than seven characters before trimming
        {"98765432100123", "987.654.321-00"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(FormataCPF(t(c.entrada)), t(c.esperado)) << c.entrada;
}

TEST(Textos, IifDevolveORamoEscolhido)
{
    EXPECT_EQ(iif(true, t("S"), t("N")), t("S"));
    EXPECT_EQ(iif(false, 1, 2), 2);
    // The explicit template argument makes both branches QVariant, so they may hold different
    // content types.
    EXPECT_EQ(iif<QVariant>(false, QVariant(1), QVariant(t("x"))), QVariant(t("x")));
}
