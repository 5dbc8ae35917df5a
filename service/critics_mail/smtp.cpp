/*
 * Builds a plain-text mail and delivers it over SMTP with libcurl. montarMensagemCorreio writes
 * the headers, cleaned by limparCabecalho and encoded per RFC 2047 when they are not plain ASCII,
 * then a base64 body of CRLF-ended UTF-8. enviarCorreio checks the settings, then prepares the
 * URL, recipient list, TLS options and time-outs. It streams the message to libcurl through
 * lerMensagem and follows the exchange through acompanhar, which separates a failure to connect or
 * log in from a failure to deliver. The error it returns carries the server's last reply and
 * passes through semSenha.
 */
#include "smtp.h"

#include <QStringList>
#include <QTimeZone>
#include <QUuid>

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>

namespace dravo {

namespace {

// ---- the message ---------------------------------------------------------------------

constexpr int kPalavraCodificadaMax = 75;  // RFC 2047: an encoded-word is at most 75 chars
// The base64 body is cut into lines of 76 characters, the MIME limit, each ended by CRLF.
constexpr qsizetype kLinhaBase64 = 76;

bool asciiImprimivel(const QString& texto)
{
    // Tab, CR and LF count as not printable here, so a text holding any of them goes encoded.
    return std::all_of(texto.begin(), texto.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; });
}

// Text for a header, as RFC 2047 encoded-words when it is not plain ASCII (or could be
// read as one): "=?UTF-8?B?...?=" of at most 75 characters each, folded onto lines of
// their own; a UTF-8 sequence is never split between two words.
QByteArray palavrasCodificadas(const QString& texto)
{
    static const QByteArray inicio = "=?UTF-8?B?";
    static const QByteArray fim = "?=";
    // Base64 of n bytes takes 4 * ceil(n / 3) characters.
    const qsizetype maxBase64 = (kPalavraCodificadaMax - inicio.size() - fim.size()) / 4 * 4;
    // Worked numbers: 75 − 10 − 2 = 63, rounded down to 60 base64 characters, which hold 45 bytes.
    // Each word therefore carries at most 45 UTF-8 bytes and is 72 characters long.
    const qsizetype maxBytes = maxBase64 / 4 * 3;

    const QByteArray utf8 = texto.toUtf8();
    QByteArray saida;
    qsizetype pos = 0;
    while (pos < utf8.size()) {
        qsizetype n = std::min(maxBytes, utf8.size() - pos);
        // Back off while the next byte continues a sequence (10xxxxxx).
        while (pos + n < utf8.size() && n > 0 && (uchar(utf8.at(pos + n)) & 0xC0) == 0x80)
            --n;
        if (n == 0)  // cannot happen with valid UTF-8; never loop forever
            n = std::min(maxBytes, utf8.size() - pos);
        // Every word after the first goes on a folded line (CRLF plus a space). For example, 100
        // bytes with no sequence on a boundary become words of 45, 45 and 10 bytes on three lines;
        // empty text gives empty output.
        if (!saida.isEmpty())
            saida += "\r\n ";
        saida += inicio + utf8.mid(pos, n).toBase64() + fim;
        pos += n;
    }
    return saida;
}

// A header value of free text: as it is when that is safe, otherwise encoded.
QByteArray textoCabecalho(const QString& texto, qsizetype espacoNaLinha)
{
    // A long ASCII text also goes encoded, which lets it be folded over several lines. The "=?"
    // test keeps a plain text from being read as an encoded-word.
    if (asciiImprimivel(texto) && !texto.contains(u"=?") && texto.size() <= espacoNaLinha)
        return texto.toLatin1();
    return palavrasCodificadas(texto);
}

// "Nome" <endereço>: the name as an atom sequence, a quoted string or encoded-words.
QByteArray enderecoComNome(const QString& nome, const QString& endereco)
{
    // The address is only stripped of control characters, never quoted or encoded.
    const QByteArray enderecoBytes = limparCabecalho(endereco).toUtf8();
    if (nome.isEmpty())
        return enderecoBytes;
    QByteArray exibido;
    // An unencoded name is used only up to 900 characters; a longer one is encoded and so folded.
    if (asciiImprimivel(nome) && !nome.contains(u"=?") && nome.size() <= 900) {
        static const QString especiais = QStringLiteral("()<>[]:;@\\,.\"");
        // A name with any RFC 5322 special, such as a comma or a dot, becomes a quoted string; for
        // example, Sales, North becomes "Sales, North".
        const bool precisaAspas = std::any_of(nome.begin(), nome.end(), [](QChar c) { return especiais.contains(c); });
        exibido = nome.toLatin1();
        if (precisaAspas) {
            // Backslashes are doubled before quotes are escaped; the other order would double the
            // backslashes just added.
            exibido.replace("\\", "\\\\").replace("\"", "\\\"");
            exibido = '"' + exibido + '"';
        }
    } else {
        exibido = palavrasCodificadas(nome);
    }
    return exibido + " <" + enderecoBytes + '>';
}

// RFC 5322 date with English names, whatever the machine's locale.
QByteArray dataRfc5322(const QDateTime& quando)
{
    // Qt's dayOfWeek runs from 1 (Monday) to 7 and month from 1 to 12, hence the -1 on each index
    // below.
    static const char* const dias[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const meses[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate d = quando.date();
    const QTime t = quando.time();
    // offsetFromUtc is in seconds. For example, -10800 gives -180 minutes, which is written
    // "-0300".
    const int deslocamentoMin = quando.offsetFromUtc() / 60;
    const int absMin = std::abs(deslocamentoMin);
    return QStringLiteral("%1, %2 %3 %4 %5:%6:%7 %8%9%10")
        .arg(QLatin1String(dias[d.dayOfWeek() - 1]))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(QLatin1String(meses[d.month() - 1]))
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'))
        .arg(QLatin1Char(deslocamentoMin < 0 ? '-' : '+'))
        .arg(absMin / 60, 2, 10, QLatin1Char('0'))
        .arg(absMin % 60, 2, 10, QLatin1Char('0'))
        .toLatin1();
}

QByteArray dominioDe(const QString& endereco)
{
    // The domain is what follows the last '@'. Without one, or with nothing after it, "localhost"
    // goes into the Message-ID.
    const qsizetype arroba = endereco.lastIndexOf(u'@');
    const QString dominio = arroba >= 0 ? limparCabecalho(endereco.mid(arroba + 1)) : QString();
    return dominio.isEmpty() ? QByteArray("localhost") : dominio.toUtf8();
}

// Every line end (CRLF, CR or LF) as CRLF.
QByteArray comFimDeLinhaCrlf(const QString& texto)
{
    QString t = texto;
    // Pairs are reduced first and lone CRs next, then every LF is widened. Widening LF first would
    // turn a CRLF into CR CR LF.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return t.toUtf8();
}

// ---- the exchange ----------------------------------------------------------------------

void iniciarCurl()
{
    // curl_global_init is not thread-safe and must run once per process before other libcurl
    // calls; call_once gives that from whichever thread sends first.
    static std::once_flag uma;
    std::call_once(uma, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The message and how much of it libcurl has already taken.
struct Leitura {
    QByteArray dados;
    qsizetype pos = 0;
};

// libcurl's read callback copies up to tamanho*quantos bytes from pos. Returning 0 once pos
// reaches the end tells libcurl the message is over.
size_t lerMensagem(char* destino, size_t tamanho, size_t quantos, void* usuario)
{
    auto* leitura = static_cast<Leitura*>(usuario);
    const size_t cabe = tamanho * quantos;
    const size_t resta = size_t(leitura->dados.size() - leitura->pos);
    const size_t n = std::min(cabe, resta);
    if (n > 0) {
        std::memcpy(destino, leitura->dados.constData() + leitura->pos, n);
        leitura->pos += qsizetype(n);
    }
    return n;
}

// What the exchange tells about itself: whether the sender was given to the server (the
// line between "could not reach or log in" and "could not deliver") and the server's
// last reply. Commands are only looked at, never kept: one of them carries the login.
struct Acompanhamento {
    bool mailFromEnviado = false;
    int codigoRespostaMailFrom = 0;  // 0 until the server answered the sender
    bool encerrando = false;         // QUIT sent: its reply tells nothing
    QByteArray ultimaResposta;
};

bool comeca(const char* dados, size_t tamanho, std::string_view comando)
{
    // Lines shorter than the command never match.
    return tamanho >= comando.size() && std::strncmp(dados, comando.data(), comando.size()) == 0;
}

int acompanhar(CURL*, curl_infotype tipo, char* dados, size_t tamanho, void* usuario)
{
    auto* a = static_cast<Acompanhamento*>(usuario);
    // Outgoing commands are only tested by prefix; none is copied, including the one carrying the
    // login.
    if (tipo == CURLINFO_HEADER_OUT) {
        if (comeca(dados, tamanho, "MAIL FROM"))
            a->mailFromEnviado = true;
        else if (comeca(dados, tamanho, "QUIT"))
            a->encerrando = true;
    } else if (tipo == CURLINFO_HEADER_IN && !a->encerrando) {
        // At most 512 bytes of a reply line are kept, without trailing CR/LF. An empty line is
        // skipped so it cannot replace the last real reply.
        QByteArray linha(dados, qsizetype(std::min<size_t>(tamanho, 512)));
        while (linha.endsWith('\n') || linha.endsWith('\r'))
            linha.chop(1);
        if (linha.isEmpty())
            return 0;
        a->ultimaResposta = linha;
        // "250-..." continues a reply; "250 ..." ends it.
        const bool ultimaLinha = linha.size() == 3 || linha.at(3) == ' ';
        // Only the first final code after MAIL FROM is kept, so later RCPT or DATA replies never
        // overwrite it.
        if (a->mailFromEnviado && a->codigoRespostaMailFrom == 0 && ultimaLinha)
            a->codigoRespostaMailFrom = linha.left(3).toInt();
    }
    // libcurl expects 0 from a debug callback.
    return 0;
}

// These deleters free the handle and the recipient list on every early return below.
struct LiberaCurl {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct LiberaLista {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

ResultadoEnvioCorreio falha(ResultadoEnvioCorreio::Etapa etapa, const QString& erro)
{
    ResultadoEnvioCorreio r;
    r.etapa = etapa;
    r.erro = erro;
    return r;
}

QString naoConfigurado(const QString& chave)
{
    return QStringLiteral("Envio de e-mail não configurado: informe %1 na seção [%2] do DRAVOVEXA.ini")
        .arg(chave, ConfiguracaoCorreio::kSecao);
}

// The password can reach no text this returns, whatever a server or a library echoes.
QString semSenha(QString texto, const QString& senha)
{
    // An empty password has nothing to mask.
    if (senha.isEmpty())
        return texto;
    texto.replace(senha, QStringLiteral("********"));
    // The base64 and percent-encoded forms of the password are masked as well as the plain one.
    for (const QByteArray& forma : {senha.toUtf8().toBase64(), senha.toUtf8().toPercentEncoding()})
        texto.replace(QString::fromLatin1(forma), QStringLiteral("********"));
    return texto;
}

}  // namespace

QString limparCabecalho(const QString& valor)
{
    QString limpo;
    limpo.reserve(valor.size());
    for (const QChar c : valor) {
        // Drops C0 controls (CR and LF among them), DEL and C1 controls, so no value can start a
        // header line of its own. For example, "A\r\nBcc: x" becomes "ABcc: x".
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control)
            continue;
        limpo += c;
    }
    return limpo;
}

QByteArray montarMensagemCorreio(const ConfiguracaoCorreio& cfg, const QString& nomeRemetente,
                                 const QString& assunto, const QString& corpo, const QDateTime& agora)
{
    // An invalid agora falls back to the machine clock, so the Date header is always filled.
    const QDateTime quando = agora.isValid() ? agora : QDateTime::currentDateTime();
    QStringList para;
    for (const QString& d : cfg.destinatarios)
        para << limparCabecalho(d);
    const QString assuntoLimpo = limparCabecalho(assunto);

    QByteArray m;
    m += "Date: " + dataRfc5322(quando) + "\r\n";
    m += "From: " + enderecoComNome(limparCabecalho(nomeRemetente), cfg.remetente) + "\r\n";
    m += "Reply-To: " + limparCabecalho(cfg.responderParaEfetivo()).toUtf8() + "\r\n";
    m += "To: " + para.join(QStringLiteral(", ")).toUtf8() + "\r\n";
    // 900 is the room a subject may take unencoded.
    m += "Subject: " + textoCabecalho(assuntoLimpo, 900) + "\r\n";
    // A new UUID for each message, at the sender's domain.
    m += "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + '@' + dominioDe(cfg.remetente)
         + ">\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: text/plain; charset=UTF-8\r\n";
    m += "Content-Transfer-Encoding: base64\r\n";
    m += "\r\n";
    // Line ends are normalised before encoding, so the decoded body has CRLF lines and UTF-8
    // passes intact through 7-bit carriers.
    const QByteArray base64 = comFimDeLinhaCrlf(corpo).toBase64();
    // For example, 200 base64 characters become lines of 76, 76 and 48.
    for (qsizetype pos = 0; pos < base64.size(); pos += kLinhaBase64)
        m += base64.mid(pos, kLinhaBase64) + "\r\n";
    return m;
}

ResultadoEnvioCorreio enviarCorreio(const ConfiguracaoCorreio& cfg, const QString& nomeRemetente,
                                    const QString& assunto, const QString& corpo, const QDateTime& agora)
{
    using Etapa = ResultadoEnvioCorreio::Etapa;
    // The settings are checked before libcurl is touched; each missing one is reported as a
    // connection failure naming its key.
    if (!cfg.configurado())
        return falha(Etapa::Conexao, naoConfigurado(QStringLiteral("Host")));
    if (cfg.remetente.trimmed().isEmpty())
        return falha(Etapa::Conexao, naoConfigurado(QStringLiteral("Remetente")));
    if (cfg.destinatarios.isEmpty())
        return falha(Etapa::Conexao, naoConfigurado(QStringLiteral("Destinatarios")));

    iniciarCurl();
    std::unique_ptr<CURL, LiberaCurl> curl(curl_easy_init());
    if (!curl)
        return falha(Etapa::Conexao, QStringLiteral("não foi possível iniciar o cliente SMTP (libcurl)"));
    CURL* c = curl.get();

    const bool implicito = cfg.seguranca == ConfiguracaoCorreio::Seguranca::TlsImplicito;
    QString host = cfg.host.trimmed();
    if (host.contains(u':') && !host.startsWith(u'['))
        host = u'[' + host + u']';  // IPv6 literal
    const QByteArray url = QStringLiteral("%1://%2:%3").arg(QLatin1String(implicito ? "smtps" : "smtp"), host).arg(cfg.porta).toUtf8();
    const QByteArray usuario = cfg.usuarioEfetivo().toUtf8();
    const QByteArray senha = cfg.senha.toUtf8();
    // Angle brackets are added as MAIL FROM and RCPT TO take them.
    const QByteArray remetente = '<' + cfg.remetente.trimmed().toUtf8() + '>';
    const QByteArray arquivoCA = cfg.arquivoCA.toUtf8();

    std::unique_ptr<curl_slist, LiberaLista> destinatarios;
    for (const QString& d : cfg.destinatarios) {
        const QByteArray rcpt = '<' + d.trimmed().toUtf8() + '>';
        curl_slist* nova = curl_slist_append(destinatarios.get(), rcpt.constData());
        if (!nova)
            return falha(Etapa::Conexao, QStringLiteral("memória insuficiente para a lista de destinatários"));
        // After the first item, curl_slist_append returns the same head. Releasing first keeps
        // reset() from freeing the list it is about to hold again; on failure the old list stays
        // owned and is freed.
        destinatarios.release();
        destinatarios.reset(nova);
    }

    Leitura leitura{montarMensagemCorreio(cfg, nomeRemetente, assunto, corpo, agora)};
    Acompanhamento acompanhamento;
    // libcurl writes into this buffer during perform; CURL_ERROR_SIZE is the size it requires.
    char erroCurl[CURL_ERROR_SIZE] = {};

    // Worked values: conexao 0 becomes 1. With conexao 15 and total 5, the total is raised to 15.
    // With conexao 5 and total 60, silence is 10; with conexao 30 and total 60, silence is 30.
    const long tempoConexao = std::max(1, cfg.tempoConexaoS);
    const long tempoTotal = std::max(tempoConexao, long(cfg.tempoTotalS));
    // A server silent mid-exchange ends well before the total time-out.
    const long tempoSilencio = std::min(tempoTotal, std::max(tempoConexao, 10L));

    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    // Only smtp and smtps URLs are accepted by this handle.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // Without implicit TLS, CURLUSESSL_ALL makes STARTTLS mandatory: a server that does not offer
    // it fails the exchange instead of receiving the login in clear text.
    if (!implicito)
        curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    // Peer certificate and host name are both verified, with TLS 1.2 as the lowest version.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    if (!arquivoCA.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_CAINFO, arquivoCA.constData());
        curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);  // this file instead of the system's
    }
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, tempoConexao);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, tempoTotal);
    // Less than 1 byte per second for tempoSilencio seconds aborts the transfer.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, tempoSilencio);
    // Time-outs then work without signals, which libcurl needs when it runs off the main thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Without a password no login is tried; a server that wants one refuses MAIL FROM with 530,
    // handled below.
    if (!senha.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, usuario.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, senha.constData());
    }
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, remetente.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, destinatarios.get());
    // UPLOAD with the read callback sends the message as the DATA part, and INFILESIZE gives its
    // length.
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &lerMensagem);
    curl_easy_setopt(c, CURLOPT_READDATA, &leitura);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(leitura.dados.size()));
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erroCurl);
    // Verbose only to follow the exchange in acompanhar(); nothing is printed.
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &acompanhar);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &acompanhamento);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);

    const CURLcode codigo = curl_easy_perform(c);
    if (codigo == CURLE_OK)
        return {ResultadoEnvioCorreio::Etapa::Enviado, {}};

    // The error buffer's text is preferred over the generic text for the code; the server's last
    // reply is appended without control characters.
    QString erro = QString::fromUtf8(erroCurl).trimmed();
    if (erro.isEmpty())
        erro = QString::fromUtf8(curl_easy_strerror(codigo));
    if (!acompanhamento.ultimaResposta.isEmpty())
        erro += QStringLiteral(" (última resposta do servidor: %1)")
                    .arg(limparCabecalho(QString::fromUtf8(acompanhamento.ultimaResposta)));
    erro = semSenha(erro, cfg.senha);

    // A server that wants a login the settings do not give answers the sender with 530:
    // that is a failure to log in, not to deliver.
    const bool recusouSemLogin = acompanhamento.codigoRespostaMailFrom == 530;
    // Worked cases: MAIL FROM never sent (refused connection, TLS or login failure) gives Conexao,
    // and MAIL FROM answered with 530 also gives Conexao. MAIL FROM sent and a later failure, such
    // as a refused recipient, gives Envio.
    const Etapa etapa = acompanhamento.mailFromEnviado && !recusouSemLogin ? Etapa::Envio : Etapa::Conexao;
    return falha(etapa, erro);
}

}  // namespace dravo
