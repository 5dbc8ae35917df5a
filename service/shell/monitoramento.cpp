/*
 * Lets outside tools watch the running service. A local socket in a per-user folder answers each
 * connection with the health panel's JSON and then closes. An optional HTTP route on localhost
 * serves the panel's metrics as text. AvisoSystemd forwards ready, stopping and watchdog notices
 * only when systemd's notify socket is set. MarcaExecucao keeps a mark file whose presence at the
 * next start reveals that desmarcar did not run. imprimirEstado is the client: it tries the
 * candidate folders in order and prints the first non-empty answer.
 */
#include "monitoramento.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSaveFile>

#include <systemd/sd-daemon.h>

#include <cstdio>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dravo {

namespace {

const QString kNomeSocket = QStringLiteral("estado.sock");

// The folders the client looks in, in order.
QStringList pastasCandidatas()
{
    QStringList l;
    // An environment folder contributes the first entry of a colon-separated list, so
    // "/run/a:/run/b" gives "/run/a". The order follows pastaExecucao, with the fixed
    // /run/dravo-vexa added between the environment folders and the XDG one.
    for (const char* var : {"DRAVO_PASTA_EXECUCAO", "RUNTIME_DIRECTORY"}) {
        const QString v = qEnvironmentVariable(var);
        if (!v.isEmpty())
            l << v.section(QLatin1Char(':'), 0, 0);
    }
    l << QStringLiteral("/run/dravo-vexa");
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty())
        l << QDir(xdg).filePath(QStringLiteral("dravo-vexa"));
    // The temp fallback carries the numeric user id, so folders of different users do not collide.
    l << QDir(QDir::tempPath()).filePath(QStringLiteral("dravo-vexa-%1").arg(getuid()));
    return l;
}

// The peer of a local connection is this process's user (or the superuser).
bool parDoMesmoUsuario(qintptr descritor)
{
    ucred cred{};
    socklen_t tamanho = sizeof(cred);
    // SO_PEERCRED gives the connecting process's credentials; if they cannot be read, the peer is
    // refused.
    if (getsockopt(int(descritor), SOL_SOCKET, SO_PEERCRED, &cred, &tamanho) != 0)
        return false;
    return cred.uid == getuid() || cred.uid == 0;
}

}  // namespace

QString pastaExecucao()
{
    for (const char* var : {"DRAVO_PASTA_EXECUCAO", "RUNTIME_DIRECTORY"}) {
        const QString v = qEnvironmentVariable(var);
        if (!v.isEmpty())
            return v.section(QLatin1Char(':'), 0, 0);
    }
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty())
        return QDir(xdg).filePath(QStringLiteral("dravo-vexa"));
    return QDir(QDir::tempPath()).filePath(QStringLiteral("dravo-vexa-%1").arg(getuid()));
}

QString caminhoSocketEstado(const QString& pasta) { return QDir(pasta).filePath(kNomeSocket); }

int imprimirEstado()
{
    for (const QString& pasta : pastasCandidatas()) {
        const QString caminho = caminhoSocketEstado(pasta);
        if (!QFileInfo::exists(caminho))
            continue;
        QLocalSocket s;
        s.connectToServer(caminho, QIODevice::ReadOnly);
        // A socket file that accepts no connection within 3 s is skipped, and the next folder is
        // tried.
        if (!s.waitForConnected(3000))
            continue;  // a socket left by a copy that is gone
        QByteArray resposta;
        // Reads until the server closes and the buffer is drained, stopping after 5 s with nothing
        // arriving; the readAll after the loop picks up anything left after the close.
        while (s.state() == QLocalSocket::ConnectedState || s.bytesAvailable() > 0) {
            if (!s.waitForReadyRead(5000) && s.bytesAvailable() == 0)
                break;
            resposta += s.readAll();
        }
        resposta += s.readAll();
        // An empty answer, as when the peer check refused this user, moves on to the next folder.
        if (resposta.trimmed().isEmpty())
            continue;
        std::fwrite(resposta.constData(), 1, size_t(resposta.size()), stdout);
        if (!resposta.endsWith('\n'))
            std::fputc('\n', stdout);
        std::fflush(stdout);
        return 0;
    }
    std::fprintf(stderr, "Nenhuma cópia do Dravo Vexa em execução para este usuário.\n");
    return kSemCopiaEmExecucao;
}

// ---------------------------------------------------------------------------------

ServidorEstado::ServidorEstado(const PainelSaude& painel, QObject* parent) : QObject(parent), m_painel(painel) {}

ServidorEstado::~ServidorEstado()
{
    if (m_servidor)
        m_servidor->close();  // removes the socket file
}

bool ServidorEstado::iniciar(const QString& pasta, QString* erro)
{
    const QByteArray local = QFile::encodeName(pasta);
    // mkdir may fail because another process created the folder in between, so only a folder that
    // is still missing counts as an error.
    if (!QFileInfo::exists(pasta) && ::mkdir(local.constData(), 0700) != 0 && !QFileInfo::exists(pasta)) {
        *erro = QStringLiteral("não foi possível criar %1").arg(pasta);
        return false;
    }
    struct stat st{};
    // lstat does not follow links, so a symlink in place of the folder fails S_ISDIR; any group or
    // other permission bit is refused, so 0755 fails while 0700 passes.
    if (::lstat(local.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()
        || (st.st_mode & 0077) != 0) {
        *erro = QStringLiteral("%1 não é uma pasta só deste usuário (modo 0700)").arg(pasta);
        return false;
    }
    m_servidor = new QLocalServer(this);
    m_servidor->setSocketOptions(QLocalServer::UserAccessOption);
    const QString caminho = caminhoSocketEstado(pasta);
    QLocalServer::removeServer(caminho);  // a socket left by a copy that is gone (the lock says none runs)
    if (!m_servidor->listen(caminho)) {
        *erro = m_servidor->errorString();
        return false;
    }
    connect(m_servidor, &QLocalServer::newConnection, this, [this] {
        // Each pending connection gets one JSON snapshot, or nothing when the peer belongs to
        // another non-root user, and is then disconnected; deleteLater on disconnected frees it.
        while (QLocalSocket* s = m_servidor->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            if (parDoMesmoUsuario(s->socketDescriptor())) {
                const QJsonDocument d(m_painel.json(QDateTime::currentDateTime()));
                s->write(d.toJson(QJsonDocument::Indented));
                s->flush();
            }
            s->disconnectFromServer();
        }
    });
    return true;
}

// ---------------------------------------------------------------------------------

ServidorMetricas::ServidorMetricas(const PainelSaude& painel) : m_painel(painel) {}

ServidorMetricas::~ServidorMetricas() = default;

bool ServidorMetricas::iniciar(quint16 porta, QString* erro)
{
    m_http = std::make_unique<QHttpServer>();
    m_http->route(QStringLiteral("/metrics"), QHttpServerRequest::Method::Get, [this] {
        return QHttpServerResponse(QByteArrayLiteral("text/plain; version=0.0.4; charset=utf-8"),
                                   m_painel.metricas(QDateTime::currentDateTime()));
    });
    // listen returns the bound port, so 0 means failure; the server is dropped so that nothing
    // keeps the route.
    if (m_http->listen(QHostAddress::LocalHost, porta) == 0) {
        *erro = QStringLiteral("a porta %1 de 127.0.0.1 não pôde ser aberta").arg(porta);
        m_http.reset();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------

AvisoSystemd::AvisoSystemd() : m_ativo(!qEnvironmentVariable("NOTIFY_SOCKET").isEmpty())
{
    uint64_t usec = 0;
    // A positive return means a watchdog is set, and its interval arrives in microseconds, so
    // 30000000 becomes 30000 ms.
    if (m_ativo && sd_watchdog_enabled(0, &usec) > 0)
        m_intervaloMs = int(usec / 1000);
}

void AvisoSystemd::pronto()
{
    if (m_ativo)
        sd_notify(0, "READY=1");
}

void AvisoSystemd::parando()
{
    if (m_ativo)
        sd_notify(0, "STOPPING=1");
}

void AvisoSystemd::vivo()
{
    if (!m_ativo)
        return;
    const qint64 agora = QDateTime::currentMSecsSinceEpoch();
    qint64 ultimo = m_ultimoVivo.load();
    // Pings are limited to one per second: a call within 1000 ms of the last is dropped, and the
    // compare-exchange lets only one of several racing threads send.
    if (agora - ultimo < 1000 || !m_ultimoVivo.compare_exchange_strong(ultimo, agora))
        return;
    sd_notify(0, "WATCHDOG=1");
}

// ---------------------------------------------------------------------------------

MarcaExecucao::MarcaExecucao(const QString& pastaConfiguracao) : m_pasta(pastaConfiguracao) {}

std::optional<std::pair<QString, QString>> MarcaExecucao::fimAnormal() const
{
    const QDir d(m_pasta);
    if (!QFileInfo::exists(d.filePath(kArquivoMarca)))
        return std::nullopt;
    // The unit's stop hook: "<SERVICE_RESULT> <EXIT_CODE> <EXIT_STATUS>".
    QFile fim(d.filePath(kArquivoFim));
    QString motivo;
    if (fim.open(QIODevice::ReadOnly))
        motivo = QString::fromUtf8(fim.read(200)).simplified();
    const QString resultado = motivo.section(QLatin1Char(' '), 0, 0);
    if (resultado == QLatin1String("watchdog"))
        return std::make_pair(QStringLiteral("O serviço anterior parou de responder e foi reiniciado pelo watchdog do systemd."),
                              QStringLiteral("Motivo informado pelo systemd: ") + motivo);
    return std::make_pair(QStringLiteral("O serviço anterior terminou sem o encerramento normal."),
                          motivo.isEmpty() ? QStringLiteral("Sem motivo registrado (queda do processo ou da máquina).")
                                           : QStringLiteral("Motivo informado pelo systemd: ") + motivo);
}

void MarcaExecucao::marcar() const
{
    const QDir d(m_pasta);
    // The old end record is removed before marking, so a later fimAnormal reads only the stop hook
    // written after this run.
    QFile::remove(d.filePath(kArquivoFim));
    // QSaveFile replaces the mark only on commit, so the mark holding the pid and ISO start time
    // is never left half-written.
    QSaveFile f(d.filePath(kArquivoMarca));
    if (f.open(QIODevice::WriteOnly)) {
        f.write(QStringLiteral("%1 %2\n")
                    .arg(QCoreApplication::applicationPid())
                    .arg(QDateTime::currentDateTime().toString(Qt::ISODate))
                    .toUtf8());
        f.commit();
    }
}

void MarcaExecucao::desmarcar() const
{
    const QDir d(m_pasta);
    QFile::remove(d.filePath(kArquivoMarca));
    QFile::remove(d.filePath(kArquivoFim));
}

}  // namespace dravo
