// The desktop services the GUI asks for: opening a file in the user's default
// viewer and showing a file in the file manager. Desktop programs can take
// seconds, or fail only once they run, so each request reports later, through
// `done`, whether it worked; the window never waits for one. An interface so
// that tests can stand in a recorder.
#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class DesktopShell {
public:
    // Called once per request: true when the desktop did what was asked.
    using Done = std::function<void(bool worked)>;

    virtual ~DesktopShell() = default;
    // A viewer shows the file.
    virtual void open_file(const QString& path, Done done) = 0;
    // A file manager shows the file, or at least its folder.
    virtual void show_in_folder(const QString& path, Done done) = 0;
};

namespace desktop {

// One way to get something done that reports later, once, whether it worked.
using Attempt = std::function<void(DesktopShell::Done)>;

// Tries the attempts in order, each only once the one before has failed, and
// stops at the first that works; `done` hears once whether any did.
void try_in_turn(QList<Attempt> attempts, DesktopShell::Done done);

// Starts `program` (looked up on PATH) without waiting for it: it worked when it
// started and exited normally with status 0. Its output goes where the GUI's goes.
Attempt run_program(const QString& program, const QStringList& arguments);

}  // namespace desktop

// The real desktop: xdg-open for a file; the file manager's D-Bus service to
// show a file, else xdg-open on its folder.
DesktopShell& system_desktop();
