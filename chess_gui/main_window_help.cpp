// The Help menu: the user manual, the analysis quick reference and the two
// information boxes.
#include "chess_gui/main_window.h"

#include "chess_gui/desktop_shell.h"
#include "chess_gui/help_texts.h"
#include "chess_gui/paths.h"
#include "chess_gui/ui_prompts.h"

#include <QDialog>
#include <QMessageBox>
#include <QTextBrowser>
#include <QVBoxLayout>

// The manual is looked up among candidate paths built from the application and resource folders;
// the desktop shell then reports through the callback whether the manual was opened.
void MainWindow::on_open_manual() {
    const QStringList candidates = help_texts::manual_candidates(paths::app_dir(), paths::resource_dir());
    // The answer comes once the viewers have had their say; the window may be gone by then.
    help_texts::open_manual(candidates, desktop(), [window = QPointer<MainWindow>(this)](bool opened) {
        // QPointer becomes null once the window is destroyed, so the warning appears only if
        // nothing opened and the window still exists.
        if (!opened && window)
            window->prompts().warning(window, "Manual not found",
                                      "The user manual could not be located in the install folder.");
    });
}

void MainWindow::on_quick_reference() {
    // The dialog lives on the stack, and the layout and browser are parented to it, so all three
    // go away when the function returns.
    QDialog dialog(this);
    dialog.setWindowTitle(QString::fromUtf8("Analysis \u2014 Quick Reference"));
    dialog.setMinimumSize(720, 600);
    auto* layout = new QVBoxLayout(&dialog);
    auto* browser = new QTextBrowser(&dialog);
    // Links in the reference open outside the dialog instead of replacing the browser's own
    // content.
    browser->setOpenExternalLinks(true);
    browser->setHtml(help_texts::quick_reference_html());
    layout->addWidget(browser);
    run_modal_dialog(dialog);
}

void MainWindow::on_about_pst() {
    QMessageBox box(QMessageBox::Information, "About Linear PST Tables", help_texts::about_linear_html(),
                    QMessageBox::Ok, this);
    // RichText makes the box render the about text's HTML markup rather than guess its format.
    box.setTextFormat(Qt::RichText);
    run_modal_dialog(box);
}

void MainWindow::on_about() {
    QMessageBox box(QMessageBox::NoIcon, "About MAROVANT", help_texts::about_html(), QMessageBox::Ok, this);
    box.setTextFormat(Qt::RichText);
    // NoIcon was chosen above, so the window's own icon, scaled to 64x64, takes the icon's place.
    box.setIconPixmap(windowIcon().pixmap(64, 64));
    run_modal_dialog(box);
}
