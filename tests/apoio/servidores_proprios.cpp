/*
 * Starts the test's own Firebird and MariaDB servers in private temporary folders, each on a free
 * loopback port. Each can be stopped with parar and started again with iniciar to make an outage
 * mid-test. limitarReconexao replaces the service's reconnect pause so that a test cannot wait
 * forever for a server that never comes back.
 */
#include "servidores_proprios.h"

#include "service/shell/servico.h"
#include "service/util/host_info.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <stdexcept>

namespace dravo::teste {

// Returns the port the kernel gave a listener on localhost, or 0 if listen failed. The listener
// closes when s goes out of scope, so the caller can bind that port itself.
int portaLivre()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

namespace {

// An attempt counts as success only if it connects within 200 ms.
bool escutando(int porta)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(porta));
    return s.waitForConnected(200);
}

// Polls every 50 ms for up to 60 s. It stops early when the process has died, and the exception
// then carries the process's error output.
void esperarPorta(int porta, QProcess& p, const char* nome)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60000) {
        if (escutando(porta))
            return;
        if (p.state() == QProcess::NotRunning)
            break;
        QThread::msleep(50);
    }
    throw std::runtime_error(std::string(nome) + " não ficou pronto: " + p.readAllStandardError().toStdString());
}

void matar(std::unique_ptr<QProcess>& p)
{
    if (!p)
        return;
    // Kill rather than terminate, so the server stops at once without closing its clients'
    // connections. Resetting the pointer lets iniciar create a new process.
    if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(10000);
    }
    p.reset();
}

}  // namespace

bool servidoresPropriosDisponiveis()
{
    // Both servers are needed: the Firebird root supplies security3.fdb, and mariadbd must be
    // installed.
    return !qEnvironmentVariable("DRAVO_TEST_FB_ROOT").isEmpty() && QFile::exists(QStringLiteral("/usr/sbin/mariadbd"));
}

ServidorFirebirdProprio::ServidorFirebirdProprio()
{
    const QString fb = QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0");
    QDir raiz(m_dir.path());
    // Links to the system's Firebird pieces give the server a root of its own, where the
    // firebird.conf below is the one it reads.
    for (const char* nome : {"plugins", "intl", "lib", "UDF", "firebird.msg", "plugins.conf"})
        QFile::link(fb + QLatin1Char('/') + QLatin1String(nome), raiz.filePath(QLatin1String(nome)));
    raiz.mkpath(QStringLiteral("lock"));
    // The run's server already has SYSDBA with its test password in its security database.
    if (!QFile::copy(qEnvironmentVariable("DRAVO_TEST_FB_ROOT") + QStringLiteral("/security3.fdb"),
                     raiz.filePath(QStringLiteral("security3.fdb"))))
        throw std::runtime_error("cópia do security3.fdb falhou");
    m_porta = portaLivre();
    QFile conf(raiz.filePath(QStringLiteral("firebird.conf")));
    conf.open(QIODevice::WriteOnly);
    conf.write(QStringLiteral("RemoteServicePort = %1\nRemoteBindAddress = 127.0.0.1\nSecurityDatabase = %2\n"
                              "AuthServer = Srp, Legacy_Auth\nUserManager = Srp\nServerMode = Super\n")
                   .arg(m_porta)
                   .arg(raiz.filePath(QStringLiteral("security3.fdb")))
                   .toUtf8());
    conf.close();
    // Opening for writing creates an empty databases.conf; the temporary QFile closes it at the
    // end of the statement.
    QFile(raiz.filePath(QStringLiteral("databases.conf"))).open(QIODevice::WriteOnly);
    iniciar();
}

ServidorFirebirdProprio::~ServidorFirebirdProprio() { matar(m_processo); }

void ServidorFirebirdProprio::iniciar()
{
    m_processo = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // FIREBIRD points the server at the private root, and FIREBIRD_LOCK at its own lock folder.
    env.insert(QStringLiteral("FIREBIRD"), m_dir.path());
    env.insert(QStringLiteral("FIREBIRD_LOCK"), m_dir.filePath(QStringLiteral("lock")));
    m_processo->setProcessEnvironment(env);
    m_processo->start(QStringLiteral("/usr/sbin/firebird"), {});
    if (!m_processo->waitForStarted())
        throw std::runtime_error("firebird não iniciou");
    esperarPorta(m_porta, *m_processo, "Firebird");
}

// Killing the process leaves the files and port setting in place, so iniciar brings the same
// server back.
void ServidorFirebirdProprio::parar() { matar(m_processo); }

ServidorMariaDbProprio::ServidorMariaDbProprio()
{
    m_porta = portaLivre();
    // Its own folder for temporary files: the system's /tmp is shared with every other
    // server and test of the machine.
    QDir(m_dir.path()).mkpath(QStringLiteral("tmp"));
    QProcess install;
    install.start(QStringLiteral("mariadb-install-db"),
                  {QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + m_dir.filePath(QStringLiteral("data")),
                   QStringLiteral("--tmpdir=") + m_dir.filePath(QStringLiteral("tmp")),
                   QStringLiteral("--auth-root-authentication-method=normal"), QStringLiteral("--skip-test-db"),
                   QStringLiteral("--user=") + GetNetUserName()});
    // The data folder is initialised once, with up to 120 s allowed; a restart only reruns
    // iniciar.
    if (!install.waitForFinished(120000) || install.exitCode() != 0)
        throw std::runtime_error("mariadb-install-db falhou: " + install.readAllStandardError().toStdString());
    iniciar();
    QProcess cli;
    cli.start(QStringLiteral("mariadb"), {QStringLiteral("--no-defaults"),
                                          QStringLiteral("--socket=") + m_dir.filePath(QStringLiteral("s.sock")),
                                          QStringLiteral("-uroot")});
    cli.waitForStarted();
    cli.write("CREATE USER 'dravo'@'127.0.0.1' IDENTIFIED BY 'dravo'; "
              "GRANT ALL PRIVILEGES ON *.* TO 'dravo'@'127.0.0.1'; FLUSH PRIVILEGES;\n");
    cli.closeWriteChannel();
    if (!cli.waitForFinished(30000) || cli.exitCode() != 0)
        throw std::runtime_error("criação do usuário falhou: " + cli.readAllStandardError().toStdString());
}

ServidorMariaDbProprio::~ServidorMariaDbProprio() { matar(m_processo); }

void ServidorMariaDbProprio::iniciar()
{
    m_processo = std::make_unique<QProcess>();
    // --no-defaults ignores any system configuration. The socket, pid file, log and temporary
    // files all stay inside the private folder.
    m_processo->start(QStringLiteral("/usr/sbin/mariadbd"),
                      {QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + m_dir.filePath(QStringLiteral("data")),
                       QStringLiteral("--socket=") + m_dir.filePath(QStringLiteral("s.sock")),
                       QStringLiteral("--tmpdir=") + m_dir.filePath(QStringLiteral("tmp")),
                       QStringLiteral("--port=%1").arg(m_porta), QStringLiteral("--bind-address=127.0.0.1"),
                       QStringLiteral("--pid-file=") + m_dir.filePath(QStringLiteral("pid")),
                       QStringLiteral("--log-error=") + m_dir.filePath(QStringLiteral("erro.log")),
                       QStringLiteral("--user=") + GetNetUserName(),
                       QStringLiteral("--skip-log-bin"), QStringLiteral("--innodb-buffer-pool-size=32M")});
    if (!m_processo->waitForStarted())
        throw std::runtime_error("mariadbd não iniciou");
    esperarPorta(m_porta, *m_processo, "MariaDB");
}

void ServidorMariaDbProprio::parar() { matar(m_processo); }

// The first pause starts the clock. Each later pause sleeps for intervaloReconexaoMs until prazoMs
// has passed; then it flags the stop instead. For example, with prazoMs 10000 and an interval of
// 1000, the pause that starts at 10 s or later asks the service to stop. The shared pointers keep
// the clock and flag alive for both lambdas. The returned function tells whether the limit was
// reached. The service s must outlive its pausaReconexao.
std::function<bool()> limitarReconexao(Servico& s, qint64 prazoMs)
{
    auto relogio = std::make_shared<QElapsedTimer>();
    auto esgotado = std::make_shared<bool>(false);
    s.pausaReconexao = [&s, relogio, esgotado, prazoMs] {
        if (!relogio->isValid())
            relogio->start();
        if (relogio->elapsed() >= prazoMs) {
            *esgotado = true;
            s.opcoes().paradaPedida->store(true);
            return;
        }
        QThread::msleep(static_cast<unsigned long>(s.intervaloReconexaoMs));
    };
    return [esgotado] { return *esgotado; };
}

}  // namespace dravo::teste
