#include "chess_gui/desktop_shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace desktop {

void try_in_turn(QList<Attempt> attempts, DesktopShell::Done done) {
    if (attempts.isEmpty()) {
        done(false);
        return;
    }
    const Attempt first = attempts.takeFirst();
    first([rest = std::move(attempts), done = std::move(done)](bool worked) mutable {
        if (worked) done(true);
        else try_in_turn(std::move(rest), std::move(done));
    });
}

Attempt run_program(const QString& program, const QStringList& arguments) {
    return [program, arguments](DesktopShell::Done done) {
        auto* process = new QProcess;
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->setStandardInputFile(QProcess::nullDevice());
        // A program that never starts reports no exit, and one that started reports no
        // start failure, so each request hears exactly one answer.
        QObject::connect(process, &QProcess::errorOccurred, process, [process, done](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart) return;
            process->deleteLater();
            done(false);
        });
        QObject::connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), process,
                         [process, done](int code, QProcess::ExitStatus status) {
                             process->deleteLater();
                             done(status == QProcess::NormalExit && code == 0);
                         });
        process->start(program, arguments);
    };
}

}  // namespace desktop

namespace {

// A desktop without xdg-open may still have an opener Qt knows how to reach; Qt
// cannot tell whether it then worked, so this comes last and only there.
desktop::Attempt desktop_services_without_xdg_open(const QString& path) {
    return [path](DesktopShell::Done done) {
        done(QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty() &&
             QDesktopServices::openUrl(QUrl::fromLocalFile(path)));
    };
}

// xdg-open stands for the desktop's default viewer here and reports by its exit
// status whether one took the file, which the desktop's own services do not tell.
class SystemDesktop : public DesktopShell {
public:
    void open_file(const QString& path, Done done) override {
        desktop::try_in_turn(
            {desktop::run_program(QStringLiteral("xdg-open"), {path}), desktop_services_without_xdg_open(path)},
            std::move(done));
    }

    void show_in_folder(const QString& path, Done done) override {
        const QFileInfo file(path);
        // The freedesktop file-manager interface selects the file itself.
        const QString uri = QUrl::fromLocalFile(file.absoluteFilePath()).toString();
        desktop::try_in_turn(
            {desktop::run_program(QStringLiteral("dbus-send"),
                                  {"--session", "--print-reply", "--dest=org.freedesktop.FileManager1",
                                   "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1.ShowItems",
                                   "array:string:" + uri, "string:"}),
             desktop::run_program(QStringLiteral("xdg-open"), {file.absolutePath()}),
             desktop_services_without_xdg_open(file.absolutePath())},
            std::move(done));
    }
};

}  // namespace

DesktopShell& system_desktop() {
    static SystemDesktop desktop;
    return desktop;
}
