#include "chesslib/pgn.h"

#include "chesslib/text_utils.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace chess::pgn {

using detail::normalize_newlines;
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
    bool blank_line_before = false;
    bool unterminated = false;
    bool well_formed = false; // a tag pair: [Name "value"] whole, the name a PGN symbol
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

bool is_delimiter(char c) {
    return is_space(c) || c == '{' || c == '}' || c == '(' || c == ')' || c == '[' || c == ']' || c == ';' ||
           c == '$' || c == '"';
}

struct Lexer {
    Lexer(std::string_view t, std::uint64_t p) : text(t), pos(p) {}
    std::string_view text;
    std::uint64_t pos;
    // The suffix of the last move ("!?" of "e4!?"), handed out as the next token.
    std::uint64_t pending_offset = 0;
    std::string_view pending_suffix;

    bool at_line_start(std::uint64_t p) const { return p == 0 || text[p - 1] == '\n' || text[p - 1] == '\r'; }

    // Skips white space and "%" lines; tells whether an empty line was crossed.
    bool skip_space() {
        int newlines = 0;
        bool blank = false;
        while (pos < text.size()) {
            char c = text[pos];
            if (c == '\n' || (c == '\r' && (pos + 1 >= text.size() || text[pos + 1] != '\n'))) {
                if (++newlines >= 2) blank = true;
                ++pos;
            } else if (is_space(c)) {
                ++pos;
            } else if (c == '%' && at_line_start(pos)) {
                while (pos < text.size() && text[pos] != '\n' && text[pos] != '\r') ++pos;
            } else {
                break;
            }
        }
        return blank;
    }

    std::string read_comment_body(std::uint64_t begin, std::uint64_t end) {
        return normalize_newlines(trim(std::string_view(text).substr(begin, end - begin)));
    }

    // The "[" at `p` opens an Event tag pair that begins its line: only blanks stand before it,
    // and blanks may stand after it and between the name and its value, as the import format
    // allows. This is where a game begins inside text a "{" left open would otherwise take.
    bool opens_event_tag(std::uint64_t p) const {
        std::uint64_t before = p;
        while (before > 0 && is_blank(text[before - 1])) --before;
        if (!at_line_start(before)) return false;
        constexpr std::string_view EVENT = "Event";
        std::uint64_t at = p + 1;
        while (at < text.size() && is_blank(text[at])) ++at;
        if (text.substr(at, EVENT.size()) != EVENT) return false;
        at += EVENT.size();
        while (at < text.size() && is_blank(text[at])) ++at;
        return at < text.size() && text[at] == '"';
    }

    // The line from `line` opens an Event tag pair (see opens_event_tag).
    bool is_event_line(std::uint64_t line) const {
        while (line < text.size() && is_blank(text[line])) ++line;
        return line < text.size() && text[line] == '[' && opens_event_tag(line);
    }

    // Where a "{" comment opened at `begin` ends: its "}", unless the comment reaches a line that
    // opens an Event tag and that line begins the next game (see closing_brace_of_quote). A brace
    // left open then cannot swallow the games after it; such a comment, like one the text ends
    // in, counts as unterminated.
    std::uint64_t comment_end(std::uint64_t begin, bool& unterminated) const {
        unterminated = true;
        for (auto at = text.find_first_of("}[", begin); at != std::string_view::npos;
             at = text.find_first_of("}[", at + 1)) {
            if (text[at] == '}') {
                unterminated = false;
                return at;
            }
            if (opens_event_tag(at)) {
                const std::uint64_t close = closing_brace_of_quote(at);
                unterminated = close == std::string_view::npos;
                return unterminated ? at : close;
            }
        }
        return text.size();
    }

    // The comment reached the line at `event`, which opens an Event tag. Read from there as the
    // start of a game, braces count only where the reader would count them: not inside a tag
    // pair, after a ";" or on a "%" line. That line begins the next game, and npos comes back,
    // when no "}" comes before the next "{" (comments do not nest, so that one belongs to the
    // game the line begins) or the end of the text; or when a whole game (tags, then movetext,
    // with a result or not) and another Event tag line come before the "}". Otherwise the comment
    // quotes the line, as a header or a game the "}" closes, and that "}" comes back. The
    // look-ahead stops at the first counted brace or at the game after next, and the reader
    // takes the text it passed as the next game, so however many braces a file leaves open each
    // byte is looked at ahead at most once.
    std::uint64_t closing_brace_of_quote(std::uint64_t event) const {
        bool movetext = false;
        for (std::uint64_t line = event; line < text.size();) {
            const std::uint64_t line_end = std::min<std::uint64_t>(text.find_first_of("\r\n", line), text.size());
            if (text[line] == '%' && at_line_start(line)) {
                line = line_end + 1;
                continue;
            }
            if (movetext && is_event_line(line)) break;
            for (std::uint64_t at = line; at < line_end;) {
                const char c = text[at];
                if (c == '{') return std::string_view::npos;
                if (c == '}') return at;
                if (c == '[') {
                    at = tag_end(text, at, nullptr);
                    continue;
                }
                if (c == ';') {
                    movetext = true;
                    break;
                }
                // Stray closers and quotes carry nothing, as in next().
                if (!is_space(c) && c != ']' && c != '"') movetext = true;
                ++at;
            }
            line = line_end + 1;
        }
        return std::string_view::npos;
    }

    // The tag pair whose "[" is at `p`: [Name "value"]; a broken one ends at its line's end.
    // Returns where it ends; `t`, when given, gets its name, value and form. The look-ahead
    // reads tags with it too, so that what it passes over as a tag is what next() reads as one.
    static std::uint64_t tag_end(std::string_view text, std::uint64_t p, Token* t) {
        auto line_end = [&](std::uint64_t at) { return at >= text.size() || text[at] == '\n' || text[at] == '\r'; };
        auto skip_blanks = [&](std::uint64_t at) {
            while (at < text.size() && is_blank(text[at])) ++at;
            return at;
        };
        std::uint64_t pos = skip_blanks(p + 1);
        const std::uint64_t name_begin = pos;
        while (pos < text.size() && !is_delimiter(text[pos])) ++pos;
        const std::string_view name = text.substr(name_begin, pos - name_begin);
        pos = skip_blanks(pos);
        std::string value;
        bool quoted = false;
        if (pos < text.size() && text[pos] == '"') {
            ++pos;
            while (!line_end(pos) && text[pos] != '"') {
                if (text[pos] == '\\' && pos + 1 < text.size() && (text[pos + 1] == '"' || text[pos + 1] == '\\'))
                    ++pos;
                if (t) value += text[pos];
                ++pos;
            }
            if (pos < text.size() && text[pos] == '"') {
                ++pos;
                quoted = true;
            }
        } else {
            const std::uint64_t b = pos;
            while (!line_end(pos) && text[pos] != ']') ++pos;
            if (t) value = std::string(trim(text.substr(b, pos - b)));
        }
        // Only blanks may stand between the value and the closing bracket of a whole pair.
        bool bare = true;
        while (!line_end(pos) && text[pos] != ']') {
            if (!is_blank(text[pos])) bare = false;
            ++pos;
        }
        const bool closed = pos < text.size() && text[pos] == ']';
        if (closed) ++pos;
        if (t) {
            t->text = name;
            t->value = valid_utf8(value);
            t->well_formed = quoted && bare && closed && is_symbol(name);
        }
        return pos;
    }

    static bool is_symbol(std::string_view name) {
        if (name.empty() || !std::isalnum(static_cast<unsigned char>(name[0]))) return false;
        for (char c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '+' && c != '#' && c != '=' &&
                c != ':' && c != '-')
                return false;
        return true;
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
            t.blank_line_before = skip_space() || t.blank_line_before;
            t.offset = pos;
            if (pos >= text.size()) {
                t.type = Tok::End;
                return t;
            }
            char c = text[pos];
            switch (c) {
            case '[':
                t.type = Tok::Tag;
                pos = tag_end(text, pos, &t);
                return t;
            case '{': {
                std::uint64_t begin = ++pos;
                std::uint64_t end = comment_end(begin, t.unterminated);
                t.type = Tok::Comment;
                t.value = read_comment_body(begin, end);
                pos = t.unterminated ? end : end + 1;
                return t;
            }
            case ';': {
                std::uint64_t begin = ++pos;
                while (pos < text.size() && text[pos] != '\n' && text[pos] != '\r') ++pos;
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
                ++pos; // stray closers and quotes carry nothing
                continue;
            default: break;
            }
            std::uint64_t b = pos;
            while (pos < text.size() && !is_delimiter(text[pos])) ++pos;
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
            if (i == sym.size() && i > 0) continue; // "12", "12.", "..."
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

// Builds a game from tokens; with `game` null only the tags are kept (the movetext is still
// lexed so that comments and variations cannot fool the game boundaries).
class GameBuilder {
public:
    explicit GameBuilder(Game* game) : game_(game) {}

    void start_movetext(Headers& headers) {
        if (!game_) return;
        Headers tags = headers;
        std::string why;
        std::optional<Board> start = tagged_start(headers, &why);
        if (!start) {
            game_->errors.push_back(why);
            broken_ = true;
            start = Board();
        }
        game_->setup(*start);
        game_->headers = tags; // kept verbatim, FEN text included
        boards_.push_back(game_->start_board());
        node_ = game_;
    }

    void move(std::string_view text) {
        if (!game_ || skipping()) return;
        Board& board = boards_.back();
        std::string why;
        auto m = board.parse_san(text, &why);
        if (!m) {
            game_->errors.push_back(describe(board, text, why));
            skip_from_ = depth();
            return;
        }
        GameNode* parent = node_;
        node_ = parent->add_variation(*m);
        if (!pending_starting_.empty()) {
            node_->starting_comment = std::move(pending_starting_);
            pending_starting_.clear();
        }
        at_variation_start_ = false;
        board.push_unchecked(*m);
    }

    void comment(std::string text, bool unterminated) {
        if (!game_) return;
        if (unterminated) game_->errors.push_back("unterminated comment");
        if (skipping() || text.empty()) return;
        if (at_variation_start_) append(pending_starting_, text);
        else append(node_->comment, text);
    }

    void nag(int n) {
        if (!game_ || skipping() || at_variation_start_ || node_ == game_) return;
        node_->nags.insert(n);
    }

    void open() {
        if (!game_) return;
        // Each level holds a board; past any depth real files use, nesting is only counted.
        if (too_deep_ > 0 || depth() >= MAX_NESTING) {
            if (too_deep_++ == 0) game_->errors.push_back("variations nested too deeply");
            return;
        }
        stack_.push_back(node_);
        boards_.push_back(boards_.back());
        if (skipping()) return;
        if (node_ == game_) { // a variation before any move has nothing to replace
            game_->errors.push_back("variation before the first move");
            skip_from_ = depth();
            return;
        }
        boards_.back().pop();
        node_ = node_->parent();
        at_variation_start_ = true;
        pending_starting_.clear();
    }

    void close() {
        if (!game_) return;
        if (too_deep_ > 0) {
            --too_deep_;
            return;
        }
        if (stack_.empty()) {
            game_->errors.push_back("unmatched ')'");
            return;
        }
        if (skip_from_ >= 0 && depth() <= skip_from_) skip_from_ = -1;
        node_ = stack_.back();
        stack_.pop_back();
        boards_.pop_back();
        at_variation_start_ = false;
        pending_starting_.clear();
    }

    void finish() {
        if (!game_) return;
        if (!stack_.empty()) game_->errors.push_back("unterminated variation");
    }

private:
    int depth() const { return static_cast<int>(stack_.size()); }
    bool skipping() const { return broken_ || too_deep_ > 0 || (skip_from_ >= 0 && depth() >= skip_from_); }

    static void append(std::string& to, const std::string& text) {
        if (!to.empty()) to += ' ';
        to += text;
    }

    // "12... Qxh7: illegal move"
    static std::string describe(const Board& board, std::string_view text, const std::string& why) {
        std::string number = std::to_string(board.fullmove_number()) + (board.turn() == Color::White ? "." : "...");
        return number + " " + valid_utf8(std::string(text)) + ": " + why;
    }

    Game* game_;
    GameNode* node_ = nullptr;
    std::vector<GameNode*> stack_;
    std::vector<Board> boards_;
    std::string pending_starting_;
    bool at_variation_start_ = false;
    bool broken_ = false;
    int skip_from_ = -1;
    int too_deep_ = 0;
    static constexpr int MAX_NESTING = 100;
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

// One game from `pos`: its tags, then movetext up to a result outside variations, a tag that
// follows movetext (or a blank line), or the end of the text. Stray text between games that
// holds no tag, move or result is passed over.
ParseResult parse_one(std::string_view text, std::uint64_t pos, Headers& headers, Game* game) {
    for (;;) {
        Lexer lx(text, pos);
        GameBuilder builder(game);
        ParseResult r;
        Token t = lx.next();
        if (t.type == Tok::End) return r;
        r.offset = t.offset;
        // A game needs a whole tag pair or a move; anything else is passed over. Without
        // a whole tag pair the main line's first word must be a move its start allows:
        // after an unreadable first word nothing can be replayed, and noise makes a word
        // shaped like a move now and then.
        bool seen_tag = false, movetext = false, substantive = false, first_word = true;
        int depth = 0;
        for (;; t = lx.next()) {
            if (t.type == Tok::End) {
                r.end = lx.pos;
                break;
            }
            if (t.type == Tok::Tag) {
                if (movetext || (seen_tag && t.blank_line_before)) {
                    r.end = t.offset;
                    break;
                }
                if (!t.text.empty()) headers.set(t.text, t.value);
                seen_tag = true;
                if (t.well_formed) substantive = true;
                continue;
            }
            if (!movetext) {
                movetext = true;
                builder.start_movetext(headers);
            }
            switch (t.type) {
            case Tok::Move:
                if (depth == 0 && first_word) {
                    first_word = false;
                    if (!substantive) substantive = opens_game(headers, t.text);
                }
                builder.move(t.text);
                break;
            case Tok::Comment: builder.comment(std::move(t.value), t.unterminated); break;
            case Tok::Nag: builder.nag(t.nag); break;
            case Tok::Open:
                ++depth;
                builder.open();
                break;
            case Tok::Close:
                if (depth > 0) --depth;
                builder.close();
                break;
            // A result alone is an empty game (nothing but "*"); after other words it
            // makes none of them a game.
            case Tok::Result:
                if (t.offset == r.offset) substantive = true;
                break;
            default: break;
            }
            if (t.type == Tok::Result && depth == 0) {
                r.end = lx.pos;
                r.result_offset = t.offset;
                r.result_text = t.text;
                break;
            }
        }
        if (!substantive) {
            if (r.end <= pos) return ParseResult{};
            // Nothing of the passed-over text may stick to the game that follows.
            if (game) *game = Game();
            headers = Headers();
            pos = r.end;
            continue;
        }
        if (!movetext) builder.start_movetext(headers);
        builder.finish();
        headers.fill_roster();
        r.found = true;
        return r;
    }
}

} // namespace

std::optional<Headers> Reader::read_headers() {
    Headers h;
    ParseResult r = parse_one(text_, pos_, h, nullptr);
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
    ParseResult r = parse_one(text_, pos_, h, &g);
    if (!r.found) {
        pos_ = text_.size();
        return std::nullopt;
    }
    g.headers = h;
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
    const std::uint64_t start = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    const ParseResult r = parse_one(text, start, headers, nullptr);
    if (!r.found) return std::nullopt;
    GameLayout layout;
    layout.offset = r.offset;
    layout.result = r.result_offset;
    layout.result_text = std::string(r.result_text);
    // The tag section as parse_one reads it: tags up to the first other token, or up to a
    // blank line that parts two tags.
    Lexer lx(text, r.offset);
    for (Token t = lx.next(); t.type == Tok::Tag; t = lx.next()) {
        if (t.offset > r.offset && t.blank_line_before) break;
        if (!t.text.empty()) layout.tags.push_back({std::string(t.text), std::move(t.value), t.offset, lx.pos});
    }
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
