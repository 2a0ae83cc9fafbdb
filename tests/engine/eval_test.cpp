/*
 * Checks the whole evaluator from the outside: the exact trace text, exact zeros for material that
 * cannot win, the mop-up and bitbase totals, equal values for colour-mirrored positions under both
 * styles, square-table sums after a style change, and that kingless or impossible boards still
 * give bounded values. All tests share the global eval_style and the tables built from it. Any
 * test that switches style restores PESTO before it ends, because the fixture sets that style only
 * once per suite.
 */
#include "eval.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "common/standard_positions.h"
#include "eval_terms.h"
#include "kpk.h"
#include "position.h"
#include "position_helpers.h"
#include "pst.h"

namespace {

// Once per suite, the style is set before init_style_tables so the tables are built for PESTO.
// kpk_init fills the bitbase before any king-and-pawn position is evaluated.
class EvalTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        eval_style = EvalStyle::PESTO;
        init_style_tables();
        kpk_init();
    }
};

// The result of parse_fen is not checked here; each FEN given to trace is expected to parse.
std::string trace(const std::string& fen) {
    Position pos;
    parse_fen(pos, fen.c_str());
    return eval_trace_text(pos);
}

// The same position with colours exchanged and the board turned upside down.
std::string mirror_fen(const std::string& fen) {
    // Splits the FEN on single spaces. Each field, including the last one with no space after it,
    // becomes an entry in fields.
    std::vector<std::string> fields;
    size_t start = 0;
    while (start <= fen.size()) {
        const size_t end = fen.find(' ', start);
        fields.push_back(fen.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // Flips the case of letters only. Digits and '/' pass through std::toupper unchanged, so
    // counts of empty squares survive.
    auto swap_case = [](std::string s) {
        for (char& c : s) c = std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c);
        return s;
    };
    std::vector<std::string> ranks;
    // Each rank is inserted at the front, so the rank order reverses. For example, the White rank
    // "4K3", written last, comes first as "4k3".
    for (size_t s = 0, e; s <= fields[0].size(); s = e + 1) {
        e = fields[0].find('/', s);
        if (e == std::string::npos) e = fields[0].size();
        ranks.insert(ranks.begin(), swap_case(fields[0].substr(s, e - s)));
    }
    std::string out;
    for (size_t i = 0; i < ranks.size(); ++i) out += (i ? "/" : "") + ranks[i];
    // Flips the side to move. "b" becomes " w", and anything else, including a missing field,
    // becomes " b".
    out += fields.size() > 1 && fields[1] == "b" ? " w" : " b";
    std::string castle = fields.size() > 2 ? swap_case(fields[2]) : "-";
    std::string ordered;
    // After the swap, castling letters are put back in KQkq order. For example, "Kq" swaps to "kQ"
    // and is written as "Qk".
    for (char c : std::string("KQkq"))
        if (castle.find(c) != std::string::npos) ordered += c;
    out += " " + (ordered.empty() ? std::string("-") : ordered);
    std::string ep = fields.size() > 3 ? fields[3] : "-";
    // Mirrors the en passant rank: '3' maps to '1' + ('8' - '3') = '6', so e3 becomes e6.
    if (ep != "-") ep[1] = static_cast<char>('1' + ('8' - ep[1]));
    out += " " + ep;
    // Halfmove and fullmove counters are copied unchanged.
    for (size_t i = 4; i < fields.size(); ++i) out += " " + fields[i];
    return out;
}

// Every term is zero in the symmetric start position, so only the tempo of 20 for the side to move
// remains. The total is from the mover's view, so both sides to move give the same text.
TEST_F(EvalTest, TraceOfTheStartPositionShowsOnlyTheTempo) {
    const std::string expected =
        "=== Evaluation Trace ===\n"
        "Phase: 24/24\n"
        "Material+PST      MG:    +0  EG:    +0\n"
        "Pawns             MG:    +0  EG:    +0\n"
        "Mobility          MG:    +0  EG:    +0\n"
        "RooksW            MG:    +0  EG:    +0\n"
        "RooksB            MG:    +0  EG:    +0\n"
        "Threats           MG:    +0  EG:    +0\n"
        "BishopPair           +0\n"
        "KingSafety        W: 0  B: 0  net: +0\n"
        "---\n"
        "Total (side-to-move): +20 cp\n";
    EXPECT_EQ(trace(START_FEN), expected);
    EXPECT_EQ(trace("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"), expected);
}

// With one rook the phase is 2/24. The 10622 total is far above the sum of the listed terms,
// because the mop-up total replaces the normal sum. The net king-safety figure is Black's danger
// minus White's: 42 - 40 = +2.
TEST_F(EvalTest, TraceOfRookAgainstKingShowsTheTermsAndTheMopUpTotal) {
    EXPECT_EQ(trace("7k/8/8/8/8/8/8/R6K w - - 0 1"),
              "=== Evaluation Trace ===\n"
              "Phase: 2/24\n"
              "Material+PST      MG:  +458  EG:  +503\n"
              "Pawns             MG:    +0  EG:    +0\n"
              "Mobility          MG:   +58  EG:  +170\n"
              "RooksW            MG:   +47  EG:   +26\n"
              "RooksB            MG:    +0  EG:    +0\n"
              "Threats           MG:    +0  EG:    +0\n"
              "BishopPair           +0\n"
              "KingSafety        W: 40  B: 42  net: +2\n"
              "---\n"
              "Total (side-to-move): +10622 cp\n");
    // Bare kings: each king has three open shield files worth 20 each, giving 60 per side.
    EXPECT_EQ(trace("4k3/8/8/8/8/8/8/4K3 w - - 0 1"),
              "=== Evaluation Trace ===\n"
              "Phase: 0/24\n"
              "Material+PST      MG:    +0  EG:    +0\n"
              "Pawns             MG:    +0  EG:    +0\n"
              "Mobility          MG:    +0  EG:    +0\n"
              "RooksW            MG:    +0  EG:    +0\n"
              "RooksB            MG:    +0  EG:    +0\n"
              "Threats           MG:    +0  EG:    +0\n"
              "BishopPair           +0\n"
              "KingSafety        W: 60  B: 60  net: +0\n"
              "---\n"
              "Total (side-to-move): +0 cp\n");
}

TEST_F(EvalTest, RookSeventhAndBishopPairShowInTheTrace) {
    // White: rook on the seventh with the king on the eighth, both bishops; Black: a rook on a half-open file.
    const std::string text = trace("4k3/R7/8/8/8/2B5/1P6/1rB1K3 w - - 0 1");
    // 74/59 is the open-file score (47/26) plus the seventh-rank score (27/33).
    EXPECT_NE(text.find("RooksW            MG:   +74  EG:   +59\n"), std::string::npos) << text;
    // Black's half-open rook is 20/13 for Black, so it shows negated from White's view.
    EXPECT_NE(text.find("RooksB            MG:   -20  EG:   -13\n"), std::string::npos) << text;
    EXPECT_NE(text.find("BishopPair          +22\n"), std::string::npos) << text;
}

TEST_F(EvalTest, MaterialThatCannotWinIsExactlyDrawn) {
    const char* const fens[] = {
        "4k3/8/8/8/8/8/8/4K3 w - - 0 1",   "4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", "4k3/8/8/8/8/8/8/2B1K3 w - - 0 1",
        "4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1", "1n2k1n1/8/8/8/8/8/8/4K3 w - - 0 1",
        "4kb2/8/8/8/8/8/8/2B1K3 w - - 0 1",  // bishops on the same colour
        "4k3/8/8/8/8/8/8/3nK3 w - - 0 1",
    };
    // Each FEN is checked with both sides to move. Only the first " w " is replaced, and every
    // listed FEN has one.
    for (const char* fen : fens) {
        for (const char* side : {" w ", " b "}) {
            std::string f = fen;
            f.replace(f.find(" w "), 3, side);
            EXPECT_EQ(evaluate(position_from(f)), 0) << f;
        }
    }
}

TEST_F(EvalTest, TotalsOfSpecialMaterial) {
    struct Case { const char* fen; int total; };
    // Only the mop-up totals change sign with the side to move. The opposite-bishop case gives 1
    // for either mover.
    const Case cases[] = {
        {"2b1k3/8/8/8/8/8/8/2B1K3 w - - 0 1", 1},  // opposite bishops: pawnless scale 16 of the tempo
        {"2b1k3/8/8/8/8/8/8/2B1K3 b - - 0 1", 1},
        {"7k/8/8/8/8/8/8/R6K w - - 0 1", 10622},  // mop-up: edge 100, king distance 7
        {"7k/8/8/8/8/8/8/R6K b - - 0 1", -10622},
        {"k7/8/1K6/8/8/8/8/7R w - - 0 1", 10712},
        {"4Q3/8/8/8/8/8/8/k6K w - - 0 1", 11046},
    };
    for (const Case& c : cases) EXPECT_EQ(evaluate(position_from(c.fen)), c.total) << c.fen;
    // Two queens make phase 8: the normal path, far below the mop-up values.
    const int kqqk = evaluate(position_from("4k3/8/8/8/8/8/8/2QQK3 w - - 0 1"));
    EXPECT_GT(kqqk, 1000);
    EXPECT_LT(kqqk, 10000);
}

// Only the centre case is pinned exactly. The other cases are only ordered: a cornered bare king
// and closer kings both raise the score.
TEST_F(EvalTest, MopUpGrowsAsTheBareKingNearsTheCornerAndTheKingsApproach) {
    // Kings two squares apart, the bare king in the centre, on the edge, in the corner.
    const int centre = evaluate(position_from("8/8/8/8/3k4/8/3K4/R7 w - - 0 1"));
    const int edge = evaluate(position_from("8/8/8/8/5K1k/8/8/R7 w - - 0 1"));
    const int corner = evaluate(position_from("7k/5K2/8/8/8/8/8/R7 w - - 0 1"));
    const int apart = evaluate(position_from("7k/8/8/7K/8/8/8/R7 w - - 0 1"));
    EXPECT_EQ(centre, 10000 + 512 + 20 + 100);
    EXPECT_LT(centre, edge);
    EXPECT_LT(edge, corner);
    EXPECT_LT(apart, corner);
}

// Won positions only need a positive score, but drawn positions, including stalemate, must
// evaluate to exactly 0.
TEST_F(EvalTest, KingAndPawnAgainstKingFollowsTheBitbase) {
    struct Case { const char* fen; bool won; };
    const Case cases[] = {
        {"2k5/2P5/2K5/8/8/8/8/8 b - - 0 1", false},  // stalemate
        {"3k4/8/8/8/8/8/3P4/3K4 b - - 0 1", false},
        {"3k4/8/8/8/8/8/3P4/3K4 w - - 0 1", true},
        {"3k4/3p4/8/8/8/8/8/3K4 w - - 0 1", false},
        {"3k4/3p4/8/8/8/8/8/3K4 b - - 0 1", true},
        {"4k3/8/8/8/8/8/4P3/4K3 b - - 0 1", false},  // e-file: mirrored onto the d-file
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", true},
    };
    for (const Case& c : cases) {
        const int v = evaluate(position_from(c.fen));
        if (c.won) {
            EXPECT_GT(v, 0) << c.fen;
        } else {
            EXPECT_EQ(v, 0) << c.fen;
        }
    }
}

// A position and its mirror must score the same from the mover's view, under each style. The
// tables are rebuilt after every style change.
TEST_F(EvalTest, ColourMirrorGivesTheSameValue) {
    const char* const fens[] = {
        "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
        test_positions::KIWIPETE,
        test_positions::POSITION_3,
        test_positions::POSITION_4,
        test_positions::POSITION_5,
        test_positions::POSITION_6,
        "8/8/4k3/8/2KP4/8/8/8 w - - 0 1",
        "8/8/8/3k4/8/8/4P3/2BK4 b - - 0 1",
        "6k1/5ppp/8/8/8/8/r4PPP/1R4K1 w - - 0 1",
        "8/8/8/2b5/8/4k3/1B6/1N2K3 w - - 0 1",
        "8/P6k/8/8/8/8/7r/R5K1 w - - 0 1",
        // Two black queens: only the one on b3 has a safe check on the first rank.
        "qn4k1/pp6/8/8/8/1q6/6PP/7K w - - 0 1",
    };
    for (EvalStyle style : {EvalStyle::PESTO, EvalStyle::LINEAR}) {
        eval_style = style;
        init_style_tables();
        for (const char* fen : fens) {
            const std::string mirrored = mirror_fen(fen);
            EXPECT_EQ(evaluate(position_from(fen)), evaluate(position_from(mirrored))) << fen << " vs " << mirrored;
        }
    }
    // Restores the suite's style so later tests see PESTO tables.
    eval_style = EvalStyle::PESTO;
    init_style_tables();
}

// psqt is summed when a position is set up. So after a style change, a fresh position is needed to
// pick up the new tables, which is why before and after are built separately. A lone rook against
// a king sums the same in both styles.
TEST_F(EvalTest, MaterialAndSquareSumFollowsTheStyleAfterANewSetUp) {
    struct Case { const char* fen; int pesto_mg, pesto_eg, linear_mg, linear_eg; };
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1 1", 36, 47, 28, 18},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 32, -20, -3, -34},
        {"4Q3/8/8/8/8/8/8/k6K w - - 0 1", 1163, 939, 1131, 965},
        {"7k/8/8/8/8/8/8/R6K w - - 0 1", 458, 503, 458, 503},
    };
    for (const Case& c : cases) {
        eval_style = EvalStyle::PESTO;
        init_style_tables();
        const Position before = position_from(c.fen);
        EXPECT_EQ(mg_value(before.psqt), c.pesto_mg) << c.fen;
        EXPECT_EQ(eg_value(before.psqt), c.pesto_eg) << c.fen;
        eval_style = EvalStyle::LINEAR;
        init_style_tables();
        const Position after = position_from(c.fen);
        EXPECT_EQ(mg_value(after.psqt), c.linear_mg) << c.fen;
        EXPECT_EQ(eg_value(after.psqt), c.linear_eg) << c.fen;
    }
    eval_style = EvalStyle::PESTO;
    init_style_tables();
}

// Set-up refuses or cleans such positions, so they are made here by hand.
void remove_piece(Position& pos, int sq) {
    const int piece = pos.board[sq];
    if (piece == EMPTY) return;
    pos.board[sq] = EMPTY;
    pos.bb[piece] &= ~square_bb(sq);
    pos.occ[piece_color(piece)] &= ~square_bb(sq);
    pos.all &= ~square_bb(sq);
    pos.psqt -= pst[piece][sq];
}
// Removing the occupant first clears its bitboards and its square-table value before the new piece
// overwrites the board entry.
void put_piece_by_hand(Position& pos, int piece, int sq) {
    remove_piece(pos, sq);
    pos.board[sq] = piece;
    pos.bb[piece] |= square_bb(sq);
    pos.occ[piece_color(piece)] |= square_bb(sq);
    pos.all |= square_bb(sq);
    pos.psqt += pst[piece][sq];
}

// The value must lie strictly within ±32000, and the trace must still reach its total line.
void expect_sane(const Position& pos, const std::string& what) {
    const int v = evaluate(pos);
    EXPECT_LT(v, 32000) << what;
    EXPECT_GT(v, -32000) << what;
    const std::string text = eval_trace_text(pos);
    EXPECT_NE(text.find("Total (side-to-move): "), std::string::npos) << what;
}

TEST_F(EvalTest, PositionsWithoutAKingEvaluateSafely) {
    struct Case { const char* fen; int without; };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", WHITE},  // king and pawn against king
        {"4k3/8/8/8/8/8/4P3/4K3 b - - 0 1", BLACK},
        {"7k/8/8/8/8/8/8/R6K w - - 0 1", BLACK},      // mop-up material
        {"8/8/8/3k4/8/8/8/2BNK3 w - - 0 1", BLACK},   // bishop and knight
        {"8/P6k/8/8/8/8/7r/R5K1 w - - 0 1", WHITE},   // rook endings
        {"3K4/4P3/6k1/8/8/8/r7/7R w - - 0 1", BLACK},
        {"k7/8/8/8/8/8/P7/2B1K3 w - - 0 1", BLACK},   // wrong rook pawn
        {"k7/8/8/4P3/8/8/8/K7 w - - 0 1", BLACK},     // passed pawn against a bare king
        {START_FEN, WHITE},
    };
    for (const Case& c : cases) {
        Position pos;
        ASSERT_TRUE(parse_fen(pos, c.fen)) << c.fen;
        // lsb of the king bitboard gives the king's square. parse_fen is asserted first, so that
        // bitboard is filled.
        remove_piece(pos, lsb(pos.bb[make_piece(c.without, KING)]));
        expect_sane(pos, c.fen);
        // A side without a king must have zero king danger.
        EXPECT_EQ(king_danger(pos, c.without), 0) << c.fen;
    }
    // Set-up accepts a board where neither side has a king.
    for (const char* fen : {"8/8/8/3p4/8/8/PP6/R7 w - - 0 1", "8/8/8/8/8/8/P7/8 b - - 0 1", "7q/8/8/8/8/8/8/R7 w - - 0 1"}) {
        Position pos;
        parse_fen(pos, fen);
        expect_sane(pos, fen);
    }
    Position empty;
    parse_fen(empty, "8/8/8/8/8/8/8/8 w - - 0 1");
    expect_sane(empty, "empty board");
    // With no pieces at all, the evaluation must be exactly 0.
    EXPECT_EQ(evaluate(empty), 0);
}

TEST_F(EvalTest, ImpossibleMaterialEvaluatesSafely) {
    Position pawns;
    parse_fen(pawns, "4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    // For each file, Black and White pawns are added on the first and last ranks, except on file 4
    // where the kings stand on e1 and e8. White pawns are also added on ranks 2 and 3.
    for (int file = 0; file < 8; ++file) {
        if (file != 4) {
            put_piece_by_hand(pawns, make_piece(WHITE, PAWN), 56 + file);  // on the last rank
            put_piece_by_hand(pawns, make_piece(BLACK, PAWN), file);        // on the first rank
        }
        put_piece_by_hand(pawns, make_piece(WHITE, PAWN), 8 + file);
        put_piece_by_hand(pawns, make_piece(WHITE, PAWN), 16 + file);  // sixteen pawns
    }
    expect_sane(pawns, "pawns on every rank");
    Position queens;
    parse_fen(queens, "4k3/8/8/8/8/8/8/4K3 b - - 0 1");
    // Squares 8–23 get 16 Black queens and squares 24–47 get 24 White queens, 40 in all. The phase
    // must still come out at 24, which is the maximum the start position shows.
    for (int sq = 8; sq < 48; ++sq) put_piece_by_hand(queens, make_piece(sq < 24 ? BLACK : WHITE, QUEEN), sq);
    expect_sane(queens, "forty queens");
    EXPECT_EQ(game_phase(queens), 24);
}
}  // namespace
