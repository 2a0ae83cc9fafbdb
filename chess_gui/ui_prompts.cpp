/*
 * Backs the UiPrompts interface with Qt's standard dialogs. StandardPrompts supplies the pure
 * virtual members and is reached only through the single static instance that standard_prompts
 * returns; the interface's other virtual members get default bodies here that every implementation
 * inherits. Every message box built here shows its text as plain text. The *_of_kind functions
 * work through any UiPrompts: they start the chooser in the folder dialog_folders gives for a kind
 * and pass the answer to dialog_folders::remember before returning it.
 */
#include "chess_gui/ui_prompts.h"

#include "chess_gui/dialog_folders.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Texts may carry engine names, file names or PGN tags: always shown as plain
// text, never interpreted as markup.
int show_box(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
             QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    // exec blocks until the box closes and returns the standard button that was pressed.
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
        // Any way of closing the box other than pressing Yes counts as No.
        return show_box(parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    }
    QString open_file(QWidget* parent, const QString& title, const QString& folder,
                      const QString& filter) override {
        // An empty string means the chooser was cancelled.
        return QFileDialog::getOpenFileName(parent, title, folder, filter);
    }
    QString save_file(QWidget* parent, const QString& title, const QString& proposed,
                      const QString& filter) override {
        return QFileDialog::getSaveFileName(parent, title, proposed, filter);
    }
};

}  // namespace

QString UiPrompts::save_file_unconfirmed(QWidget* parent, const QString& title, const QString& proposed,
                                         const QString& filter) {
    // DontConfirmOverwrite stops Qt from asking about a file that already exists.
    return QFileDialog::getSaveFileName(parent, title, proposed, filter, nullptr, QFileDialog::DontConfirmOverwrite);
}

QString UiPrompts::choose_folder(QWidget* parent, const QString& title, const QString& folder) {
    return QFileDialog::getExistingDirectory(parent, title, folder);
}

std::optional<int> UiPrompts::get_int(QWidget* parent, const QString& title, const QString& label, int value,
                                      int minimum, int maximum) {
    bool ok = false;
    const int chosen = QInputDialog::getInt(parent, title, label, value, minimum, maximum, 1, &ok);
    // A cancel gives nothing, rather than the starting value that getInt returns with ok false.
    if (!ok) return std::nullopt;
    return chosen;
}

std::unique_ptr<QMessageBox> make_choice_box(QWidget* parent, const QString& title, const QString& text,
                                             const QStringList& buttons, const QString& default_button,
                                             const QString& escape_button, const QString& icon) {
    // Any icon text other than "warning" or "question" shows the information icon.
    const QMessageBox::Icon shown = icon == QLatin1String("warning")    ? QMessageBox::Warning
                                    : icon == QLatin1String("question") ? QMessageBox::Question
                                                                        : QMessageBox::Information;
    auto box = std::make_unique<QMessageBox>(shown, title, text, QMessageBox::NoButton, parent);
    box->setTextFormat(Qt::PlainText);
    for (const QString& label : buttons) {
        QPushButton* button =
            box->addButton(label, label == escape_button ? QMessageBox::RejectRole : QMessageBox::ActionRole);
        // A default or escape text that matches no label leaves that setting unchanged; with
        // duplicate labels, the last matching button wins.
        if (label == default_button) box->setDefaultButton(button);
        if (label == escape_button) box->setEscapeButton(button);
    }
    return box;
}

QString UiPrompts::choose(QWidget* parent, const QString& title, const QString& text, const QStringList& buttons,
                         const QString& default_button, const QString& escape_button, const QString& icon) {
    const std::unique_ptr<QMessageBox> box =
        make_choice_box(parent, title, text, buttons, default_button, escape_button, icon);
    box->exec();
    QAbstractButton* pressed = box->clickedButton();
    // When no button was recorded as clicked, the escape text is returned whether or not any
    // button carries it.
    return pressed ? pressed->text() : escape_button;
}

void UiPrompts::critical(QWidget* parent, const QString& title, const QString& text) {
    show_box(parent, QMessageBox::Critical, title, text, QMessageBox::Ok);
}

bool UiPrompts::question_default_no(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    // Enter and Escape both land on No, so only an explicit Yes returns true.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> UiPrompts::get_text(QWidget* parent, const QString& title, const QString& label,
                                           const QString& proposed) {
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, label, QLineEdit::Normal, proposed, &ok);
    // A confirmed empty entry gives an empty string, while a cancel gives nothing.
    if (!ok) return std::nullopt;
    return text;
}

void UiPrompts::message_with_details(QWidget* parent, const QString& icon, const QString& title,
                                     const QString& text, const QString& details) {
    QMessageBox box(icon == "warning" ? QMessageBox::Warning : QMessageBox::Information, title, text,
                    QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    // The details section appears only when there are details to show.
    if (!details.isEmpty()) box.setDetailedText(details);
    box.exec();
}

UiPrompts& standard_prompts() {
    // A function-local static, built on the first call and shared by every later caller.
    static StandardPrompts prompts;
    return prompts;
}

namespace {

QString starting_place(const QString& kind, const QString& start) {
    // `start` is used only when it is non-empty and exists on disk; otherwise the chooser opens in
    // the kind's remembered folder.
    return !start.isEmpty() && QFileInfo::exists(start) ? start : dialog_folders::start(kind);
}

QString remembered(const QString& kind, const QString& chosen) {
    // This runs with the chooser's answer even when a cancel left it empty, and the answer is
    // returned unchanged.
    dialog_folders::remember(kind, chosen);
    return chosen;
}

}  // namespace

QString open_file_of_kind(UiPrompts& prompts, QWidget* parent, const QString& title, const QString& kind,
                          const QString& filter, const QString& start) {
    return remembered(kind, prompts.open_file(parent, title, starting_place(kind, start), filter));
}

QString save_file_of_kind(UiPrompts& prompts, QWidget* parent, const QString& title, const QString& kind,
                          const QString& proposed, const QString& filter, SaveChooser chooser) {
    // The proposed bare name is joined to the kind's starting folder; the save choosers take no
    // separate start path.
    const QString at = dialog_folders::in_start(kind, proposed);
    return remembered(kind, chooser == SaveChooser::Unconfirmed ? prompts.save_file_unconfirmed(parent, title, at, filter)
                                                                : prompts.save_file(parent, title, at, filter));
}

QString folder_of_kind(UiPrompts& prompts, QWidget* parent, const QString& title, const QString& kind,
                       const QString& start) {
    return remembered(kind, prompts.choose_folder(parent, title, starting_place(kind, start)));
}
