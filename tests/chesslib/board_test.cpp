// FEN reading and writing, validity, move legality, make/undo and the game-end tests.
#include "chesslib/board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <stdexcept>

namespace {

using chess::Board;
using chess::Color;
using chess::Move;

// Parses with a non-fatal failure on refusal, so one bad FEN in a table is reported with its
// reason and the loop goes on with a default Board instead of stopping the test.
Board fen(const char* text) {
    std::string error;
    auto b = Board::from_fen(text, &error);
    if (!b) ADD_FAILURE() << "FEN refused: " << text << " (" << error << ")";
    return b ? *b : Board();
}

// Checks syntax only, so these moves may be illegal on the board; legality is left to push, which
// the Moves tests expect to throw.
Move uci(const char* text) { return *Move::from_uci(text); }

// Missing fields take the defaults "w - - 0 1", and runs of spaces around or between fields are
// dropped, as the second trace shows: "b  -  -  7  40" is written back as "b - - 7 40".
TEST(Fen, StartPositionRoundTripsAndDefaultsFillMissingFields) {
    Board start;
    EXPECT_EQ(start.fen(), chess::STARTING_FEN);
    EXPECT_TRUE(start.root_is_standard());
    EXPECT_EQ(fen("8/8/8/8/8/8/8/K6k").fen(), "8/8/8/8/8/8/8/K6k w - - 0 1");
    EXPECT_EQ(fen("  8/8/8/8/8/8/8/K6k   b  -  -  7  40 ").fen(), "8/8/8/8/8/8/8/K6k b - - 7 40");
}

// The messages are compared word for word, so any change to the wording in from_fen must be made
// here too. The last move-number case checks that a value as large as 2147483647 is refused by the
// 1 to 1000000 range rather than read.
TEST(Fen, MalformedTextIsRefusedWithAReason) {
    struct Case {
        const char* fen;
        const char* error;
    };
    const Case cases[] = {
        {"", "empty FEN"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP", "only 7 ranks"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8", "more than 8 ranks"},
        {"rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", "rank 7 has more than 8 squares"},
        {"rnbqkbnr/ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", "rank 7 has 7 squares"},
        {"rnbqkbnr/pppppppp/8/8/4X3/8/PPPPPPPP/RNBQKBNR w", "unexpected character 'X' in the placement"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x", "side to move must be 'w' or 'b'"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkx", "castling field must be '-' or letters from 'KQkq'"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KKq", "castling field must be '-' or letters from 'KQkq'"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e9", "en-passant field must be '-' or a square"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - -1 1", "half-move clock must be a number from 0 to 1000000"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 x", "move number must be a number from 1 to 1000000"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 2147483647", "move number must be a number from 1 to 1000000"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 extra", "more than six fields"},
    };
    // The error string is filled only when from_fen refuses, and each case expects a refusal.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(Board::from_fen(c.fen, &error)) << c.fen;
        EXPECT_EQ(error, c.error) << c.fen;
    }
}

// A right survives only if its king and rook stand on their home squares. In the second case the
// white king is on e1 with a rook on h1 (K), and the black king is on e8 with a rook on a8 (q),
// which gives "Kq". In the third case the white king stands on f1, so both white rights go.
TEST(Fen, CastlingRightsAreKeptOnlyWhereKingAndRookStandAtHome) {
    const std::pair<const char*, const char*> cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "KQkq"},
        {"r3k3/8/8/8/8/8/8/4K2R w KQkq - 0 1", "Kq"},
        {"r3k2r/8/8/8/8/8/8/R4K1R w KQkq - 0 1", "kq"},
        {"8/8/8/8/8/8/8/K6k w KQkq - 0 1", "-"},
    };
    for (const auto& [text, rights] : cases) EXPECT_EQ(fen(text).castling_fen(), rights) << text;

    // Removing the h1 rook drops K at once. Later attempts to set the rights are checked against
    // the board: "KQx" is refused whole, and in "KQkq" the K is silently dropped again.
    Board b = fen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    b.remove_piece_at(*chess::parse_square("h1"));
    EXPECT_EQ(b.castling_fen(), "Qkq");
    EXPECT_FALSE(b.set_castling_fen("KQx"));
    EXPECT_TRUE(b.set_castling_fen("KQkq"));
    EXPECT_EQ(b.castling_fen(), "Qkq") << "a right the position cannot have is dropped";
}

// The default writing rule gives the en-passant square only when a legal capture exists,
// EpField::Always writes whatever is stored, and EpField::Adjacent writes it whenever an enemy
// pawn stands beside the pushed pawn.
TEST(Fen, EnPassantFieldFollowsTheStatedRule) {
    // After 1.e4 no black pawn can take: the square is stored but not written by default.
    Board b;
    b.push(uci("e2e4"));
    EXPECT_EQ(b.fen(), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    EXPECT_EQ(b.fen(chess::EpField::Always), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    EXPECT_EQ(b.ep_square(), *chess::parse_square("e3"));
    EXPECT_FALSE(b.legal_ep_square());

    // A capture that exists: written.
    Board c = fen("4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1");
    c.push(uci("e2e4"));
    EXPECT_EQ(c.fen(), "4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1");

    // A capture that is adjacent but pinned: only the Adjacent rule writes it.
    Board d = fen("8/8/8/8/k2p3R/8/4P3/4K3 w - - 0 1");
    d.push(uci("e2e4"));
    EXPECT_EQ(d.fen(), "8/8/8/8/k2pP2R/8/8/4K3 b - - 0 1");
    EXPECT_EQ(d.fen(chess::EpField::Adjacent), "8/8/8/8/k2pP2R/8/8/4K3 b - e3 0 1");
}

// Several faults are joined with ", " in status_text, as the empty board shows. Two knights
// checking at once cannot arise from one move, hence "impossible check". A bishop and a rook
// giving check together can arise by discovery, so that case is valid. is_valid must agree with
// "valid".
TEST(Validity, StatusNamesWhatIsWrong) {
    struct Case {
        const char* fen;
        const char* status;
    };
    const Case cases[] = {
        {chess::STARTING_FEN, "valid"},
        {"8/8/8/8/8/8/8/7k w - - 0 1", "no white king"},
        {"8/8/8/8/8/8/8/K7 w - - 0 1", "no black king"},
        {"8/8/8/8/8/8/8/8 w - - 0 1", "no white king, no black king"},
        {"k7/8/8/8/8/8/8/KK6 w - - 0 1", "too many kings"},
        {"k7/8/8/8/8/8/8/K6P w - - 0 1", "pawns on back rank"},
        {"k7/pppppppp/p7/8/8/8/8/K7 w - - 0 1", "too many black pawns"},
        {"k6R/8/8/8/8/8/8/K7 w - - 0 1", "opposite side in check"},
        {"4k3/8/8/8/8/8/8/4K3 w - e6 0 1", "invalid en-passant square"},
        {"4k3/8/8/8/8/5n2/2n5/4K3 w - - 0 1", "impossible check"},
        {"4k3/8/8/8/8/5n2/2n5/r3K3 w - - 0 1", "too many checkers"},
        {"4k3/8/8/8/1b6/8/8/r3K3 w - - 0 1", "valid"}, // double check by two line pieces
    };
    for (const auto& c : cases) {
        Board b = fen(c.fen);
        EXPECT_EQ(chess::status_text(b.status()), c.status) << c.fen;
        EXPECT_EQ(b.is_valid(), std::string(c.status) == "valid") << c.fen;
    }
}

// Nothing here has an expected value beyond non-empty text. The test passes as long as every query
// returns without crashing or throwing, and the results themselves are discarded.
TEST(Validity, InvalidPositionsStaySafeToUse) {
    // No kings, crowded boards and pawns on back ranks: every query must work without harm.
    const char* positions[] = {
        "8/8/8/8/8/8/8/8 w - - 0 1",
        "QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/8/8/8/8 w - - 0 1",
        "PPPPPPPP/8/8/8/8/8/8/pppppppp b - - 0 1",
        "kkkk4/8/8/8/8/8/8/KKKK4 w - - 0 1",
        "k7/8/8/8/8/8/8/K6r w - - 0 1",
    };
    for (const char* text : positions) {
        Board b = fen(text);
        for (const Move& m : b.legal_moves()) {
            EXPECT_FALSE(b.san(m).empty());
            // Moves are played on a copy, so the board whose legal_moves are being iterated is
            // never changed.
            Board c = b;
            c.push(m);
            c.is_checkmate();
            c.pop();
        }
        b.is_game_over(true);
        b.is_insufficient_material();
        b.status();
        EXPECT_FALSE(b.fen().empty());
    }
}

// Sixteen plies give move number 9 with White to move. The half-move clock is 1 because the last
// move, e8g8, is a castle, not a pawn move or a capture. Popping every move must restore the start
// exactly, and one pop more throws out_of_range.
TEST(Moves, PushAndPopRestoreEverything) {
    Board b;
    // Checks, a capture of the queen, a promotion with capture, castling.
    for (const char* m : {"e2e4", "d7d5", "e4d5", "g8f6", "f1b5", "c7c6", "d5c6", "d8d2", "b1d2", "e7e5", "c6b7", "c8d7",
                          "b7a8q", "f8c5", "a2a3", "e8g8"})
        ASSERT_NO_THROW(b.push(uci(m))) << m;
    EXPECT_EQ(b.fen(), "Qn3rk1/p2b1ppp/5n2/1Bb1p3/8/P7/1PPN1PPP/R1BQK1NR w KQ - 1 9");
    EXPECT_EQ(b.move_stack().size(), 16u);
    EXPECT_EQ(b.ply(), 16);
    while (!b.move_stack().empty()) b.pop();
    EXPECT_EQ(b.fen(), chess::STARTING_FEN);
    EXPECT_THROW(b.pop(), std::out_of_range);
}

// A refused push must leave both the position and the stack untouched. The null move is accepted
// and only passes the turn.
TEST(Moves, IllegalPushIsRefusedAndChangesNothing) {
    Board b;
    EXPECT_THROW(b.push(uci("e2e5")), std::invalid_argument);
    EXPECT_THROW(b.push(uci("e7e5")), std::invalid_argument);
    EXPECT_THROW(b.push(Move(12, 28, chess::PieceType::Queen)), std::invalid_argument);
    EXPECT_EQ(b.fen(), chess::STARTING_FEN);
    EXPECT_TRUE(b.move_stack().empty());
    b.push(Move::null());
    EXPECT_EQ(b.turn(), Color::Black);
}

// root_fen is the position before the first pushed move, clocks included, and root() carries no
// moves of its own.
TEST(Moves, RootKeepsTheStartingPositionOfTheStack) {
    Board b = fen("4k3/8/8/8/8/8/4P3/4K3 w - - 3 20");
    b.push(uci("e2e4"));
    b.push(uci("e8d7"));
    EXPECT_EQ(b.root_fen(), "4k3/8/8/8/8/8/4P3/4K3 w - - 3 20");
    EXPECT_FALSE(b.root_is_standard());
    EXPECT_TRUE(b.root().move_stack().empty());
}

// The moves are sorted before comparing, so the order legal_moves_from returns them in does not
// matter. A square outside the board gives no moves rather than an error.
TEST(Moves, LegalMovesFromASquare) {
    Board b;
    auto moves = b.legal_moves_from(*chess::parse_square("g1"));
    std::vector<std::string> texts;
    for (const auto& m : moves) texts.push_back(m.uci());
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"g1f3", "g1h3"}));
    EXPECT_TRUE(b.legal_moves_from(*chess::parse_square("e7")).empty()) << "not the side to move";
    EXPECT_TRUE(b.legal_moves_from(99).empty());
}

// from_uci lowercases the promotion letter, accepts "0000" as the null move, and refuses trailing
// spaces, a move to its own square, and promotion to king or pawn. parse_uci also needs the move
// to be legal on the board, so it refuses the null move. It reads a king moving onto its own rook
// as castling and gives back the usual king destination.
TEST(Uci, SyntaxAndLegalityAreSeparate) {
    EXPECT_TRUE(Move::from_uci("e7e8q"));
    EXPECT_EQ(Move::from_uci("e7e8Q")->uci(), "e7e8q");
    EXPECT_EQ(Move::from_uci("0000")->uci(), "0000");
    for (const char* bad : {"", "e2", "e2e4x", "e2e9", "i2e4", "e2e2", "e7e8k", "e7e8p", "e2e4 "})
        EXPECT_FALSE(Move::from_uci(bad)) << bad;

    Board b;
    EXPECT_TRUE(b.parse_uci("e2e4"));
    EXPECT_FALSE(b.parse_uci("e2e5"));
    EXPECT_FALSE(b.parse_uci("0000"));
    Board c = fen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    EXPECT_EQ(c.parse_uci("e1g1")->uci(), "e1g1");
    EXPECT_EQ(c.parse_uci("e1h1")->uci(), "e1g1") << "king onto its rook means castling";
    EXPECT_EQ(c.parse_uci("e1a1")->uci(), "e1c1");
}

// result() gives "*" until the game is over. A clock of 100 makes is_fifty_moves true, but the
// result stays "*" unless the draw is claimed, as the call with true at the end shows.
TEST(GameEnd, Table) {
    struct Case {
        const char* fen;
        bool mate, stalemate, insufficient, fifty;
        const char* result;
    };
    const Case cases[] = {
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", true, false, false, false, "0-1"},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", false, true, false, false, "1/2-1/2"},
        {"8/8/8/8/8/8/8/K6k w - - 0 1", false, false, true, false, "1/2-1/2"},
        {"8/8/8/8/8/8/8/KN5k w - - 0 1", false, false, true, false, "1/2-1/2"},
        {"8/8/8/8/8/8/8/KB5k w - - 0 1", false, false, true, false, "1/2-1/2"},
        {"8/8/8/8/8/8/b7/KB5k w - - 0 1", false, false, true, false, "1/2-1/2"}, // bishops on one colour
        {"8/8/8/8/8/8/1b6/KB5k w - - 0 1", false, false, false, false, "*"},     // opposite colours
        {"8/8/8/8/8/8/8/KNN4k w - - 0 1", false, false, false, false, "*"},
        {"8/8/8/8/8/8/n7/KN5k w - - 0 1", false, false, false, false, "*"},
        {"8/8/8/8/8/8/8/KP5k w - - 0 1", false, false, false, false, "*"},
        {"8/8/8/8/8/8/8/KR5k w - - 100 80", false, false, false, true, "*"},
        {"8/8/8/8/8/8/8/KR5k w - - 99 80", false, false, false, false, "*"},
        // The fifty-move draw needs a legal move: mate on the hundredth half-move comes first.
        {"7k/8/6K1/8/8/8/8/R7 b - - 100 80", false, false, false, true, "*"},
        {"R6k/8/6K1/8/8/8/8/8 b - - 100 80", true, false, false, false, "1-0"},
    };
    for (const auto& c : cases) {
        Board b = fen(c.fen);
        EXPECT_EQ(b.is_checkmate(), c.mate) << c.fen;
        EXPECT_EQ(b.is_stalemate(), c.stalemate) << c.fen;
        EXPECT_EQ(b.is_insufficient_material(), c.insufficient) << c.fen;
        EXPECT_EQ(b.is_fifty_moves(), c.fifty) << c.fen;
        EXPECT_EQ(b.result(), c.result) << c.fen;
    }
    EXPECT_EQ(fen("8/8/8/8/8/8/8/KR5k w - - 100 80").result(true), "1/2-1/2");
}

// After two rounds of the shuffle the starting position has occurred three times: at the start,
// after four plies and after eight. outcome reports the repetition only when a claim is allowed.
// Popping one move leaves a position that has been seen twice.
TEST(GameEnd, ThreefoldRepetitionByKnightShuffle) {
    Board b;
    const char* cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    EXPECT_FALSE(b.is_repetition());
    for (int round = 0; round < 2; ++round)
        for (const char* m : cycle) b.push(uci(m));
    EXPECT_TRUE(b.is_repetition(3));
    EXPECT_EQ(b.outcome(true)->termination, chess::Termination::ThreefoldRepetition);
    EXPECT_FALSE(b.outcome(false));
    b.pop();
    EXPECT_FALSE(b.is_repetition(3));
    EXPECT_TRUE(b.is_repetition(2));
}

TEST(GameEnd, EnPassantRightCountsOnlyWhenTheCaptureIsLegal) {
    // After 1.e4 no black pawn can take on e3, so the position after the knights return
    // equals the one right after the double push.
    Board quiet = fen("4k3/8/8/8/8/8/4P3/4K1N1 w - - 0 1");
    for (const char* m : {"e2e4", "e8d8", "g1f3", "d8e8", "f3g1", "e8d8", "g1f3", "d8e8", "f3g1"})
        quiet.push(uci(m));
    // The position with Black to move and king on e8 has occurred after e2e4, f3g1, f3g1.
    EXPECT_TRUE(quiet.is_repetition(3));

    // Here d4 could take e3 right after the push, so the first position differs.
    Board live = fen("4k3/8/8/8/3p4/8/4P3/4K1N1 w - - 0 1");
    for (const char* m : {"e2e4", "e8d8", "g1f3", "d8e8", "f3g1", "e8d8", "g1f3", "d8e8", "f3g1"})
        live.push(uci(m));
    // The position right after e2e4 carries a legal en-passant right here, so it does not match
    // the later ones. Only the positions after the two f3g1 moves are equal, giving two
    // occurrences, not three.
    EXPECT_FALSE(live.is_repetition(3));
    EXPECT_TRUE(live.is_repetition(2));
}

// "KQkq" is accepted, but only K is kept, because h1 holds the only rook on the board.
TEST(Editing, SetUpAPositionPieceByPiece) {
    Board b = Board::empty();
    EXPECT_EQ(b.fen(), "8/8/8/8/8/8/8/8 w - - 0 1");
    b.set_piece_at(*chess::parse_square("e1"), chess::Piece{chess::PieceType::King, Color::White});
    b.set_piece_at(*chess::parse_square("h1"), chess::Piece{chess::PieceType::Rook, Color::White});
    b.set_piece_at(*chess::parse_square("e8"), chess::Piece{chess::PieceType::King, Color::Black});
    b.set_turn(Color::Black);
    EXPECT_TRUE(b.set_castling_fen("KQkq"));
    EXPECT_EQ(b.fen(), "4k3/8/8/8/8/8/8/4K2R b K - 0 1");
    EXPECT_TRUE(b.is_valid());
    b.push(uci("e8d8"));
    b.set_piece_at(0, chess::Piece{chess::PieceType::Knight, Color::White});
    EXPECT_TRUE(b.move_stack().empty()) << "an edit starts a new root";
}

} // namespace

namespace {

// Random placements (crowded, kingless, pawns anywhere) and random fields: whatever the reader
// accepts must be safe to play on.
TEST(Fen, RandomPositionsAreSafeToUse) {
    // The fixed seed makes the same 400 texts come up on every run, so a failure can be repeated.
    std::mt19937 rng(2024);
    // Eight of the twenty characters are '1', so each draw is an empty run with probability 8/20.
    const std::string pieces = "PNBRQKpnbrqk11111111";
    const char* fields[] = {"w", "b", "KQkq", "Kq", "-", "e3", "d6", "a1", "0", "150", "1", "x", ""};
    for (int round = 0; round < 400; ++round) {
        std::string text;
        for (int rank = 0; rank < 8; ++rank) {
            if (rank) text += '/';
            int filled = 0;
            while (filled < 8) {
                char c = pieces[rng() % pieces.size()];
                if (c == '1') {
                    // The run is capped by the squares left on the rank, so every rank has exactly
                    // eight. For example, with filled at 5 the run is 1 to 3.
                    int run = 1 + rng() % (8 - filled);
                    text += static_cast<char>('0' + run);
                    filled += run;
                } else {
                    text += c;
                    ++filled;
                }
            }
        }
        // Up to five fields are added, drawn from a list with malformed entries such as "x", ""
        // and "a1". Many texts are therefore refused, and those rounds are skipped.
        for (int f = rng() % 6; f > 0; --f) text += std::string(" ") + fields[rng() % std::size(fields)];
        auto b = Board::from_fen(text);
        if (!b) continue;
        b->status();
        b->fen();
        b->is_game_over(true);
        for (const Move& m : b->legal_moves()) {
            std::string san = b->san(m);
            // SAN must round-trip: reading back the text that san wrote must give the same move,
            // even on kingless or crowded boards.
            EXPECT_EQ(b->parse_san(san), m) << text << " " << san;
            b->push(m);
            b->is_checkmate();
            b->pop();
        }
    }
}

} // namespace
