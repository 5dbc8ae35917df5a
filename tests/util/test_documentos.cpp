// Check digits of the CNPJ and the CPF, on published numbers and on the same numbers
// with one digit changed.

#include "service/data/erros.h"
#include "service/util/xprocs.h"

#include <gtest/gtest.h>

using namespace dravo;

namespace {

// CNPJs published by large Brazilian companies and banks.
const char* const kCnpjsValidos[] = {
    "11222333000181", "33000167000101", "00000000000191", "60701190000104",
    "33592510000154", "47960950000121", "00360305000104", "60746948000112",
};

// CPFs published as examples of the check-digit rule.
const char* const kCpfsValidos[] = {"98765432100", "11144477735", "52998224725"};

QString formatarCnpj(const QString& n)
{
    return QStringLiteral("%1.%2.%3/%4-%5").arg(n.mid(0, 2), n.mid(2, 3), n.mid(5, 3), n.mid(8, 4), n.mid(12, 2));
}

// The number with the digit at position i moved up by one (9 becomes 0).
QString trocarDigito(QString n, qsizetype i)
{
    n[i] = QLatin1Char(static_cast<char>('0' + (n.at(i).unicode() - '0' + 1) % 10));
    return n;
}

}  // namespace

TEST(Documentos, CnpjPublicadosValemNuOuFormatados)
{
    for (const char* c : kCnpjsValidos) {
        const QString n = QString::fromLatin1(c);
        EXPECT_TRUE(ValidaCGC(n)) << c;
        EXPECT_TRUE(ValidaCGC(formatarCnpj(n))) << c;
    }
}

TEST(Documentos, CnpjComUmDigitoTrocadoNaoVale)
{
    for (const char* c : kCnpjsValidos) {
        const QString n = QString::fromLatin1(c);
        for (qsizetype i = 0; i < n.size(); ++i) {
            EXPECT_FALSE(ValidaCGC(trocarDigito(n, i))) << c << " posição " << i;
            EXPECT_FALSE(ValidaCGC(formatarCnpj(trocarDigito(n, i)))) << c << " posição " << i;
        }
    }
}

TEST(Documentos, CnpjSoOsDigitosSaoTestados)
{
    EXPECT_TRUE(ValidaCGC(QStringLiteral("00000000000000")));  // equal digits that satisfy the rule
    EXPECT_FALSE(ValidaCGC(QString()));
    EXPECT_FALSE(ValidaCGC(QStringLiteral("1")));
    EXPECT_TRUE(ValidaCGC(QStringLiteral("11/222-333.0001.81")));  // separators anywhere are skipped
    EXPECT_THROW(ValidaCGC(QStringLiteral("11.222.333/0001X81")), ErroConversao);
    EXPECT_THROW(ValidaCGC(QStringLiteral("11 222 333 0001 81")), ErroConversao);
    EXPECT_FALSE(ValidaCGC(QStringLiteral("112223330001-8X")));  // the digits given are compared as text
}

TEST(Documentos, CpfPublicadosValemEUmDigitoTrocadoNao)
{
    for (const char* c : kCpfsValidos) {
        const QString n = QString::fromLatin1(c);
        EXPECT_TRUE(ValidaCPF(n)) << c;
        for (qsizetype i = 0; i < n.size(); ++i)
            EXPECT_FALSE(ValidaCPF(trocarDigito(n, i))) << c << " posição " << i;
    }
}

TEST(Documentos, CpfSoDigitosNasOnzePrimeirasPosicoes)
{
    struct Caso {
        const char* numero;
        bool valido;
    };
    const Caso casos[] = {
        {"987.654.321-00", false},  // a separator is not a digit
        {"9876543210", false},      // ten characters
        {"", false},
        {"987654321009", true},     // past the eleventh character nothing is read
        {"98765432100X", true},
        {"9876543210X", false},
        {"00000000000", true},      // equal digits that satisfy the rule
    };
    for (const auto& c : casos) {
        bool r = !c.valido;
        EXPECT_NO_THROW(r = ValidaCPF(QString::fromLatin1(c.numero))) << c.numero;
        EXPECT_EQ(r, c.valido) << c.numero;
    }
}
