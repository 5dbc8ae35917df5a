/*
 * Tests the character cipher. Decrypt1 and Decrypt2 behave as cifraCaracteres with the first and
 * the second key in force. Each character keeps only its low byte, which is XOR-ed with a mask
 * taken from the key's high byte, so applying the same variant twice gives back the text. The
 * fixture restores the default keys after each test because definirChavesCifra changes state that
 * later calls read.
 */
#include "apoio.h"

#include "common/cipher.h"

#include <gtest/gtest.h>

namespace dravo {
namespace {

class Cifra : public ::testing::Test {
protected:
    teste::ChavesPadrao chaves_;
};

QString todosOsBytes()
{
    QString texto;
    // Every code from 0 to 255, so the round trip covers each byte value, NUL and control codes
    // included.
    for (int c = 0; c < 256; ++c)
        texto += QChar(c);
    return texto;
}

// Values worked out by hand: mask 0xA3 (variant 1) and 0xB7 (variant 2), XOR-ed with
// each character's code.
TEST_F(Cifra, ValoresConhecidosComAsChavesPadrao)
{
    EXPECT_EQ(Decrypt1(QStringLiteral("SYSDBA")), QString::fromLatin1("\xF0\xFA\xF0\xE7\xE1\xE2"));
    EXPECT_EQ(Decrypt1(QStringLiteral("3050")), QString::fromLatin1("\x90\x93\x96\x93"));
    EXPECT_EQ(Decrypt2(QStringLiteral("01/02")), QString::fromLatin1("\x87\x86\x98\x87\x85"));
    // And back.
    EXPECT_EQ(Decrypt1(QString::fromLatin1("\xF0\xFA\xF0\xE7\xE1\xE2")), QStringLiteral("SYSDBA"));
}

TEST_F(Cifra, IdaEVoltaDevolvemOTexto)
{
    const QString textos[] = {
        QStringLiteral("LOCALHOST"),
        QStringLiteral("C:\\Dados\\RETAGUARDA.FDB"),
        QStringLiteral("Açúcar & Cia. <ltda> \"filial\""),
        todosOsBytes(),
    };
    for (const QString& texto : textos) {
        for (auto* cifra : {&Decrypt1, &Decrypt2}) {
            const QString cifrado = cifra(texto);
            EXPECT_EQ(cifrado.size(), texto.size());
            // With a nonzero mask every character changes, so the scrambled text can never equal
            // the plain one.
            EXPECT_NE(cifrado, texto);
            EXPECT_EQ(cifra(cifrado), texto);
        }
    }
    // The two variants use different keys.
    EXPECT_NE(Decrypt1(QStringLiteral("abc")), Decrypt2(QStringLiteral("abc")));
}

TEST_F(Cifra, TextoVazioFicaVazio)
{
    EXPECT_TRUE(Decrypt1(QString()).isEmpty());
    EXPECT_TRUE(Decrypt2(QStringLiteral("")).isEmpty());
}

TEST_F(Cifra, ByteAltoDoCaractereEDescartado)
{
    // U+20AC and U+0141 keep only their low bytes 0xAC and 0x41.
    EXPECT_EQ(cifraCaracteres(QString(QChar(0x20AC)), 0xA35C), QString(QChar(0xAC ^ 0xA3)));
    EXPECT_EQ(cifraCaracteres(QString(QChar(0x0141)), 0xA35C), cifraCaracteres(QStringLiteral("A"), 0xA35C));
    // Two passes do not bring U+20AC back, because the first pass already dropped its high byte.
    EXPECT_EQ(Decrypt1(Decrypt1(QString(QChar(0x20AC)))), QString(QChar(0xAC)));
}

TEST_F(Cifra, SoOByteAltoDaChaveConta)
{
    const QString texto = todosOsBytes();
    // Keys 0xA300 and 0xA3FF differ only in the low byte and give the same output. Changing the
    // high byte to 0xA2 changes the output.
    EXPECT_EQ(cifraCaracteres(texto, 0xA300), cifraCaracteres(texto, 0xA3FF));
    EXPECT_NE(cifraCaracteres(texto, 0xA300), cifraCaracteres(texto, 0xA200));
}

TEST_F(Cifra, MascaraZeroDeixaOTextoComoEsta)
{
    // Not even the high bytes are dropped.
    const QString texto = QStringLiteral("senha €Ł") + todosOsBytes();
    EXPECT_EQ(cifraCaracteres(texto, 0x00FF), texto);
    definirChavesCifra(0x0012, 0x0000);
    EXPECT_EQ(Decrypt1(texto), texto);
    EXPECT_EQ(Decrypt2(texto), texto);
}

TEST_F(Cifra, ChavesEmVigorValemParaAsDuasVariantes)
{
    definirChavesCifra(0x5A00, 0x0F00);
    EXPECT_EQ(chaveCifra1(), 0x5A00);
    EXPECT_EQ(chaveCifra2(), 0x0F00);
    EXPECT_EQ(Decrypt1(QStringLiteral("A")), QString(QChar(0x41 ^ 0x5A)));
    EXPECT_EQ(Decrypt2(QStringLiteral("A")), QString(QChar(0x41 ^ 0x0F)));
}

}  // namespace
}  // namespace dravo
