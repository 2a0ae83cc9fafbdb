#include "chesslib/pgn_paragraphs.h"

#include "chesslib/pgn.h"
#include "chesslib/pgn_markup.h"
#include "chesslib/text_utils.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

namespace chess::pgn::internal {

namespace {

constexpr std::uint64_t NONE = std::string_view::npos;

// Moves that stop within this many plies make a sentence, not a game.
constexpr int SENTENCE_PLIES = 2;

const Board& start_position() {
    static const Board board;
    return board;
}


// "1.", "1" or "1:" before White's first move ("1..." is Black's, after a FEN tag).
bool first_move_number(std::string_view number) { return number == "1." || number == "1" || number == "1:"; }

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_line_end(char c) { return c == '\n' || c == '\r'; }

// A "{" or ";" comment: it may belong to the game after it, and the parser reads it.
bool brace_or_line_comment(std::string_view text, const Token& t) {
    return t.type == Tok::Comment && (text[t.offset] == '{' || text[t.offset] == ';');
}

// The "[" at `p` opens a tag pair, whole or not: a name (perhaps none) and a quoted value on its
// line ("[A\"a", "[\"Somewhere\"]"). Such text is a damaged tag, no prose.
bool tag_like(std::string_view text, std::uint64_t p) {
    if (p >= text.size() || text[p] != '[') return false;
    ++p;
    while (p < text.size() && is_blank(text[p])) ++p;
    while (p < text.size() && (std::isalnum(static_cast<unsigned char>(text[p])) || text[p] == '_')) ++p;
    while (p < text.size() && is_blank(text[p])) ++p;
    return p < text.size() && text[p] == '"';
}

// A tag pair, or text in brackets that is one damaged: with a quoted value, or opening its line
// ("[White" cut short). Text in brackets inside a line of prose is prose ("see [1]").
bool begins_tag(const Lexer& lx, const Token& t) {
    if (t.type == Tok::Tag) return true;
    return t.type == Tok::Comment && lx.text[t.offset] == '[' &&
           (tag_like(lx.text, t.offset) || lx.only_blanks_before(t.offset));
}

// The next token of the same paragraph, past NAGs glued on; End when the paragraph ends first.
Token next_in_paragraph(Lexer& lx) {
    Token t = lx.next();
    while (t.type == Tok::Nag && !t.paragraph_start) t = lx.next();
    if (t.paragraph_start) t.type = Tok::End;
    return t;
}

bool moves_follow_prose(std::string_view text, std::uint64_t at, const Board& board);
std::uint64_t goes_on_after_prose(std::string_view text, std::uint64_t at, bool line_start, const Board& board);

// The word at `at` is a move number for White's move ("3.", "3.d4"), not Black's ("3...").
bool numbered_for_white(std::string_view text, std::uint64_t at) {
    std::uint64_t end = at;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    return end > at && end < text.size() && (text[end] == ':' || (text[end] == '.' && text.compare(end, 2, "..") != 0));
}

// Moves longer than this are a game even where they stop at words inside a sentence: a line
// cited in prose is shorter (ten moves).
constexpr int CITED_LINE_PLIES = 20;
// The words a game's moves go on past, before their next number, where the text shows whether a
// game begins ("the usual reply", "after some thought"): a longer stretch of prose is no aside
// between moves there, and each look at a line stays short.
constexpr int WORDS_BETWEEN_MOVES = 12;

// No line ends between `from` and `to`.
bool same_line(std::string_view text, std::uint64_t from, std::uint64_t to) {
    return to <= from || text.substr(from, to - from).find_first_of("\r\n") == std::string_view::npos;
}

// The word at `at` begins with a lower-case letter: a sentence carried on ("we reach ...").
bool lower_case_word(std::string_view text, std::uint64_t at) {
    return at < text.size() && std::islower(static_cast<unsigned char>(text[at]));
}

// The line above the one at whose start `at` stands, in the same paragraph, ends inside a
// sentence: with a word, not a full stop, colon or the like ("... After" ⏎ "1. e4 e5").
bool inside_sentence_before(const Lexer& lx, std::uint64_t at) {
    const std::string_view text = lx.text;
    while (at > 0 && is_blank(text[at - 1])) --at;
    if (at == 0 || !is_line_end(text[at - 1])) return false;
    std::uint64_t end = at - 1;
    if (end > 0 && text[end] == '\n' && text[end - 1] == '\r') --end;
    while (end > 0 && is_blank(text[end - 1])) --end;
    if (end == 0 || is_line_end(text[end - 1])) return false; // a blank line: a paragraph begins
    const auto last = static_cast<unsigned char>(text[end - 1]);
    return std::isalpha(last) || last == ',';
}

// From `first`, a move-shaped word, the moves read as a sentence reads (see the header). Moves that
// end their line, with a line of prose below them and then a line that goes on with their next
// move, are a game told line by line ("1. e4 e5" ⏎ "A classical start." ⏎ "2. Nf3"); moves that
// go on past words of prose with their next number are a game ("1. d4 d5 the usual reply 2. c4").
// `in_line`: the moves begin after words on their line, where a short run ending its paragraph
// or reaching its result within SENTENCE_PLIES is a sentence's too, unless they go on from
// `from`, a game's position: there they are that game's. Moves from `from` over more lines or
// longer than a cited line are a game at once, so that a look from a game's line stays short.
bool stops_as_a_sentence(Lexer& lx, Token t, bool in_line, std::uint64_t* resume = nullptr,
                         const Board* from = nullptr) {
    Board board = from ? *from : start_position();
    int plies = 0, depth = 0;
    bool over_lines = false; // the moves stand on more than one line
    bool past_words = false; // they went on past words with their next number
    std::uint64_t last_move_end = t.offset, before = lx.pos;
    const std::uint64_t first_shown = lx.shown_offset(t);
    for (;;) {
        if (t.type == Tok::Move && depth == 0) {
            const std::optional<Move> m = board.parse_san(t.text);
            if (!m) {
                const std::uint64_t stop = t.offset;
                if (resume) *resume = std::max(*resume, before);
                const bool line_of_its_own = lx.only_blanks_before(lx.shown_offset(t));
                // Length tells a game from a line cited in prose, and so do moves over more lines.
                if (plies > CITED_LINE_PLIES || over_lines || board.is_checkmate()) return false;
                if (line_of_its_own && moves_follow_prose(lx.text, stop, board)) return false;
                // The moves go on past words with their next number: a game. Past words to Black's
                // move alone, the run reads on from there.
                if (const std::uint64_t resumes = goes_on_after_prose(lx.text, stop, line_of_its_own, board);
                    resumes != NONE) {
                    if (numbered_for_white(lx.text, resumes)) return false;
                    past_words = true;
                    lx.pos = resumes;
                    lx.pending_suffix = {};
                    before = lx.pos;
                    t = lx.next();
                    continue;
                }
                const Token after = next_in_paragraph(lx);
                // A short run after words that ends its line is a sentence's, as one that ends its
                // paragraph is ("my choice since I took up 1. d4." above the next game's moves).
                if (plies <= SENTENCE_PLIES)
                    return (in_line && !from && line_of_its_own) || after.type == Tok::End ||
                           (after.type == Tok::Move && !after.numbered && begins_prose(after.text, lx.text, after.offset));
                // Longer moves stop inside a sentence where words follow the stop on its line, or
                // where the next line carries the sentence on after moves that end their line.
                if (line_of_its_own)
                    return (in_line || inside_sentence_before(lx, first_shown)) && !t.numbered &&
                           lower_case_word(lx.text, stop) && begins_prose(t.text, lx.text, stop) &&
                           lx.text[last_move_end - 1] != '.';
                if (after.type != Tok::Move || after.numbered || !begins_prose(after.text, lx.text, after.offset))
                    return false;
                return same_line(lx.text, stop, after.offset) || lower_case_word(lx.text, after.offset);
            }
            board.push_unchecked(*m);
            over_lines |= plies > 0 && !same_line(lx.text, last_move_end, t.offset);
            ++plies;
            last_move_end = lx.pos;
            if (from && (over_lines || plies > CITED_LINE_PLIES)) return false;
        } else if (t.type == Tok::Open) {
            ++depth;
        } else if (t.type == Tok::Close) {
            if (depth > 0) --depth;
        } else if (t.type == Tok::Result) {
            return in_line && !from && plies < SENTENCE_PLIES;
        } else if (t.type != Tok::Comment && t.type != Tok::Nag) {
            return false; // a tag, the text's end: the moves did not stop
        }
        before = lx.pos;
        t = lx.next();
        if (t.paragraph_start || t.type == Tok::End) {
            if (resume) *resume = std::max(*resume, before);
            // From a game's position, a short run told past words that ends its paragraph with a
            // full stop ends a sentence that weighs a line ("Should White go on with 4. Qf3, Black
            // defends by 4...Nf6."); without one it tells the game on ("Black replied 3... a6").
            if (from && past_words && plies <= SENTENCE_PLIES && lx.text[last_move_end - 1] == '.') return true;
            return in_line && !from && plies <= SENTENCE_PLIES;
        }
    }
}

Lexer movetext_lexer(std::string_view text, std::uint64_t at) {
    Lexer lx(text, at);
    lx.in_movetext = true;
    return lx;
}

// From `first`, numbered otherwise than a game's first move ("14. Qh5", "1... e4"): the moves of a
// position not given, or of Black's first. A game where move-shaped words run on to a result, past
// SENTENCE_PLIES plies, or over two plies to the paragraph's end; "12. Nf3 was the key" is a
// sentence, "12. Something happened" a heading.
bool runs_as_moves(Lexer& lx, Token t) {
    int plies = 0;
    for (;;) {
        if (t.type == Tok::Move) {
            if (!move_shaped(t.text)) return plies > SENTENCE_PLIES;
            ++plies;
        } else if (t.type == Tok::Result) {
            return plies > 0;
        } else if (t.type == Tok::Tag || t.type == Tok::End) {
            return plies >= SENTENCE_PLIES;
        }
        t = lx.next();
        if (t.paragraph_start) return plies >= SENTENCE_PLIES;
    }
}

// A word of prose follows the token `t`, just lexed by `lx`, on its line ("1-0 to the home side").
bool prose_follows_on_line(Lexer lx, const Token& t) {
    const Token after = lx.next();
    return after.type == Tok::Move && !after.numbered && begins_prose(after.text, lx.text, after.offset) &&
           same_line(lx.text, t.offset, after.offset);
}

// The line from the numbered word `t` ends in a result: "1. the pawn goes to d4 *", a game told in
// words, which names its first word as the move it cannot read.
bool line_ends_in_result(Lexer lx, const Token& t) {
    Token last = t;
    for (Token u = lx.next(); u.type != Tok::End && same_line(lx.text, last.offset, u.offset); u = lx.next()) last = u;
    return last.type == Tok::Result;
}

// The numbered first word `t`, no move's shape and no word of prose ("1. r4", "1. E4", "1. 34"), is
// a first move mistyped: moves, a result or the paragraph's end follow it.
bool mistyped_first_move(Lexer lx, const Token& t) {
    if (prose_word(t.text)) return false;
    const Token after = next_in_paragraph(lx);
    return after.type == Tok::End || after.type == Tok::Result || (after.type == Tok::Move && move_shaped(after.text));
}

// The text from `at` opens a game (see the header). Comments before it may stand in paragraphs of
// their own; NAGs may stand before its first move. `between_games`: a game may begin there with
// any move number.
// `looked_to`, when given, gets where the comments, "(", NAGs and list marks before the first word
// end: from any line start among them the look would see the same.
bool opens_game(std::string_view text, std::uint64_t at, bool between_games = false,
                std::uint64_t* looked_to = nullptr) {
    Lexer lx = movetext_lexer(text, at);
    Token t = lx.next();
    bool before_moves = false; // a "(" or a list mark stands before: only a first move may follow
    while (t.type == Tok::Open || t.type == Tok::Nag || brace_or_line_comment(text, t) ||
           (t.type == Tok::Move && list_mark(t.text))) {
        before_moves |= t.type != Tok::Comment;
        t = lx.next();
    }
    if (looked_to) *looked_to = t.offset;
    if (begins_tag(lx, t)) return !before_moves;
    if (t.type == Tok::Tag) return !before_moves;
    if (t.type == Tok::Result) return !before_moves && !prose_follows_on_line(lx, t);
    if (t.type != Tok::Move) return false;
    if (!move_shaped(t.text))
        return t.numbered && first_move_number(t.number) && (mistyped_first_move(lx, t) || line_ends_in_result(lx, t));
    if (t.numbered && !first_move_number(t.number)) return between_games && runs_as_moves(lx, t);
    if (!t.numbered && !legal_first_move(t.text)) return next_in_paragraph(lx).type == Tok::Result;
    return !stops_as_a_sentence(lx, t, false);
}

// From the candidate `t`, a game reads to its result within the paragraph, legal move after legal
// move on its main line, over at least SENTENCE_PLIES plies. Where it fails, `stop` is where the
// look at the paragraph goes on.
bool reads_to_result(Lexer lx, Token t, std::uint64_t quote_close, std::uint64_t& stop) {
    Board board = start_position();
    int plies = 0, depth = 0;
    for (;; t = lx.next()) {
        const bool passes_close = quote_close != NONE && lx.pos > quote_close;
        if (t.paragraph_start || t.type == Tok::End || t.type == Tok::Tag || passes_close ||
            brace_or_line_comment(lx.text, t))
            return false; // `stop` stays before it: the look goes on from there
        stop = lx.pos;
        if (t.type == Tok::Result) {
            if (depth == 0) return plies >= SENTENCE_PLIES;
        } else if (t.type == Tok::Open) {
            ++depth;
        } else if (t.type == Tok::Close) {
            if (depth > 0) --depth;
        } else if (t.type == Tok::Move && depth == 0) {
            const std::optional<Move> m = board.parse_san(t.text);
            if (!m) return false;
            board.push_unchecked(*m);
            ++plies;
        }
    }
}

// A word that may begin a game inside a paragraph of prose.
bool candidate_first_move(const Token& t) {
    if (t.type != Tok::Move || !move_shaped(t.text)) return false;
    return t.numbered ? first_move_number(t.number) : legal_first_move(t.text);
}

// A word of prose with a move number glued after its colon ("line:1.", "Moves:1.e4"): where the
// number begins, a word of its own as a person reads it; NONE for any other word.
std::uint64_t number_after_colon(const Token& t) {
    if (t.type != Tok::Move || t.numbered) return NONE;
    const std::size_t colon = t.text.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 >= t.text.size()) return NONE;
    const auto before = static_cast<unsigned char>(t.text[colon - 1]), after = static_cast<unsigned char>(t.text[colon + 1]);
    return std::isalpha(before) && std::isdigit(after) ? t.offset + colon + 1 : NONE;
}

std::uint64_t skip_blanks(std::string_view text, std::uint64_t at) {
    while (at < text.size() && is_blank(text[at])) ++at;
    return at;
}

// The end of the word at `at`, at a blank or a line's end.
std::uint64_t word_end(std::string_view text, std::uint64_t at) {
    while (at < text.size() && !is_blank(text[at]) && !is_line_end(text[at])) ++at;
    return at;
}

// A word without the punctuation of a sentence after it ("Bb5," "e5." "Qxf7#!").
void strip_punctuation(std::string_view& word) {
    while (!word.empty() && std::string_view(",.;:!?").find(word.back()) != std::string_view::npos) word.remove_suffix(1);
}

// The character at `at` ends a word of prose: a blank, a line's end, a brace or ";", a BOM or
// no-break space, a "[" that opens a tag pair (a file cut and another joined on), and outside a
// line of prose any bracket or parenthesis.
bool ends_prose_word(std::string_view text, std::uint64_t at, bool line_of_prose) {
    const char c = text[at];
    if (is_blank(c) || is_line_end(c) || c == '{' || c == '}' || c == ';' || detail::line_blank_width(text, at) > 0)
        return true;
    if (c == '[') return !line_of_prose || opens_tag_pair(text, at);
    return !line_of_prose && (c == '(' || c == ')');
}

// No control character, and every byte above ASCII part of a well-formed UTF-8 sequence.
bool printable_text(std::string_view word) {
    for (std::size_t i = 0; i < word.size();) {
        const auto c = static_cast<unsigned char>(word[i]);
        if (c < 0x20 || c == 0x7F) return false;
        const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > word.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(word[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

// The numbered move `number` then `move` is the game's next at `board`: its number is the
// position's and the move legal there.
bool next_move(const Board* board, std::string_view number, std::string_view move) {
    if (!board || move.empty()) return false;
    return move_number_value(number) == board->fullmove_number() && board->parse_san(move).has_value();
}

// The numbered move `number` then `move` goes on from `board`, and the word after it, `then`, is no
// prose ("3. Bb5 a6", not "3. Bb5 we reach the Spanish").
bool goes_on(const Board* board, std::string_view number, std::string_view move, std::string_view then) {
    return !prose_word(then) && next_move(board, number, move);
}

// The move number a word begins with ("12." of "12.Nf3"), or the word.
std::string_view number_part(std::string_view word) {
    const std::size_t dot = word.find_last_of('.');
    return dot == std::string_view::npos ? word : word.substr(0, dot + 1);
}

// `word` is Black's legal reply on `board`, and `then`, the word after it, the next move's number.
bool replies_before_next_number(const Board* board, std::string_view word, std::string_view then) {
    // `then` lost its full stop with the punctuation of a sentence ("2." is "2").
    const bool number = is_move_number(number_part(then)) ||
                        (!then.empty() && then.find_first_not_of("0123456789") == std::string_view::npos);
    if (!board || board->turn() != Color::Black || !move_shaped(word) || !number) return false;
    return move_number_value(number_part(then)) == board->fullmove_number() + 1 && board->parse_san(word).has_value();
}

// The line of prose from the word at `at`, a line's start, is followed by a line that goes on
// from `board` with its next move and its number, and no prose after that move.
bool moves_follow_prose(std::string_view text, std::uint64_t at, const Board& board) {
    const ProseStretch prose = prose_stretch(text, at, true, &board);
    if (prose.holds_brace) return false;
    Lexer ahead = movetext_lexer(text, prose.end);
    const Token move = ahead.next();
    if (move.type != Tok::Move || !move.numbered || !ahead.only_blanks_before(ahead.number_at)) return false;
    const Token after = ahead.next();
    const std::string_view then = after.type == Tok::Move && !after.numbered ? after.text : std::string_view();
    return goes_on(&board, move.number, move.text, then);
}

// The prose from the word at `at` (a line's start where `line_start`) is followed by the game's
// next move: on its line, at a move number that goes on from `board` ("1. d4 d5 the usual reply
// 2. c4 e6") or at Black's reply right before the next number, or at the start of the next line
// ("3. Bc4?! Better is 3. Bb5 a6 4. Ba4" ⏎ "3... Nf6"). Prose that cites moves of another line,
// numbered before the game's next ("were played. After 1. e4 e5 2. Nf3"), is no comment between a
// game's moves, though a number in it goes on from there.
std::uint64_t goes_on_after_prose(std::string_view text, std::uint64_t at, bool line_start, const Board& board) {
    const ProseStretch prose = prose_stretch(text, at, line_start, &board, WORDS_BETWEEN_MOVES);
    if (prose.holds_brace || prose.end >= text.size()) return NONE;
    for (std::uint64_t word = at; word < prose.end;) {
        const std::uint64_t end = word_end(text, word);
        const std::string_view number = number_part(text.substr(word, end - word));
        if (is_move_number(number) && move_number_value(number) >= 0 && move_number_value(number) < board.fullmove_number())
            return NONE;
        word = skip_blanks(text, end);
    }
    Lexer ahead = movetext_lexer(text, prose.end);
    const Token move = ahead.next();
    if (move.type != Tok::Move || move.paragraph_start) return NONE;
    if (!is_line_end(text[prose.end]))
        return (move.numbered ? ahead.number_at : move.offset) == prose.end ? prose.end : NONE;
    const std::uint64_t number_at = ahead.number_at;
    if (!move.numbered || !ahead.only_blanks_before(number_at)) return NONE;
    const Token after = ahead.next();
    const std::string_view then = after.type == Tok::Move && !after.numbered ? after.text : std::string_view();
    return goes_on(&board, move.number, move.text, then) ? number_at : NONE;
}

} // namespace

ProseLine prose_line(std::string_view text, std::uint64_t at, const Board& board) {
    // The line's words run to the game's next move whatever words follow that move: whether the
    // moves from there are the game's or a sentence's is the sentence rule's to tell.
    const ProseStretch prose = prose_stretch(text, at, true, &board, -1, true);
    if (prose.holds_brace || prose.end >= text.size() || is_line_end(text[prose.end])) return {};
    Lexer lx = movetext_lexer(text, prose.end);
    const Token first = lx.next();
    if (first.type != Tok::Move || !first.numbered) return {};
    std::uint64_t stop = 0;
    if (!stops_as_a_sentence(lx, first, true, &stop, &board)) return {ProseLine::GoesOn, prose.end};
    // The words after the cited moves are the sentence's too, up to the game's own next move.
    return {ProseLine::Cites, prose_stretch(text, stop, true, &board).end};
}

bool legal_first_move(std::string_view word) { return start_position().parse_san(word).has_value(); }

bool list_mark(std::string_view word) {
    for (char c : word) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || u < 0x20 || u == 0x7F) return false;
    }
    return !word.empty() && printable_text(word) && !move_shaped(word);
}

bool only_list_marks(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t begin = text.find_first_not_of(" \t\r\n", at);
        if (begin == std::string_view::npos) break;
        const std::size_t end = std::min(text.find_first_of(" \t\r\n", begin), text.size());
        if (!list_mark(text.substr(begin, end - begin))) return false;
        at = end;
    }
    return true;
}

namespace {

// The start of a move cut short: "Bb", "Nf", "e", "exd", "O-O-".
bool cut_move(std::string_view word) {
    for (std::string_view completion : {"1", "a1", "Q"}) {
        std::string completed(word);
        completed += completion;
        if (move_shaped(completed)) return true;
    }
    return std::string_view("O-O-O").substr(0, word.size()) == word ||
           std::string_view("0-0-0").substr(0, word.size()) == word;
}

// A score that is no result: "2-0", "3-1" ("2-0 up after the first day"). Castling ("0-0") is none.
bool score(std::string_view word) {
    const std::size_t dash = word.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash + 1 == word.size() || word == "0-0") return false;
    const auto digits = [](std::string_view part) {
        return part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    return digits(word.substr(0, dash)) && digits(word.substr(dash + 1)) && !is_result_token(word);
}

// A word that is text, not a move however damaged: see prose_word.
bool plain_word(std::string_view word) {
    if (score(word)) return true;
    // A word with a digit in it is a move damaged ("Kxa9", "Zz9"), no word of prose; nor is one
    // of control characters or bytes that are no UTF-8 (noise).
    return word.find_first_of("0123456789") == std::string_view::npos && printable_text(word) && !cut_move(word);
}

} // namespace

bool prose_word(std::string_view word) {
    if (word.empty() || move_shaped(word)) return false;
    return list_mark(word) || plain_word(word);
}

bool begins_prose(std::string_view word, std::string_view text, std::uint64_t at) {
    // Most words are moves: one test settles them.
    if (word.empty() || move_shaped(word)) return false;
    if (list_mark(word) || plain_word(word)) return true;
    // "a" of "a reader" looks like a pawn move cut short; a word of prose after it on its line
    // tells it is text.
    if (!cut_move(word) || !printable_text(word)) return false;
    std::uint64_t end = at;
    while (end < text.size() && !is_blank(text[end]) && !is_line_end(text[end]) && !std::strchr("{}()[];$\"*", text[end]))
        ++end;
    if (end < text.size() && !is_blank(text[end]) && !is_line_end(text[end])) return false; // "Qx[Event ...": cut there
    // The next word, on its line or the next ("a" at a line's end, "reader." below it).
    std::uint64_t next = skip_blanks(text, end);
    if (next < text.size() && is_line_end(text[next])) {
        next += text.compare(next, 2, "\r\n") == 0 ? 2 : 1;
        next = skip_blanks(text, next);
    }
    std::uint64_t then_end = next;
    while (then_end < text.size() && !ends_prose_word(text, then_end, false)) ++then_end;
    std::string_view then = text.substr(next, then_end - next);
    strip_punctuation(then);
    const bool starts_with_letter = !then.empty() && (std::isalpha(static_cast<unsigned char>(then[0])) ||
                                                      static_cast<unsigned char>(then[0]) >= 0xC0);
    return starts_with_letter && !move_shaped(then) && plain_word(then);
}

GameStart next_game_start(const Lexer& lexer) {
    // Most games of a file begin with a tag pair where the game before ended: the parser reads it
    // from here, as it does where the first token below is a tag pair (one no markup begins).
    Lexer ahead = lexer;
    ahead.skip_space();
    if (const std::uint64_t p = ahead.pos; p < ahead.text.size() && ahead.text[p] == '[' &&
        markup::markup_end(ahead.text, p, false) == p && opens_tag_pair(ahead.text, p))
        return {lexer.pos};
    Lexer lx = lexer;
    lx.in_movetext = true; // a "[" that opens no tag pair is text, as in prose
    GameStart out;
    bool first = true;
    std::uint64_t paragraph = NONE; // where the paragraph being passed over began, if it did here
    std::uint64_t looked_to = 0;    // where the last look for a game's opening went (opens_game)
    // The game opens at `out.at`, a line's start: lines of prose of its paragraph above it are its
    // first comment. Prose on the game's own line is passed over ("Notes: 1. e4 e5 ... 1-0").
    const auto opens_below_prose = [&] {
        out.opens = true;
        if (paragraph == NONE || paragraph >= out.at) return out;
        const std::string_view prose = lx.text.substr(paragraph, out.at - paragraph);
        if (prose.find_first_of("{}") == std::string_view::npos) out.comment_from = paragraph;
        return out;
    };
    for (;;) {
        lx.pending_suffix = {}; // the glyphs of a word of prose ("game!") are text too
        const std::uint64_t before = lx.pos;
        Token t = lx.next();
        out.at = before;
        if (t.type == Tok::End) return out;
        // A reading of a comment as left open meets the quote's "}" there: the parser looks at it.
        if (lexer.quote_close != NONE && before <= lexer.quote_close && lx.pos > lexer.quote_close) return out;
        // A tag pair, whole or damaged, is the parser's to read: a header, or a damage of one.
        // A ";" inside a line of prose passed over is its punctuation ("We talked; then ...").
        const bool semicolon_in_prose = !first && lx.text[t.offset] == ';' && !lx.only_blanks_before(t.offset);
        if (begins_tag(lx, t) || (brace_or_line_comment(lx.text, t) && !semicolon_in_prose)) return out;
        const std::uint64_t shown = lx.shown_offset(t);
        // The text itself tells whether the first token begins a paragraph: a reading that starts
        // at a game's offset starts past the blank line above it, one that starts where the game
        // before ended does not.
        if (first) t.paragraph_start = lx.blank_line_before(shown) || lx.blank_line_before(t.offset);
        // A paragraph begins with the token. Where a blank line stands between a move number and
        // its word, or text the lexer passes over (a stray "}") before the token, its prose is
        // no game's comment: a reading from there would read the token otherwise.
        if (t.paragraph_start) paragraph = lx.blank_line_before(shown) ? shown : NONE;
        // A reading that starts at a line's start after a game (a game ended by the next one's
        // lines): the lines from there are the next game's, as a paragraph's are.
        else if (first && lx.only_blanks_before(shown)) paragraph = shown;
        const bool line_start = lx.only_blanks_before(shown);
        // Lines of "(", NAGs or list marks with no game after them are looked through once.
        if ((first || t.paragraph_start || line_start) && before >= looked_to &&
            opens_game(lx.text, before, true, &looked_to)) {
            // At the move number: the words before it on the line above stay whole ("London 1900").
            if (t.numbered) out.at = shown;
            return opens_below_prose();
        }
        first = false;
        out.passed_prose = true;
        if (const std::uint64_t number = number_after_colon(t); number != NONE) {
            lx.pos = number;
            lx.pending_suffix = {};
            continue;
        }
        if (candidate_first_move(t)) {
            std::uint64_t stop = lx.pos;
            // Numbered moves after words are a game as at a line's start, unless a shorter run
            // ends the paragraph ("I always play 1. e4"). A reading of a comment as left open
            // looks only for a game that reads to its result before the quote's "}".
            Lexer run = lx;
            const bool game = t.numbered && lexer.quote_close == NONE
                                  ? !stops_as_a_sentence(run, t, true, &stop)
                                  : reads_to_result(lx, t, lexer.quote_close, stop);
            if (game) {
                out.opens = true;
                return out;
            }
            lx.pos = stop;
            lx.pending_suffix = {};
        }
    }
}

NextParagraph classify_paragraph(std::string_view text, std::uint64_t at, ParagraphLook* look) {
    if (look && look->from <= at && at < look->to) return look->kind;
    Lexer lx = movetext_lexer(text, at);
    Token t = lx.next();
    while (t.type == Tok::Comment && !t.reaches_tag_line && !begins_tag(lx, t)) t = lx.next();
    NextParagraph kind = NextParagraph::GoesOn;
    if (t.type == Tok::Move && t.numbered && first_move_number(t.number) && move_shaped(t.text))
        kind = NextParagraph::NewGame;
    else if (t.type != Tok::Result && t.type != Tok::End && !t.reaches_tag_line && opens_game(text, at))
        kind = NextParagraph::OpensGame;
    if (look) *look = {at, t.offset, kind};
    return kind;
}

ProseStretch prose_stretch(std::string_view text, std::uint64_t begin, bool line_start, const Board* board,
                           int max_words, bool at_next_move) {
    std::uint64_t at = begin;
    bool moves = false, numbers = false; // words with a move's shape, move numbers, in the stretch
    const auto ends_at = [&](std::uint64_t end, bool brace = false) { return ProseStretch{end, brace, moves}; };
    // A list mark or a table cell's bar stands alone.
    const std::uint64_t mark_end = word_end(text, begin);
    if (list_mark(text.substr(begin, mark_end - begin))) return ends_at(mark_end);
    for (;;) {
        while (at < text.size() && is_blank(text[at])) ++at;
        if (at >= text.size() || is_line_end(text[at])) return ends_at(at);
        const char c = text[at];
        if (c == '{' || c == '}') return ends_at(at, true);
        if (c == ';' || (c == '[' && (!line_start || opens_tag_pair(text, at)))) return ends_at(at);
        if ((c == '(' || c == ')') && !line_start) return ends_at(at);
        // The word from `at`, to a blank, a line's end or a brace; in a line of prose brackets and
        // parentheses are its text ("Paris (1858)", "our source [two versions]").
        std::uint64_t end = at;
        for (;;) {
            while (end < text.size() && !ends_prose_word(text, end, line_start)) ++end;
            // An entity's ";" ("&amp;") is the prose's text, and begins no comment.
            if (end >= text.size() || text[end] != ';' || !markup::ends_entity(text, end)) break;
            ++end;
        }
        if (end == at) return ends_at(at); // a BOM: a file joined on
        if (max_words-- == 0) return ends_at(at, true);
        const std::string_view word = text.substr(at, end - at);
        std::uint64_t next = end;
        while (next < text.size() && is_blank(text[next])) ++next;
        const bool last_on_line = next >= text.size() || is_line_end(text[next]);
        if (is_result_token(word)) {
            // In a line of prose a result is text ("White won 1-0 in the end."), unless it ends the
            // line ("we agreed a draw here 1/2-1/2"): a game's result stands among its moves or
            // there.
            if (!line_start || last_on_line) return ends_at(at);
        } else if (word.find_first_not_of('*') == std::string_view::npos) {
            if (!line_start) return ends_at(at); // "* * *" among the moves: results of their own
        } else if (at > begin) {
            // A move number whose move goes on with the game ends the stretch.
            std::string_view number = word, move;
            std::uint64_t after_move = next;
            if (const std::size_t length = move_number_length(word); length > 0 && length < word.size()) {
                number = word.substr(0, length);
                move = word.substr(length);
            } else if (is_move_number(word) && !last_on_line) {
                // Black's move after its number and dots apart ("5. ... Nbd7").
                std::uint64_t move_at = next;
                if (const std::uint64_t dots_end = word_end(text, next); only_number_dots(text.substr(next, dots_end - next)))
                    move_at = skip_blanks(text, dots_end);
                after_move = word_end(text, move_at);
                move = text.substr(move_at, after_move - move_at);
                after_move = skip_blanks(text, after_move);
            }
            strip_punctuation(move);
            std::string_view then = text.substr(after_move, word_end(text, after_move) - after_move);
            strip_punctuation(then);
            if (is_move_number(number) && (at_next_move ? next_move(board, number, move) : goes_on(board, number, move, then)))
                return ends_at(at);
            // Black's reply without its number, the next number right after it ("1. d4 the queen's
            // pawn d5 2. c4"): no other line's move, as none was cited before it.
            if (!numbers && replies_before_next_number(board, word, then)) return ends_at(at);
            // Black's move number after words, its move legal: the moves resume ("2. c4 after some
            // thought 2... e6 without hesitation"), unless the words cited other moves before it.
            if (!numbers && number.size() > 2 && number.substr(number.size() - 3) == "..." &&
                board && board->turn() == Color::Black && move_number_value(number) == board->fullmove_number() &&
                board->parse_san(move).has_value())
                return ends_at(at);
        }
        std::string_view bare = word;
        strip_punctuation(bare);
        numbers |= is_move_number(number_part(word));
        moves |= move_shaped(bare) || is_move_number(number_part(word));
        at = end;
    }
}

} // namespace chess::pgn::internal
