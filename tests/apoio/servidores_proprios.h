#pragma once
// Database servers of one test alone, so that the test can stop and start them (an
// outage) without disturbing the suites that share the run's servers. Each lives in a
// temporary folder, listens on a free loopback port and is killed when the object goes.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace dravo {
class Servico;
}

namespace dravo::teste {

int portaLivre();

// The reconnection pauses as the service's own does (intervaloReconexaoMs), but waits for
// the server 30 s at most: then a stop is asked, which ends the wait (and the cycle), so
// that a copy that never gets back fails the test instead of hanging it. Answers whether
// that happened.
std::function<bool()> limitarReconexao(Servico& s, qint64 prazoMs = 30000);

class ServidorFirebirdProprio {
public:
    ServidorFirebirdProprio();  // prepared and started; throws std::runtime_error
    ~ServidorFirebirdProprio();
    void iniciar();
    void parar();  // SIGKILL: the server vanishes as in a crash or a cable pulled
    QString host() const { return QStringLiteral("127.0.0.1"); }
    int porta() const { return m_porta; }
    QString raiz() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    int m_porta = 0;
    std::unique_ptr<QProcess> m_processo;
};

class ServidorMariaDbProprio {
public:
    ServidorMariaDbProprio();  // installed and started, account dravo/dravo; throws
    ~ServidorMariaDbProprio();
    void iniciar();
    void parar();
    QString host() const { return QStringLiteral("127.0.0.1"); }
    int porta() const { return m_porta; }

private:
    QTemporaryDir m_dir;
    int m_porta = 0;
    std::unique_ptr<QProcess> m_processo;
};

bool servidoresPropriosDisponiveis();  // the run's Firebird server folder is known

}  // namespace dravo::teste
