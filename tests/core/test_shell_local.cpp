// Pieces of the shell that need no database: the debug trace, the settings file, the
// single-instance lock and this machine's identity.

#include "common/ini_file.h"
#include "service/core/configuracao_local.h"
#include "service/core/depuracao.h"
#include "common/instancia_unica.h"
#include "service/util/host_info.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include <atomic>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace dravo;

namespace {
// Returns the file's non-empty lines, read as UTF-8. A file that cannot be opened gives an empty
// list, so the size check that follows fails instead of throwing.
QStringList linhasArquivo(const QString& caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
}  // namespace

TEST(Depuracao, LinhaGuardaUltimoPontoEMostraDiaZero)
{
    Depuracao d;
    QSignalSpy linhas(&d, &Depuracao::linha);
    // The text is recorded as the last trace point even though the debug mode is still off.
    d.ModoDepuracao(QStringLiteral("1- FormCreate"));
    EXPECT_EQ(d.ultModoDepuracao(), QStringLiteral("1- FormCreate"));
    EXPECT_EQ(linhas.count(), 0);  // the text is kept even with the debug mode off

    d.definirModo(true);
    d.ModoDepuracao(QStringLiteral("4 - 5"));
    ASSERT_EQ(linhas.count(), 1);
    const QString linha = linhas.at(0).at(0).toString();
    // Before definirCupomAtual is called, the date shows as 30/12/1899 and the terminal and
    // receipt fields are empty. Only the end of the line is compared.
    EXPECT_TRUE(linha.endsWith(QStringLiteral(" || Data: 30/12/1899 PDV:  Cupom:  Mensagem: 4 - 5"))) << linha.toStdString();

    d.definirCupomAtual(QDate(2026, 12, 1), QStringLiteral("003"), QStringLiteral("000123"));
    // montarLinha builds the same line without emitting it. It carries the date, terminal and
    // receipt exactly as given to definirCupomAtual.
    EXPECT_TRUE(d.montarLinha(QStringLiteral("x")).endsWith(QStringLiteral(" || Data: 01/12/2026 PDV: 003 Cupom: 000123 Mensagem: x")));
}

TEST(Depuracao, ControlesDependemDoModo)
{
    Depuracao d;
    // With the mode off, both setters are ignored.
    d.definirArquivo(true);
    d.definirPassoAPasso(true);
    EXPECT_FALSE(d.arquivo());  // only while the debug mode is on
    EXPECT_FALSE(d.passoAPasso());
    d.definirModo(true);
    d.definirArquivo(true);
    d.definirPassoAPasso(true);
    EXPECT_TRUE(d.arquivo() && d.passoAPasso());
    d.definirModo(false);  // unticking the mode unticks both
    EXPECT_FALSE(d.arquivo() || d.passoAPasso());
    d.definirModo(true);
    // Turning the mode back on does not bring back the file and step options that were cleared
    // with it.
    EXPECT_FALSE(d.arquivo() || d.passoAPasso());
    d.ativarPorLinhaDeComando();  // -d: mode and file
    EXPECT_TRUE(d.modo() && d.arquivo());
}

TEST(Depuracao, ArquivoDeDepuracaoEFalhaSemExcecao)
{
    QTemporaryDir dir;
    Depuracao d;
    d.ativarPorLinhaDeComando();
    d.definirCaminhoArquivo(dir.filePath(QStringLiteral("logDepuracao.txt")));
    d.ModoDepuracao(QStringLiteral("primeiro"));
    d.ModoDepuracao(QStringLiteral("segundo"));
    const QStringList l = linhasArquivo(dir.filePath(QStringLiteral("logDepuracao.txt")));
    // Each traced point appends one line to the file, so two calls give exactly two lines, in
    // order.
    ASSERT_EQ(l.size(), 2);
    EXPECT_TRUE(l[0].endsWith(QStringLiteral("Mensagem: primeiro")));
    EXPECT_TRUE(l[1].endsWith(QStringLiteral("Mensagem: segundo")));

    // A file that cannot be written is reported once and never raises into the caller.
    QSignalSpy falhas(&d, &Depuracao::falhaArquivo);
    // The folders in this path do not exist inside the temporary directory, so the file cannot be
    // opened.
    d.definirCaminhoArquivo(dir.filePath(QStringLiteral("nao/existe/logDepuracao.txt")));
    EXPECT_NO_THROW(d.ModoDepuracao(QStringLiteral("a")));
    EXPECT_NO_THROW(d.ModoDepuracao(QStringLiteral("b")));
    // Two failed writes raise the failure signal only once.
    EXPECT_EQ(falhas.count(), 1);
    // The last point is still kept when the file write fails.
    EXPECT_EQ(d.ultModoDepuracao(), QStringLiteral("b"));
}

TEST(Depuracao, PassoAPassoSeguraAThreadAteAvancar)
{
    Depuracao d;
    d.definirModo(true);
    d.definirPassoAPasso(true);
    std::atomic<int> passos{0};
    std::atomic<int> esperas{0};     // waits begun at a trace point
    std::atomic<int> passosNaEspera{-1};  // what the thread had done when it began to wait
    // A direct connection runs the lambda on the traced thread at the moment it starts to wait.
    // That lets passosNaEspera capture how far the thread had got.
    QObject::connect(&d, &Depuracao::aguardandoAvanco, &d, [&](bool aguardando) {
        if (aguardando) {
            passosNaEspera = passos.load();
            ++esperas;
        }
    }, Qt::DirectConnection);
    // Polls every 10 ms, up to 500 times (about 5 s), and returns a final check of the condition.
    const auto ate = [](const std::function<bool()>& condicao) {
        for (int i = 0; i < 500 && !condicao(); ++i)
            QThread::msleep(10);
        return condicao();
    };
    QThread* t = QThread::create([&] {
        d.ModoDepuracao(QStringLiteral("passo 1"));
        passos = 1;
        d.ModoDepuracao(QStringLiteral("passo 2"));
        passos = 2;
    });
    // However the checks below end, the thread is let go before the trace it may wait on.
    const auto soltar = qScopeGuard([&] {
        // liberar lets a thread that is still waiting go, so wait(5000) can return before the
        // thread object is deleted.
        if (!t->isFinished()) {
            d.liberar();
            t->wait(5000);
        }
        delete t;
    });
    t->start();
    ASSERT_TRUE(ate([&] { return esperas.load() == 1; })) << "the thread waits at the first point";
    // The value is 0 because the thread blocked at "passo 1" before it could set passos to 1.
    EXPECT_EQ(passosNaEspera.load(), 0);
    // avancar moves the thread past one point only, so it stops again at "passo 2".
    d.avancar();
    ASSERT_TRUE(ate([&] { return esperas.load() == 2; })) << "and again at the second";
    EXPECT_EQ(passosNaEspera.load(), 1);
    EXPECT_EQ(passos.load(), 1);
    d.definirPassoAPasso(false);  // unticking the step option releases it
    EXPECT_TRUE(t->wait(5000));
    EXPECT_EQ(passos.load(), 2);

    // The window's own thread never waits (it holds the button). Were it to wait, the
    // guard releases it after a while and the test fails instead of hanging.
    d.definirPassoAPasso(true);
    std::atomic<bool> terminou{false}, liberouAForca{false};
    // The guard thread polls for about 5 s. It calls liberar only if the traced call on this
    // thread has not returned by then.
    std::thread guarda([&] {
        for (int i = 0; i < 500 && !terminou.load(); ++i)
            QThread::msleep(10);
        if (!terminou.load()) {
            liberouAForca = true;
            d.liberar();
        }
    });
    // This call runs on the test's own thread, which stands for the window's thread.
    d.ModoDepuracao(QStringLiteral("na thread da janela"));
    terminou = true;
    guarda.join();
    EXPECT_FALSE(liberouAForca.load());
    EXPECT_EQ(esperas.load(), 2);
}

TEST(ConfiguracaoLocal, LeIniSemDiferenciarMaiusculasEMantemOQueFalta)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("DRAVOVEXA.ini"));
    ConfiguracaoLocal atual;
    atual.iniAutomatico = true;
    atual.enviaEmail = true;
    EXPECT_FALSE(LeIni(ini, atual));  // missing file: nothing changes
    EXPECT_TRUE(atual.iniAutomatico);

    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The keys use mixed case (HORA, minuto, BOTAO), and an unrelated section follows, to show the
    // reader matches names regardless of case.
    f.write("[qar_dravo_vexa]\nHORA=07\nminuto=05\nBOTAO=1\n[Outra]\nChave=valor\n");
    f.close();
    ASSERT_TRUE(LeIni(ini, atual));
    EXPECT_EQ(atual.hora, QStringLiteral("07"));
    EXPECT_EQ(atual.minuto, QStringLiteral("05"));
    EXPECT_TRUE(atual.botao);
    EXPECT_TRUE(atual.iniAutomatico);  // missing keys keep the current state
    EXPECT_TRUE(atual.enviaEmail);

    atual.iniAutomatico = false;
    atual.hora = QStringLiteral("22");
    // GravaIni writes back into the same file that already holds the [Outra] section.
    ASSERT_TRUE(GravaIni(ini, atual));
    ConfiguracaoLocal lida;
    // lida starts with the opposite value, so reading false proves the value was written.
    lida.iniAutomatico = true;
    ASSERT_TRUE(LeIni(ini, lida));
    EXPECT_EQ(lida.hora, QStringLiteral("22"));
    EXPECT_FALSE(lida.iniAutomatico);
    EXPECT_EQ(IniFile::carregar(ini).valor(QStringLiteral("Outra"), QStringLiteral("Chave")).value_or(QString()),
              QStringLiteral("valor"));  // other sections survive
}

TEST(ConfiguracaoLocal, RegistroDoFechamentoProgramado)
{
    QTemporaryDir dir;
    const QByteArray anterior = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
    ConfiguracaoLocal v;
    v.hora = QStringLiteral("07");
    v.minuto = QStringLiteral("05");
    v.botao = true;
    gravaRegistroFechamento(v);
    {
        QSettings reg(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("DRAVOVEXA"), QStringLiteral("QUIRL"));
        EXPECT_EQ(reg.value(QStringLiteral("Hora")).toInt(), 7);
        EXPECT_EQ(reg.value(QStringLiteral("Minuto")).toInt(), 5);
        EXPECT_TRUE(reg.value(QStringLiteral("Botao")).toBool());
        EXPECT_TRUE(reg.fileName().startsWith(dir.path()));
    }
    v.botao = false;
    gravaRegistroFechamento(v);
    QSettings reg(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("DRAVOVEXA"), QStringLiteral("QUIRL"));
    // With botao off, the hour reads back as 0 even though v.hora still holds "07".
    EXPECT_EQ(reg.value(QStringLiteral("Hora")).toInt(), 0);
    EXPECT_FALSE(reg.value(QStringLiteral("Botao")).toBool());
    qputenv("XDG_CONFIG_HOME", anterior);
}

TEST(TravaInstancia, SegundaCopiaRecusadaECopiaMortaNaoBloqueia)
{
    // The process id in the name keeps concurrent test runs from sharing a lock.
    const QString nome = QStringLiteral("dravo-teste-%1").arg(QCoreApplication::applicationPid());
    {
        TravaInstancia primeira;
        ASSERT_TRUE(primeira.adquirir(nome));
        TravaInstancia segunda;
        // A second holder in the same process is refused while the first one lives.
        EXPECT_FALSE(segunda.adquirir(nome));
        TravaInstancia outroNome;
        EXPECT_TRUE(outroNome.adquirir(nome + QStringLiteral("-outro")));  // another executable name
    }
    // A copy killed while holding the lock leaves nothing behind.
    const pid_t filho = fork();
    // The child takes the lock and then kills itself with SIGKILL, so no destructor or exit
    // handler runs. Exit codes 3 and 4 would mean the acquire failed or the kill did not happen.
    if (filho == 0) {
        TravaInstancia t;
        if (!t.adquirir(nome))
            _exit(3);
        ::kill(::getpid(), SIGKILL);
        _exit(4);
    }
    int status = 0;
    pid_t fim = 0;
    QElapsedTimer espera;
    espera.start();
    // Non-blocking waits are polled for up to 10 s. If the child is still running, it is killed
    // and reaped so that no zombie is left behind.
    while ((fim = ::waitpid(filho, &status, WNOHANG)) == 0 && espera.elapsed() < 10000)
        QThread::msleep(10);
    if (fim == 0) {
        ::kill(filho, SIGKILL);
        ::waitpid(filho, nullptr, 0);
    }
    ASSERT_EQ(fim, filho) << "the copy holding the lock did not end within 10 s";
    // Death by signal rules out an _exit(3) from a failed acquire in the child.
    ASSERT_TRUE(WIFSIGNALED(status));
    TravaInstancia depois;
    // The lock can be taken again even though its holder died without releasing it.
    EXPECT_TRUE(depois.adquirir(nome));
    // The lock files are removed so later runs start without them.
    QFile::remove(TravaInstancia::caminhoTrava(nome));
    QFile::remove(TravaInstancia::caminhoTrava(nome + QStringLiteral("-outro")));
}

TEST(HostInfo, EnderecoNaoEhLoopbackEIdentidadeLimitada)
{
    const QString ip = GetIP();
    // GetIP may return an empty string; in that case the address checks are skipped.
    if (!ip.isEmpty()) {
        QHostAddress a(ip);
        EXPECT_EQ(a.protocol(), QAbstractSocket::IPv4Protocol);
        EXPECT_FALSE(a.isLoopback()) << ip.toStdString();
    }
    EXPECT_LE(GetComputerNameFunc().size(), 255);
    EXPECT_FALSE(GetNetUserName().isEmpty());
    EXPECT_LE(GetNetUserName().size(), 50);
    EXPECT_TRUE(pastaAplicacao().endsWith(QLatin1Char('/')));
}
