// Reading recorded moves: SAN first, then castling with zeros and the from-to
// form of analysis logs; nothing else.
#include <gtest/gtest.h>

#include "chess_gui/analysis/san_parser.h"

using analysis::parse_played_move;

TEST(PlayedMove, TextsReadAsTheRulesSay) {
    const std::string start = chess::STARTING_FEN;
    const std::string pawn_on_e7 = "8/4P3/8/8/8/k7/8/K7 w - - 0 1";
    const std::string black_to_move = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
    struct Case {
        const std::string& fen;
        const char* text;
        const char* uci;  // "" when nothing is read
    };
    const Case cases[] = {
        {start, "Nf3", "g1f3"},
        {start, "  e4  ", "e2e4"},
        {start, "e4+", "e2e4"},
        {start, "0-0+", "e1g1"},  // castling comes back unchecked
        {start, "O-O-O#", "e1c1"},
        {black_to_move, "0-0", "e8g8"},
        {black_to_move, "O-O-O", "e8c8"},
        {start, "e2-e4", "e2e4"},
        {start, "Ng1-f3", "g1f3"},
        {start, "Ng1xf3", "g1f3"},
        {start, "Qe2-e4", "e2e4"},  // the piece letter is not checked
        {start, "e2e4", "e2e4"},    // the rules library reads it as SAN
        {start, "a7-a5", "a7a5"},   // from-to moves are not checked either
        {pawn_on_e7, "e7-e8Q", "e7e8q"},
        {pawn_on_e7, "e8=Q", "e7e8q"},
        {pawn_on_e7, "e7e8", ""},
        {pawn_on_e7, "e7-e8q", "e7e8q"},  // read as SAN too: a lower-case promotion letter after a rank
        {pawn_on_e7, "e7-e8K", ""},
        {start, "Pe2-e4", ""},
        {start, "Pe4", ""},
        {start, "--", ""},
        {start, "0000", ""},
        {start, "Z0", ""},
        {start, "@@@@", ""},
        {start, "", ""},
        {start, "   ", ""},
        {start, "Nf6", ""},
        {start, "e2-e9", ""},
        {start, "e2e4e5", ""},
        {start, "o-o-o-o", ""},
    };
    for (const Case& c : cases) {
        const auto board = chess::Board::from_fen(c.fen);
        ASSERT_TRUE(board) << c.fen;
        const auto move = parse_played_move(*board, c.text);
        EXPECT_EQ(move ? move->uci() : std::string(), c.uci) << '"' << c.text << "\" on " << c.fen;
    }
}
