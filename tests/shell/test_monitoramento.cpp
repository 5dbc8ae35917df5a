// The running copy watched from outside: `--status`, the metrics page and systemd's
// notify protocol, against the built program run headless.

#include "apoio_shell.h"
#include "exigencia.h"
#include "loja_online.h"
#include "servidores_proprios.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace dravo;
using namespace dravo::teste;

namespace {

// A store seeded on both sides (terminal, day opened, tax bindings), its back office
// served by a Firebird server of this test, and the program beside its files.
struct LojaEmProcesso {
    // The Firebird server owned by this test, which the test stops and restarts to force a
    // reconnection.
    ServidorFirebirdProprio firebird;
    std::unique_ptr<LojaOnline> loja;
    QString arquivo;
    std::unique_ptr<Programa> programa;
    QString run, trava;
    // Chosen once at construction and written into the ini, so the test and the program agree on
    // the metrics port.
    quint16 portaMetricas = quint16(portaLivre());

    // Connections are closed before the back-office file is copied. Vizir field 1 then points at
    // this test's server (host:port) and field 5 at the copy, so the program uses the test's
    // server.
    explicit LojaEmProcesso(bool online = true)
    {
        OpcoesLojaOnline o;
        o.semServico = true;
        loja = std::make_unique<LojaOnline>(o);
        loja->amb.manter();
        loja->amb.fecharConexoes();
        arquivo = QDir(loja->amb.pasta()).filePath(QStringLiteral("PRAXAL.FDB"));
        if (!QFile::copy(loja->amb.caminhoRetaguarda(), arquivo))
            throw std::runtime_error("cópia da retaguarda falhou");
        VizirRecord r = loja->amb.vizir();
        r.definirValor(1, QStringLiteral("%1:%2").arg(firebird.host()).arg(firebird.porta()));
        r.definirValor(5, arquivo);
        loja->amb.gravarVizir(r);
        QFile ini(loja->amb.caminhoIni());
        // Truncated and rewritten, so only IniAutomatico, which follows the online flag, and the
        // metrics port are set.
        ini.open(QIODevice::WriteOnly | QIODevice::Truncate);
        ini.write(QStringLiteral("[QAR_DRAVO_VEXA]\nIniAutomatico=%1\n[Monitoramento]\nPortaMetricas=%2\n")
                      .arg(online ? 1 : 0)
                      .arg(portaMetricas)
                      .toUtf8());
        ini.close();
        programa = std::make_unique<Programa>(loja->amb.pasta());
        // Neither path is created here; the test creates the trava file later to freeze the
        // engine.
        run = QDir(programa->tmp).filePath(QStringLiteral("run"));
        trava = QDir(programa->tmp).filePath(QStringLiteral("trava"));
    }
    QProcessEnvironment ambiente(const QString& socketNotify = {}) const
    {
        // The environment starts empty and receives just these variables; NOTIFY_SOCKET is added
        // only when a path is given.
        QProcessEnvironment e;
        e.insert(QStringLiteral("DRAVO_PASTA_EXECUCAO"), run);
        e.insert(QStringLiteral("DRAVO_TESTE_TRAVA_MOTOR"), trava);
        if (!socketNotify.isEmpty())
            e.insert(QStringLiteral("NOTIFY_SOCKET"), socketNotify);
        return e;
    }
    // `--status` as support would run it: its exit status and its answer.
    std::pair<int, QJsonObject> estado() const
    {
        // Waits up to 30 s. Output that is not a JSON object yields an empty object, so callers
        // then see every field as missing.
        auto p = programa->iniciar({QStringLiteral("--status")}, ambiente());
        p->waitForFinished(30000);
        return {p->exitCode(), QJsonDocument::fromJson(p->readAllStandardOutput()).object()};
    }
    // Asks until `condicao` holds (60 s at most); answers the last status.
    QJsonObject esperarEstado(const std::function<bool(const QJsonObject&)>& condicao) const
    {
        // Polls every 300 ms for at most 60 s and returns the last status even if the condition
        // never held, so callers assert again afterwards.
        QElapsedTimer t;
        t.start();
        QJsonObject j;
        while (t.elapsed() < 60000) {
            j = estado().second;
            if (condicao(j))
                return j;
            QThread::msleep(300);
        }
        return j;
    }
    int ocorrencias(const QString& titulo) const
    {
        // Opens its own connection to the copied file through the test's server; -1 means the
        // count query returned no row.
        testdb::FirebirdLocation l{arquivo, firebird.host(), firebird.porta()};
        testdb::ScopedConnection c(testdb::openFirebird(l, testdb::uniqueConnectionName()));
        QSqlQuery q(c.db());
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM TAB_OCORRENCIA_ONLINE WHERE DES_TITULO = ?"));
        q.addBindValue(titulo);
        q.exec();
        return q.next() ? q.value(0).toInt() : -1;
    }
    // One receipt with one item of 10.0, left for the running program to carry.
    void venda(const QString& numero)
    {
        loja->cupom(numero);
        loja->item(numero, 1, kEanA, 1, 10.0, "1");
        loja->totalCupom(numero, 10.0);
    }
};

// The notify socket systemd would give the service.
struct SocketNotify {
    // A datagram socket bound to the path given as NOTIFY_SOCKET.
    QString caminho;
    int fd = -1;
    QStringList mensagens;

    explicit SocketNotify(const QString& c) : caminho(c)
    {
        // Non-blocking, so ler drains what is queued and returns instead of waiting.
        fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const QByteArray b = QFile::encodeName(caminho);
        // At most sizeof(sun_path) - 1 bytes are copied, and the zeroed a{} keeps the path
        // terminated.
        std::memcpy(a.sun_path, b.constData(), size_t(std::min<qsizetype>(b.size(), sizeof(a.sun_path) - 1)));
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0)
            throw std::runtime_error("socket de notificação");
    }
    // Only the descriptor is closed; the socket file at caminho stays.
    ~SocketNotify() { ::close(fd); }
    // Everything that arrived since the last call.
    void ler()
    {
        char buf[4096];
        for (;;) {
            // recv fails once the queue is empty, which ends the drain; each datagram becomes one
            // trimmed message.
            const ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
            if (n <= 0)
                break;
            mensagens << QString::fromUtf8(buf, int(n)).trimmed();
        }
    }
    // Counts exact matches, so "WATCHDOG=1" must arrive alone in a datagram.
    int quantos(const QString& m) const { return int(mensagens.count(m)); }
};

// Empty when no connection is made within 3 s. Otherwise reads until the peer closes or 3 s pass
// with no data.
QByteArray metricas(quint16 porta, const QHostAddress& endereco = QHostAddress::LocalHost)
{
    QTcpSocket s;
    s.connectToHost(endereco, porta);
    if (!s.waitForConnected(3000))
        return {};
    s.write("GET /metrics HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n");
    QByteArray r;
    while (s.waitForReadyRead(3000))
        r += s.readAll();
    return r;
}

// -1 when the counter or the "contadores" object is missing, which never equals an expected count.
qint64 contador(const QJsonObject& j, const char* nome)
{
    return j.value(QStringLiteral("contadores")).toObject().value(QLatin1String(nome)).toInteger(-1);
}

}  // namespace

TEST(Monitoramento, EstadoMetricasEWatchdogDeUmaCopiaEmExecucao)
{
    DRAVO_EXIGE_BANCOS();
    if (!servidoresPropriosDisponiveis())
        DRAVO_SEM_SERVIDORES("DRAVO_TEST_FB_ROOT não definido: rode pelo scripts/test");
    LojaEmProcesso l;
    l.venda(QStringLiteral("000001"));
    SocketNotify notify(QDir(l.programa->tmp).filePath(QStringLiteral("notify.sock")));
    auto p = l.programa->iniciar({QStringLiteral("--headless")}, l.ambiente(notify.caminho));
    // Waits for the start line and shows standard error if it never comes.
    ASSERT_TRUE(esperarSaida(*p, "Serviço iniciado para a loja 1:")) << p->readAllStandardError().toStdString();

    // Online, carrying: the receipt waiting at the start is counted once carried.
    QJsonObject j = l.esperarEstado([](const QJsonObject& e) { return contador(e, "cupons_transferidos") == 1; });
    EXPECT_EQ(contador(j, "cupons_transferidos"), 1) << QJsonDocument(j).toJson().toStdString();
    EXPECT_TRUE(j.value(QStringLiteral("online")).toBool());
    EXPECT_EQ(j.value(QStringLiteral("loja")).toInt(), 1);
    EXPECT_FALSE(j.value(QStringLiteral("reconectando")).toBool());
    EXPECT_EQ(j.value(QStringLiteral("pendencia_frente")).toObject().value(QStringLiteral("cupons")).toInt(-1), 0);
    EXPECT_FALSE(j.value(QStringLiteral("ultimo_ciclo")).isNull());
    const QJsonObject escritas = j.value(QStringLiteral("ultima_escrita")).toObject();
    EXPECT_FALSE(escritas.value(QStringLiteral("retaguarda")).isNull());
    EXPECT_FALSE(escritas.value(QStringLiteral("frente")).isNull());
    EXPECT_TRUE(j.value(QStringLiteral("tributacoes_divergentes")).toArray().isEmpty());

    // The metrics rise by exactly the receipts carried.
    QByteArray m = metricas(l.portaMetricas);
    EXPECT_TRUE(m.contains("\ndravo_cupons_transferidos_total 1\n")) << m.toStdString();
    EXPECT_TRUE(m.contains("\ndravo_online 1\n"));
    for (const char* n : {"000002", "000003", "000004"})
        l.venda(QString::fromLatin1(n));
    j = l.esperarEstado([](const QJsonObject& e) { return contador(e, "cupons_transferidos") == 4; });
    EXPECT_EQ(contador(j, "cupons_transferidos"), 4);
    m = metricas(l.portaMetricas);
    EXPECT_TRUE(m.contains("\ndravo_cupons_transferidos_total 4\n")) << m.toStdString();
    EXPECT_TRUE(m.contains("\ndravo_pendencia_cupons 0\n"));
    // Only loopback answers.
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (!a.isLoopback() && a.protocol() == QAbstractSocket::IPv4Protocol)
            EXPECT_TRUE(metricas(l.portaMetricas, a).isEmpty()) << a.toString().toStdString();

    // systemd heard the start and a ping per cycle.
    notify.ler();
    EXPECT_EQ(notify.quantos(QStringLiteral("READY=1")), 1);
    // At least one ping per counted cycle; more are allowed because the count was read before the
    // socket was drained.
    EXPECT_GE(notify.quantos(QStringLiteral("WATCHDOG=1")), contador(j, "ciclos"));

    // An engine that stands still stops the pings; the status still answers, from the
    // main thread, with the last cycle getting older.
    QFile(l.trava).open(QIODevice::WriteOnly);
    // After the wait, pings from the cycle under way are drained and cleared, so the next 12 s
    // window counts only pings sent while frozen.
    QThread::msleep(15000);  // the cycle under way ends, the next one stands
    notify.ler();
    notify.mensagens.clear();
    // The status still answers with exit 0 while the engine stands, and a later read must report
    // more seconds since the last cycle.
    const auto [codigo, parado] = l.estado();
    EXPECT_EQ(codigo, 0);
    QThread::msleep(12000);
    notify.ler();
    EXPECT_EQ(notify.quantos(QStringLiteral("WATCHDOG=1")), 0) << notify.mensagens.join(QLatin1Char(' ')).toStdString();
    EXPECT_GT(l.estado().second.value(QStringLiteral("segundos_desde_ultimo_ciclo")).toInt(),
              parado.value(QStringLiteral("segundos_desde_ultimo_ciclo")).toInt());
    // Removing the file lets the engine run again before the reconnection part.
    QFile::remove(l.trava);

    // The back office's server dies: reconnecting; back: one reconnection counted.
    l.firebird.parar();
    j = l.esperarEstado([](const QJsonObject& e) { return e.value(QStringLiteral("reconectando")).toBool(); });
    EXPECT_TRUE(j.value(QStringLiteral("reconectando")).toBool()) << QJsonDocument(j).toJson().toStdString();
    EXPECT_EQ(j.value(QStringLiteral("banco_reconectando")).toString(), QStringLiteral("retaguarda"));
    l.firebird.iniciar();
    j = l.esperarEstado([](const QJsonObject& e) {
        return !e.value(QStringLiteral("reconectando")).toBool() && contador(e, "reconexoes") == 1;
    });
    EXPECT_FALSE(j.value(QStringLiteral("reconectando")).toBool());
    EXPECT_EQ(contador(j, "reconexoes"), 1);
    EXPECT_FALSE(j.value(QStringLiteral("ultima_ocorrencia")).isNull());

    // A divergent tax binding: offline, with the divergence listed.
    l.loja->amb.executar(l.loja->amb.ctl(), QStringLiteral("UPDATE tributacoes SET percentual = 12 WHERE codigo = '1'"));
    j = l.esperarEstado([](const QJsonObject& e) { return !e.value(QStringLiteral("tributacoes_divergentes")).toArray().isEmpty(); });
    const QJsonArray divergencias = j.value(QStringLiteral("tributacoes_divergentes")).toArray();
    ASSERT_EQ(divergencias.size(), 1) << QJsonDocument(j).toJson().toStdString();
    EXPECT_EQ(divergencias.first().toObject().value(QStringLiteral("icms_frente")).toString(), QStringLiteral("12"));
    EXPECT_FALSE(j.value(QStringLiteral("online")).toBool());
    EXPECT_TRUE(metricas(l.portaMetricas).contains("\ndravo_tributacoes_divergentes 1\n"));

    ::kill(static_cast<pid_t>(p->processId()), SIGTERM);
    ASSERT_TRUE(p->waitForFinished(60000));
    EXPECT_EQ(p->exitCode(), 0);
    // Closed normally: no copy answers, and the next start finds nothing to report.
    EXPECT_EQ(l.estado().first, 3);
    EXPECT_FALSE(QFile::exists(QDir(l.loja->amb.pasta()).filePath(QStringLiteral("DRAVOVEXA.execucao"))));
}

TEST(Monitoramento, SemCopiaOfflineEReinicioDepoisDoWatchdog)
{
    DRAVO_EXIGE_BANCOS();
    if (!servidoresPropriosDisponiveis())
        DRAVO_SEM_SERVIDORES("DRAVO_TEST_FB_ROOT não definido: rode pelo scripts/test");
    LojaEmProcesso l(false);
    // No copy: exit 3, a line on standard error.
    {
        auto p = l.programa->iniciar({QStringLiteral("--status")}, l.ambiente());
        ASSERT_TRUE(p->waitForFinished(30000));
        EXPECT_EQ(p->exitCode(), 3);
        EXPECT_TRUE(p->readAllStandardOutput().isEmpty());
        EXPECT_FALSE(p->readAllStandardError().isEmpty());
    }
    // Started offline.
    auto p = l.programa->iniciar({QStringLiteral("--headless")}, l.ambiente());
    ASSERT_TRUE(esperarSaida(*p, "Serviço iniciado para a loja 1:")) << p->readAllStandardError().toStdString();
    auto [codigo, j] = l.estado();
    EXPECT_EQ(codigo, 0);
    EXPECT_FALSE(j.value(QStringLiteral("online")).toBool()) << QJsonDocument(j).toJson().toStdString();
    EXPECT_TRUE(j.value(QStringLiteral("conectado")).toBool());
    EXPECT_EQ(contador(j, "cupons_transferidos"), 0);
    // The status socket is this user's alone.
    EXPECT_EQ(QFileInfo(l.run).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther),
              QFile::Permissions());

    // The watchdog kills it (as systemd does, then its stop hook writes the reason) and
    // the next start records it.
    ::kill(static_cast<pid_t>(p->processId()), SIGKILL);
    p->waitForFinished(30000);
    QFile fim(QDir(l.loja->amb.pasta()).filePath(QStringLiteral("DRAVOVEXA.fim")));
    fim.open(QIODevice::WriteOnly);
    fim.write("watchdog killed ABRT\n");
    fim.close();
    EXPECT_EQ(l.ocorrencias(QStringLiteral("Reinício do serviço")), 0);
    // On restart the occurrence is stored in the background, so the test polls for up to 10 s and
    // then expects exactly one.
    p = l.programa->iniciar({QStringLiteral("--headless")}, l.ambiente());
    ASSERT_TRUE(esperarSaida(*p, "Serviço iniciado para a loja 1:")) << p->readAllStandardError().toStdString();
    QElapsedTimer t;
    t.start();
    while (l.ocorrencias(QStringLiteral("Reinício do serviço")) == 0 && t.elapsed() < 10000)
        QThread::msleep(200);
    EXPECT_EQ(l.ocorrencias(QStringLiteral("Reinício do serviço")), 1);
    j = l.estado().second;
    EXPECT_EQ(j.value(QStringLiteral("ultima_ocorrencia")).toObject().value(QStringLiteral("texto")).toString(),
              QStringLiteral("O serviço anterior parou de responder e foi reiniciado pelo watchdog do systemd."));
    ::kill(static_cast<pid_t>(p->processId()), SIGTERM);
    ASSERT_TRUE(p->waitForFinished(60000));
    // A normal close after the restart leaves no DRAVOVEXA.fim, so the next start has nothing to
    // report.
    EXPECT_FALSE(QFile::exists(fim.fileName()));
}
