// Where games without tags begin and end, and what counts as prose between and among the moves:
// the reader's rules for text as people write it on web pages and in newsletters, looked at over
// the text's paragraphs (text between blank lines) and lines. Internal to the library.
//
// A paragraph or a line opens a game where, after comments, "(" and list marks ("-", "|"), it
// begins with a tag pair, a result no word of prose follows on its line, a numbered move (between
// games any number; among a game's moves "1."), or an unnumbered word that is a legal first move
// from the start; a move-shaped word followed at once by a result ("e6*") opens one too, and so
// does "1." before a word with a digit in it that is no move ("1. E4", "1. 34") where moves, a
// result or the paragraph's end follow it. Numbered moves from "1." after words on a line open one
// as well (a number glued to a colon after a word, "line:1.", is a word of its own), and unnumbered
// ones there that read to their result. Moves that stop at words are a sentence's, no game, where
// they stop within two plies at a word of prose ("1. d4 was played in almost every game."), or,
// within ten moves on one line, at words inside a sentence: words follow the stop on its line or
// the next line carries the sentence on. Within two plies after words, the end of their line or
// paragraph is a sentence's end too ("since I took up 1. d4."). Moves that go on past words with
// their next number are read on from there; a mate, a result, the paragraph's end or more lines
// make a game. Between games, a paragraph that opens no game is prose, passed over whole, unless a
// line inside it opens one.
//
// Among a game's moves, a paragraph ends the game where it begins with "1." and a move-shaped word
// once the game has read its first move (comments alone before it belong to the next game), and,
// once the game's line is broken, where it opens a game at all. A word that is no move, move
// number, NAG or result begins prose, kept as a comment where it stands when the moves after it
// read on (see ProseStretch); a line of prose that cites the game's next moves in a sentence keeps
// them as its text, and one that tells them with the moves going on after its words carries the
// game on from the first (see ProseLine). Each rule looks at the words of one line or paragraph once:
// runs of paragraphs of comments, and of lines of "(" or marks, are looked through once.
#pragma once

#include "chesslib/board.h"
#include "chesslib/pgn_lexer.h"

#include <cstdint>
#include <string_view>

namespace chess::pgn::internal {

// A word standing where a move should that is text: no move, nor a move damaged (one with a
// digit in it, or the start of one cut short: "Bb" of "Bb5"). Prose among the moves begins at
// such a word, or is a list mark alone.
bool prose_word(std::string_view word);

// The word `word`, written at `at`, begins prose: a word of prose, or one that looks like a move
// cut short with a word of prose after it, on its line or the next ("a reader").
bool begins_prose(std::string_view word, std::string_view text, std::uint64_t at);

// The word is a legal first move from the standard start.
bool legal_first_move(std::string_view word);

// A printable word without a letter or digit that is no move ("-", "|", "/", "•"): the mark of a
// list or a table cell.
bool list_mark(std::string_view word);
// Text of words that are all such marks ("-", "| |"): a list's or a table's frame, which says
// nothing a comment should keep.
bool only_list_marks(std::string_view text);

// Between games, from the lexer's position: where the reader goes on, and whether a game without
// tags begins there. It stops at a "[" that may begin a tag pair, at a "{" or ";" comment (which
// may belong to the game after it), and, in a reading of a comment as left open, before the
// quote's "}": the parser reads those.
struct GameStart {
    std::uint64_t at = 0;
    bool opens = false;        // a game begins at `at`
    bool passed_prose = false; // text that holds no game was passed over before `at`
    // Where the prose of the game's own paragraph above or before it begins (a player line, "Here
    // is the game."): the game's first comment. NONE where none stands there.
    std::uint64_t comment_from = std::string_view::npos;
};
GameStart next_game_start(const Lexer& lexer);

// What the paragraph from `at` (a paragraph start among a game's moves) holds for the game
// before it.
enum class NextParagraph {
    GoesOn,      // no game opens there: the moves read on
    NewGame,     // "1." and a move-shaped word after comments alone: the next game's first move
    OpensGame,   // a game opens there otherwise; it ends the game before only once that broke
};
// The paragraphs from `from` up to `to` hold only comments, and the first paragraph after them is
// of this kind: a run of paragraphs of comments among a game's moves is looked through once.
struct ParagraphLook {
    std::uint64_t from = std::string_view::npos, to = 0;
    NextParagraph kind = NextParagraph::GoesOn;
};
NextParagraph classify_paragraph(std::string_view text, std::uint64_t at, ParagraphLook* look = nullptr);

// Prose among a game's moves from its first word at `begin`, to the next move number that goes on
// with the game, a result, a "[", ";", "(" or ")", or the line's end. A stretch that begins its
// line is a line of prose: brackets that open no tag pair, "(", ")", "*" and results are its
// text.
struct ProseStretch {
    std::uint64_t end = 0;
    bool holds_brace = false; // a "{" or "}" comes first: the brace rules read it
    bool holds_move = false;  // a word with a move's shape or a move number stands in it
};
// `board` is the position the moves go on from (nullptr when none is read), for the move number
// that ends the stretch: its number is the position's, and its move legal there. A stretch of more
// than `max_words` words ends before the next as one holding a brace does (left to another rule).
// The game's next move ends the stretch only where no word of prose follows it ("3. Bb5 a6", not
// "3. Bb5 we reach the Spanish"), or whatever follows it where `at_next_move`.
ProseStretch prose_stretch(std::string_view text, std::uint64_t begin, bool line_start, const Board* board,
                           int max_words = -1, bool at_next_move = false);

// What a line among a game's moves that opens with prose, from its first word at `at`, holds of
// the game's moves, which stand at `board`.
struct ProseLine {
    enum Kind {
        NoMoves, // its words reach none of the game's next moves
        // Its words reach the game's next move, at `end`, and the moves read on from there as the
        // game's: "Continued from last week, move 10: 10. f4 ...", "Part two, from move 20: 20...
        // Ba6", "White now played 3. Bb5 and Black replied 3... a6 4. Ba4 Nf6 *".
        GoesOn,
        // They reach it, but the moves from there stop at words inside the sentence and go on no
        // further, as a line cited in prose does ("And then 6. Re1 b5 7. Bb3 d6 is the main
        // line."): the sentence is prose up to `end`, no move of the game.
        Cites,
    } kind = NoMoves;
    std::uint64_t end = 0;
};
ProseLine prose_line(std::string_view text, std::uint64_t at, const Board& board);

} // namespace chess::pgn::internal
