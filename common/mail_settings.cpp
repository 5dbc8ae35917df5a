/*
 * Builds the e-mail sending settings from one INI section and stores the SMTP password there in
 * scrambled form. ler loads the file and reads each key through a trimming helper in which an
 * empty value counts as missing. It checks each value and collects warnings instead of failing.
 * gravarSenha loads the file, replaces only the password key and saves it. cifrarSenha and
 * decifrarSenha round-trip through the process's first cipher key, so that key must be in force
 * before either runs.
 */
#include "mail_settings.h"

#include "cipher.h"
#include "ini_file.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <optional>

namespace dravo {

namespace {

const QString kChaveSenha = QStringLiteral("Senha");

constexpr int kPortaTls = 465;
constexpr int kPortaStartTls = 587;
constexpr int kTempoMaximoS = 3600;

// A plain decimal number within [minimo, maximo]; nothing otherwise.
std::optional<int> lerInteiro(const QString& texto, int minimo, int maximo)
{
    // At most six digits keeps toInt far from overflow before the range check; "0" and "70000" are
    // both refused as a port.
    static const QRegularExpression digitos(QRegularExpression::anchoredPattern(u"[0-9]{1,6}"));
    if (!digitos.match(texto).hasMatch())
        return std::nullopt;
    const int n = texto.toInt();
    if (n < minimo || n > maximo)
        return std::nullopt;
    return n;
}

// local@domain without blanks, controls or the characters that delimit addresses in
// the SMTP commands and in the headers.
bool enderecoValido(const QString& endereco)
{
    // '@' is excluded from both sides, so exactly one '@' is accepted: "a@b" passes, while "a@b@c"
    // and "a b@c" do not.
    static const QRegularExpression forma(
        QRegularExpression::anchoredPattern(u"[^\\s<>(),;:\"@\\[\\]\\\\\\x00-\\x1F\\x7F]+"
                                            u"@[^\\s<>(),;:\"@\\[\\]\\\\\\x00-\\x1F\\x7F]+"));
    return forma.match(endereco).hasMatch();
}

}  // namespace

ConfiguracaoCorreio ConfiguracaoCorreio::ler(const QString& caminhoIni, QStringList* avisos)
{
    ConfiguracaoCorreio cfg;
    const IniFile ini = IniFile::carregar(caminhoIni);
    auto avisar = [&](const QString& texto) {
        if (avisos)
            *avisos << texto;
    };
    if (!ini.erroLeitura().isEmpty())
        avisar(ini.erroLeitura() + QStringLiteral("; envio de e-mail não configurado"));

    // An empty value is the same as a missing key.
    auto valor = [&](const QString& chave) -> QString {
        return ini.valor(kSecao, chave).value_or(QString()).trimmed();
    };

    cfg.host = valor(QStringLiteral("Host"));

    const QString seguranca = valor(QStringLiteral("Seguranca"));
    if (seguranca.isEmpty() || seguranca.compare(u"TLS", Qt::CaseInsensitive) == 0) {
        cfg.seguranca = Seguranca::TlsImplicito;
    } else if (seguranca.compare(u"STARTTLS", Qt::CaseInsensitive) == 0) {
        cfg.seguranca = Seguranca::StartTls;
    } else {
        avisar(QStringLiteral("[%1] Seguranca inválida: %2 (use TLS ou STARTTLS); usando TLS").arg(kSecao, seguranca));
    }
    // The default port follows the chosen security, 587 for STARTTLS and 465 otherwise, and a
    // rejected Porta falls back to it.
    const int portaPadrao = cfg.seguranca == Seguranca::StartTls ? kPortaStartTls : kPortaTls;
    cfg.porta = portaPadrao;
    if (const QString porta = valor(QStringLiteral("Porta")); !porta.isEmpty()) {
        if (const std::optional<int> n = lerInteiro(porta, 1, 65535))
            cfg.porta = *n;
        else
            avisar(QStringLiteral("[%1] Porta inválida: %2; usando %3").arg(kSecao, porta).arg(portaPadrao));
    }

    auto endereco = [&](const QString& chave, QString& destino) {
        const QString texto = valor(chave);
        if (texto.isEmpty())
            return;
        if (enderecoValido(texto))
            destino = texto;
        else
            avisar(QStringLiteral("[%1] %2 não é um endereço de e-mail válido: %3").arg(kSecao, chave, texto));
    };
    endereco(QStringLiteral("Remetente"), cfg.remetente);
    endereco(QStringLiteral("ResponderPara"), cfg.responderPara);
    // "a@x; ;b@y" yields two recipients. A bad entry is dropped with a warning, and the others are
    // kept.
    for (const QString& parte : valor(QStringLiteral("Destinatarios")).split(u';')) {
        const QString d = parte.trimmed();
        if (d.isEmpty())
            continue;
        if (enderecoValido(d))
            cfg.destinatarios << d;
        else
            avisar(QStringLiteral("[%1] destinatário ignorado, não é um endereço de e-mail válido: %2").arg(kSecao, d));
    }

    cfg.usuario = valor(QStringLiteral("Usuario"));
    if (const QString armazenada = valor(kChaveSenha); !armazenada.isEmpty()) {
        // decifrarSenha returns empty for a value that is not whole hex pairs or that does not
        // decode to valid UTF-8.
        cfg.senha = decifrarSenha(armazenada);
        // Never the value itself: even a malformed one may be the password typed by hand.
        if (cfg.senha.isEmpty())
            avisar(QStringLiteral("[%1] Senha inválida (não está cifrada); grave-a com vizir senha-email").arg(kSecao));
    }
    cfg.arquivoCA = valor(QStringLiteral("ArquivoCA"));

    auto tempo = [&](const QString& chave, int& destino) {
        const QString texto = valor(chave);
        if (texto.isEmpty())
            return;
        // On rejection the message reports destino, which still holds the value that stays in
        // force.
        if (const std::optional<int> n = lerInteiro(texto, 1, kTempoMaximoS))
            destino = *n;
        else
            avisar(QStringLiteral("[%1] %2 inválido: %3 (segundos, de 1 a %4); usando %5")
                       .arg(kSecao, chave, texto).arg(kTempoMaximoS).arg(destino));
    };
    tempo(QStringLiteral("TempoConexao"), cfg.tempoConexaoS);
    tempo(QStringLiteral("TempoTotal"), cfg.tempoTotalS);
    return cfg;
}

bool ConfiguracaoCorreio::gravarSenha(const QString& caminhoIni, const QString& senha, QString* erro)
{
    IniFile ini = IniFile::carregar(caminhoIni);
    if (!ini.erroLeitura().isEmpty()) {
        if (erro)
            *erro = ini.erroLeitura();
        return false;
    }
    // The refusal on a read error above keeps an unreadable file from being replaced by one
    // holding only the password. A missing file is created.
    ini.definir(kSecao, kChaveSenha, cifrarSenha(senha));
    return ini.gravar(erro);
}

// The cipher works on characters of one byte, so the password's UTF-8 bytes are
// scrambled one by one (any password survives) and written as hex digits (the file
// stays plain text whatever the key).
QString ConfiguracaoCorreio::cifrarSenha(const QString& senha)
{
    // "é" becomes the two UTF-8 bytes 0xC3 0xA9, each held as one character, XOR-ed and written as
    // four uppercase hex digits. Every scrambled character stays under 0x100, so toLatin1 loses
    // nothing.
    const QString cifrada = cifraCaracteres(QString::fromLatin1(senha.toUtf8()), chaveCifra1());
    return QString::fromLatin1(cifrada.toLatin1().toHex().toUpper());
}

QString ConfiguracaoCorreio::decifrarSenha(const QString& armazenada)
{
    static const QRegularExpression hex(QRegularExpression::anchoredPattern(u"(?:[0-9A-Fa-f]{2})+"));
    if (!hex.match(armazenada).hasMatch())
        return {};
    const QByteArray bytes = QByteArray::fromHex(armazenada.toLatin1());
    // The same XOR undoes the scrambling. The strict decoder then rejects output that is not valid
    // UTF-8, which a wrong key may produce.
    const QByteArray clara = cifraCaracteres(QString::fromLatin1(bytes), chaveCifra1()).toLatin1();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString senha = utf8(clara);
    if (utf8.hasError())
        return {};
    return senha;
}

}  // namespace dravo
