// A game replaced in a file of games, or added at its end, with every other byte kept.
#include "chesslib/pgn.h"
#include "chesslib/pgn_file_edit.h"

#include <gtest/gtest.h>

namespace {

using chess::pgn::GameSpan;

// Collects the offset of each game that scan finds, in scan's order, so that index k in every
// helper and case below names the k-th game of the text.
std::vector<std::uint64_t> offsets_of(std::string_view text) {
    std::vector<std::uint64_t> out;
    for (const auto& e : chess::pgn::scan(text)) out.push_back(e.offset);
    return out;
}

// The span of game k as a reader finds it.
GameSpan span_of(const std::string& text, std::size_t k) {
    chess::pgn::Reader reader{text};
    // Starts the reader at game k's scanned offset, so after one read_game the reader's
    // game_offset() and tell() bound that game alone. at() throws std::out_of_range when the text
    // has no game k.
    reader.seek(offsets_of(text).at(k));
    EXPECT_TRUE(reader.read_game());
    // game_span turns the reader's start and stop positions into the span that replaced_game and
    // find_game take; the first test pins down where that span ends.
    return chess::pgn::game_span(text, reader.game_offset(), reader.tell());
}

// Three games with what files hold between games: a note, blank lines, a comment after a result.
const std::string kFile =
    "\xEF\xBB\xBF[Event \"A\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0\n\n"
    "Some words between games.\n\n\n"
    "[Event \"B\"]\n[Result \"*\"]\n\n1. d4 d5 2. c4 { a note } *   \n\n"
    "[Event \"C\"]\n\n1. c4 e5";

TEST(GameSpan, EndsAtTheResultOrTheLastByteThatIsNoBlank) {
    struct Case {
        std::size_t game;
        const char* last_bytes;
    };
    // Game 0 ends at its result. Game 1 ends at "*", leaving the three spaces after it outside the
    // span. Game 2 has no result and ends at "e5", which is also the last byte of kFile.
    const Case cases[] = {{0, "4. Qxf7# 1-0"}, {1, "{ a note } *"}, {2, "1. c4 e5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.game);
        const GameSpan span = span_of(kFile, c.game);
        EXPECT_EQ(span.begin, offsets_of(kFile)[c.game]);
        const std::string bytes = kFile.substr(span.begin, span.end - span.begin);
        // The span starts at the first tag: past the bytes before game 0's "[" and past the prose
        // and blank lines before game 1.
        EXPECT_EQ(bytes.substr(0, 7), "[Event ");
        EXPECT_EQ(bytes.substr(bytes.size() - std::string(c.last_bytes).size()), c.last_bytes);
    }
}

TEST(ReplacedGame, KeepsEveryOtherByteAndReadsBackAsTheNewGame) {
    // The new game ends in a line break. The check below compares all but that last byte, so it
    // holds whether or not replaced_game keeps the break.
    const std::string game = "[Event \"New\"]\n[Result \"0-1\"]\n\n1. f3 e5 2. g4 Qh4# 0-1\n";
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const GameSpan span = span_of(kFile, k);
        const std::string out = chess::pgn::replaced_game(kFile, span, game);
        EXPECT_EQ(out.substr(0, span.begin), kFile.substr(0, span.begin));
        // This counts the bytes after the span. For k = 2 the span ends at kFile.size(), so tail
        // is 0 and both sides of the next check are empty strings.
        const std::size_t tail = kFile.size() - span.end;
        EXPECT_EQ(out.substr(out.size() - tail), kFile.substr(span.end));
        EXPECT_EQ(out.substr(span.begin, game.size() - 1), game.substr(0, game.size() - 1));
        // Scanning the result again must find three games, with the new one at position k, so the
        // replacement neither merged with a neighbour nor split in two.
        const auto index = chess::pgn::scan(out);
        ASSERT_EQ(index.size(), 3u);
        EXPECT_EQ(index[k].headers.value("Event"), "New");
    }
}

TEST(AppendedGame, StandsAfterOneBlankLine) {
    const std::string game = "[Event \"New\"]\n\n1. e4 *\n";
    struct Case {
        std::string text, expected_join;
    };
    // Traced row by row: "1. d4 *" ends mid-line and gets two breaks, and one trailing "\n" gets
    // one more. A blank line already there gets none, nor do empty text or text of breaks alone. A
    // last line of blanks gets one "\n". CR LF and lone CR texts get their own kind of break.
    const Case cases[] = {
        {"", ""},
        {"\n\n", ""},
        {"1. d4 *", "\n\n"},
        {"1. d4 *\n", "\n"},
        {"1. d4 *\n\n", ""},
        {"1. d4 *\n\n\n", ""},
        {"1. d4 *\n \t", "\n"},
        {"1. d4 *\r\n", "\r\n"},
        {"1. d4 *\r", "\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The game first takes on the text's line breaks, so the join and the game share one
        // style; for "1. d4 *\r\n" both use "\r\n".
        const std::string added = chess::pgn::with_line_breaks_of(c.text, game);
        EXPECT_EQ(chess::pgn::appended_game(c.text, added), c.text + c.expected_join + added);
    }
    // kFile ends in game 2, with no result and no final break. Appending still leaves every old
    // byte first, and scan then finds four games.
    const std::string out = chess::pgn::appended_game(kFile, game);
    EXPECT_EQ(out.substr(0, kFile.size()), kFile);
    const auto index = chess::pgn::scan(out);
    ASSERT_EQ(index.size(), 4u);
    EXPECT_EQ(index[3].headers.value("Event"), "New");
}

TEST(WithLineBreaksOf, TakesTheFilesLineBreaks) {
    EXPECT_EQ(chess::pgn::with_line_breaks_of("[A \"1\"]\r\n", "a\nb\n"), "a\r\nb\r\n");
    // In this text the breaks are mixed, LF before CR LF, and the game's LF breaks are left as
    // they are.
    EXPECT_EQ(chess::pgn::with_line_breaks_of("[A \"1\"]\n\r\n", "a\nb\n"), "a\nb\n");
    EXPECT_EQ(chess::pgn::with_line_breaks_of("", "a\nb\n"), "a\nb\n");
}

TEST(FindGame, FindsTheGameWhereItNowStandsOrNowhere) {
    // bytes is game 1's text. Each case looks for it in an edited text, with hint giving the index
    // where the game stood.
    const GameSpan span = span_of(kFile, 1);
    const std::string bytes = kFile.substr(span.begin, span.end - span.begin);
    const std::string other = "[Event \"X\"]\n\n1. a3 *\n\n";
    struct Case {
        const char* what;
        std::string text;
        std::size_t hint;
        std::optional<std::size_t> found;
    };
    // In "the game's moves go on", the last byte of the span (the "*") is dropped and a move is
    // added, so no game matches bytes any more. With two copies the hint decides, and when neither
    // copy is at the hint the result is nullopt.
    const Case cases[] = {
        {"where it was", kFile, 1, 1},
        {"a game put before it", other + kFile, 1, 2},
        {"the game before it removed", kFile.substr(span_of(kFile, 0).end), 1, 0},
        {"the game changed", chess::pgn::replaced_game(kFile, span, other), 1, std::nullopt},
        {"the game's moves go on", kFile.substr(0, span.end - 1) + "3. Nc3 *\n", 1, std::nullopt},
        {"two copies, neither where it was", other + bytes + "\n\n" + bytes + "\n", 0, std::nullopt},
        {"two copies, one where it was", bytes + "\n\n" + bytes + "\n", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Offsets come from each case's own text, since inserting or removing a game before game 1
        // moves it.
        EXPECT_EQ(chess::pgn::find_game(c.text, offsets_of(c.text), bytes, c.hint), c.found);
    }
}

} // namespace
