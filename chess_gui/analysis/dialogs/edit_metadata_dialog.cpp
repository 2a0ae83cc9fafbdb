/*
 * Builds the dialog that edits one stored game's header fields and reads or writes them through an
 * AnalysisDatabase opened afresh, with MissingFile::Refuse, on each load and save. The constructor
 * runs build(), which creates seven line edits and the result combo. load() copies the stored
 * Measurement's strings into them. save() gathers them into a MetadataForm, converts it with
 * metadata_fields and writes it with update_game_metadata. A failure in either shows a critical
 * box from the injected or standard prompts, and only a successful save accepts the dialog.
 */
#include "chess_gui/analysis/dialogs/edit_metadata_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "chess_gui/analysis/database_browse.h"
#include "chess_gui/ui_prompts.h"

namespace analysis {

EditMetadataDialog::EditMetadataDialog(const QString& db_path, GameId game_id, QWidget* parent, UiPrompts* prompts)
    : QDialog(parent), db_path_(db_path), game_id_(game_id), prompts_(prompts) {
    setWindowTitle(QString::fromUtf8("Edit metadata \u2014 game #%1").arg(game_id));
    setMinimumWidth(420);
    // The hints are OR-ed into the current flags so the dialog keeps its default flags and also
    // gains minimize and maximize buttons.
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    build();
}

void EditMetadataDialog::build() {
    auto* column = new QVBoxLayout(this);
    column->setSpacing(10);
    auto* note = new QLabel("Only the metadata is edited here. Computed values (per-move strength, assessments, "
                            "ratings) are not affected.",
                            this);
    note->setWordWrap(true);
    column->addWidget(note);

    auto* form = new QFormLayout;
    // Captures `form` by reference. Each call appends one row in call order and returns the edit
    // so it can be kept in its public member.
    auto add_field = [&](const QString& label, const QString& placeholder = QString()) {
        auto* edit = new QLineEdit(this);
        edit->setPlaceholderText(placeholder);
        form->addRow(label, edit);
        return edit;
    };
    white_edit = add_field("White:");
    black_edit = add_field("Black:");
    date_edit = add_field("Date:", "YYYY-MM-DD or YYYY-?\?-?\?");
    event_edit = add_field("Event:");
    site_edit = add_field("Site:");
    eco_edit = add_field("ECO:", "e.g. A16");
    opening_edit = add_field("Opening:");
    // The entries come from RESULT_ENTRIES; load() picks the index with result_entry_index, and
    // save() sends the entry's text.
    result_combo = new QComboBox(this);
    result_combo->addItems(RESULT_ENTRIES);
    form->addRow("Result:", result_combo);
    column->addLayout(form);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cancel_button = new QPushButton("Cancel", this);
    save_button = new QPushButton("Save", this);
    save_button->setDefault(true);
    buttons->addWidget(cancel_button);
    buttons->addWidget(save_button);
    column->addLayout(buttons);
    connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
    // Save is connected to save() rather than to accept(), so a failed write leaves the dialog
    // open with the user's input.
    connect(save_button, &QPushButton::clicked, this, &EditMetadataDialog::save);
}

bool EditMetadataDialog::load() {
    Measurement game;
    try {
        // Opening the file and get_game share one try block, so both kinds of failure end in the
        // same "Load failed" box and leave the fields empty.
        AnalysisDatabase db(db_path_, MissingFile::Refuse);
        game = db.get_game(game_id_);
    } catch (const std::exception& e) {
        prompts().critical(this, "Load failed", QString::fromStdString(e.what()));
        return false;
    }
    // Each entry holds a reference into the local `game`, which stays valid because the loop runs
    // while `game` is still alive.
    const std::pair<QLineEdit*, const std::string&> texts[] = {
        {white_edit, game.white}, {black_edit, game.black}, {date_edit, game.date},      {event_edit, game.event},
        {site_edit, game.site},   {eco_edit, game.eco},     {opening_edit, game.opening}};
    for (const auto& [edit, value] : texts) edit->setText(QString::fromStdString(value));
    result_combo->setCurrentIndex(result_entry_index(game.result));
    return true;
}

void EditMetadataDialog::save() {
    // The braced values must follow MetadataForm's member order. The result goes in as the combo's
    // text, not its index.
    const MetadataForm form{white_edit->text(), black_edit->text(),   date_edit->text(),
                            event_edit->text(), site_edit->text(),    eco_edit->text(),
                            opening_edit->text(), result_combo->currentText()};
    try {
        AnalysisDatabase db(db_path_, MissingFile::Refuse);
        db.update_game_metadata(game_id_, metadata_fields(form));
    } catch (const std::exception& e) {
        prompts().critical(this, "Save failed", QString::fromStdString(e.what()));
        return;
    }
    accept();
}

// Falls back to the standard message boxes when no prompts object was passed.
UiPrompts& EditMetadataDialog::prompts() const { return prompts_ ? *prompts_ : standard_prompts(); }

}  // namespace analysis
