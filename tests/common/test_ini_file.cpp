/*
 * Exercises IniFile. It loads an INI file once, answers lookups with section and key names
 * compared without regard to case, and on gravar rewrites only the lines whose values were set.
 * The tests pin down what survives a rewrite: comments, blank lines, unknown lines, CRLF endings
 * and a UTF-8 BOM. New keys go to the end of their section and new sections to the end of the
 * file. Latin-1 input comes back as UTF-8. A value or name that would break the line structure
 * makes gravar fail and leaves the file untouched.
 */
#include "apoio.h"

#include "common/ini_file.h"

#include <QDir>

#include <gtest/gtest.h>

namespace dravo {
namespace {

class IniFileTeste : public ::testing::Test {
protected:
    QString caminho() const { return pasta_->filePath(QStringLiteral("DRAVOVEXA.ini")); }

    IniFile carregarTexto(const QByteArray& texto) const
    {
        teste::gravarBytes(caminho(), texto);
        return IniFile::carregar(caminho());
    }

    std::unique_ptr<QTemporaryDir> pasta_ = teste::novaPasta();
    const QString secao_ = QStringLiteral("QAR_DRAVO_VEXA");
};

TEST_F(IniFileTeste, NomesSemDistincaoDeCaixa)
{
    const IniFile ini = carregarTexto("[qar_dravo_vexa]\nBOTAO=1\n  Hora = 07 \nMinuto=30=x\n"
                                      "[Outra]\nhora=99\n");
    EXPECT_TRUE(ini.existe());
    EXPECT_EQ(ini.valor(secao_, QStringLiteral("botao")), QStringLiteral("1"));
    EXPECT_EQ(ini.valor(QStringLiteral("Qar_Dravo_Vexa"), QStringLiteral("HORA")), QStringLiteral("07"));
    // Only the first '=' splits key from value, so the rest of the line, later '=' signs included,
    // is the value.
    EXPECT_EQ(ini.valor(secao_, QStringLiteral("Minuto")), QStringLiteral("30=x"));
    EXPECT_EQ(ini.valor(QStringLiteral("OUTRA"), QStringLiteral("Hora")), QStringLiteral("99"));
    EXPECT_FALSE(ini.valor(secao_, QStringLiteral("enviaEmail")).has_value());
    EXPECT_FALSE(ini.valor(QStringLiteral("Nenhuma"), QStringLiteral("Hora")).has_value());
    // Botao=1 reads as true even though the default passed is false.
    EXPECT_TRUE(ini.lerBool(secao_, QStringLiteral("Botao"), false));
}

TEST_F(IniFileTeste, PrimeiraOcorrenciaVale)
{
    // Duplicate keys and a section repeated in another case. Lookups take the first occurrence,
    // but a key missing there (nova) is still found in the later copy.
    IniFile ini = carregarTexto("[A]\nk=1\nK=2\n[B]\nk=3\n[a]\nk=4\nnova=5\n");
    EXPECT_EQ(ini.valor(QStringLiteral("a"), QStringLiteral("k")), QStringLiteral("1"));
    EXPECT_EQ(ini.valor(QStringLiteral("A"), QStringLiteral("NOVA")), QStringLiteral("5"));
    ini.definir(QStringLiteral("a"), QStringLiteral("K"), QStringLiteral("9"));
    QString erro;
    ASSERT_TRUE(ini.gravar(&erro)) << erro.toStdString();
    // definir rewrites only the first k. K=2 and the later copies of the section keep their bytes.
    EXPECT_EQ(teste::lerBytes(caminho()), "[A]\nk=9\nK=2\n[B]\nk=3\n[a]\nk=4\nnova=5\n");
}

TEST_F(IniFileTeste, GravarPreservaOQueNaoFoiAlterado)
{
    IniFile ini = carregarTexto("; configurações locais\n"
                                "topo=1\n"
                                "\n"
                                "[Avancado]\n"
                                "# não mexer\n"
                                "ChaveCifra1 = 0xA35C\n"
                                "linha sem igual\n"
                                "\n"
                                "[qar_dravo_vexa]\n"
                                "hora=07\n"
                                "Botao=0\n"
                                "\n"
                                "; fim da seção\n"
                                "[Janela]\n"
                                "Largura=800\n");
    // The key keeps its spelling from the file (hora, Botao), and definirBool writes 1 for true.
    ini.definir(secao_, QStringLiteral("Hora"), QStringLiteral("22"));
    ini.definirBool(secao_, QStringLiteral("botao"), true);
    // A new key goes after the last key of its section, before that section's trailing blank line
    // and comment.
    ini.definir(secao_, QStringLiteral("enviaEmail"), QStringLiteral("1"));
    // An empty section name addresses the keys above the first header, so outro=2 lands right
    // after topo=1.
    ini.definir(QString(), QStringLiteral("outro"), QStringLiteral("2"));
    // A section not yet in the file is appended at the end after one blank line.
    ini.definir(QStringLiteral("Nova"), QStringLiteral("x"), QStringLiteral("y"));
    QString erro;
    ASSERT_TRUE(ini.gravar(&erro)) << erro.toStdString();
    EXPECT_EQ(teste::lerBytes(caminho()),
              "; configurações locais\n"
              "topo=1\n"
              "outro=2\n"
              "\n"
              "[Avancado]\n"
              "# não mexer\n"
              "ChaveCifra1 = 0xA35C\n"
              "linha sem igual\n"
              "\n"
              "[qar_dravo_vexa]\n"
              "hora=22\n"
              "Botao=1\n"
              "enviaEmail=1\n"
              "\n"
              "; fim da seção\n"
              "[Janela]\n"
              "Largura=800\n"
              "\n"
              "[Nova]\n"
              "x=y\n");
}

TEST_F(IniFileTeste, FimDeLinhaEBomDoArquivoSaoMantidos)
{
    IniFile ini = carregarTexto("\xEF\xBB\xBF[QAR_DRAVO_VEXA]\r\nHora=07\r\n");
    EXPECT_EQ(ini.valor(secao_, QStringLiteral("Hora")), QStringLiteral("07"));
    ini.definir(secao_, QStringLiteral("Minuto"), QStringLiteral("05"));
    QString erro;
    ASSERT_TRUE(ini.gravar(&erro)) << erro.toStdString();
    // The added line uses the file's CRLF ending, and the BOM stays at the start.
    EXPECT_EQ(teste::lerBytes(caminho()), "\xEF\xBB\xBF[QAR_DRAVO_VEXA]\r\nHora=07\r\nMinuto=05\r\n");
}

TEST_F(IniFileTeste, ArquivoLatin1EReescritoEmUtf8)
{
    // These bytes are not valid UTF-8, so the loader falls back to Latin-1. gravar rewrites the
    // file in UTF-8 even though no value changed.
    IniFile ini = carregarTexto("[Loja]\nNome=Concei\xE7\xE3o\n");
    EXPECT_EQ(ini.valor(QStringLiteral("Loja"), QStringLiteral("Nome")), QStringLiteral("Conceição"));
    QString erro;
    ASSERT_TRUE(ini.gravar(&erro)) << erro.toStdString();
    EXPECT_EQ(teste::lerBytes(caminho()), QStringLiteral("[Loja]\nNome=Conceição\n").toUtf8());
}

TEST_F(IniFileTeste, ArquivoAusenteECriadoAoGravar)
{
    IniFile ini = IniFile::carregar(caminho());
    EXPECT_FALSE(ini.existe());
    // A missing file is not a read error: existe is false and erroLeitura is empty, so lookups
    // give defaults and gravar may create the file.
    EXPECT_TRUE(ini.erroLeitura().isEmpty());
    EXPECT_FALSE(ini.valor(secao_, QStringLiteral("Hora")).has_value());
    EXPECT_TRUE(ini.lerBool(secao_, QStringLiteral("Botao"), true));

    ini.definir(secao_, QStringLiteral("Hora"), QStringLiteral("08"));
    ini.definirBool(secao_, QStringLiteral("IniAutomatico"), false);
    QString erro;
    ASSERT_TRUE(ini.gravar(&erro)) << erro.toStdString();
    EXPECT_TRUE(ini.existe());
    // The new file holds only the section and the keys that were set, in the order they were set.
    EXPECT_EQ(teste::lerBytes(caminho()), "[QAR_DRAVO_VEXA]\nHora=08\nIniAutomatico=0\n");
    EXPECT_EQ(IniFile::carregar(caminho()).valor(secao_, QStringLiteral("hora")), QStringLiteral("08"));
}

TEST_F(IniFileTeste, LeituraDeBooleanos)
{
    struct Caso { const char* texto; std::optional<bool> esperado; };  // nothing: the default
    // Integers count as true when nonzero (2 and -1 are true, 00 is false), and true/false are
    // accepted in any case. Empty text, words and 1.0 fall back to the default. Each case is
    // checked with both defaults, so a fallback cannot pass by chance.
    const Caso casos[] = {{"1", true}, {"0", false}, {"true", true}, {"FALSE", false}, {"True", true},
                          {"2", true}, {"-1", true}, {"00", false}, {"", std::nullopt},
                          {"talvez", std::nullopt}, {"1.0", std::nullopt}};
    for (const Caso& c : casos) {
        const IniFile ini = carregarTexto(QByteArray("[S]\nk=") + c.texto + "\n");
        for (bool padrao : {false, true}) {
            EXPECT_EQ(ini.lerBool(QStringLiteral("s"), QStringLiteral("K"), padrao), c.esperado.value_or(padrao))
                << c.texto << " padrão " << padrao;
        }
    }
}

TEST_F(IniFileTeste, RecusaNomesEValoresQueQuebramLinhas)
{
    const QByteArray original = "[S]\nk=1\n";
    struct Caso { const char* nome; QString secao; QString chave; QString valor; };
    const Caso casos[] = {
        {"valor com quebra", QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("1\n[Outra]")},
        {"valor com CR", QStringLiteral("S"), QStringLiteral("n"), QStringLiteral("a\rb")},
        {"chave com igual", QStringLiteral("S"), QStringLiteral("a=b"), QStringLiteral("1")},
        {"chave comentário", QStringLiteral("S"), QStringLiteral(";x"), QStringLiteral("1")},
        {"chave vazia", QStringLiteral("S"), QStringLiteral(" "), QStringLiteral("1")},
        {"seção com colchete", QStringLiteral("A]B"), QStringLiteral("k"), QStringLiteral("1")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        IniFile ini = carregarTexto(original);
        ini.definir(c.secao, c.chave, c.valor);
        QString erro;
        EXPECT_FALSE(ini.gravar(&erro));
        EXPECT_FALSE(erro.isEmpty());
        // The failed write leaves the original bytes in place, so validation happens before
        // anything is written.
        EXPECT_EQ(teste::lerBytes(caminho()), original);
    }
}

TEST_F(IniFileTeste, ArquivoIlegivelNaoESobrescrito)
{
    // A folder at the file's path exists but cannot be read, so existe is true and erroLeitura is
    // set. gravar then refuses instead of replacing contents it never read.
    ASSERT_TRUE(QDir(pasta_->path()).mkdir(QStringLiteral("DRAVOVEXA.ini")));
    IniFile ini = IniFile::carregar(caminho());
    EXPECT_TRUE(ini.existe());
    EXPECT_FALSE(ini.erroLeitura().isEmpty());
    ini.definir(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("1"));
    QString erro;
    EXPECT_FALSE(ini.gravar(&erro));
    EXPECT_FALSE(erro.isEmpty());
}

}  // namespace
}  // namespace dravo
