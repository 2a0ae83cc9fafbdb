// Entry of the GUI program: log mirror, application look, engine search and
// the one main window.
#include "chess_gui/app_style.h"
#include "chess_gui/gui_startup.h"
#include "chess_gui/main_window.h"
#include "chess_gui/paths.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>

#include <csignal>
#include <cstdio>

int main(int argc, char** argv) {
    // A write to an engine that has died must fail, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    gui_startup::_setup_logging();

    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
#if QT_VERSION >= QT_VERSION_CHECK(5, 14, 0)
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
#endif

    QApplication app(argc, argv);
    QApplication::setStyle("Fusion");
    register_font_substitutions();
    app.setPalette(build_palette());
    app.setFont(QFont("Segoe UI", 10));
    app.setStyleSheet(build_stylesheet());

    const QString icon = QDir(paths::resource_dir()).filePath("marovant.ico");
    if (QFileInfo::exists(icon))
        app.setWindowIcon(QIcon(icon));

    const QString engine = gui_startup::find_engine();
    if (engine.isEmpty()) {
        std::printf("Warning: chess_engine not found.\n");
        std::fflush(stdout);
    }

    MainWindow window(engine);
    window.show();
    const int code = app.exec();
    gui_startup::stop_logging();
    return code;
}
