#include "chess_gui/dialogs/new_game_dialog.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSpinBox>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

#include "chess_gui/controller_rules.h"
#include "chess_gui/paths.h"
#include "chess_gui/ui_prompts.h"
#include "chess_gui/widget_utils.h"

namespace {

constexpr int kDefaultHashMb = 256;
// Saved hash sizes below this come back raised to it.
constexpr int kMinSavedHashMb = 256;

struct MoveTimeChoice {
    const char* label;
    int ms;
};
constexpr std::array<MoveTimeChoice, 7> MOVE_TIMES{{{"1 second", 1000},
                                                    {"2 seconds", 2000},
                                                    {"5 seconds", 5000},
                                                    {"10 seconds", 10000},
                                                    {"15 seconds", 15000},
                                                    {"30 seconds", 30000},
                                                    {"60 seconds", 60000}}};
constexpr int kDefaultMoveTimeIndex = 2;

std::optional<int> int_value(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) return std::nullopt;
    const auto value = it->get<long long>();
    return static_cast<int>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

std::optional<QString> text_value(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

}  // namespace

QByteArray engine_settings_json(const EngineSettingsFile& s) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    if (s.hash_mb) object["hash_mb"] = *s.hash_mb;
    if (s.threads) object["threads"] = *s.threads;
    if (s.book_path) object["book_path"] = s.book_path->toStdString();
    if (s.syzygy_path) object["syzygy_path"] = s.syzygy_path->toStdString();
    return QByteArray::fromStdString(object.dump(2, ' ', true, nlohmann::json::error_handler_t::replace));
}

EngineSettingsFile parse_engine_settings(const QByteArray& bytes) {
    EngineSettingsFile s;
    const auto json = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) return s;
    s.hash_mb = int_value(json, "hash_mb");
    s.threads = int_value(json, "threads");
    s.book_path = text_value(json, "book_path");
    s.syzygy_path = text_value(json, "syzygy_path");
    return s;
}

QString engine_settings_path() { return QDir(paths::data_dir()).filePath(QStringLiteral("engine_settings.json")); }

EngineSettingsFile load_engine_settings() {
    QFile file(engine_settings_path());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return parse_engine_settings(file.readAll());
}

void save_engine_settings(const EngineSettingsFile& settings) {
    QSaveFile file(engine_settings_path());
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(engine_settings_json(settings));
    file.commit();
}

int max_engine_threads() {
    const int cores = QThread::idealThreadCount();
    return cores > 0 ? cores : 1;
}

NewGameDialog::NewGameDialog(QWidget* parent, UiPrompts* ui_prompts) : QDialog(parent), prompts_(ui_prompts) {
    setWindowTitle(QStringLiteral("New Game"));
    setWindowModality(Qt::ApplicationModal);
    setMinimumWidth(350);
    auto* column = new QVBoxLayout(this);

    auto* colour_group = new QGroupBox(QStringLiteral("Play as"), this);
    auto* colour_row = new QHBoxLayout(colour_group);
    white_button = new QRadioButton(QStringLiteral("White"), colour_group);
    black_button = new QRadioButton(QStringLiteral("Black"), colour_group);
    random_button = new QRadioButton(QStringLiteral("Random"), colour_group);
    white_button->setChecked(true);
    for (QRadioButton* b : {white_button, black_button, random_button}) colour_row->addWidget(b);
    column->addWidget(colour_group);

    auto* strength_group = new QGroupBox(QStringLiteral("Engine Strength"), this);
    auto* strength_form = new QFormLayout(strength_group);
    level_combo = new QComboBox(strength_group);
    for (const EloLevel& level : ELO_LEVELS)
        level_combo->addItem(QStringLiteral("%1 (~%2 Elo)").arg(QString::fromLatin1(level.label)).arg(level.elo));
    level_combo->setCurrentIndex(level_combo->count() - 1);
    strength_form->addRow(QStringLiteral("Level:"), level_combo);
    column->addWidget(strength_group);

    auto* time_group = new QGroupBox(QStringLiteral("Time Control"), this);
    auto* time_form = new QFormLayout(time_group);
    mode_combo = new QComboBox(time_group);
    mode_combo->addItems({QStringLiteral("Clock (total time)"), QStringLiteral("Fixed time per move")});
    preset_combo = new QComboBox(time_group);
    for (const TimePreset& preset : TIME_PRESETS) preset_combo->addItem(QString::fromLatin1(preset.label));
    preset_combo->addItem(QStringLiteral("Custom"));
    time_spin = new QSpinBox(time_group);
    time_spin->setRange(0, 180);
    time_spin->setSuffix(QStringLiteral(" min"));
    time_spin->setSpecialValueText(QStringLiteral("Unlimited"));
    increment_spin = new QSpinBox(time_group);
    increment_spin->setRange(0, 60);
    increment_spin->setSuffix(QStringLiteral(" sec"));
    movetime_combo = new QComboBox(time_group);
    for (const MoveTimeChoice& choice : MOVE_TIMES) movetime_combo->addItem(QString::fromLatin1(choice.label));
    movetime_combo->setCurrentIndex(kDefaultMoveTimeIndex);
    time_form->addRow(QStringLiteral("Mode:"), mode_combo);
    time_form->addRow(QStringLiteral("Preset:"), preset_combo);
    time_form->addRow(QStringLiteral("Time:"), time_spin);
    time_form->addRow(QStringLiteral("Increment:"), increment_spin);
    time_form->addRow(QStringLiteral("Per move:"), movetime_combo);
    column->addWidget(time_group);

    auto* engine_group = new QGroupBox(QStringLiteral("Engine Settings"), this);
    auto* engine_form = new QFormLayout(engine_group);
    style_combo = new QComboBox(engine_group);
    style_combo->addItems({QStringLiteral("PeSTO (default)"), QStringLiteral("Linear (champion-derived)")});
    hash_spin = new QSpinBox(engine_group);
    hash_spin->setRange(0, 8192);
    hash_spin->setSuffix(QStringLiteral(" MB"));
    hash_spin->setSpecialValueText(QStringLiteral("Auto"));
    hash_spin->setValue(kDefaultHashMb);
    hash_spin->setToolTip(
        QStringLiteral("256+ MB recommended for analysis with MultiPV. Reduce only on low-RAM systems."));
    threads_spin = new QSpinBox(engine_group);
    threads_spin->setRange(0, max_engine_threads());
    threads_spin->setSpecialValueText(QStringLiteral("Auto"));
    threads_spin->setValue(0);

    // A text field with a chooser button and a clear button.
    auto path_row = [engine_group](QLineEdit*& edit, QPushButton*& browse, const QString& placeholder) {
        auto* row = new QHBoxLayout;
        edit = new QLineEdit(engine_group);
        edit->setPlaceholderText(placeholder);
        browse = fit_button(new QPushButton(QStringLiteral("..."), engine_group));
        QPushButton* clear = fit_button(new QPushButton(QStringLiteral("X"), engine_group));
        QObject::connect(clear, &QPushButton::clicked, edit, &QLineEdit::clear);
        row->addWidget(edit, 1);
        row->addWidget(browse);
        row->addWidget(clear);
        return row;
    };
    QHBoxLayout* book_row = path_row(book_edit, book_browse, QStringLiteral("Engine default book"));
    QHBoxLayout* syzygy_row = path_row(syzygy_edit, syzygy_browse, QStringLiteral("No tablebases"));
    connect(book_browse, &QPushButton::clicked, this, [this] {
        const QString path = prompts().open_file(this, QStringLiteral("Select Opening Book"), book_edit->text(),
                                                 QStringLiteral("Polyglot Books (*.bin);;All Files (*)"));
        if (!path.isEmpty()) book_edit->setText(path);
    });
    connect(syzygy_browse, &QPushButton::clicked, this, [this] {
        const QString path =
            prompts().choose_folder(this, QStringLiteral("Select Syzygy Tablebase Folder"), syzygy_edit->text());
        if (!path.isEmpty()) syzygy_edit->setText(path);
    });
    engine_form->addRow(QStringLiteral("Style:"), style_combo);
    engine_form->addRow(QStringLiteral("Hash:"), hash_spin);
    engine_form->addRow(QStringLiteral("Threads:"), threads_spin);
    engine_form->addRow(QStringLiteral("Book:"), book_row);
    engine_form->addRow(QStringLiteral("Syzygy TB:"), syzygy_row);
    column->addWidget(engine_group);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    start_button = new QPushButton(QStringLiteral("Start Game"), this);
    start_button->setDefault(true);
    start_button->setStyleSheet(QStringLiteral("font-weight: bold; padding: 8px 20px;"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(start_button, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(cancel);
    buttons->addWidget(start_button);
    column->addLayout(buttons);

    connect(preset_combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &NewGameDialog::apply_preset);
    connect(mode_combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &NewGameDialog::apply_mode);
    apply_preset(0);
    apply_mode(0);
    apply_saved_settings();
}

UiPrompts& NewGameDialog::prompts() const { return prompts_ ? *prompts_ : standard_prompts(); }

void NewGameDialog::apply_preset(int index) {
    const bool custom = index < 0 || index >= static_cast<int>(TIME_PRESETS.size());
    time_spin->setEnabled(custom);
    increment_spin->setEnabled(custom);
    if (custom) return;
    const TimePreset& preset = TIME_PRESETS[static_cast<size_t>(index)];
    time_spin->setValue(preset.base_s / 60);
    increment_spin->setValue(preset.increment_s);
}

void NewGameDialog::apply_mode(int index) {
    const bool fixed = index == 1;
    // The clock fields hide but keep their row labels; the per-move row hides whole.
    preset_combo->setVisible(!fixed);
    time_spin->setVisible(!fixed);
    increment_spin->setVisible(!fixed);
    movetime_combo->setVisible(fixed);
    auto* form = qobject_cast<QFormLayout*>(movetime_combo->parentWidget()->layout());
    if (QWidget* label = form ? form->labelForField(movetime_combo) : nullptr) label->setVisible(fixed);
}

void NewGameDialog::apply_saved_settings() {
    const EngineSettingsFile saved = load_engine_settings();
    if (saved.hash_mb && *saved.hash_mb != 0) hash_spin->setValue(std::max(kMinSavedHashMb, *saved.hash_mb));
    if (saved.threads && *saved.threads != 0) threads_spin->setValue(*saved.threads);
    if (saved.book_path && !saved.book_path->trimmed().isEmpty()) book_edit->setText(saved.book_path->trimmed());
    if (saved.syzygy_path && !saved.syzygy_path->trimmed().isEmpty())
        syzygy_edit->setText(saved.syzygy_path->trimmed());
}

NewGameSettings NewGameDialog::get_settings() const {
    NewGameSettings s;
    if (random_button->isChecked())
        s.player_color = QRandomGenerator::global()->bounded(2) == 0 ? chess::Color::White : chess::Color::Black;
    else
        s.player_color = black_button->isChecked() ? chess::Color::Black : chess::Color::White;
    s.elo_level_idx = level_combo->currentIndex();
    s.style = style_combo->currentIndex() == 1 ? QStringLiteral("Linear") : QStringLiteral("PeSTO");
    s.hash_mb = hash_spin->value();
    s.threads = threads_spin->value();
    s.book_path = book_edit->text().trimmed();
    s.syzygy_path = syzygy_edit->text().trimmed();
    if (mode_combo->currentIndex() == 1) {
        s.time_base_ms = 0;
        s.time_inc_ms = 0;
        s.movetime_ms = MOVE_TIMES[static_cast<size_t>(std::max(0, movetime_combo->currentIndex()))].ms;
    } else {
        s.time_base_ms = static_cast<qint64>(time_spin->value()) * 60000;
        s.time_inc_ms = static_cast<qint64>(increment_spin->value()) * 1000;
        s.movetime_ms = 0;
    }
    return s;
}

void NewGameDialog::accept() {
    save_engine_settings({hash_spin->value(), threads_spin->value(), book_edit->text().trimmed(),
                          syzygy_edit->text().trimmed()});
    QDialog::accept();
}
