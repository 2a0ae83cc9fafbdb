#include "chess_gui/dialogs/engine_match_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

#include "chess_gui/dialogs/new_game_dialog.h"

namespace {
constexpr int kMaxGames = 1000;
constexpr int kDefaultGames = 10;
}  // namespace

EngineMatchDialog::EngineMatchDialog(const QString& default_engine_path, QWidget* parent, UiPrompts* prompts)
    : QDialog(parent), prompts_(prompts) {
    setWindowTitle(QStringLiteral("Engine vs Engine Match"));
    setWindowModality(Qt::ApplicationModal);
    setMinimumWidth(450);
    auto* column = new QVBoxLayout(this);

    // The two engines side by side: one above the other they make the window
    // taller than a small screen.
    auto* engines = new QHBoxLayout;
    column->addLayout(engines);
    engine1 = build_engine_group(engines, QStringLiteral("Engine 1 (White)"), default_engine_path);
    engine2 = build_engine_group(engines, QStringLiteral("Engine 2 (Black)"), default_engine_path);

    auto* match_group = new QGroupBox(QStringLiteral("Match Settings"), this);
    auto* match_form = new QFormLayout(match_group);
    games_spin = new QSpinBox(match_group);
    games_spin->setRange(1, kMaxGames);
    games_spin->setValue(kDefaultGames);
    match_form->addRow(QStringLiteral("Number of games:"), games_spin);
    // A clock of at least one minute: "Unlimited" becomes a 1-minute game.
    time_fields = new TimeControlFields(match_form, match_group, {QStringLiteral("Time control:"), 1, QString()});
    column->addWidget(match_group);

    start_button = add_start_buttons(column, this, QStringLiteral("Start Match"));
    connect(start_button, &QPushButton::clicked, this, &QDialog::accept);
    // The floor above must not squeeze the engines' fields side by side.
    setMinimumWidth(std::max(minimumWidth(), column->totalMinimumSize().width()));

    apply_saved_settings();
}

EngineMatchDialog::EngineFields EngineMatchDialog::build_engine_group(QBoxLayout* row, const QString& title,
                                                                      const QString& default_engine_path) {
    auto* group = new QGroupBox(title, this);
    auto* form = new QFormLayout(group);
    EngineFields f;
    f.path = make_path_row(group, PathChooser::EngineProgram, QStringLiteral("Browse..."), QString(), false, prompts_);
    f.path.edit->setText(default_engine_path);
    f.style_combo = make_style_combo(group);
    f.hash_spin = make_hash_spin(group);
    f.threads_spin = make_threads_spin(group);
    // An empty book field leaves the engine its own book; a chosen one is handed to it.
    f.book = make_path_row(group, PathChooser::OpeningBook, QStringLiteral("..."),
                           QStringLiteral("Engine default book"), true, prompts_);
    f.syzygy = make_path_row(group, PathChooser::TablebaseFolder, QStringLiteral("..."),
                             QStringLiteral("No tablebases"), true, prompts_);
    form->addRow(QStringLiteral("Path:"), f.path.layout);
    form->addRow(QStringLiteral("Style:"), f.style_combo);
    form->addRow(QStringLiteral("Hash:"), f.hash_spin);
    form->addRow(QStringLiteral("Threads:"), f.threads_spin);
    form->addRow(QStringLiteral("Book:"), f.book.layout);
    form->addRow(QStringLiteral("Syzygy TB:"), f.syzygy.layout);
    row->addWidget(group);
    return f;
}

void EngineMatchDialog::apply_saved_settings() {
    // The saved book belongs to games against the engine and is not offered here.
    const SavedEngineFields saved = saved_engine_fields(load_engine_settings());
    for (EngineFields* f : {&engine1, &engine2}) {
        if (saved.hash_mb) f->hash_spin->setValue(*saved.hash_mb);
        if (saved.threads) f->threads_spin->setValue(*saved.threads);
        if (saved.syzygy_path) f->syzygy.edit->setText(*saved.syzygy_path);
    }
}

MatchSettings EngineMatchDialog::get_settings() const {
    MatchSettings s;
    // Paths go on exactly as typed: two equal texts name one program for the labels.
    s.engine1_path = engine1.path.edit->text();
    s.engine2_path = engine2.path.edit->text();
    s.engine1_style = chosen_style(engine1.style_combo);
    s.engine2_style = chosen_style(engine2.style_combo);
    s.engine1_hash = engine1.hash_spin->value();
    s.engine1_threads = engine1.threads_spin->value();
    s.engine1_book = engine1.book.edit->text().trimmed();
    s.engine1_syzygy = engine1.syzygy.edit->text().trimmed();
    s.engine2_hash = engine2.hash_spin->value();
    s.engine2_threads = engine2.threads_spin->value();
    s.engine2_book = engine2.book.edit->text().trimmed();
    s.engine2_syzygy = engine2.syzygy.edit->text().trimmed();
    s.num_games = games_spin->value();
    put_times(s, time_fields->choice());
    return s;
}
