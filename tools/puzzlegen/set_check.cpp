#include "set_check.h"

#include "puzzle_rules.h"

#include "chess_gui/training/puzzles.h"

#include <QFile>

#include <algorithm>
#include <cstdio>

namespace {

std::string score_text(const EngineLine& line) {
    if (line.mate)
        return "mate " + std::to_string(*line.mate);
    char text[32];
    std::snprintf(text, sizeof text, "%+.2f", double(line.cp.value_or(0)) / 100.0);
    return text;
}

std::string line_text(const chess::Board& b, const EngineLine& line) {
    const auto move = b.parse_uci(line.pv.front().toStdString());
    return (move ? b.san(*move) : line.pv.front().toStdString()) + " " + score_text(line);
}

// " (best line, then second line)", as far as the engine gave them.
std::string seen_text(const chess::Board& b, const std::vector<EngineLine>& lines) {
    if (lines.empty())
        return "";
    return " (" + line_text(b, lines[0]) + (lines.size() > 1 ? ", then " + line_text(b, lines[1]) : "") + ")";
}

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
    for (const Puzzle& p : report.puzzles) {
        chess::Board b = *p.board();
        const std::vector<chess::Move> line = p.playable_line();
        bool flawed = false;
        auto flaw = [&](std::size_t ply, const std::string& why) {
            std::printf("#%d ply %zu %s: %s\n", p.index + 1, ply + 1, b.san(line[ply]).c_str(), why.c_str());
            flawed = true;
        };
        if (limits.sacrifices && !line.empty() && !puzzle_rules::gives_up_material(b, line.front())) {
            flaw(0, "the first move gives nothing up");
            ++quiet_firsts;
        }
        for (std::size_t ply = 0; ply < line.size(); ++ply) {
            if (ply % 2 == 0) {
                ++solver_moves;
                const auto lines = engine.analyse(QString::fromStdString(b.fen()), limits.depth, 2, limits.movetime_ms);
                if (!lines.empty())
                    depths.push_back(lines[0].depth);
                if (const auto why = puzzle_rules::flaw_of(b, line[ply], lines)) {
                    flaw(ply, *why + seen_text(b, lines));
                    ++flawed_moves;
                } else if (lines.size() > 1 && lines[1].mate && *lines[1].mate > 0) {
                    ++later_mates;  // the stored move mates at once, another later
                }
            }
            b.push(line[ply]);
        }
        flawed_puzzles += flawed ? 1 : 0;
    }
    std::sort(depths.begin(), depths.end());
    std::printf("%s: %d puzzles, %d solver moves; %d flawed solver moves, %d first moves that give nothing up, "
                "%d flawed puzzles; %d mates at once beside a longer mate; median depth %lld\n",
                qPrintable(path), report.count(), solver_moves, flawed_moves, quiet_firsts, flawed_puzzles,
                later_mates, depths.empty() ? 0LL : (long long)depths[depths.size() / 2]);
    return flawed_puzzles;
}
