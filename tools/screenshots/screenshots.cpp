// Saves a picture of the main window in each colour scheme:
//   screenshots OUTPUT_FOLDER [ENGINE]
// Runs on the offscreen platform unless another is chosen, and keeps its
// settings in a scratch folder so the user's own layout is never touched.
#include "chess_gui/app_style.h"
#include "chess_gui/layout_prefs.h"
#include "chess_gui/main_window.h"
#include "chess_gui/paths.h"
#include "chess_gui/theme.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: screenshots OUTPUT_FOLDER [ENGINE]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle("Fusion");
    register_font_substitutions();
    app.setFont(QFont("Segoe UI", 10));

    QTemporaryDir scratch;
    paths::set_test_root(scratch.path(), paths::resource_dir());
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(out);
    const QString engine = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();

    int failures = 0;
    for (const auto& scheme : theme::theme_names()) {
        layout_prefs::set_theme(scheme.first);
        MainWindow window(engine);
        window.showNormal();
        window.resize(1120, 760);
        for (int i = 0; i < 5; ++i)
            app.processEvents();
        const QString file = QDir(out).filePath("main_window_" + scheme.first + ".png");
        if (!window.grab().save(file)) {
            std::fprintf(stderr, "screenshots: cannot write %s\n", qPrintable(file));
            ++failures;
        } else {
            std::printf("%s\n", qPrintable(file));
        }
        window.close();
    }
    return failures ? 1 : 0;
}
