/*
 * Builds the analysis dialog and runs its jobs. These are importing a log file at once, analysing
 * a chosen PGN file on an EngineAnalysisWorker, and re-analysing games already stored in the
 * database, one at a time or as a batch. For a stored game, the dialog writes its PGN to a
 * temporary file, which the worker deletes when it ends. The result goes back into the database,
 * while other results leave through measurement_ready. run_token_ ties each worker's queued
 * signals to the run that started it, so cancel_worker can silence an abandoned worker. A batch
 * walks batch_ids_ through advance_batch and collects successes and failures for the summary that
 * batch_summary builds.
 */
#include "chess_gui/analysis/dialogs/analyze_dialog.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTemporaryFile>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "chess_gui/analysis/analysis_errors.h"
#include "chess_gui/analysis/arena_log_importer.h"
#include "chess_gui/analysis/database_browse.h"
#include "chess_gui/analysis/dialogs/analysis_worker.h"
#include "chess_gui/dialog_folders.h"
#include "chess_gui/ui_prompts.h"
#include "chess_gui/widget_utils.h"

namespace analysis {

namespace {

// Shown in place of an empty header field.
const QString DASH = QString::fromUtf8("\u2014");
// How long cancel_worker waits for a thread before leaving it to delete itself.
constexpr int WORKER_WAIT_MS = 2000;
// Only this many failures are listed in a batch summary; each error is cut to FAILURE_CUT
// characters.
constexpr int MAX_LISTED_FAILURES = 20;
constexpr int FAILURE_CUT = 200;

QString q(const std::string& s) { return QString::fromStdString(s); }
QString or_dash(const std::string& s) { return s.empty() ? DASH : q(s); }
// The fallback header for a game whose row cannot be read. batch_summary compares against it to
// tell a real header from this one.
QString header_of_missing_row(GameId id) { return QString("game #%1").arg(id); }

// Leaves one core free, with at most 8 threads: 4 cores give 3, 1 core gives 1 (0 clamped up), and
// 16 cores give 8.
int default_threads() {
    const int cores = std::max(1, QThread::idealThreadCount());
    return std::clamp(cores - 1, 1, 8);
}

QSpinBox* spin(int low, int high, int step, int value, QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setRange(low, high);
    box->setSingleStep(step);
    box->setValue(value);
    return box;
}

}  // namespace

// done counts every game tried, whether it succeeded or failed. The warning icon appears as soon
// as any game failed.
BatchSummary batch_summary(int succeeded, const std::vector<BatchFailure>& failed, int total, bool stop_requested) {
    const int n_failed = static_cast<int>(failed.size());
    const int done = succeeded + n_failed;
    BatchSummary s;
    s.icon = n_failed == 0 ? "information" : "warning";
    s.text = stored_counts(succeeded, 0, n_failed);
    // Only a stopped batch that left games untried gets this prefix: with 5 of 12 tried, the text
    // begins "Stopped after 5 of 12 games. ".
    if (stop_requested && done < total) s.text = QString("Stopped after %1 of %2 games. ").arg(done).arg(total) + s.text;
    if (n_failed > 0) {
        QStringList lines{"Skipped:"};
        // Each game by its number in the browser's # column, with its players where its row still holds them.
        for (int i = 0; i < std::min(n_failed, MAX_LISTED_FAILURES); ++i) {
            const BatchFailure& f = failed[i];
            QString game = QString("game %1").arg(f.id);
            // A fallback header would only repeat the number, so players are added only when the
            // row was read.
            if (f.header != header_of_missing_row(f.id)) game += ", " + f.header;
            lines << QString::fromUtf8("  \u2022 ") + game + ": " + f.error.left(FAILURE_CUT);
        }
        s.details = lines.join("\n");
    }
    return s;
}

// Opens a connection of its own for each call and swallows every error. A missing file or row
// gives "game #N" instead of an exception, and a missing date shows as a dash.
QString stored_game_header_text(const QString& db_path, GameId id) {
    try {
        AnalysisDatabase db(db_path, MissingFile::Refuse);
        if (auto h = db.get_game_header(id))
            return QString("%1 vs %2 (%3)").arg(q(h->white), q(h->black), or_dash(h->date));
    } catch (const std::exception&) {
    }
    return header_of_missing_row(id);
}

// The window starts maximised. build() must run before the batch labels are added, because
// add_top_label inserts them into the layout build() creates.
AnalyzeDialog::AnalyzeDialog(const QString& engine_path, QWidget* parent, const QString& db_path,
                             std::optional<GameId> stored_game_id, std::optional<QList<GameId>> batch_ids,
                             UiPrompts* prompts)
    : QDialog(parent),
      default_engine_path_(engine_path),
      db_path_(db_path),
      stored_game_id_(stored_game_id),
      batch_ids_(std::move(batch_ids)),
      prompts_(prompts) {
    register_analysis_types();
    setWindowTitle(QString::fromUtf8("Analyze game \u2014 MAROVANT"));
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    setWindowState(windowState() | Qt::WindowMaximized);
    build();
    // In a batch, the source choice is hidden and the engine settings are the only input.
    if (in_batch()) {
        source_group->hide();
        engine_group->setEnabled(true);
        const int n = batch_ids_->size();
        batch_note = new QLabel(
            QString("<b>Batch analysis:</b> %1 games selected. The chosen engine settings will apply to every "
                    "game; the games are analysed one after another. You can stop after the current game at "
                    "any time.")
                .arg(n),
            this);
        batch_note->setStyleSheet("color: #444; padding: 4px;");
        batch_game_label = new QLabel(this);
        batch_game_label->setTextFormat(Qt::PlainText);
        batch_game_label->setStyleSheet("color: #003399; padding: 2px 4px; font-weight: bold;");
        batch_game_label->setWordWrap(true);
        // Each label is inserted at the top, so the note added next ends up above the per-game
        // label.
        add_top_label(batch_game_label);
        add_top_label(batch_note);
        setWindowTitle(QString::fromUtf8("Batch analyse \u2014 %1 games").arg(n));
    }
}

AnalyzeDialog::~AnalyzeDialog() {
    if (worker_) cancel_worker();
}

// Uses the standard prompts when none were passed in.
UiPrompts& AnalyzeDialog::prompts() const { return prompts_ ? *prompts_ : standard_prompts(); }

// Returns false only when a stored game could not be read, after telling the user. A new analysis
// or a batch has nothing to load here.
bool AnalyzeDialog::load() {
    if (!stored_game_id_ || in_batch()) return true;
    Measurement m;
    try {
        AnalysisDatabase db(db_path_, MissingFile::Refuse);
        m = db.get_game(*stored_game_id_);
    } catch (const std::exception& e) {
        prompts().critical(this, "Load failed", QString::fromStdString(e.what()));
        return false;
    }
    source_group->hide();
    engine_group->setEnabled(true);
    const QString gap = "&nbsp;&nbsp;&nbsp;&nbsp;";
    // The label is rich text, so every header field is HTML-escaped before it goes in.
    game_label = new QLabel(QString("<b>Game:</b> %1 vs %2%3<b>Event:</b> %4%3<b>Date:</b> %5%3<b>ECO:</b> %6%3"
                                    "<b>Plies:</b> %7")
                                .arg(q(m.white).toHtmlEscaped(), q(m.black).toHtmlEscaped(), gap,
                                     or_dash(m.event).toHtmlEscaped(), or_dash(m.date).toHtmlEscaped(),
                                     or_dash(m.eco).toHtmlEscaped())
                                .arg(std::max<std::size_t>(m.n_plies, m.plies.size())),
                            this);
    game_label->setTextFormat(Qt::RichText);
    game_label->setWordWrap(true);
    add_top_label(game_label);
    setWindowTitle(QString::fromUtf8("Analyze game \u2014 %1 vs %2").arg(q(m.white), q(m.black)));
    return true;
}

// Assumes the root layout is the QVBoxLayout that build() set. Inserting at 0 puts each new label
// above earlier ones.
void AnalyzeDialog::add_top_label(QLabel* label) {
    label->setWordWrap(true);
    keep_wrapped_text_whole(label);
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, label);
}

void AnalyzeDialog::build() {
    auto* root = new QVBoxLayout(this);
    // At least 520 pixels wide, and never narrower than the settings need
    // (a floor set on the window itself would squeeze them).
    root->addStrut(520);
    // The source's few rows stand beside the engine's many, so the window is
    // only as tall as the engine settings; on a screen lower than those they
    // scroll, and the progress bar and the buttons stay in sight.
    auto* settings = new QWidget(this);
    auto* groups = new QHBoxLayout(settings);
    groups->setContentsMargins(0, 0, 0, 0);
    // The stretch factor 1 gives the scroll area all spare height, so the bar and buttons below
    // keep their natural size.
    root->addWidget(scroll_vertically(settings, this), 1);

    // Source
    source_group = new QGroupBox("Source", settings);
    auto* source_form = new QFormLayout(source_group);
    log_radio = new QRadioButton("Import Arena .log file (fast)", source_group);
    pgn_radio = new QRadioButton("Analyze PGN with engine (slow)", source_group);
    source_buttons_ = new QButtonGroup(this);
    source_buttons_->addButton(log_radio);
    source_buttons_->addButton(pgn_radio);
    log_radio->setChecked(true);
    // The lambda hands the new edit and button out through the double pointers, so one call sets
    // both members.
    auto path_row = [this](QLineEdit** edit, QPushButton** button, const QString& placeholder) {
        auto* row = new QWidget(source_group);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        *edit = new QLineEdit(row);
        (*edit)->setPlaceholderText(placeholder);
        *button = new QPushButton("Browse...", row);
        h->addWidget(*edit, 1);
        h->addWidget(*button);
        return row;
    };
    source_form->addRow(log_radio);
    source_form->addRow("Log file:", path_row(&log_path, &log_browse, "Choose an Arena .log file..."));
    source_form->addRow(pgn_radio);
    source_form->addRow("PGN file:", path_row(&pgn_path, &pgn_browse, "Choose a PGN file..."));
    groups->addWidget(source_group, 1, Qt::AlignTop);

    // Engine
    engine_group = new QGroupBox("Engine (for PGN analysis)", settings);
    auto* form = new QFormLayout(engine_group);
    auto* engine_row = new QWidget(engine_group);
    auto* engine_h = new QHBoxLayout(engine_row);
    engine_h->setContentsMargins(0, 0, 0, 0);
    engine_path_edit = new QLineEdit(default_engine_path_, engine_row);
    engine_browse = new QToolButton(engine_row);
    engine_browse->setText("...");
    engine_browse->setToolTip("Browse for engine executable");
    fit_button(engine_browse);
    engine_h->addWidget(engine_path_edit, 1);
    engine_h->addWidget(engine_browse);
    form->addRow("Engine path:", engine_row);

    fixed_depth_radio = new QRadioButton("Fixed depth", engine_group);
    timed_radio = new QRadioButton("Time per half-move  (recommended)", engine_group);
    mode_buttons_ = new QButtonGroup(this);
    mode_buttons_->addButton(fixed_depth_radio);
    mode_buttons_->addButton(timed_radio);
    timed_radio->setChecked(true);
    form->addRow("Mode:", fixed_depth_radio);
    form->addRow(timed_radio);

    // Each radio's group id is its preset value (plies for depth, milliseconds for time), which
    // apply_presets copies into the spin boxes.
    auto preset_box = [this](QWidget** box, QButtonGroup** group, QList<QRadioButton*>* radios,
                             const QStringList& texts, const QList<int>& values) {
        *box = new QWidget(engine_group);
        auto* v = new QVBoxLayout(*box);
        v->setContentsMargins(0, 0, 0, 0);
        *group = new QButtonGroup(this);
        for (int i = 0; i < texts.size(); ++i) {
            auto* radio = new QRadioButton(texts[i], *box);
            (*group)->addButton(radio, values[i]);
            radios->append(radio);
            v->addWidget(radio);
        }
    };
    preset_box(&depth_presets, &depth_buttons_, &depth_preset_radios,
               {QString::fromUtf8("18 ply  \u2014 fastest, ~1\u20132 min/game"),
                QString::fromUtf8("22 ply  \u2014 balanced, ~5\u201310 min/game"),
                QString::fromUtf8("25 ply  \u2014 deep, ~30+ min/game")},
               {18, 22, 25});
    preset_box(&time_presets, &time_buttons_, &time_preset_radios,
               {"1 s  per half-move (~2 min for 60-move game)", "2 s  per half-move (~4 min for 60-move game)",
                "3 s  per half-move (~6 min for 60-move game)", "10 s per half-move (~20 min for 60-move game)"},
               {1000, 2000, 3000, 10000});
    // Defaults: 22 ply and 1 s per half-move.
    depth_preset_radios[1]->setChecked(true);
    time_preset_radios[0]->setChecked(true);
    auto* note = new QLabel(QString::fromUtf8(
                                "Fast presets (1\u20133 s per half-move) give a quick rating; longer per-move settings "
                                "(10 s) improve accuracy on sharp tactical games where shallow search underrates "
                                "correct sacrifices. For stable per-player ratings, aggregate across many games "
                                "rather than reading a single game in isolation. The recommended setting assumes a "
                                "modern desktop CPU \u2014 on older hardware, choose 2 s per half-move for "
                                "comparable results."),
                            time_presets);
    note->setWordWrap(true);
    keep_wrapped_text_whole(note);
    note->setStyleSheet("color: #888; font-size: 9pt; padding-top: 2px;");
    time_presets->layout()->addWidget(note);
    form->addRow("Fixed depth:", depth_presets);
    form->addRow("Time:", time_presets);

    advanced_radio = new QRadioButton("Advanced (set values manually)", engine_group);
    // Not auto-exclusive, so a second click unchecks it and it works as an on/off switch for the
    // manual controls.
    advanced_radio->setAutoExclusive(false);
    form->addRow(advanced_radio);
    depth_spin = spin(4, 40, 1, 22, engine_group);
    movetime_spin = spin(100, 60000, 500, 1000, engine_group);
    movetime_spin->setSuffix(" ms");
    form->addRow("Depth:", depth_spin);
    form->addRow("Movetime:", movetime_spin);
    auto* multipv_row = new QWidget(engine_group);
    auto* multipv_h = new QHBoxLayout(multipv_row);
    multipv_h->setContentsMargins(0, 0, 0, 0);
    multipv_top_radio = new QRadioButton("Top N alternatives:", multipv_row);
    multipv_spin = spin(1, 30, 1, 10, multipv_row);
    multipv_spin->setToolTip("1 = best move only (Imperfect mode).\n2-30 = also include the top N-1 alternative "
                             "moves.\nMost chess analysis tools use 5-10.");
    multipv_h->addWidget(multipv_top_radio);
    multipv_h->addWidget(multipv_spin);
    multipv_h->addStretch(1);
    multipv_all_radio = new QRadioButton(
        QString::fromUtf8("All legal moves (very slow \u2014 depth 22 takes ~1 min per opening ply)"), engine_group);
    multipv_buttons_ = new QButtonGroup(this);
    multipv_buttons_->addButton(multipv_top_radio);
    multipv_buttons_->addButton(multipv_all_radio);
    multipv_top_radio->setChecked(true);
    form->addRow("MultiPV:", multipv_row);
    form->addRow(multipv_all_radio);
    hash_spin = spin(16, 16384, 256, 2048, engine_group);
    threads_spin = spin(1, 64, 1, default_threads(), engine_group);
    form->addRow("Hash (MB):", hash_spin);
    form->addRow("Threads:", threads_spin);
    // Hidden, but its value still sets the engine rating passed to the worker and to the log
    // import.
    engine_rating_spin = spin(1000, 4000, 100, ANALYSIS_ENGINE_RATING, this);
    engine_rating_spin->hide();
    groups->addWidget(engine_group, 1);

    progress_bar = new QProgressBar(this);
    progress_bar->setRange(0, 100);
    progress_bar->setValue(0);
    progress_bar->setTextVisible(true);
    root->addWidget(progress_bar);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_button = new QPushButton("Cancel", this);
    run_button = new QPushButton("Run analysis", this);
    run_button->setDefault(true);
    buttons->addWidget(cancel_button);
    buttons->addWidget(run_button);
    root->addLayout(buttons);

    connect(log_radio, &QRadioButton::toggled, this, &AnalyzeDialog::on_source_changed);
    connect(pgn_radio, &QRadioButton::toggled, this, &AnalyzeDialog::on_source_changed);
    connect(log_browse, &QPushButton::clicked, this, &AnalyzeDialog::browse_log);
    connect(pgn_browse, &QPushButton::clicked, this, &AnalyzeDialog::browse_pgn);
    connect(engine_browse, &QToolButton::clicked, this, &AnalyzeDialog::browse_engine);
    connect(fixed_depth_radio, &QRadioButton::toggled, this, &AnalyzeDialog::on_mode_changed);
    connect(timed_radio, &QRadioButton::toggled, this, &AnalyzeDialog::on_mode_changed);
    // idToggled also fires for the radio being unchecked; apply_presets reads only the checked
    // ids, so both calls agree.
    connect(depth_buttons_, &QButtonGroup::idToggled, this, &AnalyzeDialog::apply_presets);
    connect(time_buttons_, &QButtonGroup::idToggled, this, &AnalyzeDialog::apply_presets);
    connect(advanced_radio, &QRadioButton::toggled, this, &AnalyzeDialog::on_advanced_toggled);
    connect(cancel_button, &QPushButton::clicked, this, &AnalyzeDialog::reject);
    connect(run_button, &QPushButton::clicked, this, &AnalyzeDialog::on_run);
    // Run once by hand, so the enabled and visible states match the initial checks before the
    // dialog is shown.
    on_source_changed();
    on_mode_changed();
    on_advanced_toggled();
}

void AnalyzeDialog::on_source_changed() {
    const bool log = log_radio->isChecked();
    log_path->setEnabled(log);
    log_browse->setEnabled(log);
    pgn_path->setEnabled(!log);
    pgn_browse->setEnabled(!log);
    // With the log source chosen, the engine settings stay usable only when a stored game or a
    // batch needs them.
    engine_group->setEnabled(!log || stored_game_id_ || in_batch());
}

void AnalyzeDialog::on_mode_changed() {
    const bool fixed = fixed_depth_radio->isChecked();
    // Qt 5's form layout cannot hide a row: the label goes with its field.
    auto* form = static_cast<QFormLayout*>(engine_group->layout());
    depth_presets->setVisible(fixed);
    form->labelForField(depth_presets)->setVisible(fixed);
    time_presets->setVisible(!fixed);
    form->labelForField(time_presets)->setVisible(!fixed);
    QButtonGroup* shown = fixed ? depth_buttons_ : time_buttons_;
    // If the shown group has nothing checked, its default is checked: 22 ply or 1 s.
    if (!shown->checkedButton()) (fixed ? depth_preset_radios[1] : time_preset_radios[0])->setChecked(true);
    apply_presets();
}

// checkedId() is -1 when nothing is checked, and then the spin keeps its value. Both groups are
// copied, so each spin follows its own preset whichever mode is shown.
void AnalyzeDialog::apply_presets() {
    if (depth_buttons_->checkedId() > 0) depth_spin->setValue(depth_buttons_->checkedId());
    if (time_buttons_->checkedId() > 0) movetime_spin->setValue(time_buttons_->checkedId());
}

// Manual values are editable only in advanced mode; otherwise the presets drive them.
void AnalyzeDialog::on_advanced_toggled() {
    const bool on = advanced_radio->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{depth_spin, movetime_spin, multipv_top_radio,
                                                       multipv_all_radio, multipv_spin, hash_spin, threads_spin})
        w->setEnabled(on);
}

void AnalyzeDialog::browse_log() {
    const QString path = open_file_of_kind(prompts(), this, "Choose Arena .log", dialog_folders::kLog,
                                           "Arena logs (*.log);;All files (*)", log_path->text().trimmed());
    if (path.isEmpty()) return;
    log_path->setText(path);
    log_radio->setChecked(true);
}

void AnalyzeDialog::browse_pgn() {
    const QString path = open_file_of_kind(prompts(), this, "Choose PGN", dialog_folders::kPgn,
                                           "PGN games (*.pgn);;All files (*)", pgn_path->text().trimmed());
    if (path.isEmpty()) return;
    pgn_path->setText(path);
    pgn_radio->setChecked(true);
}

void AnalyzeDialog::browse_engine() {
    const QString path = open_file_of_kind(prompts(), this, "Choose engine executable", dialog_folders::kEngine,
                                           "All files (*)", engine_path_edit->text().trimmed());
    if (!path.isEmpty()) engine_path_edit->setText(path);
}

// Depth is always sent. The time per move is set only in timed mode, and a reset multipv means
// every legal move is analysed.
EngineConfig AnalyzeDialog::engine_config() const {
    EngineConfig c;
    const QString path = engine_path_edit->text().trimmed();
    c.path = path.toStdString();
    c.name = QFileInfo(path).fileName().toStdString();
    c.depth = depth_spin->value();
    if (multipv_all_radio->isChecked())
        c.multipv.reset();
    else
        c.multipv = multipv_spin->value();
    c.hash_mb = hash_spin->value();
    c.threads = threads_spin->value();
    if (timed_radio->isChecked()) c.time_per_move_ms = movetime_spin->value();
    return c;
}

void AnalyzeDialog::on_run() {
    // The batch check must come first: advance_batch also sets stored_game_id_ for each game it
    // runs.
    if (in_batch())
        start_batch();
    else if (stored_game_id_) {
        // Outside a batch, start_stored_run reports its own failures in prompts, so the error text
        // is not used here.
        QString error;
        start_stored_run(&error);
    } else if (log_radio->isChecked())
        run_arena_log();
    else
        run_pgn();
}

// A path that is empty after trimming fails, as does one that does not exist. The message then
// holds the path as typed, trimmed.
bool AnalyzeDialog::engine_exists(QString* error) {
    const QString path = engine_path_edit->text().trimmed();
    if (!path.isEmpty() && QFileInfo::exists(path)) return true;
    *error = "Engine binary not found at:\n" + path;
    return false;
}

void AnalyzeDialog::set_running(bool running) {
    run_button->setEnabled(!running);
    // In a batch, the cancel button stays enabled because it serves as the stop button.
    if (!in_batch()) cancel_button->setEnabled(!running);
    if (running) {
        progress_bar->setValue(0);
        // %v and %m are QProgressBar's placeholders for the value and the maximum.
        progress_bar->setFormat("Analyzing ply %v of %m...");
    }
}

void AnalyzeDialog::run_pgn() {
    const QString path = pgn_path->text().trimmed();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        prompts().warning(this, "No file", "Please choose a PGN file.");
        return;
    }
    QString error;
    if (!engine_exists(&error)) {
        prompts().warning(this, "No engine", error);
        return;
    }
    // The start position travels with the result, so the stored PGN keeps it.
    run_start_fen_.reset();
    try {
        const PgnGameSource source = read_first_pgn_game(path);
        // A read failure is ignored here; the worker reads the file again and reports the error in
        // its failure message.
        if (source.from_fen_tag) run_start_fen_ = source.start_fen;
    } catch (const std::exception&) {
        // The worker reports the problem in its own words.
    }
    start_worker(path, false);
}

void AnalyzeDialog::start_worker(const QString& path, bool remove_file) {
    set_running(true);
    // Deferred deletion, because the previous worker may still have queued signals on their way.
    if (worker_) worker_->deleteLater();  // a batch's last game, ended and waited for
    worker_ = new EngineAnalysisWorker(path, engine_config(), engine_rating_spin->value(), this);
    worker_->remove_file_when_done(remove_file);
    // Each run gets a fresh token. A later run or cancel_worker bumps the counter, and the lambdas
    // then drop this worker's signals.
    const int token = ++run_token_;
    connect(worker_, &EngineAnalysisWorker::progress, this, [this, token](int done, int total) {
        if (token == run_token_) on_progress(done, total);
    });
    connect(worker_, &EngineAnalysisWorker::finished_ok, this, [this, token](const Measurement& m) {
        if (token == run_token_) on_worker_ok(m);
    });
    connect(worker_, &EngineAnalysisWorker::failed, this, [this, token](const QString& message) {
        if (token == run_token_) on_worker_failed(message);
    });
    worker_->start();
}

void AnalyzeDialog::on_progress(int done, int total) {
    // A total of 0 would make the range 0..0, which QProgressBar shows as a busy indicator, so it
    // is ignored.
    if (total <= 0) return;
    progress_bar->setRange(0, total);
    progress_bar->setValue(done);
}

// Uses the stored PGN, or else one rebuilt from the stored plies. In a batch every failure goes to
// *error, otherwise to a prompt. Returns true only once a worker has started.
bool AnalyzeDialog::start_stored_run(QString* error) {
    const bool batch = in_batch();
    const GameId id = *stored_game_id_;
    std::string pgn;
    try {
        AnalysisDatabase db(db_path_, MissingFile::Refuse);
        pgn = db.get_pgn(id).value_or(std::string());
        if (pgn.empty()) {
            const Measurement m = db.get_game(id);
            if (!m.plies.empty()) pgn = measurement_to_pgn(m);
        }
    } catch (const std::exception& e) {
        if (batch)
            *error = "DB load failed: " + QString::fromStdString(e.what());
        else
            prompts().critical(this, "Load failed", QString::fromStdString(e.what()));
        return false;
    }
    if (pgn.empty()) {
        const QString text = "This game has no stored PGN and no analyzed moves to reconstruct from. Re-import the "
                             "source PGN file.";
        if (batch)
            *error = text;
        else
            prompts().warning(this, "Cannot analyze", text);
        return false;
    }
    QTemporaryFile temp(QDir::tempPath() + "/marovant_analysis_XXXXXX.pgn");
    // The file must outlive this object, because the worker deletes it itself when its run ends.
    temp.setAutoRemove(false);
    const QByteArray bytes = QByteArray::fromStdString(pgn);
    // A short write fails too: write() must report exactly as many bytes as the PGN holds, and the
    // flush must succeed.
    if (!temp.open() || temp.write(bytes) != bytes.size() || !temp.flush()) {
        const QString message = temp.errorString();
        // Removes whatever file was created before the failure, so nothing is left in the temp
        // folder.
        if (!temp.fileName().isEmpty()) QFile::remove(temp.fileName());
        if (batch)
            *error = "Temp file write failed: " + message;
        else
            prompts().critical(this, "Temp file failed", message);
        return false;
    }
    temp_pgn_path_ = temp.fileName();
    temp.close();
    QString engine_error;
    // Checked after the file is written, so this failure path also has to remove it.
    if (!engine_exists(&engine_error)) {
        QFile::remove(temp_pgn_path_);
        if (batch)
            *error = engine_error;
        else
            prompts().warning(this, "No engine", engine_error);
        return false;
    }
    start_worker(temp_pgn_path_, true);
    return true;
}

// Waits so the thread has fully ended before the dialog closes or the next batch game starts
// another worker.
void AnalyzeDialog::on_worker_ok(const Measurement& m) {
    worker_->wait();
    progress_bar->setFormat("Done");
    if (!stored_game_id_) {
        emit measurement_ready(m);
        done(QDialog::Accepted);
        return;
    }
    QString write_error;
    try {
        AnalysisDatabase db(db_path_, MissingFile::Refuse);
        db.update_game_with_measurement(*stored_game_id_, m);
    } catch (const std::exception& e) {
        write_error = QString::fromStdString(e.what());
    }
    if (in_batch()) {
        const GameId id = *stored_game_id_;
        // Read after the write, so the header reflects the game as it now stands in the database.
        const QString header = stored_game_header_text(db_path_, id);
        if (write_error.isEmpty())
            succeeded_.emplace_back(id, header);
        else
            failed_.push_back({id, header, write_error});
        // The batch moves on whether the write succeeded or not.
        ++batch_index_;
        advance_batch();
        return;
    }
    if (!write_error.isEmpty())
        prompts().warning(this, "Database", "Game analyzed but DB write failed:\n" + write_error);
    emit measurement_ready(m);
    done(QDialog::Accepted);
}

// A batch records the failure and goes on. A single run resets the bar to an empty 0..100 so the
// next run starts clean.
void AnalyzeDialog::on_worker_failed(const QString& message) {
    worker_->wait();
    if (in_batch()) {
        const GameId id = *stored_game_id_;
        failed_.push_back({id, stored_game_header_text(db_path_, id), message});
        ++batch_index_;
        advance_batch();
        return;
    }
    set_running(false);
    progress_bar->setRange(0, 100);
    progress_bar->setValue(0);
    progress_bar->setFormat(QString());
    prompts().critical(this, "Analysis failed", message.left(MESSAGE_CUT));
}

void AnalyzeDialog::start_batch() {
    // An empty selection closes the dialog after the warning, without starting anything.
    if (batch_ids_->isEmpty()) {
        prompts().warning(this, "Batch analyse", "No games were selected for batch analysis.");
        done(QDialog::Accepted);
        return;
    }
    cancel_button->setText("Stop after this game");
    // Removes the reject connection; a click then only asks to stop and no longer closes the
    // dialog.
    disconnect(cancel_button, &QPushButton::clicked, this, nullptr);
    connect(cancel_button, &QPushButton::clicked, this, &AnalyzeDialog::request_stop);
    // Every game of the batch is read with the settings it started with.
    engine_group->setEnabled(false);
    batch_started_ = true;
    batch_index_ = 0;
    succeeded_.clear();
    failed_.clear();
    stop_requested_ = false;
    advance_batch();
}

// Loops past games that fail before a worker starts, such as those with no PGN or when the engine
// is missing. For ids [7, 9] where 7 has no PGN, 7 is recorded as failed and 9 is started. The
// loop returns once a worker runs or the summary is shown.
void AnalyzeDialog::advance_batch() {
    const int total = batch_ids_->size();
    while (true) {
        if (stop_requested_ || batch_index_ >= total) {
            show_summary();
            return;
        }
        const GameId id = batch_ids_->at(batch_index_);
        const QString header = stored_game_header_text(db_path_, id);
        batch_game_label->setText(QString::fromUtf8("Game %1 of %2 \u2014 %3").arg(batch_index_ + 1).arg(total).arg(header));
        stored_game_id_ = id;
        QString error;
        if (start_stored_run(&error)) return;
        failed_.push_back({id, header, error});
        ++batch_index_;
    }
}

// Only marks the stop. advance_batch honours it once the current game's result has arrived.
void AnalyzeDialog::request_stop() {
    stop_requested_ = true;
    cancel_button->setText(QString::fromUtf8("Stopping after this game\u2026"));
    cancel_button->setEnabled(false);
}

// Closes the dialog as accepted after the message, however the batch ended.
void AnalyzeDialog::show_summary() {
    const BatchSummary s =
        batch_summary(static_cast<int>(succeeded_.size()), failed_, batch_ids_->size(), stop_requested_);
    engine_group->setEnabled(true);
    prompts().message_with_details(this, s.icon, "Batch analysis complete", s.text, s.details);
    done(QDialog::Accepted);
}

// Clears worker_ first, so nothing else reaches the worker while it is being stopped.
void AnalyzeDialog::cancel_worker() {
    ++run_token_;  // whatever the worker queued before it saw the mark is dropped
    EngineAnalysisWorker* worker = worker_;
    worker_ = nullptr;
    if (!worker) return;
    worker->cancel();
    // A thread that ends within WORKER_WAIT_MS is deleted at once.
    if (worker->wait(WORKER_WAIT_MS)) {
        delete worker;
        return;
    }
    // A running thread must never be destroyed: it deletes itself when it ends.
    worker->setParent(nullptr);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // The thread may have finished between the timed-out wait and the connect; its finished signal
    // is then already past, so deletion is scheduled directly.
    if (worker->isFinished()) worker->deleteLater();
}

// Closing the window or pressing Escape also lands here. A batch with at least one game tried and
// no stop yet cancels the current game and shows the summary of the games already tried. Otherwise
// any running worker is cancelled and the dialog closes.
void AnalyzeDialog::reject() {
    const bool running = worker_ && worker_->isRunning();
    if (in_batch() && batch_started_ && batch_index_ > 0 && !stop_requested_) {
        stop_requested_ = true;
        cancel_worker();
        show_summary();
        return;
    }
    if (running) cancel_worker();
    QDialog::reject();
}

// Reads the log on the dialog's own thread and hands the result straight to measurement_ready.
void AnalyzeDialog::run_arena_log() {
    const QString path = log_path->text().trimmed();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        prompts().warning(this, "No file", "Please choose an Arena .log file.");
        return;
    }
    // A log is read at once; its game starts from the standard position.
    run_start_fen_.reset();
    Measurement m;
    try {
        m = read_arena_log_file(path, engine_rating_spin->value());
    } catch (const std::exception& e) {
        prompts().critical(this, "Import failed", QString::fromStdString(e.what()));
        return;
    }
    emit measurement_ready(m);
    done(QDialog::Accepted);
}

}  // namespace analysis
