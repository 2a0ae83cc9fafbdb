#include "chesslib/pgn_skipped_text.h"

#include <array>
#include <cctype>

namespace chess::pgn {

namespace {

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The reader's errors after which it reads on with nothing skipped, by their first words.
constexpr std::array<std::string_view, 9> LOSSLESS = {
    "tag line damaged",      "tag pair cut short", "comment tail among tags", "result tag ",
    "unterminated comment",  "unmatched '('",      "unmatched ')'",           "unterminated variation",
    "tag pair without a name",
};

// "12... Qxh7: illegal move": a move number and its dots, a blank, the move's text and why it failed.
bool is_move_error(std::string_view error) {
    std::size_t digits = 0;
    while (digits < error.size() && std::isdigit(static_cast<unsigned char>(error[digits]))) ++digits;
    if (digits == 0) return false;
    error.remove_prefix(digits);
    if (!starts_with(error, ". ") && !starts_with(error, "... ")) return false;
    return error.find(": ") != std::string_view::npos;
}

} // namespace

std::optional<std::string> skipped_after(std::string_view error) {
    for (std::string_view lossless : LOSSLESS)
        if (starts_with(error, lossless)) return std::nullopt;
    if (is_move_error(error)) return "the rest of that line of play";
    if (error == "variation before the first move") return "that variation";
    if (error == "variations nested too deeply") return "the variations nested deeper";
    if (starts_with(error, "invalid FEN tag")) return "all of its moves";
    return "the text after it";
}

std::optional<SkippedText> first_skipped_text(const Game& game) {
    for (const std::string& error : game.errors)
        if (std::optional<std::string> skipped = skipped_after(error)) return SkippedText{error, std::move(*skipped)};
    return std::nullopt;
}

} // namespace chess::pgn
