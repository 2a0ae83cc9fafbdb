/*
 * Builds the round-robin set-up dialog and keeps its participant list. Add turns the add row and
 * the settings row into a participant through make_participant, then appends it both to
 * participants_ and to the list widget. Remove takes the same row out of both, so row i of the
 * widget is always participants_[i]. Each change to the participants or to the games per pairing
 * renews the summary line through tournament_summary. accept refuses fewer than two participants
 * with a warning, and get_settings reads the participants, the games per pairing and the time
 * control once the dialog is accepted.
 */
#include "chess_gui/dialogs/tournament_dialog.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "chess_gui/dialogs/new_game_dialog.h"
#include "chess_gui/ui_prompts.h"

namespace {
// Hash sizes in MB for the hash spin box; the default is used only when the saved engine settings
// hold no hash size.
constexpr int kMinHashMb = 16, kMaxHashMb = 8192, kDefaultHashMb = 256;
// The games-per-pairing spin box runs from 1 to 100 and starts at 2.
constexpr int kMaxGamesPerPairing = 100, kDefaultGamesPerPairing = 2;
}  // namespace

std::optional<TournamentParticipant> make_participant(const QString& path, const QString& style,
                                                      const QString& name, int hash_mb, int threads,
                                                      const QString& book_path, const QString& syzygy_path) {
    const QString program = path.trimmed();
    // A blank or whitespace-only path gives no participant, so Add then does nothing.
    if (program.isEmpty()) return std::nullopt;
    QString shown = name.trimmed();
    // The default name comes from the trimmed path: "/engines/fish.x86.exe" with style "PeSTO"
    // gives "fish.x86 (PeSTO)", because completeBaseName cuts only the last suffix; the style
    // itself is not trimmed.
    if (shown.isEmpty()) shown = QFileInfo(program).completeBaseName() + QStringLiteral(" (") + style + ')';
    // Only the path texts and the name are trimmed; hash and threads are passed on as given.
    return TournamentParticipant(program, style, shown, hash_mb, threads, book_path.trimmed(), syzygy_path.trimmed());
}

QString participant_entry_text(const TournamentParticipant& p) {
    // The em dash comes from a UTF-8 escape decoded by fromUtf8.
    return p.name + QString::fromUtf8("  \u2014  ") + p.path;
}

QString tournament_summary(int n, int games_per_pairing) {
    // Zero or one participant gives the count and the shortfall instead of totals, e.g. "1
    // participants — need at least 2".
    if (n < 2) return QString::number(n) + QString::fromUtf8(" participants \u2014 need at least 2");
    // Each unordered pair meets once: 5 participants give 5*4/2 = 10 pairings, and with 2 games
    // each that is 20 total games.
    const int pairings = n * (n - 1) / 2;
    return QStringLiteral("%1 participants, %2 pairings, %3 games each = %4 total games")
        .arg(n)
        .arg(pairings)
        .arg(games_per_pairing)
        .arg(pairings * games_per_pairing);
}

TournamentDialog::TournamentDialog(const QString& default_engine_path, QWidget* parent, UiPrompts* prompts)
    : QDialog(parent), prompts_(prompts) {
    setWindowTitle(QStringLiteral("Round-Robin Tournament"));
    setWindowModality(Qt::ApplicationModal);
    auto* column = new QVBoxLayout(this);
    // The saved hash, threads and tablebase folder fill the settings rows; the book field always
    // starts empty and the path starts from default_engine_path.
    const SavedEngineFields saved = saved_engine_fields(load_engine_settings());

    auto* group = new QGroupBox(QStringLiteral("Participants (min 2)"), this);
    auto* rows = new QVBoxLayout(group);

    // The style, name and Add widgets are added to this row's own layout below, so they sit on the
    // same line as the path.
    const PathRow program =
        make_path_row(group, PathChooser::EngineProgram, QStringLiteral("Browse..."), QStringLiteral("Engine path..."),
                      false, prompts_);
    path_edit = program.edit;
    path_edit->setText(default_engine_path);
    browse_button = program.browse;
    style_combo = new QComboBox(group);
    style_combo->addItems({QStringLiteral("PeSTO"), QStringLiteral("Linear")});
    name_edit = new QLineEdit(group);
    name_edit->setPlaceholderText(QStringLiteral("Name (optional)"));
    name_edit->setMaximumWidth(120);
    add_button = new QPushButton(QStringLiteral("Add"), group);
    add_button->setStyleSheet(QStringLiteral("font-weight: bold;"));
    program.layout->addWidget(style_combo);
    program.layout->addWidget(name_edit);
    program.layout->addWidget(add_button);
    rows->addLayout(program.layout);

    // The settings the next participant is added with.
    auto* settings_row = new QHBoxLayout;
    hash_spin = new QSpinBox(group);
    hash_spin->setRange(kMinHashMb, kMaxHashMb);
    hash_spin->setSuffix(QStringLiteral(" MB"));
    hash_spin->setMaximumWidth(90);
    // The range is set first, so a saved hash outside 16..8192 is clamped by the spin box.
    hash_spin->setValue(saved.hash_mb.value_or(kDefaultHashMb));
    threads_spin = new QSpinBox(group);
    // The thread ceiling comes from max_engine_threads; a saved thread count above it is clamped
    // in the same way.
    threads_spin->setRange(1, max_engine_threads());
    threads_spin->setMaximumWidth(60);
    threads_spin->setValue(saved.threads.value_or(1));
    const PathRow book = make_path_row(group, PathChooser::OpeningBook, QStringLiteral("..."),
                                       QStringLiteral("Engine default book"), false, prompts_);
    book_edit = book.edit;
    settings_row->addWidget(new QLabel(QStringLiteral("Hash:"), group));
    settings_row->addWidget(hash_spin);
    settings_row->addWidget(new QLabel(QStringLiteral("Threads:"), group));
    settings_row->addWidget(threads_spin);
    settings_row->addWidget(new QLabel(QStringLiteral("Book:"), group));
    settings_row->addLayout(book.layout, 1);
    rows->addLayout(settings_row);

    const PathRow syzygy = make_path_row(group, PathChooser::TablebaseFolder, QStringLiteral("..."),
                                         QStringLiteral("No tablebases"), false, prompts_);
    syzygy_edit = syzygy.edit;
    if (saved.syzygy_path) syzygy_edit->setText(*saved.syzygy_path);
    auto* syzygy_row = new QHBoxLayout;
    syzygy_row->addWidget(new QLabel(QStringLiteral("Syzygy TB:"), group));
    syzygy_row->addLayout(syzygy.layout, 1);
    rows->addLayout(syzygy_row);

    participant_list = new QListWidget(group);
    // With single selection, remove_selected only ever has the current row to act on.
    participant_list->setSelectionMode(QAbstractItemView::SingleSelection);
    participant_list->setMinimumHeight(110);  // room for a few participants at the smallest size
    rows->addWidget(participant_list, 1);
    remove_button = new QPushButton(QStringLiteral("Remove Selected"), group);
    auto* remove_row = new QHBoxLayout;
    remove_row->addStretch(1);
    remove_row->addWidget(remove_button);
    rows->addLayout(remove_row);
    column->addWidget(group, 1);

    auto* settings_group = new QGroupBox(QStringLiteral("Settings"), this);
    auto* settings_form = new QFormLayout(settings_group);
    games_spin = new QSpinBox(settings_group);
    games_spin->setRange(1, kMaxGamesPerPairing);
    games_spin->setValue(kDefaultGamesPerPairing);
    games_spin->setToolTip(QStringLiteral("Games per pairing (each side plays half as white)"));
    settings_form->addRow(QStringLiteral("Games per pairing:"), games_spin);
    time_fields =
        new TimeControlFields(settings_form, settings_group, {QStringLiteral("Time control:"), 0, QString()});
    column->addWidget(settings_group);

    summary_label = new QLabel(this);
    summary_label->setStyleSheet(QStringLiteral("color: #888;"));
    column->addWidget(summary_label);
    start_button = add_start_buttons(column, this, QStringLiteral("Start Tournament"));
    // Start goes through the overridden accept, which checks the participant count before closing.
    connect(start_button, &QPushButton::clicked, this, &TournamentDialog::accept);

    connect(add_button, &QPushButton::clicked, this, &TournamentDialog::add_participant);
    connect(remove_button, &QPushButton::clicked, this, &TournamentDialog::remove_selected);
    connect(games_spin, QOverload<int>::of(&QSpinBox::valueChanged), this, &TournamentDialog::update_summary);
    // Sets the summary once, so it shows the zero-participant text before the first Add.
    update_summary();
    // At least 500 × 500, and never less than its rows need: an explicit minimum
    // overrides the layout's, and a smaller one would let the rows overlap.
    setMinimumSize(QSize(500, 500).expandedTo(column->totalMinimumSize()));
}

// A null prompts_ falls back to standard_prompts().
UiPrompts& TournamentDialog::prompts() const { return prompts_ ? *prompts_ : standard_prompts(); }

// Every field is read when Add is pressed, so changing hash, threads, book or tablebase afterwards
// affects only participants added later.
void TournamentDialog::add_participant() {
    const auto participant = make_participant(path_edit->text(), style_combo->currentText(), name_edit->text(),
                                              hash_spin->value(), threads_spin->value(), book_edit->text(),
                                              syzygy_edit->text());
    if (!participant) return;
    // The participant goes to participants_ and to the widget at the same index, which keeps
    // remove_selected's row valid for both.
    participants_.append(*participant);
    participant_list->addItem(participant_entry_text(*participant));
    update_summary();
}

void TournamentDialog::remove_selected() {
    const int row = participant_list->currentRow();
    // The current row must also be selected: a current item whose selection was cleared removes
    // nothing. The size check keeps the row inside participants_.
    if (row < 0 || row >= participants_.size() || !participant_list->currentItem()->isSelected()) return;
    // takeItem only detaches the item, so it is deleted here; then the same index is removed from
    // participants_.
    delete participant_list->takeItem(row);
    participants_.removeAt(row);
    update_summary();
}

void TournamentDialog::update_summary() {
    summary_label->setText(tournament_summary(participants_.size(), games_spin->value()));
}

void TournamentDialog::accept() {
    // With fewer than two participants the dialog stays open after the warning and the base accept
    // is not reached.
    if (participants_.size() < 2) {
        prompts().warning(this, QStringLiteral("Tournament"), QStringLiteral("Add at least 2 participants."));
        return;
    }
    QDialog::accept();
}

// Copies the participants in list order and writes the time-control choice into the settings
// through put_times.
TournamentSettings TournamentDialog::get_settings() const {
    TournamentSettings s;
    s.participants = participants_;
    s.games_per_pairing = games_spin->value();
    put_times(s, time_fields->choice());
    return s;
}
