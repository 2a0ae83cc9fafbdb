/*
 * Turns games read from PGN into text the reader's tests can compare, and checks that pgn::write
 * and pgn::read_games agree. outline joins a game's Event, its tags outside the roster, the main
 * line from line_san and its errors. round_trip_difference writes a game, reads the text back and
 * compares tags, errors and start position. It then walks both move trees in step, comparing
 * comments through comment_words and naming places with where, and returns the first difference
 * with the written text.
 */
#include "pgn_checks.h"

#include "chesslib/pgn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <utility>

namespace pgn_checks {

using chess::Game;
using chess::GameNode;

// Binary mode keeps CR bytes as they are. The failure is an EXPECT because gtest's ASSERT needs a
// function returning void, and an unreadable file gives an empty string.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "cannot read " << path;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string line_san(const GameNode* node) {
    std::string out;
    for (const GameNode* n = node; n; n = n->next()) {
        // The root carries no move, so passing the game itself starts the line at its first move.
        if (!n->parent()) continue;
        out += (out.empty() ? "" : " ") + n->san();
    }
    return out;
}

std::string outline(const Game& game) {
    std::string out = game.headers.value("Event");
    std::string extra;
    const auto& roster = chess::Headers::roster();
    // Tags outside the roster are kept in the order items gives them.
    for (const auto& [name, value] : game.headers.items())
        if (std::find(roster.begin(), roster.end(), name) == roster.end())
            extra += (extra.empty() ? "" : ", ") + name + " \"" + value + "\"";
    if (!extra.empty()) out += " (" + extra + ")";
    out += ": " + line_san(&game);
    std::string errors;
    for (const std::string& e : game.errors) errors += (errors.empty() ? "" : "; ") + e;
    if (!errors.empty()) out += " [" + errors + "]";
    return out;
}

std::vector<std::string> outlines(const std::vector<Game>& games) {
    std::vector<std::string> out;
    for (const Game& g : games) out.push_back(outline(g));
    return out;
}

// For example, " a\n\n b}" becomes "a b": white space before the first word and after the last is
// dropped, a run between words gives one space, and every "}" is removed wherever it stands.
std::string comment_words(const std::string& text) {
    std::string out;
    bool space = false;
    for (char c : text) {
        if (c == '}') continue;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

namespace {

std::vector<std::pair<std::string, std::string>> sorted_tags(const chess::Headers& h) {
    auto items = h.items();
    // Sorted so that tag order does not count, only the name and value pairs.
    std::sort(items.begin(), items.end());
    return items;
}

std::string where(const GameNode& node) {
    return node.parent() ? "after ply " + std::to_string(node.ply()) + " (" + node.san() + ")" : "at the root";
}

} // namespace

std::string round_trip_difference(const Game& game) {
    const std::string written = chess::pgn::write(game);
    const std::vector<Game> back = chess::pgn::read_games(written);
    // More or fewer than one game means the written text was split or merged on reading.
    if (back.size() != 1) return "reads back as " + std::to_string(back.size()) + " games:\n" + written;
    const Game& again = back.front();
    if (sorted_tags(again.headers) != sorted_tags(game.headers)) return "tags differ:\n" + written;
    // A start position that cannot be read stays unreadable; nothing else may go wrong.
    std::vector<std::string> expected_errors;
    if (!game.errors.empty() && game.errors.front().rfind("invalid FEN tag", 0) == 0)
        expected_errors.push_back(game.errors.front());
    if (again.errors != expected_errors)
        return "reads back with the error \"" + (again.errors.empty() ? "" : again.errors.front()) + "\":\n" + written;
    if (again.start_board().fen() != game.start_board().fen()) return "the start position differs:\n" + written;
    // Node by node, without recursion: games may be very long.
    std::vector<std::pair<const GameNode*, const GameNode*>> todo{{&game, &again}};
    // Pairs of children are pushed only after the child counts and moves match, so b's variations
    // are always indexed within range.
    while (!todo.empty()) {
        const auto [a, b] = todo.back();
        todo.pop_back();
        if (comment_words(a->comment) != comment_words(b->comment))
            return "the comment " + where(*a) + " reads back as \"" + b->comment + "\":\n" + written;
        if (comment_words(a->starting_comment) != comment_words(b->starting_comment))
            return "the starting comment " + where(*a) + " differs:\n" + written;
        if (a->nags != b->nags) return "the NAGs " + where(*a) + " differ:\n" + written;
        if (a->starting_nags != b->starting_nags) return "the starting NAGs " + where(*a) + " differ:\n" + written;
        if (a->variations().size() != b->variations().size())
            return "the number of moves " + where(*a) + " differs:\n" + written;
        for (std::size_t i = 0; i < a->variations().size(); ++i) {
            const GameNode& ca = *a->variations()[i];
            const GameNode& cb = *b->variations()[i];
            if (!(ca.move() == cb.move())) return "move " + std::to_string(i) + " " + where(*a) + " differs:\n" + written;
            todo.emplace_back(&ca, &cb);
        }
    }
    return {};
}

} // namespace pgn_checks
