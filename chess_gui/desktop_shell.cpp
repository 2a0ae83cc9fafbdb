#include "chess_gui/desktop_shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace {

class SystemDesktop : public DesktopShell {
public:
    bool open_file(const QString& path) override {
        if (QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
            return true;
        return QProcess::startDetached("xdg-open", {path});
    }

    bool show_in_folder(const QString& path) override {
        // The freedesktop file-manager interface selects the file itself.
        const QString uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString();
        if (QProcess::execute("dbus-send", {"--session", "--print-reply", "--dest=org.freedesktop.FileManager1",
                                            "/org/freedesktop/FileManager1",
                                            "org.freedesktop.FileManager1.ShowItems",
                                            "array:string:" + uri, "string:"}) == 0)
            return true;
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    }
};

}  // namespace

DesktopShell& system_desktop() {
    static SystemDesktop desktop;
    return desktop;
}
