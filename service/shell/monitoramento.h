#pragma once
// How the support team sees a running copy from outside the store's screen:
// - the status: the running copy answers on a local socket in its runtime folder (a
//   folder of its own user, mode 0700) with one JSON object; `QAR_DRAVO_VEXA --status`
//   is the client;
// - the metrics: the same figures in the Prometheus text format on loopback, when
//   [Monitoramento] PortaMetricas is set in DRAVOVEXA.ini;
// - systemd's notify protocol: ready after the start sequence, watchdog pings from the
//   engine thread;
// - the run mark: a file in the configuration folder while a copy runs; one left behind
//   tells the next start that the previous copy ended without its close sequence.
//
// The socket and the metrics page live on the main thread and read a copy of the health
// panel, so that a hung engine still answers with what it last did.

#include "service/core/saude.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

class QLocalServer;
class QHttpServer;

namespace dravo {

// The runtime folder: $DRAVO_PASTA_EXECUCAO, else $RUNTIME_DIRECTORY (set by systemd),
// else $XDG_RUNTIME_DIR/dravo-vexa, else <temp>/dravo-vexa-<uid>.
QString pastaExecucao();
// The status socket's path in that folder.
QString caminhoSocketEstado(const QString& pasta);

// `--status`: prints the running copy's state and answers 0, or 3 when none runs (the
// message on standard error). Searches the runtime folder as above, then /run/dravo-vexa
// (a copy run by systemd, asked from a shell).
int imprimirEstado();
inline constexpr int kSemCopiaEmExecucao = 3;

class ServidorEstado : public QObject {
    Q_OBJECT
public:
    explicit ServidorEstado(const PainelSaude& painel, QObject* parent = nullptr);
    ~ServidorEstado() override;
    // Listens in pasta (made with mode 0700 when missing; refused when it belongs to
    // another user or others may enter it). False with *erro on failure.
    bool iniciar(const QString& pasta, QString* erro);

private:
    const PainelSaude& m_painel;
    QLocalServer* m_servidor = nullptr;
};

class ServidorMetricas {
public:
    explicit ServidorMetricas(const PainelSaude& painel);
    ~ServidorMetricas();
    // Serves /metrics on 127.0.0.1:porta. False with *erro when the port cannot be taken.
    bool iniciar(quint16 porta, QString* erro);

private:
    const PainelSaude& m_painel;
    std::unique_ptr<QHttpServer> m_http;
};

// systemd's notify protocol (nothing when NOTIFY_SOCKET is not set).
class AvisoSystemd {
public:
    AvisoSystemd();
    void pronto();
    void parando();
    // A watchdog ping, at most one a second (a cycle's receipts call it too).
    void vivo();
    // The watchdog interval systemd asked for, in milliseconds (0: none).
    int intervaloWatchdogMs() const { return m_intervaloMs; }

private:
    bool m_ativo = false;
    int m_intervaloMs = 0;
    std::atomic<qint64> m_ultimoVivo{0};
};

// The run mark in the configuration folder.
class MarcaExecucao {
public:
    explicit MarcaExecucao(const QString& pastaConfiguracao);
    // What the previous copy left: nothing when it closed normally; else the text for the
    // occurrence log (with systemd's reason when its stop hook wrote one).
    std::optional<std::pair<QString, QString>> fimAnormal() const;  // text, message
    void marcar() const;     // this copy runs (the previous one's leftovers go)
    void desmarcar() const;  // closed normally
    static inline const QString kArquivoMarca = QStringLiteral("DRAVOVEXA.execucao");
    static inline const QString kArquivoFim = QStringLiteral("DRAVOVEXA.fim");

private:
    QString m_pasta;
};

}  // namespace dravo
