/*
 * Tests VizirRecord, a record of numbered fields kept as a single-row DATAPACKET XML file.
 * definirValor stores a field scrambled with the first cipher key and valor unscrambles it, while
 * definirBruto and bruto work on the stored form directly. Before writing, gravar checks every
 * stored value against its field's width and against what XML can hold. It then writes UTF-8 with
 * the full metadata through an atomic replace. carregar also reads older Latin-1 files, tells
 * NaoEncontrado from Ilegivel, and in the failures tested here returns an empty record.
 */
#include "apoio.h"

#include "common/arquivo_local.h"
#include "common/cipher.h"
#include "common/vizir_record.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace dravo {
namespace {

class VizirRecordTeste : public ::testing::Test {
protected:
    QString arquivo(const QString& nome = QStringLiteral("VIZIR.XML")) const { return pasta_->filePath(nome); }

    VizirRecord carregar(const QString& caminho, VizirErro esperado = VizirErro::Nenhum) const
    {
        // Seeded with an error and some text, so a successful load must clear both. detalhe must
        // be non-empty exactly when an error is expected.
        VizirErro erro = VizirErro::Ilegivel;  // must be reset on success
        QString detalhe = QStringLiteral("sujo");
        VizirRecord registro = VizirRecord::carregar(caminho, &erro, &detalhe);
        EXPECT_EQ(erro, esperado) << detalhe.toStdString();
        EXPECT_EQ(detalhe.isEmpty(), esperado == VizirErro::Nenhum) << detalhe.toStdString();
        return registro;
    }

    teste::ChavesPadrao chaves_;
    std::unique_ptr<QTemporaryDir> pasta_ = teste::novaPasta();
};

// A file as the older tools write it: no encoding declaration, one byte per character.
QByteArray pacote(const QByteArray& declaracao, const QByteArray& linhas)
{
    // The metadata lists only two fields, yet these files load, so the reader does not need a
    // FIELD entry for every field.
    return declaracao
        + "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
          "<FIELD attrname=\"CAMPO_01\" fieldtype=\"string\" WIDTH=\"255\"/>"
          "<FIELD attrname=\"CAMPO_13\" fieldtype=\"string\" WIDTH=\"255\"/>"
          "</FIELDS><PARAMS/></METADATA><ROWDATA>"
        + linhas + "</ROWDATA></DATAPACKET>\r\n";
}

TEST(VizirCampos, NomesLargurasENumeros)
{
    struct Caso { int campo; const char* nome; int largura; };
    // Field 7 is the only one here narrower than 255. Numbers outside 1..80 give an empty name and
    // a width of 0.
    for (const Caso& c : {Caso{1, "CAMPO_01", 255}, Caso{7, "CAMPO_07", 20}, Caso{14, "CAMPO_14", 255},
                          Caso{80, "CAMPO_80", 255}, Caso{0, "", 0}, Caso{81, "", 0}, Caso{-1, "", 0}}) {
        EXPECT_EQ(VizirRecord::nomeCampo(c.campo), QLatin1String(c.nome)) << c.campo;
        EXPECT_EQ(VizirRecord::largura(c.campo), c.largura) << c.campo;
    }
    struct Nome { const char* texto; int campo; };
    // numeroCampo accepts either the name or the bare number, in any case and with surrounding
    // spaces. It returns 0 for anything malformed or outside 1..80.
    for (const Nome& n : {Nome{"CAMPO_05", 5}, Nome{"campo_5", 5}, Nome{"5", 5}, Nome{" 07 ", 7},
                          Nome{"80", 80}, Nome{"CAMPO_80", 80}, Nome{"81", 0}, Nome{"0", 0},
                          Nome{"CAMPO_", 0}, Nome{"CAMPO_5x", 0}, Nome{"-5", 0}, Nome{"", 0}}) {
        EXPECT_EQ(VizirRecord::numeroCampo(QLatin1String(n.texto)), n.campo) << n.texto;
    }
    for (int campo = 1; campo <= VizirRecord::kTotalCampos; ++campo)
        EXPECT_EQ(VizirRecord::campoSenha(campo), campo == 9 || campo == 14 || campo == 48 || campo == 64);
}

TEST_F(VizirRecordTeste, ValorPassaPelaCifra)
{
    VizirRecord registro;
    registro.definirValor(13, QStringLiteral("SYSDBA"));
    EXPECT_EQ(registro.bruto(13), QString::fromLatin1("\xF0\xFA\xF0\xE7\xE1\xE2"));
    EXPECT_EQ(registro.valor(13), QStringLiteral("SYSDBA"));
    registro.definirValor(0, QStringLiteral("x"));
    registro.definirValor(81, QStringLiteral("x"));
    // Field numbers 0 and 81 are ignored, so the record still equals one holding only field 13.
    EXPECT_EQ(registro, [] { VizirRecord r; r.definirValor(13, QStringLiteral("SYSDBA")); return r; }());
}

TEST_F(VizirRecordTeste, GravaELeDeVolta)
{
    VizirRecord registro;
    registro.definirValor(1, QStringLiteral("LOCALHOST"));
    registro.definirValor(5, QStringLiteral("C:\\Dados\\RETAGUARDA.FDB"));
    registro.definirValor(7, QString(20, u'x'));
    registro.definirValor(14, QStringLiteral("s&<n>h\"a'"));
    registro.definirValor(45, QStringLiteral("Ação São João 3050"));
    // Clear characters that scramble to tab, line feed and carriage return: a reader
    // turns those into spaces unless the writer escapes them.
    registro.definirValor(46, QStringLiteral("ª©®"));
    registro.definirValor(80, QString(255, u'z'));
    // Every stored character XML can hold.
    QString todos = QStringLiteral("\t\n\r");
    for (int c = 0x20; c < 0x100; ++c)
        todos += QChar(c);
    // Stored through definirBruto, which skips the cipher, so the writer must escape every byte
    // value, the three XML-legal controls included.
    registro.definirBruto(60, todos);
    // Characters above U+00FF, a surrogate pair included, are accepted in raw form and survive the
    // UTF-8 file.
    registro.definirBruto(61, QStringLiteral("fora do byte: €\U0001F600"));

    QString erro;
    ASSERT_TRUE(registro.gravar(arquivo(), &erro)) << erro.toStdString();
    const VizirRecord lido = carregar(arquivo());
    EXPECT_EQ(lido, registro);
    EXPECT_EQ(lido.bruto(46), QStringLiteral("\t\n\r"));
    EXPECT_EQ(lido.valor(14), QStringLiteral("s&<n>h\"a'"));
    EXPECT_EQ(lido.valor(2), QString());

    // Written as UTF-8 with the full metadata.
    const QByteArray bytes = teste::lerBytes(arquivo());
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"));
    // The metadata has one FIELD for each of the kTotalCampos fields, each with its own width.
    EXPECT_EQ(bytes.count("<FIELD attrname=\"CAMPO_"), VizirRecord::kTotalCampos);
    EXPECT_TRUE(bytes.contains("<FIELD attrname=\"CAMPO_07\" fieldtype=\"string\" WIDTH=\"20\"/>"));
    EXPECT_TRUE(bytes.contains("<FIELD attrname=\"CAMPO_80\" fieldtype=\"string\" WIDTH=\"255\"/>"));
}

TEST_F(VizirRecordTeste, RegravacaoSubstituiEPreservaPermissoes)
{
    VizirRecord registro;
    registro.definirValor(1, QStringLiteral("primeiro"));
    QString erro;
    ASSERT_TRUE(registro.gravar(arquivo(), &erro)) << erro.toStdString();
    // A new file is not readable by everyone.
    EXPECT_FALSE(QFileInfo(arquivo()).permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther));

    const auto escolhidas = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                          | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // These permissions differ from the ones a new file gets, so finding them after the rewrite
    // shows that gravar keeps the existing file's mode.
    ASSERT_TRUE(QFile::setPermissions(arquivo(), escolhidas));
    registro.definirValor(1, QStringLiteral("segundo"));
    ASSERT_TRUE(registro.gravar(arquivo(), &erro)) << erro.toStdString();
    EXPECT_EQ(carregar(arquivo()).valor(1), QStringLiteral("segundo"));
    EXPECT_EQ(QFileInfo(arquivo()).permissions(), escolhidas);
    // Nothing left behind by the atomic write.
    EXPECT_EQ(QDir(pasta_->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("VIZIR.XML")});
}

TEST_F(VizirRecordTeste, GravacaoRecusaValoresQueNaoCabem)
{
    struct Caso { const char* nome; int campo; QString bruto; bool aceito; };
    const Caso casos[] = {
        {"CAMPO_07 com 20", 7, QString(20, u'a'), true},
        {"CAMPO_07 com 21", 7, QString(21, u'a'), false},
        {"CAMPO_01 com 255", 1, QString(255, u'a'), true},
        {"CAMPO_01 com 256", 1, QString(256, u'a'), false},
        {"caractere de controle", 5, QStringLiteral("a\x01z"), false},
        {"NUL", 5, QString(QChar(0)), false},
        {"surrogate solto", 5, QString(QChar(0xD800)), false},
        {"U+FFFE", 5, QString(QChar(0xFFFE)), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case writes to its own path named after the case, so each existence check sees only
        // that case's write.
        const QString caminho = arquivo(QString::fromLatin1(c.nome));
        VizirRecord registro;
        registro.definirBruto(c.campo, c.bruto);
        // problemaBruto and gravar must agree. A refused record leaves no file, and its error
        // names the field.
        EXPECT_EQ(VizirRecord::problemaBruto(c.campo, c.bruto).isEmpty(), c.aceito);
        QString erro;
        EXPECT_EQ(registro.gravar(caminho, &erro), c.aceito);
        EXPECT_EQ(QFileInfo::exists(caminho), c.aceito);
        if (!c.aceito) {
            EXPECT_TRUE(erro.contains(VizirRecord::nomeCampo(c.campo))) << erro.toStdString();
        }
    }
}

TEST_F(VizirRecordTeste, ValorClaroQueNaoSobreviveACifraERecusado)
{
    // 'º' scrambles to 0x19, which XML cannot hold; '€' loses its high byte.
    EXPECT_FALSE(VizirRecord::problemaValor(5, QStringLiteral("Nº 10")).isEmpty());
    EXPECT_FALSE(VizirRecord::problemaValor(5, QStringLiteral("10 €")).isEmpty());
    EXPECT_TRUE(VizirRecord::problemaValor(5, QStringLiteral("Conceição 10")).isEmpty());
    // Width is counted in characters: 21 is one over CAMPO_07's limit.
    EXPECT_FALSE(VizirRecord::problemaValor(7, QString(21, u'a')).isEmpty());
    // For a password the message does not point at the character.
    EXPECT_TRUE(VizirRecord::problemaValor(5, QStringLiteral("Nº")).contains(QStringLiteral("posição")));
    EXPECT_FALSE(VizirRecord::problemaValor(14, QStringLiteral("Nº")).contains(QStringLiteral("posição")));

    VizirRecord registro;
    // The record accepts the value in memory. It is gravar that refuses, naming CAMPO_14 and
    // leaving no file behind.
    registro.definirValor(14, QStringLiteral("Nº"));
    QString erro;
    EXPECT_FALSE(registro.gravar(arquivo(), &erro));
    EXPECT_TRUE(erro.contains(QStringLiteral("CAMPO_14")));
    EXPECT_FALSE(QFileInfo::exists(arquivo()));
}

TEST_F(VizirRecordTeste, LeCodigosDePaginaEReferencias)
{
    const QByteArray semEncoding = "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n";
    const QByteArray sysdbaLatin1 = "\xF0\xFA\xF0\xE7\xE1\xE2";  // "SYSDBA" scrambled
    struct Caso { const char* nome; QByteArray bytes; QString bruto13; };
    // Without a declaration or BOM the bytes are read as Latin-1, and a declared encoding wins
    // even over bytes that are valid UTF-8. A BOM means UTF-8. Character references and the five
    // predefined entities are decoded, and a literal newline inside an attribute becomes a space,
    // as XML attribute normalization requires.
    const Caso casos[] = {
        {"Latin-1 sem declaração de encoding",
         pacote(semEncoding, "<ROW RowState=\"4\" CAMPO_13=\"" + sysdbaLatin1 + "\"/>"),
         QString::fromLatin1(sysdbaLatin1)},
        {"UTF-8 declarado",
         pacote("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n",
                "<ROW CAMPO_13=\"" + QString::fromLatin1(sysdbaLatin1).toUtf8() + "\"/>"),
         QString::fromLatin1(sysdbaLatin1)},
        {"UTF-8 com BOM e sem declaração",
         "\xEF\xBB\xBF" + pacote({}, "<ROW CAMPO_13=\"\xC3\xB0\xC3\xA9\"/>"), QStringLiteral("ðé")},
        {"ISO-8859-1 declarado com bytes que também seriam UTF-8",
         pacote("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "<ROW CAMPO_13=\"\xC3\xA9\"/>"),
         QStringLiteral("Ã©")},
        {"referências de caractere e entidades",
         pacote(semEncoding, "<ROW CAMPO_13=\"&#240;&#xFA;&#240;&#231;&#225;&#226;&#9;&amp;&lt;&gt;&quot;&apos;\"/>"),
         QString::fromLatin1(sysdbaLatin1) + QStringLiteral("\t&<>\"'")},
        {"quebra de linha literal vira espaço",
         pacote(semEncoding, "<ROW CAMPO_13=\"a\nb\"/>"), QStringLiteral("a b")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        teste::gravarBytes(arquivo(), c.bytes);
        const VizirRecord lido = carregar(arquivo());
        EXPECT_EQ(lido.bruto(13), c.bruto13);
        // Fields absent from the row read as empty.
        EXPECT_EQ(lido.bruto(1), QString());
    }
}

TEST_F(VizirRecordTeste, ArquivoDasFerramentasAntigas)
{
    // LOCALHOST and SYSDBA scrambled byte for byte, attributes out of order, an extra
    // attribute, and a second row that must be ignored.
    teste::gravarBytes(arquivo(), pacote("<?xml version=\"1.0\" standalone=\"yes\"?>  \r\n",
                                         "<ROW RowState=\"4\" CAMPO_13=\"\xF0\xFA\xF0\xE7\xE1\xE2\" "
                                         "CAMPO_01=\"\xEF\xEC\xE0\xE2\xEF\xEB\xEC\xF0\xF7\" "
                                         "CAMPO_03=\"\x93\"/><ROW CAMPO_01=\"\xE2\"/>"));
    const VizirRecord lido = carregar(arquivo());
    EXPECT_EQ(lido.valor(1), QStringLiteral("LOCALHOST"));
    EXPECT_EQ(lido.valor(3), QStringLiteral("0"));
    EXPECT_EQ(lido.valor(13), QStringLiteral("SYSDBA"));
    // Fields missing from the only row that counts stay empty, a password field included.
    for (int campo : {2, 4, 14, 80})
        EXPECT_TRUE(lido.valor(campo).isEmpty()) << campo;
}

TEST_F(VizirRecordTeste, RecusaArquivosQueNaoSaoUmRegistro)
{
    VizirRecord valido;
    valido.definirValor(1, QStringLiteral("LOCALHOST"));
    valido.definirValor(80, QStringLiteral("fim"));
    QString erro;
    ASSERT_TRUE(valido.gravar(arquivo(QStringLiteral("valido.xml")), &erro));
    const QByteArray completo = teste::lerBytes(arquivo(QStringLiteral("valido.xml")));
    // A minimal header with no encoding, so only the structure that follows decides each case.
    const QByteArray cabecalho = "<?xml version=\"1.0\"?>";

    struct Caso { const char* nome; QByteArray bytes; };
    // Every truncation point, non-XML bytes, a wrong root, a missing METADATA, ROWDATA or ROW, a
    // ROW elsewhere, a repeated attribute and an undefined entity must all fail as Ilegivel with
    // an empty record instead of giving partial data.
    const Caso casos[] = {
        {"vazio", ""},
        {"só espaços", " \r\n\t"},
        {"cortado no meio", completo.left(completo.size() * 6 / 10)},
        {"cortado depois da linha", completo.left(completo.indexOf("</ROWDATA>"))},
        {"cortado antes do fim", completo.left(completo.indexOf("</DATAPACKET>"))},
        {"lixo", "isto não é XML \x01\x02\xFF"},
        {"binário", QByteArray(64, '\0')},
        {"outro elemento principal", cabecalho + "<CONFIG><ROWDATA><ROW CAMPO_01=\"a\"/></ROWDATA></CONFIG>"},
        {"sem METADATA", cabecalho + "<DATAPACKET><ROWDATA><ROW CAMPO_01=\"a\"/></ROWDATA></DATAPACKET>"},
        {"sem ROWDATA", cabecalho + "<DATAPACKET><METADATA/></DATAPACKET>"},
        {"sem ROW", cabecalho + "<DATAPACKET><METADATA/><ROWDATA></ROWDATA></DATAPACKET>"},
        {"ROW fora de ROWDATA", cabecalho + "<DATAPACKET><METADATA><ROW CAMPO_01=\"a\"/></METADATA><ROWDATA/></DATAPACKET>"},
        {"atributo repetido", cabecalho + "<DATAPACKET><METADATA/><ROWDATA><ROW CAMPO_01=\"a\" CAMPO_01=\"b\"/></ROWDATA></DATAPACKET>"},
        {"entidade desconhecida", cabecalho + "<DATAPACKET><METADATA/><ROWDATA><ROW CAMPO_01=\"&senha;\"/></ROWDATA></DATAPACKET>"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        teste::gravarBytes(arquivo(), c.bytes);
        EXPECT_EQ(carregar(arquivo(), VizirErro::Ilegivel), VizirRecord());
    }

    // Sanity check of the cases above: the untouched file is read.
    EXPECT_EQ(carregar(arquivo(QStringLiteral("valido.xml"))), valido);

    // A missing file is NaoEncontrado, while a folder at the path exists but cannot be read, so it
    // is Ilegivel.
    EXPECT_EQ(carregar(arquivo(QStringLiteral("nao-existe.xml")), VizirErro::NaoEncontrado), VizirRecord());
    ASSERT_TRUE(QDir(pasta_->path()).mkdir(QStringLiteral("pasta.xml")));
    carregar(arquivo(QStringLiteral("pasta.xml")), VizirErro::Ilegivel);
    // The caller may not want the details.
    VizirErro tipo = VizirErro::Nenhum;
    // detalhe is optional, so a load that passes only the error pointer must still report the kind
    // of failure.
    VizirRecord::carregar(arquivo(QStringLiteral("nao-existe.xml")), &tipo);
    EXPECT_EQ(tipo, VizirErro::NaoEncontrado);
}

TEST_F(VizirRecordTeste, ArquivoAoLadoDoExecutavelIgnoraCaixa)
{
    const QString dir = pasta_->path();
    EXPECT_EQ(arquivoNaPasta(dir, QStringLiteral("VIZIR.XML")), dir + QStringLiteral("/VIZIR.XML"));
    teste::gravarBytes(dir + QStringLiteral("/Vizir.xml"), "x");
    // When no exact-case file exists, arquivoNaPasta returns the existing file whose name differs
    // only in case. Otherwise it returns the exact-case path, and that holds too when no file is
    // there at all.
    EXPECT_EQ(arquivoNaPasta(dir, QStringLiteral("VIZIR.XML")), dir + QStringLiteral("/Vizir.xml"));
    teste::gravarBytes(dir + QStringLiteral("/VIZIR.XML"), "x");
    EXPECT_EQ(arquivoNaPasta(dir, QStringLiteral("VIZIR.XML")), dir + QStringLiteral("/VIZIR.XML"));

    const QString exe = QCoreApplication::applicationDirPath();
    ASSERT_FALSE(exe.isEmpty());
    EXPECT_EQ(QFileInfo(VizirRecord::caminhoPadrao()).absolutePath(), exe);
    // The name is compared in upper case, so any casing of VIZIR.XML passes.
    EXPECT_EQ(QFileInfo(VizirRecord::caminhoPadrao()).fileName().toUpper(), QStringLiteral("VIZIR.XML"));
}

}  // namespace
}  // namespace dravo
