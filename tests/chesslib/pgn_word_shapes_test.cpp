// The reader's quick look at a move's letters (plain_move) stands in for the full shape test
// (move_shaped) on every move of a game: a word it settles as a move must be one, or prose and
// damaged moves would go unseen.
#include "chesslib/pgn_lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using chess::pgn::internal::move_shaped;
using chess::pgn::internal::plain_move;

TEST(PgnWordShapes, EveryPlainMoveIsMoveShaped) {
    // Every word of up to five of these characters: pieces, files, ranks and what is no rank,
    // capture marks, promotion and check signs, castling's letters, en-passant marks.
    constexpr std::string_view ALPHABET = "KNPQabeh189x:-=+#O0p.";
    int plain = 0;
    std::string word;
    const auto visit = [&](auto&& self, std::size_t length) -> void {
        if (plain_move(word)) {
            ++plain;
            EXPECT_TRUE(move_shaped(word)) << word;
        }
        if (length == 5) return;
        for (const char c : ALPHABET) {
            word.push_back(c);
            self(self, length + 1);
            word.pop_back();
        }
    };
    visit(visit, 0);
    EXPECT_GT(plain, 1000); // the look settles a good many shapes
}

TEST(PgnWordShapes, CommonMovesAreSettledAtOnce) {
    for (const char* move : {"e4", "Nf3", "exd5", "Nbd7", "R1e2", "Qh4xe1", "Bxc6+", "Qxf7#", "Kd2", "Pe4", "a1"})
        EXPECT_TRUE(plain_move(move)) << move;
    // Left to the full tests: castling, promotions, null moves, en-passant marks, prose, and
    // words with more before their square than a move holds.
    for (const char* word : {"O-O", "0-0-0", "e8=Q", "e8Q", "--", "exd6ep", "a", "Bad", "e4e4e4", "Nbxd7x", "x", "xe4", "1e4"})
        EXPECT_FALSE(plain_move(word)) << word;
}

} // namespace
