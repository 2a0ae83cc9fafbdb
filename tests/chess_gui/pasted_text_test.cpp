// What a pasted or dropped text holds: games, a FEN (readable, against the
// rules, or unreadable), or neither.
#include <gtest/gtest.h>

#include "chess_gui/pasted_text.h"

namespace {

using pasted_text::Holds;

// A FEN is accepted as one line, with an optional "FEN:" prefix, outer whitespace trimmed and
// inner runs of spaces collapsed. A placement field alone is enough, and a damaged placement is
// still returned. Seven fields, a result, a URL, a second line, movetext or empty text give no
// FEN.
TEST(PastedText, AFenIsOneLineWhoseFirstFieldIsAPlacement) {
    const struct {
        const char* text;
        const char* fen;  // null: no FEN
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\n",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"},
        {"  FEN:  8/8/8/8/8/8/8/K6k   w  - - ", "8/8/8/8/8/8/8/K6k w - -"},
        {"8/8/8/8/8/8/8/K6k", "8/8/8/8/8/8/8/K6k"},
        // Damaged, yet plainly meant as a FEN: the set-up says what is wrong.
        {"rnbqkbnr/ppppXppp/8/8 w", "rnbqkbnr/ppppXppp/8/8 w"},
        {"8/8/8/8/8/8/8/K6k w - - 0 1 extra", nullptr},  // seven fields
        {"1/2-1/2", nullptr},                             // a result
        {"https://example.org/a/b/c", nullptr},
        {"8/8/8/8/8/8/8/K6k w - - 0 1\n1. e4 *", nullptr},  // two lines
        {"1. e4 e5 2. Nf3 *", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<QString> fen = pasted_text::fen_of(QString::fromUtf8(c.text));
        if (!c.fen) {
            EXPECT_FALSE(fen) << c.text;
            continue;
        }
        // ASSERT ends the test on a miss, so *fen is never read from an empty optional.
        ASSERT_TRUE(fen) << c.text;
        EXPECT_EQ(*fen, c.fen);
    }
}

// read() classifies text as games, a FEN or nothing. The FEN check is compared only for FEN cases,
// and its detail is empty exactly when the FEN is valid, so every failed check carries an
// explanation.
TEST(PastedText, ReadsGamesAFenOrNeither) {
    // Prose around the movetext is ignored, and the one game inside is still found.
    const QString forum_post = QString::fromUtf8(
        "Re: my first tournament win!\n\nHere is the game, I was White:\n\n"
        "1. e4 e5 2. Nf3 Nc6 3. Bc4 Nf6 4. Ng5 d5 5. exd5 Na5 1-0\n\nThanks for any comments \u2014 Sam");
    const struct {
        const char* what;
        QString text;
        Holds holds;
        int games;
        FenCheck::Kind fen;
    } cases[] = {
        {"a forum post with a game", forum_post, Holds::Games, 1, FenCheck::Kind::Unreadable},
        {"two games with tags",
         "[White \"A\"]\n[Black \"B\"]\n\n1. d4 d5 *\n\n[White \"C\"]\n[Black \"D\"]\n\n1. c4 1-0\n", Holds::Games, 2,
         FenCheck::Kind::Unreadable},
        {"a FEN", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", Holds::Fen, 0, FenCheck::Kind::Valid},
        {"a FEN against the rules", "8/8/8/8/8/8/8/8 w - - 0 1", Holds::Fen, 0, FenCheck::Kind::Illegal},
        {"a FEN that does not read", "rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", Holds::Fen, 0,
         FenCheck::Kind::Unreadable},
        {"prose", "Dear club members, the meeting moves to Thursday.\nBring your clocks.", Holds::Nothing, 0,
         FenCheck::Kind::Unreadable},
        {"nothing", "  \n", Holds::Nothing, 0, FenCheck::Kind::Unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const pasted_text::Reading reading = pasted_text::read(c.text);
        EXPECT_EQ(reading.holds, c.holds);
        EXPECT_EQ(reading.games.size(), c.games);
        if (c.holds == Holds::Fen) {
            EXPECT_EQ(reading.check.kind, c.fen);
            EXPECT_EQ(reading.check.detail.isEmpty(), c.fen == FenCheck::Kind::Valid);
        }
    }
    // The second game's tags are read as well as its moves: White "C" and result "1-0".
    const pasted_text::Reading two = pasted_text::read(cases[1].text);
    EXPECT_EQ(two.games[1].white, "C");
    EXPECT_EQ(two.games[1].result, "1-0");
}

}  // namespace
