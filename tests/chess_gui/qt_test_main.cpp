// Shared entry point of the GUI tests: a QApplication on the offscreen
// platform, so widget tests run without a display, and a scratch home for
// the settings store and the user data folder, so no test touches the
// user's own (tests that need more use IsolatedDirs).
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::signal(SIGPIPE, SIG_IGN);
    QTemporaryDir scratch;
    qunsetenv("LOCALAPPDATA");
    qputenv("XDG_DATA_HOME", QFile::encodeName(scratch.filePath("data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath("config")));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, scratch.filePath("config"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, scratch.filePath("config"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
