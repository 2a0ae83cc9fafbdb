#pragma once
// The tactics trainer without its window: which puzzle is on the board, the
// moves played, wrong tries and what solving is still worth, the verdicts of
// the judging engine, the clock, and what is to be shown and recorded. The
// window draws what this hands it and calls it for each user action and
// timer tick.
#include "chess_gui/analysis/engine_adapter.h"
#include "chess_gui/training/puzzles.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace tactics {

inline constexpr int ENGINE_MOVETIME_MS = 1200;
inline constexpr int ENGINE_MULTIPV = 6;
// Label and seconds; 0 is no limit.
inline const std::vector<std::pair<QString, int>> TIME_LIMITS{
    {QStringLiteral("30 seconds"), 30}, {QStringLiteral("1 minute"), 60},
    {QStringLiteral("2 minutes"), 120}, {QStringLiteral("No limit"), 0}};
inline constexpr int DEFAULT_LIMIT_INDEX = 0;
inline constexpr int AUTO_ADVANCE_MS = 3000;
inline const QString CLOCK_GREEN = QStringLiteral("#2E9E4F");
inline const QString CLOCK_RED = QStringLiteral("#D64545");
inline constexpr int CLOCK_WARN_SECONDS = 10;
inline constexpr double EVAL_TOLERANCE_PAWNS = 0.75;

// The engine's lines of a position, best first; empty when there is no
// engine or it failed.
using Judge = std::function<std::vector<analysis::MoveAnalysis>(const QString& fen)>;

// A line's evaluation in pawns for the side to move; a mate counts 100.
double pawns(const analysis::MoveAnalysis& line);

struct Verdict {
    enum class Kind { None, Good, Bad };
    Kind kind = Kind::None;
    QString text;
};

// One finished attempt, for the store.
struct AttemptResult {
    int index = 0;
    bool solved = false;
    int attempts = 0;
    int score = 0;
    double seconds = 0;
    bool shown = false;
};

// "m:ss".
QString clock_text(int seconds);

class TacticsSession {
public:
    // `judge` may be empty: the trainer then works without an engine.
    TacticsSession(std::vector<Puzzle> puzzles, Judge judge);

    // Where results and the last position go (the window writes them to the store).
    std::function<void(const AttemptResult&)> on_result;
    std::function<void(int index)> on_position_stored;
    // Seconds since some fixed start; the steady clock unless a test sets it.
    std::function<double()> now;

    // Puts a puzzle on the board (index clamped to the set).
    void load(int index);
    // A move on the board.
    void play(const chess::Move& move);
    // Asks the engine about the move just rejected; the text of an information
    // box to show, when there is one.
    std::optional<QString> check_my_move();
    void show_solution(bool timed_out = false);
    void go_previous();
    void go_next();
    // The 3 s after a finish are over.
    void advance();
    // One second of the clock.
    void tick();
    // Another time limit (seconds, 0 = none); restarts the clock unless the puzzle is finished.
    void set_limit(int seconds);

    // ---- what the window shows ----
    int count() const { return int(puzzles_.size()); }
    int position() const { return position_; }
    const Puzzle* puzzle() const;
    const chess::Board& board() const { return board_; }
    std::optional<chess::Move> last_move() const { return last_move_; }
    bool input_enabled() const { return !finished_ && board_ok_; }
    chess::Color side_to_move() const { return side_; }
    QString status() const { return status_; }
    // The scheme colour of the status ("ml_eco", "ml_nag"), empty for the default.
    QString status_colour() const { return status_colour_; }
    QString detail() const { return detail_; }
    // "Set name — puzzle i of n" is the window's; this is the rich-text stipulation line.
    QString stipulation_html() const;
    QString statistics_text() const;
    bool check_enabled() const { return check_enabled_; }
    bool show_enabled() const { return count() > 0; }
    bool previous_enabled() const { return count() > 0 && position_ > 0; }
    bool next_enabled() const { return count() > 0 && position_ < count() - 1; }
    bool clock_running() const { return clock_running_; }
    int clock_seconds() const { return clock_seconds_; }
    QString clock_colour() const;
    int limit() const { return limit_; }
    // A finish asks for the advance after AUTO_ADVANCE_MS; the window's timer takes it.
    bool advance_pending() const { return advance_pending_; }
    bool finished() const { return finished_; }
    bool shown() const { return shown_; }
    int attempts() const { return attempts_; }
    int worth() const;
    bool has_engine() const { return bool(judge_); }
    // How many times the engine was asked (a cache hit does not count).
    int judge_calls() const { return judge_calls_; }

private:
    std::vector<analysis::MoveAnalysis> engine_lines(const chess::Board& position);
    Verdict verdict(const chess::Board& position, const chess::Move& move);
    std::optional<chess::Move> next_line_move() const;
    void accept(const chess::Move& move);
    void reject(const chess::Move& move);
    void grade_by_engine(const chess::Move& move);
    void solve(const QString& san, const QString& note = QString());
    void play_on_board(const chess::Move& move);
    void move_to(int index);
    double seconds_spent() const;
    void set_status(const QString& text, const QString& colour = QString());

    std::vector<Puzzle> puzzles_;
    Judge judge_;
    std::map<QString, std::vector<analysis::MoveAnalysis>> cache_;
    int judge_calls_ = 0;

    int position_ = 0;
    chess::Board board_;
    bool board_ok_ = false;
    chess::Color side_ = chess::Color::White;
    std::optional<chess::Move> last_move_;
    int solution_ply_ = 0;
    int attempts_ = 0;
    bool shown_ = false;
    bool finished_ = false;
    double started_at_ = 0;
    std::optional<chess::Move> rejected_;
    bool check_enabled_ = false;
    bool advance_pending_ = false;

    QString status_, status_colour_, detail_;
    int limit_ = TIME_LIMITS[DEFAULT_LIMIT_INDEX].second;
    int clock_seconds_ = 0;
    bool clock_running_ = false;
};

}  // namespace tactics
