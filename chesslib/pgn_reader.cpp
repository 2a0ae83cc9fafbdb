#include "chesslib/pgn.h"

#include "chesslib/text_utils.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace chess::pgn {

using detail::line_blank_width;
using detail::normalize_newlines;
using detail::skip_line_blanks;
using detail::trim;
using detail::valid_utf8;

namespace {

enum class Tok { End, Tag, Comment, Open, Close, Nag, Result, Move };

struct Token {
    Tok type = Tok::End;
    std::string_view text; // move text, result, tag name
    std::string value;     // tag value or comment (clean UTF-8)
    int nag = 0;
    std::uint64_t offset = 0;
    bool unterminated = false;
    bool well_formed = false; // a tag pair: [Name "value"] whole, the name a PGN symbol
    bool cut_short = false;   // a tag pair without its closing quote or "]"
    bool quoted = false;      // a tag pair whose value opens with a quote
    // A "{" comment that reached a line opening a tag pair before any "}": `body` is where its
    // text begins, `tag_line` where that line begins. The parser decides where it ends.
    bool reaches_tag_line = false;
    std::uint64_t body = 0;
    std::uint64_t tag_line = 0;
};

int suffix_nag(std::string_view s) {
    if (s == "!") return 1;
    if (s == "?") return 2;
    if (s == "!!") return 3;
    if (s == "??") return 4;
    if (s == "!?") return 5;
    if (s == "?!") return 6;
    return 0;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool is_line_end(char c) { return c == '\n' || c == '\r'; }

bool is_delimiter(char c) {
    return is_space(c) || c == '{' || c == '}' || c == '(' || c == ')' || c == '[' || c == ']' || c == ';' ||
           c == '$' || c == '"';
}

bool is_symbol(std::string_view name) {
    if (name.empty() || !std::isalnum(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '+' && c != '#' && c != '=' && c != ':' &&
            c != '-')
            return false;
    return true;
}

std::uint64_t skip_blanks(std::string_view text, std::uint64_t at) {
    while (at < text.size() && is_blank(text[at])) ++at;
    return at;
}

// The "[" at `p` opens a tag pair: a name, then a quoted value. This is what makes a "[" in the
// moves the start of the next game's tags, and a line in a comment one that may begin a game.
bool opens_tag_pair(std::string_view text, std::uint64_t p) {
    if (p >= text.size() || text[p] != '[') return false;
    const std::uint64_t name = skip_blanks(text, p + 1);
    std::uint64_t at = name;
    while (at < text.size() && !is_delimiter(text[at])) ++at;
    if (!is_symbol(text.substr(name, at - name))) return false;
    at = skip_blanks(text, at);
    return at < text.size() && text[at] == '"';
}

// The line from `line` opens a tag pair; blanks, form feeds and BOMs may stand before it.
bool is_tag_line(std::string_view text, std::uint64_t line) {
    return opens_tag_pair(text, skip_line_blanks(text, line));
}

using internal::BraceSearch;

// The first "}" of `text` at or after `from` (the text's size when there is none). A search
// covers only text that no search before it covered, so however many comments ask, and in
// whatever order, no byte is searched twice.
std::uint64_t first_brace(std::string_view text, std::uint64_t from, BraceSearch& searched) {
    auto& covered = searched.covered;
    auto next = covered.upper_bound(from);
    if (next != covered.begin() && from <= std::prev(next)->second) return std::prev(next)->second;
    const std::uint64_t limit = next == covered.end() ? text.size() : next->first;
    const std::size_t at = text.substr(0, limit).find('}', from);
    std::uint64_t found = at == std::string_view::npos ? limit : at;
    if (found == limit && next != covered.end()) {
        found = next->second;
        covered.erase(next);
    }
    covered[from] = found;
    return found;
}

struct Lexer {
    Lexer(std::string_view t, std::uint64_t p) : text(t), pos(p) {}
    std::string_view text;
    std::uint64_t pos;
    // In movetext a "[" that opens no tag pair is text ("[%clk 0:01:00]", "[sic]").
    bool in_movetext = false;
    // The suffix of the last move ("!?" of "e4!?"), handed out as the next token.
    std::uint64_t pending_offset = 0;
    std::string_view pending_suffix;
    // Set while a trial reads a comment as left open. Its quote's "}" stands at `quote_close`,
    // the first "}" after every "{" before it, so each such comment runs to it, and a stray "}"
    // there is noted.
    std::uint64_t quote_close = std::string_view::npos;
    bool passed_quote_close = false;
    // Set while a trial reads past the quote's "}": the next comment that reaches a tag line is
    // read as PGN reads it, to its first "}" (found through `braces`), when the text holds one.
    // Only one is, so that a trial reads a bounded stretch; at the next the trial ends.
    BraceSearch* braces = nullptr;
    // Where the first move number passed over stood: movetext begins there, though no token
    // shows it.
    std::uint64_t first_move_number = std::string_view::npos;

    bool at_line_start(std::uint64_t p) const { return p == 0 || is_line_end(text[p - 1]); }

    // Skips white space, BOMs of files joined end to end, and "%" lines.
    void skip_space() {
        while (pos < text.size()) {
            if (is_space(text[pos])) {
                ++pos;
            } else if (const std::size_t bom = line_blank_width(text, pos)) {
                pos += bom;
            } else if (text[pos] == '%' && at_line_start(pos)) {
                while (pos < text.size() && !is_line_end(text[pos])) ++pos;
            } else {
                break;
            }
        }
    }

    std::string read_comment_body(std::uint64_t begin, std::uint64_t end) const {
        return normalize_newlines(trim(text.substr(begin, end - begin)));
    }

    // The "{" comment whose text begins at `begin`: up to its "}", unless a line that opens a
    // tag pair comes first; then `t` says so and the parser decides (see decide_comment).
    void comment(std::uint64_t begin, Token& t) {
        t.type = Tok::Comment;
        // Only a trial reading sets quote_close, and it has no use for the comment's text.
        if (quote_close != std::string_view::npos && begin <= quote_close) {
            pos = quote_close + 1;
            return;
        }
        for (std::uint64_t at = begin;;) {
            at = text.find_first_of("}\n\r", at);
            if (at == std::string_view::npos) {
                t.unterminated = true;
                t.value = read_comment_body(begin, text.size());
                pos = text.size();
                return;
            }
            if (text[at] == '}') {
                t.value = read_comment_body(begin, at);
                pos = at + 1;
                return;
            }
            ++at;
            if (is_tag_line(text, at)) {
                if (braces) {
                    const std::uint64_t close = first_brace(text, at, *braces);
                    braces = nullptr;
                    if (close < text.size()) {
                        pos = close + 1;
                        return;
                    }
                }
                t.reaches_tag_line = true;
                t.body = begin;
                t.tag_line = at;
                pos = at;
                return;
            }
        }
    }

    // The tag pair whose "[" is at `p`: [Name "value"]. One that is not whole ends at its "]"
    // when that comes first, else it is cut short and ends at the next "[" or its line's end, so
    // that a file cut inside its tags and joined to the next one keeps the next one's tags.
    // Returns where it ends; `t` gets its name, value and form.
    std::uint64_t tag_end(std::uint64_t p, Token& t) const {
        auto line_end = [&](std::uint64_t at) { return at >= text.size() || is_line_end(text[at]); };
        std::uint64_t at = skip_blanks(text, p + 1);
        const std::uint64_t name_begin = at;
        while (at < text.size() && !is_delimiter(text[at])) ++at;
        const std::string_view name = text.substr(name_begin, at - name_begin);
        at = skip_blanks(text, at);
        const bool quoted = at < text.size() && text[at] == '"';
        const std::uint64_t value_begin = quoted ? at + 1 : at;
        t.text = name;
        t.quoted = quoted;
        // The whole form: the value's closing quote, then only blanks before the "]".
        if (quoted) {
            std::string value;
            at = value_begin;
            while (!line_end(at) && text[at] != '"') {
                if (text[at] == '\\' && at + 1 < text.size() && (text[at + 1] == '"' || text[at + 1] == '\\')) ++at;
                value += text[at];
                ++at;
            }
            if (!line_end(at)) {
                at = skip_blanks(text, at + 1);
                if (at < text.size() && text[at] == ']') {
                    t.value = valid_utf8(value);
                    t.well_formed = is_symbol(name);
                    return at + 1;
                }
            }
        }
        std::uint64_t end = p + 1;
        while (!line_end(end) && text[end] != ']' && text[end] != '[') ++end;
        const bool closed = end < text.size() && text[end] == ']';
        // A quoted value ends at its quote, else the pair's text is its value.
        std::string_view raw = text.substr(value_begin, end > value_begin ? end - value_begin : 0);
        if (quoted) {
            if (const std::size_t quote = raw.find('"'); quote != std::string_view::npos) raw = raw.substr(0, quote);
        }
        t.value = valid_utf8(quoted ? raw : trim(raw));
        t.cut_short = !closed;
        return closed ? end + 1 : end;
    }

    Token next() {
        Token t;
        if (!pending_suffix.empty()) {
            t.type = Tok::Nag;
            t.nag = suffix_nag(pending_suffix);
            t.offset = pending_offset;
            pending_suffix = {};
            return t;
        }
        for (;;) {
            skip_space();
            t.offset = pos;
            if (pos >= text.size()) {
                t.type = Tok::End;
                return t;
            }
            char c = text[pos];
            switch (c) {
            case '[':
                if (in_movetext && !opens_tag_pair(text, pos)) {
                    // Text in brackets among the moves, to its "]" or its line's end.
                    const std::uint64_t begin = pos;
                    while (pos < text.size() && text[pos] != ']' && !is_line_end(text[pos])) ++pos;
                    if (pos < text.size() && text[pos] == ']') ++pos;
                    t.type = Tok::Comment;
                    t.value = read_comment_body(begin, pos);
                    return t;
                }
                t.type = Tok::Tag;
                pos = tag_end(pos, t);
                return t;
            case '{':
                comment(++pos, t);
                return t;
            case ';': {
                std::uint64_t begin = ++pos;
                while (pos < text.size() && !is_line_end(text[pos])) ++pos;
                t.type = Tok::Comment;
                t.value = read_comment_body(begin, pos);
                return t;
            }
            case '(': ++pos; t.type = Tok::Open; return t;
            case ')': ++pos; t.type = Tok::Close; return t;
            case '$': {
                std::uint64_t b = ++pos;
                int n = 0;
                while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
                    if (n < 100000) n = n * 10 + (text[pos] - '0');
                    ++pos;
                }
                if (pos == b) continue; // a lone '$'
                t.type = Tok::Nag;
                t.nag = n;
                return t;
            }
            case '}': case ']': case '"':
                if (pos == quote_close) passed_quote_close = true;
                ++pos; // stray closers and quotes carry nothing
                continue;
            default: break;
            }
            std::uint64_t b = pos;
            // A word ends at a BOM too (a file joined on after it).
            auto ends_word = [&](char c) { return is_delimiter(c) || (c == '\xEF' && line_blank_width(text, pos)); };
            while (pos < text.size() && !ends_word(text[pos])) ++pos;
            std::string_view sym = text.substr(b, pos - b);
            if (is_result_token(sym)) {
                t.type = Tok::Result;
                t.text = sym;
                return t;
            }
            // Move numbers, alone ("12.", "12...") or glued to the move ("12.e4").
            std::size_t i = 0;
            while (i < sym.size() && sym[i] >= '0' && sym[i] <= '9') ++i;
            std::size_t digits = i;
            while (i < sym.size() && sym[i] == '.') ++i;
            if (i == sym.size() && i > 0) { // "12", "12.", "..."
                if (quote_close != std::string_view::npos) first_move_number = std::min(first_move_number, b);
                continue;
            }
            if (i > digits) {
                sym = sym.substr(i);
                b += i;
            }
            // Some writers mark en-passant captures: "exd6 e.p." or "exd6e.p.".
            if (sym == "e.p.") continue;
            if (sym.size() > 4 && sym.substr(sym.size() - 4) == "e.p.") sym.remove_suffix(4);
            // Suffix annotations: "e4!?" is the move and NAG 5; "!" alone is a NAG.
            std::size_t s = sym.size();
            while (s > 0 && (sym[s - 1] == '!' || sym[s - 1] == '?')) --s;
            std::string_view suffix = sym.substr(s);
            std::string_view move = sym.substr(0, s);
            if (move.empty()) {
                int nag = suffix_nag(suffix);
                if (!nag) continue;
                t.type = Tok::Nag;
                t.nag = nag;
                return t;
            }
            t.type = Tok::Move;
            t.text = move;
            t.offset = b;
            if (suffix_nag(suffix)) {
                pending_suffix = suffix;
                pending_offset = b;
            }
            return t;
        }
    }
};

} // namespace

Reader::Reader(std::string text) : text_(std::move(text)) {
    if (text_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos_ = 3;
}

std::optional<Reader> Reader::open_file(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open " + path;
        return std::nullopt;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) {
        if (error) *error = "cannot read " + path;
        return std::nullopt;
    }
    return Reader(std::move(buffer).str());
}

void Reader::seek(std::uint64_t offset) {
    pos_ = offset > text_.size() ? text_.size() : offset;
    if (pos_ < 3 && text_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos_ = 3;
}

bool Reader::at_end() const {
    Lexer lx(text_, pos_);
    return lx.next().type == Tok::End;
}

std::optional<Board> tagged_start(const Headers& headers, std::string* error) {
    const auto fen = headers.get("FEN");
    if (!fen) return Board();
    std::string why;
    auto board = Board::from_fen(*fen, &why);
    if (!board && error) *error = "invalid FEN tag \"" + *fen + "\": " + why;
    return board;
}

namespace {

// How much of a game the parser makes.
enum class Build {
    Tags,  // its tags; the moves are lexed, not replayed (the index's fast path)
    Moves, // its moves replayed and counted, without a tree (trial readings)
    Tree,  // the whole game
};

// Replays a game's tokens, and builds its tree when given a game.
class GameBuilder {
public:
    GameBuilder(Game* game, bool replay) : game_(game), replay_(replay || game) {}

    // A copy that replays on from the same point without touching the tree.
    GameBuilder trial() const {
        GameBuilder copy = *this;
        copy.game_ = nullptr;
        copy.pending_starting_.clear();
        return copy;
    }

    int errors() const { return errors_; }
    int plies() const { return plies_; }
    int main_plies() const { return main_plies_; }
    // The main-line plies replayed before the first error (-1 while there is none).
    int main_plies_at_first_error() const { return main_plies_at_first_error_; }
    // The line being read cannot go on: a move of it failed (or the start position did).
    bool line_broken() const { return skipping(); }

    void error(const std::string& what) {
        if (errors_ == 0) main_plies_at_first_error_ = main_plies_;
        ++errors_;
        if (game_) game_->errors.push_back(what);
    }

    void start_movetext(const Headers& headers) {
        if (!replay_) return;
        std::string why;
        std::optional<Board> start = tagged_start(headers, &why);
        if (!start) {
            error(why);
            broken_ = true;
            start = Board();
        }
        if (game_) {
            game_->setup(*start);
            game_->headers = headers; // kept verbatim, FEN text included
            node_ = game_;
        }
        boards_.assign(1, *start);
        ply_ = 0;
    }

    void move(std::string_view text) {
        if (!replay_ || skipping()) return;
        Board& board = boards_.back();
        std::string why;
        auto m = board.parse_san(text, &why);
        if (!m) {
            error(game_ ? describe(board, text, why) : std::string());
            skip_from_ = depth();
            return;
        }
        if (game_) {
            node_ = node_->add_variation(*m);
            if (!pending_starting_.empty()) {
                node_->starting_comment = std::move(pending_starting_);
                pending_starting_.clear();
            }
        }
        at_variation_start_ = false;
        board.push_unchecked(*m);
        if (board.move_stack().size() >= 2 * KEPT_MOVES) board = with_last_moves(board, KEPT_MOVES);
        ++ply_;
        ++plies_;
        if (depth() == 0) ++main_plies_;
    }

    void comment(std::string text, bool unterminated) {
        if (!replay_) return;
        if (unterminated) error("unterminated comment");
        if (!game_ || skipping() || text.empty()) return;
        if (at_variation_start_) append(pending_starting_, text);
        else append(node_->comment, text);
    }

    void nag(int n) {
        if (!game_ || skipping() || at_variation_start_ || node_ == game_) return;
        node_->nags.insert(n);
    }

    void open() {
        if (!replay_) return;
        // Each level holds a board; past any depth real files use, nesting is only counted.
        if (too_deep_ > 0 || depth() >= MAX_NESTING) {
            if (too_deep_++ == 0) error("variations nested too deeply");
            return;
        }
        stack_.push_back({node_, ply_});
        boards_.push_back(boards_.back());
        if (skipping()) return;
        if (ply_ == 0) { // a variation before any move has nothing to replace
            error("variation before the first move");
            skip_from_ = depth();
            return;
        }
        boards_.back().pop();
        if (game_) node_ = node_->parent();
        --ply_;
        at_variation_start_ = true;
        pending_starting_.clear();
    }

    void close() {
        if (!replay_) return;
        if (too_deep_ > 0) {
            --too_deep_;
            return;
        }
        if (stack_.empty()) {
            error("unmatched ')'");
            return;
        }
        if (skip_from_ >= 0 && depth() <= skip_from_) skip_from_ = -1;
        node_ = stack_.back().node;
        ply_ = stack_.back().ply;
        stack_.pop_back();
        boards_.pop_back();
        at_variation_start_ = false;
        pending_starting_.clear();
    }

    void finish() {
        if (replay_ && !stack_.empty()) error("unterminated variation");
    }

private:
    static constexpr int MAX_NESTING = 100;

    struct Level {
        GameNode* node;
        int ply;
    };

    int depth() const { return static_cast<int>(stack_.size()); }
    bool skipping() const { return broken_ || too_deep_ > 0 || (skip_from_ >= 0 && depth() >= skip_from_); }

    static void append(std::string& to, const std::string& text) {
        if (!to.empty()) to += ' ';
        to += text;
    }

    // A variation takes back one move of the board it leaves, and variations nest at most
    // MAX_NESTING deep, so a board needs no more of its moves than that. Keeping no more keeps a
    // trial's copy of the boards small however long the game.
    static constexpr std::size_t KEPT_MOVES = MAX_NESTING + 1;
    static Board with_last_moves(Board board, std::size_t keep) {
        std::vector<Move> last;
        while (last.size() < keep) last.push_back(board.pop());
        std::optional<Board> kept = Board::from_fen(board.fen());
        if (!kept) return board;
        for (auto m = last.rbegin(); m != last.rend(); ++m) kept->push_unchecked(*m);
        return *kept;
    }

    // "12... Qxh7: illegal move"
    static std::string describe(const Board& board, std::string_view text, const std::string& why) {
        std::string number = std::to_string(board.fullmove_number()) + (board.turn() == Color::White ? "." : "...");
        return number + " " + valid_utf8(std::string(text)) + ": " + why;
    }

    Game* game_;
    bool replay_;
    GameNode* node_ = nullptr;
    int ply_ = 0; // of node_, from the game's start
    std::vector<Level> stack_;
    std::vector<Board> boards_;
    std::string pending_starting_;
    bool at_variation_start_ = false;
    bool broken_ = false;
    int skip_from_ = -1;
    int too_deep_ = 0;
    int errors_ = 0;
    int plies_ = 0;
    int main_plies_ = 0;
    int main_plies_at_first_error_ = -1;
};

// The word is a move from the start the tags give (the standard one without tags).
bool opens_game(const Headers& headers, std::string_view word) {
    const std::optional<Board> start = tagged_start(headers);
    return start && start->parse_san(word).has_value();
}

struct ParseResult {
    bool found = false;
    std::uint64_t offset = 0; // first token of the game
    std::uint64_t end = 0;    // where the next game's search starts
    std::optional<std::uint64_t> result_offset; // the result token that ended the movetext
    std::string_view result_text;
};

// Reads one stretch of text: a game, or text that holds none. A game is its tags (a blank line
// or a comment among them ends nothing; a second Event tag begins the next game), then movetext
// up to a result outside variations, a tag pair, or the end of the text.
//
// A "{" comment that reaches a line opening a tag pair before its "}" has two readings: it quotes
// that line and runs to its "}", or it was left open and ends before the line. The parser reads
// the text both ways and keeps the reading that makes sense as chess (decide_comment).
class GameParser {
public:
    GameParser(std::string_view text, std::uint64_t pos, Build build, Game* game, std::vector<TagSpan>* spans,
               BraceSearch& braces)
        : text_(text), lx_(text, pos), build_(build), builder_(game, build != Build::Tags), spans_(spans),
          braces_(&braces) {}

    ParseResult run() {
        for (;;) {
            Token t = lx_.next();
            if (lx_.quote_close < lx_.pos && ends_at_quote_close(t)) break;
            if (t.type == Tok::Comment && t.reaches_tag_line) {
                // A trial reads no further: what follows is another decision's text.
                if (trial_) {
                    r_.end = t.offset;
                    stopped_at_comment_ = true;
                    break;
                }
                // Deciding replays moves; the index reads such a game again with them.
                if (build_ == Build::Tags) {
                    needs_replay_ = true;
                    return r_;
                }
                decide_comment(t);
            }
            if (!started_) {
                started_ = true;
                r_.offset = t.offset;
            }
            if (t.type == Tok::End) {
                r_.end = lx_.pos;
                break;
            }
            if (t.type == Tok::Tag) {
                if (movetext_ || (seen_event_ && t.text == "Event")) {
                    r_.end = t.offset;
                    break;
                }
                tag(t);
                continue;
            }
            if (t.type == Tok::Comment && !movetext_) {
                early_.push_back({std::move(t.value), t.unterminated});
                continue;
            }
            if (!movetext_) begin_movetext();
            switch (t.type) {
            case Tok::Move:
                if (depth_ == 0 && first_word_) {
                    first_word_ = false;
                    if (!substantive_) substantive_ = opens_game(headers_, t.text);
                }
                builder_.move(t.text);
                break;
            case Tok::Comment: builder_.comment(std::move(t.value), t.unterminated); break;
            case Tok::Nag: builder_.nag(t.nag); break;
            case Tok::Open:
                ++depth_;
                builder_.open();
                break;
            case Tok::Close:
                if (depth_ > 0) --depth_;
                builder_.close();
                break;
            // A result alone is an empty game (nothing but "*"); after other words it
            // makes none of them a game.
            case Tok::Result:
                if (t.offset == r_.offset) substantive_ = true;
                break;
            default: break;
            }
            if (t.type == Tok::Result && depth_ == 0) {
                r_.end = lx_.pos;
                r_.result_offset = t.offset;
                r_.result_text = t.text;
                break;
            }
        }
        if (substantive_) {
            if (!movetext_) begin_movetext();
            // A trial may stop inside a variation that closes later.
            if (!trial_) builder_.finish();
            headers_.fill_roster();
            r_.found = true;
        }
        return r_;
    }

    bool needs_replay() const { return needs_replay_; }
    Headers take_headers() { return std::move(headers_); }

private:
    // A comment before the moves: the game's first comment, unless tags come after it first.
    struct EarlyComment {
        std::string text;
        bool unterminated;
    };

    void tag(const Token& t) {
        // Comments before the first tag stand between games and belong to none.
        if (!seen_tag_) {
            early_.clear();
            r_.offset = t.offset;
        }
        seen_tag_ = true;
        if (trial_ && headers_.get(t.text)) repeated_tag_ = true;
        if (t.text == "Event") seen_event_ = true;
        if (t.cut_short)
            tag_errors_.push_back("tag pair cut short: " +
                                  valid_utf8(trim(text_.substr(t.offset, lx_.pos - t.offset))));
        if (!t.text.empty() && (t.quoted || !t.cut_short)) {
            headers_.set(t.text, t.value);
            if (spans_) spans_->push_back({std::string(t.text), t.value, t.offset, lx_.pos});
        }
        if (t.well_formed) substantive_ = true;
    }

    void begin_movetext() {
        movetext_ = true;
        lx_.in_movetext = true;
        for (const std::string& e : tag_errors_) builder_.error(e);
        builder_.start_movetext(headers_);
        for (EarlyComment& c : early_) builder_.comment(std::move(c.text), c.unterminated);
        early_.clear();
    }

    // A trial reading a comment as left open has passed the quote's "}", inside or before `t`.
    // Among the moves (after a move number too) it is passed over, and in a tag value it is text;
    // so it is in a "{" comment or on a "%" line among tags. The end of a "{" comment between
    // games is text there too, and the reading ends. As a stray "}" outside movetext, in a ";"
    // comment outside it, or on a "%" line between games, it is junk this reading cannot explain
    // (a ";" would hide the rest of its line, where the other reading goes on): an error, and the
    // reading ends.
    bool ends_at_quote_close(const Token& t) {
        if (movetext_ || past_quote_close_ || lx_.first_move_number < lx_.quote_close) return false;
        past_quote_close_ = true;
        const bool inside = t.offset <= lx_.quote_close;
        bool junk = true;
        if (!lx_.passed_quote_close && !(inside && text_[t.offset] == ';')) {
            if (inside && t.type == Tok::Tag) return false;
            if (seen_tag_) return false;
            junk = !inside;
        }
        if (junk) builder_.error(std::string());
        r_.end = inside ? lx_.pos : lx_.quote_close + 1;
        return true;
    }

    // A trial reading a new stretch of text from `pos`: moves replayed and counted, nothing
    // built, and no comment decided. Given the "}" that a comment read as left open would quote
    // to, it reads as that reading does (see Lexer::quote_close).
    GameParser trial_from(std::uint64_t pos, std::uint64_t quote_close = std::string_view::npos) const {
        GameParser p(text_, pos, Build::Moves, nullptr, nullptr, *braces_);
        p.trial_ = true;
        if (quote_close != std::string_view::npos) {
            p.lx_.quote_close = quote_close;
            p.lx_.braces = braces_;
        }
        return p;
    }

    // This parser's state, reading on from `pos` as a trial.
    GameParser trial_at(std::uint64_t pos, std::uint64_t quote_close = std::string_view::npos) const {
        GameParser p = trial_from(pos, quote_close);
        p.builder_ = builder_.trial();
        // Its tags: the start position, and the names a tag read on would repeat.
        p.headers_ = headers_;
        p.seen_tag_ = seen_tag_;
        p.seen_event_ = seen_event_;
        p.movetext_ = movetext_;
        p.lx_.in_movetext = movetext_;
        p.substantive_ = substantive_;
        p.first_word_ = first_word_;
        p.depth_ = depth_;
        p.started_ = started_;
        p.r_.offset = r_.offset;
        return p;
    }

    // What a trial replayed since the state `before`: whether it met an error, its plies (of the
    // main line only, or of every line), where the text after it begins, and whether its game is
    // misshapen: run into a tag pair without a result (a game of a sound file ends in one), or
    // with a tag repeated (two tag sections run together).
    struct Reading {
        bool clean;
        int plies;
        std::uint64_t end;
        bool misshapen;
    };
    Reading reading_since(const GameBuilder& before, bool main_line) const {
        const int plies = main_line ? builder_.main_plies() - before.main_plies() : builder_.plies() - before.plies();
        Lexer after(text_, r_.end);
        after.skip_space();
        // A game that replays many moves before it breaks is a game with a damage of its own, not
        // text that only one reading explains; prose read as moves breaks within a move or two.
        const bool damaged_late =
            before.errors() == 0 && builder_.main_plies_at_first_error() - before.main_plies() >= OWN_DAMAGE_PLIES;
        return {builder_.errors() == before.errors() || damaged_late, plies, after.pos,
                repeated_tag_ || (!r_.result_offset && opens_tag_pair(text_, after.pos))};
    }
    static constexpr int OWN_DAMAGE_PLIES = 20;

    // The comment `t` reached a line that opens a tag pair. As a quote it runs to its "}", the
    // first one after it wherever that stands. Left open, it ends before that line and reading
    // goes on there: in movetext (or at a second Event tag) the next game begins, among tags the
    // tags go on. Each reading is replayed (see quote_end); a line already broken before the
    // comment cannot go on after it: left open.
    void decide_comment(Token& t) {
        const std::optional<std::uint64_t> close = builder_.line_broken() ? std::nullopt : quote_end(t);
        if (close) {
            t.value = lx_.read_comment_body(t.body, *close);
            lx_.pos = *close + 1;
        } else {
            t.value = lx_.read_comment_body(t.body, t.tag_line);
            t.unterminated = true;
            lx_.pos = t.tag_line;
        }
    }

    // Where the comment `t` ends as a quote; nullopt when it was left open (no "}" follows it, or
    // the left-open reading makes more sense as chess). The quote is replayed from its "}" to the
    // game's end, the left-open reading past that "}" (left_open_reading). A reading that replays
    // without an error wins over one that does not; then one whose game ends as a game does
    // where the readings meet; then the one with more plies; a tie keeps the quote, as PGN reads
    // it.
    std::optional<std::uint64_t> quote_end(const Token& t) const {
        const std::uint64_t close = first_brace(text_, t.tag_line, *braces_);
        if (close >= text_.size()) return std::nullopt;
        Reading open = left_open_reading(t, close);
        GameParser quote = trial_at(close + 1);
        quote.lx_.braces = braces_;
        quote.run();
        Reading quoted = quote.reading_since(builder_, false);
        // Where the readings meet, a game should end as one does: the quoting game, and the game
        // in which the left-open reading reads the "}".
        const bool quote_misshapen = quoted.misshapen, open_misshapen = open.end > close && open.misshapen;
        // Both readings are weighed over the same text: the games after the quoting one that the
        // left-open reading read too (unless the quote stopped short of its game's end).
        if (!quote.stopped_at_comment_) quoted = read_on(quoted, open.end - 1, close);
        if (quoted.clean != open.clean) return quoted.clean ? std::optional(close) : std::nullopt;
        if (quote_misshapen != open_misshapen) return open_misshapen ? std::optional(close) : std::nullopt;
        return quoted.plies >= open.plies ? std::optional(close) : std::nullopt;
    }

    // The comment `t` read as left open, game after game to the end of the one in which the
    // quote's "}" at `close` falls, or to the end of its first game with an error (one that
    // broke late has a damage of its own, and the reading goes on). On the way a "{" runs to that
    // "}" (the first one after it); where the "}" stands says whether this reading can explain
    // it (ends_at_quote_close). Its plies are the main-line plies of every game it reads.
    Reading left_open_reading(const Token& t, std::uint64_t close) const {
        const bool next_game = movetext_ || (seen_event_ && opens_event_tag(t.tag_line));
        GameParser game = next_game ? trial_from(t.tag_line, close) : trial_at(t.tag_line, close);
        game.run();
        return read_on(game.reading_since(next_game ? GameBuilder(nullptr, true) : builder_, true), close, close);
    }

    // `reading` read on, game after game, while it replays cleanly and its games end no later
    // than `bound`; each game adds its main-line plies. The quote's "}" stands at `close`.
    Reading read_on(Reading reading, std::uint64_t bound, std::uint64_t close) const {
        while (reading.clean && reading.end <= bound) {
            GameParser game = trial_from(reading.end, close);
            game.run();
            const Reading read = game.reading_since(GameBuilder(nullptr, true), true);
            if (read.end <= reading.end) break;
            reading = {read.clean, reading.plies + read.plies, read.end, read.misshapen};
        }
        return reading;
    }

    // The tag pair on the line from `line` is an Event tag.
    bool opens_event_tag(std::uint64_t line) const {
        Lexer lx(text_, line);
        const Token t = lx.next();
        return t.type == Tok::Tag && t.text == "Event";
    }

    std::string_view text_;
    Lexer lx_;
    Build build_;
    GameBuilder builder_;
    std::vector<TagSpan>* spans_;
    BraceSearch* braces_;
    Headers headers_;
    std::vector<EarlyComment> early_;
    std::vector<std::string> tag_errors_;
    ParseResult r_;
    bool started_ = false, seen_tag_ = false, seen_event_ = false, movetext_ = false;
    bool substantive_ = false, first_word_ = true;
    int depth_ = 0;
    bool trial_ = false;
    bool needs_replay_ = false;
    bool past_quote_close_ = false;
    bool repeated_tag_ = false;
    bool stopped_at_comment_ = false;
};

// The next game from `pos`; stray text between games that holds no tag, move or result is
// passed over. `spans`, when given, gets the game's tag pairs.
ParseResult parse_one(std::string_view text, std::uint64_t pos, BraceSearch& braces, Headers& headers, Game* game,
                      std::vector<TagSpan>* spans = nullptr) {
    bool game_touched = false; // a fresh Game costs a board set-up; make one only after a try
    for (;;) {
        ParseResult r;
        for (Build build = game ? Build::Tree : Build::Tags;;) {
            if (game && game_touched) *game = Game();
            game_touched = true;
            if (spans) spans->clear();
            GameParser parser(text, pos, build, game, spans, braces);
            r = parser.run();
            if (parser.needs_replay()) {
                build = Build::Moves;
                continue;
            }
            headers = parser.take_headers();
            break;
        }
        if (r.found) return r;
        if (r.end <= pos) return ParseResult{};
        pos = r.end;
    }
}

} // namespace

std::optional<Headers> Reader::read_headers() {
    Headers h;
    ParseResult r = parse_one(text_, pos_, braces_, h, nullptr);
    if (!r.found) {
        pos_ = text_.size();
        return std::nullopt;
    }
    game_offset_ = r.offset;
    pos_ = r.end;
    return h;
}

std::optional<Game> Reader::read_game() {
    Game g;
    Headers h;
    ParseResult r = parse_one(text_, pos_, braces_, h, &g);
    if (!r.found) {
        pos_ = text_.size();
        return std::nullopt;
    }
    g.headers = std::move(h);
    game_offset_ = r.offset;
    pos_ = r.end;
    return g;
}

bool Reader::skip_game() { return read_headers().has_value(); }

std::vector<IndexEntry> scan(std::string_view text) {
    Reader reader{std::string(text)};
    std::vector<IndexEntry> out;
    while (auto h = reader.read_headers()) out.push_back({reader.game_offset(), std::move(*h)});
    return out;
}

std::optional<std::vector<IndexEntry>> scan_file(const std::string& path, std::string* error) {
    auto reader = Reader::open_file(path, error);
    if (!reader) return std::nullopt;
    std::vector<IndexEntry> out;
    while (auto h = reader->read_headers()) out.push_back({reader->game_offset(), std::move(*h)});
    return out;
}

std::optional<GameLayout> game_layout(std::string_view text) {
    Headers headers;
    GameLayout layout;
    const std::uint64_t start = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    BraceSearch braces;
    const ParseResult r = parse_one(text, start, braces, headers, nullptr, &layout.tags);
    if (!r.found) return std::nullopt;
    layout.offset = r.offset;
    layout.result = r.result_offset;
    layout.result_text = std::string(r.result_text);
    return layout;
}

std::optional<Game> read_game(std::string_view text) { return Reader{std::string(text)}.read_game(); }

std::vector<Game> read_games(std::string_view text) {
    Reader reader{std::string(text)};
    std::vector<Game> out;
    while (auto g = reader.read_game()) out.push_back(std::move(*g));
    return out;
}

} // namespace chess::pgn
