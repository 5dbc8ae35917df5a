#pragma once
// Section [Email] of the local settings file DRAVOVEXA.ini: the outgoing mail server of
// the daily critics analysis. Nothing is built into the program: with no host the
// service records that mailing is not configured and goes on.
//
//   [Email]
//   Host=smtp.example.com.br      ; SMTP server (empty: mailing not configured)
//   Porta=465                     ; default 465 (implicit TLS), 587 with STARTTLS
//   Seguranca=TLS                 ; TLS (implicit, default) or STARTTLS
//   Remetente=analises@example.com.br
//   ResponderPara=                ; default: the sender
//   Destinatarios=suporte1@example.com.br;suporte2@example.com.br
//   Usuario=                      ; default: the sender
//   Senha=…                       ; scrambled (written by `vizir senha-email`), never in clear
//   ArquivoCA=                    ; PEM bundle to trust instead of the system's (own CA)
//   TempoConexao=30               ; seconds to connect, TLS handshake and greeting included
//   TempoTotal=120                ; seconds for the whole exchange
//
// The server's certificate and host name are always verified, with TLS 1.2 or later.
// An empty value is the same as a missing key. Porta defaults to 587 with STARTTLS. A
// value that cannot be used (a number out of range, an unknown Seguranca, an address
// that is not local@domain, a Senha that is not a scrambled value) is replaced by its
// default, and the reader says so in a warning that never holds the password.

#include <QString>
#include <QStringList>

namespace dravo {

struct ConfiguracaoCorreio {
    static inline const QString kSecao = QStringLiteral("Email");

    enum class Seguranca { TlsImplicito, StartTls };

    QString host;
    int porta = 465;
    Seguranca seguranca = Seguranca::TlsImplicito;
    QString remetente;
    QString responderPara;       // empty: the sender
    QStringList destinatarios;   // ";"-separated in the file, blanks dropped
    QString usuario;             // empty: the sender
    QString senha;               // clear, in memory only
    QString arquivoCA;
    int tempoConexaoS = 30;
    int tempoTotalS = 120;

    // Reads the section (a missing file or section gives an unconfigured record). Each
    // value present but invalid adds a line to *avisos (never the password itself).
    static ConfiguracaoCorreio ler(const QString& caminhoIni, QStringList* avisos = nullptr);

    // Writes the password, scrambled with the configuration cipher (keys in force), into
    // the section, creating the file or section when needed; other keys are kept.
    static bool gravarSenha(const QString& caminhoIni, const QString& senha, QString* erro = nullptr);

    // Scrambled form of a password as stored under Senha=, and back (empty when the
    // stored text is not a scrambled value).
    static QString cifrarSenha(const QString& senha);
    static QString decifrarSenha(const QString& armazenada);

    bool configurado() const { return !host.trimmed().isEmpty(); }
    QString usuarioEfetivo() const { return usuario.isEmpty() ? remetente : usuario; }
    QString responderParaEfetivo() const { return responderPara.isEmpty() ? remetente : responderPara; }
};

}  // namespace dravo
