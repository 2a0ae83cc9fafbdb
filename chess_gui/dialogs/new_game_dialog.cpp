/*
 * Keeps the last accepted engine settings in engine_settings.json under the data folder and uses
 * them in the new-game dialog. Loading runs the file's bytes through parse_engine_settings() into
 * an EngineSettingsFile, and saved_engine_fields() turns that into values for the form. The
 * constructor builds every widget before apply_saved_settings() writes into them. Only accept()
 * writes the file back, and get_settings() reads the widgets afresh on each call.
 */
#include "chess_gui/dialogs/new_game_dialog.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <nlohmann/json.hpp>

#include "chess_gui/controller_rules.h"
#include "chess_gui/dialogs/setting_rows.h"
#include "chess_gui/paths.h"
#include "chess_gui/safe_write.h"

namespace {

// Saved hash sizes below this come back raised to it.
constexpr int kMinSavedHashMb = 256;

// A missing key, or one holding a string, float, bool or null, gives none. Values beyond int are
// clamped rather than wrapped: 5000000000 becomes 2147483647 and -5000000000 becomes -2147483648.
std::optional<int> int_value(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) return std::nullopt;
    const auto value = it->get<long long>();
    return static_cast<int>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

// Only a JSON string counts; a number stored under book_path gives none rather than its text.
std::optional<QString> text_value(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

}  // namespace

QByteArray engine_settings_json(const EngineSettingsFile& s) {
    // ordered_json keeps keys in insertion order, and only the fields that are set are written, so
    // an empty EngineSettingsFile gives "{}". The replace handler writes invalid UTF-8 in a path
    // as U+FFFD instead of throwing.
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    if (s.hash_mb) object["hash_mb"] = *s.hash_mb;
    if (s.threads) object["threads"] = *s.threads;
    if (s.book_path) object["book_path"] = s.book_path->toStdString();
    if (s.syzygy_path) object["syzygy_path"] = s.syzygy_path->toStdString();
    return QByteArray::fromStdString(object.dump(2, ' ', true, nlohmann::json::error_handler_t::replace));
}

EngineSettingsFile parse_engine_settings(const QByteArray& bytes) {
    EngineSettingsFile s;
    // With exceptions turned off, malformed bytes give a discarded value instead of throwing,
    // which the next line checks.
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
    write_file_safely(engine_settings_path(), engine_settings_json(settings));
}

SavedEngineFields saved_engine_fields(const EngineSettingsFile& saved) {
    SavedEngineFields fields;
    // A zero hash or thread count counts as unset. Any other hash is raised to kMinSavedHashMb:
    // 128 becomes 256, 1024 stays 1024, and a negative size also becomes 256. A negative thread
    // count passes through and is left to the spin box's range.
    if (saved.hash_mb && *saved.hash_mb != 0) fields.hash_mb = std::max(kMinSavedHashMb, *saved.hash_mb);
    if (saved.threads && *saved.threads != 0) fields.threads = *saved.threads;
    // Blank paths count as unset, so "   " leaves the field's default while " /tb " becomes "/tb".
    auto text = [](const std::optional<QString>& value) -> std::optional<QString> {
        if (!value || value->trimmed().isEmpty()) return std::nullopt;
        return value->trimmed();
    };
    fields.book_path = text(saved.book_path);
    fields.syzygy_path = text(saved.syzygy_path);
    return fields;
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
    // The level list starts on the last entry of ELO_LEVELS.
    level_combo->setCurrentIndex(level_combo->count() - 1);
    strength_form->addRow(QStringLiteral("Level:"), level_combo);
    column->addWidget(strength_group);

    auto* time_group = new QGroupBox(QStringLiteral("Time Control"), this);
    auto* time_form = new QFormLayout(time_group);
    time_fields = new TimeControlFields(time_form, time_group,
                                        {QStringLiteral("Preset:"), 0, QStringLiteral("Unlimited")});
    column->addWidget(time_group);

    auto* engine_group = new QGroupBox(QStringLiteral("Engine Settings"), this);
    auto* engine_form = new QFormLayout(engine_group);
    style_combo = make_style_combo(engine_group);
    hash_spin = make_hash_spin(engine_group);
    hash_spin->setToolTip(
        QStringLiteral("256+ MB recommended for analysis with MultiPV. Reduce only on low-RAM systems."));
    threads_spin = make_threads_spin(engine_group);

    const PathRow book_row = make_path_row(engine_group, PathChooser::OpeningBook, QStringLiteral("..."),
                                           QStringLiteral("Engine default book"), true, prompts_);
    const PathRow syzygy_row = make_path_row(engine_group, PathChooser::TablebaseFolder, QStringLiteral("..."),
                                             QStringLiteral("No tablebases"), true, prompts_);
    book_edit = book_row.edit;
    book_browse = book_row.browse;
    syzygy_edit = syzygy_row.edit;
    syzygy_browse = syzygy_row.browse;
    engine_form->addRow(QStringLiteral("Style:"), style_combo);
    engine_form->addRow(QStringLiteral("Hash:"), hash_spin);
    engine_form->addRow(QStringLiteral("Threads:"), threads_spin);
    engine_form->addRow(QStringLiteral("Book:"), book_row.layout);
    engine_form->addRow(QStringLiteral("Syzygy TB:"), syzygy_row.layout);
    column->addWidget(engine_group);

    start_button = add_start_buttons(column, this, QStringLiteral("Start Game"));
    connect(start_button, &QPushButton::clicked, this, &QDialog::accept);

    // Runs last because it writes into hash_spin, threads_spin, book_edit and syzygy_edit;
    // QSpinBox::setValue clamps a saved value that lies outside the spin box's range.
    apply_saved_settings();
}

void NewGameDialog::apply_saved_settings() {
    const SavedEngineFields saved = saved_engine_fields(load_engine_settings());
    if (saved.hash_mb) hash_spin->setValue(*saved.hash_mb);
    if (saved.threads) threads_spin->setValue(*saved.threads);
    if (saved.book_path) book_edit->setText(*saved.book_path);
    if (saved.syzygy_path) syzygy_edit->setText(*saved.syzygy_path);
}

NewGameSettings NewGameDialog::get_settings() const {
    NewGameSettings s;
    // bounded(2) gives 0 or 1, where 0 means White and 1 Black; with neither Random nor Black
    // checked the colour is White.
    if (random_button->isChecked())
        s.player_color = QRandomGenerator::global()->bounded(2) == 0 ? chess::Color::White : chess::Color::Black;
    else
        s.player_color = black_button->isChecked() ? chess::Color::Black : chess::Color::White;
    // The combo was filled in ELO_LEVELS order, so its index indexes ELO_LEVELS directly.
    s.elo_level_idx = level_combo->currentIndex();
    s.style = chosen_style(style_combo);
    s.hash_mb = hash_spin->value();
    s.threads = threads_spin->value();
    s.book_path = book_edit->text().trimmed();
    s.syzygy_path = syzygy_edit->text().trimmed();
    put_times(s, time_fields->choice());
    return s;
}

void NewGameDialog::accept() {
    // Only hash, threads and the trimmed paths go to the file; colour, level, style and time
    // control start from their defaults next time.
    save_engine_settings({hash_spin->value(), threads_spin->value(), book_edit->text().trimmed(),
                          syzygy_edit->text().trimmed()});
    QDialog::accept();
}
