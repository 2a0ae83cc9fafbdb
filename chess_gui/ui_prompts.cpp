#include "chess_gui/ui_prompts.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

// Texts may carry engine names, file names or PGN tags: always shown as plain
// text, never interpreted as markup.
int show_box(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
             QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    return box.exec();
}

class StandardPrompts : public UiPrompts {
public:
    void information(QWidget* parent, const QString& title, const QString& text) override {
        show_box(parent, QMessageBox::Information, title, text, QMessageBox::Ok);
    }
    void warning(QWidget* parent, const QString& title, const QString& text) override {
        show_box(parent, QMessageBox::Warning, title, text, QMessageBox::Ok);
    }
    bool question(QWidget* parent, const QString& title, const QString& text) override {
        return show_box(parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    }
    QString open_file(QWidget* parent, const QString& title, const QString& folder,
                      const QString& filter) override {
        return QFileDialog::getOpenFileName(parent, title, folder, filter);
    }
    QString save_file(QWidget* parent, const QString& title, const QString& proposed,
                      const QString& filter) override {
        return QFileDialog::getSaveFileName(parent, title, proposed, filter);
    }
};

}  // namespace

QString UiPrompts::choose_folder(QWidget* parent, const QString& title, const QString& folder) {
    return QFileDialog::getExistingDirectory(parent, title, folder);
}

UiPrompts& standard_prompts() {
    static StandardPrompts prompts;
    return prompts;
}
