// The desktop services the GUI asks for: opening a file in the user's default
// viewer and showing a file in the file manager. An interface so that tests
// can stand in a recorder.
#pragma once
#include <QString>

class DesktopShell {
public:
    virtual ~DesktopShell() = default;
    // True when a viewer was started for the file.
    virtual bool open_file(const QString& path) = 0;
    // True when a file manager was asked to show the file.
    virtual bool show_in_folder(const QString& path) = 0;
};

// The real desktop: the default-application service first, then xdg-open;
// the file manager through its D-Bus service, else its folder opened.
DesktopShell& system_desktop();
