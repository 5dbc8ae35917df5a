/*
 * Runs the vizir command-line tool as a child process inside a fresh temporary folder, then checks
 * its exit code, its output and the VIZIR.XML it writes. Each file is read back through
 * VizirRecord::carregar, the same reader the service uses. rodar feeds standard input, closes it,
 * waits, and returns the exit code with both output streams decoded as UTF-8. The tests cover
 * these commands: definir, ler, listar, criar and senha-email. They also cover password fields
 * read only from standard input, cipher keys taken from an ini file, and exit codes, where 1 means
 * an argument error and 2 means a file that is missing, invalid or cannot be created.
 */
#include "apoio.h"

#include "common/advanced_settings.h"
#include "common/cipher.h"
#include "common/mail_settings.h"
#include "common/vizir_record.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace dravo {
namespace {

// The result of one run. codigo stays -1 when the process failed to start or did not end normally,
// so a following ASSERT_EQ against 0 also fails.
struct Execucao {
    int codigo = -1;
    QString saida;
    QString erros;
};

class FerramentaVizir : public ::testing::Test {
protected:
    // Path of VIZIR.XML inside the test's own folder. The file does not exist until a command
    // creates it, and CodigosDeSaida relies on that.
    QString arquivo() const { return pasta_->filePath(QStringLiteral("VIZIR.XML")); }

    // Blocks for up to 10 s to start and 20 s to finish. A gtest failure is recorded in either
    // case, and the empty Execucao is returned.
    Execucao rodar(const QStringList& argumentos, const QByteArray& entrada = {}) const
    {
        QProcess processo;
        processo.setWorkingDirectory(pasta_->path());
        processo.start(QStringLiteral(VIZIR_EXE), argumentos);
        Execucao r;
        if (!processo.waitForStarted(10000)) {
            ADD_FAILURE() << "vizir não iniciou: " << processo.errorString().toStdString();
            return r;
        }
        // Closing the write channel right after writing gives the tool end-of-input after exactly
        // these bytes. An empty entrada therefore means "no line at all", which the tool must
        // refuse.
        processo.write(entrada);
        processo.closeWriteChannel();
        if (!processo.waitForFinished(20000) || processo.exitStatus() != QProcess::NormalExit) {
            ADD_FAILURE() << "vizir não terminou normalmente";
            // Killing and waiting keeps the QProcess from being destroyed while the child still
            // runs.
            processo.kill();
            processo.waitForFinished();
            return r;
        }
        // The exit code is read only after a normal exit, because after a crash it carries no
        // meaning.
        r.codigo = processo.exitCode();
        r.saida = QString::fromUtf8(processo.readAllStandardOutput());
        r.erros = QString::fromUtf8(processo.readAllStandardError());
        return r;
    }

    VizirRecord registro() const
    {
        // EXPECT rather than ASSERT lets registro() be used inside expressions. A failed load is
        // still reported with the reader's detail text.
        VizirErro erro = VizirErro::Nenhum;
        QString detalhe;
        VizirRecord r = VizirRecord::carregar(arquivo(), &erro, &detalhe);
        EXPECT_EQ(erro, VizirErro::Nenhum) << detalhe.toStdString();
        return r;
    }

    teste::ChavesPadrao chaves_;
    // Each test gets its own folder, which is removed when the fixture is destroyed, so files
    // never leak between tests.
    std::unique_ptr<QTemporaryDir> pasta_ = teste::novaPasta();
};

TEST_F(FerramentaVizir, DefinirLerEListar)
{
    // Three spellings name a field: CAMPO_01, a bare number such as 5, and lowercase campo_22. All
    // of them map to the index used by valor(n).
    Execucao r = rodar({QStringLiteral("definir"), arquivo(), QStringLiteral("CAMPO_01"), QStringLiteral("LOCALHOST")});
    ASSERT_EQ(r.codigo, 0) << r.erros.toStdString();
    r = rodar({QStringLiteral("definir"), arquivo(), QStringLiteral("5"), QStringLiteral("C:\\Dados\\Ação.fdb")});
    ASSERT_EQ(r.codigo, 0) << r.erros.toStdString();
    // A value that starts with '-' after "--".
    r = rodar({QStringLiteral("definir"), QStringLiteral("--"), arquivo(), QStringLiteral("campo_22"), QStringLiteral("-7")});
    ASSERT_EQ(r.codigo, 0) << r.erros.toStdString();

    // The service's reader sees the same values.
    const VizirRecord lido = registro();
    EXPECT_EQ(lido.valor(1), QStringLiteral("LOCALHOST"));
    // bruto() holds the stored form of the value, which must equal what Decrypt1 yields for the
    // plain text.
    EXPECT_EQ(lido.bruto(1), Decrypt1(QStringLiteral("LOCALHOST")));
    EXPECT_EQ(lido.valor(5), QStringLiteral("C:\\Dados\\Ação.fdb"));
    EXPECT_EQ(lido.valor(22), QStringLiteral("-7"));

    // A zero-padded number "05" is also accepted. The value is printed followed by a single
    // newline.
    r = rodar({QStringLiteral("ler"), arquivo(), QStringLiteral("05")});
    EXPECT_EQ(r.codigo, 0);
    EXPECT_EQ(r.saida, QStringLiteral("C:\\Dados\\Ação.fdb\n"));

    r = rodar({QStringLiteral("listar"), arquivo()});
    EXPECT_EQ(r.codigo, 0);
    // listar prints only the fields that have been set, in field order, with names normalized to
    // CAMPO_ plus two digits.
    EXPECT_EQ(r.saida, QStringLiteral("CAMPO_01=LOCALHOST\nCAMPO_05=C:\\Dados\\Ação.fdb\nCAMPO_22=-7\n"));
}

TEST_F(FerramentaVizir, SenhaPelaEntradaPadraoNuncaAparece)
{
    // The characters &, <, > and ç check both XML escaping and UTF-8 handling of a secret that
    // must never show up in the output.
    const QString segredo = QStringLiteral("s3cr&t<ç>");
    struct Caso { const char* nome; QByteArray entrada; };
    // Only the first line of input is taken, and a trailing LF or CRLF is stripped, so every case
    // stores exactly the same secret.
    const Caso casos[] = {
        {"LF", segredo.toUtf8() + "\n"},
        {"CRLF", segredo.toUtf8() + "\r\n"},
        {"sem quebra final", segredo.toUtf8()},
        {"só a primeira linha", segredo.toUtf8() + "\noutra linha\n"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The value "-" tells definir to read the value from standard input.
        const Execucao r = rodar({QStringLiteral("definir"), arquivo(), QStringLiteral("CAMPO_14"), QStringLiteral("-")}, c.entrada);
        ASSERT_EQ(r.codigo, 0) << r.erros.toStdString();
        EXPECT_FALSE(r.saida.contains(segredo));
        EXPECT_FALSE(r.erros.contains(segredo));
        EXPECT_EQ(registro().valor(14), segredo);
    }
    // Nor is it in the file in the clear.
    EXPECT_FALSE(teste::lerBytes(arquivo()).contains(segredo.toUtf8()));

    Execucao r = rodar({QStringLiteral("ler"), arquivo(), QStringLiteral("14")});
    EXPECT_EQ(r.codigo, 0);
    // Password fields are masked by ler. A password field that was never set prints "(vazia)" and
    // still exits with 0.
    EXPECT_EQ(r.saida, QStringLiteral("******** (definida)\n"));
    r = rodar({QStringLiteral("ler"), arquivo(), QStringLiteral("CAMPO_48")});
    EXPECT_EQ(r.codigo, 0);
    EXPECT_EQ(r.saida, QStringLiteral("(vazia)\n"));
    r = rodar({QStringLiteral("listar"), arquivo()});
    EXPECT_EQ(r.codigo, 0);
    // Only CAMPO_14 is listed, because it is the only field this test has set.
    EXPECT_EQ(r.saida, QStringLiteral("CAMPO_14=******** (definida)\n"));

    // An empty line sets an empty password; no line at all is refused.
    r = rodar({QStringLiteral("definir"), arquivo(), QStringLiteral("14"), QStringLiteral("-")}, "\n");
    EXPECT_EQ(r.codigo, 0);
    EXPECT_EQ(registro().valor(14), QString());
    // Empty input, with no line at all, is refused with exit 1. An empty line, by contrast, stores
    // an empty value.
    r = rodar({QStringLiteral("definir"), arquivo(), QStringLiteral("64"), QStringLiteral("-")}, "");
    EXPECT_EQ(r.codigo, 1);
}

TEST_F(FerramentaVizir, RecusaSenhaNaLinhaDeComando)
{
    // Fields 9, 14, 48 and 64 refuse a value given on the command line, under every spelling. The
    // error text must not echo the value, and no file may be created.
    for (const char* campo : {"CAMPO_09", "14", "campo_48", "64"}) {
        SCOPED_TRACE(campo);
        const Execucao r = rodar({QStringLiteral("definir"), arquivo(), QLatin1String(campo), QStringLiteral("segredo")});
        EXPECT_EQ(r.codigo, 1);
        EXPECT_FALSE(r.erros.isEmpty());
        EXPECT_FALSE(r.erros.contains(QStringLiteral("segredo")));
        EXPECT_FALSE(QFileInfo::exists(arquivo()));
    }
}

TEST_F(FerramentaVizir, ChavesDoIniAoLadoDoArquivo)
{
    // An ini file named dravovexa.ini beside the target supplies ChaveCifra1 in [Avancado], and
    // definir uses that key.
    teste::gravarBytes(pasta_->filePath(QStringLiteral("dravovexa.ini")), "[Avancado]\nChaveCifra1=0xC300\n");
    Execucao r = rodar({QStringLiteral("definir"), arquivo(), QStringLiteral("1"), QStringLiteral("ABC")});
    ASSERT_EQ(r.codigo, 0) << r.erros.toStdString();
    EXPECT_EQ(registro().bruto(1), cifraCaracteres(QStringLiteral("ABC"), 0xC300));
    r = rodar({QStringLiteral("ler"), arquivo(), QStringLiteral("1")});
    EXPECT_EQ(r.saida, QStringLiteral("ABC\n"));

    // --ini wins over the file beside it.
    const QString outro = pasta_->filePath(QStringLiteral("outro.ini"));
    // The section and key are written here in other letter cases, so the tool must match them
    // case-insensitively. Passing this file through --ini also takes priority over the ini beside
    // the target.
    teste::gravarBytes(outro, "[AVANCADO]\nchavecifra1=0x3C00\n");
    r = rodar({QStringLiteral("--ini"), outro, QStringLiteral("definir"), arquivo(), QStringLiteral("1"), QStringLiteral("ABC")});
    ASSERT_EQ(r.codigo, 0) << r.erros.toStdString();
    EXPECT_EQ(registro().bruto(1), cifraCaracteres(QStringLiteral("ABC"), 0x3C00));
}

TEST_F(FerramentaVizir, SenhaEmailCifradaNoIniSemAparecer)
{
    // The € sign and the space also check that non-Latin-1 characters survive the cipher and the
    // ini round trip.
    const QString segredo = QStringLiteral("Smtp-ç€-Segredo 9");
    const QString iniAtual = pasta_->filePath(QStringLiteral("DRAVOVEXA.ini"));
    teste::gravarBytes(iniAtual, "[Email]\nHost=smtp.loja.teste\n");
    // Another file with its own cipher key, through --ini (created when missing).
    const QString outro = pasta_->filePath(QStringLiteral("outro.ini"));
    teste::gravarBytes(outro, "[Avancado]\nChaveCifra1=0x5A00\n");
    // novo.ini does not exist yet, and the tool must create it.
    const QString novo = pasta_->filePath(QStringLiteral("novo.ini"));

    struct Caso { const char* nome; QStringList argumentos; QString ini; };
    // --ini is accepted both before the command and after it as --ini=path. The output must name
    // the file that was written.
    const Caso casos[] = {
        {"DRAVOVEXA.ini da pasta atual", {QStringLiteral("senha-email")}, iniAtual},
        {"--ini com chave própria", {QStringLiteral("--ini"), outro, QStringLiteral("senha-email")}, outro},
        {"--ini inexistente", {QStringLiteral("senha-email"), QStringLiteral("--ini=") + novo}, novo},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const Execucao r = rodar(c.argumentos, segredo.toUtf8() + "\n");
        ASSERT_EQ(r.codigo, 0) << r.erros.toStdString();
        EXPECT_TRUE(r.saida.contains(c.ini)) << r.saida.toStdString();
        EXPECT_FALSE(r.saida.contains(segredo));
        EXPECT_FALSE(r.erros.contains(segredo));
        EXPECT_FALSE(teste::lerBytes(c.ini).contains(segredo.toUtf8()));
        // Read back as the service does: the keys of the same file in force.
        ConfiguracaoAvancada::ler(c.ini).aplicarChaves();
        EXPECT_EQ(ConfiguracaoCorreio::ler(c.ini).senha, segredo);
        definirChavesCifra(kChaveCifra1Padrao, kChaveCifra2Padrao);
    }
    EXPECT_EQ(ConfiguracaoCorreio::ler(iniAtual).host, QStringLiteral("smtp.loja.teste"));

    // No line on standard input, or an argument too many: refused, nothing written.
    const QByteArray antes = teste::lerBytes(iniAtual);
    // Both refusals exit with 1 and leave the ini byte-for-byte unchanged. One refusal has no
    // input line, the other passes the secret as an extra argument.
    EXPECT_EQ(rodar({QStringLiteral("senha-email")}, "").codigo, 1);
    EXPECT_EQ(rodar({QStringLiteral("senha-email"), segredo}, segredo.toUtf8()).codigo, 1);
    EXPECT_EQ(teste::lerBytes(iniAtual), antes);
    EXPECT_TRUE(rodar({QStringLiteral("--help")}).saida.contains(QStringLiteral("senha-email")));
}

TEST_F(FerramentaVizir, CriarNaoSobrescreveSemForcar)
{
    // criar writes an empty record, equal to a default-constructed VizirRecord.
    Execucao r = rodar({QStringLiteral("criar"), arquivo()});
    ASSERT_EQ(r.codigo, 0) << r.erros.toStdString();
    EXPECT_EQ(registro(), VizirRecord());
    r = rodar({QStringLiteral("definir"), arquivo(), QStringLiteral("1"), QStringLiteral("x")});
    ASSERT_EQ(r.codigo, 0);

    r = rodar({QStringLiteral("criar"), arquivo()});
    // A second criar on an existing file exits with 2 and keeps field 1. Only --forcar overwrites
    // the file, again with an empty record.
    EXPECT_EQ(r.codigo, 2);
    EXPECT_EQ(registro().valor(1), QStringLiteral("x"));
    r = rodar({QStringLiteral("criar"), arquivo(), QStringLiteral("--forcar")});
    EXPECT_EQ(r.codigo, 0);
    EXPECT_EQ(registro(), VizirRecord());
}

TEST_F(FerramentaVizir, CodigosDeSaida)
{
    teste::gravarBytes(pasta_->filePath(QStringLiteral("lixo.xml")), "não é xml");
    const QString f = arquivo();
    const QString lixo = pasta_->filePath(QStringLiteral("lixo.xml"));
    struct Caso { const char* nome; QStringList argumentos; int codigo; };
    // The expected codes follow a pattern. Code 1 covers bad commands, option and argument counts,
    // field 81, a CAMPO_07 value of 21 characters, and the € sign in field 2, which the cipher
    // cannot keep. Code 2 covers a missing or invalid file, a missing --ini file and a missing
    // folder.
    const Caso casos[] = {
        {"sem argumentos", {}, 1},
        {"comando desconhecido", {QStringLiteral("apagar"), f}, 1},
        {"argumentos a menos", {QStringLiteral("ler"), f}, 1},
        {"argumentos a mais", {QStringLiteral("listar"), f, QStringLiteral("1")}, 1},
        {"opção desconhecida", {QStringLiteral("--x"), QStringLiteral("listar"), f}, 1},
        {"--forcar fora de criar", {QStringLiteral("listar"), f, QStringLiteral("--forcar")}, 1},
        {"campo fora da faixa", {QStringLiteral("definir"), f, QStringLiteral("81"), QStringLiteral("a")}, 1},
        {"campo inválido", {QStringLiteral("ler"), f, QStringLiteral("CAMPO_X")}, 1},
        {"CAMPO_07 longo", {QStringLiteral("definir"), f, QStringLiteral("7"), QString(21, u'a')}, 1},
        {"valor que a cifra não preserva", {QStringLiteral("definir"), f, QStringLiteral("2"), QStringLiteral("€")}, 1},
        {"ler sem arquivo", {QStringLiteral("ler"), f, QStringLiteral("1")}, 2},
        {"listar sem arquivo", {QStringLiteral("listar"), f}, 2},
        {"ler arquivo inválido", {QStringLiteral("ler"), lixo, QStringLiteral("1")}, 2},
        {"definir em arquivo inválido", {QStringLiteral("definir"), lixo, QStringLiteral("1"), QStringLiteral("a")}, 2},
        {"--ini ausente", {QStringLiteral("--ini"), pasta_->filePath(QStringLiteral("x.ini")), QStringLiteral("criar"), f}, 2},
        {"pasta inexistente", {QStringLiteral("criar"), pasta_->filePath(QStringLiteral("nao/VIZIR.XML"))}, 2},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const Execucao r = rodar(c.argumentos);
        EXPECT_EQ(r.codigo, c.codigo) << r.erros.toStdString();
        EXPECT_FALSE(r.erros.isEmpty());
        // No failing case may create VIZIR.XML. After the loop, the invalid file must still hold
        // its original bytes.
        EXPECT_FALSE(QFileInfo::exists(f));
    }
    EXPECT_EQ(teste::lerBytes(lixo), "não é xml");

    const Execucao ajuda = rodar({QStringLiteral("--help")});
    EXPECT_EQ(ajuda.codigo, 0);
    // The help text documents reading a value from standard input through the "-" argument.
    EXPECT_TRUE(ajuda.saida.contains(QStringLiteral("definir ARQUIVO CAMPO -")));
}

}  // namespace
}  // namespace dravo
