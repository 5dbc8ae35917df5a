/*
 * Tests ConfiguracaoCorreio, which reads the Email section of the same INI file into SMTP
 * settings. Each value is validated, and a bad one falls back to its default with a warning that
 * starts with the section name. The password is stored as hex digits of its UTF-8 bytes scrambled
 * with the first key in force. gravarSenha rewrites that key in an existing file and keeps the
 * other sections and comments. decifrarSenha gives an empty string for stored text that is not
 * well-formed hex or does not decode to UTF-8, and the warnings and errors checked here never
 * contain a password.
 */
#include "apoio.h"

#include "common/cipher.h"
#include "common/mail_settings.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace dravo {
namespace {

using Seguranca = ConfiguracaoCorreio::Seguranca;

class ConfiguracaoCorreioTeste : public ::testing::Test {
protected:
    QString caminho() const { return pasta_->filePath(QStringLiteral("DRAVOVEXA.ini")); }

    ConfiguracaoCorreio lerTexto(const QByteArray& texto, QStringList* avisos) const
    {
        teste::gravarBytes(caminho(), texto);
        return ConfiguracaoCorreio::ler(caminho(), avisos);
    }

    teste::ChavesPadrao chaves_;
    std::unique_ptr<QTemporaryDir> pasta_ = teste::novaPasta();
};

TEST_F(ConfiguracaoCorreioTeste, SemArquivoOuSecaoNaoConfigurado)
{
    QStringList avisos;
    for (const ConfiguracaoCorreio& c : {ConfiguracaoCorreio::ler(caminho(), &avisos),
                                         lerTexto("[QAR_DRAVO_VEXA]\nenviaEmail=1\n", &avisos)}) {
        EXPECT_FALSE(c.configurado());
        EXPECT_EQ(c.porta, 465);
        EXPECT_EQ(c.seguranca, Seguranca::TlsImplicito);
        EXPECT_TRUE(c.destinatarios.isEmpty());
        EXPECT_TRUE(c.senha.isEmpty());
        EXPECT_EQ(c.tempoConexaoS, 30);
        EXPECT_EQ(c.tempoTotalS, 120);
    }
    EXPECT_TRUE(avisos.isEmpty()) << avisos.join(u'\n').toStdString();
}

TEST_F(ConfiguracaoCorreioTeste, SecaoCompleta)
{
    QStringList avisos;
    const QByteArray senha = ConfiguracaoCorreio::cifrarSenha(QStringLiteral("s3gr3d0")).toLatin1();
    // The Host in another section must not be picked up. The Email section is found whatever the
    // case of its name, with CRLF endings and surrounding spaces trimmed.
    const ConfiguracaoCorreio c = lerTexto("[QAR_DRAVO_VEXA]\nHost=nao.este\n"
                                           "[email]\r\n"
                                           "host = smtp.loja.teste \r\n"
                                           "PORTA=2525\r\n"
                                           "Seguranca=starttls\r\n"
                                           "Remetente=analises@loja.teste\r\n"
                                           "ResponderPara=respostas@loja.teste\r\n"
                                           "Destinatarios= suporte1@loja.teste ;;suporte2@loja.teste; \r\n"
                                           "Usuario=login\r\n"
                                           "Senha=" + senha + "\r\n"
                                           "ArquivoCA=/etc/dravo/ca.pem\r\n"
                                           "TempoConexao=7\r\n"
                                           "TempoTotal=45\r\n",
                                           &avisos);
    EXPECT_TRUE(avisos.isEmpty()) << avisos.join(u'\n').toStdString();
    EXPECT_TRUE(c.configurado());
    EXPECT_EQ(c.host, QStringLiteral("smtp.loja.teste"));
    EXPECT_EQ(c.porta, 2525);
    EXPECT_EQ(c.seguranca, Seguranca::StartTls);
    EXPECT_EQ(c.remetente, QStringLiteral("analises@loja.teste"));
    EXPECT_EQ(c.responderParaEfetivo(), QStringLiteral("respostas@loja.teste"));
    // Recipients are split on ';', and empty entries and spaces are dropped without a warning.
    EXPECT_EQ(c.destinatarios, (QStringList{QStringLiteral("suporte1@loja.teste"), QStringLiteral("suporte2@loja.teste")}));
    EXPECT_EQ(c.usuarioEfetivo(), QStringLiteral("login"));
    EXPECT_EQ(c.senha, QStringLiteral("s3gr3d0"));
    EXPECT_EQ(c.arquivoCA, QStringLiteral("/etc/dravo/ca.pem"));
    EXPECT_EQ(c.tempoConexaoS, 7);
    EXPECT_EQ(c.tempoTotalS, 45);

    // Empty user and reply-to: the sender.
    const ConfiguracaoCorreio d = lerTexto("[Email]\nHost=h\nRemetente=a@b.teste\nUsuario=\nResponderPara=\n", &avisos);
    EXPECT_EQ(d.usuarioEfetivo(), QStringLiteral("a@b.teste"));
    EXPECT_EQ(d.responderParaEfetivo(), QStringLiteral("a@b.teste"));
    EXPECT_TRUE(avisos.isEmpty()) << avisos.join(u'\n').toStdString();
}

TEST_F(ConfiguracaoCorreioTeste, ValoresInvalidosDaoPadraoEAviso)
{
    struct Caso {
        const char* linhas;
        int porta;
        Seguranca seguranca;
        int tempoConexao;
        int tempoTotal;
        QStringList destinatarios;
        QString remetente;
        int avisos;
    };
    const QStringList dois{QStringLiteral("a@b.teste"), QStringLiteral("c@d.teste")};
    // Empty values count as missing and give no warning. With STARTTLS the default port becomes
    // 587, even when Porta is invalid. Ports must be 1..65535, and an unknown Seguranca warns and
    // keeps implicit TLS. TempoTotal=1 is accepted, while TempoConexao=0 and TempoTotal=3601 are
    // not. Each bad address is dropped with its own warning, but ',' as the separator rejects the
    // whole list with a single warning. A display name in Remetente is refused.
    const Caso casos[] = {
        {"Porta=\nSeguranca=\nTempoConexao=\n", 465, Seguranca::TlsImplicito, 30, 120, {}, {}, 0},
        {"Seguranca=STARTTLS\n", 587, Seguranca::StartTls, 30, 120, {}, {}, 0},
        {"Seguranca=STARTTLS\nPorta=abc\n", 587, Seguranca::StartTls, 30, 120, {}, {}, 1},
        {"Porta=0\n", 465, Seguranca::TlsImplicito, 30, 120, {}, {}, 1},
        {"Porta=65536\n", 465, Seguranca::TlsImplicito, 30, 120, {}, {}, 1},
        {"Porta=-25\n", 465, Seguranca::TlsImplicito, 30, 120, {}, {}, 1},
        {"Porta=25 0\n", 465, Seguranca::TlsImplicito, 30, 120, {}, {}, 1},
        {"Porta=65535\n", 65535, Seguranca::TlsImplicito, 30, 120, {}, {}, 0},
        {"Seguranca=SSL\nPorta=465\n", 465, Seguranca::TlsImplicito, 30, 120, {}, {}, 1},
        {"TempoConexao=0\nTempoTotal=3601\n", 465, Seguranca::TlsImplicito, 30, 120, {}, {}, 2},
        {"TempoConexao=1,5\nTempoTotal=1\n", 465, Seguranca::TlsImplicito, 30, 1, {}, {}, 1},
        {"Destinatarios=a@b.teste;sem-arroba;c@d.teste;x<y>@z\n", 465, Seguranca::TlsImplicito, 30, 120, dois, {}, 2},
        {"Destinatarios=a@b.teste,c@d.teste\n", 465, Seguranca::TlsImplicito, 30, 120, {}, {}, 1},
        {"Remetente=Nome <a@b.teste>\n", 465, Seguranca::TlsImplicito, 30, 120, {}, {}, 1},
        {"Remetente=a@b.teste\n", 465, Seguranca::TlsImplicito, 30, 120, {}, QStringLiteral("a@b.teste"), 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.linhas);
        QStringList avisos;
        const ConfiguracaoCorreio lida = lerTexto(QByteArray("[Email]\nHost=smtp.teste\n") + c.linhas, &avisos);
        EXPECT_EQ(lida.porta, c.porta);
        EXPECT_EQ(lida.seguranca, c.seguranca);
        EXPECT_EQ(lida.tempoConexaoS, c.tempoConexao);
        EXPECT_EQ(lida.tempoTotalS, c.tempoTotal);
        EXPECT_EQ(lida.destinatarios, c.destinatarios);
        EXPECT_EQ(lida.remetente, c.remetente);
        EXPECT_EQ(avisos.size(), c.avisos) << avisos.join(u'\n').toStdString();
        for (const QString& aviso : avisos)
            EXPECT_TRUE(aviso.startsWith(QStringLiteral("[Email]"))) << aviso.toStdString();
    }
}

TEST_F(ConfiguracaoCorreioTeste, SenhaGravadaCifradaEVoltaIgual)
{
    // Written into a file with other sections and comments, which are kept.
    const QByteArray outros = "; preferências\n[QAR_DRAVO_VEXA]\nenviaEmail=1\n[Email]\nHost=smtp.teste\nSenha=antiga\n";
    // The file starts with an old clear-text password, which the first gravarSenha replaces in
    // place.
    teste::gravarBytes(caminho(), outros);
    const QString senhas[] = {
        QStringLiteral("Abc123def456GHI789"),
        QStringLiteral(" com espaços, = ; # [x] "),
        QStringLiteral("çãé€😀ñ"),
        QStringLiteral("aspas \" e \\ barra"),
        QString(),
    };
    for (const QString& senha : senhas) {
        SCOPED_TRACE(senha.toStdString());
        QString erro;
        ASSERT_TRUE(ConfiguracaoCorreio::gravarSenha(caminho(), senha, &erro)) << erro.toStdString();
        QStringList avisos;
        const ConfiguracaoCorreio lida = ConfiguracaoCorreio::ler(caminho(), &avisos);
        EXPECT_EQ(lida.senha, senha);
        EXPECT_EQ(lida.host, QStringLiteral("smtp.teste"));
        EXPECT_TRUE(avisos.isEmpty()) << avisos.join(u'\n').toStdString();

        const QByteArray arquivo = teste::lerBytes(caminho());
        EXPECT_TRUE(arquivo.startsWith("; preferências\n[QAR_DRAVO_VEXA]\nenviaEmail=1\n[Email]\nHost=smtp.teste\n"));
        // Exactly one Senha line after each save, so repeated saves replace the key instead of
        // adding another.
        EXPECT_EQ(arquivo.count("Senha="), 1);
        // An empty password is stored as an empty value, which the hex pattern would not match, so
        // for it only the round trip and the line count are checked.
        if (!senha.isEmpty()) {
            EXPECT_FALSE(arquivo.contains(senha.toUtf8()));
            // Neither the plain UTF-8 bytes nor their Base64 form may appear in the file.
            EXPECT_FALSE(arquivo.contains(senha.toUtf8().toBase64()));
            // Plain text: hex digits only.
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^Senha=[0-9A-F]+$"), QRegularExpression::MultilineOption)
                            .match(QString::fromUtf8(arquivo))
                            .hasMatch());
        }
    }

    // The scrambling follows the key in force.
    const QString senha = QStringLiteral("chave-propria");
    const QString comPadrao = ConfiguracaoCorreio::cifrarSenha(senha);
    definirChavesCifra(0x3C00, kChaveCifra2Padrao);
    const QString comOutra = ConfiguracaoCorreio::cifrarSenha(senha);
    EXPECT_NE(comOutra, comPadrao);
    // decifrarSenha uses the same key in force, so it still recovers the password. A value stored
    // under one key therefore needs that key to be read back.
    EXPECT_EQ(ConfiguracaoCorreio::decifrarSenha(comOutra), senha);
}

TEST_F(ConfiguracaoCorreioTeste, SenhaMalFormadaNuncaApareceNoAviso)
{
    // Well-formed hex whose unscrambled bytes are not valid UTF-8. It is built with the key in
    // force, so only the decoding step can fail.
    const QByteArray invalidaUtf8 = cifraCaracteres(QString::fromLatin1("\xFF\xFE"), chaveCifra1()).toLatin1().toHex();
    struct Caso { QByteArray armazenada; };
    // Covers clear text, an odd number of digits, a non-hex digit and inner spaces.
    const Caso casos[] = {{"SenhaEmClaro99"}, {"ABC"}, {"0G"}, {"AB CD"}, {invalidaUtf8}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.armazenada.toStdString());
        EXPECT_EQ(ConfiguracaoCorreio::decifrarSenha(QString::fromLatin1(c.armazenada)), QString());
        QStringList avisos;
        const ConfiguracaoCorreio lida = lerTexto("[Email]\nHost=h\nSenha=" + c.armazenada + "\n", &avisos);
        EXPECT_TRUE(lida.senha.isEmpty());
        ASSERT_EQ(avisos.size(), 1);
        // The warning must not quote the stored value, since that may be the password in clear.
        EXPECT_FALSE(avisos.first().contains(QString::fromLatin1(c.armazenada))) << avisos.first().toStdString();
    }
}

TEST_F(ConfiguracaoCorreioTeste, GravarSenhaRecusaArquivoIlegivel)
{
    // A folder where the file should be: it cannot be read, so it is not overwritten.
    ASSERT_TRUE(QDir(pasta_->path()).mkdir(QStringLiteral("DRAVOVEXA.ini")));
    QString erro;
    // As with IniFile, an unreadable file is not overwritten, and the error text leaves out the
    // password that was given.
    EXPECT_FALSE(ConfiguracaoCorreio::gravarSenha(caminho(), QStringLiteral("segredo-x"), &erro));
    EXPECT_FALSE(erro.isEmpty());
    EXPECT_FALSE(erro.contains(QStringLiteral("segredo-x")));
}

}  // namespace
}  // namespace dravo
