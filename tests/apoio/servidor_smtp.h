#pragma once
// A real SMTP server for tests and the demo's mail catcher (scripts/lib/caixa_correio.py,
// python3-aiosmtpd under the system's interpreter): implicit TLS or STARTTLS with a
// self-signed certificate for "localhost" made for it, login required, every message
// saved. Also a server that accepts connections and never answers.

#include "common/mail_settings.h"
#include "exigencia.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QProcess;
class QTemporaryDir;
class QTcpServer;

namespace dravo::teste {

struct MensagemRecebida {
    QString envelopeDe;        // MAIL FROM
    QStringList envelopePara;  // RCPT TO
    QString de;                // From, decoded
    QString responderPara;     // Reply-To, decoded
    QString para;              // To, decoded
    QString assunto;           // Subject, decoded
    QString tipoConteudo;      // Content-Type's type and charset, e.g. "text/plain; charset=utf-8"
    QByteArray corpo;          // body, transfer encoding undone, line ends as sent
    QByteArray bruta;          // the whole message as received
    QString login;             // the user that logged in
};

// At the start of a test that needs the SMTP server: skipped (or failed under
// DRAVO_EXIGIR_SERVIDORES) when /usr/bin/python3 lacks aiosmtpd or openssl is missing.
#define DRAVO_EXIGE_SMTP()                                                         \
    do {                                                                           \
        QString motivoSmtp_;                                                       \
        if (!::dravo::teste::ServidorSmtpTeste::disponivel(&motivoSmtp_))          \
            DRAVO_SEM_SERVIDORES(motivoSmtp_.toStdString());                       \
    } while (0)

class ServidorSmtpTeste {
public:
    struct Opcoes {
        bool startTls = false;  // false: implicit TLS
        QString usuario = QStringLiteral("analises@loja.teste");
        QString senha = QStringLiteral("Senha-De-Teste-42");
        QString recusarDestinatario;  // recipients containing it are refused (550)
        QString nomeCertificado = QStringLiteral("localhost");  // the only name it covers otherwise
    };
    // Starts the server on a free loopback port; throws std::runtime_error when it cannot.
    explicit ServidorSmtpTeste(Opcoes opcoes);
    ServidorSmtpTeste();
    ~ServidorSmtpTeste();

    // Whether the server can run here (the interpreter with aiosmtpd, openssl, the script);
    // otherwise why not.
    static bool disponivel(QString* motivo = nullptr);
    // The script (DRAVO_CAIXA_CORREIO overrides the one of this source tree).
    static QString script();

    int porta() const { return m_porta; }
    QString pasta() const;      // where the messages are saved
    QString arquivoCA() const;  // the server's certificate, to trust
    // Settings that reach this server and are trusted: host localhost, its port and
    // security, sender = the login user, two recipients, the CA file, short time-outs.
    ConfiguracaoCorreio configuracao() const;
    // Messages received so far, in order of arrival.
    QList<MensagemRecebida> mensagens() const;
    // Waits until at least n messages arrived (false after ms).
    bool esperarMensagens(int n, int ms = 10'000) const;

private:
    Opcoes m_opcoes;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_processo;
    int m_porta = 0;
};

// Accepts TCP connections on a loopback port and never sends a byte.
class ServidorMudo {
public:
    ServidorMudo();
    ~ServidorMudo();
    int porta() const;

private:
    int m_socket = -1;
    int m_porta = 0;
};

}  // namespace dravo::teste
