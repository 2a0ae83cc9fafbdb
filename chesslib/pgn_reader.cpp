/*
 * Reads PGN text held whole in memory one game at a time. pos_ marks where the next game's search
 * starts, and each read moves it to the end parse_one reports. read_headers takes parse_one's
 * tags-only path, with no Game, and read_game builds the full game; both keep the game's first
 * token in game_offset_ and share memo_ across reads. The free functions wrap a Reader over a copy
 * of the text, or call parse_one directly for one game's layout.
 */
#include "chesslib/pgn.h"

#include "chesslib/pgn_lexer.h"
#include "chesslib/pgn_parser.h"
#include "chesslib/text_utils.h"

#include <fstream>
#include <sstream>

namespace chess::pgn {

using internal::Lexer;
using internal::parse_one;
using internal::ParseResult;
using internal::Tok;

Reader::Reader(std::string text) : text_(std::move(text)) {
    // A leading UTF-8 byte order mark is skipped, so the first game's search starts after it.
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
    // Only a failed read is an error; an empty file gives a Reader that finds no game.
    if (in.bad()) {
        if (error) *error = "cannot read " + path;
        return std::nullopt;
    }
    return Reader(std::move(buffer).str());
}

void Reader::seek(std::uint64_t offset) {
    pos_ = offset > text_.size() ? text_.size() : offset;
    // An offset inside the byte order mark moves past it, as the constructor does.
    if (pos_ < 3 && text_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos_ = 3;
}

bool Reader::at_end() const {
    // The lexer's first token from pos_ decides: End means no token is left.
    Lexer lx(text_, pos_);
    return lx.next().type == Tok::End;
}

std::optional<Board> tagged_start(const Headers& headers, std::string* error) {
    const auto fen = headers.get("FEN");
    // Without a FEN tag the game starts from the default Board.
    if (!fen) return Board();
    std::string why;
    auto board = Board::from_fen(*fen, &why);
    // The reason is written only when the FEN fails to parse, and that nullopt is returned.
    if (!board && error) *error = "invalid FEN tag \"" + detail::excerpt(*fen) + "\": " + why;
    return board;
}

std::optional<Headers> Reader::read_headers() {
    Headers h;
    ParseResult r = parse_one(text_, pos_, memo_, h, nullptr);
    if (!r.found) {
        // With no game found, pos_ goes to the text's end, so later reads return nothing at once.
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
    ParseResult r = parse_one(text_, pos_, memo_, h, &g);
    if (!r.found) {
        pos_ = text_.size();
        return std::nullopt;
    }
    // The headers come back apart from the Game, which parse_one resets between tries, and are
    // joined here.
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
    internal::TextMemo memo;
    // layout.tags gets each tag pair's name, value and text span.
    const ParseResult r = parse_one(text, start, memo, headers, nullptr, &layout.tags);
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
