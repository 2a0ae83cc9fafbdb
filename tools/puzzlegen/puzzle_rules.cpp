/*
 * Judges the engine's two best lines against fixed pawn thresholds, and judges a move's material
 * by static exchange. second_answer applies its tests in a fixed order, and the first one that
 * fails names the flaw. flaw_of first requires the stored move to be the best line's move.
 */
#include "puzzle_rules.h"

#include "chesslib/exchange.h"

namespace puzzle_rules {

namespace {

bool mates(const EngineLine& line) { return line.mate && *line.mate > 0; }
bool mates_at_once(const EngineLine& line) { return line.mate && *line.mate == 1; }
// A line's score in pawns for the lines that do not mate; a mate against
// the side to move loses everything.
double pawns(const EngineLine& line) {
    // A mate maps to ±1e9 so that it passes or fails any pawn threshold; a line with no score
    // counts as 0.
    if (line.mate)
        return *line.mate > 0 ? 1e9 : -1e9;
    return line.cp ? double(*line.cp) / 100.0 : 0.0;
}

}  // namespace

std::optional<std::string> second_answer(const std::vector<EngineLine>& lines) {
    if (lines.empty())
        return "the engine gave no line";
    const EngineLine& best = lines.front();
    const EngineLine* second = lines.size() > 1 ? &lines[1] : nullptr;
    // A mate in one skips the win and gap tests: beside a mate in 3 it stands alone, but beside
    // another mate in one it does not.
    if (mates_at_once(best)) {
        if (second && mates_at_once(*second))
            return "another move mates at once too";
        return std::nullopt;
    }
    // A best line of +150 centipawns is 1.5 pawns, below the 2.0 minimum.
    if (!mates(best) && pawns(best) < MIN_WIN_PAWNS)
        return "the best line wins too little";
    if (!second)
        return std::nullopt;
    if (mates(*second))
        return "another move mates too";
    // A best line of +4.00 beside a second of +2.60 leaves a gap of 1.40, which is a second
    // answer.
    if (!mates(best) && pawns(best) - pawns(*second) <= MIN_GAP_PAWNS)
        return "the second line is within 1.50 pawns of the best";
    // A best line of +5.00 beside +3.20 passes the gap test, but both lines reach +3, so it fails
    // here.
    if (pawns(best) >= BOTH_WIN_PAWNS && pawns(*second) >= BOTH_WIN_PAWNS)
        return "both lines win at least 3 pawns";
    return std::nullopt;
}

std::optional<std::string> flaw_of(const chess::Board& board, const chess::Move& stored,
                                   const std::vector<EngineLine>& lines) {
    // When there are no lines, the comparison is skipped and second_answer reports the missing
    // line.
    if (!lines.empty() && board.parse_uci(lines.front().pv.front().toStdString()) != stored)
        return "not the engine's best";
    return second_answer(lines);
}

bool gives_up_material(const chess::Board& board, const chess::Move& move) {
    // A negative static exchange result counts as giving material up.
    return chess::static_exchange(board, move) < 0;
}

}  // namespace puzzle_rules
