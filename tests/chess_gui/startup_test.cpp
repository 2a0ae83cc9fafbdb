// Start-up services: the error-stream mirror, the engine search, the help
// menu's manual search and the style built from the colour scheme.
#include "chess_gui/app_style.h"
#include "chess_gui/desktop_shell.h"
#include "chess_gui/gui_startup.h"
#include "chess_gui/help_texts.h"
#include "chess_gui/theme.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QTextLayout>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A file that cannot be opened reads as an empty array, so a missing file compares as empty, not
// as an error.
QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns a raw POSIX descriptor, truncated on open, because the tee and the error-stream swap
// below work on descriptors, not on QFile.
int open_for_write(const QString& path) {
    return ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
}

// Creates any missing parent folders and writes a shell header. Only the owner's execute bit
// depends on `executable`. The ASSERT returns from this helper alone, not from the calling test.
void touch(const QString& path, bool executable) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n");
    f.close();
    f.setPermissions(executable ? QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                : QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Runs `body` with the process's error stream sent to `path`.
template <class F>
void with_stderr_in(const QString& path, F body) {
    // Flushing first sends any earlier buffered error output to the old target before the swap.
    // The original descriptor is saved with dup and restored with dup2 after a second flush, so
    // the body's lines reach the file. The descriptor from open can be closed once dup2 has copied
    // it onto the error stream.
    fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    const int fd = open_for_write(path);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
    body();
    fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
}

}  // namespace

TEST(FdTee, CopiesEveryWriteToEachSinkAndSkipsAFailingOne) {
    QTemporaryDir dir;
    const int captured = open_for_write(dir.filePath("captured"));
    const int good = open_for_write(dir.filePath("good"));
    // A descriptor opened read-only on /dev/null, so the tee meets one sink that refuses every
    // write.
    const int read_only = ::open("/dev/null", O_RDONLY);  // every write to it fails
    {
        // While installed, writes to `captured` are copied to each sink in order. The file behind
        // `captured` itself receives none of them, as the final check shows.
        auto tee = gui_startup::FdTee::install(captured, {read_only, good});
        ASSERT_NE(tee, nullptr);
        ASSERT_EQ(::write(captured, "one\n", 4), 4);
        ASSERT_EQ(::write(captured, "two\n", 4), 4);
    }  // the tee drains what is pending before it goes
    // The good sink got both lines even though the sink before it failed each write.
    EXPECT_EQ(read_all(dir.filePath("good")), "one\ntwo\n");
    // Once the tee is gone the descriptor writes to its own file again.
    ASSERT_EQ(::write(captured, "after\n", 6), 6);
    // Only "after\n" is in the file, so the two writes made under the tee never reached it.
    EXPECT_EQ(read_all(dir.filePath("captured")), "after\n");
    ::close(captured);
}

// Two start/stop cycles run in one folder. The log is appended, not replaced, and each session
// opens with "\n=== Session start ". Splitting therefore gives an empty first part plus one block
// per run, which also shows the file begins with the marker.
TEST(GuiLog, EachStartAppendsASessionBlockAndMirrorsTheErrorStream) {
    QTemporaryDir dir;
    const QString console = dir.filePath("console");
    with_stderr_in(console, [&] {
        for (int run = 0; run < 2; ++run) {
            gui_startup::setup_logging_in(dir.path());
            std::fprintf(stderr, "line of run %d\n", run);
            gui_startup::stop_logging();
        }
    });
    const QString log = QString::fromUtf8(read_all(dir.filePath("marovant_gui.log")));
    const QStringList blocks = log.split("\n=== Session start ");
    ASSERT_EQ(blocks.size(), 3) << log.toStdString();
    EXPECT_TRUE(blocks[0].isEmpty());
    for (int run = 0; run < 2; ++run) {
        EXPECT_TRUE(blocks[run + 1].contains(" ===\n[LOG] GUI log file: ")) << blocks[run + 1].toStdString();
        EXPECT_TRUE(blocks[run + 1].contains(QString("line of run %1\n").arg(run)));
    }
    // The console saw the same lines.
    const QString shown = QString::fromUtf8(read_all(console));
    // The console file receiving the same lines shows the error stream is mirrored, not diverted.
    EXPECT_TRUE(shown.contains("line of run 0\n") && shown.contains("line of run 1\n")) << shown.toStdString();
}

TEST(GuiLog, AnUnwritableLogIsReportedOnTheConsoleAndTheProgramGoesOn) {
    QTemporaryDir dir;
    const QString blocked = dir.filePath("blocked");
    // A plain file stands where the log folder must be created, so setting up the log has to fail.
    touch(blocked, false);  // a file where the log folder should be
    const QString console = dir.filePath("console");
    with_stderr_in(console, [&] {
        gui_startup::setup_logging_in(blocked);
        std::fprintf(stderr, "still shown\n");
    });
    const QString shown = QString::fromUtf8(read_all(console));
    // The failure is reported on the error stream itself, and later writes to that stream still
    // appear.
    EXPECT_TRUE(shown.startsWith("[LOG] Failed to set up file logging: ")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("still shown\n"));
}

TEST(EngineSearch, PrefersTheEngineNameOverTheFolderOrderAndNeedsAnExecutableFile) {
    QTemporaryDir dir;
    const QString base = dir.path();
    // An empty folder yields an empty string, not a guess.
    EXPECT_EQ(gui_startup::find_engine_in(base, false), QString());

    touch(base + "/chess_engine", true);
    touch(base + "/bin/Debug/marovant", true);
    // The executable named marovant under bin/Debug wins over chess_engine at the base folder, so
    // the name outranks where the file lies.
    EXPECT_EQ(gui_startup::find_engine_in(base, false), base + "/bin/Debug/marovant");

    // A file without the execute bit, or a folder with the name, is no engine.
    touch(base + "/bin/Release/marovant", false);
    QDir().mkpath(base + "/marovant");
    // Neither the non-executable Release file nor the folder named marovant is taken; the Debug
    // file still wins.
    EXPECT_EQ(gui_startup::find_engine_in(base, false), base + "/bin/Debug/marovant");

    // The installed program looks in _internal first.
    touch(base + "/_internal/marovant", true);
    // With the second argument true, _internal is searched first. With false, the same tree still
    // resolves to bin/Debug.
    EXPECT_EQ(gui_startup::find_engine_in(base, true), base + "/_internal/marovant");
    EXPECT_EQ(gui_startup::find_engine_in(base, false), base + "/bin/Debug/marovant");
}

namespace {

// Answers each request through its callback before returning. Paths in `refused` answer false and
// are not recorded; all others are recorded and answer true.
class RecordingDesktop : public DesktopShell {
public:
    QStringList refused;  // files no viewer accepts
    QStringList opened;
    void open_file(const QString& path, Done done) override {
        if (refused.contains(path)) {
            done(false);
            return;
        }
        opened << path;
        done(true);
    }
    void show_in_folder(const QString&, Done done) override { done(true); }
};

// Whether the manual was opened; none while no answer came.
std::optional<bool> open_manual(const QStringList& candidates, DesktopShell& desktop) {
    // The result depends on the callback running before help_texts::open_manual returns; it stays
    // empty if no answer comes.
    std::optional<bool> opened;
    help_texts::open_manual(candidates, desktop, [&](bool answer) { opened = answer; });
    return opened;
}

}  // namespace

TEST(Manual, OpensThePdfBeforeTheMarkdownAndSkipsOneNoViewerTakes) {
    QTemporaryDir app, resources;
    // The candidate paths are computed while both folders are empty. Whether each file exists is
    // decided when the manual is opened, not when the list is built.
    const QStringList candidates = help_texts::manual_candidates(app.path(), resources.path());
    RecordingDesktop desktop;
    EXPECT_EQ(open_manual(candidates, desktop), false);

    touch(app.filePath("MAROVANT_MANUAL.md"), false);
    touch(resources.filePath("MAROVANT_MANUAL.pdf"), false);
    ASSERT_EQ(open_manual(candidates, desktop), true);
    // With both files present, the PDF in the resources folder is opened and the Markdown is not
    // tried.
    EXPECT_EQ(desktop.opened, QStringList{resources.filePath("MAROVANT_MANUAL.pdf")});

    desktop.opened.clear();
    desktop.refused << resources.filePath("MAROVANT_MANUAL.pdf");
    ASSERT_EQ(open_manual(candidates, desktop), true);
    // When the viewer refuses the PDF, the next candidate, the Markdown in the app folder, is
    // opened instead.
    EXPECT_EQ(desktop.opened, QStringList{app.filePath("MAROVANT_MANUAL.md")});
}

TEST(AppStyle, FollowsTheCurrentColourScheme) {
    // The theme is process-wide state, so this test switches schemes and ends by restoring "light"
    // for the tests that follow.
    theme::set_theme("light");
    const QString light = build_stylesheet();
    EXPECT_TRUE(light.contains("QMainWindow, QWidget { background: #e8edf2;")) << light.toStdString();
    EXPECT_EQ(build_palette().color(QPalette::Window), QColor("#e8edf2"));
    theme::set_theme("dark");
    EXPECT_TRUE(build_stylesheet().contains("QMainWindow, QWidget { background: #1e1e2e;"));
    // In the dark scheme, the highlight takes the scheme's "brand" colour and highlighted text is
    // white.
    EXPECT_EQ(build_palette().color(QPalette::Highlight), QColor(theme::get("brand")));
    EXPECT_EQ(build_palette().color(QPalette::HighlightedText), QColor("#ffffff"));
    theme::set_theme("light");
}

namespace {

// Linearises each sRGB channel and weights red, green and blue by 0.2126, 0.7152 and 0.0722. This
// gives 1.0 for white and 0.0 for black.
double luminance(QRgb rgb) {
    auto channel = [](int v) {
        const double c = v / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

QImage drawn(QWidget& w) {
    // A fixed size makes the enabled and disabled grabs comparable pixel for pixel. Polishing
    // first applies the style sheet before the widget is grabbed.
    w.resize(360, 30);
    w.ensurePolished();
    return w.grab().toImage();
}

}  // namespace

// In every scheme a control that cannot be used looks so, and a full
// progress bar's text stands out from the filled part behind it.
TEST(AppStyle, DisabledControlsFadeAndProgressTextReadsOverTheBar) {
    for (const auto& [scheme, label] : theme::theme_names()) {
        SCOPED_TRACE(scheme.toStdString());
        theme::set_theme(scheme);
        // The sheet is set on the whole application, so every widget made below picks up the
        // current scheme.
        qApp->setStyleSheet(build_stylesheet());
        const std::function<QWidget*()> makers[] = {
            [] { return new QPushButton("Browse..."); }, [] { return new QLineEdit("famous.pgn"); },
            [] { return new QRadioButton("Fixed depth"); }, [] { return new QLabel("Depth:"); },
            [] { auto* s = new QSpinBox; s->setValue(22); return s; }};
        for (const auto& make : makers) {
            // Each widget is made twice from the same maker, and only one copy is disabled. Any
            // difference between their images shows the disabled look.
            std::unique_ptr<QWidget> on(make()), off(make());
            off->setEnabled(false);
            EXPECT_NE(drawn(*on), drawn(*off)) << on->metaObject()->className();
        }
        QProgressBar bar;
        bar.setRange(0, 13);
        bar.setValue(13);
        bar.setFormat("Analyzing ply %v of %m...");
        const QImage image = drawn(bar);
        // The bar is full at 13 of 13, so the pixel four in from the left, at mid height, is taken
        // as the fill colour.
        const double filled = luminance(image.pixel(4, image.height() / 2));
        double widest = 1.0;
        // The scan covers the middle half of the width and skips four pixels at the top and
        // bottom, where the frame lies. Starting at 1.0 is the ratio of a colour against itself.
        // For example, a fill of 0.2 against white text gives (1.0 + 0.05) / (0.2 + 0.05) = 4.2,
        // which passes the threshold of 3.
        for (int x = image.width() / 4; x < image.width() * 3 / 4; ++x)
            for (int y = 4; y < image.height() - 4; ++y) {
                const double l = luminance(image.pixel(x, y));
                widest = std::max(widest, (std::max(l, filled) + 0.05) / (std::min(l, filled) + 0.05));
            }
        EXPECT_GT(widest, 3.0) << "the text is lost in the filled part";
    }
    // Clears the application-wide sheet and restores the theme, so later tests see neither.
    qApp->setStyleSheet(QString());
    theme::set_theme("light");
}

// The UI family reaches a glyph for every character of the Chinese and Hindi
// texts and of the annotation symbols: none is drawn as an empty box.
TEST(AppStyle, TranslatedScriptsAndAnnotationSymbolsHaveGlyphs) {
    const QStringList families = QFontDatabase().families();
    for (const char* family : {"WenQuanYi Micro Hei", "Lohit Devanagari", "Symbola"})
        if (!families.contains(family)) GTEST_SKIP() << family << " is not installed (see setup.sh)";
    register_font_substitutions();
    for (const QString& text : {QStringLiteral("\u5bf9\u5c40\u7ed3\u675f"), QStringLiteral("\u0916\u0947\u0932 \u0938\u092e\u093e\u092a\u094d\u0924"),
                                QStringLiteral("\u2a72\u2a71\u00b1\u2213")}) {
        for (const bool bold : {false, true}) {
            // The layout asks for "Segoe UI". The glyphs must come through the substitutions
            // registered above, in both regular and bold, since bold text may resolve to other
            // faces.
            QFont font(QStringLiteral("Segoe UI"), 12);
            font.setBold(bold);
            QTextLayout layout(text, font);
            layout.beginLayout();
            // A single line takes the whole text, so the glyph runs cover every character.
            layout.createLine();
            layout.endLayout();
            for (const QGlyphRun& run : layout.glyphRuns())
                for (quint32 glyph : run.glyphIndexes())
                    EXPECT_NE(glyph, 0u) << text.toStdString() << " in " << run.rawFont().familyName().toStdString();
        }
    }
}

TEST(AppStyle, PaletteRolesCarryTheSchemeColours) {
    theme::set_theme("dark");
    const QPalette palette = build_palette();
    // Each palette role is paired with the theme key whose colour it must carry in the dark
    // scheme.
    const std::pair<QPalette::ColorRole, const char*> roles[] = {
        {QPalette::Window, "bg"},      {QPalette::WindowText, "text"}, {QPalette::Base, "panel_bg"},
        {QPalette::Text, "text"},      {QPalette::Button, "panel_bg"}, {QPalette::ButtonText, "text"},
        {QPalette::Highlight, "brand"}};
    for (const auto& [role, key] : roles)
        EXPECT_EQ(palette.color(role), QColor(theme::color_of("dark", key))) << key;
    theme::set_theme("light");
}

namespace {

// The built GUI program, started on the offscreen platform with every folder
// in `root`, so no engine lies beside it and nothing touches the user's own.
struct GuiRun {
    QString root;
    // Only what has been read so far; output after the program is killed is lost.
    QString output;  // standard output so far
    // The log path is root/data/marovant_gui.log, so the program is expected to keep its data
    // under the folder given in MAROVANT_TEST_ROOT.
    QString log() const { return QString::fromUtf8(read_all(root + "/data/marovant_gui.log")); }
};

// Starts the program (through `shell_prefix`, a shell line run before it),
// waits until its log names itself or `ms` pass, then ends it.
GuiRun run_gui_briefly(const QString& root, const QString& shell_prefix, int ms = 15000) {
    QProcess gui;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("MAROVANT_TEST_ROOT", root);
    gui.setProcessEnvironment(env);
    // The shell runs the prefix and then execs the program, passed as $0, so any descriptor the
    // prefix closed stays closed in the program.
    gui.start("/bin/sh", {"-c", shell_prefix + "; exec \"$0\"", MAROVANT_BIN_DIR "/marovant_gui"});
    GuiRun run{root, {}};
    QElapsedTimer timer;
    timer.start();
    // Waiting stops on the time limit, on the program ending, or once the log names its own file
    // and the output reports a missing engine. Output is gathered in slices of up to 50 ms.
    while (timer.elapsed() < ms && gui.state() != QProcess::NotRunning &&
           !(run.log().contains("[LOG] GUI log file: ") && run.output.contains("not found")))
        if (gui.waitForReadyRead(50))
            run.output += QString::fromUtf8(gui.readAllStandardOutput());
    // The program must still be running when the wait ends; ending by itself within the limit
    // counts as a failure.
    EXPECT_EQ(gui.state(), QProcess::Running) << "the program ended early";
    gui.kill();
    gui.waitForFinished(5000);
    return run;
}

}  // namespace

TEST(GuiProgram, StartsWithoutAnEngineAndWithoutAConsole) {
    if (!QFileInfo(MAROVANT_BIN_DIR "/marovant_gui").isExecutable())
        GTEST_SKIP() << "marovant_gui is not built";
    // With the error stream closed, as a program started from a desktop menu
    // may find it, the log still gets its lines.
    for (const char* prefix : {":", "exec 2>&-"}) {
        QTemporaryDir root;
        const GuiRun run = run_gui_briefly(root.path(), prefix);
        EXPECT_TRUE(run.output.contains("Warning: chess_engine not found.")) << prefix;
        // A fresh root holds no earlier log, so the file must begin with this run's session
        // marker.
        EXPECT_TRUE(run.log().startsWith("\n=== Session start ")) << prefix << run.log().toStdString();
        EXPECT_TRUE(run.log().contains("[LOG] GUI log file: " + root.path() + "/data/marovant_gui.log"))
            << prefix << run.log().toStdString();
    }
}
