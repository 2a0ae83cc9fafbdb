// SAN writing and reading.
#include "chesslib/board.h"
#include "common/standard_positions.h"

#include <gtest/gtest.h>

namespace {

using chess::Board;
using chess::Move;

Board fen(const char* text) {
    auto b = Board::from_fen(text);
    if (!b) ADD_FAILURE() << "FEN refused: " << text;
    return b ? *b : Board();
}

TEST(San, WritingTable) {
    struct Case {
        const char* fen;
        const char* uci;
        const char* san;
    };
    const Case cases[] = {
        {chess::STARTING_FEN, "e2e4", "e4"},
        {chess::STARTING_FEN, "g1f3", "Nf3"},
        // Disambiguation by file, by rank, by both.
        {"4k3/8/8/8/8/8/4K3/R6R w - - 0 1", "a1d1", "Rad1"},
        {"4k3/8/8/8/R7/8/8/R3K3 w - - 0 1", "a1a2", "R1a2"},
        {"k7/8/8/8/8/2Q1Q3/8/2Q1K3 w - - 0 1", "c3d2", "Qc3d2"},
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "b1d2", "Nbd2"},
        // A pinned rival does not force disambiguation.
        {"4k3/8/8/8/1b6/2N5/8/4K1N1 w - - 0 1", "g1e2", "Ne2"},
        // Captures, en passant, promotions (with check).
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", "exd5"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6"},
        {"8/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e7e8q", "e8=Q"},
        {"2k5/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8r", "e8=R+"},
        {"3r1k2/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8n", "exd8=N"},
        // Castling, with check and mate.
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "O-O"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "O-O-O"},
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", "O-O+"},
        {"8/8/8/8/8/8/R7/R3K2k w Q - 0 1", "e1c1", "O-O-O#"},
        {"rnbqkbnr/ppppp2p/5p2/6p1/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 3", "d1h5", "Qh5#"},
    };
    for (const auto& c : cases) {
        Board b = fen(c.fen);
        auto move = b.parse_uci(c.uci);
        ASSERT_TRUE(move) << c.fen << " " << c.uci;
        EXPECT_EQ(b.san(*move), c.san) << c.fen;
        EXPECT_EQ(b.parse_san(c.san), move) << c.san;
    }
    EXPECT_EQ(Board().san(Move::null()), "--");
    EXPECT_EQ(Board().san(*Move::from_uci("e2e5")), "e2e5") << "not legal: UCI text";
}

TEST(San, LenientReading) {
    struct Case {
        const char* fen;
        const char* san;
        const char* uci; // nullptr: must be refused
    };
    const char* castle = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
    const char* promo = "3r1k2/4P3/8/8/8/8/8/4K3 w - - 0 1";
    const Case cases[] = {
        {castle, "0-0", "e1g1"},
        {castle, "O-O-O+", "e1c1"},
        {castle, "0-0-0", "e1c1"},
        {promo, "e8Q", "e7e8q"},
        {promo, "e8=Q+", "e7e8q"},
        {promo, "exd8=N", "e7d8n"},
        {promo, "exd8N", "e7d8n"},
        {promo, "ed8=N", "e7d8n"},
        {promo, "e8", nullptr},    // promotion piece missing
        {promo, "e8=K", nullptr},
        {chess::STARTING_FEN, "Ng1f3", "g1f3"}, // over-disambiguated
        {chess::STARTING_FEN, "Ngf3", "g1f3"},
        {chess::STARTING_FEN, "Nf3!?", "g1f3"},
        {chess::STARTING_FEN, "e4??", "e2e4"},
        {chess::STARTING_FEN, "Pe4", "e2e4"},
        {chess::STARTING_FEN, "e2e4", "e2e4"},
        {chess::STARTING_FEN, "Nbd7+?!", nullptr}, // no knight reaches d7
        {chess::STARTING_FEN, "e5", nullptr},
        {chess::STARTING_FEN, "O-O", nullptr},
        {chess::STARTING_FEN, "Nf9", nullptr},
        {chess::STARTING_FEN, "", nullptr},
        {chess::STARTING_FEN, "+", nullptr},
        {chess::STARTING_FEN, "xx", nullptr},
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nd2", nullptr}, // ambiguous
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nbd2", "b1d2"},
        {"4k3/8/8/8/2b5/8/8/4K3 w - - 0 1", "bxc4", nullptr}, // lower-case b is a file
        {"4k3/8/8/8/2b5/1P6/8/4K3 w - - 0 1", "bxc4", "b3c4"},
        // Without a file a pawn move is a push, even when a capture reaches the same square.
        {"4k3/8/8/8/4n3/3P1P2/4P3/4K3 w - - 0 1", "e4", nullptr}, // e2-e4 is blocked: no capture read
        {"4k3/8/8/8/8/3p4/2P1P3/4K3 w - - 0 1", "d3", nullptr},
        {"4k3/8/8/8/8/3p4/2P1P3/4K3 w - - 0 1", "exd3", "e2d3"},
        {"4k3/8/8/8/8/3p1P2/2P1P3/4K3 w - - 0 1", "e3", "e2e3"},
    };
    for (const auto& c : cases) {
        Board b = fen(c.fen);
        auto m = b.parse_san(c.san);
        if (!c.uci) {
            EXPECT_FALSE(m) << c.fen << " '" << c.san << "' read as " << (m ? m->uci() : "");
        } else {
            ASSERT_TRUE(m) << c.fen << " '" << c.san << "'";
            EXPECT_EQ(m->uci(), c.uci) << c.san;
        }
    }
    EXPECT_TRUE(Board().parse_san("--")->is_null());

    // Why a text was refused.
    const std::pair<const char*, const char*> reasons[] = {
        {"Nf9", "unreadable move"}, {"Xe4", "unreadable move"}, {"", "unreadable move"},
        {"e5", "illegal move"},     {"O-O", "illegal move"},    {"Nd2", "ambiguous move"},
    };
    Board two_knights = fen("4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1");
    for (const auto& [text, why] : reasons) {
        std::string error;
        const Board& b = std::string(text) == "Nd2" ? two_knights : Board();
        EXPECT_FALSE(b.parse_san(text, &error)) << text;
        EXPECT_EQ(error, why) << text;
    }
}

// Moves as other programs write them: in coordinates, with or without a piece letter and a
// "-" or "x" between the squares, promotion letters of either case, castling as the king's
// two-square move or with Unicode dashes. Each reads as its move, or fails as plain SAN does.
TEST(San, CoordinatesAndCastlingDashes) {
    struct Case {
        const char* fen;
        const char* text;
        const char* read; // the move's UCI, or why it was refused
    };
    const char* start = chess::STARTING_FEN;
    const char* capture = "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1";
    const char* en_passant = "4k3/8/8/4Pp2/8/8/8/4K3 w - f6 0 1";
    const char* promo = "3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1";
    const char* castle = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
    const char* castle_black = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1";
    const char* no_rights = "r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1";
    const char* short_side_attacked = "4kr2/8/8/8/8/8/8/R3K2R w KQ - 0 1";
    const char* bishop_between = "4k3/8/8/8/8/8/8/R3KB1R w KQ - 0 1";
    const char* rook_gone = "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1";
    const Case cases[] = {
        {start, "g1f3", "g1f3"},
        {start, "g1-f3", "g1f3"},
        {start, "Ng1-f3", "g1f3"},
        {start, "Ng1f3+", "g1f3"},
        {start, "b1c3", "b1c3"},
        {start, "e2e4", "e2e4"},
        {start, "e2-e4", "e2e4"},
        {start, "Bg1f3", "illegal move"}, // the letter names another piece than the one there
        {start, "Pg1f3", "illegal move"},
        {start, "e3e4", "illegal move"}, // nothing on the from-square
        {start, "e7e5", "illegal move"}, // the other side's pawn
        {start, "g1e2", "illegal move"},
        {start, "e2e5", "illegal move"},
        {capture, "e4xd5", "e4d5"},
        {capture, "e4d5", "e4d5"},
        {capture, "e4-d5", "e4d5"},
        {capture, "Pe4xd5", "e4d5"},
        {capture, "e4xf5", "illegal move"},
        {en_passant, "e5f6", "e5f6"},
        {en_passant, "e5xf6", "e5f6"},
        {promo, "e7e8q", "e7e8q"},
        {promo, "e7e8Q", "e7e8q"},
        {promo, "e7e8=Q", "e7e8q"},
        {promo, "e7-e8q", "e7e8q"},
        {promo, "e7e8n+", "e7e8n"},
        {promo, "e7xd8r", "e7d8r"},
        {promo, "e7d8=B", "e7d8b"},
        {promo, "e8q", "e7e8q"},
        {promo, "exd8q", "e7d8q"},
        {promo, "e7e8", "illegal move"}, // the promotion piece left out
        {promo, "e7e8k", "unreadable move"},
        {promo, "e7f8q", "illegal move"},
        {castle, "e1g1", "e1g1"},
        {castle, "e1c1", "e1c1"},
        {castle, "e1-g1", "e1g1"},
        {castle, "Ke1g1", "e1g1"},
        {castle_black, "e8c8", "e8c8"},
        {castle_black, "e8-g8+", "e8g8"},
        {no_rights, "e1g1", "illegal move"},
        // The king onto its own rook is castling to that side, where castling is legal.
        {castle, "e1h1", "e1g1"},
        {castle, "e1a1", "e1c1"},
        {castle, "Ke1-h1", "e1g1"},
        {castle, "Ke1a1+", "e1c1"},
        {castle_black, "e8h8", "e8g8"},
        {castle_black, "e8-a8", "e8c8"},
        {castle_black, "e1h1", "illegal move"}, // the other side's king
        {castle, "Re1h1", "illegal move"},      // the letter names another piece than the king
        {no_rights, "e1h1", "illegal move"},
        {no_rights, "Ke1a1", "illegal move"},
        {short_side_attacked, "e1h1", "illegal move"},
        {short_side_attacked, "e1a1", "e1c1"},
        {bishop_between, "e1h1", "illegal move"},
        {rook_gone, "e1h1", "illegal move"},
        {castle, "e1h1q", "illegal move"}, // a promotion letter makes it no castling
        {castle, "O\u2011O", "e1g1"},       // non-breaking hyphen
        {castle, "O\u2010O\u2010O", "e1c1"}, // hyphen
        {castle, "O\u2013O\u2013O+", "e1c1"}, // en dash
        {castle, "0\u2012O", "e1g1"},       // figure dash
        {castle, "o\u2014o", "e1g1"},       // em dash
        {castle, "O\u2015O", "e1g1"},       // horizontal bar
        {castle, "O\u2212O\u2212O", "e1c1"}, // minus sign
        {castle_black, "O\u2011O\u2011O", "e8c8"},
        {no_rights, "O\u2011O", "illegal move"},
        {castle, "O\u2016O", "unreadable move"}, // a double bar is no dash
    };
    for (const auto& c : cases) {
        std::string error;
        const auto m = fen(c.fen).parse_san(c.text, &error);
        EXPECT_EQ(m ? m->uci() : error, c.read) << c.fen << " '" << c.text << "'";
    }
}

// Every legal move of the standard test positions, and of positions a few moves on, reads
// back from the SAN written for it.
TEST(San, RoundTripOverEveryLegalMove) {
    int checked = 0;
    for (const auto& position : test_positions::PERFT_SUITE) {
        Board root = fen(position.fen);
        for (const Move& first : root.legal_moves()) {
            Board b = root;
            b.push(first);
            for (const Move& m : b.legal_moves()) {
                std::string san = b.san(m);
                auto back = b.parse_san(san);
                ASSERT_TRUE(back) << b.fen() << " " << san;
                EXPECT_EQ(*back, m) << b.fen() << " " << san;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 5000);
}

TEST(San, VariationText) {
    Board b;
    std::vector<Move> line;
    for (const char* m : {"e2e4", "e7e5", "g1f3"}) line.push_back(*Move::from_uci(m));
    EXPECT_EQ(b.variation_san(line), "1. e4 e5 2. Nf3");
    b.push(line[0]);
    EXPECT_EQ(b.variation_san({line[1], line[2]}), "1... e5 2. Nf3");
}

} // namespace
