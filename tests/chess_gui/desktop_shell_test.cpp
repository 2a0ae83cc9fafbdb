// The desktop requests: programs tried in turn, each one's exit watched without
// waiting, and what the window tells when none of them worked. Stand-ins for
// dbus-send and xdg-open on PATH play the desktop.
#include "chess_gui/desktop_shell.h"
#include "chess_gui/help_texts.h"
#include "chess_gui/main_window.h"
#include "chess_gui/paths.h"
#include "fake_engine_dir.h"
#include "isolated_dirs.h"
#include "scripted_prompts.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace {

// A PATH of stand-in programs, in force while the object lives. Each program
// notes its name and arguments in calls() and ends with the status it is given.
class FakeDesktopPrograms {
public:
    // PATH holds only the temporary folder while the object lives, so a program that was never
    // added cannot be found anywhere. The destructor puts the saved PATH back, which keeps cases
    // run in a loop from leaking into each other.
    FakeDesktopPrograms() : saved_path_(qgetenv("PATH")) { qputenv("PATH", QFile::encodeName(bin_.path())); }
    ~FakeDesktopPrograms() { qputenv("PATH", saved_path_); }

    // `body` is shell text run after the call is noted; its last status is the program's.
    void add(const QString& name, const QString& body) {
        // Each script first appends its own base name and arguments to calls.log, then runs the
        // body, and sh ends with the body's last status. Added with "exit 1", dbus-send writes its
        // full command line to the log and reports failure.
        QFile script(QDir(bin_.path()).filePath(name));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\necho \"${0##*/} $*\" >> '%1'\n%2\n").arg(log(), body).toUtf8());
        script.close();
        // Without the owner's execute bit the shell could not run the script, and the request
        // would see a failed start instead of the scripted status.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QStringList calls() const {
        QFile file(log());
        // No log means no program ran, which gives the empty list the case without any programs
        // expects.
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

private:
    // The log sits inside the temporary folder, so each object starts with no calls and removes
    // them when it goes.
    QString log() const { return QDir(bin_.path()).filePath("calls.log"); }
    QTemporaryDir bin_;
    QByteArray saved_path_;
};

// Waits for the one answer of a request made by `ask`.
std::optional<bool> answer_of(const std::function<void(DesktopShell::Done)>& ask) {
    // Counting every call of the callback catches a request that answers twice. An empty result
    // means no answer came within ten seconds, and it then fails the comparison with the expected
    // bool.
    std::optional<bool> answer;
    int answers = 0;
    ask([&](bool worked) {
        answer = worked;
        ++answers;
    });
    wait_until([&] { return answer.has_value(); }, 10000);
    // One more turn of the event loop lets a late second answer arrive before the count is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_LE(answers, 1);
    return answer;
}

}  // namespace

TEST(DesktopShell, ShowingAFileTriesTheFileManagerThenOpensTheFolder) {
    QTemporaryDir games;
    const QString file = QDir(games.path()).filePath("match.pgn");
    const QString shown = "dbus-send --session --print-reply --dest=org.freedesktop.FileManager1 "
                          "/org/freedesktop/FileManager1 org.freedesktop.FileManager1.ShowItems array:string:file://" +
                          file + " string:";
    struct Case {
        const char* name;
        const char* dbus_send;  // the stand-in's body, or none when the program is missing
        const char* xdg_open;
        bool worked;
        QStringList calls;
    };
    // When dbus-send fails, xdg-open gets the folder that holds the file, not the file itself.
    // Only both failing, or both missing, gives false.
    const Case cases[] = {
        {"the file manager shows it", "exit 0", "exit 0", true, {shown}},
        {"no file manager: the folder opens", "exit 1", "exit 0", true, {shown, "xdg-open " + games.path()}},
        {"nothing opens it", "exit 1", "exit 4", false, {shown, "xdg-open " + games.path()}},
        {"no desktop programs at all", nullptr, nullptr, false, {}},
    };
    for (const Case& c : cases) {
        // Made inside the loop so each case gets a fresh PATH and an empty log, and PATH is
        // restored at the end of each pass.
        FakeDesktopPrograms programs;
        if (c.dbus_send) programs.add("dbus-send", c.dbus_send);
        if (c.xdg_open) programs.add("xdg-open", c.xdg_open);
        const auto answer = answer_of([&](DesktopShell::Done done) { system_desktop().show_in_folder(file, done); });
        EXPECT_EQ(answer, c.worked) << c.name;
        EXPECT_EQ(programs.calls(), c.calls) << c.name;
    }
}

TEST(DesktopShell, ARequestAnswersOnlyOnceItsProgramHasEnded) {
    FakeDesktopPrograms programs;
    programs.add("dbus-send", "exit 0");
    programs.add("xdg-open", "exit 0");
    const std::pair<const char*, std::function<void(DesktopShell::Done)>> requests[] = {
        {"open a file", [](DesktopShell::Done done) { system_desktop().open_file("/tmp/manual.pdf", done); }},
        {"show a file", [](DesktopShell::Done done) { system_desktop().show_in_folder("/tmp/match.pgn", done); }},
    };
    for (const auto& [name, request] : requests) {
        std::optional<bool> answer;
        // The callback has to come later from the event loop, after the fake program has exited.
        // An answer already set here would mean the call blocked on the program.
        request([&](bool worked) { answer = worked; });
        EXPECT_FALSE(answer.has_value()) << name << ": the window waited for the program";
        ASSERT_TRUE(wait_until([&] { return answer.has_value(); }, 10000)) << name;
        EXPECT_TRUE(*answer) << name;
    }
}

TEST(DesktopShell, TheManualThatNoViewerTakesGivesWayToTheNextCandidate) {
    QTemporaryDir app, resources;
    // The expected calls show the order of the candidates: the PDF in the resources folder first,
    // then the Markdown file in the app folder.
    const QStringList candidates = help_texts::manual_candidates(app.path(), resources.path());
    for (const QString& path : {resources.filePath("MAROVANT_MANUAL.pdf"), app.filePath("MAROVANT_MANUAL.md")}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    struct Case {
        const char* name;
        const char* xdg_open;
        bool opened;
        QStringList calls;
    };
    const QString pdf = "xdg-open " + resources.filePath("MAROVANT_MANUAL.pdf");
    const QString md = "xdg-open " + app.filePath("MAROVANT_MANUAL.md");
    const Case cases[] = {
        {"a viewer takes the PDF", "exit 0", true, {pdf}},
        {"no viewer for PDF files", "case \"$1\" in *.pdf) exit 3;; esac", true, {pdf, md}},
        {"no viewer at all", "echo 'xdg-open: no method available' >&2; exit 3", false, {pdf, md}},
    };
    for (const Case& c : cases) {
        FakeDesktopPrograms programs;
        programs.add("xdg-open", c.xdg_open);
        const auto answer = answer_of(
            [&](DesktopShell::Done done) { help_texts::open_manual(candidates, system_desktop(), done); });
        EXPECT_EQ(answer, c.opened) << c.name;
        EXPECT_EQ(programs.calls(), c.calls) << c.name;
    }
}

TEST(DesktopShell, TheWindowWarnsWhenNoViewerOpensTheManual) {
    IsolatedDirs dirs;
    // Only the Markdown manual exists in the isolated app folder, and the expected calls show it
    // is the one file offered to xdg-open.
    QDir().mkpath(paths::app_dir());
    QFile manual(QDir(paths::app_dir()).filePath("MAROVANT_MANUAL.md"));
    ASSERT_TRUE(manual.open(QIODevice::WriteOnly));
    manual.close();
    FakeDesktopPrograms programs;
    programs.add("xdg-open", "exit 3");
    MainWindow w;
    ScriptedPrompts prompts;
    w.set_prompts(&prompts);
    // The action starts the request without waiting. The prompt appears only once xdg-open's exit
    // status 3 has been seen.
    w.actions["User Manual"]->trigger();
    ASSERT_TRUE(wait_until([&] { return !prompts.shown.isEmpty(); }, 10000));
    EXPECT_EQ(prompts.last_box(), "Manual not found|The user manual could not be located in the install folder.");
    EXPECT_EQ(programs.calls(), QStringList{"xdg-open " + manual.fileName()});
}
