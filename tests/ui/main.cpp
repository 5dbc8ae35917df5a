// The window suites need a QApplication for the whole run; without a display they draw
// off screen (also while ctest lists the tests).
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // The window ends the application itself; a suite's last box closing must not.
    app.setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
