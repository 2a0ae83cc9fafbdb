// PGN reading (whole games and headers only), the game index, writing and round trips.
#include "chesslib/pgn.h"
#include "chesslib/pgn_skipped_text.h"
#include "command_output.h"
#include "pgn_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <unistd.h>

namespace {

using chess::Game;
using chess::GameNode;
using pgn_checks::line_san;

std::string fixture(const std::string& name) {
    return pgn_checks::read_file(std::string(MAROVANT_FIXTURES) + "/" + name);
}

// Walks down from n one SAN at a time. At each step it searches every child of the current node,
// not only the main move, so it can reach side lines. It returns nullptr at the first SAN with no
// matching child, and n itself for an empty list.
const GameNode* follow(const GameNode* n, const std::vector<std::string>& sans) {
    for (const auto& s : sans) {
        const GameNode* found = nullptr;
        for (const auto& c : n->variations())
            if (c->san() == s) found = c.get();
        if (!found) return nullptr;
        n = found;
    }
    return n;
}

// The fixture's tree is walked by SAN rather than by position, so each check names the moves it
// stands on.
TEST(PgnRead, AnnotatedGameWithNestedVariationsCommentsAndNags) {
    auto game = chess::pgn::read_game(fixture("annotated.pgn"));
    ASSERT_TRUE(game);
    // The message after << is built only when the check fails, so errors.front() is read only when
    // errors holds something.
    EXPECT_TRUE(game->errors.empty()) << game->errors.front();
    EXPECT_EQ(game->headers.value("Black"), "Jones, \"Bob\" \\ Jr.");
    EXPECT_EQ(game->headers.value("Date"), "2024-03-15") << "dates kept verbatim";
    EXPECT_EQ(game->headers.value("ECO"), "C65");
    EXPECT_EQ(game->comment, "The game comment [%clk 1:30:00] (with brackets).");
    // line_san lists the main line from the game root, so this fixes all 17 main-line plies at
    // once.
    EXPECT_EQ(line_san(&*game),
              "e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7 Re1 b5 Bb3 d6 c3 O-O h3");

    // Nf3 is reached along the main line. Its NAG set holds $5, and the reply after it, Nc6, holds
    // $14.
    const GameNode* nf3 = follow(&*game, {"e4", "e5", "Nf3"});
    ASSERT_TRUE(nf3);
    EXPECT_EQ(nf3->nags, (std::set<int>{5}));
    EXPECT_EQ(nf3->next()->nags, (std::set<int>{14}));

    const GameNode* a6 = follow(nf3, {"Nc6", "Bb5", "a6"});
    ASSERT_TRUE(a6);
    EXPECT_EQ(a6->nags, (std::set<int>{6}));
    EXPECT_EQ(a6->comment, "a line comment with } and { inside");
    // 3... Nf6 is a side line of 3... a6, with its own nested lines.
    const GameNode* bb5 = a6->parent();
    ASSERT_EQ(bb5->variations().size(), 2u);
    const GameNode* nf6 = bb5->variations()[1].get();
    EXPECT_EQ(line_san(nf6), "Nf6 O-O Nxe4 d4");
    // Nf6 is not the first child of its parent, so it lies off the main line.
    EXPECT_FALSE(nf6->is_mainline());
    // castles is O-O inside the Nf6 line. Its parent, Nf6, has a second child, d3, which opens a
    // line nested one level deeper and carries its own comment.
    const GameNode* castles = nf6->next();
    ASSERT_EQ(castles->parent()->variations().size(), 2u);
    EXPECT_EQ(line_san(castles->parent()->variations()[1].get()), "d3 Bc5");
    EXPECT_EQ(castles->parent()->variations()[1]->comment, "quiet");
    // The move after castles is Nxe4. Its parent, castles, carries a second child, Be7, which
    // opens another nested line.
    EXPECT_EQ(line_san(castles->next()->parent()->variations()[1].get()), "Be7");

    const GameNode* ba4 = a6->next();
    // Several comments after one move end up as one comment string on that node.
    EXPECT_EQ(ba4->comment, "Several comments") << "comments on one move are joined";
    EXPECT_EQ(follow(ba4, {"Nf6", "O-O"})->nags, (std::set<int>{3}));
    EXPECT_EQ(follow(ba4, {"Nf6", "O-O", "Be7", "Re1"})->nags, (std::set<int>{4}));

    // c3's children are Black's replies: the main move first and Na5 second. Na5's
    // starting_comment is text written before that line's first move, kept apart from the comment
    // after it.
    const GameNode* c3 = follow(ba4, {"Nf6", "O-O", "Be7", "Re1", "b5", "Bb3", "d6", "c3"});
    ASSERT_TRUE(c3);
    ASSERT_EQ(c3->variations().size(), 2u);
    EXPECT_EQ(c3->variations()[1]->starting_comment, "starting comment");
    EXPECT_EQ(line_san(c3->variations()[1].get()), "Na5 Bc2");
    // end() is the last node of the main line. Its two NAGs come back as one set.
    EXPECT_EQ(game->end()->san(), "h3");
    EXPECT_EQ(game->end()->nags, (std::set<int>{1, 18}));
    // h3 is the 17th ply, matching the 17 SAN moves of the main line checked above.
    EXPECT_EQ(game->end()->ply(), 17);
    EXPECT_TRUE(game->end()->is_mainline());
}

TEST(PgnRead, BomCrlfAndUtf8) {
    // The file holds two games, and the first one's values are compared as UTF-8 strings.
    auto games = chess::pgn::read_games(fixture("bom_crlf.pgn"));
    ASSERT_EQ(games.size(), 2u);
    EXPECT_EQ(games[0].headers.value("Event"), "Windows file");
    EXPECT_EQ(games[0].headers.value("Site"), "Caf\u00e9 L\u00e9on");
    EXPECT_EQ(games[0].next()->comment, "\u00e9chec\nsur deux lignes") << "line ends inside comments become LF";
    // The first game's last main-line move gives mate, so every move of that game was read.
    EXPECT_TRUE(games[0].end()->board().is_checkmate());
    // The second game holds one move.
    EXPECT_EQ(line_san(&games[1]), "d4");
}

TEST(PgnRead, GamesFromASetUpPosition) {
    auto games = chess::pgn::read_games(fixture("setup.pgn"));
    ASSERT_EQ(games.size(), 3u);
    // The FEN puts Black to move at move 40. Kd7 turns the move number to 41, e4 keeps it, and Ke6
    // turns it to 42, which is what is checked below.
    EXPECT_EQ(games[0].start_board().fen(), "4k3/8/8/8/8/8/4P3/4K3 b - - 0 40");
    EXPECT_EQ(line_san(&games[0]), "Kd7 e4 Ke6");
    EXPECT_EQ(games[0].end()->board().fullmove_number(), 42);

    EXPECT_TRUE(games[1].errors.empty()) << "a FEN tag counts without SetUp";
    // Castling on both sides works from this start position, which shows the castling rights of
    // its FEN were kept.
    EXPECT_EQ(line_san(&games[1]), "O-O O-O-O Rad1");

    ASSERT_EQ(games[2].errors.size(), 1u);
    // The error text is matched word for word, including the character and the part of the FEN it
    // names.
    EXPECT_EQ(games[2].errors[0], "invalid FEN tag \"not a fen\": unexpected character 'o' in the placement");
    EXPECT_FALSE(games[2].next()) << "moves cannot be read without a start position";
}

TEST(PgnRead, DamagedFileKeepsWhatCanBeRead) {
    auto games = chess::pgn::read_games(fixture("damaged.pgn"));
    // Each of the eight games read from the damaged file is checked below, so a change in where
    // games are split shows as a wrong count here.
    ASSERT_EQ(games.size(), 8u);

    // The bad move in the side line drops the rest of that line of play only; the main line's bad
    // move drops the rest of the main line.
    const Game& bad = games[0];
    ASSERT_EQ(bad.errors.size(), 2u);
    // The main line's bad move is White's third; the side line's bad move is numbered 3..., as
    // Black's move in that line.
    EXPECT_EQ(bad.errors[0], "3. Bxe7: illegal move");
    EXPECT_EQ(bad.errors[1], "3... Qxh7: illegal move");
    // The main line keeps five plies and stops at Bb5, right before the bad 3. Bxe7.
    EXPECT_EQ(line_san(&bad), "e4 e5 Nf3 Nc6 Bb5");
    // The side line after Nf3 keeps d6 alone, the move before its bad 3... Qxh7.
    EXPECT_EQ(line_san(follow(&bad, {"e4", "e5", "Nf3", "d6"})), "d6");

    EXPECT_EQ(games[1].headers.value("Event"), "Next game");
    EXPECT_TRUE(games[1].end()->board().is_checkmate());
    // A game of tags with no moves is still a game, with no node after its root.
    EXPECT_EQ(games[2].headers.value("Event"), "Empty game");
    EXPECT_FALSE(games[2].next());
    EXPECT_EQ(games[3].headers.value("Result"), "1/2-1/2");
    EXPECT_EQ(games[4].headers.value("Event"), "?") << "a game without tags gets the roster defaults";
    EXPECT_EQ(games[4].headers.value("Date"), "????.??.??");
    EXPECT_EQ(line_san(&games[4]), "c4 c5 Nc3");
    // The null move is written "--" in SAN.
    EXPECT_EQ(line_san(&games[5]), "e4 -- d4");
    // The second ply of that game is stored as a move for which is_null holds.
    EXPECT_TRUE(games[5].next()->next()->move().is_null());
    EXPECT_TRUE(games[6].errors.empty()) << games[6].errors.front();
    EXPECT_EQ(line_san(&games[6]), "e4 Nf6 e5 d5 exd6 Nc6 dxc7 e5 cxd8=Q+ Kxd8") << "\"e.p.\" marks are passed over";
    // The same mark glued to the capture, with no space, is passed over too, and the game ends
    // after exd6.
    auto glued = chess::pgn::read_game("1. e4 Nf6 2. e5 d5 3. exd6e.p. *");
    EXPECT_EQ(line_san(&*glued), "e4 Nf6 e5 d5 exd6");
    // A comment left open is a single error, and its text still goes to the last move read.
    EXPECT_EQ(games[7].errors, (std::vector<std::string>{"unterminated comment"}));
    EXPECT_EQ(games[7].end()->comment, "this comment never ends");
}

// Which errors of a reading stand for text it skipped, told from the reader's own messages: a
// game written from what was read lacks that text, and whoever writes it must say so. Each row
// is read by the reader itself, so a change of its wording shows here.
TEST(PgnRead, TheFirstErrorAfterWhichTheReadingSkippedTextAndWhatItSkipped) {
    // Builds 101 nested "(" side lines, then 101 ")" to close them, so "e5" returns to the main
    // line. This depth triggers the nesting error in the row that uses it.
    std::string nested = "1. e4 ";
    for (int i = 0; i < 101; ++i) nested += "(1. d4 ";
    nested += std::string(101, ')') + " e5 *";
    // Each row gives a text, the first error after which text was skipped, and what was skipped.
    // Rows with a null error expect no skipped text at all, even though the reading recorded an
    // error.
    const struct Case {
        const char* what;
        std::string pgn;
        const char* error;    // nullptr: the reading lost nothing, though it recorded an error
        const char* skipped;
    } cases[] = {
        {"a mistyped first move of a game without tags", "1. e5 e4 2. Nf3 Nc6 1-0\n", "1. e5: illegal move",
         "the rest of that line of play"},
        {"an unreadable move in a variation", "1. e4 e5 (1... Zz9 d5) 2. Nf3 *\n", "1... Zz9: unreadable move",
         "the rest of that line of play"},
        {"an ambiguous move", "[FEN \"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1\"]\n\n1. Nd2 Kd7 *\n",
         "1. Nd2: ambiguous move", "the rest of that line of play"},
        {"a damaged header before a move error: the move error is the first that skipped text",
         "[Event \"X\"] junk\n\n1. e4 e5 2. Kd3 Nf6 *\n", "2. Kd3: illegal move", "the rest of that line of play"},
        {"a variation before the first move", "(1. c4) 1. Nf3 *\n", "variation before the first move",
         "that variation"},
        {"variations nested past the reader's depth", nested, "variations nested too deeply",
         "the variations nested deeper"},
        {"a FEN tag that does not parse", "[FEN \"not a fen\"]\n\n1. e4 *\n",
         "invalid FEN tag \"not a fen\": unexpected character 'o' in the placement", "all of its moves"},
        {"a tag line damaged", "[Event \"X\"] junk\n[Site \"S\"]\n\n1. e4 *\n", nullptr, nullptr},
        {"a tag pair cut short", "[Event \"A\"]\n[Site \"Wi\n[White \"W\"]\n\n1. d4 d5 *\n", nullptr, nullptr},
        {"a result tag the movetext contradicts", "[Result \"0-1\"]\n\n1. e4 e5 1-0\n", nullptr, nullptr},
        {"a comment left open", "[Event \"A\"]\n\n1. e4 {never closed 2. d4\n", nullptr, nullptr},
        {"a variation left open", "[Event \"A\"]\n\n1. e4 e5 (1... c5 2. Nf3 *\n", nullptr, nullptr},
        {"a '(' before the first move that nothing closes", "((( 1. c4 e5 *\n", nullptr, nullptr},
        {"a ')' that closes nothing", "1. e4 e5 ) 2. Nf3 *\n", nullptr, nullptr},
        {"a comment's tail among tags",
         "[Event \"A\"]\nwas better here.}\n[White \"W\"]\n\n1. d4 d5 *\n", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row's text is read as one game. A failing ASSERT here ends the whole test, not only
        // this row.
        const std::optional<Game> game = chess::pgn::read_game(c.pgn);
        ASSERT_TRUE(game);
        ASSERT_FALSE(game->errors.empty()) << "every row is a game read with an error";
        // The fourth row shows first_skipped_text passing over an error that skipped nothing (the
        // damaged tag line) to reach the move error after it.
        const std::optional<chess::pgn::SkippedText> skipped = chess::pgn::first_skipped_text(*game);
        // Rows whose errors lost nothing check only that none is reported, then go on to the next
        // row.
        if (!c.error) {
            EXPECT_FALSE(skipped) << game->errors.front() << " skips nothing";
            continue;
        }
        ASSERT_TRUE(skipped) << game->errors.front();
        EXPECT_EQ(skipped->error, c.error);
        EXPECT_EQ(skipped->skipped, c.skipped);
    }
    // A game read without any error has no skipped text either.
    EXPECT_FALSE(chess::pgn::first_skipped_text(*chess::pgn::read_game("1. e4 e5 *\n")));
    // An error this does not know is taken as one that skipped text: the safe side.
    EXPECT_EQ(chess::pgn::skipped_after("a kind of damage met for the first time"), "the text after it");
}

// The index finds the games a full read found, with the same tags, at offsets a read starts from
// and reads each of them as the row gives it (`described`).
template <class Describe>
void expect_index_finds(const std::string& text, const std::vector<Game>& games, const std::vector<std::string>& rows,
                        Describe described, const std::string& what) {
    // A failing ASSERT in this void helper returns from the helper only; the calling test goes on
    // with its next row.
    const auto index = chess::pgn::scan(text);
    ASSERT_EQ(index.size(), games.size()) << what;
    chess::pgn::Reader reader(text);
    // The loop is bounded by rows too, so a row list shorter than the games found is never read
    // past its end. A count mismatch against the rows was already reported by the caller.
    for (std::size_t i = 0; i < index.size() && i < rows.size(); ++i) {
        EXPECT_EQ(index[i].headers, games[i].headers) << what;
        // One reader serves every game: seek moves it to the game's offset, and the game read from
        // there must be described as the row says.
        reader.seek(index[i].offset);
        const auto again = reader.read_game();
        ASSERT_TRUE(again) << what;
        EXPECT_EQ(described(*again), rows[i]) << what << ", game " << i + 1;
    }
}

// Where a game begins and ends. A "{" comment that reaches a line opening a tag pair before its
// "}" is read both ways, as a quote running to its "}" and as a comment left open before that
// line, and the reading whose moves replay is kept. Tag sections end only at moves or a second
// Event tag; brackets among the moves are text; blanks, form feeds and BOMs may stand before a
// line's "[". Every row gives each game that comes out: outline() and the first comment of the
// first game, its own or on its main line (nullopt: not checked).
TEST(PgnRead, WhereGamesBeginAndEnd) {
    // Rows may leave out first_comment and rosters. An empty rosters list checks no roster.
    struct Case {
        std::string what;
        std::string text;
        std::vector<std::string> games;
        std::optional<std::string> first_comment = std::nullopt;
        // Each game's "White - Black Result", where the row checks them.
        std::vector<std::string> rosters = {};
    };
    // open leaves a "{" unclosed after 1. e4, with a move-like "2. d4" inside it, and ends in a
    // blank line. open_read is the outline of that game: e4 alone, then the error in brackets.
    const std::string open = "[Event \"Open\"]\n\n1. e4 {never closed 2. d4\n\n";
    const std::string open_read = "Open: e4 [unterminated comment]";
    const std::string next = "[Event \"Next\"]\n[White \"W\"]\n\n1. d4 d5 *\n";
    // quoting opens a comment that rest closes with its " }", so whatever a row puts between them
    // stands inside a closed comment. quoting_read is the outline when that comment is read as
    // closed and the moves after it replay.
    const std::string quoting = "[Event \"Open\"]\n\n1. e4 e5 { ";
    const std::string rest = " } 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 1-0\n\n";
    const std::string quoting_read = "Open: e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7";
    // a is a header with no moves, so each row that uses it appends A's movetext itself. b is a
    // whole game whose Annotator tag shows in its outline, b_read.
    const std::string a = "[Event \"A\"]\n[White \"W\"]\n[Black \"B\"]\n[Result \"1-0\"]\n\n";
    const std::string b = "[Event \"B\"]\n[Annotator \"X\"]\n\n1. d4 d5 2. c4 *\n\n";
    const std::string b_read = "B (Annotator \"X\"): d4 d5 c4";
    // Rows are grouped under the comments inside. Each row gives the text, the outline of every
    // game read, and, where given, the first comment and the rosters.
    std::vector<Case> cases = {
        // A comment left open ends where the next game begins.
        {"unclosed, then a game", open + next, {open_read, "Next: d4 d5"}, "never closed 2. d4"},
        {"unclosed, CR line ends", "[Event \"Open\"]\r\r1. e4 {never closed\r" + next, {open_read, "Next: d4 d5"},
         "never closed"},
        {"unclosed, a tag pair inside a line does not end it",
         "[Event \"Open\"]\n\n1. e4 {quoting [Event \"X\"] here\n" + next, {open_read, "Next: d4 d5"},
         "quoting [Event \"X\"] here"},
        {"unclosed, then a tag pair and the end", "[Event \"Open\"]\n\n1. e4 {never closed\n[Site \"S\"]\n",
         {open_read, "?: "}, "never closed"},
        {"unclosed, a later game's closed comment does not reach back",
         open + next + "\n[Event \"Third\"]\n\n1. c4 {closed} c5 *\n", {open_read, "Next: d4 d5", "Third: c4 c5"},
         "never closed 2. d4"},
        {"unclosed, a stray brace after a whole game and the next one's tags does not reach back",
         open + next + "\n[Event \"Third\"]\n\n1. c4 } c5 *\n", {open_read, "Next: d4 d5", "Third: c4 c5"},
         "never closed 2. d4"},
        {"unclosed, the next game's own comment: that game replays further",
         open + "[Event \"Next\"]\n\n1. d4 {its own} d5 *\n", {open_read, "Next: d4 d5"}, "never closed 2. d4"},
        {"unclosed, a brace in the next game's tag value", open + "[Event \"Next\"]\n[Annotator \"smile :-}\"]\n\n1. d4 d5 *\n",
         {open_read, "Next (Annotator \"smile :-}\"): d4 d5"}, "never closed 2. d4"},
        {"unclosed, a brace after a ';' in the next game", open + "[Event \"Next\"]\n\n1. d4 ; a } here\nd5 *\n",
         {open_read, "Next: d4 d5"}, "never closed 2. d4"},
        {"unclosed, a brace on a '%' line of the next game", open + "[Event \"Next\"]\n\n%a } here\n1. d4 d5 *\n",
         {open_read, "Next: d4 d5"}, "never closed 2. d4"},
        {"unclosed before the first move, the next game's moves alike", a + "1. {left open e4 e5 1-0\n\n" + b + b,
         {"A:  [unterminated comment]", b_read, b_read}, std::nullopt},
        {"unclosed, a stray brace among the next games' moves", open +
             "[Event \"G1\"]\n\n1. e4 } e5 2. Nf3 *\n\n[Event \"G2\"]\n\n1. e4 } e5 2. Nf3 *\n",
         {open_read, "G1: e4 e5 Nf3", "G2: e4 e5 Nf3"}, "never closed 2. d4"},
        {"unclosed, then games that each break and leave a brace open", open +
             "[Event \"G1\"]\n\n1. e4 } x { e5 2. Nf3 *\n\n[Event \"G2\"]\n\n1. e4 } x { e5 2. Nf3 *\n\n" + b,
         {open_read, "G1: e4 [1... x: unreadable move; unterminated comment]",
          "G2: e4 [1... x: unreadable move; unterminated comment]", b_read},
         "never closed 2. d4"},
        {"unclosed, a BOM before the next game", a + "1. e4 {left open\n\xEF\xBB\xBF" + b,
         {"A: e4 [unterminated comment]", b_read}, "left open"},
        {"unclosed, form feeds before every game", a + "1. e4 e5 1-0\n\f" + b + "\f" + a + "1. c4 {left open\n\f" + b,
         {"A: e4 e5", b_read, "A: c4 [unterminated comment]", b_read}, std::nullopt},
        // A comment that quotes a tag line reads to its "}", wherever that stands.
        {"closed on its own line", "[Event \"Open\"]\n\n1. e4 {spread\n[Site \"not a tag\"]\n} e5 *\n\n" + next,
         {"Open: e4 e5", "Next: d4 d5"}, "spread\n[Site \"not a tag\"]"},
        {"closed, quoting a header and more text",
         quoting + "a quoted header on its own line:\n[Event \"Casual game\"]\n[White \"Someone\"]\nend of quote" +
             rest + next,
         {quoting_read, "Next: d4 d5"},
         "a quoted header on its own line:\n[Event \"Casual game\"]\n[White \"Someone\"]\nend of quote"},
        {"closed on the line after a quoted Event tag", quoting + "the header read:\n[Event \"Casual game\"]\n" + rest + next,
         {quoting_read, "Next: d4 d5"}, "the header read:\n[Event \"Casual game\"]"},
        {"closed by a brace in a quoted value", quoting + "the header read:\n  [ Event \"Casual game\"]\n  [Annotator \":-}\"]\n" +
             rest + next,
         {quoting_read, "Next: d4 d5"}, "the header read:\n  [ Event \"Casual game\"]\n  [Annotator \":-"},
        {"closed, quoting a whole game",
         quoting + "the game went:\n[Event \"Quoted\"]\n[White \"Someone\"]\n\n1. d4 d5 2. c4 1-0\n" + rest + next,
         {quoting_read, "Next: d4 d5"}, "the game went:\n[Event \"Quoted\"]\n[White \"Someone\"]\n\n1. d4 d5 2. c4 1-0"},
        {"closed, a ';' in the prose", quoting + "quoting\n[Event \"Q\"]\nWhite was better; a draw" + rest,
         {quoting_read}, "quoting\n[Event \"Q\"]\nWhite was better; a draw"},
        {"closed on a line that begins with '%'", quoting + "quoting\n[Event \"Q\"]\n% of the games were won" + rest,
         {quoting_read}, "quoting\n[Event \"Q\"]\n% of the games were won"},
        {"closed inside the quoted tag", quoting + "quoting\n[Event \"Q}\"]" + rest.substr(2), {quoting_read},
         "quoting\n[Event \"Q"},
        {"closed after an unclosed '['", quoting + "quoting\n[Event \"Q\"]\nsee [1" + rest, {quoting_read},
         "quoting\n[Event \"Q\"]\nsee [1"},
        {"closed inside a quoted tag cut short", quoting + "quoting\n[Event \"Q\"]\n[Site \"S\"" + rest, {quoting_read},
         "quoting\n[Event \"Q\"]\n[Site \"S\""},
        {"closed, indented quoted headers and a '{' in the prose",
         quoting + "quoting\n  [Event \"Q\"]\n  and a { brace" + rest, {quoting_read},
         "quoting\n  [Event \"Q\"]\n  and a { brace"},
        {"closed, quoting two Event lines",
         quoting + "quoting two headers:\n[Event \"Q1\"]\n[Site \"X\"]\n[Event \"Q2\"]\n[Site \"Y\"]\nboth from 1950." + rest + b,
         {quoting_read, b_read}, "quoting two headers:\n[Event \"Q1\"]\n[Site \"X\"]\n[Event \"Q2\"]\n[Site \"Y\"]\nboth from 1950."},
        {"closed, a quoted game and more prose",
         quoting + "the game went:\n[Event \"Q\"]\n[White \"X\"]\n[Black \"Y\"]\n\n1. e4 c5 2. Nf3 1-0\nand so on." + rest + b,
         {quoting_read, b_read}, "the game went:\n[Event \"Q\"]\n[White \"X\"]\n[Black \"Y\"]\n\n1. e4 c5 2. Nf3 1-0\nand so on."},
        {"closed, two whole quoted games",
         quoting + "two games:\n[Event \"Q1\"]\n[White \"X\"]\n\n1. e4 e5 1-0\n\n[Event \"Q2\"]\n[White \"Y\"]\n\n1. d4 d5 0-1\n" +
             rest + b,
         {quoting_read, b_read}, std::nullopt},
        {"closed, a quoted game right before the result",
         "[Event \"Open\"]\n\n1. e4 e5 2. Nf3 Nc6 { the game it recalls:\n[Event \"Old\"]\n[White \"X\"]\n[Black \"Y\"]\n\n"
         "1. e4 e5 2. Nf3 *\n} 1-0\n\n" + b,
         {"Open: e4 e5 Nf3 Nc6", b_read}, "the game it recalls:\n[Event \"Old\"]\n[White \"X\"]\n[Black \"Y\"]\n\n1. e4 e5 2. Nf3 *"},
        {"closed, a quoted header and a game's result before the game's own",
         "[Event \"Open\"]\n\n1. e4 e5 2. Nf3 Nc6 { see\n[Event \"Q\"]\nwhere 1. e4 e5 1-0 and later games } 1-0\n\n" + b,
         {"Open: e4 e5 Nf3 Nc6", b_read}, "see\n[Event \"Q\"]\nwhere 1. e4 e5 1-0 and later games"},
        {"closed, in a variation",
         "[Event \"Open\"]\n\n1. e4 e5 2. Nf3 (2. Nc3 { cf.\n[Event \"Q\"]\nplayed there, 1-0 in the end } 2... Nf6) 2... Nc6 "
         "3. Bb5 a6 1-0\n\n" + b,
         {"Open: e4 e5 Nf3 Nc6 Bb5 a6", b_read}, std::nullopt},
        {"closed, CR LF line ends",
         "[Event \"Open\"]\r\n\r\n1. e4 e5 { the game went:\r\n[Event \"Q\"]\r\n[White \"X\"]\r\n\r\n1. e4 c5 2. Nf3 1-0\r\n"
         "and so on. } 2. Nf3 Nc6 1-0\r\n\r\n" + b,
         {"Open: e4 e5 Nf3 Nc6", b_read}, "the game went:\n[Event \"Q\"]\n[White \"X\"]\n\n1. e4 c5 2. Nf3 1-0\nand so on."},
        // A ";" on the line of the "}" hides the rest of that line of play when the comment is read as left
        // open: here the game's result, there a merge into the next game's tags.
        {"closed, a quoted game, then the brace and the result after a ';'",
         "[Event \"Open\"]\n\n1. e4 e5 2. Nf3 Nc6 { \n[Event \"Q\"]\n[White \"X\"]\n\n1. e4 c5 2. Nf3 1-0\n[sic] ; a remark } 1-0\n\n" + b,
         {"Open: e4 e5 Nf3 Nc6", b_read}, std::nullopt},
        {"closed, quoted tags without an Event line, then the brace after a ';'",
         "[Event \"Open\"]\n\n1. e4 e5 2. Nf3 Nc6 { \n[Event \"Q\"]\n[White \"X\"]\n\n1. e4 c5 2. Nf3 1-0\n\n[Site \"X\"]\n"
         "[Date \"1950.??.??\"]\n ; a remark } 1/2-1/2\n\n" + b,
         {"Open: e4 e5 Nf3 Nc6", b_read}, std::nullopt},
        {"closed, a quoted game, then the brace on a ';' line between games",
         "[Event \"Open\"]\n\n1. e4 e5 2. Nf3 Nc6 { \n[Event \"Q\"]\n[White \"X\"]\n\n1. e4 c5 2. Nf3 1-0\n ; 1. d4 d5 * }\n0-1\n\n" + b,
         {"Open: e4 e5 Nf3 Nc6", b_read}, std::nullopt},
        // Damage the left-open reading explains.
        {"unclosed, a brace in a tag value of the next game before its other tags",
         open + "[Event \"Next\"]\n[Annotator \"smile :-}\"]\n[White \"W\"]\n\n1. d4 d5 *\n",
         {open_read, "Next (Annotator \"smile :-}\"): d4 d5"}, "never closed 2. d4"},
        {"unclosed, the next game opens with a comment quoting a header",
         a + "1. e4 e5 2. Nf3 {left open Nc6 1-0\n\n" + "[Event \"B\"]\n[Annotator \"smile :-}\"]\n\n1. {the header read:\n"
             "[Event \"Quoted\"]\n[Annotator \":-}\"]\n} d4 d5 2. c4 *\n",
         {"A: e4 e5 Nf3 [unterminated comment]", "B (Annotator \"smile :-}\"): d4 d5 c4"}, "left open Nc6 1-0"},
        {"unclosed, a later game broken after ten moves, a comment at the end of the one after",
         open + "[Event \"G1\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O 9. h3 Nb8 "
             "10. d4 Nbd7 11. Kxa9 Bb7 *\n\n" + "[Event \"G2\"]\n\n1. c4 c5 { the end } 1-0\n",
         {open_read, "G1: e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7 Re1 b5 Bb3 d6 c3 O-O h3 Nb8 d4 Nbd7 [11. Kxa9: unreadable move]",
          "G2: c4 c5"},
         "never closed 2. d4"},
        {"unclosed, a stray brace among the next game's tags",
         open + "[Event \"Next\"]\n}\n[Annotator \"W\"]\n\n1. d4 d5 *\n", {open_read, "Next (Annotator \"W\"): d4 d5"},
         "never closed 2. d4"},
        // A comment that ends a game without a result stays a quote when what it quotes is no
        // more than a header or a short game.
        {"closed, a quoted header as the last comment of a game without a result",
         "[Event \"Open\"]\n\n1. e4 e5 2. Nf3 Nc6 { the header read:\n[Event \"Old\"]\n[White \"X\"]\n}\n\n" + b,
         {"Open: e4 e5 Nf3 Nc6", b_read}, "the header read:\n[Event \"Old\"]\n[White \"X\"]"},
        {"closed, a short quoted game as the last comment of a game without a result",
         "[Event \"Open\"]\n\n1. e4 e5 2. Nf3 Nc6 { the game it recalls:\n[Event \"Old\"]\n[White \"X\"]\n\n"
         "1. e4 e5 2. Nf3 *\n}\n\n" + b,
         {"Open: e4 e5 Nf3 Nc6", b_read}, "the game it recalls:\n[Event \"Old\"]\n[White \"X\"]\n\n1. e4 e5 2. Nf3 *"},
        // The null move as UCI writes it.
        {"0000 glued to its move number and spaced", "1.0000 e5 2. Nf3 *\n\n1. 0000 e5 *\n", {"?: -- e5 Nf3", "?: -- e5"},
         std::nullopt},
        // Tag sections.
        {"a blank line between tags", "[Event \"A\"]\n[Annotator \"W\"]\n\n[Opening \"O\"]\n\n1. e4 e5 1-0\n",
         {"A (Annotator \"W\", Opening \"O\"): e4 e5"}, std::nullopt},
        {"CR CR LF line ends", "[Event \"A\"]\r\r\n[Annotator \"W\"]\r\r\n\r\r\n1. e4 e5 1-0\r\r\n\r\r\n" + b,
         {"A (Annotator \"W\"): e4 e5", b_read}, std::nullopt},
        {"LF CR line ends", "[Event \"A\"]\n\r[Annotator \"W\"]\n\r\n\r1. e4 e5 1-0\n\r\n\r" + b,
         {"A (Annotator \"W\"): e4 e5", b_read}, std::nullopt},
        {"a comment among tags", "[Event \"A\"]\n{ a note }\n[Annotator \"W\"]\n\n1. e4 e5 1-0\n",
         {"A (Annotator \"W\"): e4 e5"}, std::nullopt},
        {"tags sorted by name, one repeated",
         "[Black \"B\"]\n[Date \"?\"]\n[Event \"E\"]\n[Annotator \"x\"]\n[Annotator \"y\"]\n[White \"W\"]\n\n1. e4 *\n",
         {"E (Annotator \"y\"): e4"}, std::nullopt},
        {"a game of tags alone", "[Event \"A\"]\n[Annotator \"W\"]\n\n" + b, {"A (Annotator \"W\"): ", b_read},
         std::nullopt},
        {"a file cut inside a tag, the next one on the same line", "[Event \"A\"]\n[Rou" + b,
         {"A:  [tag pair cut short: [Rou]", b_read}, std::nullopt},
        {"a file cut inside a tag, the next one on the next line", "[Event \"A\"]\n[Rou\n" + b,
         {"A:  [tag pair cut short: [Rou]", b_read}, std::nullopt},
        {"a file cut inside a tag value", "[Event \"A\"]\n[Opening \"Sicil" + b,
         {"A (Opening \"Sicil\"):  [tag pair cut short: [Opening \"Sicil]", b_read}, std::nullopt},
        // Brackets among the moves.
        {"a clock mark outside a comment", a + "1. e4 e5 2. Nf3 [%clk 0:01:00] Nc6 3. Bb5 1-0\n",
         {"A: e4 e5 Nf3 Nc6 Bb5"}, "[%clk 0:01:00]"},
        {"words in brackets", a + "1. d4 d5 [sic] 2. c4 e6 [Qd2 was better] 3. Nc3 1-0\n", {"A: d4 d5 c4 e6 Nc3"},
         "[sic]"},
        {"a bracket left open among the moves", a + "1. d4 d5 [see note\n2. c4 e6 1-0\n", {"A: d4 d5 c4 e6"},
         "[see note"},
        {"a tag pair right after the result", a + "1. e4 e5 1-0[Event \"B\"]\n\n1. d4 *\n", {"A: e4 e5", "B: d4"},
         std::nullopt},
    };
    // Event lines written with the white space the import format allows begin the next game too.
    for (const std::string event : {"  [Event \"Next\"]", "[Event  \"Next\"]", "[ Event \"Next\"]", "\t[ Event\t\"Next\"]"})
        cases.push_back({"unclosed, then the Event line " + event, open + event + "\n  [White \"W\"]\n\n1. d4 d5 *\n",
                         {open_read, "Next: d4 d5"}, "never closed 2. d4"});
    // A brace left open, then whole games, then a stray "}": the games stand, and the damage is
    // named where the brace was left open.
    const std::string moves = "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O 9. h3 Nb8 "
                              "10. d4 Nbd7 1-0";
    // The outline of G1 and G2 lists these 20 plies, the ten move pairs of moves before its 1-0.
    const std::string moves_read = "e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7 Re1 b5 Bb3 d6 c3 O-O h3 Nb8 d4 Nbd7";
    // g1 ends in a blank line and g2 in no line break at all, so each stray row decides alone what
    // stands between G2's result and the "}".
    const std::string g1 = "[Event \"G1\"]\n\n" + moves + "\n\n", g2 = "[Event \"G2\"]\n\n" + moves;
    const std::string g3 = "[Event \"G3\"]\n[Annotator \"W\"]\n\n1. d4 d5 *\n";
    // Turns each LF into CR LF and copies every other byte. The texts given to it hold only LF, so
    // no CR is doubled.
    auto crlf = [](const std::string& text) {
        std::string out;
        for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return out;
    };
    // In every row, the first "}" after open's "{" comes only after two whole games, G1 and G2.
    // Reading the comment as closed would swallow both, so every row expects open read as left
    // open and all four games whole.
    const std::vector<std::pair<std::string, std::string>> strays = {
        {"on a line of its own", open + g1 + g2 + "\n\n}\n\n" + g3},
        {"at the end of the file", open + g1 + g2 + "\n\n" + g3 + "}\n"},
        {"among a later game's tags", open + g1 + g2 + "\n\n[Event \"G3\"]\n}\n[Annotator \"W\"]\n\n1. d4 d5 *\n"},
        {"on a ';' line", open + g1 + g2 + "\n; a note }\n\n" + g3},
        {"after a result", open + g1 + g2 + " }\n\n" + g3},
        {"after text on a line of its own", open + g1 + g2 + "\n\nrest of the note }\n\n" + g3},
        {"on a line of its own, CR LF line ends", crlf(open + g1 + g2 + "\n\n}\n\n" + g3)},
    };
    for (const auto& [where, text] : strays)
        cases.push_back({"unclosed, whole games, then a stray brace " + where, text,
                         {open_read, "G1: " + moves_read, "G2: " + moves_read, "G3 (Annotator \"W\"): d4 d5"},
                         "never closed 2. d4"});
    // A brace left open, then a game with a damage of its own, then a sound game whose own comment
    // holds the first "}": the quote would hide both games and break at once after its "}", and
    // the reading left open reads them, each damage named where it stands.
    const std::string a_open = "[Event \"A\"]\n\n1. e4 e5 2. Nf3 Nc6 { left open 3. Bb5 a6 1-0\n\n";
    // A's comment opens after 2... Nc6 and holds "3. Bb5 a6 1-0", so A's outline ends at Nc6,
    // followed by the unterminated-comment error.
    const std::string a_read = "A: e4 e5 Nf3 Nc6 [unterminated comment]";
    const std::string g_moves = "1. d4 Nf6 2. c4 e6 3. Nc3 d5 4. Bg5 Be7 5. e3 O-O 6. Nf3 Nbd7 1-0\n\n";
    // The first "}" after A's "{" is the close of this game's own comment, after 3... d5.
    const std::string g_commented = "[Event \"G\"]\n\n1. d4 Nf6 2. c4 e6 3. Nc3 d5 { a sound comment } 4. Bg5 Be7 5. e3 "
                                    "O-O 6. Nf3 Nbd7 1-0\n\n";
    const std::string g_read = "G: d4 Nf6 c4 e6 Nc3 d5 Bg5 Be7 e3 O-O Nf3 Nbd7";
    // d is a sound game placed after each damaged one, so every row shows that reading resumes
    // after the damage.
    const std::string d = "[Event \"D\"]\n\n1. c4 e5 2. Nc3 Nf6 1-0\n";
    const std::string d_read = "D: c4 e5 Nc3 Nf6";
    // b_tags is B's Event line alone. Each row adds its own damaged header line after it, and
    // b_moves supplies the blank line and B's moves where a row needs them.
    const std::string b_tags = "[Event \"B\"]\n";
    const std::string b_moves = "\n1. e4 c5 2. Nf3 d6 1-0\n\n";
    // A whole game of 30 plies with its result; long_read is its main line.
    const std::string long_game = "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O "
                                  "9. h3 Nb8 10. d4 Nbd7 11. c4 c6 12. cxb5 axb5 13. Nc3 Bb7 14. Bg5 b4 15. Nb1 h6 1-0\n\n";
    const std::string long_read = "e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7 Re1 b5 Bb3 d6 c3 O-O h3 Nb8 d4 Nbd7 c4 c6 "
                                  "cxb5 axb5 Nc3 Bb7 Bg5 b4 Nb1 h6";
    // Each row puts one damaged game between A's open comment and a game with a closed comment,
    // and expects each damage to be named in its own game.
    const std::vector<Case> own_damages = {
        {"unclosed, then a game cut in its header, then a sound comment's brace",
         a_open + b_tags + "[Site \"Wi\n" + g_commented + d,
         {a_read, "B:  [tag pair cut short: [Site \"Wi]", g_read, d_read}, "left open 3. Bb5 a6 1-0"},
        {"unclosed, then a tag line without its '[', then a sound comment's brace",
         a_open + b_tags + "White \"B1\"]\n" + b_moves + g_commented + d,
         {a_read, "B: e4 c5 Nf3 d6 [tag line damaged: White \"B1\"]]", g_read, d_read}, std::nullopt},
        {"unclosed, then a brace left open in a variation, then a sound comment's brace",
         a_open + b_tags + "\n1. e4 e5 2. Nc3 ( 2. Nf3 { left open in a variation Nf6 ) 2... Nf6 3. f4 1-0\n\n" +
             g_commented + d,
         {a_read, "B: e4 e5 Nc3 [unterminated comment; unterminated variation]", g_read, d_read}, std::nullopt},
        {"unclosed, then a whole game, then a variation left open before a sound comment's brace",
         a_open + "[Event \"L\"]\n\n" + long_game +
             "[Event \"C\"]\n\n1. e4 c5 ( 1... e5 2. Nf3 Nc6 { sound } 3. Bb5 a6 2. Nf3 d6 1-0\n\n" + d,
         {a_read, "L: " + long_read, "C: e4 c5 [4. Nf3: illegal move; unterminated variation]", d_read}, std::nullopt},
        // After the "}" the quote's game would replay one legal move and its result.
        {"unclosed, then a game cut in its header, then a brace that lets the quote read on",
         a_open + b_tags + "[Site \"Wi\n[Event \"G\"]\n\n" + g_moves + "[Event \"D\"]\n\n1. c4 e5 { a comment } 2. Nc3 1-0\n",
         {a_read, "B:  [tag pair cut short: [Site \"Wi]", g_read, "D: c4 e5 Nc3"}, std::nullopt},
    };
    // The groups are appended to cases in order, and the one loop at the end runs them all the
    // same way.
    cases.insert(cases.end(), own_damages.begin(), own_damages.end());
    // A tag line damaged, wherever it stands in the header: the game keeps it, its other tags and
    // its moves, and names it.
    const std::vector<Case> damaged_tag_lines = {
        {"a tag line without its '[' first", "Event \"X\"]\n[Site \"S\"]\n\n1. e4 e5 1-0\n" + b,
         {"X: e4 e5 [tag line damaged: Event \"X\"]]", b_read}, std::nullopt},
        {"a tag line without its '[' among the tags", "[Site \"S\"]\n  Event \"X\"]\n[Annotator \"W\"]\n\n1. e4 e5 1-0\n" + b,
         {"X (Annotator \"W\"): e4 e5 [tag line damaged: Event \"X\"]]", b_read}, std::nullopt},
        {"a tag line without its '[' after a game without a result", "[Event \"A\"]\n\n1. d4 d5\n\nEvent \"X\"]\n\n1. e4 *\n",
         {"A: d4 d5", "X: e4 [tag line damaged: Event \"X\"]]"}, std::nullopt},
        {"a line break inside a tag value first", "[Event \"Bro\nken\"]\n[Site \"S\"]\n\n1. e4 e5 1-0\n" + b,
         {"Bro ken: e4 e5 [tag line damaged: [Event \"Bro\xE2\x8F\x8Eken\"]]", b_read}, std::nullopt},
        {"a line break inside a tag value among the tags, CR LF line ends",
         "[Site \"S\"]\r\n[Event \"Bro\r\nken\"]\r\n[Annotator \"W\"]\r\n\r\n1. e4 e5 1-0\r\n",
         {"Bro ken (Annotator \"W\"): e4 e5 [tag line damaged: [Event \"Bro\xE2\x8F\x8Eken\"]]"}, std::nullopt},
        {"a quote inside a tag value", "[Event \"The \"Big\" Match\"]\n[Site \"S\"]\n\n1. e4 e5 1-0\n",
         {"The \"Big\" Match: e4 e5 [tag line damaged: [Event \"The \"Big\" Match\"]]"}, std::nullopt},
        // Not a value broken over lines: the next line opens a tag pair, or holds a bracket.
        {"a tag value cut short before a tag line", "[Event \"A\"]\n[Opening \"Sicil\n[Site \"S\"]\n\n1. e4 *\n",
         {"A (Opening \"Sicil\"): e4 [tag pair cut short: [Opening \"Sicil]"}, std::nullopt},
        {"a tag value cut short before a line with brackets", "[Event \"A\"]\n[Opening \"Sicil\n1. e4 {a \"quote\"]} *\n",
         {"A (Opening \"Sicil\"): e4 [tag pair cut short: [Opening \"Sicil]"}, std::nullopt},
    };
    cases.insert(cases.end(), damaged_tag_lines.begin(), damaged_tag_lines.end());
    // A file cut and the next one joined on to its last line: the joined file's header begins at
    // its first tag pair, also inside a comment or bracketed text.
    const std::string joined = "[Event \"J\"]\n[Site \"S\"]\n\n1. d4 d5 2. c4 *\n";
    // Each row cuts a game in the middle of a token and joins the next file's header onto the same
    // line, and J must come out whole.
    const std::vector<Case> joins = {
        {"a file cut in a comment, the next joined on its line", a + "1. e4 e5 2. Nf3 {a plai" + joined,
         {"A: e4 e5 Nf3 [unterminated comment]", "J: d4 d5 c4"}, "a plai"},
        {"a file cut in bracketed text, the next joined on its line", a + "1. e4 e5 2. Nf3 [%" + joined,
         {"A: e4 e5 Nf3", "J: d4 d5 c4"}, "[%"},
        {"a file cut in a ';' comment, the next joined on its line", a + "1. e4 e5 2. Nf3 ; a no" + joined,
         {"A: e4 e5 Nf3", "J: d4 d5 c4"}, "a no"},
        {"a file cut in its first tag, the next joined on its line", a + "1. e4 e5 1-0\n\n[Eve" + joined,
         {"A: e4 e5", "J: d4 d5 c4"}, std::nullopt},
        {"a line break inside a tag value, LF CR line ends",
         "[Site \"S\"]\n\r[Event \"Bro\n\rken\"]\n\r\n\r1. e4 e5 1-0\n\r",
         {"Bro ken: e4 e5 [tag line damaged: [Event \"Bro\xE2\x8F\x8Eken\"]]"}, std::nullopt},
        {"a tag line without its '[' and with a line break inside its value",
         "[Site \"S\"]\nEvent \"Bro\nken\"]\n\n1. e4 e5 1-0\n",
         {"Bro ken: e4 e5 [tag line damaged: Event \"Bro\xE2\x8F\x8Eken\"]]"}, std::nullopt},
        // A sound quote after the moves broke: its "}" stands where only the quote explains it.
        {"closed, a quoted game after a move that broke",
         a + "1. e4 e5 2. Nf3 rest of the note } Nc6 3. Bb5 { the game it recalls:\n[Event \"Old\"]\n[White \"X\"]\n\n"
             "1. e4 e5 2. Nf3 *\n} 1-0\n\n" + b,
         {"A: e4 e5 Nf3 [2... rest: unreadable move]", b_read}, std::nullopt},
        // The quote's game would read its result alone after the "}"; the reading left open reads a
        // whole game before it.
        {"unclosed, a whole game, then a game whose variation is left open before a quote",
         a_open + "[Event \"L\"]\n\n" + long_game + "[Event \"C\"]\n\n1. e4 e5 2. Nf3 ( 2. Nc3 Nf6 { the game it recalls:\n"
             "[Event \"Old\"]\n[White \"X\"]\n\n1. e4 e5 2. Nf3 *\n} 1-0\n\n" + d,
         {a_read, "L: " + long_read, "C: e4 e5 Nf3 [unterminated variation]", d_read}, std::nullopt},
    };
    cases.insert(cases.end(), joins.begin(), joins.end());
    // Files as the import format allows them and other programs write them: games without tags or
    // without a Result tag, whose marker gives the result; tag pairs broken over lines; "*" glued
    // to what follows; games whose only text is a comment, or whose first move fails.
    const std::string quoting_three = "1. a4 {\n[Site \"S\"]\n[} f5 {\n[Event \"T\"]\n} 2. d3 g5 {\n[Event \"Q\"]} 3. c3 h5 "
                                      "4. b3 Nf6 5. e3 Nc6 6. f3 e6 7. g3 d6 8. h3 Be7 9. Bb2 Bd7 10. Na3 O-O 11. Nb5 a6 *\n";
    // header_b is B's first two tag lines; its rows then add a damaged tag line after it.
    const std::string header_b = "[Event \"B\"]\n[Site \"S\"]\n";
    // The fifth field, rosters, checks White, Black and Result. For example, "Value - ? *" shows a
    // tag value broken onto the next line being read as White.
    const std::vector<Case> import_format = {
        {"no tags, the result only as the marker", "1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0\n",
         {"?: e4 e5 Qh5 Nc6 Bc4 Nf6 Qxf7#"}, std::nullopt, {"? - ? 1-0"}},
        {"tags without a Result tag", "[Event \"a\"]\n\n1. e4 e5 1-0\n", {"a: e4 e5"}, std::nullopt, {"? - ? 1-0"}},
        {"a Result tag of '*'", "[Result \"*\"]\n\n1. e4 e5 0-1\n", {"?: e4 e5"}, std::nullopt, {"? - ? 0-1"}},
        {"a Result tag the marker contradicts", "[Result \"0-1\"]\n\n1. e4 e5 1-0\n",
         {"?: e4 e5 [result tag 0-1, movetext ends 1-0]"}, std::nullopt, {"? - ? 0-1"}},
        {"a line break between a tag's name and value", "[White\n\"Value\"]\n\n1. e4 *\n", {"?: e4"}, std::nullopt,
         {"Value - ? *"}},
        {"a tag pair over lines among tags", "[Event \"E\"]\n[White\n  \"Value\"]\n[Black \"B\"]\n\n1. e4 *\n", {"E: e4"},
         std::nullopt, {"Value - B *"}},
        {"a tag pair over lines, then tags on one line",
         "[White\t\n\"Value\"] [Black \"Value\"] [Site \"Value\"]\n\n1. e4 1/2-1/2\n", {"?: e4"}, std::nullopt,
         {"Value - Value 1/2-1/2"}},
        {"a no-break space between a tag's name and value", "[Event\xC2\xA0\"X\"]\n\n1. e4 *\n", {"X: e4"}},
        {"a bracket before a line break, then a tag line", "[White\n[Black \"B\"]\n\n1. e4 *\n",
         {"?: e4 [tag pair cut short: [White]"}, std::nullopt, {"? - B *"}},
        {"a game that is a comment and a marker", "{ annotated position } *\n", {"?: "}, std::nullopt, {"? - ? *"}},
        {"a comment and a marker between two games", "1. e4 *\n\n{ annotated position } *\n\n1. d4 *\n",
         {"?: e4", "?: ", "?: d4"}},
        {"parentheses that nothing closes before the first move", "((( 1. c4 *\n",
         {"?: c4 [unmatched '(' \u00D73]"}},
        {"no tags, the first move mistyped", "1. e5 e4 *\n\n1. d4 d5 1-0\n", {"?:  [1. e5: illegal move]", "?: d4 d5"},
         std::nullopt, {"? - ? *", "? - ? 1-0"}},
        {"no tags, prose before the game", "Notes by the winner.\n\n1. e4 e5 2. Nf3 Nc6 1-0\n", {"?: e4 e5 Nf3 Nc6"},
         std::nullopt, {"? - ? 1-0"}},
        {"prose holding a result between games", "1. e4 *\n\nWhite won 1-0 in the end.\n\n" + b, {"?: e4", b_read}},
        {"'*' glued to what follows", "*1. e4 e5 1-0 1. e4 *\n", {"?: ", "?: e4 e5", "?: e4"}, std::nullopt,
         {"? - ? *", "? - ? 1-0", "? - ? *"}},
        {"a run of stars is a rule, no results", "****\n", {}},
        {"a quote closed on a '%' line right before the result, then a game without tags that quotes",
         "[Event \"T\"]\n\n1. e4 {\n[Event \"Q\"]\n% x } 1-0\n\n1. d4 {\n[Event \"R\"]\n} 1-0\n", {"T: e4", "?: d4"},
         std::nullopt, {"? - ? 1-0", "? - ? 1-0"}},
        {"quoted tag lines with a move after them", "[Event \"A\"]\n\n1. d4 {\n[Site \"S\"] e4} d5 1/2-1/2\n",
         {"A: d4 d5"}, "[Site \"S\"] e4"},
        {"three comments quoting tag lines, the first closed after a '['", quoting_three,
         {"?: a4 f5 d3 g5 c3 h5 b3 Nf6 e3 Nc6 f3 e6 g3 d6 h3 Be7 Bb2 Bd7 Na3 O-O Nb5 a6"}},
        {"a file cut in a comment at a line's end, the next header with a tag line cut and glued",
         a + "1. e4 e5 2. Nf3 { edi\n" + header_b + "[White \"W, [Black \"X\"]\n[Result \"*\"]\n\n1. d4 d5 *\n",
         {"A: e4 e5 Nf3 [unterminated comment]", "B: d4 d5 [tag pair cut short: [White \"W,]"}, std::nullopt,
         {"W - B 1-0", "W,  - X *"}},
        {"a file cut in a comment at a line's end, the next header's first tag line cut and glued",
         a + "1. e4 e5 2. Nf3 { edi\n[Event \"B, [Site \"S\"]\n[White \"W\"]\n\n1. d4 d5 *\n",
         {"A: e4 e5 Nf3 [unterminated comment]", "B, : d4 d5 [tag pair cut short: [Event \"B,]"}},
        {"a brace left open, a comment's tail among the next game's tags",
         a + "1. e4 e5 2. Nf3 { left open\n\n" + header_b + "was better here.}\n[White \"W\"]\n[Black \"X\"]\n\n1. d4 d5 *\n",
         {"A: e4 e5 Nf3 [unterminated comment]", "B: d4 d5 [comment tail among tags: was better here.}]"}, std::nullopt,
         {"W - B 1-0", "W - X *"}},
        {"text after a tag pair on its line", "[Event \"X\"] junk\n[Site \"S\"]\n\n1. e4 *\n",
         {"X: e4 [tag line damaged: [Event \"X\"] junk]"}},
        {"tags and moves on one line", "[Event \"X\"] [Site \"Y\"] 1. e4 e5 *\n[Event \"Z\"] e4 e5\n2. Nf3 *\n",
         {"X: e4 e5", "Z: e4 e5 Nf3"}},
        {"a tag value 200 characters long without its closing quote",
         "[Event \"" + std::string(200, 'x') + "\n[Site \"S\"]\n\n1. e4 *\n",
         {std::string(200, 'x') + ": e4 [tag pair cut short: [Event \"" + std::string(92, 'x') + "\xE2\x80\xA6]"}},
    };
    cases.insert(cases.end(), import_format.begin(), import_format.end());
    // Games as people write them on web pages and in newsletters: without tags, with prose between
    // and among the moves, brackets and punctuation in the text, and games that lack their result.
    const std::string prose = "White played e4 and Black answered with c5.\n\nAfter 1. e4 e5 2. Nf3 Nc6 3. Bb5 we reach the "
                              "Spanish.\n\nThe club meets on Tuesdays. 1. d4 was played in almost every game.\n\n"
                              "Great game! * * * This was **brilliant**.\n\n12. Something happened in round five\n\n";
    // Rows for pasted text: a game without tags ends at its result or where a new "1." starts
    // over, and the prose between goes to a comment or nowhere.
    const std::vector<Case> web_pages = {
        {"no tags, a game without its result, then the next", "1. e4 e5 2. Nf3 Nc6\n\n1. d4 d5 2. c4 e6 0-1\n",
         {"?: e4 e5 Nf3 Nc6", "?: d4 d5 c4 e6"}, std::nullopt, {"? - ? *", "? - ? 0-1"}},
        {"no tags, a game cut inside a move, then the next", "1. e4 e5 2. Nf3 Nc6 3. Bb\n\n1. d4 d5 2. c4 e6 0-1\n",
         {"?: e4 e5 Nf3 Nc6 [3. Bb: unreadable move]", "?: d4 d5 c4 e6"}, std::nullopt, {"? - ? *", "? - ? 0-1"}},
        {"no tags, moves after a blank line with their own numbers", "1. e4 e5 2. Nf3 Nc6\n\n3. Bb5 a6 1-0\n",
         {"?: e4 e5 Nf3 Nc6 Bb5 a6"}, std::nullopt, {"? - ? 1-0"}},
        {"no tags, comments alone before the next game's first move",
         "1. e4 e5 2. Nf3 Nc6\n\n{ The second game }\n\n1. d4 d5 *\n", {"?: e4 e5 Nf3 Nc6", "?: d4 d5"}},
        {"no tags, a broken game, then one without move numbers",
         "1. e4 e5 2. Nf3 zz 3. Bb5\n\nd4 d5 2. c4 *\n", {"?: e4 e5 Nf3 [2... zz: unreadable move]", "?: d4 d5 c4"}},
        {"no tags, prose between games", "1. e4 e5 1-0\n\n" + prose + "1. d4 d5 0-1\n\nWhy not 5. Bc4 here, asked a "
         "reader.\n\n1. c4 c5 1/2-1/2\n", {"?: e4 e5", "?: d4 d5", "?: c4 c5"}, std::nullopt,
         {"? - ? 1-0", "? - ? 0-1", "? - ? 1/2-1/2"}},
        {"no tags, a game without its result, then prose", "1. e4 e5 2. Nf3 Nc6\n\n" + prose + "1. d4 d5 0-1\n",
         {"?: e4 e5 Nf3 Nc6", "?: d4 d5"}, std::nullopt, {"? - ? *", "? - ? 0-1"}},
        {"prose between tagged games", a + "1. e4 e5 1-0\n\n" + prose + b + prose, {"A: e4 e5", b_read}},
        {"a line of prose right above the moves", "Here is the game.\n1. e4 e5 2. Nf3 Nc6 *\n", {"?: e4 e5 Nf3 Nc6"},
         "Here is the game."},
        {"a game inside a paragraph of prose", "Notes by the winner. 1. e4 e5 2. Nf3 Nc6 1-0\n", {"?: e4 e5 Nf3 Nc6"},
         std::nullopt, {"? - ? 1-0"}},
        {"a bracket in a player line above a game", "Paris (1858), Paris FRA\n1. e4 e5 2. Nf3 d6 3. d4 Bg4 1-0\n",
         {"?: e4 e5 Nf3 d6 d4 Bg4"}, "Paris (1858), Paris FRA", {"? - ? 1-0"}},
        {"a paragraph of prose, then a game with prose above its moves",
         "Hi all.\n\nMorphy - Duke (Paris 1858)\nA famous game.\n1. e4 e5 2. Nf3 d6 1-0\n",
         {"?: e4 e5 Nf3 d6"}, "Morphy - Duke (Paris 1858)\nA famous game.", {"? - ? 1-0"}},
        {"one move pair a line, prose lines between",
         "1. e4 e5\nA classical start.\n2. Nf3 Nc6\nDeveloping.\n3. Bb5 a6 1-0\n",
         {"?: e4 e5 Nf3 Nc6 Bb5 a6"}, "A classical start.", {"? - ? 1-0"}},
        {"a move pair, a line of prose, the next pair after a blank line",
         "1. d4 d5\nThe Queen's Gambit follows.\n\n2. c4 e6 *\n", {"?: d4 d5 c4 e6"}, "The Queen's Gambit follows."},
        {"a sentence that begins with moves, its line wrapped",
         "1. e4 e5 is the open game,\nplayed for centuries.\n\n1. d4 d5 *\n", {"?: d4 d5"}},
        {"text in brackets in a paragraph before a game", "Some text [a note] here.\n\n1. e4 e5 2. Nf3 d6 1-0\n",
         {"?: e4 e5 Nf3 d6"}},
        {"a move-shaped word and the marker", "e6*\n\n1. e6 *\n", {"?:  [1. e6: illegal move]", "?:  [1. e6: illegal move]"}},
        {"a tag pair without a name", "[\"Somewhere\"]\n\n1. e4 *\n", {"?: e4 [tag pair without a name: [\"Somewhere\"]]"}},
        {"a tag pair without a name alone", "[\"Somewhere\"]\n", {"?:  [tag pair without a name: [\"Somewhere\"]]"}},
        {"a tag cut short that is the whole text", "[A\"a", {"? (A \"a\"):  [tag pair cut short: [A\"a]"}},
        {"a line of prose among the moves", "1. e4 e5 2. Nf3 Nc6\nNow White plays the Spanish.\n3. Bb5 a6 1-0\n",
         {"?: e4 e5 Nf3 Nc6 Bb5 a6"}, "Now White plays the Spanish."},
        {"prose among the moves on their line", "1. e4 e5 2. Nf3 Nc6 Now White plays the Spanish. 3. Bb5 a6 1-0\n",
         {"?: e4 e5 Nf3 Nc6 Bb5 a6"}, "Now White plays the Spanish."},
        {"prose among the moves holding moves", "1. e4 e5 2. Nf3 Nc6 with the idea Bb5 and a6 later 3. Bb5 a6 1-0\n",
         {"?: e4 e5 Nf3 Nc6 Bb5 a6"}, "with the idea Bb5 and a6 later"},
        {"a title line after the tags", "[Event \"Immortal\"]\n\n\xE2\x80\x9CThe Immortal Game\xE2\x80\x9D\n"
         "1. e4 e5 2. f4 exf4 *\n", {"Immortal: e4 e5 f4 exf4"}},
        {"a list of moves", "[Event \"L\"]\n\n- e4 e5\n- Nf3 Nc6\n- Bb5 a6 *\n\n- d4 d5\n- c4 *\n",
         {"L: e4 e5 Nf3 Nc6 Bb5 a6", "?: d4 d5 c4"}, ""},
        {"moves in table cells", "| 1. e4 | e5 |\n| 2. Nf3 | Nc6 |\n*\n\n1. d4 / d5 2. c4 / e6 *\n",
         {"?: e4 e5 Nf3 Nc6", "?: d4 d5 c4 e6"}, ""},
        {"a list without tags, its marks kept nowhere", "\u2022 1. e4 e5\n\u2022 2. Nf3 Nc6 *\n",
         {"?: e4 e5 Nf3 Nc6"}, ""},
        {"prose in a side line", "1. e4 e5 2. Nf3 Nc6 3. Bb5 (3. Bc4 is the Italian) 3... a6 *\n",
         {"?: e4 e5 Nf3 Nc6 Bb5 a6"}},
        {"a word no move follows, then the marker", "1. d4 zz d5 *\n", {"?: d4 [1... zz: unreadable move]"}},
        // Sound comments that quote a tag line.
        {"closed, a '(' in the quote", "[Event \"A\"]\n\ne4 {\n[Event \"T\"]\n(e4} *\n\n[Event \"B\"]\n\nd4 *\n",
         {"A: e4", "B: d4"}},
        {"closed, a '*' glued on in the quote",
         "[Event \"A\"]\n\n1. e4 { see\n[Event \"T\"]\n*e4} 1... e5 *\n\n[Event \"B\"]\n\n1. d4 *\n", {"A: e4 e5", "B: d4"}},
        {"closed after a broken move", "g4 bxa5 { in\n[Event \"Q\"]\n1-0 20 moves. } ", {"?: g4 [1... bxa5: illegal move]"}},
        {"closed, a quoted game, then a note",
         "[Event \"Vienna\"]\ne4 e6 d4 { game:\n[Event \"Budapest\"]\nd4 Nf6 1-0\n{ a famous game\n} d5 ",
         {"Vienna: e4 e6 d4 d5"}},
    };
    cases.insert(cases.end(), web_pages.begin(), web_pages.end());
    // A result token in the prose after a quoted header.
    for (const std::string result : {"1-0", "1/2-1/2", "*"})
        cases.push_back({"closed, the result " + result + " in the prose after a quoted header",
                         quoting + "in\n[Event \"Q\"]\nWhite played 1. e4 and won " + result + " in 20 moves." + rest + b,
                         {quoting_read, b_read}, "in\n[Event \"Q\"]\nWhite played 1. e4 and won " + result + " in 20 moves."});
    // A closed comment quoting many headers is one comment.
    Case headers{"closed, quoting 50 headers", "[Event \"Quoting\"]\n\n1. e4 {the headers:\n", {"Quoting: e4 e5"}, std::nullopt};
    // Adds 50 repeats of an Event line and a White line inside one comment, closed after them by
    // "}". The outline must still be the one game "Quoting: e4 e5".
    for (int i = 0; i < 50; ++i) headers.text += "[Event \"Quoted\"]\n[White \"Someone\"]\n";
    headers.text += "} e5 *\n";
    cases.push_back(headers);
    // Games need no result token (or may have text after it) to end the look for a "}".
    Case many{"unclosed, then 200 games without a result or with text after it, then a brace in a tag", open,
              {open_read}, "never closed 2. d4"};
    for (int i = 0; i < 200; ++i) {
        const std::string event = "G" + std::to_string(i);
        // Odd-numbered games end in "1-0 ; end", a result with a ';' comment after it, and
        // even-numbered games have no result. With i from 0 to 199, that makes 100 of each.
        many.text += "[Event \"" + event + "\"]\n\n1. c4 c5" + (i % 2 ? " 1-0 ; end" : "") + "\n\n";
        many.games.push_back(event + ": c4 c5");
    }
    // The Annotator value holds the first "}" after open's "{", 200 games later. The row still
    // expects open read as left open and all 201 later games whole.
    many.text += "[Event \"Last\"]\n[Annotator \"smile :-}\"]\n\n1. d4 d5 *\n";
    many.games.push_back("Last (Annotator \"smile :-}\"): d4 d5");
    cases.push_back(many);

    // The markup a copy of a page, a post or an e-mail leaves around the moves is seen through: the
    // moves read, the markup is kept nowhere (or as a comment where it carries words), and no game
    // is made of it. Results, black-move marks, clock times and figurines as people type them.
    const std::string spanish = "e4 e5 Nf3 Nc6 Bb5 a6";
    // Rows of pasted markup around the moves. Many give rosters to show the result taken from the
    // marker, even when the marker is written with dashes or entities.
    const std::vector<Case> markup = {
        {"e-mail quote marks, glued and apart, nested, on the tags too",
         "> [Event \"Club\"]\n> [White \"W\"]\n>\n>1. e4 e5\n> > 2. Nf3 Nc6\n>> 3. Bb5 a6 1-0\n",
         {"Club: " + spanish}, std::nullopt, {"W - ? 1-0"}},
        {"a quoted blank line is a blank line", "> 1. e4 e5 1-0\n>\n> 1. d4 d5 0-1\n", {"?: e4 e5", "?: d4 d5"},
         std::nullopt, {"? - ? 1-0", "? - ? 0-1"}},
        {"a signature line below a game without its result is no null move",
         "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6\n-- \nA. Brown\n", {"?: " + spanish}, std::nullopt, {"? - ? *"}},
        {"HTML tags and entities around and between the moves",
         "<p>1.&nbsp;e4 e5<br>2. <b>Nf3</b> Nc6 &amp; 3. Bb5 a6</p><pre>1-0</pre>\n", {"?: " + spanish},
         std::nullopt, {"? - ? 1-0"}},
        {"an entity for Black's dots", "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 "
                                       "8. c3 O-O 9. h3 Nb8 10. d4 Nbd7 11. Nbd2 Bb7 12. Bc2 12&#8230;Re8 *\n",
         {"?: e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7 Re1 b5 Bb3 d6 c3 O-O h3 Nb8 d4 Nbd7 Nbd2 Bb7 Bc2 Re8"}},
        {"markdown emphasis, underscores and code marks",
         "1. **e4** e5 2. *Nf3* Nc6 __3. Bb5__ `a6` 1/2-1/2\n", {"?: " + spanish}, std::nullopt, {"? - ? 1/2-1/2"}},
        {"a code fence with its language", "```pgn\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 0-1\n```\n", {"?: " + spanish},
         std::nullopt, {"? - ? 0-1"}},
        {"a code span around a game cut short", "`1. d4 Nf6 2. c4 g6 3. Nc3 Bg7 *`\n", {"?: d4 Nf6 c4 g6 Nc3 Bg7"}},
        {"forum tags glued to the moves", "[game]1.e4 e5 2.Nf3 Nc6[/game]\n\n[pgn][b]1. d4[/b] d5 0-1[/pgn]\n",
         {"?: e4 e5 Nf3 Nc6", "?: d4 d5"}, std::nullopt, {"? - ? *", "? - ? 0-1"}},
        {"a caption in brackets above a game", "[Figure 2]\n\n1. e4 e5 2. Nf3 Nc6 1-0\n\n1. d4 d5 0-1\n",
         {"?: e4 e5 Nf3 Nc6", "?: d4 d5"}, "[Figure 2]", {"? - ? 1-0", "? - ? 0-1"}},
        {"a subject line in brackets", "[club-list] Re: last night's game\n\n1. e4 e5 2. Nf3 Nc6 1-0\n\n1. c4 *\n",
         {"?: e4 e5 Nf3 Nc6", "?: c4"}, std::nullopt, {"? - ? 1-0", "? - ? *"}},
        {"a tag value in curly quotes", "[Event \"E\"]\n[White \u201CBrown, A.\u201D]\n\n1. e4 e5 1-0\n", {"E: e4 e5"},
         std::nullopt, {"Brown, A. - ? 1-0"}},
        {"a line of stars between a quiz's question and its answer",
         "1. e4 e5 2. Nf3 Nc6 3. Bb5\nWhat does Black play?\n\n*****\n\n3... a6 1-0\n", {"?: " + spanish},
         std::nullopt, {"? - ? 1-0"}},
        {"stars spaced, then the game", "What now?\n\n* * *\n\n1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0\n",
         {"?: e4 e5 Qh5 Nc6 Bc4 Nf6 Qxf7#"}, std::nullopt, {"? - ? 1-0"}},
        {"list bullets", "* 1. e4 e5\n* 2. Nf3 Nc6\n* 3. Bb5 a6 *\n", {"?: " + spanish}, std::nullopt, {"? - ? *"}},
        {"a code comment's star lines", "/*\n * 1. e4 e5 2. Nf3 Nc6\n * 3. Bb5 a6 1-0\n */\n", {"?: " + spanish},
         std::nullopt, {"? - ? 1-0"}},
        {"a board drawn in text", "*r n b q k b n r*\n*p p p p p p p p*\n\n1. e4 e5 2. Nf3 Nc6 1-0\n",
         {"?: e4 e5 Nf3 Nc6"}, std::nullopt, {"? - ? 1-0"}},
        {"a star glued to the end of a move is still its result", "1. e4 e6*\n", {"?: e4 e6"}, std::nullopt,
         {"? - ? *"}},
        {"black-move marks apart and as an ellipsis",
         "1. e4 e5 2. Nf3 said 2. ... Nc6 3. Bb5 a6 *\n\n1. d4 d5 2. c4 e6 3. Nc3 then 3\u2026 Be7 4. Bg5 4\u2026Nf6 *\n",
         {"?: " + spanish, "?: d4 d5 c4 e6 Nc3 Be7 Bg5 Nf6"}},
        {"results as people type them",
         "1. e4 e5 1-0.\n\n1. d4 d5 1\u20130\n\n1. c4 c5 0\u20141\n\n1. f4 f5 \u00BD-\u00BD\n\n1. b3 b6 \u00BD\u2013\u00BD\n",
         {"?: e4 e5", "?: d4 d5", "?: c4 c5", "?: f4 f5", "?: b3 b6"}, std::nullopt,
         {"? - ? 1-0", "? - ? 1-0", "? - ? 0-1", "? - ? 1/2-1/2", "? - ? 1/2-1/2"}},
        {"mate as a word, glued and apart", "1. f3 e5 2. g4 Qh4mate 0-1\n\n1. e4 e5 2. Bc4 Nc6 3. Qh5 Nf6 4. Qxf7 mate 1-0\n",
         {"?: f3 e5 g4 Qh4#", "?: e4 e5 Bc4 Nc6 Qh5 Nf6 Qxf7#"}, std::nullopt, {"? - ? 0-1", "? - ? 1-0"}},
        {"clock times and evaluations among the moves",
         "1. e4 (9:58) e5 (9:51) 2. Nf3 0:45 Nc6 1:02:33 3. Bb5 +0.3 a6 -1.25 (+0.25) 1-0\n", {"?: " + spanish}, "9:58",
         {"? - ? 1-0"}},
        {"a chat log: each line's time and nick, then moves with clock times",
         "[19:02] <alice> here is the blitz\n[19:02] <alice> 1. e4 (2:58) e5 (2:59) 2. Nf3 (2:55) Nc6\n"
         "[19:03] <alice> 3. Bb5 (2:51) a6 (2:55) 1/2-1/2\n",
         {"?: " + spanish}, "2:58", {"? - ? 1/2-1/2"}},
        {"figurines of either colour for either side", "1. e4 e5 2. \u2658f3 \u265Ec6 3. \u2657b5 \u2659a6 4. \u265Da4 "
                                                       "\u2658f6 *\n",
         {"?: e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6"}},
        {"promotions to a figurine", "1. e4 d5 2. exd5 c6 3. dxc6 e5 4. cxb7 Ke7 5. bxa8=\u2655 Nf6 *\n\n"
                                     "[FEN \"4k3/P7/8/8/8/8/8/4K3 w - - 0 1\"]\n\n1. a8\u265B *\n",
         {"?: e4 d5 exd5 c6 dxc6 e5 cxb7 Ke7 bxa8=Q Nf6", "? (FEN \"4k3/P7/8/8/8/8/8/4K3 w - - 0 1\"): a8=Q+"}},
        {"a null move with a full stop, and one inside a number", "1. e4 0000. 2. d4 *\n\n.0000.\n", {"?: e4 -- d4"}},
        {"HTML paragraphs around a quiz: the game reads on past its question and a line of stars",
         "<h2>Quiz</h2>\n<p>1. e4 e5 2. Nf3 d6 3. Bc4 Bg4 4. Nc3 g6 5. Nxe5 Bxd1</p>\n<p>What now?</p>\n\n*****\n\n"
         "<p>6. Bxf7+ Ke7 7. Nd5#&nbsp;1&ndash;0</p>\n",
         {"?: e4 e5 Nf3 d6 Bc4 Bg4 Nc3 g6 Nxe5 Bxd1 Bxf7+ Ke7 Nd5#"}, std::nullopt, {"? - ? 1-0"}},
        {"results written with entities", "1. e4 e5 &frac12;&ndash;&frac12;\n\n1. d4 d5 0&#8212;1\n",
         {"?: e4 e5", "?: d4 d5"}, std::nullopt, {"? - ? 1/2-1/2", "? - ? 0-1"}},
        {"prose among the moves keeps its words, not its markup",
         "1. e4 e5 2. Nf3 Nc6 <i>the usual</i> &amp; **more** 3. Bb5 a6 1-0\n", {"?: " + spanish}, "the usual & more",
         {"? - ? 1-0"}},
        {"quoted prose above the moves is the game's first comment, without its quote marks",
         "> Bob wrote:\n> Here is my game\n> 1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 0-1\n", {"?: " + spanish},
         "Bob wrote:\nHere is my game", {"? - ? 0-1"}},
    };
    cases.insert(cases.end(), markup.begin(), markup.end());

    // Returns a game's own comment first, else the first non-empty comment along the main line,
    // else an empty string. Rows that expect no comment at all give "".
    auto first_comment = [](const Game& g) {
        if (!g.comment.empty()) return g.comment;
        for (const GameNode* n = g.next(); n; n = n->next())
            if (!n->comment.empty()) return n->comment;
        return std::string();
    };
    // Every group above runs through these same checks: outlines, first comment, rosters, round
    // trip and index.
    for (const Case& c : cases) {
        const auto games = chess::pgn::read_games(c.text);
        EXPECT_EQ(pgn_checks::outlines(games), c.games) << c.what;
        // When the number of games differs, the checks below would index games by the row's
        // positions, so they are skipped. The outline mismatch was already reported.
        if (games.size() != c.games.size()) continue;
        if (c.first_comment) {
            EXPECT_EQ(first_comment(games[0]), *c.first_comment) << c.what;
        }
        // Rosters are checked for the first rosters.size() games only.
        for (std::size_t i = 0; i < c.rosters.size(); ++i) {
            const auto& h = games[i].headers;
            EXPECT_EQ(h.value("White") + " - " + h.value("Black") + " " + h.value("Result"), c.rosters[i]) << c.what;
        }
        // Every game read, damaged or not, must survive a write and a second read with no
        // difference.
        for (const Game& g : games) EXPECT_EQ(pgn_checks::round_trip_difference(g), "") << c.what;
        // The index must find the same games, at offsets from which a read gives the same
        // outlines.
        expect_index_finds(c.text, games, c.games, pgn_checks::outline, c.what);
    }
}

// A game whose result stands only in its termination marker, with tags or without, keeps it
// through a save and a second read.
TEST(PgnWrite, AResultWrittenOnlyAsTheMarkerIsKept) {
    // 4 results times 3 headers gives 12 readings. The empty header has no tags, the Event header
    // has no Result tag, and the last header's Result "*" gives way to the marker.
    for (const std::string result : {"1-0", "0-1", "1/2-1/2", "*"}) {
        for (const std::string header : {"", "[Event \"E\"]\n\n", "[Result \"*\"]\n\n"}) {
            const auto game = chess::pgn::read_game(header + "1. e4 e5 2. Nf3 " + result + "\n");
            ASSERT_TRUE(game) << header << result;
            // The Result tag is filled in from the marker, whether the text gave no tag or gave
            // "*".
            EXPECT_EQ(game->headers.value("Result"), result) << header;
            const std::string written = chess::pgn::write(*game);
            // The written text carries the result twice: in the tag and as the marker after the
            // last move.
            EXPECT_NE(written.find("[Result \"" + result + "\"]"), std::string::npos) << written;
            EXPECT_NE(written.find("2. Nf3 " + result + "\n"), std::string::npos) << written;
            const auto again = chess::pgn::read_game(written);
            ASSERT_TRUE(again) << written;
            EXPECT_EQ(again->headers.value("Result"), result) << written;
            // The written game reads back with the same result and no error.
            EXPECT_TRUE(again->errors.empty()) << written;
        }
    }
}

// Comments that hold a quoted header and a "{" read right, and what is written of them (as the
// database stores it) reads back as the same game, with its header text and its brace.
TEST(PgnWrite, CommentsQuotingHeadersOrHoldingBracesReadBackTheSame) {
    const std::string moves = " e5 2. Nf3 Nc6 3. Bb5 a6 *\n";
    // The second comment on e4 is either a "{ }" comment holding a lone "{" or a ';' comment to
    // the end of the line holding one.
    for (const std::string second : {"{ a { here }", "; a { here\n"}) {
        const std::string text = "[Event \"Quote\"]\n\n1. e4 { the header:\n[Event \"X\"]\n[Site \"Y\"]\n} " + second + moves;
        const auto games = chess::pgn::read_games(text);
        ASSERT_EQ(pgn_checks::outlines(games), (std::vector<std::string>{"Quote: e4 e5 Nf3 Nc6 Bb5 a6"})) << second;
        // The two comments on e4 are joined with one space, and the first keeps its line breaks.
        EXPECT_EQ(games[0].next()->comment, "the header:\n[Event \"X\"]\n[Site \"Y\"] a { here") << second;
        const std::string written = chess::pgn::write(games[0]);
        // In the written form the line breaks have become spaces, and the lone "{" sits inside a
        // "{ }" comment.
        EXPECT_NE(written.find("{ the header: [Event \"X\"] [Site \"Y\"] a { here }"), std::string::npos) << written;
        EXPECT_EQ(pgn_checks::round_trip_difference(games[0]), "") << second;
    }
}

// Comments as the annotation editor may set them: braces the writer drops, tag lines, ";" and
// "%". Each game is written, read back as itself, and written the same again.
TEST(PgnWrite, AnyCommentTextReadsBackAndWritesTheSameAgain) {
    // Each comment holds something that could end a comment or start a tag line or a special line
    // once written: a "}", tag lines, ';' and '%' text, and tag lines after other bytes at the
    // start of a line.
    const std::vector<std::string> comments = {
        "see\n}\n[Event \"Q\"]\nand a { brace", "}", "}}\n}", "a ; b\n% c } d\n  [Site \"S\"] e",
        "\f[Event \"Q\"]", "x\n\xEF\xBB\xBF[Event \"Q\"]", "[%clk 0:01:00]",
    };
    // Each comment goes on 1. e4 and on 2. e5, the move played after Nf6, so it is written both at
    // the start of the game and in the middle.
    for (const std::string& c : comments) {
        Game g;
        GameNode* e4 = g.add_variation(*chess::Move::from_uci("e2e4"), c);
        e4->add_variation(*chess::Move::from_uci("g8f6"));
        e4->variations().front()->add_variation(*chess::Move::from_uci("e4e5"), c);
        const std::string once = chess::pgn::write(g);
        EXPECT_EQ(pgn_checks::round_trip_difference(g), "") << c;
        const auto back = chess::pgn::read_games(once);
        ASSERT_EQ(back.size(), 1u) << once;
        // Writing what was read back must give the first text again, byte for byte.
        EXPECT_EQ(chess::pgn::write(back[0]), once) << c;
    }
    // Nothing of a comment of braces is written, and no move number is forced after it.
    Game g;
    // A comment made only of "}" writes nothing, so Nf6 follows e4 as plain "Nf6" rather than
    // "1... Nf6".
    g.add_variation(*chess::Move::from_uci("e2e4"), "}")->add_variation(*chess::Move::from_uci("g8f6"));
    EXPECT_NE(chess::pgn::write(g).find("1. e4 Nf6 *"), std::string::npos) << chess::pgn::write(g);
}

TEST(PgnRead, StrayCommentsBetweenGamesBelongToNoGame) {
    // The brace comment after game 1's "*" and the ';' line after game 2's "*" stand outside any
    // game.
    const std::string text = "1. e4 *\n{ stray remark }\n[Event \"B\"]\n\n1. d4 *\n; trailing line comment\n";
    auto games = chess::pgn::read_games(text);
    ASSERT_EQ(games.size(), 2u);
    EXPECT_EQ(games[1].headers.value("Event"), "B");
    // The stray brace comment before B's tags does not become B's game comment.
    EXPECT_TRUE(games[1].comment.empty());
    EXPECT_EQ(chess::pgn::scan(text).size(), 2u);
}

// A game's main line as SAN, each move followed by its NAGs ("Nf3 $14"), then its errors.
std::string annotated_main_line(const Game& game) {
    std::string out;
    for (const GameNode* n = game.next(); n; n = n->next()) {
        out += (out.empty() ? "" : " ") + n->san();
        for (int nag : n->nags) out += " $" + std::to_string(nag);
    }
    for (const std::string& e : game.errors) out += " [" + e + "]";
    return out;
}

// Moves and annotations as other programs write them read as what they mean, and the game reads
// on; a move that is illegal still stops the game there.
TEST(PgnRead, MovesAndAnnotationsAsOtherProgramsWriteThem) {
    struct Case {
        std::string what;
        std::string text;
        std::string read;
    };
    // The FEN has a White pawn on e7 beside a Black rook on d8, so e7-e8 promotes and exd8
    // promotes with a capture.
    const std::string promotion = "[SetUp \"1\"]\n[FEN \"3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1\"]\n\n";
    const std::string sicilian = "Nf3 c5 e4 Nc6 Bb5 g6 O-O Bg7";
    // Each row gives a text written as some other program might write it, and the main line, with
    // NAGs and errors, it must read as.
    const std::vector<Case> cases = {
        {"coordinates", "1. g1f3 c7c5 2. e2e4 b8c6 3. f1b5 g7g6 4. e1g1 f8g7 *", sicilian},
        {"coordinates with piece letters and dashes", "1. Ng1-f3 c7-c5 2. e2-e4 Nb8c6 3. Bf1-b5 g7-g6 4. Ke1-g1 Bf8g7 *",
         sicilian},
        {"coordinates, captures", "1. e2e4 d7d5 2. e4xd5 Qd8xd5 3. b1c3 d5a5 *", "e4 d5 exd5 Qxd5 Nc3 Qa5"},
        {"coordinates, long castling", "1. d2d4 d7d5 2. b1c3 b8c6 3. c1f4 c8f5 4. d1d2 d8d7 5. e1c1 e8c8 *",
         "d4 d5 Nc3 Nc6 Bf4 Bf5 Qd2 Qd7 O-O-O O-O-O"},
        {"coordinates, promotions", promotion + "1. e7-e8q Kh7 2. e8e4+ Kh8 *", "e8=Q+ Kh7 Qe4+ Kh8"},
        {"coordinates, a promotion capturing", promotion + "1. e7xd8=N Kg7 *", "exd8=N Kg7"},
        {"an illegal coordinate move", "1. e2e4 e7e5 2. g1g3 b8c6 *", "e4 e5 [2. g1g3: illegal move]"},
        {"castling as the king onto its own rook", "1. Nf3 c5 2. e4 Nc6 3. Bb5 g6 4. e1h1 Bg7 *", sicilian},
        {"castling as the king onto its own rook, with its letter", "1. Nf3 c5 2. e4 Nc6 3. Bb5 g6 4. Ke1-h1 Bg7 *",
         sicilian},
        {"castling as the king onto its own rook, both sides", "1. Nf3 Nf6 2. g3 g6 3. Bg2 Bg7 4. e1h1 e8h8 *",
         "Nf3 Nf6 g3 g6 Bg2 Bg7 O-O O-O"},
        {"long castling as the king onto its own rook",
         "1. d4 d5 2. Nc3 Nc6 3. Bf4 Bf5 4. Qd2 Qd7 5. e1a1 Ke8xa8 *", "d4 d5 Nc3 Nc6 Bf4 Bf5 Qd2 Qd7 O-O-O O-O-O"},
        {"the king onto its own rook where castling is not legal", "1. e4 e5 2. e1h1 Nc6 *",
         "e4 e5 [2. e1h1: illegal move]"},
        {"the king onto its own rook once the right to castle is gone",
         "1. Nf3 Nf6 2. g3 g6 3. Bg2 Bg7 4. Rf1 Rf8 5. Rh1 Rh8 6. e1h1 *",
         "Nf3 Nf6 g3 g6 Bg2 Bg7 Rf1 Rf8 Rh1 Rh8 [6. e1h1: illegal move]"},
        {"a piece letter that is not the piece there", "1. e2e4 e7e5 2. Bg1f3 b8c6 *",
         "e4 e5 [2. Bg1f3: illegal move]"},
        {"en passant marked glued", "1. e4 d5 2. e5 f5 3. exf6ep e6 *", "e4 d5 e5 f5 exf6 e6"},
        {"en passant marked spaced", "1. e4 d5 2. e5 f5 3. exf6 ep e6 *", "e4 d5 e5 f5 exf6 e6"},
        {"en passant marked spaced with full stops", "1. e4 d5 2. e5 f5 3. exf6 e.p. e6 *", "e4 d5 e5 f5 exf6 e6"},
        {"en passant marked glued, then a glyph", "1. e4 d5 2. e5 f5 3. exf6e.p.! e6 *", "e4 d5 e5 f5 exf6 $1 e6"},
        {"en passant marked spaced, then a glyph", "1. e4 d5 2. e5 f5 3. exf6 ep! e6 *", "e4 d5 e5 f5 exf6 $1 e6"},
        {"en passant marked spaced, then two glyphs", "1. e4 d5 2. e5 f5 3. exf6 e.p.!? e6 *",
         "e4 d5 e5 f5 exf6 $5 e6"},
        {"en passant marked glued, then a glyph of signs", "1. e4 d5 2. e5 f5 3. exf6e.p.+= e6 *",
         "e4 d5 e5 f5 exf6 $14 e6"},
        {"en passant marked glued, then a check mark", "1. e4 e6 2. e5 Ke7 3. d4 f5 4. exf6e.p.+ Kxf6 *",
         "e4 e6 e5 Ke7 d4 f5 exf6+ Kxf6"},
        {"en passant marked glued without full stops, then a check mark", "1. e4 e6 2. e5 Ke7 3. d4 f5 4. exf6ep+ Kxf6 *",
         "e4 e6 e5 Ke7 d4 f5 exf6+ Kxf6"},
        {"en passant marked glued, then a check mark and a glyph", "1. e4 e6 2. e5 Ke7 3. d4 f5 4. exf6e.p.+! Kxf6 *",
         "e4 e6 e5 Ke7 d4 f5 exf6+ $1 Kxf6"},
        {"en passant marked spaced, then a check mark the move does not give", "1. e4 d5 2. e5 f5 3. exf6 e.p.+ e6 *",
         "e4 d5 e5 f5 exf6 e6"},
        {"a check mark apart from its move", "1. e4 f5 2. Qh5 + g6 *", "e4 f5 Qh5+ g6"},
        {"a check mark apart from its move, then a glyph", "1. e4 f5 2. Qh5 +! g6 *", "e4 f5 Qh5+ $1 g6"},
        {"a mate mark apart from its move", "1. f3 e5 2. g4 Qh4 # 0-1", "f3 e5 g4 Qh4#"},
        {"commas after moves", "1. f3, e5 2. g4, Qh4# 0-1", "f3 e5 g4 Qh4#"},
        {"commas and full stops after coordinates", "1. d2-d4, Nb8-c6. 2. c2-c4, e7-e5. *", "d4 Nc6 c4 e5"},
        {"mate with a full stop", "1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7#. 1-0", "e4 e5 Qh5 Nc6 Bc4 Nf6 Qxf7#"},
        {"castling with a full stop", "1. Nf3 c5 2. e4 Nc6 3. Bb5 g6 4. O-O. Bg7, *", sicilian},
        {"punctuation after glyphs, after move numbers and alone", "1.e4!, e5 , 2., Nf3. 2...Nc6. . *",
         "e4 $1 e5 Nf3 Nc6"},
        {"punctuation after an en-passant mark", "1. e4 d5 2. e5 f5 3. exf6e.p., e6 4. d4 ep. *",
         "e4 d5 e5 f5 exf6 e6 d4"},
        {"castling with a non-breaking hyphen", "1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. O\u2011O Nf6 *",
         "e4 e5 Nf3 Nc6 Bc4 Bc5 O-O Nf6"},
        {"castling with en dashes", "1. d4 d5 2. Nc3 Nc6 3. Bf4 Bf5 4. Qd2 Qd7 5. O\u2013O\u2013O 0\u22120\u22120 *",
         "d4 d5 Nc3 Nc6 Bf4 Bf5 Qd2 Qd7 O-O-O O-O-O"},
        {"the panel's glyphs, glued", "1. e4! e5?! 2. Nf3+= Nc6=+ 3. Bb5\u00B1 a6\u2213 4. Ba4+- Nf6-+ 5. O-O\u221E Be7= *",
         "e4 $1 e5 $6 Nf3 $14 Nc6 $15 Bb5 $16 a6 $17 Ba4 $18 Nf6 $19 O-O $13 Be7 $10"},
        {"other usual glyphs, glued",
         "1. d4\u2A72 d5\u2A71 2. c4+\u2212 e6\u2212+ 3. Nc3\u25A1 Nf6\u2299 4. Bg5\u2A00 Be7\u27F3 5. e3\u2191 O-O\u2192 "
         "6. Nf3\u21C6 h6\u2206 7. Bh4\u0394 b6\u2313 *",
         "d4 $14 d5 $15 c4 $18 e6 $19 Nc3 $7 Nf6 $22 Bg5 $22 Be7 $32 e3 $36 O-O $40 Nf3 $132 h6 $140 Bh4 $140 b6 $142"},
        {"glyphs as words of their own", "1. e4 += e5 =+ 2. Nf3 -+ Nc6 = 3. Bb5 \u00B1 ! a6 +\u2212 *",
         "e4 $14 e5 $15 Nf3 $19 Nc6 $10 Bb5 $1 $16 a6 $18"},
        {"several glyphs glued", "1. e4!+= e5?\u2213 *", "e4 $1 $14 e5 $2 $17"},
        {"glyphs typed on a keyboard, as words of their own",
         "1. e4 +/= e5 =/+ 2. Nf3 +/- Nc6 -/+ 3. Bb5 >= a6 <= 4. Ba4 >=! *",
         "e4 $14 e5 $15 Nf3 $16 Nc6 $17 Bb5 $14 a6 $15 Ba4 $1 $14"},
        {"glyphs typed on a keyboard, glued", "1. e4+/= e5=/+ 2. Nf3+/- Nc6-/+ 3. Bb5>= a6 *",
         "e4 $14 e5 $15 Nf3 $16 Nc6 $17 Bb5 $14 a6"},
        {"a glyph between a move number and its move is the move's", "1. e4 e5 2. >= Nf3 Nc6 3. +/- Bb5 3... a6 *",
         "e4 e5 Nf3 $14 Nc6 Bb5 $16 a6"},
        {"a glyph between a number and a move with its own glyph stays where it stands", "1. e4 e5 2. += Nf3! Nc6 *",
         "e4 e5 $14 Nf3 $1 Nc6"},
        {"a check mark before a glyph", "1. e4 f5 2. Qh5+= g6 3. Qxg6++- hxg6 *", "e4 f5 Qh5+ $10 g6 Qxg6+ $18 hxg6"},
        {"a glyph after a move without its check mark", "1. e4 f5 2. Qh5+- g6 *", "e4 f5 Qh5+ $18 g6"},
        {"mate and a glyph", "1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7#! *", "e4 e5 Qh5 Nc6 Bc4 Nf6 Qxf7# $1"},
        {"a promotion with check and a glyph", promotion + "1. e8=Q+= Kh7 *", "e8=Q+ $10 Kh7"},
        {"a promotion capturing with check, then a glyph", promotion + "1. exd8=Q++- Kh7 *", "exd8=Q+ $18 Kh7"},
        {"the knight's letter is no glyph", "1. e4 N e5 *", "e4 [1... N: unreadable move]"},
        {"no-break spaces between tokens", "1.\u00A0e4\u00A0e5 2.\u00A0Nf3\u00A0\u00B1\u00A0Nc6\u00A0*",
         "e4 e5 Nf3 $16 Nc6"},
    };
    for (const auto& c : cases) {
        const auto games = chess::pgn::read_games(c.text);
        // An ASSERT here ends the whole test on the first row that reads as anything but one game.
        ASSERT_EQ(games.size(), 1u) << c.what;
        EXPECT_EQ(annotated_main_line(games[0]), c.read) << c.what;
    }
    // A no-break space in a tag value or a comment is text.
    const auto game = chess::pgn::read_game("[Event \"A\u00A0B\"]\n\n1. e4 {not\u00A0a blank} e5 *\n");
    ASSERT_TRUE(game);
    EXPECT_EQ(game->headers.value("Event"), "A\u00A0B");
    EXPECT_EQ(game->next()->comment, "not\u00A0a blank");
}

// Games as web pages and newsletters give them: mostly without tags, a blank line after each,
// paragraphs of prose between them that speak of moves, lines of moves, results and stars, and
// games without their marker or cut inside a move. Each row gives every game read, as its Event,
// its main line and its result, or "[error]" for a game that names one; the index finds the same
// games, and reading from each offset gives the same game. Prose read as a comment is not looked
// at.
TEST(PgnRead, GamesAsPeopleWriteThemOnWebPages) {
    struct Case {
        std::string what;
        std::string text;
        std::vector<std::string> games; // "Event: main line (result)", or "Event: main line [error]"
    };
    // read_as gives the Event, the main line and the result in parentheses, or "[error]" in place
    // of the result once any error is recorded.
    const auto read_as = [](const Game& g) {
        return g.headers.value("Event") + ": " + line_san(&g) +
               (g.errors.empty() ? " (" + g.headers.value("Result") + ")" : " [error]");
    };
    // second begins with a blank line, so the prose each row puts between the games ends its
    // paragraph before game two.
    const std::string first = "1. e4 e5 2. Nf3 Nc6 1-0\n\n", second = "\n\n1. d4 d5 2. c4 0-1\n";
    const std::vector<std::string> both = {"?: e4 e5 Nf3 Nc6 (1-0)", "?: d4 d5 c4 (0-1)"};
    const std::vector<Case> cases = {
        {"a sentence opening with a numbered first move",
         first + "1. d4 was played in almost every game of the event." + second, both},
        {"two numbered moves, then words", first + "1. c4 e5 were the moves of the first round." + second, both},
        {"a line of moves inside a sentence", first + "After 1. e4 e5 2. Nf3 Nc6 3. Bb5 we reach the Spanish." + second, both},
        {"move words inside sentences",
         first + "White played e4 and Black answered with c5.\nPerhaps Nf3 was stronger here." + second, both},
        {"a question with a numbered move after move 1", first + "Why not 5. Bc4 here, asked a reader." + second, both},
        {"a question with a numbered move of Black's", first + "Was 6... c6 any better, asked another reader?" + second, both},
        {"results in prose",
         first + "White won 1-0 in the end.\nThe game was drawn, 1/2-1/2, after a long fight." + second, both},
        {"stars in prose", first + "Great game! * * *\nThis was **brilliant**." + second, both},
        {"a numbered heading", first + "12. Something happened in round five\nThe players agreed to play on." + second, both},
        {"brackets", first + "Paris (1858), Paris FRA\nSome text [a note] here." + second, both},
        {"a line broken inside a sentence", first + "The move Nf3 came as a surprise\nto everyone." + second, both},
        {"a game without its marker, then prose", "1. e4 e5 2. Nf3\n\nWhite won 1-0 in the end." + second,
         {"?: e4 e5 Nf3 (*)", "?: d4 d5 c4 (0-1)"}},
        {"a game without its marker, then the next game", "1. e4 e5 2. Nf3" + second, {"?: e4 e5 Nf3 (*)", "?: d4 d5 c4 (0-1)"}},
        {"a game cut inside a move, then prose", "1. e4 e5 2. Nf3 Nc6 3. B\n\nPerhaps Nf3 was stronger here." + second,
         {"?: e4 e5 Nf3 Nc6 [error]", "?: d4 d5 c4 (0-1)"}},
        {"a game cut inside a move, then the next game", "1. e4 e5 2. Nf3 Nc6 3. B" + second,
         {"?: e4 e5 Nf3 Nc6 [error]", "?: d4 d5 c4 (0-1)"}},
        {"prose before and between tagged games",
         "1. e4 is still the most popular first move.\n\n[Event \"A\"]\n\n1. e4 e5 1-0\n\nAfter 1. d4 d5 2. c4 we reach "
         "the Queen's Gambit.\n\n[Event \"B\"]\n\n1. d4 d5 0-1\n",
         {"A: e4 e5 (1-0)", "B: d4 d5 (0-1)"}},
    };
    for (const Case& c : cases) {
        const std::vector<Game> games = chess::pgn::read_games(c.text);
        std::vector<std::string> read;
        for (const Game& g : games) read.push_back(read_as(g));
        EXPECT_EQ(read, c.games) << c.what;
        const auto index = chess::pgn::scan(c.text);
        EXPECT_EQ(index.size(), games.size()) << c.what;
        chess::pgn::Reader reader(c.text);
        // Stops at the shorter of the two counts, since a mismatch just above is only reported,
        // not asserted.
        for (std::size_t i = 0; i < std::min(index.size(), games.size()); ++i) {
            reader.seek(index[i].offset);
            const auto again = reader.read_game();
            // The reread game and the full read's game are compared by their written text.
            EXPECT_TRUE(again && chess::pgn::write(*again) == chess::pgn::write(games[i])) << c.what << ", game " << i + 1;
        }
    }
}

// Games in lines and sentences of prose: where a numbered run of moves is a game and where it is a
// line cited in prose, and the shapes around a game's first move and its end. Each row gives every
// game read: its tags outside the roster, its main line, its errors and its result. The index finds
// the same games at offsets a full read starts from, and each game reads back the same.
TEST(PgnRead, GamesInLinesAndSentences) {
    struct Case {
        std::string what;
        std::string text;
        std::vector<std::string> games; // "Event (tags): main line [errors] result"
    };
    // read_as adds the Result tag after the outline, so a game with no marker shows "*".
    const auto read_as = [](const Game& g) { return pgn_checks::outline(g) + " " + g.headers.value("Result"); };
    const std::vector<Case> cases = {
        // A first move number other than a plain "1.": Black's first move, or a position not given.
        {"Black's move number on White's first move", "1... e4 e5 1-0\n", {"?: e4 e5 1-0"}},
        {"two dots, no result", "1.. c4 c5\n", {"?: c4 c5 *"}},
        {"a later move number, the position not given", "14. Qh5 g6 *\n", {"?:  [1. Qh5: illegal move] *"}},
        {"a puzzle's solution", "31. Rxh7+ Kxh7 0-1\n", {"?:  [1. Rxh7+: illegal move] 0-1"}},
        {"a later move number after another game", "1. e4 e5 *\n\n14. Qh5 g6 *\n",
         {"?: e4 e5 *", "?:  [1. Qh5: illegal move] *"}},
        {"a numbered sentence with a later number is prose", "1. e4 e5 *\n\n12. Nf3 was the key move.\n",
         {"?: e4 e5 *"}},
        // A result or "*" opening a wrapped line of prose makes no game.
        {"a score on a wrapped line", "The final score was\n1-0 to the home side.\n", {}},
        {"a star on a wrapped line", "Games marked with a\n* were played online.\n", {}},
        {"a result on a line of its own is an empty game", "Adjourned, then scored\n1-0\n", {"?:  1-0"}},
        // Prose that opens with moves is prose, or a game that names what it could not read.
        {"a sentence wrapped after its first move", "1. Nf3 is a quiet start that\nkeeps options open.\n", {}},
        {"five plies inside a wrapped sentence",
         "In the opening the players followed theory. After\n1. d4 d5 2. c4 e6 3. Nc3 we reach the main line. "
         "White\ncould also play 3. Nf3.\n",
         {}},
        {"a first move told in words, then a result", "1. the pawn goes to d4 *\n",
         {"?:  [1. the: unreadable move] *"}},
        // A comment's tail among the tags over two lines is one damage of the header.
        {"a comment's tail over two lines among the tags",
         "[Event \"A\"]\nand more notes\n}\n[Annotator \"B\"]\n\n1. e4 e5 *\n",
         {"A (Annotator \"B\"): e4 e5 [comment tail among tags: and more notes\u23CE}] *"}},
        // A line of prose right before the result leaves the result to the game.
        {"a line of prose, then the result at its end", "1. e4 e5 2. Nf3 Nf6\nwe agreed a draw here 1/2-1/2\n",
         {"?: e4 e5 Nf3 Nf6 1/2-1/2"}},
        {"a result inside a line of prose stays its text", "1. e4 e5 2. Nf3 Nf6\nhe won 1-0 in the end\n",
         {"?: e4 e5 Nf3 Nf6 *"}},
        // A numbered run of legal moves is a game wherever it stands on its line.
        {"after words, cut without a result", "Moves: 1.e4 c6 2.d4 d5 3.Nc3 dxe4 4.Nxe4 Bf5\n",
         {"?: e4 c6 d4 d5 Nc3 dxe4 Nxe4 Bf5 *"}},
        {"after a player line on the same line, numbers without dots",
         "Brown - Green (round 3) 1 d4 d5 2 c4 e6 3 Nc3 Nf6 4 Bg5 Be7\n", {"?: d4 d5 c4 e6 Nc3 Nf6 Bg5 Be7 *"}},
        {"a sentence that ends in mate", "We played 1. e4 e5 2. Bc4 Nc6 3. Qh5 Nf6 4. Qxf7# and that was that.\n",
         {"?: e4 e5 Bc4 Nc6 Qh5 Nf6 Qxf7# *"}},
        {"a long run that ends in words",
         "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O 9. h3 Nb8 10. d4 Nbd7 "
         "11. Nbd2 Bb7 and White resigned\n",
         {"?: e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7 Re1 b5 Bb3 d6 c3 O-O h3 Nb8 d4 Nbd7 Nbd2 Bb7 *"}},
        {"a short run inside a sentence stays prose", "After 1. e4 e5 2. Nf3 Nc6 3. Bb5 we reach the Spanish.\n", {}},
        {"a short run wrapped right after it stays prose",
         "Some text. After 1. e4 e5 2. Nf3 Nc6 3. Bb5\nwe reach the Spanish.\n", {}},
        {"a run wrapped inside a sentence that ends its line stays prose",
         "The open game arises after 1. e4 e5 2. Nf3 Nc6 3. d4 exd4 4. Nxd4 and\nis still played today.\n", {}},
        {"prose walking through a line with its next numbers stays prose",
         "After 1. e4 e5 2. Bc4 Nc6 3. Qh5, the best defence is 3...g6. Should White go on with 4. Qf3, Black "
         "defends by 4...Nf6.\n",
         {}},
        // Prose among the first moves, and moves going on past prose with their next number.
        {"prose within the first two plies", "1. d4 d5 the usual reply 2. c4 e6 3. Nc3 Nf6 1-0\n",
         {"?: d4 d5 c4 e6 Nc3 Nf6 1-0"}},
        {"a game told in a sentence with commas", "The game went 1. e4 c5, 2. Nf3 d6, then 3. d4 cxd4, 0-1\n",
         {"?: e4 c5 Nf3 d6 d4 cxd4 0-1"}},
        {"a game told in a sentence going on past words, wrapped inside the sentence",
         "The last game went 1. e4 c5, 2. Nf3 d6, then 3. d4 cxd4 4. Nxd4 Nf6 5. Nc3 a6\nand Black won later.\n",
         {"?: e4 c5 Nf3 d6 d4 cxd4 Nxd4 Nf6 Nc3 a6 *"}},
        {"two stretches of prose in one line",
         "1. d4 d5 2. c4 after some thought 2... e6 without hesitation 3. Nc3 Nf6 *\n", {"?: d4 d5 c4 e6 Nc3 Nf6 *"}},
        {"Black's reply after prose, the next number right after it", "1. d4 the queen's pawn d5 2. c4 e6 1-0\n",
         {"?: d4 d5 c4 e6 1-0"}},
        {"a side line in prose, the game going on on the next line",
         "1. e4 e5 2. Nf3 Nc6 3. Bc4?! Better is 3. Bb5 a6 4. Ba4\n3... Nf6 *\n", {"?: e4 e5 Nf3 Nc6 Bc4 Nf6 *"}},
        // Where a game without its result ends, and whose lines of prose are whose.
        {"a line of prose above the next game's moves",
         "1. e4 e5 2. Nf3 Nc6\nHere is the second game.\n1. d4 d5 2. c4 e6 1-0\n",
         {"?: e4 e5 Nf3 Nc6 *", "?: d4 d5 c4 e6 1-0"}},
        {"a player line above the next game's moves",
         "1. e4 e5 2. Nf3 Nc6\nBrown, A - Green, B, Hastings 1925\n1. d4 d5 2. c4 e6 1-0\n",
         {"?: e4 e5 Nf3 Nc6 *", "?: d4 d5 c4 e6 1-0"}},
        {"a line starting again at 1.", "1. e4 e5 2. Nf3 Nc6\n1. d4 d5 2. c4 e6\n",
         {"?: e4 e5 Nf3 Nc6 *", "?: d4 d5 c4 e6 *"}},
        {"1. inside commentary begins no game",
         "1. e4 e5 2. Nf3 Nc6\nThis is the queen's gambit, my choice since I took up 1. d4.\n3. Bb5 a6 *\n",
         {"?: e4 e5 Nf3 Nc6 Bb5 a6 *"}},
        {"1. inside a paragraph of notes between a game's moves begins no game",
         "1. d4 d5 2. c4 e6\n\nThis is the queen's gambit, my choice since I took up 1. d4.\n\n3. Nc3 Nf6 *\n",
         {"?: d4 d5 c4 e6 Nc3 Nf6 *"}},
        {"1. inside commentary above a restart makes no game",
         "1. e4 e5 2. Nf3 Nc6\nThis is the queen's gambit, my choice since I took up 1. d4.\n1. d4 d5 *\n",
         {"?: e4 e5 Nf3 Nc6 *", "?: d4 d5 *"}},
        {"lines of prose above the next game's moves all go to it",
         "1. e4 e5 2. Nf3 Nc6\nHere is the second game.\nIt was played in round two.\n1. d4 d5 2. c4 e6 1-0\n",
         {"?: e4 e5 Nf3 Nc6 *", "?: d4 d5 c4 e6 1-0"}},
        {"a line of words leading on to the game's next move above a restart stays the game's",
         "1. e4 e5\nThen came 2. Nf3 Nc6\n1. d4 d5 *\n", {"?: e4 e5 Nf3 Nc6 *", "?: d4 d5 *"}},
        // Prose that cites moves with the game's next numbers after its moves is no part of them;
        // words that lead on to the game's next move carry it on.
        {"an e-mail reply citing moves below the quoted game, then a signature",
         "> > On Monday Lena wrote:\n> > >1. e4 e5 2. Nf3 Nc6 3. Bb5 a6\n> > >4. Ba4 Nf6 5. O-O Be7\n>\n"
         "> And then 6. Re1 b5 7. Bb3 d6 is the main line.\n\n--\nSam\n",
         {"?: e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7 *"}},
        {"a line citing moves in a sentence below a game's moves",
         "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6\nAnd then 4. Ba4 Nf6 5. O-O Be7 is the main line.\n",
         {"?: e4 e5 Nf3 Nc6 Bb5 a6 *"}},
        {"a sentence citing moves wrapped after them", "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6\nAnd then 4. Ba4 Nf6 5. O-O Be7\n"
         "is the main line.\n", {"?: e4 e5 Nf3 Nc6 Bb5 a6 *"}},
        {"a paragraph citing moves, the game going on below it",
         "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6\n\nAnd then 4. Ba4 Nf6 5. O-O Be7 is the main line.\n\n4. Bxc6 dxc6 *\n",
         {"?: e4 e5 Nf3 Nc6 Bb5 a6 Bxc6 dxc6 *"}},
        {"prose walking through a line with its next numbers after a game's moves",
         "1. e4 e5\n\nAfter 1. e4 e5 2. Bc4 Nc6 3. Qh5, the best defence is 3...g6. Should White go on with 4. "
         "Qf3, Black defends by 4...Nf6.\n",
         {"?: e4 e5 *"}},
        // A line that tells the game's next moves in a sentence carries the game on from its first
        // move; one that cites a move the moves after its words do not go on from stays prose.
        {"a line telling the game's next moves inside a sentence",
         "1. e4 e5 2. Nf3 Nc6\nWhite now played 3. Bb5 and Black replied 3... a6 4. Ba4 Nf6 *\n",
         {"?: e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 *"}},
        {"a line telling the game's next move pair in a sentence, then its result",
         "1. e4 e5 2. Nf3 Nc6\nWhite now played 3. Bb5 and Black replied 3... a6\n1-0\n",
         {"?: e4 e5 Nf3 Nc6 Bb5 a6 1-0"}},
        {"a paragraph telling the game's next moves inside a sentence",
         "1. e4 e5 2. Nf3 Nc6\n\nWhite now played 3. Bb5 and Black replied 3... a6 4. Ba4 Nf6\n",
         {"?: e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 *"}},
        {"two plies told past words, ending the paragraph with a full stop, stay prose",
         "1. e4 e5 2. Nf3 Nc6\nWhite now played 3. Bb5 and Black replied 3... a6.\n", {"?: e4 e5 Nf3 Nc6 *"}},
        {"a line citing the game's next move pair as the book's stays prose",
         "1. e4 e5 2. Nf3 Nc6\nThe book move is 3. Bb5 and then 3... a6 is usual.\n", {"?: e4 e5 Nf3 Nc6 *"}},
        {"a line asking after the game's next move stays prose",
         "1. e4 e5 2. Bc4 Nc6 3. Qh5 g6\nShould White go on with 4. Qf3, Black defends by 4...Nf6.\n",
         {"?: e4 e5 Bc4 Nc6 Qh5 g6 *"}},
        {"a game continued later", "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6\n\nto be continued\n\n"
         "Continued from last week, move 5: 5. O-O Be7 6. Re1 b5 *\n",
         {"?: e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7 Re1 b5 *"}},
        {"a game's second part from Black's move", "1. e4 e5 2. Nf3 Nc6 3. Bb5\n\nPart two, from move 3: 3... a6\n",
         {"?: e4 e5 Nf3 Nc6 Bb5 a6 *"}},
        // A signature mark whose blank a mailer stripped is no null move; "--" among moves is one.
        {"a bare signature mark above a name", "1. e4 e5 2. Nf3 Nc6\n--\nSam\n", {"?: e4 e5 Nf3 Nc6 *"}},
        {"a null move alone on its line", "1. e4 e5 2. Nf3 Nc6 3. --\n--\n4. d4 *\n", {"?: e4 e5 Nf3 Nc6 -- -- d4 *"}},
        {"a paragraph of prose after a game without its result is passed over",
         "1. e4 e5 2. Nf3 Nc6\n\nThat was the first game. The second was better.\n\nBrown - Green\n1. d4 d5 *\n",
         {"?: e4 e5 Nf3 Nc6 *", "?: d4 d5 *"}},
        {"a paragraph of prose between a game's moves is its comment",
         "1. e4 e5 2. Nf3 Nc6\n\nA quiet start.\n\n3. Bb5 a6 *\n", {"?: e4 e5 Nf3 Nc6 Bb5 a6 *"}},
        {"a semicolon in prose between games", "1. e4 e5 *\n\nWe talked; then we went home.\n\n1. d4 d5 *\n",
         {"?: e4 e5 *", "?: d4 d5 *"}},
        {"a paragraph opening with a score", "1. e4 e5 2. Nf3 Nc6\n\n2-0 up after the first day, we needed a draw.\n",
         {"?: e4 e5 Nf3 Nc6 *"}},
        {"a result followed by words ends its run", "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 1-0 after a long fight.\n",
         {"?: e4 e5 Nf3 Nc6 Bb5 a6 1-0"}},
        // A first move that fails is a game with its error, and a gap in the numbers is named.
        {"a first move without a move's shape", "1. r4 e5 2. Nf3 Nc6 *\n", {"?:  [1. r4: unreadable move] *"}},
        {"a first move in capitals", "1. E4 e5 *\n", {"?:  [1. E4: unreadable move] *"}},
        {"a first move without a move's shape, no result", "1. r4 e5 2. Nf3 Nc6\n", {"?:  [1. r4: unreadable move] *"}},
        {"a first move in capitals alone", "1. E4\n", {"?:  [1. E4: unreadable move] *"}},
        {"a first move with a digit too many", "1. e44 e5 2. Nf3\n", {"?:  [1. e44: unreadable move] *"}},
        {"a first move of digits, named as written", "1. 34 e5 *\n", {"?:  [1. 34: unreadable move] *"}},
        {"a first move of digits under tags", "[Event \"A\"]\n\n1. 34 e5 2. Nf3 *\n", {"A:  [1. 34: unreadable move] *"}},
        {"a digit-led word after a number, prose after it, is a numbered list", "1. 250g flour\n2. 3 eggs\n", {}},
        // Moves numbered as people number them.
        {"one move pair a line after \"Move N:\"", "Move 1: e4, e5\nMove 2: Nf3, d6\nMove 3: d4, exd4\n",
         {"?: e4 e5 Nf3 d6 d4 exd4 *"}},
        {"\"Move N:\" going on after a game's paragraph", "1. e4 e5 2. Nf3 Nc6\n\nMove 3: Bb5, a6 1-0\n",
         {"?: e4 e5 Nf3 Nc6 Bb5 a6 1-0"}},
        {"\"Move\" before a number in a sentence stays prose", "Move 12 was the blunder that lost it.\n", {}},
        {"a colon glued to the first number", "one move pair a line:1. d4 d5\n2. c4 e6\n3. Nc3 Nf6\n",
         {"?: d4 d5 c4 e6 Nc3 Nf6 *"}},
        {"a colon glued to a number glued to its move", "Moves:1.e4 c6 2.d4 d5 3.Nc3 dxe4 0-1\n",
         {"?: e4 c6 d4 d5 Nc3 dxe4 0-1"}},
        {"a score with a colon in prose", "We won 2:1 in the end.\n", {}},
        // Results written with a colon, as scores are.
        {"0:1 ends a run of moves, a paragraph of prose after it",
         "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 0:1\n\nBlack never got going.\n",
         {"?: e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7 0-1"}},
        {"1:0, \u00BD:\u00BD and 1/2:1/2, clock times among the moves",
         "1. e4 0:59 e5 0:58 2. Nf3 1:0\n\n1. d4 d5 \u00BD:\u00BD\n\n1. c4 c5 1/2:1/2\n",
         {"?: e4 e5 Nf3 1-0", "?: d4 d5 1/2-1/2", "?: c4 c5 1/2-1/2"}},
        {"a result tag and 0:1", "[Event \"A\"]\n[Result \"0-1\"]\n\n1. f3 e5 2. g4 Qh4# 0:1\n", {"A: f3 e5 g4 Qh4# 0-1"}},
        // An evaluation typed before a suggestion numbered before the game's move is not played.
        {"an evaluation before a move numbered before the game's",
         "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6\n2... >= Bxg4 was better\n",
         {"?: e4 e5 Nf3 Nc6 Bb5 a6 [2... Bxg4: numbered before the game's move 4] *"}},
        {"moves left out", "1. e4 e5 2. Nf3 Nc6\n3. Bb5 a6 4. Ba4 Nf6\n6. Re1 b5 *\n",
         {"?: e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 [6. Re1: move 5 missing before it] *"}},
        {"moves left out, the next one legal", "1. e4 e5 2. Nf3 Nc6\n4. Bc4 Bc5 *\n",
         {"?: e4 e5 Nf3 Nc6 [4. Bc4: move 3 missing before it] *"}},
        {"a move numbered before the game's", "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 2... Bxg4 4. Ba4 *\n",
         {"?: e4 e5 Nf3 Nc6 Bb5 a6 [2... Bxg4: numbered before the game's move 4] *"}},
        {"a position's own move numbers", "[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n\n40. e4 Kd7 41. e5 *\n",
         {"? (FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"): e4 Kd7 e5 *"}},
        // Lines of marks and paragraphs of comments around games.
        {"lines of marks with no game after them", "1. e4 e5 *\n\n(\n$1\n----\n(\n", {"?: e4 e5 *"}},
        {"paragraphs of comments among the moves", "1. e4 e5\n\n{one}\n\n{two}\n\n2. Nf3 Nc6 *\n",
         {"?: e4 e5 Nf3 Nc6 *"}},
    };
    for (const Case& c : cases) {
        const std::vector<Game> games = chess::pgn::read_games(c.text);
        std::vector<std::string> read;
        for (const Game& g : games) read.push_back(read_as(g));
        EXPECT_EQ(read, c.games) << c.what;
        for (const Game& g : games) EXPECT_EQ(pgn_checks::round_trip_difference(g), "") << c.what;
        // Here read_as is also what expect_index_finds compares each reread game against.
        expect_index_finds(c.text, games, c.games, read_as, c.what);
    }
    // The lines of prose right above a game's moves are its first comment, kept whole.
    for (const auto& [text, comment] : std::vector<std::pair<std::string, std::string>>{
             {"Brown - Green, London 1900\n1. e4 e5 *\n", "Brown - Green, London 1900"},
             {"1. c4 c5 2. Nc3 Nc6\nBrown - Green, London 1900\n1. e4 e5 *\n", "Brown - Green, London 1900"},
             {"1. c4 c5 2. Nc3 Nc6\nBrown - Green\nLondon 1900\n1. e4 e5 *\n", "Brown - Green\nLondon 1900"}}) {
        const std::vector<Game> games = chess::pgn::read_games(text);
        ASSERT_FALSE(games.empty()) << text;
        EXPECT_EQ(games.back().comment, comment) << text;
    }
    // Words telling the game's next moves are comments where they stand, between those moves.
    const auto told = chess::pgn::read_game("1. e4 e5 2. Nf3 Nc6\nWhite now played 3. Bb5 and Black replied 3... a6 *\n");
    ASSERT_TRUE(told);
    const GameNode* nc6 = follow(&*told, {"e4", "e5", "Nf3", "Nc6"});
    ASSERT_TRUE(nc6 && nc6->next());
    // The words before 3. Bb5 become Nc6's comment, and the words between 3. Bb5 and 3... a6
    // become Bb5's.
    EXPECT_EQ(nc6->comment, "White now played");
    EXPECT_EQ(nc6->next()->comment, "and Black replied");
}

// A comma or full stop is taken off moves alone: tags and comments keep theirs, and a ";" glued to
// a move still begins a comment, as it does wherever it stands outside one.
TEST(PgnRead, PunctuationLeftToTagsAndComments) {
    // "Nf3;" starts a ';' comment at the semicolon, so "Nc6, Bb5." on that line is Nf3's comment.
    // Black's second move comes from the "2... Nc6" on the next line.
    const auto game = chess::pgn::read_game("[Event \"Open, round 1.\"]\n\n1. e4 e5 {Quiet.} 2. Nf3; Nc6, Bb5.\n"
                                            "2... Nc6 3. Bb5 {Ruy Lopez,} *\n");
    ASSERT_TRUE(game);
    EXPECT_TRUE(game->errors.empty()) << game->errors.front();
    // The comma and full stop inside the tag value are kept.
    EXPECT_EQ(game->headers.value("Event"), "Open, round 1.");
    EXPECT_EQ(line_san(&*game), "e4 e5 Nf3 Nc6 Bb5");
    const GameNode* e5 = follow(&*game, {"e4", "e5"});
    ASSERT_TRUE(e5);
    EXPECT_EQ(e5->comment, "Quiet.");
    EXPECT_EQ(e5->next()->comment, "Nc6, Bb5.");
    // The comma at the end of the last comment is kept as text.
    EXPECT_EQ(game->end()->comment, "Ruy Lopez,");
}

TEST(PgnIndex, WhatTextWithoutTagsHoldsNoGame) {
    // Random bytes make many words and now and then one shaped like a move ("d5"); a stretch
    // whose main line opens with an unreadable word has nothing a reader could replay. A "*" is a
    // token by itself, though, and one that follows another stands alone: an empty game.
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed);
        // 300 × 1024 = 307200 bytes of noise per seed.
        std::string noise(300 * 1024, '\0');
        // Each byte is an mt19937 output cut down to a char, so every byte value can appear.
        for (char& byte : noise) byte = static_cast<char>(rng());
        const auto games = chess::pgn::read_games(noise);
        // scan and a full read must agree on how many games the noise holds.
        EXPECT_EQ(chess::pgn::scan(noise).size(), games.size()) << "seed " << seed;
        for (const Game& g : games) {
            // Every game found in noise is empty: no tags, no moves, and Result "*".
            EXPECT_EQ(pgn_checks::outline(g), "?: ") << "seed " << seed;
            EXPECT_EQ(g.headers.value("Result"), "*") << "seed " << seed;
        }
    }
    // Without tags, prose before a game is passed over and the game begins at its first move;
    // a game whose numbered first move fails, and a side line first, are games that name the
    // failure; prose holding a result makes no game.
    const std::string text = "Qwerty! 1. e4 e5 2. Nf3 *\n\nWhite won 1-0 in the end.\n\n1. e5 *\n\n1. d4 zz d5 *\n\n"
                             "(1. c4) 1. Nf3 *\n";
    // The prose "Qwerty! " is passed over and the sentence holding "1-0" makes no game, so four
    // games remain.
    const auto index = chess::pgn::scan(text);
    const auto games = chess::pgn::read_games(text);
    EXPECT_EQ(pgn_checks::outlines(games),
              (std::vector<std::string>{"?: e4 e5 Nf3", "?:  [1. e5: illegal move]", "?: d4 [1... zz: unreadable move]",
                                        "?: Nf3 [variation before the first move]"}));
    ASSERT_EQ(index.size(), 4u);
    // The first game begins at its move number, after the prose on its line.
    EXPECT_EQ(text.substr(index[0].offset, 5), "1. e4");
    EXPECT_EQ(text.substr(index[1].offset, 6), "1. e5 ");
    EXPECT_EQ(text.substr(index[2].offset, 5), "1. d4");
    // The game whose text opens with a side line begins at the "(" itself.
    EXPECT_EQ(text.substr(index[3].offset, 7), "(1. c4)");
}

TEST(PgnIndex, ScanOffsetsAreWhereFullReadsStart) {
    // Each fixture is checked twice: once reading in order and once seeking in reverse.
    for (const char* name : {"annotated.pgn", "setup.pgn", "damaged.pgn", "bom_crlf.pgn"}) {
        std::string text = fixture(name);
        auto index = chess::pgn::scan(text);
        chess::pgn::Reader sequential(text);
        std::vector<Game> games;
        for (const auto& entry : index) {
            // Reading in order from the start, each game's start must equal the scanned offset,
            // and its headers must equal scan's.
            auto g = sequential.read_game();
            ASSERT_TRUE(g) << name;
            EXPECT_EQ(sequential.game_offset(), entry.offset) << name;
            EXPECT_EQ(g->headers, entry.headers) << name;
            games.push_back(std::move(*g));
        }
        // One read past the last indexed game finds nothing, so scan missed no game.
        EXPECT_FALSE(sequential.read_game()) << name << ": scan found every game";

        // Seeking to an offset reads the same game again, in any order.
        chess::pgn::Reader random_access(text);
        // i-- > 0 visits size()-1 down to 0 without the unsigned index wrapping in the condition.
        for (std::size_t i = index.size(); i-- > 0;) {
            random_access.seek(index[i].offset);
            auto g = random_access.read_game();
            ASSERT_TRUE(g);
            EXPECT_EQ(chess::pgn::write(*g), chess::pgn::write(games[i])) << name << " game " << i;
        }
    }
}

TEST(PgnIndex, ScanFileReportsAMissingFile) {
    std::string error;
    // A path that cannot be opened gives an empty result and an error message naming the path.
    EXPECT_FALSE(chess::pgn::scan_file("/nonexistent/games.pgn", &error));
    EXPECT_EQ(error, "cannot open /nonexistent/games.pgn");
    // The error pointer can be left out. The fixture's 8 entries match the count read_games gives
    // in the damaged-file test.
    auto index = chess::pgn::scan_file(std::string(MAROVANT_FIXTURES) + "/damaged.pgn");
    ASSERT_TRUE(index);
    EXPECT_EQ(index->size(), 8u);
}

TEST(PgnWrite, LayoutOfTagsAndMovetext) {
    Game g;
    g.headers.set("White", "Ann \"the\" Rook");
    g.headers.set("Opening", "Ruy Lopez");
    g.headers.set("Result", "1-0");
    g.comment = "Intro";
    // Builds e4 with $1, then e5 with a comment holding braces, then c5 as a side line with a
    // starting comment and Nf3 in it, then the main line's Nf3.
    GameNode* n = g.add_variation(*chess::Move::from_uci("e2e4"));
    n->nags.insert(1);
    n = n->add_variation(*chess::Move::from_uci("e7e5"), "a {braced} comment");
    GameNode* alt = n->parent()->add_variation(*chess::Move::from_uci("c7c5"));
    alt->starting_comment = "Sicilian";
    alt->add_variation(*chess::Move::from_uci("g1f3"));
    n->add_variation(*chess::Move::from_uci("g1f3"));
    // Traced: the first movetext line is 78 characters long and ends at "2."; adding " Nf3" would
    // make it 82, past the 80 columns the wrap test holds lines to. The seven roster tags come
    // first, in a fixed order, with "?" for unset ones, then Opening. Quotes are escaped, and the
    // comment's "}" is dropped.
    EXPECT_EQ(chess::pgn::write(g),
              "[Event \"?\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"?\"]\n"
              "[White \"Ann \\\"the\\\" Rook\"]\n[Black \"?\"]\n[Result \"1-0\"]\n[Opening \"Ruy Lopez\"]\n\n"
              "{ Intro } 1. e4 $1 e5 { a {braced comment } ( { Sicilian } 1... c5 2. Nf3 ) 2.\nNf3 1-0\n");

    // With every option off, only the moves and the result marker remain.
    chess::pgn::WriteOptions bare;
    bare.headers = false;
    bare.comments = false;
    bare.variations = false;
    bare.nags = false;
    EXPECT_EQ(chess::pgn::write(g, bare), "1. e4 e5 2. Nf3 1-0\n");
    // Only a result token may end the movetext: anything else in the tag would be read as text.
    g.headers.set("Result", "; 1-0");
    // The tag value "; 1-0" is no result token, so the movetext ends in "*".
    EXPECT_EQ(chess::pgn::write(g, bare), "1. e4 e5 2. Nf3 *\n");
}

// A NAG before the game's first move belongs to the game, one before a variation's first move
// to that move as a starting NAG, and each is written back where it stood.
TEST(PgnWrite, NagsBeforeAFirstMoveStayWhereTheyStood) {
    // columns is set to 0, and every expected text below is a single line.
    chess::pgn::WriteOptions movetext;
    movetext.headers = false;
    movetext.columns = 0;
    // The third row reads "=" as $10 and "!?" as $5. The fourth shows "$14 $10" written back as
    // "$10 $14", in ascending order.
    const std::pair<const char*, const char*> cases[] = {
        {"$10 1. e4 e5 *", "$10 1. e4 e5 *\n"},
        {"1. e4 e5 2. Nf3 ($42 2. Bc4 Nf6) 2... Nc6 *", "1. e4 e5 2. Nf3 ( $42 2. Bc4 Nf6 ) 2... Nc6 *\n"},
        {"= 1. e4 e5 2. Nf3 (!? 2. Bc4) *", "$10 1. e4 e5 2. Nf3 ( $5 2. Bc4 ) *\n"},
        {"{Intro} $14 $10 1. e4 e5 ({Sicilian} $6 1... c5 2. Nf3 ($32 2. c3)) 2. Nf3 *",
         "{ Intro } $10 $14 1. e4 e5 ( { Sicilian } $6 1... c5 2. Nf3 ( $32 2. c3 ) ) 2. Nf3 *\n"},
        {"1. e4 ($36 1. d4 $1) 1... e5 *", "1. e4 ( $36 1. d4 $1 ) 1... e5 *\n"},
    };
    for (const auto& [text, written] : cases) {
        const auto game = chess::pgn::read_game(text);
        ASSERT_TRUE(game) << text;
        EXPECT_TRUE(game->errors.empty()) << text << ": " << game->errors.front();
        EXPECT_EQ(chess::pgn::write(*game, movetext), written) << text;
        EXPECT_EQ(pgn_checks::round_trip_difference(*game), "") << text;
    }

    const auto game = chess::pgn::read_game("$10 1. e4 e5 2. Nf3 ($42 2. Bc4 Nf6) 2... Nc6 *");
    ASSERT_TRUE(game);
    // A NAG before the first move is stored on the game itself, not on e4.
    EXPECT_EQ(game->nags, (std::set<int>{10}));
    const GameNode* e5 = follow(&*game, {"e4", "e5"});
    ASSERT_TRUE(e5);
    // e5's parent is e4, and neither e4 nor e5 took the $10.
    EXPECT_TRUE(e5->parent()->nags.empty() && e5->nags.empty());
    ASSERT_EQ(e5->variations().size(), 2u);
    const GameNode& bc4 = *e5->variations()[1];
    // $42 belongs to Bc4 as a starting NAG, not as its own NAG, and the main move after e5 has no
    // starting NAG.
    EXPECT_EQ(bc4.starting_nags, (std::set<int>{42}));
    EXPECT_TRUE(bc4.nags.empty() && e5->next()->starting_nags.empty());
    // A copy of the game keeps starting_nags at the same place in the tree.
    EXPECT_EQ(Game(*game).variations().front()->next()->variations()[1]->starting_nags, bc4.starting_nags)
        << "a copy keeps them";

    movetext.nags = false;
    // With NAGs turned off, starting NAGs are left out as well.
    EXPECT_EQ(chess::pgn::write(*game, movetext), "1. e4 e5 2. Nf3 ( 2. Bc4 Nf6 ) 2... Nc6 *\n");
}

TEST(PgnWrite, LongMovetextWrapsAtEightyColumns) {
    chess::Board b;
    std::mt19937 rng(7);
    // Plays up to 120 random legal moves with seed 7, stopping early if the game ends, so the text
    // is long but the same on every run.
    for (int i = 0; i < 120 && !b.is_game_over(); ++i) {
        auto moves = b.legal_moves();
        b.push(moves[rng() % moves.size()]);
    }
    std::string text = chess::pgn::write(Game::from_board(b));
    std::istringstream lines(text);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        // Every line of the text, tags included, must fit in 80 columns.
        EXPECT_LE(line.size(), 80u) << line;
        ++count;
    }
    // More than 10 lines shows the movetext really was wrapped.
    EXPECT_GT(count, 10);
    // Reading the text back gives the same moves as the board's move stack.
    EXPECT_EQ(chess::pgn::read_game(text)->mainline_moves(), b.move_stack());
}

TEST(PgnWrite, ReadWriteReadGivesTheSameTree) {
    for (const char* name : {"annotated.pgn", "setup.pgn", "damaged.pgn", "bom_crlf.pgn"}) {
        // This covers every game of every fixture, damaged ones included.
        for (const Game& g : chess::pgn::read_games(fixture(name))) {
            EXPECT_EQ(pgn_checks::round_trip_difference(g), "") << name;
            // Writing what was read back gives the same text.
            std::string once = chess::pgn::write(g);
            // once is written from a game that was read; reading it and writing it again must give
            // once back.
            auto again = chess::pgn::read_game(once);
            ASSERT_TRUE(again) << once;
            EXPECT_EQ(chess::pgn::write(*again), once) << name;
        }
    }
}

// An independent reader must accept what we write: Debian's pgn-extract, when installed.
TEST(PgnWrite, OutputIsAcceptedByPgnExtract) {
    std::string program = "/usr/games/pgn-extract";
    // The test is skipped, not failed, when the program cannot be opened at that path.
    if (!std::ifstream(program)) GTEST_SKIP() << "pgn-extract is not installed (" << program << ")";
    std::string text;
    int games = 0;
    // Only games read without errors are written, and games counts them for the report check.
    for (const char* name : {"annotated.pgn", "bom_crlf.pgn", "setup.pgn"})
        for (const Game& g : chess::pgn::read_games(fixture(name)))
            if (g.errors.empty()) {
                text += chess::pgn::write(g) + "\n";
                ++games;
            }
    // mkstemp fills in the six X's and creates the file. Its descriptor is closed at once, and the
    // file is then written by name through an ofstream.
    char path[] = "/tmp/chesslib_writtenXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    std::ofstream(path, std::ios::binary) << text;
    // Standard error is folded into the captured report.
    std::string command = program + " -r " + path + " 2>&1";
    std::string report = command_output(command);
    // The temporary file is removed before any of the checks run.
    std::remove(path);
    // The report must say that every written game matched.
    EXPECT_NE(report.find(std::to_string(games) + " games matched out of " + std::to_string(games)), std::string::npos)
        << report;
    // Finding any of these words in the report counts as a failure.
    for (const char* bad : {"Illegal", "Failed", "Missing", "No "}) EXPECT_EQ(report.find(bad), std::string::npos) << report;
}

TEST(PgnTagEdit, SetsTagsInPlaceAndLeavesEveryOtherByte) {
    // Spacing no writer of ours would make, so that any rewrite beyond the edit shows.
    const std::string game = "[Event  \"Casual\"]\n[Date \"1851.06.21\"]\n[White \"A\"]\n[WhiteElo \"2100\"]\n\n"
                             "1. e4 {a comment 1-0}   e5 (1... c5) 2. Nf3 $1   *\n";
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::pair<std::string, std::string>> tags;
        std::string expected;
    };
    // Traced for the third row: Site goes right after Event, and Black goes right after White,
    // before WhiteElo. The fifth row sets Result and changes only the final "*", not the "1-0"
    // inside the comment. A text with no game comes back unchanged.
    const std::vector<Case> cases = {
        {"an equal value", game, {{"Event", "Casual"}}, game},
        {"a new value, escaped", game, {{"White", "Ann \"the\" Rook \\ B"}},
         "[Event  \"Casual\"]\n[Date \"1851.06.21\"]\n[White \"Ann \\\"the\\\" Rook \\\\ B\"]\n[WhiteElo \"2100\"]\n\n"
         "1. e4 {a comment 1-0}   e5 (1... c5) 2. Nf3 $1   *\n"},
        {"missing roster tags follow the roster tag before them", game, {{"Site", "London"}, {"Black", "B"}},
         "[Event  \"Casual\"]\n[Site \"London\"]\n[Date \"1851.06.21\"]\n[White \"A\"]\n[Black \"B\"]\n"
         "[WhiteElo \"2100\"]\n\n1. e4 {a comment 1-0}   e5 (1... c5) 2. Nf3 $1   *\n"},
        {"a missing first roster tag goes first, other tags last", "[Date \"?\"]\n[Round \"1\"]\n\n1. d4 *",
         {{"Event", "E"}, {"ECO", "D00"}, {"Opening", "Queen's pawn"}},
         "[Event \"E\"]\n[Date \"?\"]\n[Round \"1\"]\n[ECO \"D00\"]\n[Opening \"Queen's pawn\"]\n\n1. d4 *"},
        {"a new result replaces the final token only", game, {{"Result", "1-0"}},
         "[Event  \"Casual\"]\n[Date \"1851.06.21\"]\n[White \"A\"]\n[Result \"1-0\"]\n[WhiteElo \"2100\"]\n\n"
         "1. e4 {a comment 1-0}   e5 (1... c5) 2. Nf3 $1   1-0\n"},
        {"a result that is no token ends the movetext as unknown", "[Result \"1-0\"]\n\n1. e4 1-0",
         {{"Result", "1/2"}}, "[Result \"1/2\"]\n\n1. e4 *"},
        {"no result token: the tag alone", "[Result \"*\"]\n\n1. e4", {{"Result", "0-1"}},
         "[Result \"0-1\"]\n\n1. e4"},
        {"a game without tags gets a tag section", "1. e4 e5 *", {{"White", "W"}, {"Result", "0-1"}},
         "[White \"W\"]\n[Result \"0-1\"]\n\n1. e4 e5 0-1"},
        {"no game", "{ just a note }", {{"White", "W"}}, "{ just a note }"},
    };
    for (const Case& c : cases) {
        // with_tags edits the text itself; the expected strings show every other byte kept as it
        // was.
        const std::string out = chess::pgn::with_tags(c.text, c.tags);
        EXPECT_EQ(out, c.expected) << c.what;
        // What was set reads back, and the moves are the ones before.
        const auto before = chess::pgn::read_game(c.text);
        const auto after = chess::pgn::read_game(out);
        // A text with no game must stay without one.
        ASSERT_EQ(before.has_value(), after.has_value()) << c.what;
        if (!after) continue;
        for (const auto& [name, value] : c.tags) EXPECT_EQ(after->headers.value(name), value) << c.what;
        Game moves_before = *before;
        // moves_before takes on the Result just read, so the two written forms can differ only in
        // their moves.
        moves_before.headers.set("Result", after->headers.value("Result"));
        // Both games are written with the same options value, {false}.
        EXPECT_EQ(chess::pgn::write(*after, {false}), chess::pgn::write(moves_before, {false})) << c.what;
    }
}

TEST(GameTree, EditingNodes) {
    Game g;
    GameNode* e4 = g.add_variation(*chess::Move::from_uci("e2e4"));
    GameNode* d4 = g.add_variation(*chess::Move::from_uci("d2d4"));
    GameNode* c4 = g.add_variation(*chess::Move::from_uci("c2c4"));
    // The first child added becomes the main line.
    EXPECT_EQ(g.next(), e4);
    EXPECT_EQ(g.variation(*chess::Move::from_uci("d2d4")), d4);
    // After promote_to_main the order is c4, e4, d4; demote then gives e4, c4, d4; promote on d4
    // gives e4, d4, c4.
    EXPECT_TRUE(g.promote_to_main(c4));
    EXPECT_EQ(g.variations()[0].get(), c4);
    EXPECT_EQ(g.variations()[1].get(), e4) << "the others keep their order";
    EXPECT_TRUE(g.demote(c4));
    EXPECT_EQ(g.variations()[1].get(), c4);
    EXPECT_TRUE(g.promote(d4));
    EXPECT_EQ(g.variations()[1].get(), d4);
    d4->add_variation(*chess::Move::from_uci("d7d5"));
    // Removing d4 takes its child d5 with it, and a second removal of the same node is refused.
    EXPECT_TRUE(g.remove_variation(d4));
    EXPECT_EQ(g.variations().size(), 2u);
    EXPECT_FALSE(g.remove_variation(d4));
    // add_main_variation puts Nf3 first, ahead of e4 and c4.
    GameNode* main = g.add_main_variation(*chess::Move::from_uci("g1f3"));
    EXPECT_EQ(g.next(), main);
    // The FEN shows Nf3 played: Black to move, with a halfmove clock of 1 after a knight move.
    EXPECT_EQ(main->board().fen(), "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1 1");
    EXPECT_EQ(main->game(), &g);

    // Copies are deep, moves keep the tree's parent links right.
    Game copy = g;
    copy.next()->comment = "changed";
    EXPECT_TRUE(g.next()->comment.empty());
    // After the move, the children point to the new game object rather than the one moved from.
    Game moved = std::move(copy);
    EXPECT_EQ(moved.next()->parent(), &moved);
    EXPECT_EQ(moved.next()->game(), &moved);
}

TEST(GameTree, SetupWritesTheStartPosition) {
    Game g;
    auto b = chess::Board::from_fen("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    // setup writes the SetUp and FEN tags from the board.
    g.setup(*b);
    EXPECT_EQ(g.headers.value("SetUp"), "1");
    EXPECT_EQ(g.headers.value("FEN"), "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    g.add_variation(*chess::Move::from_uci("e2e4"));
    auto back = chess::pgn::read_game(chess::pgn::write(g));
    EXPECT_EQ(back->start_board().fen(), "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    // Tags edited by hand cannot lose the start position.
    g.headers.remove("FEN");
    g.headers.remove("SetUp");
    EXPECT_NE(chess::pgn::write(g).find("[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n"), std::string::npos);
    // Setting up the standard start removes both tags.
    g.setup(chess::Board());
    EXPECT_FALSE(g.headers.contains("FEN"));
    EXPECT_FALSE(g.headers.contains("SetUp"));

    chess::Board played;
    played.push_san("e4");
    played.push_san("c5");
    // A game made from a board that began at the standard start writes no FEN and keeps its moves.
    Game from = Game::from_board(played);
    EXPECT_FALSE(from.headers.contains("FEN"));
    EXPECT_EQ(from.mainline_moves(), played.move_stack());
}

TEST(PgnRead, HugeGamesAndDeepNestingStaySafe) {
    // A very long line: reading, copying and freeing it must not recurse per move.
    std::string text = "[Event \"Long\"]\n\n";
    // 50000 × 4 = 200000 plies. The knights go out and come back, so every move stays legal.
    for (int i = 0; i < 50000; ++i) text += "Nf3 Nf6 Ng1 Ng8 ";
    text += "*\n";
    auto game = chess::pgn::read_game(text);
    ASSERT_TRUE(game);
    EXPECT_EQ(game->end()->ply(), 200000);
    // The copy must hold the same 200000 plies.
    Game copy = *game;
    EXPECT_EQ(copy.end()->ply(), 200000);

    // Thousands of nested variations are counted, not followed.
    std::string nested = "1. e4 ";
    // Builds 5000 nested openings, closed by 5000 ")" so that "e5" follows e4 again.
    for (int i = 0; i < 5000; ++i) nested += "(1. d4 ";
    nested += std::string(5000, ')') + " e5 *";
    auto deep = chess::pgn::read_game(nested);
    ASSERT_TRUE(deep);
    EXPECT_EQ(line_san(&*deep), "e4 e5");
    // The whole depth produces one error, not one per level.
    EXPECT_EQ(deep->errors, (std::vector<std::string>{"variations nested too deeply"}));
    EXPECT_EQ(deep->variations().size(), 101u) << "the first hundred levels are kept";
}

// A header of thousands of tags (a hostile file, or a tool's dump) keeps its
// tags in their order, a repeated name keeps its first place with its last
// value, and look-ups, changes and removals stay right once the names are
// indexed. Reading such a header takes linear time (chesslib_bench).
TEST(PgnRead, HeadersWithThousandsOfTags) {
    std::string text;
    // Writes tags Tag0 to Tag4999, in order.
    for (int i = 0; i < 5000; ++i) text += "[Tag" + std::to_string(i) + " \"v" + std::to_string(i) + "\"]\n";
    // Adds a second Tag7, then White.
    text += "[Tag7 \"again\"]\n[White \"W\"]\n\n1. e4 *\n";
    chess::pgn::Reader reader(text);
    auto headers = reader.read_headers();
    ASSERT_TRUE(headers);
    const auto& items = headers->items();
    // 5000 tags plus 7 roster tags give 5007 items; the repeated Tag7 adds no item.
    ASSERT_EQ(items.size(), 5000u + 7u) << "the tags and the roster tags filled in";
    for (int i : {0, 7, 4999}) EXPECT_EQ(items[static_cast<std::size_t>(i)].first, "Tag" + std::to_string(i));
    // White stands at position 5000, right after Tag4999, where the text put it.
    EXPECT_EQ(items[5000].first, "White");
    EXPECT_EQ(headers->value("Tag7"), "again");
    EXPECT_EQ(headers->value("Tag4321"), "v4321");
    // Event never appeared in the text, so its value is the roster default "?".
    EXPECT_EQ(headers->value("Event"), "?");
    EXPECT_FALSE(headers->contains("Tag5000"));

    chess::Headers h = *headers;
    // Removing Tag0 succeeds once; a second removal finds nothing.
    EXPECT_TRUE(h.remove("Tag0"));
    EXPECT_FALSE(h.remove("Tag0"));
    h.set("Tag4999", "last");
    h.set("Extra", "x");
    // With Tag0 gone, every later tag moves up one place, so Tag4999 sits at 4998, with its value
    // changed in place.
    EXPECT_EQ(h.items()[4998], (std::pair<std::string, std::string>{"Tag4999", "last"}));
    // A new name goes at the end.
    EXPECT_EQ(h.items().back().first, "Extra");
    EXPECT_EQ(h.value("Tag1"), "v1");
    EXPECT_EQ(h.value("Extra"), "x");
    while (h.size() > 3) h.remove(h.items().back().first);
    EXPECT_EQ(h.value("Tag3"), "v3");
    EXPECT_FALSE(h.contains("Tag4"));
}

// Reads, writes and indexes a text every way a user can.
void read_every_way(const std::string& text) {
    // Only that each call returns matters; every result is thrown away.
    for (const auto& g : chess::pgn::read_games(text)) chess::pgn::write(g);
    chess::pgn::scan(text);
    chess::pgn::game_layout(text);
    // from_fen is given the whole text, which is mostly not a FEN at all.
    chess::Board::from_fen(text);
}

TEST(PgnRead, RandomBytesNeverCrash) {
    std::mt19937 rng(12345);
    // The alphabet mixes PGN punctuation, move letters and digits, line-break bytes and a few high
    // bytes.
    const std::string alphabet = "[]{}();$%\"\\ \n\r\t.-+#=!?*/01258abcdefghKQRBNOxPZ\xEF\xBB\xBF\xC3\xA9\xFF";
    std::string seed = fixture("annotated.pgn");
    for (int round = 0; round < 300; ++round) {
        std::string text;
        // Odd rounds change 20 random bytes of a real game. Even rounds build a text of 0 to 399
        // characters drawn from the alphabet.
        if (round % 2) {
            text = seed; // mutate a real game
            for (int k = 0; k < 20; ++k) text[rng() % text.size()] = alphabet[rng() % alphabet.size()];
        } else {
            int len = rng() % 400;
            for (int k = 0; k < len; ++k) text += alphabet[rng() % alphabet.size()];
        }
        read_every_way(text);
    }
    // Texts that once led the reader into undefined behaviour (a sanitizer build stops on them).
    for (const std::string text : {"{\n[e\"}", "{\n[Event \"x\"]\n}", "1. e4 {\n[e\"}\n"}) read_every_way(text);
}

} // namespace
