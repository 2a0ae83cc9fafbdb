#include "chesslib/pgn.h"

#include "chesslib/text_utils.h"

#include <algorithm>
#include <iterator>
#include <set>

namespace chess::pgn {

std::string escape_tag_value(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        if (c == '\\' || c == '"') out += '\\';
        // A line break would end the tag line early.
        out += (c == '\n' || c == '\r') ? ' ' : c;
    }
    return out;
}

namespace {

// Gathers movetext tokens and wraps them into lines.
class Movetext {
public:
    explicit Movetext(int columns) : columns_(columns) {}

    void token(const std::string& t) {
        if (t.empty()) return;
        if (line_ > 0) {
            if (columns_ > 0 && line_ + 1 + static_cast<int>(t.size()) > columns_) {
                out_ += '\n';
                line_ = 0;
            } else {
                out_ += ' ';
                ++line_;
            }
        }
        out_ += t;
        auto nl = t.rfind('\n');
        line_ = nl == std::string::npos ? line_ + static_cast<int>(t.size()) : static_cast<int>(t.size() - nl - 1);
    }

    std::string take() { return std::move(out_); }

private:
    int columns_;
    int line_ = 0;
    std::string out_;
};

class TreeWriter {
public:
    TreeWriter(const WriteOptions& o, Movetext& text) : opt_(o), text_(text) {}

    // Writes a comment; false when nothing of it is left to write. A "}" cannot stand inside a
    // comment, and a line break before a "[" is written as a space: a comment line that opens a
    // tag (a quoted header) could read back as the start of a game.
    bool comment(const std::string& c) {
        if (!opt_.comments || c.empty()) return false;
        std::string text;
        std::copy_if(c.begin(), c.end(), std::back_inserter(text), [](char ch) { return ch != '}'; });
        std::string body;
        for (std::size_t i = 0; i < text.size();) {
            if (text[i] != '\n' && text[i] != '\r') {
                body += text[i++];
                continue;
            }
            // The line breaks and blanks from here on, the breaks as spaces before a "[".
            std::size_t end = i;
            while (end < text.size()) {
                if (text[end] == '\n' || text[end] == '\r') ++end;
                else if (const std::size_t w = detail::line_blank_width(text, end)) end += w;
                else break;
            }
            const bool before_tag = end < text.size() && text[end] == '[';
            for (; i < end; ++i) body += before_tag && (text[i] == '\n' || text[i] == '\r') ? ' ' : text[i];
        }
        // Trimmed as the reader trims, so that what is written reads back the same.
        std::string_view kept = detail::trim(body);
        if (kept.empty()) return false;
        text_.token("{ " + std::string(kept) + " }");
        return true;
    }

    // Writes NAGs; false when none is written.
    bool nags(const std::set<int>& nags) {
        if (!opt_.nags || nags.empty()) return false;
        for (int n : nags) text_.token("$" + std::to_string(n));
        return true;
    }

    // Writes `node`'s move (with its comments and NAGs) from `board`, the position before it.
    // True when a comment follows the move.
    bool move(const GameNode& node, const Board& board, bool force_number) {
        if (comment(node.starting_comment)) force_number = true;
        if (nags(node.starting_nags)) force_number = true;
        if (board.turn() == Color::White) text_.token(std::to_string(board.fullmove_number()) + ".");
        else if (force_number) text_.token(std::to_string(board.fullmove_number()) + "...");
        text_.token(board.san(node.move()));
        nags(node.nags);
        return comment(node.comment);
    }

    // Writes the continuation of `parent` (whose position is `board`) with its side lines.
    void line(const GameNode& parent, Board board, bool force_number) {
        const GameNode* node = &parent;
        while (node->next()) {
            const auto& children = node->variations();
            const GameNode& main = *children.front();
            if (!playable(board, main.move())) return;
            const bool commented = move(main, board, force_number);
            bool had_sidelines = false;
            if (opt_.variations) {
                for (std::size_t i = 1; i < children.size(); ++i) {
                    const GameNode& side = *children[i];
                    if (!playable(board, side.move())) continue;
                    text_.token("(");
                    const bool side_commented = move(side, board, true);
                    Board after = board;
                    after.push_unchecked(side.move());
                    line(side, after, side_commented || (opt_.nags && !side.nags.empty()));
                    text_.token(")");
                    had_sidelines = true;
                }
            }
            force_number = had_sidelines || commented;
            board.push_unchecked(main.move());
            node = &main;
        }
    }

private:
    // A hand-built tree may hold a move that does not fit; the line stops there.
    static bool playable(const Board& b, const Move& m) { return m.is_null() || b.is_legal(m); }

    const WriteOptions& opt_;
    Movetext& text_;
};

} // namespace

std::string write(const Game& game, const WriteOptions& options) {
    std::string out;
    if (options.headers) {
        auto tag = [&](const std::string& name, const std::string& value) {
            out += '[' + name + " \"" + escape_tag_value(value) + "\"]\n";
        };
        Headers roster_defaults;
        roster_defaults.fill_roster();
        for (const auto& name : Headers::roster())
            tag(name, game.headers.value(name, roster_defaults.value(name)));
        for (const auto& [name, value] : game.headers.items()) {
            bool in_roster = false;
            for (const auto& r : Headers::roster()) in_roster |= r == name;
            if (!in_roster) tag(name, value);
        }
        // The moves only make sense from the game's start: name it even if the tags do not.
        std::string start = game.start_board().fen();
        if (start != STARTING_FEN && !game.headers.contains("FEN")) {
            if (!game.headers.contains("SetUp")) tag("SetUp", "1");
            tag("FEN", start);
        }
        out += '\n';
    }
    Movetext text(options.columns);
    TreeWriter writer(options, text);
    writer.comment(game.comment);
    writer.nags(game.nags);
    writer.line(game, game.start_board(), true);
    // The movetext ends in a result token; a Result tag holding anything else cannot stand there.
    std::string result = game.headers.value("Result", "*");
    if (!is_result_token(result)) result = "*";
    text.token(result);
    out += text.take();
    out += '\n';
    return out;
}

} // namespace chess::pgn
