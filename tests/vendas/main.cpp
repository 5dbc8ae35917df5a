// Test entry: a QCoreApplication for the Qt pieces (SQL drivers, signals).

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Per-user settings written by the service go to a folder of the test run.
    const QString base = qEnvironmentVariableIsSet("DRAVO_TEST_TMP") ? qEnvironmentVariable("DRAVO_TEST_TMP")
                                                                      : QDir::tempPath();
    const QString config = QDir(base).filePath(QStringLiteral("config-%1").arg(QCoreApplication::applicationPid()));
    QDir().mkpath(config);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
