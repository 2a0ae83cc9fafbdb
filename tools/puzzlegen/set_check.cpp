/*
 * Re-checks a finished puzzle file. It parses the file, then for each puzzle it replays the
 * playable line on a copy of the puzzle's board. At every solver ply it clears the engine, asks
 * for two lines and hands the stored move and those lines to puzzle_rules::flaw_of. Moves that
 * pass feed two NearMiss trackers, and each best line's depth is collected for the minimum and the
 * median. The counters are printed in one summary line, and the result is the count of flawed
 * puzzles.
 */
#include "set_check.h"

#include "puzzle_rules.h"

#include "chess_gui/training/puzzles.h"

#include <QFile>

#include <algorithm>
#include <cstdio>

namespace {

// A mate prints as "mate N". Otherwise centipawns become signed pawns with two decimals, so cp 137
// gives "+1.37" and a missing cp gives "+0.00".
std::string score_text(const EngineLine& line) {
    if (line.mate)
        return "mate " + std::to_string(*line.mate);
    char text[32];
    std::snprintf(text, sizeof text, "%+.2f", double(line.cp.value_or(0)) / 100.0);
    return text;
}

std::string line_text(const chess::Board& b, const EngineLine& line) {
    // Expects pv to hold at least one move. A first move the board cannot parse is shown as its
    // raw UCI text instead of SAN.
    const auto move = b.parse_uci(line.pv.front().toStdString());
    return (move ? b.san(*move) : line.pv.front().toStdString()) + " " + score_text(line);
}

// " (best line, then second line)", as far as the engine gave them.
std::string seen_text(const chess::Board& b, const std::vector<EngineLine>& lines) {
    if (lines.empty())
        return "";
    return " (" + line_text(b, lines[0]) + (lines.size() > 1 ? ", then " + line_text(b, lines[1]) : "") + ")";
}

// The passing solver move that came closest to a rule: the highest second
// line (against "both lines win") or the smallest gap between the lines.
struct NearMiss {
    double pawns = 0;
    std::string where;
    // The first offer is always taken because where is still empty, whatever pawns holds. Later
    // offers replace it only when the caller's closer test passes. For example, offering seconds
    // of -0.50 and then -0.80 keeps -0.50.
    void offer(bool closer, double value, const std::string& text) {
        if (where.empty() || closer) {
            pawns = value;
            where = text;
        }
    }
};

}  // namespace

int check_set(const QString& path, EngineLines& engine, const CheckLimits& limits) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "puzzlegen: cannot read %s\n", qPrintable(path));
        return -1;
    }
    const ImportReport report = puzzles::parse_puzzle_text(file.readAll());
    if (!report.looks_like_puzzle_set()) {
        std::fprintf(stderr, "puzzlegen: %s is not a puzzle set\n", qPrintable(path));
        return -1;
    }
    int solver_moves = 0, flawed_moves = 0, flawed_puzzles = 0, quiet_firsts = 0, later_mates = 0;
    std::vector<qint64> depths;
    NearMiss highest_second, smallest_gap;
    for (const Puzzle& p : report.puzzles) {
        // The board is a local copy, so pushing the line's moves leaves the puzzle's own board
        // untouched.
        chess::Board b = *p.board();
        const std::vector<chess::Move> line = p.playable_line();
        bool flawed = false;
        // Prints the 1-based puzzle number and ply, with the SAN taken from b. It must run before
        // b.push(line[ply]), because SAN depends on the position.
        auto flaw = [&](std::size_t ply, const std::string& why) {
            std::printf("#%d ply %zu %s: %s\n", p.index + 1, ply + 1, b.san(line[ply]).c_str(), why.c_str());
            flawed = true;
        };
        // Only the first move is tested, on the starting position, before any move is pushed.
        if (limits.sacrifices && !line.empty() && !puzzle_rules::gives_up_material(b, line.front())) {
            flaw(0, "the first move gives nothing up");
            ++quiet_firsts;
        }
        for (std::size_t ply = 0; ply < line.size(); ++ply) {
            // Even plies are the solver's moves and are judged. Odd plies are the replies, which
            // are only played.
            if (ply % 2 == 0) {
                ++solver_moves;
                // Each move is judged on its own, as a fresh engine would: what
                // the engine kept from the puzzles before would tip close calls.
                engine.forget();
                const auto lines = engine.analyse(QString::fromStdString(b.fen()), limits.depth, 2, limits.movetime_ms);
                // Only positions where the engine returned lines count towards the depth figures.
                if (!lines.empty())
                    depths.push_back(lines[0].depth);
                if (const auto why = puzzle_rules::flaw_of(b, line[ply], lines)) {
                    flaw(ply, *why + seen_text(b, lines));
                    ++flawed_moves;
                } else if (lines.size() > 1 && lines[1].mate && *lines[1].mate > 0) {
                    ++later_mates;  // the stored move mates at once, another later
                } else if (lines.size() > 1 && !lines[1].mate && !(lines[0].mate && *lines[0].mate == 1)) {
                    const std::string where =
                        "#" + std::to_string(p.index + 1) + " ply " + std::to_string(ply + 1) + seen_text(b, lines);
                    const double second = double(lines[1].cp.value_or(0)) / 100.0;
                    highest_second.offer(second > highest_second.pawns, second, where);
                    // The gap needs a centipawn best line. For example, best +3.10 and second
                    // +1.40 give a gap of 1.70.
                    if (!lines[0].mate) {
                        const double gap = double(lines[0].cp.value_or(0)) / 100.0 - second;
                        smallest_gap.offer(gap < smallest_gap.pawns, gap, where);
                    }
                }
            }
            // Every ply is pushed, solver moves included, so the next judged position follows the
            // stored line.
            b.push(line[ply]);
        }
        flawed_puzzles += flawed ? 1 : 0;
    }
    // After sorting, front() is the lowest depth and [size/2] is the median. With four depths 18,
    // 20, 22 and 24 it picks 22.
    std::sort(depths.begin(), depths.end());
    std::printf("%s: %d puzzles, %d solver moves; %d flawed solver moves, %d first moves that give nothing up, "
                "%d flawed puzzles; %d mates at once beside a longer mate; depth %lld at least, median %lld\n",
                qPrintable(path), report.count(), solver_moves, flawed_moves, quiet_firsts, flawed_puzzles,
                later_mates, depths.empty() ? 0LL : (long long)depths.front(),
                depths.empty() ? 0LL : (long long)depths[depths.size() / 2]);
    if (!highest_second.where.empty())
        std::printf("closest second line: highest %+.2f at %s\n", highest_second.pawns, highest_second.where.c_str());
    if (!smallest_gap.where.empty())
        std::printf("closest second line: smallest gap %.2f at %s\n", smallest_gap.pawns, smallest_gap.where.c_str());
    // 0 when every puzzle passes; the -1 for an unreadable file comes from the early returns.
    return flawed_puzzles;
}
