// The mail of the critics analysis: the message as built (headers, encodings, body) and
// its delivery over TLS to a real local SMTP server (aiosmtpd), which decodes what it
// received with Python's own email package; failures before and after the server took
// the sender, and the password kept out of every error text.

#include "servidor_smtp.h"

#include "service/critics_mail/smtp.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <optional>

namespace dravo {
namespace {

using teste::MensagemRecebida;
using teste::ServidorMudo;
using teste::ServidorSmtpTeste;
using Etapa = ResultadoEnvioCorreio::Etapa;

// The name holds non-ASCII letters, so the From header carries it as one encoded word (checked
// below), and the server is expected to decode it back to this exact text.
const QString kNomeRemetente = QStringLiteral("Análises Dravo - Veltrona Software");

// Turns the stage into text so that a failed EXPECT_EQ prints a readable name; the final "?"
// covers any value outside the three enumerators.
std::string etapa(Etapa e)
{
    switch (e) {
    case Etapa::Enviado: return "Enviado";
    case Etapa::Conexao: return "Conexao";
    case Etapa::Envio: return "Envio";
    }
    return "?";
}

// The header section of a raw message, unfolded: one entry per header, "Name: value".
QList<QByteArray> cabecalhos(const QByteArray& bruta)
{
    const qsizetype fim = bruta.indexOf("\r\n\r\n");
    QList<QByteArray> lista;
    // Splits on LF and drops a trailing CR, so CRLF and bare LF both work; a line that starts with
    // a space or tab is a folded continuation and is appended to the previous header with its
    // leading whitespace kept. For example, "Subject: A\r\n B" becomes "Subject: A B".
    for (const QByteArray& linha : bruta.left(fim).split('\n')) {
        const QByteArray l = linha.endsWith('\r') ? linha.chopped(1) : linha;
        // The isEmpty guard stops a leading whitespace line from being appended to nothing; such a
        // line becomes its own entry.
        if ((l.startsWith(' ') || l.startsWith('\t')) && !lista.isEmpty())
            lista.last() += l;
        else
            lista << l;
    }
    return lista;
}

QList<QByteArray> nomesCabecalhos(const QByteArray& bruta)
{
    // The name is the text before the first ':' of each unfolded header, in the order the headers
    // appear.
    QList<QByteArray> nomes;
    for (const QByteArray& c : cabecalhos(bruta))
        nomes << c.left(c.indexOf(':'));
    return nomes;
}

// Matches "Name: " exactly, including case and the single space, and returns the first such
// header's value. If no header matches, it returns nullopt, and that never equals an expected
// QByteArray.
std::optional<QByteArray> cabecalho(const QByteArray& bruta, const QByteArray& nome)
{
    for (const QByteArray& c : cabecalhos(bruta))
        if (c.startsWith(nome + ": "))
            return c.mid(nome.size() + 2);
    return std::nullopt;
}

// Comparing the whole list with this one checks the order, and also that no extra header appears,
// such as an injected Bcc.
const QList<QByteArray> kCabecalhosEsperados = {"Date", "From", "Reply-To", "To", "Subject", "Message-ID",
                                                "MIME-Version", "Content-Type", "Content-Transfer-Encoding"};

// A body that exercises the line ends, non-ASCII text and lines that SMTP treats
// specially (a leading "." and a lone ".").
const QString kCorpo = QStringLiteral("Analise do movimento do dia: 02/06/2025\n"
                                      "Loja 1 - Padaria São João\r\n"
                                      ".linha que começa com ponto\r"
                                      ".\n"
                                      "\n"
                                      "PDV 3 - Diferenca: ação € 12,50");
// The body as it should arrive. Each bare LF and each bare CR becomes CRLF: "2025\n" gives
// "2025\r\n" and "ponto\r" gives "ponto\r\n". The lines that start with "." are left as they are.
const QByteArray kCorpoCrlf = QStringLiteral("Analise do movimento do dia: 02/06/2025\r\n"
                                             "Loja 1 - Padaria São João\r\n"
                                             ".linha que começa com ponto\r\n"
                                             ".\r\n"
                                             "\r\n"
                                             "PDV 3 - Diferenca: ação € 12,50")
                                  .toUtf8();

ConfiguracaoCorreio configuracaoFixa()
{
    ConfiguracaoCorreio cfg;
    cfg.host = QStringLiteral("smtp.loja.teste");
    cfg.remetente = QStringLiteral("analises@loja.teste");
    cfg.destinatarios = {QStringLiteral("suporte1@loja.teste"), QStringLiteral("suporte2@loja.teste")};
    return cfg;
}

// The Message-ID regex expects "@loja.teste", which is the sender's domain, not the host
// smtp.loja.teste.
TEST(SmtpMensagem, CabecalhosCorpoEDataForaDoIdiomaDaMaquina)
{
    // The machine's language must not reach the Date header.
    const QLocale antes;
    // Brazilian Portuguese is the default locale only while the message is built. Locale-based
    // formatting would give Portuguese day and month names, but the Date header must be "Thu" and
    // "Jun".
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // A fixed offset of -3 * 3600 seconds must come out as "-0300" in the Date header.
    const QDateTime agora(QDate(2025, 6, 5), QTime(14, 3, 7), QTimeZone(-3 * 3600));
    const QByteArray m = montarMensagemCorreio(configuracaoFixa(), kNomeRemetente,
                                               QStringLiteral("Acompanhamento de Vendas - Critica, Loja"), kCorpo, agora);
    QLocale::setDefault(antes);

    EXPECT_EQ(nomesCabecalhos(m), kCabecalhosEsperados);
    EXPECT_EQ(cabecalho(m, "Date"), QByteArray("Thu, 05 Jun 2025 14:03:07 -0300"));
    EXPECT_EQ(cabecalho(m, "From"), "=?UTF-8?B?" + kNomeRemetente.toUtf8().toBase64() + "?= <analises@loja.teste>");
    EXPECT_EQ(cabecalho(m, "Reply-To"), QByteArray("analises@loja.teste"));
    EXPECT_EQ(cabecalho(m, "To"), QByteArray("suporte1@loja.teste, suporte2@loja.teste"));
    EXPECT_EQ(cabecalho(m, "Subject"), QByteArray("Acompanhamento de Vendas - Critica, Loja"));
    // The Message-ID must be a lowercase 8-4-4-4-12 hexadecimal UUID in angle brackets. If the
    // header is missing, value_or("") turns it into a non-match.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^<[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"
                                                  "@loja\\.teste>$"))
                    .match(QString::fromLatin1(cabecalho(m, "Message-ID").value_or("")))
                    .hasMatch());
    EXPECT_EQ(cabecalho(m, "MIME-Version"), QByteArray("1.0"));
    EXPECT_EQ(cabecalho(m, "Content-Type"), QByteArray("text/plain; charset=UTF-8"));
    EXPECT_EQ(cabecalho(m, "Content-Transfer-Encoding"), QByteArray("base64"));

    // Every line ends in CRLF; the body is base64 in lines of at most 76.
    EXPECT_EQ(m.count('\n'), m.count("\r\n"));
    EXPECT_EQ(m.count('\r'), m.count("\r\n"));
    EXPECT_TRUE(m.endsWith("\r\n"));
    // The body starts after the first blank line, 4 bytes past the index of "\r\n\r\n".
    const QByteArray corpo = m.mid(m.indexOf("\r\n\r\n") + 4);
    QByteArray base64;
    for (const QByteArray& linha : corpo.split('\n')) {
        // Splitting on LF leaves the CR on each piece, hence the limit of 77 bytes. The piece
        // after the final CRLF is empty.
        EXPECT_LE(linha.size(), 77);  // 76 and the CR
        base64 += linha.trimmed();
    }
    // The decoded body must equal kCorpoCrlf, so the line ends were normalised before the base64
    // encoding.
    EXPECT_EQ(QByteArray::fromBase64(base64), kCorpoCrlf);

    // A different Reply-To and a sender name with specials (quoted) or none.
    ConfiguracaoCorreio cfg = configuracaoFixa();
    cfg.responderPara = QStringLiteral("respostas@loja.teste");
    // This name is ASCII but holds a comma and quotes, so it must be sent as a quoted string with
    // each inner quote escaped, not as an encoded word.
    const QByteArray m2 = montarMensagemCorreio(cfg, QStringLiteral("Vendas, \"Loja\" 1"), {}, {}, agora);
    EXPECT_EQ(cabecalho(m2, "Reply-To"), QByteArray("respostas@loja.teste"));
    EXPECT_EQ(cabecalho(m2, "From"), QByteArray("\"Vendas, \\\"Loja\\\" 1\" <analises@loja.teste>"));
    // With no sender name, From is the bare address, without angle brackets.
    EXPECT_EQ(cabecalho(montarMensagemCorreio(cfg, {}, {}, {}, agora), "From"), QByteArray("analises@loja.teste"));
}

// Decodes a header of encoded-words (and plain text) by hand, checking each word: at most
// 75 characters and valid UTF-8 on its own (no sequence split between two words).
QString decodificarPalavras(const QByteArray& valor, bool* codificado)
{
    // Only uppercase "UTF-8" with B (base64) encoding counts as a word here. Any other form stays
    // plain text and fails the comparison.
    static const QRegularExpression palavra(QStringLiteral("=\\?UTF-8\\?B\\?([A-Za-z0-9+/=]*)\\?="));
    const QString texto = QString::fromLatin1(valor);
    QString saida;
    qsizetype pos = 0;
    *codificado = false;
    for (QRegularExpressionMatchIterator it = palavra.globalMatch(texto); it.hasNext();) {
        const QRegularExpressionMatch w = it.next();
        const QString entre = texto.mid(pos, w.capturedStart() - pos);
        // Text before the first word is kept as it is. After a word, a gap of only whitespace is
        // dropped, so the spaces that separate encoded words do not reach the decoded text.
        if (!*codificado || !entre.trimmed().isEmpty())
            saida += entre;  // whitespace between two words is not part of the text
        // An encoded word may be at most 75 characters long. Subtracting the 12 characters of
        // "=?UTF-8?B?" and "?=" leaves 63, so at most 60 base64 characters, which is 45 bytes of
        // text per word.
        EXPECT_LE(w.capturedLength(), 75) << w.captured().toStdString();
        // The decoder is stateless and new for each word, so a multi-byte sequence cut across two
        // words shows up as an error here instead of being joined by the next word.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        saida += utf8(QByteArray::fromBase64(w.captured(1).toLatin1()));
        EXPECT_FALSE(utf8.hasError()) << "palavra com sequência UTF-8 partida: " << w.captured().toStdString();
        pos = w.capturedEnd();
        *codificado = true;
    }
    return saida + texto.mid(pos);
}

TEST(SmtpMensagem, AssuntoCodificadoQuandoPreciso)
{
    struct Caso {
        const char* nome;
        QString assunto;
        QString esperado;  // after decoding
        bool codificado;
    };
    // Forty 'ç' alone are 80 UTF-8 bytes, more than the 45 that fit in one word. The euro signs
    // take 3 bytes each and the emoji 4, so the subject must be split into several words, and each
    // split must fall between characters.
    const QString longo = QString(40, u'ç') + QStringLiteral(" São João ") + QString(30, QChar(0x20AC)) + QStringLiteral("😀😀😀");
    const Caso casos[] = {
        {"ASCII", QStringLiteral("Acompanhamento de Vendas - Critica, Loja 1"),
         QStringLiteral("Acompanhamento de Vendas - Critica, Loja 1"), false},
        {"acentos", QStringLiteral("Crítica, Padaria São João"), QStringLiteral("Crítica, Padaria São João"), true},
        {"parece palavra codificada", QStringLiteral("Loja =?UTF-8?B?eA==?="), QStringLiteral("Loja =?UTF-8?B?eA==?="), true},
        {"longo com sequências de 2, 3 e 4 bytes", longo, longo, true},
        {"controles removidos", QStringLiteral("Loja\r\n 1\t\u0085Centro\u007F"), QStringLiteral("Loja 1Centro"), false},
        {"vazio", QString(), QString(), false},
    };
    // The "parece palavra codificada" case is ASCII but looks like an encoded word, so it must
    // itself be encoded. The "controles removidos" case is cleaned to plain ASCII and so stays
    // unencoded, which shows the cleaning happens before the choice to encode. The "vazio" case
    // passes only if the header line is "Subject: " with its trailing space.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QByteArray m = montarMensagemCorreio(configuracaoFixa(), kNomeRemetente, c.assunto, {}, QDateTime::currentDateTime());
        EXPECT_EQ(nomesCabecalhos(m), kCabecalhosEsperados);
        const QByteArray valor = cabecalho(m, "Subject").value_or("<ausente>");
        bool codificado = false;
        EXPECT_EQ(decodificarPalavras(valor, &codificado), c.esperado);
        EXPECT_EQ(codificado, c.codificado) << valor.toStdString();
        if (!c.codificado) {
            // An unencoded subject must reach the header as its plain bytes.
            EXPECT_EQ(valor, c.esperado.toUtf8());
        }
    }
}

// CR, LF, tab, the other C0 controls, DEL and C1 controls such as U+0085 are removed, while
// printable non-ASCII text is kept. Removing a line break joins the text, so "Bcc:" stays inside
// the value and cannot start a new header.
TEST(SmtpMensagem, LimparCabecalhoTiraTodoControle)
{
    struct Caso { QString entrada; QString esperado; };
    const Caso casos[] = {
        {QStringLiteral("Loja 1"), QStringLiteral("Loja 1")},
        {QStringLiteral("Loja\r\nBcc: x@y"), QStringLiteral("LojaBcc: x@y")},
        {QStringLiteral("\ra\nb\tc\x01\x1F\x7F"), QStringLiteral("abc")},
        {QStringLiteral("São\u0085João\u009F"), QStringLiteral("SãoJoão")},  // C1 controls (NEL ...)
        {QStringLiteral("ação € 😀"), QStringLiteral("ação € 😀")},
        {QString(), QString()},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(limparCabecalho(c.entrada), c.esperado) << c.entrada.toStdString();
}

class SmtpServidor : public ::testing::Test {
protected:
    // The message received must be exactly the one sent.
    static void conferir(const MensagemRecebida& m, const ConfiguracaoCorreio& cfg, const QString& assunto)
    {
        // The first checks compare the SMTP envelope with the configuration. The later ones
        // compare the headers as the server decoded them.
        EXPECT_EQ(m.envelopeDe, cfg.remetente);
        EXPECT_EQ(m.envelopePara, cfg.destinatarios);
        EXPECT_EQ(m.login, cfg.usuarioEfetivo());
        EXPECT_EQ(m.de, kNomeRemetente + QStringLiteral(" <") + cfg.remetente + u'>');
        EXPECT_EQ(m.responderPara, cfg.responderParaEfetivo());
        EXPECT_EQ(m.para, cfg.destinatarios.join(QStringLiteral(", ")));
        EXPECT_EQ(m.assunto, assunto);
        // The sent header says "UTF-8" (checked in the first test), while the server side reports
        // the charset as "utf-8".
        EXPECT_EQ(m.tipoConteudo, QStringLiteral("text/plain; charset=utf-8"));
        // The lone "." line must arrive intact, which shows that a line starting with "." did not
        // end the transmission early.
        EXPECT_EQ(m.corpo, kCorpoCrlf);
        EXPECT_EQ(nomesCabecalhos(m.bruta), kCabecalhosEsperados);
    }
};

TEST_F(SmtpServidor, EntregaComTlsImplicitoEStartTls)
{
    DRAVO_EXIGE_SMTP();
    struct Caso {
        const char* nome;
        bool startTls;
        QString usuario;        // empty: the sender logs in
        QString responderPara;  // empty: the sender
    };
    const Caso casos[] = {
        {"TLS implícito, login do remetente", false, QString(), QString()},
        {"STARTTLS, login e resposta próprios", true, QStringLiteral("login@loja.teste"),
         QStringLiteral("respostas@loja.teste")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ServidorSmtpTeste::Opcoes opcoes;
        opcoes.startTls = c.startTls;
        // Only a case with its own user changes the server's expected login. Otherwise the server
        // keeps its default user.
        if (!c.usuario.isEmpty())
            opcoes.usuario = c.usuario;
        ServidorSmtpTeste servidor(opcoes);
        ConfiguracaoCorreio cfg = servidor.configuracao();
        if (c.usuario.isEmpty()) {
            cfg.usuario.clear();
            // With usuario cleared, the effective login must still equal the server's user, so
            // this case really exercises the fallback to the sender.
            ASSERT_EQ(cfg.usuarioEfetivo(), opcoes.usuario);
        }
        cfg.responderPara = c.responderPara;
        const QString assunto = QStringLiteral("Acompanhamento de Vendas - Critica, Padaria São João");

        const ResultadoEnvioCorreio r = enviarCorreio(cfg, kNomeRemetente, assunto, kCorpo, QDateTime::currentDateTime());
        // ASSERT stops the case here, so no message checks run after a failed send, and the error
        // text is printed with the failure.
        ASSERT_EQ(etapa(r.etapa), "Enviado") << r.erro.toStdString();
        EXPECT_TRUE(r.erro.isEmpty());
        ASSERT_TRUE(servidor.esperarMensagens(1));
        const QList<MensagemRecebida> recebidas = servidor.mensagens();
        ASSERT_EQ(recebidas.size(), 1);
        conferir(recebidas.first(), cfg, assunto);
    }
}

TEST_F(SmtpServidor, QuebraDeLinhaNoAssuntoOuNoNomeNaoCriaCabecalho)
{
    DRAVO_EXIGE_SMTP();
    ServidorSmtpTeste servidor;
    const ConfiguracaoCorreio cfg = servidor.configuracao();
    // Without cleaning, the CRLFs would start a Bcc header, and the blank line would end the
    // headers and push "Texto" into the body.
    const QString assunto = QStringLiteral("Critica, Loja\r\nBcc: intruso@fora.teste\r\n\r\nTexto");
    const QString nome = QStringLiteral("Análises\nX-Injetado: 1");

    const ResultadoEnvioCorreio r = enviarCorreio(cfg, nome, assunto, kCorpo, QDateTime::currentDateTime());
    ASSERT_EQ(etapa(r.etapa), "Enviado") << r.erro.toStdString();
    ASSERT_TRUE(servidor.esperarMensagens(1));
    const MensagemRecebida m = servidor.mensagens().value(0);
    // The header list is unchanged and the envelope keeps only the configured recipients, so the
    // injected Bcc added no header and no recipient.
    EXPECT_EQ(nomesCabecalhos(m.bruta), kCabecalhosEsperados);
    EXPECT_EQ(m.assunto, QStringLiteral("Critica, LojaBcc: intruso@fora.teste") + QStringLiteral("Texto"));
    // Python quotes the decoded name, which holds a ':'.
    EXPECT_EQ(m.de, QStringLiteral("\"AnálisesX-Injetado: 1\" <") + cfg.remetente + u'>');
    EXPECT_EQ(m.envelopePara, cfg.destinatarios);
    EXPECT_EQ(m.corpo, kCorpoCrlf);
}

TEST_F(SmtpServidor, FalhasAntesEDepoisDoRemetente)
{
    DRAVO_EXIGE_SMTP();
    ServidorSmtpTeste::Opcoes opcoesRecusa;
    opcoesRecusa.recusarDestinatario = QStringLiteral("suporte2");
    ServidorSmtpTeste::Opcoes opcoesStartTls;
    opcoesStartTls.startTls = true;
    ServidorSmtpTeste::Opcoes opcoesOutroNome;
    opcoesOutroNome.nomeCertificado = QStringLiteral("smtp.outro.teste");
    ServidorSmtpTeste tls;
    ServidorSmtpTeste startTls(opcoesStartTls);
    ServidorSmtpTeste recusa(opcoesRecusa);
    ServidorSmtpTeste outroNome(opcoesOutroNome);
    // The ServidorMudo lives only inside the block. Its port is kept and used afterwards by the
    // "porta fechada" case.
    int portaFechada = 0;
    {
        ServidorMudo temporario;
        portaFechada = temporario.porta();
    }
    const QString senhaErrada = QStringLiteral("Outra-Senha-Errada-77");

    struct Caso {
        const char* nome;
        ConfiguracaoCorreio cfg;
        Etapa esperada;
        // The "porta fechada" case has no server whose mailbox could be checked, so its entry is
        // nullptr.
        const ServidorSmtpTeste* servidor;  // that must have received nothing
        QString noErro;                     // a text the error must hold
    };
    // The configuration is taken by value, changed, and returned, so base stays the same for every
    // case.
    auto com = [](ConfiguracaoCorreio cfg, auto mudar) {
        mudar(cfg);
        return cfg;
    };
    const ConfiguracaoCorreio base = tls.configuracao();
    // Reply codes 535 and 530 mean the login failed or was required, and these failures come
    // before the sender is accepted, so they end in Conexao. The blank host, missing sender and
    // missing recipients cases also end in Conexao. Code 550 rejects a recipient after the server
    // has taken the sender, so that case ends in Envio.
    const Caso casos[] = {
        {"senha errada", com(base, [&](auto& c) { c.senha = senhaErrada; }), Etapa::Conexao, &tls, QStringLiteral("535")},
        {"sem senha, o servidor exige login", com(base, [](auto& c) { c.senha.clear(); }), Etapa::Conexao, &tls,
         QStringLiteral("530")},
        {"certificado sem confiança (sem arquivo CA)", com(base, [](auto& c) { c.arquivoCA.clear(); }), Etapa::Conexao,
         &tls, {}},
        {"certificado de outro servidor", com(base, [&](auto& c) { c.arquivoCA = recusa.arquivoCA(); }), Etapa::Conexao,
         &tls, {}},
        {"certificado confiável de outro nome", outroNome.configuracao(), Etapa::Conexao, &outroNome, {}},
        {"TLS implícito num servidor STARTTLS",
         com(startTls.configuracao(), [](auto& c) { c.seguranca = ConfiguracaoCorreio::Seguranca::TlsImplicito; }),
         Etapa::Conexao, &startTls, {}},
        {"porta fechada", com(base, [&](auto& c) { c.porta = portaFechada; }), Etapa::Conexao, nullptr, {}},
        {"sem host", com(base, [](auto& c) { c.host = QStringLiteral("  "); }), Etapa::Conexao, &tls,
         QStringLiteral("informe Host na seção [Email] do DRAVOVEXA.ini")},
        {"sem remetente", com(base, [](auto& c) { c.remetente.clear(); }), Etapa::Conexao, &tls,
         QStringLiteral("informe Remetente")},
        {"sem destinatários", com(base, [](auto& c) { c.destinatarios.clear(); }), Etapa::Conexao, &tls,
         QStringLiteral("informe Destinatarios")},
        {"destinatário recusado", recusa.configuracao(), Etapa::Envio, &recusa, QStringLiteral("550")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const ResultadoEnvioCorreio r =
            enviarCorreio(c.cfg, kNomeRemetente, QStringLiteral("Assunto"), kCorpo, QDateTime::currentDateTime());
        EXPECT_EQ(etapa(r.etapa), etapa(c.esperada)) << r.erro.toStdString();
        EXPECT_FALSE(r.erro.trimmed().isEmpty());
        EXPECT_TRUE(r.erro.contains(c.noErro)) << r.erro.toStdString();
        // Empty values are skipped because every string contains the empty string, which would
        // make the check fail for no reason.
        for (const QString& segredo : {c.cfg.senha, base.senha, senhaErrada}) {
            if (!segredo.isEmpty()) {
                EXPECT_FALSE(r.erro.contains(segredo)) << r.erro.toStdString();
            }
        }
        // In every failure case the server must hold no message.
        if (c.servidor) {
            EXPECT_TRUE(c.servidor->mensagens().isEmpty());
        }
    }
}

TEST_F(SmtpServidor, ServidorQueNaoRespondeTerminaNoPrazo)
{
    DRAVO_EXIGE_SMTP();
    ServidorMudo mudo;
    for (const auto seguranca : {ConfiguracaoCorreio::Seguranca::TlsImplicito, ConfiguracaoCorreio::Seguranca::StartTls}) {
        SCOPED_TRACE(seguranca == ConfiguracaoCorreio::Seguranca::StartTls ? "STARTTLS" : "TLS implícito");
        ConfiguracaoCorreio cfg = configuracaoFixa();
        cfg.host = QStringLiteral("127.0.0.1");
        cfg.porta = mudo.porta();
        cfg.seguranca = seguranca;
        // A password is set so that the check that it stays out of the error text has something to
        // look for.
        cfg.senha = QStringLiteral("Senha-Do-Mudo-5");
        cfg.tempoConexaoS = 2;
        cfg.tempoTotalS = 60;
        QElapsedTimer relogio;
        relogio.start();
        const ResultadoEnvioCorreio r = enviarCorreio(cfg, kNomeRemetente, QStringLiteral("Assunto"), kCorpo,
                                                      QDateTime::currentDateTime());
        const qint64 ms = relogio.elapsed();
        EXPECT_EQ(etapa(r.etapa), "Conexao") << r.erro.toStdString();
        // The connection limit is 2 s and the total limit is 60 s. An elapsed time between 1.5 s
        // and 6 s shows that the 2 s limit ended the attempt, in both TLS modes.
        EXPECT_GE(ms, 1'500);
        EXPECT_LT(ms, 6'000);
        EXPECT_FALSE(r.erro.isEmpty());
        EXPECT_FALSE(r.erro.contains(cfg.senha));
    }
}

}  // namespace
}  // namespace dravo
