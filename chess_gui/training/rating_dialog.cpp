/*
 * Holds the two rating-test dialogs. RatingTestSchools lists the schools from the loaded test
 * data, with the user's best rating, the run count and whether a saved unfinished run exists, and
 * opens a modal RatingTestSession for the chosen school. The session shows one position at a time
 * from its session object and takes the user's move from the board. It shows the move's score and
 * the game's continuation, and saves the state to the store after every answer. Once the school is
 * finished, it records the run and clears the saved state. Each dialog opens its own store and
 * closes it when the dialog is done.
 */
#include "chess_gui/training/rating_dialog.h"

#include "chess_gui/board_widget.h"
#include "chess_gui/training/puzzle_database.h"
#include "chess_gui/ui_prompts.h"
#include "chess_gui/widget_utils.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using nlohmann::ordered_json;

// fill_table writes cells in this order and centres every column after the second, so reordering
// here also changes the alignment.
const QStringList RatingTestSchools::COLUMNS{"School", "Era", "Games", "Positions", "Your best", "Runs"};

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

QLabel* bold_label(int points, QWidget* parent = nullptr) {
    auto* label = new QLabel(parent);
    QFont font = label->font();
    font.setPointSize(points);
    font.setBold(true);
    label->setFont(font);
    return label;
}

// std::lround rounds halves away from zero: 1499.5 shows as 1500, and -2.5 as -3.
QString whole(double value) { return QString::number(std::lround(value)); }

// "+12.0", "0.0", "-4.0".
QString score_text(double score) { return (score > 0 ? QStringLiteral("+") : QString()) + QString::number(score, 'f', 1); }

}  // namespace

// ---- the picker ----

RatingTestSchools::RatingTestSchools(QWidget* parent, UiPrompts* prompts)
    : QDialog(parent), prompts_(prompts), store_(std::make_unique<PuzzleDatabase>(puzzles::default_db_path())) {
    setWindowTitle(QStringLiteral("Rating test"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(12);

    auto* heading = bold_label(15);
    heading->setText(QStringLiteral("Test yourself"));
    layout->addWidget(heading);
    auto* intro = new QLabel(QStringLiteral(
        "Play through historic positions and see how you rate against the chess engines measured on the same "
        "test. You play one move at a time; whatever you choose, the game continues with the move that was "
        "actually played, so nothing is ever lost. There is no clock."));
    intro->setWordWrap(true);
    layout->addWidget(intro);

    {
        BusyCursor busy;
        // If loading fails, the dialog still opens with empty data and no schools, so fill_table
        // builds no rows and leaves Start disabled.
        try {
            data_ = training::load_schools();
            schools_ = training::school_list(data_);
        } catch (const std::exception& e) {
            data_ = ordered_json();
            schools_.clear();
            this->prompts().critical(this, QStringLiteral("Rating test"),
                                     QStringLiteral("Could not load the rating-test data.\n\n") +
                                         QString::fromUtf8(e.what()));
        }
    }

    table = new QTableWidget(0, COLUMNS.size());
    table->setHorizontalHeaderLabels(COLUMNS);
    set_up_row_table(table);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // A double-click goes through start, which reads the slug of the current row.
    connect(table, &QTableWidget::cellDoubleClicked, this, [this] { start(); });
    layout->addWidget(table, 1);

    auto* credit = new QLabel(QString::fromUtf8(
        "Test method after VedozeziDido\u2019s \u201cPlay Your Move\u201d test. Positions from historical games; "
        "move scores computed by Stockfish."));
    QFont small = credit->font();
    small.setPointSize(8);
    credit->setFont(small);
    credit->setWordWrap(true);
    layout->addWidget(credit);

    auto* buttons = new QHBoxLayout;
    discard_button = new QPushButton(QStringLiteral("Discard saved progress"));
    start_button = new QPushButton(QStringLiteral("Start"));
    close_button = new QPushButton(QStringLiteral("Close"));
    start_button->setDefault(true);
    buttons->addWidget(discard_button);
    buttons->addStretch(1);
    buttons->addWidget(start_button);
    buttons->addWidget(close_button);
    layout->addLayout(buttons);
    connect(discard_button, &QPushButton::clicked, this, [this] { discard_progress(); });
    connect(start_button, &QPushButton::clicked, this, [this] { start(); });
    connect(close_button, &QPushButton::clicked, this, &QDialog::accept);

    // The default runs a modal RatingTestSession on the stack. exec returns only once that session
    // is closed, so start's refill afterwards sees what the session stored.
    run_session = [this](const ordered_json& data, const QString& slug) {
        RatingTestSession session(data, slug, this);
        session.exec();
    };

    resize(860, 480);
    // fill_table needs the table and the Start button built above.
    fill_table();
}

RatingTestSchools::~RatingTestSchools() = default;

// Falls back to the standard prompts when none were passed in.
UiPrompts& RatingTestSchools::prompts() const { return prompts_ ? *prompts_ : standard_prompts(); }

void RatingTestSchools::fill_table() {
    std::map<QString, RatingBest> bests;
    // Store failures are swallowed so that every school is still listed, just without bests.
    try {
        if (store_->is_open()) bests = store_->rating_bests();
    } catch (const std::exception&) {
        // The table shows no runs.
    }
    // Setting the count to 0 first discards the old items before the rows are rebuilt.
    table->setRowCount(0);
    table->setRowCount(static_cast<int>(schools_.size()));
    for (int r = 0; r < static_cast<int>(schools_.size()); ++r) {
        const training::SchoolSummary& school = schools_[static_cast<std::size_t>(r)];
        const QString slug = qs(school.slug);
        bool in_progress = false;
        // Each school asks the store on its own whether a saved state exists; an error counts as
        // not in progress.
        try {
            in_progress = store_->is_open() && store_->rating_progress(slug).has_value();
        } catch (const std::exception&) {
        }
        const auto best = bests.find(slug);
        // A school with no entry, or an entry with 0 runs, shows an em dash and 0 runs.
        const bool has_run = best != bests.end() && best->second.runs > 0;
        const QStringList cells{qs(school.name) + (in_progress ? QStringLiteral("   (in progress)") : QString()),
                                qs(school.era),
                                QString::number(school.n_games),
                                QString::number(school.n_plies),
                                has_run ? whole(best->second.best_rating) : QString::fromUtf8("\u2014"),
                                QString::number(has_run ? best->second.runs : 0)};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Every cell carries the slug, though selected_slug reads only column 0.
            item->setData(Qt::UserRole, slug);
            // Columns 2 onward (Games, Positions, Your best, Runs) are centred.
            if (c > 1) item->setTextAlignment(Qt::AlignCenter);
            table->setItem(r, c, item);
        }
    }
    start_button->setEnabled(!schools_.empty());
    if (!schools_.empty()) table->selectRow(0);
}

// Returns empty when no row is current or the row has no item; start and discard_progress then do
// nothing.
QString RatingTestSchools::selected_slug() const {
    const int row = table->currentRow();
    const QTableWidgetItem* item = row >= 0 ? table->item(row, 0) : nullptr;
    return item ? item->data(Qt::UserRole).toString() : QString();
}

void RatingTestSchools::start() {
    const QString slug = selected_slug();
    if (slug.isEmpty()) return;
    // The session is modal, so the refill runs after it closes and picks up the new best, the run
    // count and the in-progress mark.
    run_session(data_, slug);
    fill_table();
}

void RatingTestSchools::discard_progress() {
    const QString slug = selected_slug();
    if (slug.isEmpty()) return;
    std::optional<QString> saved;
    // The store is asked first so the user hears when there is nothing to discard; a store error
    // reads as no saved progress.
    try {
        if (store_->is_open()) saved = store_->rating_progress(slug);
    } catch (const std::exception&) {
    }
    if (!saved) {
        prompts().information(this, QStringLiteral("Rating test"), QStringLiteral("No saved progress for that school."));
        return;
    }
    if (!prompts().question(this, QStringLiteral("Discard progress"),
                            QStringLiteral("Start this school from the beginning next time?")))
        return;
    // A failed clear is ignored; the refill then shows whether the mark went away.
    try {
        store_->clear_rating_progress(slug);
    } catch (const std::exception&) {
    }
    fill_table();
}

void RatingTestSchools::done(int result) {
    // The store is released as soon as the dialog closes. fill_table and discard_progress check
    // is_open, so later calls do not reach the closed store.
    if (store_) store_->close();
    QDialog::done(result);
}

// ---- one school ----

RatingTestSession::RatingTestSession(const ordered_json& data, const QString& slug, QWidget* parent)
    : QDialog(parent), session_(data, slug.toStdString()), slug_(slug) {
    // If the store fails to open, store_ stays null and the test runs without saving. A saved
    // state is loaded before the first position is shown, so a resumed run starts where it
    // stopped.
    try {
        store_ = std::make_unique<PuzzleDatabase>(puzzles::default_db_path());
        if (const auto saved = store_->rating_progress(slug)) session_.load_state(saved->toStdString());
    } catch (const std::exception&) {
        // The test runs without saving.
    }
    setWindowTitle(QString::fromUtf8("Rating test \u2014 ") + qs(session_.name()));
    // Times this sitting only; the seconds recorded for a run count from when this dialog opened.
    opened_.start();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(12);
    title_label = bold_label(14);
    subtitle_label = new QLabel;
    progress_bar = new QProgressBar;
    progress_bar->setTextVisible(true);
    layout->addWidget(title_label);
    layout->addWidget(subtitle_label);
    layout->addWidget(progress_bar);

    auto* row = new QHBoxLayout;
    board = new BoardWidget;
    row->addWidget(board, 1);
    result_view = new QTextBrowser;
    // The result view shares the row with the board and replaces it in show_result.
    result_view->hide();
    row->addWidget(result_view, 1);
    auto* side = new QVBoxLayout;
    side->setSpacing(8);
    turn_label = bold_label(12);
    feedback_label = bold_label(12);
    feedback_label->setWordWrap(true);
    feedback_label->setMinimumWidth(280);
    detail_label = new QLabel;
    detail_label->setWordWrap(true);
    running_label = new QLabel;
    running_label->setWordWrap(true);
    next_button = new QPushButton(QStringLiteral("Next position"));
    next_button->setDefault(true);
    next_button->hide();
    close_button = new QPushButton(QStringLiteral("Save and close"));
    side->addWidget(turn_label);
    side->addWidget(feedback_label);
    side->addWidget(detail_label);
    side->addSpacing(10);
    side->addWidget(running_label);
    side->addStretch(1);
    side->addWidget(next_button);
    side->addWidget(close_button);
    row->addLayout(side);
    layout->addLayout(row, 1);
    resize(fitting_window_size(this, {1020, 760}));

    // After a best move this single-shot timer moves on by itself; any other move waits for Next
    // position. set_best_move_pause can change the interval.
    pause_timer = new QTimer(this);
    pause_timer->setSingleShot(true);
    pause_timer->setInterval(BEST_MOVE_PAUSE_MS);
    connect(pause_timer, &QTimer::timeout, this, [this] { next_position(); });
    connect(next_button, &QPushButton::clicked, this, [this] { next_position(); });
    connect(close_button, &QPushButton::clicked, this, &QDialog::accept);
    // Board moves go through answer_move, which drops them while the board is locked.
    connect(board, &BoardWidget::move_made, this, [this](chess::Move move) { answer_move(move); });
    // An already finished session, such as a restored state at its end, goes straight to the
    // result page.
    show_position();
}

// Running close_once here too means a session destroyed without done still records and saves;
// closed_ stops a second pass.
RatingTestSession::~RatingTestSession() { close_once(); }

// Whole seconds, truncated: 59999 ms gives 59.
qint64 RatingTestSession::elapsed_seconds() const { return opened_.elapsed() / 1000; }

void RatingTestSession::set_best_move_pause(int ms) { pause_timer->setInterval(ms); }

void RatingTestSession::set_locked(bool locked) {
    locked_ = locked;
    // Once the session is finished the board stays non-interactive, whatever locked is.
    board->interactive = !locked && !session_.finished();
}

void RatingTestSession::show_position() {
    if (session_.finished()) {
        show_result();
        return;
    }
    const ordered_json& game = session_.game();
    title_label->setText(qs(session_.name()) + QString::fromUtf8(" \u2014 game ") +
                         QString::number(session_.game_index() + 1) + QStringLiteral(" of ") +
                         QString::number(session_.n_games()));
    // The year is added only when stored as an integer: 1858 gives "Title (1858)", while a year
    // stored as text is left out.
    QString subtitle = qs(game.value("title", ""));
    if (game.contains("year") && game["year"].is_number_integer())
        subtitle += QStringLiteral(" (") + QString::number(game["year"].get<int>()) + QStringLiteral(")");
    subtitle_label->setText(subtitle);

    show_progress();

    // The user plays the side to move, seen from that side.
    const chess::Color side = session_.board().turn();
    board->flipped = side == chess::Color::Black;
    board->player_color = side;
    board->set_board(session_.board());
    turn_label->setText(QString::fromUtf8("Your turn \u2014 ") + qs(session_.side_to_move()) + QStringLiteral(" to play"));
    // Unlocks the board for this position after answer_move locked it.
    set_locked(false);

    const int finished_games = static_cast<int>(session_.result().games.size());
    // A rating shows only once at least one game is in the result.
    if (finished_games > 0)
        running_label->setText(QStringLiteral("Games completed: %1 of %2\nRating so far: %3  (%4)")
                                   .arg(finished_games)
                                   .arg(session_.n_games())
                                   .arg(whole(session_.rating()), qs(training::band_for(session_.rating()))));
    else
        running_label->setText(QStringLiteral("Games completed: 0 of %1\nRating appears after the first game.")
                                   .arg(session_.n_games()));
}

void RatingTestSession::show_progress() {
    const int total = session_.total_plies();
    const int answered = session_.answered_plies();
    progress_bar->setMaximum(total);
    progress_bar->setValue(answered);
    // The percent uses integer division: 7 of 40 gives 17%. std::max keeps an empty test from
    // dividing by zero.
    progress_bar->setFormat(QString::fromUtf8("%v of %m positions \u2014 ") +
                            QString::number(answered * 100 / std::max(total, 1)) + QStringLiteral("%"));
}

void RatingTestSession::answer_move(const chess::Move& move) {
    // Moves while locked, after the end, or illegal in the session's position are ignored. Locking
    // comes before answering, so no second move is taken meanwhile.
    if (locked_ || session_.finished() || !session_.board().is_legal(move)) return;
    set_locked(true);
    const std::optional<training::AnswerOutcome> out = session_.answer(move);
    // Without an outcome nothing is shown and the board unlocks for another try.
    if (!out) {
        set_locked(false);
        return;
    }
    feedback_label->setText(qs(out->san) + QStringLiteral("  ") + score_text(out->score) + QString::fromUtf8(" \u2014 ") +
                            qs(out->verdict));
    // A score of exactly 0 is shown in the good colour.
    feedback_label->setStyleSheet(QStringLiteral("color: %1;").arg(out->score >= 0 ? GOOD : BAD));
    QStringList detail;
    // The best move is named only when the user did not play it.
    if (!out->was_best && !out->best.empty())
        detail << QStringLiteral("Best was %1 (+%2).").arg(qs(out->best), whole(out->best_score));
    if (!out->historical_san.empty()) detail << QStringLiteral("The game continued %1.").arg(qs(out->historical_san));
    detail_label->setText(detail.join(' '));
    // The board is redrawn from the session's position after the answer, not from the move dropped
    // on the widget.
    board->set_board(session_.board());
    // Saving after every answer means closing mid-game keeps every answered position.
    save_progress();
    // A best move advances after the pause; any other waits for the user to read the feedback and
    // press Next position.
    if (out->was_best) {
        pause_timer->start();
    } else {
        turn_label->clear();
        next_button->show();
        next_button->setFocus();
    }
}

void RatingTestSession::next_position() {
    // Stopping the timer keeps it from firing a second advance if next_position is reached while
    // it still runs.
    pause_timer->stop();
    next_button->hide();
    feedback_label->clear();
    feedback_label->setStyleSheet(QString());
    detail_label->clear();
    show_position();
}

void RatingTestSession::save_progress() {
    if (!store_) return;
    try {
        // Once the session is finished, the saved state is cleared instead, so the picker no
        // longer marks the school in progress.
        if (session_.finished()) store_->clear_rating_progress(slug_);
        else store_->save_rating_progress(slug_, qs(session_.to_state()));
    } catch (const std::exception&) {
        // The test goes on without saving.
    }
}

void RatingTestSession::show_result() {
    const double rating = session_.rating();
    // Minutes are truncated: 179 s shows as 2 min.
    const qint64 seconds = elapsed_seconds();
    const analysis::SchoolResult& result = session_.result();
    // School names and game titles are HTML-escaped because they go into rich text.
    QString school = qs(session_.name()).toHtmlEscaped();
    if (!session_.era().empty()) school += QString::fromUtf8(" \u2014 ") + qs(session_.era()).toHtmlEscaped();
    QString html = QStringLiteral("<h2>%1</h2>").arg(whole(rating)) +
                   QStringLiteral("<p><b>%1</b><br>on the VedozeziDido scale, where 3800 is engine-perfect.</p>")
                       .arg(qs(training::band_for(rating)).toHtmlEscaped()) +
                   QStringLiteral("<p>%1<br>%2 games, %3 positions, %4 min.</p>")
                       .arg(school)
                       .arg(result.games.size())
                       .arg(session_.answered_plies())
                       .arg(seconds / 60) +
                   QStringLiteral("<table width=\"100%\"><tr><th align=\"left\">Game</th><th align=\"right\">Rating</th></tr>");
    for (const analysis::GameResult& g : result.games)
        html += QStringLiteral("<tr><td>%1</td><td align=\"right\">%2</td></tr>")
                    .arg(qs(g.title).toHtmlEscaped(), whole(g.total_score()));
    html += QStringLiteral("</table>");
    result_view->setHtml(html);
    show_progress();

    board->interactive = false;
    board->hide();
    result_view->show();
    title_label->setText(qs(session_.name()) + QString::fromUtf8(" \u2014 complete"));
    for (QLabel* label : {subtitle_label, turn_label, feedback_label, detail_label, running_label}) label->clear();
    next_button->hide();
    close_button->setText(QStringLiteral("Done"));
    // recorded_ makes the run count once, even if show_result runs again.
    if (!recorded_) record_run();
}

void RatingTestSession::record_run() {
    // Set before anything else, so a store-less or failed recording is not tried again by
    // close_once.
    recorded_ = true;
    if (!store_) return;
    QStringList detail;
    for (const analysis::GameResult& g : session_.result().games)
        detail << qs(g.title) + QStringLiteral(": ") + whole(g.total_score());
    try {
        store_->record_rating_run(slug_, qs(session_.name()), session_.rating(),
                                  static_cast<int>(session_.result().games.size()), session_.answered_plies(),
                                  static_cast<double>(elapsed_seconds()), detail.join(QStringLiteral("; ")));
        // The saved state is cleared only after the run is stored; if recording throws, the saved
        // state stays.
        store_->clear_rating_progress(slug_);
    } catch (const std::exception&) {
        // A run that cannot be recorded is not shown later; the result stays on screen.
    }
}

void RatingTestSession::close_once() {
    if (closed_) return;
    closed_ = true;
    // The timer is stopped so it cannot call next_position on a closing dialog.
    pause_timer->stop();
    // Closed on the last answer's feedback, before the result page: the run
    // still counts.
    if (session_.finished() && !recorded_) record_run();
    // Nothing answered yet: nothing to keep, and the school is not in progress.
    if (session_.finished() || session_.answered_plies() > 0) save_progress();
    // Closing here frees the file as soon as the session ends; the second close_once call returns
    // before reaching it.
    if (store_) store_->close();
}

void RatingTestSession::done(int result) {
    close_once();
    QDialog::done(result);
}
