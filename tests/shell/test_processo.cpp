// The service program itself, run headless as a separate process.

#include "ambiente.h"
#include "apoio_shell.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

using namespace dravo;
using namespace dravo::teste;

TEST(Processo, HeadlessIniciaRegistraEFechaNoSinal)
{
    DRAVO_EXIGE_BANCOS();
    AmbienteLoja amb;
    amb.semearLoja();
    Programa prog(amb.pasta());
    // --headless runs the service without a window, and -d adds the trace output that is checked
    // below.
    auto p = prog.iniciar({QStringLiteral("--headless"), QStringLiteral("-d")});
    // esperarSaida waits for the start line in the child's output. On failure the message shows
    // the output collected in the "saida" property together with the standard error.
    ASSERT_TRUE(esperarSaida(*p, "Serviço iniciado para a loja 1:")) << p->property("saida").toByteArray().toStdString()
                                                                      << p->readAllStandardError().toStdString();
    const QString saida = QString::fromUtf8(p->property("saida").toByteArray());
    EXPECT_TRUE(saida.contains(QStringLiteral("Dravo Vexa - LOJA: 1")));
    EXPECT_TRUE(saida.contains(QStringLiteral("Log [-] Loja 1: Abertura do DRAVO.")));
    EXPECT_TRUE(saida.contains(QStringLiteral("Mensagem: 1- FormCreate")));  // -d: trace lines too
    // One row in TAB_INSTANCIA_ONLINE is this copy's registration of store 1; the close sequence
    // below must remove it.
    EXPECT_EQ(amb.contar(amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_INSTANCIA_ONLINE")), 1);
    // -d also writes the trace file in the current directory.
    EXPECT_TRUE(QFile::exists(QDir(amb.pasta()).filePath(QStringLiteral("logDepuracao.txt"))));

    // A second copy of the same executable on this machine is refused.
    auto segunda = prog.iniciar();
    // The second copy gets no arguments and must end on its own within 30 s with code 1 and the
    // already-running message. The first copy keeps running, so it can still be closed below.
    ASSERT_TRUE(segunda->waitForFinished(30000));
    EXPECT_EQ(segunda->exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(segunda->readAllStandardError())
                    .contains(QStringLiteral("Dravo já está em execução, Verifique no gerenciador de tarefas!")));

    // SIGTERM runs the close sequence.
    ::kill(static_cast<pid_t>(p->processId()), SIGTERM);
    // A process killed by the signal would report CrashExit, so NormalExit with code 0 shows the
    // program caught SIGTERM and ran its own close.
    ASSERT_TRUE(p->waitForFinished(30000));
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0);
    // After the close the registration is gone and exactly one close entry is in the online log.
    EXPECT_EQ(amb.contar(amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_INSTANCIA_ONLINE")), 0);
    EXPECT_EQ(amb.contar(amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_LOG_ONLINE WHERE DES_LOG = 'Fechamento do DRAVO.'")), 1);
}

TEST(Processo, JanelaOffscreenIniciaEFechaPeloCaminhoDoOperador)
{
    DRAVO_EXIGE_BANCOS();
    AmbienteLoja amb;
    amb.semearLoja();
    Programa prog(amb.pasta());
    // The child is built here rather than through prog.iniciar so its environment can carry
    // QT_QPA_PLATFORM=offscreen, which lets the window open without a display. TMPDIR and
    // XDG_CONFIG_HOME keep temporary and config files under prog.tmp.
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), prog.tmp);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(prog.tmp).filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p->setProcessEnvironment(env);
    p->setWorkingDirectory(prog.pasta);
    p->start(prog.executavel, {});
    ASSERT_TRUE(p->waitForStarted());
    // The window's engine registers the store, as the headless one does.
    QElapsedTimer t;
    t.start();
    // The loop polls the back office every 100 ms, for up to 60 s, for the opening log entry. The
    // wait is on the database instead of the process output.
    while (t.elapsed() < 60000
           && amb.contar(amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_LOG_ONLINE WHERE DES_LOG = 'Abertura do DRAVO.'")) == 0)
        QThread::msleep(100);
    // If the polling loop timed out, this assertion fails and prints the child's standard error.
    ASSERT_EQ(amb.contar(amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_INSTANCIA_ONLINE")), 1)
        << p->readAllStandardError().toStdString();
    // SIGTERM closes the window like the operator: the close sequence runs, then the process ends.
    ::kill(static_cast<pid_t>(p->processId()), SIGTERM);
    ASSERT_TRUE(p->waitForFinished(30000));
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    EXPECT_EQ(amb.contar(amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_INSTANCIA_ONLINE")), 0);
    EXPECT_EQ(amb.contar(amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_LOG_ONLINE WHERE DES_LOG = 'Fechamento do DRAVO.'")), 1);
}

TEST(Processo, HeadlessTerminaComCodigoDeErro)
{
    DRAVO_EXIGE_BANCOS();
    // Each case spoils one part of a freshly seeded store and names the exit code and error text
    // the start must give: 1 for a missing VIZIR.XML, 3 for a CNPJ mismatch, 2 for another live
    // registration of the store.
    struct Caso {
        const char* nome;
        std::function<void(AmbienteLoja&)> preparar;
        int codigo;
        const char* erro;
    } casos[] = {
        {"sem VIZIR.XML", [](AmbienteLoja& a) { QFile::remove(a.caminhoVizir()); }, 1, "VIZIR.XML não encontrado."},
        {"cnpj divergente", [](AmbienteLoja& a) { a.executar(a.bo(), QStringLiteral("UPDATE TAB_LOJA SET NUM_CGC = 'x'")); },
         3, "CNPJ do Vexa divergente do PRAXAL!"},
        {"outra copia viva",
         [](AmbienteLoja& a) {
             // Stands for another machine's registration of store 1, with its last check set to
             // now so it counts as alive.
             a.executar(a.bo(), QStringLiteral("INSERT INTO TAB_INSTANCIA_ONLINE (COD_LOJA, NUM_TIPO_FRENTE, DES_MAQUINA, "
                                               "HRA_ULT_VERIFICACAO, NUM_IP, DES_USUARIO_SO) VALUES (1, 1, 'OUTRA', ?, "
                                               "'203.0.113.9', 'outro')"),
                        {QDateTime::currentDateTime()});
         },
         2, "Já existe um DRAVO aberto para esta loja."},
    };
    for (const auto& c : casos) {
        // The case name is attached to every failure inside this iteration.
        SCOPED_TRACE(c.nome);
        // A new environment per case keeps one case's damage from reaching the next.
        AmbienteLoja amb;
        amb.semearLoja();
        c.preparar(amb);
        Programa prog(amb.pasta());
        auto p = prog.iniciar();
        // Each case must end by itself within 60 s; the checks below print the standard error when
        // they fail.
        ASSERT_TRUE(p->waitForFinished(60000));
        const QString erro = QString::fromUtf8(p->readAllStandardError());
        EXPECT_EQ(p->exitCode(), c.codigo) << erro.toStdString();
        EXPECT_TRUE(erro.contains(QString::fromUtf8(c.erro))) << erro.toStdString();
    }
}
