#pragma once
// The game controller's fixed tables and the rules it computes from plain
// values (texts sent to engines, thinking-time windows, scores), kept apart
// from the controller so they can be checked without processes or timers.
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <utility>

#include "chess_gui/game_records.h"
#include "chesslib/board.h"
#include "chesslib/game.h"

struct EloLevel {
    const char* label;
    int depth;  // depth limit sent with "go"; 0 = none
    int elo;    // nominal strength shown to the user
};
// The seven play levels; the default is the last, "Full Strength".
extern const std::array<EloLevel, 7> ELO_LEVELS;
constexpr int DEFAULT_ELO_LEVEL = 6;

struct TimePreset {
    const char* label;
    int base_s;
    int increment_s;
};
extern const std::array<TimePreset, 12> TIME_PRESETS;

// The Polyglot book champions.bin: in the application folder, then (installed
// program only) in its "_internal" folder; empty text when there is none.
QString find_champions_book();

namespace rules {

// "startpos" or "fen <root FEN>", then " moves ..." when the board has moves.
QString position_string(const chess::Board& board);

// The "go" limits of a move request; depth 0 adds no depth limit.
QString limits_text(qint64 movetime_ms, qint64 white_ms, qint64 black_ms, qint64 increment_ms,
                    int depth = 0);

// The natural thinking-time window (minimum, maximum) in ms for an engine move.
std::pair<qint64, qint64> think_window(qint64 movetime_ms, qint64 time_base_ms, int move_number,
                                       qint64 engine_clock_ms);

// The glide time of an engine move's animation in ms.
int anim_duration_ms(qint64 time_base_ms, qint64 movetime_ms);

// The option lines of the start-up handshake, in order, for an engine that
// advertised `options` (lower-cased names) with `defaults`; the book path
// `champions` is what the book finder found (empty when nothing).
struct EngineOptionSettings {
    QString style = QStringLiteral("PeSTO");
    int hash_mb = 64;
    int threads = 1;
    QString book_path;
    QString syzygy_path;
    // Whose a chosen book is: the GUI plays it in games against the engine (the
    // engine's own book is then switched off); an engine of a match plays it
    // itself, when it can take a book file.
    bool engine_plays_book = false;
};
QStringList option_handshake(const QSet<QString>& options, const QMap<QString, QString>& defaults,
                             const EngineOptionSettings& settings, const QString& champions);

// How a game ends after the last move, tested in the controller's order:
// the text shown and the result code ("1-0", "0-1" or "1/2").
struct GameEnd {
    QString text;
    QString result;
};
std::optional<GameEnd> game_end(const chess::Board& board);
// A result code as PGN writes it: "1/2" becomes "1/2-1/2".
QString pgn_result(const QString& code);

// "(+0.35/12)": a centipawn score in pawns with sign and two decimals, and the depth.
QString eval_text(qint64 score_cp, qint64 depth);
// A comment that begins with an evaluation text: (evaluation, rest of the comment).
std::pair<QString, QString> split_eval(const QString& comment);
// The evaluation and the comment joined by one blank, whichever is not empty.
QString join_eval(const QString& eval, const QString& comment);

// Points with one decimal ("2.0", "1.5") and in their shortest form ("2", "1.5").
QString points_one_decimal(double points);
QString points_shortest(double points);

// Every pair (i, j), i < j, of n participants in play order.
QList<std::pair<int, int>> round_robin_pairings(int participants);

// Points of (engine 1, engine 2) over a match's rows; engine 1 has White in odd games.
std::pair<double, double> match_points(const QList<MatchResultRow>& rows);
// The points (White, Black) a result code gives.
std::pair<double, double> result_points(const QString& result);

// Why a finished game cannot be continued with added time, or none when it can.
// Only a game against a live engine that ran out of time can: a game already
// over on the board (mate, stalemate, a draw rule) or by resignation stays over.
struct ContinueState {
    bool game_active = false;
    bool record_empty = true;
    bool engine_running = false;  // the game's engine is still there
    bool engine_vs_engine = false;
    bool resigned = false;
    bool over_on_board = false;  // the record's last position ends the game
};
std::optional<QString> continue_refusal(const ContinueState& state);
// A clock of a continued game: an overdrawn clock counts as empty.
constexpr qint64 kContinueBonusMs = 300000;
qint64 continued_clock(qint64 ms, qint64 extra_ms = kContinueBonusMs);

// A match label: the engine's name ("Unknown" counts as none) with its style,
// or the style alone when both engines are one program or the name is empty.
QString make_label(const QString& engine_name, const QString& style, bool same_program);

// A game tree holding a flat record as its main line from `start`, with SetUp
// and FEN tags when `start` is not the standard position. Each move's comment is
// the record's comment, falling back to its evaluation (CommentOrEval), or the
// evaluation and the comment joined (EvalAndComment).
enum class RecordComments { CommentOrEval, EvalAndComment };
chess::Game record_game(const chess::Board& start, const QList<MoveRecord>& records, RecordComments comments);

}  // namespace rules
