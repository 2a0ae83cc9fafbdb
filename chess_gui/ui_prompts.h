// The questions and notices the main window puts to the user: message boxes
// and file choosers. An interface so that tests can script the answers and
// read what was shown.
#pragma once
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QMessageBox;
class QWidget;

class UiPrompts {
public:
    virtual ~UiPrompts() = default;
    virtual void information(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
    // True for Yes.
    virtual bool question(QWidget* parent, const QString& title, const QString& text) = 0;
    // The chosen path, or empty when cancelled.
    virtual QString open_file(QWidget* parent, const QString& title, const QString& folder,
                              const QString& filter) = 0;
    virtual QString save_file(QWidget* parent, const QString& title, const QString& proposed,
                              const QString& filter) = 0;
    // As save_file, but the chooser never asks whether to replace a file that exists: the
    // caller asks what to do with it.
    virtual QString save_file_unconfirmed(QWidget* parent, const QString& title, const QString& proposed,
                                          const QString& filter);
    // The chosen folder, or empty when cancelled. Qt's folder chooser unless overridden.
    virtual QString choose_folder(QWidget* parent, const QString& title, const QString& folder);
    // A whole number from `minimum` to `maximum`, starting at `value`; nothing
    // when cancelled. Qt's number input box unless overridden.
    virtual std::optional<int> get_int(QWidget* parent, const QString& title, const QString& label, int value,
                                       int minimum, int maximum);
    // A notice with buttons of the given texts, `default_button` the default; the
    // text of the button pressed, `escape_button` when the box is closed otherwise.
    // `icon` is "information", "warning" or "question".
    virtual QString choose(QWidget* parent, const QString& title, const QString& text, const QStringList& buttons,
                           const QString& default_button, const QString& escape_button,
                           const QString& icon = QStringLiteral("information"));
    // An error notice. Qt's critical box unless overridden.
    virtual void critical(QWidget* parent, const QString& title, const QString& text);
    // A Yes/No question whose default (Enter, Escape) is No; true for Yes.
    virtual bool question_default_no(QWidget* parent, const QString& title, const QString& text);
    // A one-line text prompt; nothing when cancelled.
    virtual std::optional<QString> get_text(QWidget* parent, const QString& title, const QString& label,
                                            const QString& proposed);
    // A notice with an expandable detail text; `icon` is "information" or "warning".
    virtual void message_with_details(QWidget* parent, const QString& icon, const QString& title,
                                      const QString& text, const QString& details);
};

// Qt's standard dialogs.
UiPrompts& standard_prompts();

// Choosers for one kind of file (dialog_folders' kinds): each starts in the folder last
// used for that kind, or at `start` where that names a file or folder that exists, and the
// folder of the answer is remembered for the next one. A save chooser proposes `proposed`,
// a bare name inside that folder; an unconfirmed one is save_file_unconfirmed.
enum class SaveChooser { Confirmed, Unconfirmed };
QString open_file_of_kind(UiPrompts& prompts, QWidget* parent, const QString& title, const QString& kind,
                          const QString& filter, const QString& start = QString());
QString save_file_of_kind(UiPrompts& prompts, QWidget* parent, const QString& title, const QString& kind,
                          const QString& proposed, const QString& filter,
                          SaveChooser chooser = SaveChooser::Confirmed);
QString folder_of_kind(UiPrompts& prompts, QWidget* parent, const QString& title, const QString& kind,
                       const QString& start = QString());

// The box the standard `choose` shows, not yet opened: plain text, the buttons
// in the given order, `default_button` the default and `escape_button` what
// closing the box presses.
std::unique_ptr<QMessageBox> make_choice_box(QWidget* parent, const QString& title, const QString& text,
                                             const QStringList& buttons, const QString& default_button,
                                             const QString& escape_button,
                                             const QString& icon = QStringLiteral("information"));
