// The fixed texts of the Help menu and the search for the user manual.
#pragma once
#include <QString>
#include <QStringList>

#include <functional>

class DesktopShell;

namespace help_texts {

QString quick_reference_html();
QString about_linear_html();
QString about_html();

// Manual files to try, in order: the PDF in the application directory, in
// `_internal` below it and in the resource directory, then the Markdown file
// in the application directory.
QStringList manual_candidates(const QString& app_dir, const QString& resource_dir);
// Opens the first candidate that exists and that a viewer takes, each tried once
// the one before has failed; `done` hears whether one was opened.
void open_manual(const QStringList& candidates, DesktopShell& shell, std::function<void(bool opened)> done);

}  // namespace help_texts
