// The notation panel's HTML: numbering, NAGs, figurines, escaping, and the
// tree walk with variations.
#include "chess_gui/notation_html.h"
#include "chess_gui/theme.h"
#include "chesslib/game.h"
#include "chesslib/pgn.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace {

using namespace notation;

// The text as it reads: the word joiners inside moves show nothing.
QString plain(const QString& html) {
    // Paragraph breaks and the non-breaking space before an evaluation both count as whitespace
    // for simplified(), so each test can write its expectation as one single-spaced line however
    // the HTML splits it into paragraphs.
    QTextDocument doc;
    doc.setHtml(html);
    return doc.toPlainText().remove(QChar(0x2060)).simplified();
}

// The move must be legal on `b`: the optional from parse_uci is dereferenced without a check.
chess::Move uci(const chess::Board& b, const char* text) { return *b.parse_uci(text); }

// Adds the moves as a line below `node` and returns its last node.
chess::GameNode* line(chess::GameNode* node, std::initializer_list<const char*> moves) {
    // Each move is parsed on the board of the node it is added to, so the list must be a legal
    // sequence from `node`. Calling line twice on the same node adds a second branch beside the
    // first, which the tree tests below show as a variation in parentheses.
    for (const char* m : moves) node = node->add_variation(uci(node->board(), m));
    return node;
}

// Symbols are joined without separators in ascending NAG order whatever the input order: {6, 1}
// gives "!" for 1 and then "?!" for 6, read together as "!?!". A NAG with no symbol, such as 146,
// is written as "$146", and an empty set gives an empty string.
TEST(NagText, SymbolsInAscendingOrderAndUnknownAsNumbers) {
    EXPECT_EQ(nag_text({2, 146}), "?$146");
    EXPECT_EQ(nag_text({6, 1}), "!?!");
    EXPECT_EQ(nag_text({}), "");
    EXPECT_EQ(nag_text({14, 19}), "+=-+");
}

// What the panel shows of a move with a NAG, its symbol glued to the move, reads back through the
// PGN reader as that NAG: after a quiet move and after a check alike.
TEST(NagText, EachSymbolShownAfterAMoveReadsBackAsItsNag) {
    // it.key() is the NAG number. Its symbol is glued onto a plain move ("e4") and onto a checking
    // move ("Qh5+"), so the reader has to split it off after a square and after a '+'.
    for (auto it = NAG_SYMBOLS.begin(); it != NAG_SYMBOLS.end(); ++it) {
        const std::string symbol = nag_symbol(it.key()).toStdString();
        if (symbol.front() == '$') continue; // written as a NAG already
        const std::string text = "1. e4" + symbol + " f5 2. Qh5+" + symbol + " g6 *";
        const auto game = chess::pgn::read_game(text);
        ASSERT_TRUE(game) << text;
        // The streamed message is built only when the expectation fails, so errors.front() is
        // reached only when the list is non-empty.
        EXPECT_TRUE(game->errors.empty()) << game->errors.front() << " in " << text;
        // Counted from the root: e4, f5, then Qh5+, the move that carries the check.
        const chess::GameNode* check = game->next()->next()->next();
        ASSERT_TRUE(check) << text;
        EXPECT_EQ(game->next()->nags, std::set<int>{it.key()}) << text;
        EXPECT_EQ(check->nags, std::set<int>{it.key()}) << text;
    }
}

// The figurine switch is global, so the test turns it off again at its end for the tests that
// follow. Only piece letters change: the promotion piece in "b1=N" is replaced, castling and the
// pawn's file letter in "exd8=Q#" stay as they are, and an empty move stays empty.
TEST(Fan, FigurinesReplaceThePieceLettersOnly) {
    set_figurines(false);
    EXPECT_EQ(fan("Bxf7+"), "Bxf7+");
    set_figurines(true);
    const struct { const char* san; const char* shown; } cases[] = {
        {"Bxf7+", "\u2657xf7+"}, {"b1=N", "b1=\u2658"}, {"O-O-O", "O-O-O"}, {"exd8=Q#", "exd8=\u2655#"},
        {"Kg1", "\u2654g1"},     {"", ""},
    };
    // fan returns HTML with the figurine inside a font span, so the visible text is what gets
    // compared.
    for (const auto& c : cases) EXPECT_EQ(plain(fan(c.san)), QString::fromUtf8(c.shown)) << c.san;
    EXPECT_TRUE(fan("Nf3").contains(QLatin1String(FIGURINE_FONT)));
    set_figurines(false);
}

// A move is one word: at any panel width a line never ends inside "O-O-O".
TEST(FlatHtml, CastlingIsNeverSplitAcrossLines) {
    // Each move gets an evaluation after it. Comments and NAGs get one empty entry per move so
    // that all the lists line up by index.
    FlatMoves m;
    m.moves = QStringList{"e4", "e5", "Nf3", "Nc6", "Bc4", "Bc5", "O-O", "Nf6", "d4", "O-O-O"};
    m.evals = QStringList{"+0.39", "-0.42", "+0.55", "-0.23", "+0.10", "+0.10", "+0.17", "-0.02", "+0.11", "-2.09"};
    for (int i = 0; i < m.moves.size(); ++i) {
        m.comments << QString();
        m.nags << NagSet{};
    }
    // Figurines change glyph widths and so where lines wrap, so both notations are checked.
    for (bool figurines : {false, true}) {
        set_figurines(figurines);
        QTextDocument doc;
        doc.setHtml(flat_html(m, {}, 18));
        // Steps of 3 pixels from 160 to 480 move the wrap point across many different places in
        // the text.
        for (int width = 160; width <= 480; width += 3) {
            doc.setTextWidth(width);
            doc.size();  // lays the lines out
            for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
                const QTextLayout* layout = block.layout();
                for (int i = 0; i < layout->lineCount(); ++i) {
                    const QTextLine line = layout->lineAt(i);
                    // A trailing '-' would mean a line break right after a hyphen, that is, inside
                    // "O-O", "O-O-O" or a negative evaluation.
                    const QString text = block.text().mid(line.textStart(), line.textLength()).trimmed();
                    EXPECT_FALSE(text.endsWith('-')) << "width " << width << ": " << text.toStdString();
                }
            }
        }
    }
    set_figurines(false);
}

// White moves always carry their number. A Black move carries one ("3...") only when something
// before it, here a comment, has broken the run of moves.
TEST(FlatHtml, BlackMovesAreNumberedOnlyAfterAComment) {
    FlatMoves m;
    m.moves = QStringList{"e4", "e5", "Nf3", "Nc6", "Bb5", "a6"};
    m.evals = QStringList{"", "", "", "", "", "(+0.30/10)"};
    m.comments = QStringList{"", "", "", "", "", ""};
    m.nags = {{}, {}, {}, {}, {}, {}};
    // The evaluation is attached to a6 with a non-breaking space.
    EXPECT_EQ(plain(flat_html(m, {}, 18)), QString::fromUtf8("1.e4 e5 2.Nf3 Nc6 3.Bb5 a6\u00a0(+0.30/10)").simplified());

    // Index 4 is the fifth ply, Bb5. Its comment ends the move paragraph, so a6 starts again as
    // "3...a6".
    m.comments[4] = "The Spanish";
    EXPECT_EQ(plain(flat_html(m, {}, 18)),
              QString::fromUtf8("1.e4 e5 2.Nf3 Nc6 3.Bb5 The Spanish 3...a6\u00a0(+0.30/10)").simplified());
    const QString html = flat_html(m, {}, 18);
    EXPECT_EQ(html.count("<p "), 3);  // moves, comment, moves
    // Move links are numbered by ply starting at 1, so a6 is ply 6.
    EXPECT_TRUE(html.contains("href=\"ply:6\""));
}

// Plies count from 1, so current_ply 2 is e5. The light theme fixes what ml_cur_bg resolves to.
TEST(FlatHtml, CurrentMoveCarriesItsNagsInsideTheHighlight) {
    theme::set_theme("light");
    FlatMoves m;
    m.moves = QStringList{"e4", "e5"};
    m.nags = {{1}, {2}};
    m.current_ply = 2;
    const QString html = flat_html(m, {}, 18);
    const QString current = QString("background-color:%1").arg(theme::get("ml_cur_bg"));
    EXPECT_EQ(html.count(current), 1);
    const int at = html.indexOf(current);
    // Inside the single highlight come e5, then its "?", then the closing link tag, so the NAG
    // sits inside the highlighted link.
    EXPECT_LT(html.indexOf("e5", at), html.indexOf("?", at));
    EXPECT_LT(html.indexOf("?", at), html.indexOf("</a>", at));
    // The other move's NAG follows its link.
    EXPECT_LT(html.indexOf("e4</a>"), html.indexOf(">!</span>"));
    EXPECT_EQ(plain(html), "1.e4! e5?");
}

// Markup-looking text in comments and in the heading must come out as literal characters. Even
// "&lt;" has to show as four characters, which means the ampersand itself is escaped.
TEST(FlatHtml, OutsideTextIsShownLiterally) {
    FlatMoves m;
    m.moves = QStringList{"e4"};
    m.comments = QStringList{"<b>bold?</b> R&D &lt;"};
    const Heading heading{"<i>Carlsen</i> vs Kasparov & co", "C20", "King's Pawn <Game>"};
    const QString text = plain(flat_html(m, heading, 18));
    EXPECT_TRUE(text.contains("<b>bold?</b> R&D &lt;")) << text.toStdString();
    EXPECT_TRUE(text.contains("<i>Carlsen</i> vs Kasparov & co")) << text.toStdString();
    // The heading's code and opening name are shown together, code first.
    EXPECT_TRUE(text.contains("C20 King's Pawn <Game>")) << text.toStdString();
    EXPECT_FALSE(flat_html(m, heading, 18).contains("<b>bold"));
}

TEST(FlatHtml, NoEcoBoxWithoutACode) {
    // An empty code suppresses the whole box, including the name.
    const QString html = flat_html({}, {"", "", "Some name"}, 18);
    EXPECT_FALSE(html.contains("Some name"));
}

// The variation d4 d5 is printed right after e4, the move it replaces, and before e5. It restarts
// its own numbering at "1.d4".
TEST(TreeHtml, VariationsAreNumberedFromTheirFirstMove) {
    auto game = std::make_shared<chess::Game>();
    chess::GameNode* e4 = line(game.get(), {"e2e4"});
    chess::GameNode* e5 = line(e4, {"e7e5"});
    line(game.get(), {"d2d4", "d7d5"});
    const TreeHtml out = tree_html(*game, e5, {}, 18);
    EXPECT_EQ(plain(out.html), "1.e4 ( 1.d4 d5 ) e5");
    // Anchors follow the printed order e4, d4, d5, e5, and "node:3" is the link to anchors[3].
    ASSERT_EQ(out.anchors.size(), 4u);
    EXPECT_EQ(out.anchors[0], e4);
    EXPECT_EQ(out.anchors[3], e5);
    EXPECT_TRUE(out.html.contains("href=\"node:3\""));
    EXPECT_EQ(out.html.count(QString("background-color:%1").arg(theme::get("ml_cur_bg"))), 1);
}

// The game starts with Black to move, so neither e5 nor the alternative c5 gets a number. The
// first White move after them is "2.".
TEST(TreeHtml, BlackToMoveAtTheStartHasNoNumbers) {
    chess::Game game;
    game.setup(*chess::Board::from_fen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"));
    line(&game, {"e7e5", "g1f3"});
    line(&game, {"c7c5"});
    EXPECT_EQ(plain(tree_html(game, nullptr, {}, 18).html), "e5 ( c5 ) 2.Nf3");
}

// In the main line a comment gets its own paragraph and the moves resume with "1...e5". Inside a
// variation the comment stays inline in braces after the move and its "!!". The three paragraphs
// are moves, comment, moves.
TEST(TreeHtml, CommentsBreakTheMainLineAndStayInlineInVariations) {
    chess::Game game;
    chess::GameNode* e4 = line(&game, {"e2e4"});
    e4->comment = "Best by test";
    chess::GameNode* e5 = line(e4, {"e7e5"});
    line(e5, {"g1f3"});
    chess::GameNode* c5 = line(e4, {"c7c5"});
    c5->comment = "Sicilian <sharp>";
    c5->nags = {3};
    line(c5, {"g1f3", "d7d6"});
    const QString html = tree_html(game, nullptr, {}, 18).html;
    EXPECT_EQ(plain(html), "1.e4 Best by test 1...e5 ( 1...c5!! {Sicilian <sharp>} 2.Nf3 d6 ) 2.Nf3");
    EXPECT_EQ(html.count("<p "), 3);
}

TEST(TreeHtml, TheGamesOwnCommentStandsBeforeItsFirstMove) {
    // The leading text line has no move in it. The expected output shows it as the game's comment,
    // printed before 1.e4.
    const auto games = chess::pgn::read_games("Morphy - Duke (Paris 1858)\n1. e4 e5 2. Nf3 d6 1-0\n");
    ASSERT_EQ(games.size(), 1u);
    chess::Game game = games[0];
    const QString html = tree_html(game, nullptr, {}, 18).html;
    EXPECT_EQ(plain(html), "Morphy - Duke (Paris 1858) 1.e4 e5 2.Nf3 d6");
    EXPECT_EQ(html.count("<p "), 2);  // the comment, then the moves
}

// A symbol before the first move is the game's own: it stands before that move, after the
// game's comment, as the file has it.
TEST(TreeHtml, TheGamesOwnSymbolsStandBeforeItsFirstMove) {
    struct Case {
        const char* pgn;
        const char* shown;
    };
    // A NAG placed before the first move is shown before "1.e4", after the game comment if there
    // is one. A NAG placed after a move stays with that move.
    const Case cases[] = {
        {"[Event \"E\"]\n\n$14 1. e4 e5 *\n", "+= 1.e4 e5"},
        {"[Event \"E\"]\n\n{Start} $13 $18 1. d4 *\n", "Start \u221e+- 1.d4"},
        {"[Event \"E\"]\n\n1. e4 $1 e5 *\n", "1.e4! e5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pgn);
        auto game = chess::pgn::read_game(c.pgn);
        ASSERT_TRUE(game);
        EXPECT_EQ(plain(tree_html(*game, nullptr, {}, 18).html), QString::fromUtf8(c.shown));
    }
}

// c5 has two continuations, so 2.Nc3 opens as a variation inside c5's own parentheses, and both
// brackets close at the end.
TEST(TreeHtml, NestedVariationsOpenInsideTheirParent) {
    chess::Game game;
    chess::GameNode* e4 = line(&game, {"e2e4"});
    line(e4, {"e7e5"});
    chess::GameNode* c5 = line(e4, {"c7c5"});
    line(c5, {"g1f3"});
    line(c5, {"b1c3"});
    EXPECT_EQ(plain(tree_html(game, nullptr, {}, 18).html), "1.e4 e5 ( 1...c5 2.Nf3 ( 2.Nc3 ) )");
}

}  // namespace
