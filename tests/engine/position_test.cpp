/*
 * Checks the position core: Zobrist keys against fixed reference values and against direct FEN
 * set-up, make and unmake over perft trees with every incremental field recomputed from scratch,
 * parsing of malformed FEN text, undo-stack compaction, and move and board text. Helpers set up
 * from FEN, play UCI move strings by matching them against the legal list, and compare state byte
 * by byte up to the undo stack. The make/unmake test fills the piece-square table with random
 * scores and sets every entry back to zero when done.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "common/standard_positions.h"
#include "movegen.h"
#include "position.h"
#include "perft.h"
#include "pst.h"

namespace {

using namespace test_positions;

// Formats the key as exactly 16 lowercase, zero-padded hex digits; the 17th byte holds the
// terminator, so reference keys compare as plain text.
std::string hex_key(U64 key) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(key));
    return buf;
}

// The parse_fen result is ignored here; the tests that care about it call parse_fen directly.
Position setup(const std::string& fen) {
    Position pos;
    parse_fen(pos, fen);
    return pos;
}

// Plays UCI move texts by matching them against the legal list.
void play(Position& pos, const std::string& moves) {
    // Tokens are split on single spaces, and an empty string plays nothing. Stepping past the last
    // token's end makes at exceed the size, which ends the loop.
    std::size_t at = 0;
    while (at < moves.size()) {
        std::size_t end = moves.find(' ', at);
        if (end == std::string::npos) end = moves.size();
        const std::string token = moves.substr(at, end - at);
        MoveList list;
        gen_legal_moves(pos, list);
        bool found = false;
        for (int i = 0; i < list.count && !found; ++i)
            if (token == move_to_uci(list.moves[i]).str()) {
                make_move(pos, list.moves[i]);
                found = true;
            }
        // An unknown token is a fatal failure that returns from play only, so the calling test
        // carries on with a partly played position.
        ASSERT_TRUE(found) << token;
        at = end + 1;
    }
}

struct KeyCase {
    const char* fen;
    const char* moves;
    const char* key;
    // When set, every state field of the played position must equal that of this FEN set up
    // directly.
    const char* fen_after;  // the same position set up directly, or null
};

// The knight round trip lands back on the start key, while the rook round trip h1g1 and g1h1 loses
// both king-side rights and gives a different key, as its FEN with "Qq" and a halfmove count of 6
// shows.
const KeyCase KEY_CASES[] = {
    {START_FEN, "", "e2adaad23b96d882", nullptr},
    {START_FEN, "e2e4", "9920ca2c579d60a6", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"},
    {START_FEN, "e2e4 e7e5", "6ec82ba2177183b1", "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2"},
    {START_FEN, "e2e4 e7e5 e1e2", "6ca51b45ae68a050", "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPPKPPP/RNBQ1BNR b kq - 1 2"},
    {START_FEN, "g1f3 g8f6 f3g1 f6g8", "e2adaad23b96d882", nullptr},
    {START_FEN, "e2e4 d7d5 e4e5 f7f5 e5f6", "b43047759508d343", "rnbqkbnr/ppp1p1pp/5P2/3p4/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 3"},
    {START_FEN, "g1f3 g8f6 h1g1 h8g8 g1h1 g8h8", "0f761e7a282acdf7", "rnbqkb1r/pppppppp/5n2/8/8/5N2/PPPPPPPP/RNBQKB1R w Qq - 6 4"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "31880653b71e6be1", "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 1 1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1 e8c8", "ce18ecebe5e5bb94", "2kr3r/8/8/8/8/8/8/R4RK1 w - - 2 2"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1a8", "30984cb3eba88213", "R3k2r/8/8/8/8/8/8/4K2R b Kk - 0 1"},
    {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "", "9fe34f84a05a34ab", nullptr},
    {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q", "354c2de870cf968f", "1Q2k3/8/8/8/8/8/8/4K3 b - - 0 1"},
    {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8n", "90d83a1756a573a6", nullptr},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "", "cb9532f390590afc", nullptr},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", "", "0a318cb86f307d70", nullptr},
    {"4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1", "", "94a0c6b7a45160e7", nullptr},
    {"4k3/8/8/8/4P3/8/8/4K3 b - - 0 1", "", "0ae8e2bb1142a49a", nullptr},
    {"4k3/8/8/3PpP2/8/8/8/4K3 w - e6 0 2", "", "1f16a3312880dc74", nullptr},
    {"", "", "5f998ed742965dbe", nullptr},
    {KIWIPETE, "", "d9aac7c03bd4bd54", nullptr},
    {POSITION_3, "", "8b7134ee7409183a", nullptr},
    {POSITION_4, "", "ba6f293ab041f2ce", nullptr},
    {POSITION_5, "", "5c6b034437edea7c", nullptr},
    {POSITION_6_BLACK_A3, "", "98de3afe338159e8", nullptr},
};

TEST(PositionKeys, MatchReferenceValuesAndDirectSetUp) {
    for (const KeyCase& c : KEY_CASES) {
        Position pos = setup(c.fen);
        play(pos, c.moves);
        EXPECT_EQ(hex_key(pos.key), c.key) << c.fen << " moves " << c.moves;
        // Beyond the key, the direct set-up must match the pawn key, the board array, the castling
        // rights, the en passant square and both move counters.
        if (c.fen_after) {
            const Position direct = setup(c.fen_after);
            EXPECT_EQ(direct.key, pos.key) << c.fen_after;
            EXPECT_EQ(direct.pawn_key, pos.pawn_key) << c.fen_after;
            EXPECT_EQ(0, std::memcmp(direct.board, pos.board, sizeof pos.board)) << c.fen_after;
            EXPECT_EQ(direct.castle, pos.castle);
            EXPECT_EQ(direct.ep, pos.ep);
            EXPECT_EQ(direct.halfmove, pos.halfmove);
            EXPECT_EQ(direct.fullmove, pos.fullmove);
        }
    }
}

TEST(PositionKeys, FirstGeneratorOutputsAreReproducible) {
    const U64 first = zobrist_piece[0][0], side = zobrist_side;
    // Running init_zobrist again must reproduce the same table, so the keys depend on nothing but
    // the fixed seed.
    init_zobrist();
    EXPECT_EQ(first, zobrist_piece[0][0]);
    EXPECT_EQ(side, zobrist_side);
    // One xorshift step from the seed.
    U64 s = 0x246c7b3a9e5f1d28ULL;
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    // The first table entry is exactly one xorshift step with shifts 13, 7 and 17 from the seed.
    EXPECT_EQ(s, first);
}

// Every field outside the undo stack, which make/unmake must restore exactly.
void expect_same_state(const Position& a, const Position& b) {
    // The comparison covers the bytes before the undo field, so it relies on every other state
    // field lying ahead of undo in Position.
    EXPECT_EQ(0, std::memcmp(&a, &b, offsetof(Position, undo)));
}

// Checks that the twelve piece bitboards are pairwise disjoint, that their union per colour and
// overall matches the cached occupancy, and that the board array agrees with them. The keys and
// the piece-square score must also equal fresh recomputations.
void expect_consistent(const Position& pos) {
    Bitboard occ[2] = {0, 0};
    for (int piece = 0; piece < 12; ++piece) {
        for (int other = piece + 1; other < 12; ++other) ASSERT_EQ(0u, pos.bb[piece] & pos.bb[other]);
        occ[piece_color(piece)] |= pos.bb[piece];
    }
    ASSERT_EQ(occ[WHITE], pos.occ[WHITE]);
    ASSERT_EQ(occ[BLACK], pos.occ[BLACK]);
    ASSERT_EQ(occ[WHITE] | occ[BLACK], pos.all);
    for (int sq = 0; sq < 64; ++sq) {
        const int piece = pos.board[sq];
        // An empty square must be absent from the overall occupancy, and an occupied one must be
        // set in the bitboard of the piece the board array names.
        if (piece == EMPTY)
            ASSERT_FALSE(pos.all & square_bb(sq));
        else
            ASSERT_TRUE(pos.bb[piece] & square_bb(sq));
    }
    ASSERT_EQ(compute_key(pos), pos.key);
    ASSERT_EQ(compute_pawn_key(pos), pos.pawn_key);
    ASSERT_EQ(compute_psqt(pos), pos.psqt);
}

void walk(Position& pos, int depth) {
    expect_consistent(pos);
    // Fatal assertions in a helper return only from that helper, so the recursion checks
    // HasFatalFailure to stop the whole walk early.
    if (depth == 0 || ::testing::Test::HasFatalFailure()) return;
    Move moves[MAX_MOVES];
    const Move* end = gen_pseudo_legal(pos, moves);
    // The king-safety data is computed once, before any move is made, and reused for every move of
    // this node.
    const KingSafety safety = king_safety(pos);
    for (const Move* m = moves; m != end; ++m) {
        const Position before = pos;
        make_move(pos, *m);
        const bool legal = mover_king_safe(pos);
        // Legality is answered three ways: by making the move and testing the mover's king, and by
        // both leaves_king_safe overloads on the position before the move; all three must agree.
        ASSERT_EQ(legal, leaves_king_safe(before, *m)) << move_to_uci(*m).c_str();
        ASSERT_EQ(legal, leaves_king_safe(before, safety, *m)) << move_to_uci(*m).c_str();
        // Only legal moves are descended into, but every pseudo-legal move must unmake back to the
        // exact earlier state.
        if (legal) walk(pos, depth - 1);
        unmake_move(pos, *m);
        expect_same_state(before, pos);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

TEST(PositionMakeUnmake, KeepsEveryInvariantOverPerftTrees) {
    // A random table, so that a missed score update shows.
    std::mt19937 rng(7);
    for (auto& piece : pst)
        for (PackedScore& v : piece) v = make_score(static_cast<int>(rng() % 2001) - 1000, static_cast<int>(rng() % 2001) - 1000);
    const char* fens[] = {
        START_FEN,
        KIWIPETE,
        POSITION_3,
        POSITION_4,
        POSITION_5,
        POSITION_6_BLACK_A3,
        "4k3/8/8/3PpP2/8/8/8/4K3 w - e6 0 2",
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        Position pos = setup(fen);
        walk(pos, 3);
        if (HasFatalFailure()) break;
    }
    // Every entry is set back to zero so the random scores do not carry into later tests.
    for (auto& piece : pst)
        for (PackedScore& v : piece) v = 0;
}

TEST(PositionMakeUnmake, RecordsWhatEachMoveChanges) {
    Position pos = setup(START_FEN);
    play(pos, "e2e4");
    // Square 20 is e3, the square passed over by the double step; the single knight move after it
    // clears it again.
    EXPECT_EQ(20, pos.ep);
    EXPECT_EQ(1, pos.hist);
    play(pos, "g8f6");
    EXPECT_EQ(NO_SQUARE, pos.ep);

    pos = setup("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    play(pos, "e1f1");
    // A king move removes both white castling rights and leaves both black ones.
    EXPECT_EQ(BLACK_OO | BLACK_OOO, pos.castle);
    pos = setup("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    play(pos, "h1h8");
    // h1h8 drops white's king-side right for the moved rook and black's king-side right for the
    // captured one, leaving only the two queen-side rights.
    EXPECT_EQ(WHITE_OOO | BLACK_OOO, pos.castle);
    // The undo record stores the captured piece's type, not the coloured piece.
    EXPECT_EQ(ROOK, pos.undo[0].captured);
    pos = setup("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    play(pos, "e1g1");
    // King-side castling moves the rook from h1 (7) to f1 (5).
    EXPECT_EQ(make_piece(WHITE, ROOK), pos.board[5]);
    EXPECT_EQ(EMPTY, pos.board[7]);

    pos = setup("1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1");
    const Position before = pos;
    // From 48 to 57 is a7 to b8, capturing the knight and promoting to a queen.
    const Move promo_capture = make_move_code(48, 57, PROMO_CAP_Q);
    make_move(pos, promo_capture);
    EXPECT_EQ(make_piece(WHITE, QUEEN), pos.board[57]);
    EXPECT_EQ(KNIGHT, pos.undo[0].captured);
    unmake_move(pos, promo_capture);
    expect_same_state(before, pos);
}

struct FenCase {
    const char* name;
    const char* fen;
    int result;
    int castle;
    int ep;
    // result is what parse_fen returns; castle and ep are the values it leaves in the position.
    int pieces;  // men on the board after set-up
};

// Malformed FENs are cut short, cleaned or refused; nothing reaches the board
// that could make a later move read or write outside it.
const FenCase FEN_CASES[] = {
    {"start", START_FEN, 1, 15, NO_SQUARE, 32},
    {"placement only", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", 1, 0, NO_SQUARE, 32},
    {"castling without rook", "4k3/8/8/8/8/8/8/4K3 w K - 0 1", 1, 0, NO_SQUARE, 2},
    {"castling with king moved", "r3k2r/8/8/8/8/8/8/R2K3R w KQkq - 0 1", 1, BLACK_OO | BLACK_OOO, NO_SQUARE, 6},
    {"ep without a pawn that stepped", "4k3/8/8/3P4/8/8/8/4K3 w - e6 0 1", 1, 0, NO_SQUARE, 3},
    {"ep on the wrong rank", "4k3/8/8/8/4P3/8/8/4K3 w - e3 0 1", 1, 0, NO_SQUARE, 3},
    {"ep off the board", "4k3/8/8/8/8/8/8/4K3 w - z9 0 1", 1, 0, NO_SQUARE, 2},
    {"ep kept after a double step", "4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1", 1, 0, 20, 3},
    {"nine files", "ppppppppp/8/8/8/8/8/8/4K2k w - - 0 1", 0, 0, NO_SQUARE, 0},
    {"ten ranks", "8/8/8/8/8/8/8/8/8/8 w - - 0 1", 0, 0, NO_SQUARE, 0},
    {"digit nine", "4k3/9/8/8/8/8/8/4K3 w - - 0 1", 0, 0, NO_SQUARE, 0},
    {"bad letter keeps what was read", "4k3/8/8/8/8/8/8/4KX2 w - - 0 1", 0, 0, NO_SQUARE, 2},
    {"one king missing", "4k3/8/8/8/8/8/8/8 w - - 0 1", 0, 0, NO_SQUARE, 0},
    {"two white kings", "4k3/8/8/8/8/8/8/3KK3 w - - 0 1", 0, 0, NO_SQUARE, 0},
    {"no kings at all", "8/8/8/8/8/8/8/R7 w - - 0 1", 1, 0, NO_SQUARE, 1},
    {"pawns on the edge ranks", "P3k3/8/8/8/8/8/8/4K2p w - - 0 1", 1, 0, NO_SQUARE, 2},
    {"side not to move in check", "4k3/8/8/8/8/8/8/4R1K1 w - - 0 1", 0, 0, NO_SQUARE, 0},
    {"more queens than moves fit", "QQQQQQQQ/QQQQQQQQ/QQQ5/8/8/8/8/k1K5 w - - 0 1", 0, 0, NO_SQUARE, 0},
};

// Every case, refused ones included, must leave a position that passes the consistency check, and
// perft to depth 2 is run on each to exercise move generation on it. Refused text leaves an empty
// board, except the bad letter, which keeps the two kings read before it; 15 in the start row
// means all four castling rights.
TEST(PositionFen, MalformedTextIsCutCleanedOrRefused) {
    for (const FenCase& c : FEN_CASES) {
        SCOPED_TRACE(c.name);
        Position pos;
        EXPECT_EQ(c.result, parse_fen(pos, c.fen));
        EXPECT_EQ(c.castle, pos.castle);
        EXPECT_EQ(c.ep, pos.ep);
        EXPECT_EQ(c.pieces, popcount(pos.all));
        expect_consistent(pos);
        EXPECT_GE(perft(pos, 2), 0u);
    }
}

TEST(PositionFen, MissingFieldsTakeDefaults) {
    Position pos = setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -");
    // The missing halfmove and fullmove fields default to 0 and 1.
    EXPECT_EQ(BLACK, pos.side);
    EXPECT_EQ(0, pos.halfmove);
    EXPECT_EQ(1, pos.fullmove);
    // Text after the last field is ignored.
    pos = setup("4k3/8/8/8/8/8/8/4K3 w - - 17 42 anything after");
    EXPECT_EQ(17, pos.halfmove);
    EXPECT_EQ(42, pos.fullmove);
    Position failed;
    // A refused FEN leaves white to move, both counters at 0 and a key that still matches a
    // recomputation.
    EXPECT_EQ(0, parse_fen(failed, "4k3/8/8/8/8/8/8/4KX2 b KQ - 5 9"));
    EXPECT_EQ(WHITE, failed.side);
    EXPECT_EQ(0, failed.halfmove);
    EXPECT_EQ(0, failed.fullmove);
    EXPECT_EQ(compute_key(failed), failed.key);
}

TEST(PositionUndo, CompactionKeepsTheNewestRecords) {
    Position pos = setup(START_FEN);
    // Fifty rounds of the four-ply knight shuffle fill 200 undo records.
    for (int i = 0; i < 50; ++i) play(pos, "g1f3 g8f6 f3g1 f6g8");
    ASSERT_EQ(200, pos.hist);
    const UndoRecord newest = pos.undo[199];
    // Keeping the newest 100 moves record 199 down to slot 99.
    compact_undo(pos, 100);
    EXPECT_EQ(100, pos.hist);
    EXPECT_EQ(0, std::memcmp(&newest, &pos.undo[99], sizeof newest));
    // Slot 96 holds the key from four plies back, which is the current position again, so
    // repetition lookups still work after compaction.
    EXPECT_EQ(pos.key, pos.undo[96].key);  // four plies back: the same position
    // Asking to keep 150 when only 100 exist leaves the stack as it is.
    compact_undo(pos, 150);
    EXPECT_EQ(100, pos.hist);
}

TEST(PositionText, MoveTextAndDiagram) {
    // Promotions append the lowercase piece letter, and both NO_MOVE and NULL_MOVE print as
    // "0000".
    EXPECT_STREQ("e7e8n", move_to_uci(make_move_code(52, 60, PROMO_N)).c_str());
    EXPECT_STREQ("a7b8q", move_to_uci(make_move_code(48, 57, PROMO_CAP_Q)).c_str());
    EXPECT_STREQ("e1g1", move_to_uci(make_move_code(4, 6, KING_CASTLE)).c_str());
    EXPECT_STREQ("0000", move_to_uci(NO_MOVE).c_str());
    EXPECT_STREQ("0000", move_to_uci(NULL_MOVE).c_str());

    const std::string border = "  +---+---+---+---+---+---+---+---+\n";
    std::string expected = "\n" + border;
    const char* rows[] = {"8 | r | n | b | q | k | b | n | r |", "7 | p | p | p | p | p | p | p | p |",
                          "6 | . | . | . | . | . | . | . | . |", "5 | . | . | . | . | . | . | . | . |",
                          "4 | . | . | . | . | . | . | . | . |", "3 | . | . | . | . | . | . | . | . |",
                          "2 | P | P | P | P | P | P | P | P |", "1 | R | N | B | Q | K | B | N | R |"};
    for (const char* row : rows) expected += std::string(row) + "\n" + border;
    // The diagram lists rank 8 first, then side to move, castling, the 50-move count and the key;
    // it has no EP line when no en passant square is set.
    expected += "    a   b   c   d   e   f   g   h\n\nSide: white\nCastling: KQkq\n50-move: 0, Hash: e2adaad23b96d882\n";
    EXPECT_EQ(expected, board_text(setup(START_FEN)));

    const std::string after = board_text(setup("4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1"));
    // With no rights the castling line is left empty, and the en passant square gets its own line
    // before the 50-move count.
    EXPECT_NE(std::string::npos, after.find("\nSide: black\nCastling: \nEP square: e3\n50-move: 0, Hash: 94a0c6b7a45160e7\n"));
}

}  // namespace
