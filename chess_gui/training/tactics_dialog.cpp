/*
 * Builds the training window around a TacticsSession and a PuzzleDatabase. The constructor reads
 * the set's puzzles and resume index from the store, hands them to the session, and turns the
 * session's result and position callbacks into store writes. Every button, board move and timer
 * timeout calls one session method and then refresh(), which redraws each widget from the
 * session's getters and starts or stops the two timers to match its flags. Store writes pass
 * through store_safely, so a failing store only logs. finish() runs once, from done() or the
 * destructor; after it, closed_ turns refresh and writes into no-ops.
 */
#include "chess_gui/training/tactics_dialog.h"

#include "chess_gui/board_widget.h"
#include "chess_gui/gui_log.h"
#include "chess_gui/theme.h"
#include "chess_gui/training/judging_engine.h"
#include "chess_gui/training/puzzle_database.h"
#include "chess_gui/training/tactics_session.h"
#include "chess_gui/ui_prompts.h"
#include "chess_gui/widget_utils.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Large bold label used for the clock, the average and the solved counter; it has no parent until
// a layout takes it.
QLabel* big_label(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPointSize(20);
    font.setBold(true);
    label->setFont(font);
    return label;
}

// The judge under the busy cursor: the window waits while the engine thinks.
tactics::Judge with_busy_cursor(tactics::Judge judge) {
    // An empty judge stays empty, so the session's has_engine() still reports no engine; wrapping
    // it would make the session believe one exists.
    if (!judge)
        return judge;
    // The BusyCursor lives only for the call, so the busy cursor shows exactly while the engine
    // evaluates the FEN.
    return [judge](const QString& fen) {
        BusyCursor busy;
        return judge(fen);
    };
}

}  // namespace

// Delegates to the judge constructor, turning the engine path into a judge through
// judging_engine::make_judge.
TacticsTrainer::TacticsTrainer(const QString& store_path, qint64 set_id, const QString& set_name,
                               const QString& engine_path, QWidget* parent)
    : TacticsTrainer(store_path, set_id, set_name, judging_engine::make_judge(engine_path), parent) {}

TacticsTrainer::TacticsTrainer(const QString& store_path, qint64 set_id, const QString& set_name,
                               tactics::Judge judge, QWidget* parent)
    : QDialog(parent), set_id_(set_id), set_name_(set_name), store_(std::make_unique<PuzzleDatabase>(store_path)) {
    setWindowTitle(QString::fromUtf8("Tactics \u2014 ") + set_name);
    // The puzzles are read before the session exists because the session takes the vector by move.
    std::vector<Puzzle> list = store_->puzzles(set_id);
    const int count = int(list.size());
    int start = store_->resume_index(set_id);
    // A stored resume index past the end, e.g. 12 in a set that now holds 10 puzzles, restarts at
    // the first puzzle.
    if (start >= count)
        start = 0;
    session_ = std::make_unique<tactics::TacticsSession>(std::move(list), with_busy_cursor(std::move(judge)));
    // The callbacks capture this; the dialog owns the session, so they cannot outlive it.
    session_->on_result = [this](const tactics::AttemptResult& r) {
        store_safely([&] { store_->record_result(set_id_, r.index, r.solved, r.attempts, r.score, r.seconds, r.shown); });
    };
    session_->on_position_stored = [this](int index) { store_safely([&] { store_->set_last_index(set_id_, index); }); };
    // build() must run before load() and refresh(), since refresh dereferences every widget
    // pointer that build creates.
    build();
    // An empty set skips load; the session already holds its no-puzzles status, and refresh shows
    // it.
    if (count > 0)
        session_->load(start);
    refresh();
}

// After done() has already run finish(), closed_ makes this call a no-op; a dialog destroyed
// without done() still stores its position here.
TacticsTrainer::~TacticsTrainer() { finish(); }

// Prompts set with set_prompts win; otherwise the standard prompts are used.
UiPrompts& TacticsTrainer::prompts() const { return prompts_ ? *prompts_ : standard_prompts(); }

void TacticsTrainer::build() {
    // Asks for 980 by 720, passed through fitting_window_size before resizing.
    resize(fitting_window_size(this, {980, 720}));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(14);

    title_label = new QLabel;
    title_label->setTextFormat(Qt::PlainText);
    QFont title_font = title_label->font();
    title_font.setPointSize(13);
    title_font.setBold(true);
    title_label->setFont(title_font);
    // A set is named after its file, and a long name must not widen the
    // window past the screen: it is shortened in the middle, whole as tooltip.
    show_fitted_text(title_label, set_name_, Qt::ElideMiddle);
    layout->addWidget(title_label);
    stipulation_label = new QLabel;
    // Only this label takes rich text, because stipulation_html returns markup; the others are
    // plain so text from the store is never read as HTML.
    stipulation_label->setTextFormat(Qt::RichText);
    layout->addWidget(stipulation_label);

    auto* strip = new QHBoxLayout;
    // Before any puzzle loads, the clock shows the default limit; refresh then replaces it with
    // the session's clock.
    clock_label = big_label(tactics::clock_text(tactics::TIME_LIMITS[tactics::DEFAULT_LIMIT_INDEX].second));
    clock_label->setMinimumWidth(90);
    strip->addWidget(clock_label);
    limit_box = new QComboBox;
    // Each entry keeps its seconds as item data, which the currentIndexChanged handler reads back.
    for (const auto& [label, seconds] : tactics::TIME_LIMITS)
        limit_box->addItem(label, seconds);
    // This is set before the signal is connected, so the initial selection does not call
    // set_limit.
    limit_box->setCurrentIndex(tactics::DEFAULT_LIMIT_INDEX);
    strip->addWidget(limit_box);
    strip->addStretch(1);
    strip->addWidget(new QLabel(QStringLiteral("Average")));
    average_label = big_label(QString::fromUtf8("\u2014"));
    strip->addWidget(average_label);
    strip->addSpacing(16);
    strip->addWidget(new QLabel(QStringLiteral("Solved")));
    solved_label = big_label(QStringLiteral("0 / 0"));
    strip->addWidget(solved_label);
    layout->addLayout(strip);

    progress = new QProgressBar;
    progress->setFixedHeight(6);
    progress->setTextVisible(false);
    layout->addWidget(progress);

    auto* body = new QHBoxLayout;
    board = new BoardWidget;
    // Stretch 1 gives the board all spare room; the side column is fixed below.
    body->addWidget(board, 1);
    auto* side_column = new QWidget;
    auto* side = new QVBoxLayout(side_column);
    side->setContentsMargins(0, 0, 0, 0);
    status_label = new QLabel;
    QFont status_font = status_label->font();
    status_font.setPointSize(11);
    status_font.setBold(true);
    status_label->setFont(status_font);
    status_label->setWordWrap(true);
    status_label->setMinimumWidth(240);
    status_label->setTextFormat(Qt::PlainText);
    side->addWidget(status_label);
    detail_label = new QLabel;
    detail_label->setWordWrap(true);
    detail_label->setTextFormat(Qt::PlainText);
    side->addWidget(detail_label);
    stats_label = new QLabel;
    stats_label->setTextFormat(Qt::PlainText);
    side->addWidget(stats_label);
    side->addStretch(1);
    check_button = new QPushButton(QStringLiteral("Check my move"));
    // Starts disabled; refresh enables it only after a rejected move when an engine exists.
    check_button->setEnabled(false);
    check_button->setToolTip(QStringLiteral("Ask the engine whether the move you played also wins.\n"
                                            "Books give one line; chess often has more than one answer."));
    side->addWidget(check_button);
    show_button = new QPushButton(QStringLiteral("Show solution"));
    side->addWidget(show_button);
    auto* nav = new QHBoxLayout;
    previous_button = new QPushButton(QString::fromUtf8("\u25c0 Previous"));
    next_button = new QPushButton(QString::fromUtf8("Next \u25b6"));
    // Being the default button, Enter moves to the next puzzle.
    next_button->setDefault(true);
    nav->addWidget(previous_button);
    nav->addWidget(next_button);
    side->addLayout(nav);
    close_button = new QPushButton(QStringLiteral("Close"));
    side->addWidget(close_button);
    // The column keeps the width its buttons and status need, so long
    // feedback wraps inside it and never takes room from the board.
    side_column->setFixedWidth(side_column->sizeHint().width());
    body->addWidget(side_column);
    layout->addLayout(body, 1);

    clock_timer = new QTimer(this);
    // Each timeout is one session second, counted down or up by tick().
    clock_timer->setInterval(1000);
    advance_timer = new QTimer(this);
    // Single shot: one advance AUTO_ADVANCE_MS after a finish, started by refresh when the session
    // asks for it.
    advance_timer->setSingleShot(true);
    advance_timer->setInterval(tactics::AUTO_ADVANCE_MS);

    // Every handler follows the same order, the session call first and then refresh, so the
    // widgets always show the new state.
    connect(board, &BoardWidget::move_made, this, [this](chess::Move move) {
        session_->play(move);
        refresh();
    });
    connect(check_button, &QPushButton::clicked, this, [this] { on_check_my_move(); });
    connect(show_button, &QPushButton::clicked, this, [this] {
        session_->show_solution();
        refresh();
    });
    connect(previous_button, &QPushButton::clicked, this, [this] {
        session_->go_previous();
        refresh();
    });
    connect(next_button, &QPushButton::clicked, this, [this] {
        session_->go_next();
        refresh();
    });
    // Close goes through accept() to done(), so finish() runs.
    connect(close_button, &QPushButton::clicked, this, &QDialog::accept);
    // qOverload picks the int overload of currentIndexChanged, which is the one that carries the
    // entry index.
    connect(limit_box, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
        session_->set_limit(limit_box->itemData(i).toInt());
        refresh();
    });
    connect(clock_timer, &QTimer::timeout, this, [this] {
        session_->tick();
        refresh();
    });
    connect(advance_timer, &QTimer::timeout, this, [this] {
        session_->advance();
        refresh();
    });
}

// refresh runs before the modal box, so a move the engine accepts is already on the board while
// the message shows; no message means solved or nothing to report.
void TacticsTrainer::on_check_my_move() {
    const auto message = session_->check_my_move();
    refresh();
    if (message)
        prompts().information(this, QStringLiteral("Check my move"), *message);
}

void TacticsTrainer::store_safely(const std::function<void()>& write) {
    // Writes are skipped after finish() and when the store is not open; only std::exception is
    // caught.
    if (closed_ || !store_->is_open())
        return;
    try {
        write();
    } catch (const std::exception& e) {
        // Training goes on; the result is lost, not the session.
        gui_log::line(QStringLiteral("[TRAINING] store write failed: %1").arg(QString::fromUtf8(e.what())));
    }
}

void TacticsTrainer::refresh() {
    // After finish the store is closed, so nothing is redrawn.
    if (closed_)
        return;
    const tactics::TacticsSession& s = *session_;
    const int count = s.count();
    // With no puzzles, the title keeps the bare set name shown by build.
    if (count > 0)
        show_fitted_text(title_label,
                         set_name_ + QString::fromUtf8(" \u2014 puzzle %1 of %2").arg(s.position() + 1).arg(count),
                         Qt::ElideMiddle);
    stipulation_label->setText(s.stipulation_html());
    // A maximum of at least 1 keeps the bar valid for an empty set; position 4 of 10 shows 5 of
    // 10.
    progress->setMaximum(std::max(1, count));
    progress->setValue(count > 0 ? s.position() + 1 : 0);

    board->set_board(s.board());
    board->set_last_move(s.last_move());
    // side_ is the turn at load, so the board keeps its orientation while the opponent's reply is
    // played.
    board->flipped = s.side_to_move() == chess::Color::Black;
    board->player_color = s.side_to_move();
    board->interactive = s.input_enabled();
    board->update();

    status_label->setText(s.status());
    // The session gives a scheme colour name, which the theme resolves; an empty name clears the
    // style.
    const QString colour = s.status_colour().isEmpty() ? QString() : theme::get(s.status_colour());
    status_label->setStyleSheet(colour.isEmpty() ? QString() : QStringLiteral("color: %1;").arg(colour));
    detail_label->setText(s.detail());
    stats_label->setText(count > 0 ? s.statistics_text() : QString());
    check_button->setEnabled(s.check_enabled());
    show_button->setEnabled(s.show_enabled());
    previous_button->setEnabled(s.previous_enabled());
    next_button->setEnabled(s.next_enabled());

    clock_label->setText(tactics::clock_text(s.clock_seconds()));
    clock_label->setStyleSheet(QStringLiteral("color: %1;").arg(s.clock_colour()));
    // A timer is started only when it is inactive: restarting it on every refresh would push each
    // tick, or the advance, back after each user action.
    if (s.clock_running() && !clock_timer->isActive())
        clock_timer->start();
    else if (!s.clock_running())
        clock_timer->stop();
    if (s.advance_pending() && !advance_timer->isActive())
        advance_timer->start();
    else if (!s.advance_pending())
        advance_timer->stop();

    // Average and solved come from the store, not the session, so they include earlier sessions; a
    // read failure keeps the previous text.
    if (store_->is_open()) {
        try {
            const SetProgress p = store_->set_progress(set_id_);
            // With no attempts the average is passed as empty rather than as a zero score.
            average_label->setText(puzzles::percent_text(p.attempted > 0 ? p.avg_score : std::nullopt));
            solved_label->setText(QStringLiteral("%1 / %2").arg(p.solved.value_or(0)).arg(p.attempted));
        } catch (const std::exception&) {
        }
    }
}

void TacticsTrainer::finish() {
    if (closed_)
        return;
    // Timers stop first, so no tick or advance reaches the session once the store is closing.
    clock_timer->stop();
    advance_timer->stop();
    // The current position is saved so the next opening resumes here through resume_index.
    if (session_->count() > 0)
        store_safely([&] { store_->set_last_index(set_id_, session_->position()); });
    // closed_ is set only after that write, because store_safely refuses every write once it is
    // true.
    closed_ = true;
    try {
        // A failing close is swallowed: finish also runs from the destructor, where an exception
        // would end the program.
        store_->close();
    } catch (const std::exception&) {
    }
}

void TacticsTrainer::done(int result) {
    // The store is closed before QDialog::done emits the dialog's finished and result signals.
    finish();
    QDialog::done(result);
}

void TacticsTrainer::closeEvent(QCloseEvent* event) {
    // QDialog turns the frame's close into reject(), which ends in done().
    QDialog::closeEvent(event);
}
