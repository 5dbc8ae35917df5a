#pragma once
// One plain-text message over SMTP (libcurl): implicit TLS or STARTTLS, peer and
// host-name verification always on, TLS 1.2 or later, connect and total time-outs, so a
// stalled server can never hold the cycle. The password never reaches a trace or a text
// this returns.

#include "common/mail_settings.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace dravo {

struct ResultadoEnvioCorreio {
    // Conexao: not configured, resolve, connect, TLS, certificate, greeting or login
    // failed (or timed out before the server accepted the sender; a server that answers
    // the sender with 530, "authentication required", is a login failure too).
    // Envio: the server refused the sender, a recipient or the message, or the exchange
    // broke or timed out after login.
    enum class Etapa { Enviado, Conexao, Envio };
    Etapa etapa = Etapa::Conexao;
    QString erro;  // what went wrong, for the occurrence log (empty when sent)
    bool enviado() const { return etapa == Etapa::Enviado; }
};

// The message as sent (RFC 5322, CRLF line ends): Date, From (nomeRemetente encoded
// for headers), Reply-To, To, Subject (control characters removed, non-ASCII encoded),
// Message-ID, MIME-Version, Content-Type text/plain; charset=UTF-8 and the body with its
// line ends made CRLF.
QByteArray montarMensagemCorreio(const ConfiguracaoCorreio& cfg, const QString& nomeRemetente,
                                 const QString& assunto, const QString& corpo, const QDateTime& agora);

// A header value from outside (a store's name): control characters (CR and LF included)
// removed.
QString limparCabecalho(const QString& valor);

// Sends one message; blocks at most about cfg.tempoTotalS seconds.
ResultadoEnvioCorreio enviarCorreio(const ConfiguracaoCorreio& cfg, const QString& nomeRemetente,
                                    const QString& assunto, const QString& corpo, const QDateTime& agora);

}  // namespace dravo
