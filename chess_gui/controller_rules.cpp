/*
 * Stateless helpers for the game controller: tables of strength levels and time controls, the text
 * sent to a UCI engine (position, search limits, option setup), timing of engine moves and glides,
 * game-end detection, evaluation comments, match scoring and turning recorded moves into a
 * chess::Game. Each returns a value from its arguments, apart from the book search, which looks at
 * the file system, so the controller decides when each is used.
 */
#include "chess_gui/controller_rules.h"

#include "chess_gui/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

const std::array<EloLevel, 7> ELO_LEVELS = {{
    {"Beginner", 1, 800},
    {"Casual", 2, 1000},
    {"Club", 4, 1400},
    {"Intermediate", 6, 1800},
    {"Advanced", 8, 2100},
    {"Expert", 10, 2300},
    {"Full Strength", 0, 2535},
}};

// The numbers follow each name in seconds ("3+2" is 180 and 2); "Unlimited" has a zero base.
const std::array<TimePreset, 12> TIME_PRESETS = {{
    {"Bullet 1+0", 60, 0},
    {"Blitz 3+0", 180, 0},
    {"Blitz 3+2", 180, 2},
    {"Blitz 5+0", 300, 0},
    {"Blitz 5+3", 300, 3},
    {"Rapid 10+0", 600, 0},
    {"Rapid 15+10", 900, 10},
    {"Classical 30+0", 1800, 0},
    {"Classical 30+20", 1800, 20},
    {"Classical 60+30", 3600, 30},
    {"Classical 90+30", 5400, 30},
    {"Unlimited", 0, 0},
}};

// The same places are searched as by BookWidget::find_book, but the path found is returned with
// forward slashes only.
QString find_champions_book() {
    const QDir app(paths::app_dir());
    QStringList candidates{app.filePath(QStringLiteral("champions.bin"))};
    if (paths::is_frozen()) candidates << app.filePath(QStringLiteral("_internal/champions.bin"));
    for (const QString& path : candidates)
        if (QFileInfo(path).isFile()) return QDir::fromNativeSeparators(path).replace('\\', '/');
    return QString();
}

namespace rules {

QString position_string(const chess::Board& board) {
    // A game from the standard start is sent as "startpos", any other root as its FEN, then every
    // move played since, e.g. "startpos moves e2e4 e7e5".
    QString text = board.root_is_standard()
                       ? QStringLiteral("startpos")
                       : QStringLiteral("fen ") + QString::fromStdString(board.root_fen());
    const auto& stack = board.move_stack();
    if (!stack.empty()) {
        text += QStringLiteral(" moves");
        for (const chess::Move& m : stack) text += ' ' + QString::fromStdString(m.uci());
    }
    return text;
}

QString limits_text(qint64 movetime_ms, qint64 white_ms, qint64 black_ms, qint64 increment_ms, int depth) {
    // A movetime wins over the clocks; one increment is sent for both sides, e.g. "wtime 60000
    // btime 58000 winc 2000 binc 2000 depth 12".
    QString text = movetime_ms > 0
                       ? QStringLiteral("movetime %1").arg(movetime_ms)
                       : QStringLiteral("wtime %1 btime %2 winc %3 binc %3").arg(white_ms).arg(black_ms).arg(increment_ms);
    if (depth > 0) text += QStringLiteral(" depth %1").arg(depth);
    return text;
}

std::pair<qint64, qint64> think_window(qint64 movetime_ms, qint64 time_base_ms, int move_number,
                                       qint64 engine_clock_ms) {
    double lo, hi;
    if (movetime_ms > 0) {
        lo = movetime_ms * 0.6;
        hi = movetime_ms * 0.9;
    } else if (time_base_ms == 0) {
        lo = 2000, hi = 6000;
    } else if (time_base_ms <= 60000) {
        lo = 800, hi = 2500;
    } else if (time_base_ms <= 300000) {
        lo = 1500, hi = 4500;
    } else if (time_base_ms <= 600000) {
        lo = 2500, hi = 7000;
    } else {
        lo = 3000, hi = 10000;
    }
    qint64 minimum = static_cast<qint64>(lo);
    qint64 maximum = static_cast<qint64>(hi);
    // The first six moves get a shorter window and moves 15 to 30 a longer one: at 3+0 (180000 ms)
    // move 20 gives 1500 * 1.2 = 1800 and 4500 * 1.3 = 5850.
    if (move_number <= 6) {
        minimum = static_cast<qint64>(minimum * 0.5);
        maximum = static_cast<qint64>(maximum * 0.6);
    } else if (move_number >= 15 && move_number <= 30) {
        minimum = static_cast<qint64>(minimum * 1.2);
        maximum = static_cast<qint64>(maximum * 1.3);
    }
    // The maximum is capped at 15% of the engine's clock, never below 500 ms, and the minimum is
    // lowered to stay within it: with 8000 ms left the cap is 1200, so 1800 to 5850 becomes 1200
    // to 1200.
    if (engine_clock_ms > 0) {
        const qint64 cap = std::max<qint64>(500, static_cast<qint64>(engine_clock_ms * 0.15));
        maximum = std::min(maximum, cap);
        minimum = std::min(minimum, maximum);
    }
    return {minimum, maximum};
}

int anim_duration_ms(qint64 time_base_ms, qint64 movetime_ms) {
    // An eighth of the movetime within 120 to 400 ms: 2000 gives 250 and 500 gives 120; longer
    // time controls glide more slowly.
    if (movetime_ms > 0) return static_cast<int>(std::clamp<qint64>(movetime_ms / 8, 120, 400));
    if (time_base_ms == 0) return 250;
    if (time_base_ms <= 60000) return 100;
    if (time_base_ms <= 300000) return 150;
    if (time_base_ms <= 900000) return 250;
    return 350;
}

// Options are looked up by lower-case keys, so `options` and `defaults` must hold lower-case
// names, while the lines use the engine's own spelling.
QStringList option_handshake(const QSet<QString>& options, const QMap<QString, QString>& defaults,
                             const EngineOptionSettings& s, const QString& champions) {
    QStringList lines;
    // A size the engine already uses by default is not sent again.
    auto sized = [&](const QString& key, const QString& option, int value) {
        if (value <= 0 || !options.contains(key)) return;
        bool ok = false;
        const int advertised = defaults.value(key).toInt(&ok);
        // A default that is missing or not a number does not stop the line being sent.
        if (defaults.contains(key) && ok && advertised == value) return;
        lines << QStringLiteral("setoption name %1 value %2").arg(option).arg(value);
    };
    sized(QStringLiteral("hash"), QStringLiteral("Hash"), s.hash_mb);
    sized(QStringLiteral("threads"), QStringLiteral("Threads"), s.threads);
    const bool own_book = options.contains(QStringLiteral("ownbook"));
    // With a user book the engine gets BookFile and OwnBook true only when it should play the book
    // and has both options; otherwise an engine with OwnBook is told false.
    if (!s.book_path.isEmpty()) {
        if (s.engine_plays_book && own_book && options.contains(QStringLiteral("bookfile")))
            lines << QStringLiteral("setoption name BookFile value %1").arg(s.book_path)
                  << QStringLiteral("setoption name OwnBook value true");
        else if (own_book)
            lines << QStringLiteral("setoption name OwnBook value false");  // the book is not used
    } else {
        if (!champions.isEmpty() && options.contains(QStringLiteral("bookfile")))
            lines << QStringLiteral("setoption name BookFile value %1").arg(champions);
        // Without a user book OwnBook is turned on whenever the engine has it, even when no
        // BookFile line was sent.
        if (options.contains(QStringLiteral("ownbook"))) lines << QStringLiteral("setoption name OwnBook value true");
    }
    if (options.contains(QStringLiteral("style"))) lines << QStringLiteral("setoption name Style value %1").arg(s.style);
    if (!s.syzygy_path.isEmpty() && options.contains(QStringLiteral("syzygypath")))
        lines << QStringLiteral("setoption name SyzygyPath value %1").arg(s.syzygy_path);
    // These two lines always close the list, whatever options were sent.
    lines << QStringLiteral("ucinewgame") << QStringLiteral("isready");
    return lines;
}

QString pgn_result(const QString& code) {
    // Only "1/2" is widened; every other code passes unchanged.
    return code == QLatin1String("1/2") ? QStringLiteral("1/2-1/2") : code;
}

std::optional<GameEnd> game_end(const chess::Board& board) {
    if (board.is_checkmate()) {
        // The side to move is the one mated, so Black to move means White won.
        const bool white_won = board.turn() == chess::Color::Black;
        return GameEnd{QStringLiteral("Checkmate! %1 wins!").arg(white_won ? "White" : "Black"),
                       white_won ? QStringLiteral("1-0") : QStringLiteral("0-1")};
    }
    const QString draw = QStringLiteral("1/2");
    // The draws are checked in this order and the first that applies names the result; repetition
    // means threefold.
    if (board.is_stalemate()) return GameEnd{QStringLiteral("Draw by stalemate!"), draw};
    if (board.is_insufficient_material()) return GameEnd{QStringLiteral("Draw by insufficient material!"), draw};
    if (board.is_fifty_moves()) return GameEnd{QStringLiteral("Draw by 50-move rule!"), draw};
    if (board.is_repetition(3)) return GameEnd{QStringLiteral("Draw by repetition!"), draw};
    return std::nullopt;
}

QString eval_text(qint64 score_cp, qint64 depth) {
    // The sign is taken apart from the size, so -150 at depth 20 gives "(-1.50/20)" and 0 gives
    // "(+0.00/20)".
    const QString pawns = QString::number(std::abs(score_cp) / 100.0, 'f', 2);
    return QStringLiteral("(%1%2/%3)").arg(score_cp < 0 ? "-" : "+", pawns).arg(depth);
}

std::pair<QString, QString> split_eval(const QString& comment) {
    // Matches only at the very start and only the form eval_text writes; the rest of the comment
    // is returned trimmed.
    static const QRegularExpression eval(QStringLiteral("^\\([+-]?\\d+\\.\\d+/\\d+\\)"));
    const auto match = eval.match(comment);
    if (!match.hasMatch()) return {QString(), comment};
    return {match.captured(0), comment.mid(match.capturedLength()).trimmed()};
}

QString join_eval(const QString& eval, const QString& comment) {
    if (eval.isEmpty()) return comment;
    if (comment.isEmpty()) return eval;
    return eval + ' ' + comment;
}

QString points_one_decimal(double points) { return QString::number(points, 'f', 1); }

// Twelve significant digits with trailing zeros dropped: 2.5 gives "2.5" and 3.0 gives "3".
QString points_shortest(double points) { return QString::number(points, 'g', 12); }

QList<std::pair<int, int>> round_robin_pairings(int participants) {
    QList<std::pair<int, int>> pairs;
    // Every unordered pair once, n(n-1)/2 in all: 4 players give 6 pairs, and 0 or 1 give none.
    for (int i = 0; i < participants; ++i)
        for (int j = i + 1; j < participants; ++j) pairs.append({i, j});
    return pairs;
}

std::pair<double, double> result_points(const QString& result) {
    if (result == QLatin1String("1-0")) return {1.0, 0.0};
    if (result == QLatin1String("0-1")) return {0.0, 1.0};
    if (result == QLatin1String("1/2")) return {0.5, 0.5};
    // Any other text scores nothing for either side.
    return {0.0, 0.0};
}

std::pair<double, double> match_points(const QList<MatchResultRow>& rows) {
    double engine1 = 0, engine2 = 0;
    for (const MatchResultRow& row : rows) {
        const auto [white, black] = result_points(row.result);
        // Engine 1 plays White in odd-numbered games, so a "1-0" in game 2 goes to engine 2.
        const bool engine1_white = row.game % 2 == 1;
        engine1 += engine1_white ? white : black;
        engine2 += engine1_white ? black : white;
    }
    return {engine1, engine2};
}

std::optional<QString> continue_refusal(const ContinueState& s) {
    // The checks run in this order and the first that applies gives the message; nullopt means the
    // game may continue.
    if (s.game_active) return QStringLiteral("Game is still in progress.");
    if (s.record_empty) return QStringLiteral("No game to continue.");
    if (s.over_on_board || s.resigned) return QStringLiteral("The game is over and cannot be continued.");
    if (!s.engine_running || s.engine_vs_engine)
        return QStringLiteral("Only a game against the engine that ran out of time can be continued.");
    return std::nullopt;
}

// Time below zero counts as zero before the extra is added: -300 ms plus 60000 gives 60000.
qint64 continued_clock(qint64 ms, qint64 extra_ms) { return std::max<qint64>(ms, 0) + extra_ms; }

QString make_label(const QString& engine_name, const QString& style, bool same_program) {
    // "Unknown" is treated as no name, which leaves the label as the style alone.
    const QString name = engine_name == QLatin1String("Unknown") ? QString() : engine_name;
    if (same_program || name.isEmpty()) return style;
    return QStringLiteral("%1 (%2)").arg(name, style);
}

chess::Game record_game(const chess::Board& start, const QList<MoveRecord>& records, RecordComments comments) {
    chess::Game game;
    chess::Board position = start;
    // setup is called only when the start is not the plain standard start without moves.
    if (!start.move_stack().empty() || !start.root_is_standard()) game.setup(start);
    chess::GameNode* node = &game;
    for (const MoveRecord& r : records) {
        // Recording stops at the first illegal move; every later record is dropped, even a legal
        // one.
        if (!position.is_legal(r.move)) break;
        // EvalAndComment joins both; otherwise the comment is used, or the eval when there is no
        // comment.
        const QString comment = comments == RecordComments::EvalAndComment ? join_eval(r.eval, r.comment)
                                : !r.comment.isEmpty()                    ? r.comment
                                                                          : r.eval;
        node = node->add_variation(r.move, comment.toStdString(), r.nags);
        position.push(r.move);
    }
    return game;
}

}  // namespace rules
