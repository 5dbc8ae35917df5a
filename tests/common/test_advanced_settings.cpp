/*
 * Checks how ConfiguracaoAvancada and ConfiguracaoMonitoramento read the INI file. They fall back
 * to defaults when the file or the section is missing, match names without regard to case, and
 * accept only some forms of the two cipher keys, the metrics port and the Firebird charset. Each
 * rejected value gives its default plus one warning. Every test writes its file into its own
 * scratch folder and reads it back, and ChavesPadrao stops key changes, such as the one
 * aplicarChaves makes, from leaking into later tests.
 */
#include "apoio.h"

#include "common/advanced_settings.h"
#include "common/cipher.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace dravo {
namespace {

class ConfiguracaoAvancadaTeste : public ::testing::Test {
protected:
    QString caminho() const { return pasta_->filePath(QStringLiteral("DRAVOVEXA.ini")); }

    ConfiguracaoAvancada lerTexto(const QByteArray& texto, QStringList* avisos = nullptr) const
    {
        teste::gravarBytes(caminho(), texto);
        return ConfiguracaoAvancada::ler(caminho(), avisos);
    }

    // Declared before the folder, so the default keys are in force before any read and are
    // restored only after the folder is gone.
    teste::ChavesPadrao chaves_;
    std::unique_ptr<QTemporaryDir> pasta_ = teste::novaPasta();
};

TEST_F(ConfiguracaoAvancadaTeste, PadroesQuandoFaltaArquivoOuSecao)
{
    const ConfiguracaoAvancada esperado{kChaveCifra1Padrao, kChaveCifra2Padrao, QStringLiteral("UTF8")};
    EXPECT_EQ(ConfiguracaoAvancada::padrao(), esperado);
    QStringList avisos;
    EXPECT_EQ(ConfiguracaoAvancada::ler(caminho(), &avisos), esperado);
    // A file that has only some other section still gives the defaults. The same warning list
    // collects the output of both reads, so it must stay empty across them.
    EXPECT_EQ(lerTexto("[QAR_DRAVO_VEXA]\nHora=07\n", &avisos), esperado);
    EXPECT_TRUE(avisos.isEmpty()) << avisos.join(u'\n').toStdString();
}

TEST_F(ConfiguracaoAvancadaTeste, ValoresDoArquivo)
{
    // Section and key names match in any case, spaces around '=' are trimmed, and both 0x-prefixed
    // hex and plain decimal are accepted.
    const ConfiguracaoAvancada lida =
        lerTexto("[avancado]\nchavecifra1=0x5A00\nCHAVECIFRA2 = 4660\nCharsetFirebird=WIN1252\n");
    EXPECT_EQ(lida, (ConfiguracaoAvancada{0x5A00, 4660, QStringLiteral("WIN1252")}));

    lida.aplicarChaves();
    EXPECT_EQ(chaveCifra1(), 0x5A00);
    EXPECT_EQ(chaveCifra2(), 4660);
}

TEST_F(ConfiguracaoAvancadaTeste, ChavesValidasEInvalidas)
{
    struct Caso { const char* texto; std::optional<quint16> esperado; };  // nothing: default and a warning
    // Values that do not fit 16 bits, signs, exponents, trailing letters and inner spaces are all
    // refused whole; none is read in part.
    const Caso casos[] = {
        {"0x1234", 0x1234}, {"0XABCD", 0xABCD}, {"0xff", 0x00FF}, {"65535", 0xFFFF}, {"0", 0},
        {"41820", 41820}, {"65536", std::nullopt}, {"0x10000", std::nullopt}, {"-1", std::nullopt},
        {"abc", std::nullopt}, {"", std::nullopt}, {"0x", std::nullopt}, {"12a", std::nullopt},
        {"0x12 34", std::nullopt}, {"1e3", std::nullopt},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        QStringList avisos;
        const ConfiguracaoAvancada lida = lerTexto(
            QByteArray("[Avancado]\nChaveCifra1=") + c.texto + "\nChaveCifra2=" + c.texto + "\n", &avisos);
        EXPECT_EQ(lida.chaveCifra1, c.esperado.value_or(kChaveCifra1Padrao));
        EXPECT_EQ(lida.chaveCifra2, c.esperado.value_or(kChaveCifra2Padrao));
        // Both keys get the same text, so a rejected value gives exactly two warnings, one for
        // each key.
        EXPECT_EQ(avisos.size(), c.esperado ? 0 : 2);
    }
}

TEST_F(ConfiguracaoAvancadaTeste, PortaDasMetricas)
{
    struct Caso { const char* texto; quint16 porta; bool aviso; };
    const Caso casos[] = {
        {nullptr, 0, false}, {"9464", 9464, false}, {" 9464 ", 9464, false}, {"0", 0, false}, {"65535", 65535, false},
        {"65536", 0, true}, {"-1", 0, true}, {"abc", 0, true}, {"", 0, true}, {"9464x", 0, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto ? c.texto : "(ausente)");
        // A null text writes a file with no Monitoramento section, where a missing port means 0
        // with no warning. An empty value, by contrast, gives a warning.
        teste::gravarBytes(caminho(), c.texto ? QByteArray("[Monitoramento]\nPortaMetricas=") + c.texto + "\n"
                                              : QByteArray("[Avancado]\nChaveCifra1=1\n"));
        QStringList avisos;
        EXPECT_EQ(ConfiguracaoMonitoramento::ler(caminho(), &avisos).portaMetricas, c.porta);
        EXPECT_EQ(avisos.size(), c.aviso ? 1 : 0);
    }
}

TEST_F(ConfiguracaoAvancadaTeste, CharsetSoAceitaIdentificador)
{
    struct Caso { const char* texto; const char* esperado; };
    const Caso casos[] = {
        {"ISO8859_1", "ISO8859_1"}, {"utf8", "utf8"}, {"UTF-8", "UTF8"}, {"UTF8;role=x", "UTF8"},
        {"WIN 1252", "UTF8"}, {"", "UTF8"}, {"'NONE'", "UTF8"},
    };
    for (const Caso& c : casos) {
        QStringList avisos;
        const ConfiguracaoAvancada lida =
            lerTexto(QByteArray("[Avancado]\nCharsetFirebird=") + c.texto + "\n", &avisos);
        EXPECT_EQ(lida.charsetFirebird, QLatin1String(c.esperado)) << c.texto;
        EXPECT_EQ(lida.chaveCifra1, kChaveCifra1Padrao);
        // A warning is expected exactly when the result differs from the input, that is, when the
        // value was replaced by UTF8. Accepted identifiers keep their case, so utf8 stays lower
        // case.
        EXPECT_EQ(avisos.isEmpty(), qstrcmp(c.texto, c.esperado) == 0) << c.texto;
    }
}

TEST_F(ConfiguracaoAvancadaTeste, CaminhoPadraoAoLadoDoExecutavel)
{
    const QFileInfo info(ConfiguracaoAvancada::caminhoIniPadrao());
    EXPECT_EQ(info.absolutePath(), QCoreApplication::applicationDirPath());
    EXPECT_EQ(info.fileName().toUpper(), QStringLiteral("DRAVOVEXA.INI"));
}

}  // namespace
}  // namespace dravo
