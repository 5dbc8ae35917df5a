// The one test entry: a QCoreApplication for the Qt pieces (timers, signals, SQL drivers),
// a QApplication for the window suites (DRAVO_TESTE_JANELA), drawn off screen without a
// display. Per-user settings written by the service go to a folder of the test run.

#include <QDir>
#include <QFile>

#ifdef DRAVO_TESTE_JANELA
#include <QApplication>
#else
#include <QCoreApplication>
#endif

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    const QString base = qEnvironmentVariableIsSet("DRAVO_TEST_TMP") ? qEnvironmentVariable("DRAVO_TEST_TMP")
                                                                      : QDir::tempPath();
    const QString config = QDir(base).filePath(QStringLiteral("config-%1").arg(QCoreApplication::applicationPid()));
    QDir().mkpath(config);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
#ifdef DRAVO_TESTE_JANELA
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // The window ends the application itself; a suite's last box closing must not.
    app.setQuitOnLastWindowClosed(false);
#else
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
#endif
    return RUN_ALL_TESTS();
}
