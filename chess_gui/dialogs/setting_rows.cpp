/*
 * Builds the rows that the game set-up dialogs share. TimeControlFields adds mode, preset, time,
 * increment and per-move rows to a form and keeps them in step. A preset fills and locks the clock
 * fields unless "Custom" is picked, the mode shows either the clock rows or the per-move row, and
 * choice() turns the widgets into milliseconds. Free functions build a path field whose browse
 * button asks through UiPrompts, the evaluation-style combo, the hash and thread spin boxes, and
 * the closing Cancel/start row.
 */
#include "chess_gui/dialogs/setting_rows.h"

#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <algorithm>
#include <array>

#include "chess_gui/controller_rules.h"
#include "chess_gui/dialog_folders.h"
#include "chess_gui/ui_prompts.h"
#include "chess_gui/widget_utils.h"

namespace {

// label is the text shown in the per-move combo, and ms is what choice() returns for it.
struct MoveTimeChoice {
    const char* label;
    int ms;
};
// The array order is the combo order, so a combo index reads straight into this array.
constexpr std::array<MoveTimeChoice, 7> MOVE_TIMES{{{"1 second", 1000},
                                                    {"2 seconds", 2000},
                                                    {"5 seconds", 5000},
                                                    {"10 seconds", 10000},
                                                    {"15 seconds", 15000},
                                                    {"30 seconds", 30000},
                                                    {"60 seconds", 60000}}};
// Index 2 is "5 seconds".
constexpr int kDefaultMoveTimeIndex = 2;
// Upper bounds of the Time and Increment spin boxes.
constexpr int kMaxMinutes = 180;
constexpr int kMaxIncrementSeconds = 60;
// Hash spin box range tops out here and opens at kDefaultHashMb.
constexpr int kMaxHashMb = 8192;
constexpr int kDefaultHashMb = 256;

}  // namespace

TimeControlFields::TimeControlFields(QFormLayout* form, QWidget* parent, const Options& options)
    : QObject(parent), form_(form) {
    mode_combo = new QComboBox(parent);
    mode_combo->addItems({QStringLiteral("Clock (total time)"), QStringLiteral("Fixed time per move")});
    preset_combo = new QComboBox(parent);
    // The presets come first and "Custom" is added last, so the index TIME_PRESETS.size() means
    // Custom.
    for (const TimePreset& preset : TIME_PRESETS) preset_combo->addItem(QString::fromLatin1(preset.label));
    preset_combo->addItem(QStringLiteral("Custom"));
    time_spin = new QSpinBox(parent);
    time_spin->setRange(options.min_minutes, kMaxMinutes);
    time_spin->setSuffix(QStringLiteral(" min"));
    // Qt shows the special value text in place of the spin box's minimum value.
    if (!options.zero_text.isEmpty()) time_spin->setSpecialValueText(options.zero_text);
    increment_spin = new QSpinBox(parent);
    increment_spin->setRange(0, kMaxIncrementSeconds);
    increment_spin->setSuffix(QStringLiteral(" sec"));
    movetime_combo = new QComboBox(parent);
    for (const MoveTimeChoice& choice : MOVE_TIMES) movetime_combo->addItem(QString::fromLatin1(choice.label));
    movetime_combo->setCurrentIndex(kDefaultMoveTimeIndex);
    form->addRow(QStringLiteral("Mode:"), mode_combo);
    form->addRow(options.preset_label, preset_combo);
    form->addRow(QStringLiteral("Time:"), time_spin);
    form->addRow(QStringLiteral("Increment:"), increment_spin);
    form->addRow(QStringLiteral("Per move:"), movetime_combo);

    // The combos are filled before these connections, so the index changes made while filling them
    // reach no handler. The two explicit calls below set the starting state instead.
    connect(preset_combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TimeControlFields::apply_preset);
    connect(mode_combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &TimeControlFields::apply_mode);
    apply_preset(0);
    apply_mode(0);
}

void TimeControlFields::apply_preset(int index) {
    // An index of -1 (nothing chosen) and the trailing Custom item both enable hand entry and
    // leave the current values untouched.
    const bool custom = index < 0 || index >= static_cast<int>(TIME_PRESETS.size());
    time_spin->setEnabled(custom);
    increment_spin->setEnabled(custom);
    if (custom) return;
    const TimePreset& preset = TIME_PRESETS[static_cast<size_t>(index)];
    // Seconds become whole minutes by truncation: 90 s gives 1 min.
    time_spin->setValue(preset.base_s / 60);  // the field's range raises it to its lowest value
    increment_spin->setValue(preset.increment_s);
}

void TimeControlFields::apply_mode(int index) {
    // Index 1 is "Fixed time per move", the second item.
    const bool fixed = index == 1;
    // The clock fields hide but keep their row labels; the per-move row hides whole.
    preset_combo->setVisible(!fixed);
    time_spin->setVisible(!fixed);
    increment_spin->setVisible(!fixed);
    movetime_combo->setVisible(fixed);
    // labelForField gives null when the field has no label, hence the check.
    if (QWidget* label = form_->labelForField(movetime_combo)) label->setVisible(fixed);
}

TimeControlChoice TimeControlFields::choice() const {
    if (mode_combo->currentIndex() == 1)
        return {0, 0, MOVE_TIMES[static_cast<size_t>(std::max(0, movetime_combo->currentIndex()))].ms};
    // Values are widened to qint64 before multiplying: 180 min gives 10,800,000 ms, and 60 s gives
    // 60,000 ms.
    return {static_cast<qint64>(time_spin->value()) * 60000, static_cast<qint64>(increment_spin->value()) * 1000, 0};
}

PathRow make_path_row(QWidget* parent, PathChooser chooser, const QString& browse_text, const QString& placeholder,
                      bool with_clear, UiPrompts* prompts) {
    PathRow row;
    row.layout = new QHBoxLayout;
    row.edit = new QLineEdit(parent);
    row.edit->setPlaceholderText(placeholder);
    row.browse = new QPushButton(browse_text, parent);
    // The engine-program browse button keeps its natural size, while the other choosers' buttons
    // go through fit_button.
    if (chooser != PathChooser::EngineProgram) fit_button(row.browse);
    row.layout->addWidget(row.edit, 1);
    row.layout->addWidget(row.browse);
    if (with_clear) {
        row.clear = fit_button(new QPushButton(QStringLiteral("X"), parent));
        QObject::connect(row.clear, &QPushButton::clicked, row.edit, &QLineEdit::clear);
        row.layout->addWidget(row.clear);
    }
    // The lambda captures the bare pointer because `row` is returned by value.
    QLineEdit* edit = row.edit;
    // `parent` is the connection's context object, so the handler is dropped when the parent goes.
    QObject::connect(row.browse, &QPushButton::clicked, parent, [parent, edit, chooser, prompts] {
        // A null `prompts` falls back to standard_prompts() at click time.
        UiPrompts& ask = prompts ? *prompts : standard_prompts();
        QString path;
        switch (chooser) {
        case PathChooser::EngineProgram:
            // Engine programs carry no file extension here, so every file is offered.
            path = open_file_of_kind(ask, parent, QStringLiteral("Select Engine Executable"), dialog_folders::kEngine,
                                     QStringLiteral("All Files (*)"), edit->text());
            break;
        case PathChooser::OpeningBook:
            path = open_file_of_kind(ask, parent, QStringLiteral("Select Opening Book"), dialog_folders::kBook,
                                     QStringLiteral("Polyglot Books (*.bin);;All Files (*)"), edit->text());
            break;
        case PathChooser::TablebaseFolder:
            path = folder_of_kind(ask, parent, QStringLiteral("Select Syzygy Tablebase Folder"),
                                  dialog_folders::kTablebases, edit->text());
            break;
        }
        if (!path.isEmpty()) edit->setText(path);
    });
    return row;
}

QComboBox* make_style_combo(QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->addItems({QStringLiteral("PeSTO (default)"), QStringLiteral("Linear (champion-derived)")});
    return combo;
}

QString chosen_style(const QComboBox* combo) {
    // Any index other than 1, including -1, gives "PeSTO".
    return combo->currentIndex() == 1 ? QStringLiteral("Linear") : QStringLiteral("PeSTO");
}

QSpinBox* make_hash_spin(QWidget* parent) {
    auto* spin = new QSpinBox(parent);
    spin->setRange(0, kMaxHashMb);
    spin->setSuffix(QStringLiteral(" MB"));
    // "Auto" stands in for 0, the range's minimum.
    spin->setSpecialValueText(QStringLiteral("Auto"));
    spin->setValue(kDefaultHashMb);
    return spin;
}

QSpinBox* make_threads_spin(QWidget* parent) {
    auto* spin = new QSpinBox(parent);
    // The upper bound is read once, when the spin box is built.
    spin->setRange(0, max_engine_threads());
    spin->setSpecialValueText(QStringLiteral("Auto"));
    spin->setValue(0);
    return spin;
}

int max_engine_threads() {
    const int cores = QThread::idealThreadCount();
    // A count of zero or below becomes 1, so at least one thread is offered beyond "Auto".
    return cores > 0 ? cores : 1;
}

// Only Cancel is wired here. Until the caller connects the returned button's click, the dialog can
// only be cancelled.
QPushButton* add_start_buttons(QBoxLayout* column, QDialog* dialog, const QString& start_text) {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    auto* start = new QPushButton(start_text, dialog);
    start->setDefault(true);
    start->setStyleSheet(QStringLiteral("font-weight: bold; padding: 8px 20px;"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    buttons->addWidget(cancel);
    buttons->addWidget(start);
    column->addLayout(buttons);
    return start;
}
