/*
 * Holds one tactics run apart from any widget. load() resets the per-puzzle state; play() checks a
 * move against the stored solution line, or asks the engine through verdict() when no expected
 * move is left. solve() or show_solution() end the puzzle, report an AttemptResult through
 * on_result and may set advance_pending_. Engine lines come from the judge and are cached by FEN,
 * so a repeated question about one position costs one engine call. The clock counts down from
 * limit_, or up when limit_ is 0, one step per tick(), and reaching zero shows the solution.
 */
#include "chess_gui/training/tactics_session.h"

#include <QElapsedTimer>

#include <algorithm>

namespace tactics {

namespace {

// A mate counts 100 pawns, so it outranks any ordinary evaluation by far in the gap check.
constexpr double MATE_PAWNS = 100.0;

QString san_of(const chess::Board& position, const chess::Move& move) {
    return QString::fromStdString(position.san(move));
}

// The static timer starts on first use; only differences between its readings mean anything.
double steady_seconds() {
    static QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return double(clock.nsecsElapsed()) / 1e9;
}

}  // namespace

double pawns(const analysis::MoveAnalysis& line) {
    // A positive mate count is a mate for the side to move (+100); a negative one is against it; a
    // line with neither evaluation counts 0.
    if (line.eval_mate)
        return *line.eval_mate > 0 ? MATE_PAWNS : -MATE_PAWNS;
    return line.eval_cp ? double(*line.eval_cp) / 100.0 : 0.0;
}

// Negative input is clamped to 0; 75 gives 1:15 and 5 gives 0:05.
QString clock_text(int seconds) {
    seconds = std::max(0, seconds);
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

TacticsSession::TacticsSession(std::vector<Puzzle> puzzles, Judge judge)
    : now(steady_seconds), puzzles_(std::move(puzzles)), judge_(std::move(judge)) {
    if (puzzles_.empty())
        status_ = QStringLiteral("This set has no puzzles.");
}

const Puzzle* TacticsSession::puzzle() const {
    return puzzles_.empty() ? nullptr : &puzzles_[std::size_t(position_)];
}

void TacticsSession::load(int index) {
    if (puzzles_.empty())
        return;
    // The index is clamped: -3 becomes 0, and 99 in a set of 10 becomes 9.
    position_ = std::clamp(index, 0, count() - 1);
    const Puzzle& p = puzzles_[std::size_t(position_)];
    const auto start = p.board();
    // An unreadable start leaves a default board; finished_ and a stopped clock disable input
    // while navigation still works.
    board_ok_ = start.has_value();
    board_ = start.value_or(chess::Board());
    side_ = board_.turn();
    last_move_.reset();
    solution_ply_ = 0;
    attempts_ = 0;
    shown_ = false;
    finished_ = false;
    rejected_.reset();
    check_enabled_ = false;
    advance_pending_ = false;
    started_at_ = now();
    detail_.clear();
    if (board_ok_) {
        set_status(QStringLiteral("Your move."));
    } else {
        // Only a damaged store holds such a position; the user can still move on.
        set_status(QStringLiteral("This puzzle's position cannot be read."));
        finished_ = true;
    }
    // The clock restarts at the limit; with no limit it counts up from 0.
    clock_seconds_ = limit_;
    clock_running_ = board_ok_;
}

// Parses the expected UCI against the current board; gives nothing when the line is used up,
// absent, or its text does not parse.
std::optional<chess::Move> TacticsSession::next_line_move() const {
    const Puzzle* p = puzzle();
    if (!p || solution_ply_ >= p->solution_uci.size())
        return std::nullopt;
    return board_.parse_uci(p->solution_uci[solution_ply_].toStdString());
}

void TacticsSession::play(const chess::Move& move) {
    // Moves after a finish, on an unreadable position, or illegal ones are ignored without a
    // message.
    if (finished_ || !board_ok_ || !board_.is_legal(move))
        return;
    // When an expected move can be read, only an exact match counts; otherwise the engine decides.
    if (const auto expected = next_line_move()) {
        if (*expected == move)
            accept(move);
        else
            reject(move);
        return;
    }
    grade_by_engine(move);
}

void TacticsSession::play_on_board(const chess::Move& move) {
    board_.push(move);
    last_move_ = move;
}

void TacticsSession::accept(const chess::Move& move) {
    // SAN is taken before the push, because it depends on the position before the move.
    const QString san = san_of(board_, move);
    play_on_board(move);
    ++solution_ply_;
    rejected_.reset();
    check_enabled_ = false;
    const Puzzle& p = *puzzle();
    // The line alternates user move and reply: for a 3-ply line, ply 0 is the user's, ply 1 is
    // played automatically, and ply 2 solves.
    if (solution_ply_ >= p.solution_uci.size()) {
        solve(san);
        return;
    }
    const auto reply = board_.parse_uci(p.solution_uci[solution_ply_].toStdString());
    if (!reply) {
        // A reply that is no legal move can only come from a damaged store:
        // the user's move stands as the solution.
        solve(san);
        return;
    }
    play_on_board(*reply);
    ++solution_ply_;
    if (solution_ply_ >= p.solution_uci.size()) {
        solve(san);
        return;
    }
    set_status(san + QStringLiteral(" \u2014 correct."));
    detail_ = QStringLiteral("Opponent replied. Keep going.");
}

void TacticsSession::reject(const chess::Move& move) {
    const QString san = san_of(board_, move);
    // Each wrong try lowers worth(), which scores attempts_ + 1.
    ++attempts_;
    set_status(QStringLiteral("Not the move \u2014 try again."), QStringLiteral("ml_nag"));
    detail_ = san + QStringLiteral(" isn't the answer. Solving now is worth %1%.").arg(worth()) + '\n' +
              QStringLiteral("If you think ") + san + QStringLiteral(" also wins, use Check my move.");
    // The board is left unchanged so the user retries from the same position; the move is kept for
    // check_my_move.
    rejected_ = move;
    // The check is offered only when a judge exists.
    check_enabled_ = has_engine();
}

void TacticsSession::grade_by_engine(const chess::Move& move) {
    if (!judge_) {
        set_status(QStringLiteral("No engine configured."));
        detail_ = QStringLiteral("This set ships no solutions, so an engine is needed to judge moves.");
        return;
    }
    const QString san = san_of(board_, move);
    const Verdict v = verdict(board_, move);
    // Good plays the move and solves; Bad counts an attempt and leaves the board; None counts
    // nothing.
    switch (v.kind) {
    case Verdict::Kind::None:
        set_status(QStringLiteral("Could not judge that move."));
        detail_ = v.text;
        return;
    case Verdict::Kind::Good:
        play_on_board(move);
        solve(san, v.text);
        return;
    case Verdict::Kind::Bad:
        ++attempts_;
        set_status(QStringLiteral("Not the move \u2014 try again."), QStringLiteral("ml_nag"));
        detail_ = san + QStringLiteral(": ") + v.text + '\n' +
                  QStringLiteral("Solving now is worth %1%.").arg(worth());
        return;
    }
}

std::optional<QString> TacticsSession::check_my_move() {
    // The kept move is checked for legality again against the current board before the engine is
    // asked.
    if (finished_ || !rejected_ || !board_.is_legal(*rejected_))
        return std::nullopt;
    const chess::Move move = *rejected_;
    const QString san = san_of(board_, move);
    const Verdict v = verdict(board_, move);
    switch (v.kind) {
    case Verdict::Kind::None:
        return v.text;
    case Verdict::Kind::Good:
        play_on_board(move);
        // Undoes the try that reject counted: one rejection followed by a Good verdict scores as a
        // first attempt.
        attempts_ = std::max(0, attempts_ - 1);
        rejected_.reset();
        solve(san, QStringLiteral("Not the book line, but ") + v.text.toLower());
        return std::nullopt;
    case Verdict::Kind::Bad:
        return san + QStringLiteral(" doesn't hold up.\n\n") + v.text;
    }
    return std::nullopt;
}

std::vector<analysis::MoveAnalysis> TacticsSession::engine_lines(const chess::Board& position) {
    const QString fen = QString::fromStdString(position.fen());
    // The key is the full FEN, so the same squares with other castling, en passant or move
    // counters are separate entries.
    const auto cached = cache_.find(fen);
    if (cached != cache_.end())
        return cached->second;
    if (!judge_)
        return {};
    ++judge_calls_;
    std::vector<analysis::MoveAnalysis> lines = judge_(fen);
    // A failure is not remembered: the next try may find the engine working.
    if (!lines.empty())
        cache_[fen] = lines;
    return lines;
}

Verdict TacticsSession::verdict(const chess::Board& position, const chess::Move& move) {
    const std::vector<analysis::MoveAnalysis> lines = engine_lines(position);
    if (lines.empty())
        return {Verdict::Kind::None, QStringLiteral("No engine available to judge this move.")};
    const analysis::MoveAnalysis& best = lines.front();
    const std::string uci = move.uci();
    // Engine moves are parsed against the position so equal moves compare equal; text that does
    // not parse is compared as raw UCI.
    const auto mine = std::find_if(lines.begin(), lines.end(), [&](const auto& l) {
        const auto read = position.parse_uci(l.move_uci);
        return read ? *read == move : l.move_uci == uci;
    });
    if (mine == lines.end())
        return {Verdict::Kind::Bad,
                QStringLiteral("The engine doesn't rate it among its top %1 moves.").arg(lines.size())};
    // Example: best +3.20 and this move +2.60 give a gap of 0.60, within the 0.75 tolerance, so
    // Good; +2.00 gives 1.20, so Bad.
    const double gap = pawns(best) - pawns(*mine);
    // When both lines mate and this one mates for the mover, the move is good whatever the
    // distance; if only the best line mates, the gap is near 100.
    if (best.eval_mate && mine->eval_mate && *mine->eval_mate > 0)
        return {Verdict::Kind::Good, QStringLiteral("It mates too (mate in %1).").arg(*mine->eval_mate)};
    if (gap <= EVAL_TOLERANCE_PAWNS)
        return {Verdict::Kind::Good, QStringLiteral("The engine agrees it wins.")};
    return {Verdict::Kind::Bad,
            QStringLiteral("It gives up %1 pawns against the best move.").arg(gap, 0, 'f', 2)};
}

void TacticsSession::solve(const QString& san, const QString& note) {
    finished_ = true;
    clock_running_ = false;
    // The count includes the winning move: two wrong tries then the right one make 3 tries, scored
    // by score_for_attempt(3).
    const int tries = attempts_ + 1;
    const int score = puzzles::score_for_attempt(tries);
    if (on_result)
        on_result({position_, true, tries, score, seconds_spent(), false});
    set_status(QStringLiteral("Solved \u2014 %1%").arg(score), QStringLiteral("ml_eco"));
    QString text = san + " (" + (attempts_ == 0 ? QStringLiteral("first attempt") : QStringLiteral("%1 attempts").arg(tries)) +
                   ").";
    if (!note.isEmpty())
        text += ' ' + note;
    // The last puzzle gets no next-puzzle note; advance() then reports the set complete.
    if (position_ < count() - 1)
        text += QStringLiteral("\nNext puzzle in a moment...");
    detail_ = text;
    check_enabled_ = false;
    advance_pending_ = true;
}

void TacticsSession::show_solution(bool timed_out) {
    if (finished_ || puzzles_.empty())
        return;
    shown_ = true;
    finished_ = true;
    clock_running_ = false;
    const Puzzle& p = *puzzle();
    // The line is replayed from the stored start, so the board ends at its final position whatever
    // was played before.
    const chess::Board start = *p.board();
    if (p.has_solution()) {
        board_ = start;
        last_move_.reset();
        for (const chess::Move& m : p.playable_line())
            play_on_board(m);
        detail_ = QStringLiteral("Solution: ") + p.solution_san();
    } else {
        const auto lines = engine_lines(start);
        if (lines.empty()) {
            detail_ = QStringLiteral("No engine available to show the answer.");
        } else if (const auto move = start.parse_uci(lines.front().move_uci)) {
            board_ = start;
            last_move_.reset();
            play_on_board(*move);
            detail_ = QStringLiteral("Engine's answer: ") + san_of(start, *move);
        } else {
            detail_ = QStringLiteral("Could not read the engine's answer.");
        }
    }
    // A shown solution is reported as unsolved with SHOWN_SOLUTION_SCORE, and attempts_ is not
    // increased.
    if (on_result)
        on_result({position_, false, attempts_, puzzles::SHOWN_SOLUTION_SCORE, seconds_spent(), true});
    set_status(timed_out ? QStringLiteral("Time up \u2014 0%") : QStringLiteral("Solution shown \u2014 0%"),
               QStringLiteral("ml_nag"));
    check_enabled_ = false;
    rejected_.reset();
    // Only a timeout moves on by itself; a requested solution stays on the board until the user
    // moves on.
    advance_pending_ = timed_out;
}

void TacticsSession::move_to(int index) {
    // Out-of-range indices are ignored, so Previous on the first puzzle or Next on the last does
    // nothing.
    if (index < 0 || index >= count())
        return;
    clock_running_ = false;
    // The new index is reported before load, so the store's resume point follows navigation.
    if (on_position_stored)
        on_position_stored(index);
    load(index);
}

void TacticsSession::go_previous() { move_to(position_ - 1); }
void TacticsSession::go_next() { move_to(position_ + 1); }

void TacticsSession::advance() {
    // After the last puzzle the session stays put, keeping the current status colour with the
    // set-complete text.
    if (!advance_pending_)
        return;
    advance_pending_ = false;
    if (position_ < count() - 1) {
        go_next();
        return;
    }
    set_status(QStringLiteral("Set complete."), status_colour_);
    detail_ = QStringLiteral("That was the last puzzle in this set.");
}

void TacticsSession::tick() {
    if (!clock_running_)
        return;
    // With no limit the clock only counts up; otherwise a limit of 30 reaches 0 on the 30th tick
    // and shows the solution as timed out.
    if (limit_ == 0) {
        ++clock_seconds_;
        return;
    }
    clock_seconds_ = std::max(0, clock_seconds_ - 1);
    if (clock_seconds_ == 0)
        show_solution(true);
}

void TacticsSession::set_limit(int seconds) {
    limit_ = std::max(0, seconds);
    // A finished puzzle keeps its clock; the new limit applies at the next load.
    if (finished_ || puzzles_.empty())
        return;
    clock_seconds_ = limit_;
    clock_running_ = board_ok_;
}

QString TacticsSession::clock_colour() const {
    // Red only with a limit, an unfinished puzzle and 10 seconds or fewer left.
    const bool warn = limit_ > 0 && !finished_ && clock_seconds_ <= CLOCK_WARN_SECONDS;
    return warn ? CLOCK_RED : CLOCK_GREEN;
}

// Once the solution is shown, nothing more can be earned.
int TacticsSession::worth() const { return shown_ ? 0 : puzzles::score_for_attempt(attempts_ + 1); }

QString TacticsSession::statistics_text() const {
    return QStringLiteral("Attempts on this puzzle: %1\nWorth if solved now: %2%").arg(attempts_).arg(worth());
}

QString TacticsSession::stipulation_html() const {
    const Puzzle* p = puzzle();
    if (!p)
        return QString();
    const int n = p->user_move_count();
    const QString moves = n == 1 ? QStringLiteral("1 move") : QStringLiteral("%1 moves").arg(n);
    const QString side = side_ == chess::Color::White ? QStringLiteral("White") : QStringLiteral("Black");
    QString html = QStringLiteral("<b>") + side + QStringLiteral(" to move</b>");
    const QString shown = p->display_stipulation();
    if (!shown.isEmpty())
        html += QStringLiteral(" \u2014 ") + shown.toHtmlEscaped() + QStringLiteral(" &nbsp;\u00b7&nbsp; ") + moves;
    else
        html += QStringLiteral(" \u00b7 ") + moves;
    return html;
}

// Clamped at 0, so the recorded time is never negative.
double TacticsSession::seconds_spent() const { return std::max(0.0, now() - started_at_); }

void TacticsSession::set_status(const QString& text, const QString& colour) {
    status_ = text;
    status_colour_ = colour;
}

}  // namespace tactics
