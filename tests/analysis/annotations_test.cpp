// Square and arrow marks in PGN comments: reading keeps what is there, writing
// cleans it up, and a written comment reads back as written.
#include <gtest/gtest.h>

#include "chess_gui/analysis/annotations.h"

using namespace analysis;

namespace {

// Builds the expected square list from (square, colour) pairs in the given order, duplicates
// included, because the tests compare lists element by element.
QList<SquareMark> squares(std::initializer_list<std::pair<const char*, const char*>> marks) {
    QList<SquareMark> list;
    for (const auto& [sq, color] : marks) list.append(SquareMark{sq, color});
    return list;
}

// Same as squares, for arrows given as (from, to, colour) triples.
QList<ArrowMark> arrows(std::initializer_list<std::tuple<const char*, const char*, const char*>> marks) {
    QList<ArrowMark> list;
    for (const auto& [from, to, color] : marks) list.append(ArrowMark{from, to, color});
    return list;
}

}  // namespace

// Each case gives a comment, the text expected once recognised commands are taken out, and the
// marks expected in order. The cases show a lower-case colour and an upper-case file being
// normalised ("rE4" reads as e4 with R). They also show an off-board square ("Gz9") being dropped,
// while an arrow with letters after its four square characters ("Ge2e4xx") is still read.
TEST(CommentMarks, Reading) {
    struct Case {
        const char* comment;
        const char* text;
        QList<SquareMark> squares;
        QList<ArrowMark> arrows;
    };
    // In the long case, blanks around entries are tolerated and duplicate squares are kept when
    // reading. Entries such as "X", "Bb", "Wa1", "Ra9" and "Re44" are dropped, as are the
    // one-square arrow "Gd2" and the off-board "Ge2e9". The self-arrow "Re4e4" is kept, and the
    // remaining words with the newline collapse to single blanks.
    const Case cases[] = {
        {"", "", {}, {}},
        {"[%csl Re4]", "", squares({{"e4", "R"}}), {}},
        {"[%csl rE4,Gz9]", "", squares({{"e4", "R"}}), {}},
        {"[%cal Ge2e4xx]", "", {}, arrows({{"e2", "e4", "G"}})},
        {"good  [%csl Re4, Ge4 ,Re4,X, Bb, Wa1,Ra9,Re44]\n move [%cal Yd2d4,Re4e4,rA1h8,Gd2,Ge2e9] here",
         "good move here", squares({{"e4", "R"}, {"e4", "G"}, {"e4", "R"}}),
         arrows({{"d2", "d4", "Y"}, {"e4", "e4", "R"}, {"a1", "h8", "R"}})},
        {"[%cal Ra1a2] [%csl Gh8] [%csl Bb2]", "", squares({{"h8", "G"}, {"b2", "B"}}), arrows({{"a1", "a2", "R"}})},
        // Upper-case command names, commands without a blank and an unclosed
        // command are no commands.
        {"[%CSL Re4] [%cslRe4] [%csl Re4", "[%CSL Re4] [%cslRe4] [%csl Re4", {}, {}},
        {"[%clk 0:01:00] [%csl\tRe4]", "[%clk 0:01:00]", squares({{"e4", "R"}}), {}},
    };
    // The trace labels any failure with the comment under test, so the failing row of the table
    // can be found.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comment);
        const ParsedComment parsed = parse_comment(QString::fromUtf8(c.comment));
        EXPECT_EQ(parsed.text, QString::fromUtf8(c.text));
        EXPECT_EQ(parsed.squares, c.squares);
        EXPECT_EQ(parsed.arrows, c.arrows);
    }
    // A null QString must read like an empty one: no text and no marks.
    const ParsedComment nothing = parse_comment(QString());
    EXPECT_TRUE(nothing.text.isEmpty() && nothing.squares.isEmpty() && nothing.arrows.isEmpty());
}

// Writing trims the outer blanks but keeps the inner ones, and drops a repeat of the same square
// and colour in any letter case while keeping that square in another colour. It turns an empty
// colour into G and drops invalid colours such as W or RG, off-board or empty squares, and arrows
// from a square to itself. Text, squares and arrows are joined by single blanks, and text of
// blanks only counts as none.
TEST(CommentMarks, Writing) {
    struct Case {
        const char* text;
        QList<SquareMark> squares;
        QList<ArrowMark> arrows;
        const char* comment;
    };
    const Case cases[] = {
        {"", {}, {}, ""},
        {"  keep  inner  spacing ", {}, {}, "keep  inner  spacing"},
        {"", squares({{"e4", "R"}, {"d4", "G"}}), {}, "[%csl Re4,Gd4]"},
        {"", squares({{"e4", "R"}, {"E4", "r"}, {"e4", "G"}}), {}, "[%csl Re4,Ge4]"},
        {"", squares({{"e4", "g"}, {"d4", ""}, {"c4", "W"}, {"z9", "R"}, {"", "R"}}), {}, "[%csl Ge4,Gd4]"},
        {"", {}, arrows({{"e4", "e4", "R"}}), ""},
        {"", {}, arrows({{"e2", "e4", "R"}, {"E2", "E4", "r"}, {"e2", "e4", ""}, {"e2", "e9", "R"}, {"e2", "e4", "RG"}}),
         "[%cal Re2e4,Ge2e4]"},
        {"Strong", squares({{"f7", "R"}}), arrows({{"h5", "f7", "Y"}}), "Strong [%csl Rf7] [%cal Yh5f7]"},
        {" ", squares({{"c4", "R"}}), arrows({{"a1", "a1", "B"}}), "[%csl Rc4]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comment);
        EXPECT_EQ(build_comment(QString::fromUtf8(c.text), c.squares, c.arrows), QString::fromUtf8(c.comment));
    }
}

// The round trip merges "E4"/"r" with "e4"/"R", writes the empty colour of d5 as G, drops the
// f3-f3 arrow and upper-cases b. Reading the result back and writing it again gives a stable
// comment.
TEST(CommentMarks, WrittenCommentsReadBack) {
    const QString comment = build_comment("a  plan", squares({{"E4", "r"}, {"e4", "R"}, {"d5", ""}}),
                                          arrows({{"g1", "f3", "b"}, {"f3", "f3", "G"}, {"c2", "c4", "Y"}}));
    const ParsedComment parsed = parse_comment(comment);
    EXPECT_EQ(parsed.text, "a plan");  // reading collapses blanks
    EXPECT_EQ(parsed.squares, squares({{"e4", "R"}, {"d5", "G"}}));
    EXPECT_EQ(parsed.arrows, arrows({{"g1", "f3", "B"}, {"c2", "c4", "Y"}}));
    // After one read the text has a single blank, so rebuilding gives exactly what the reader
    // would see again.
    EXPECT_EQ(build_comment(parsed.text, parsed.squares, parsed.arrows), "a plan [%csl Re4,Gd5] [%cal Bg1f3,Yc2c4]");
}
