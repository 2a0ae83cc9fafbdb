// The PGN reader on real games: slices of the shipped corpus with one game damaged and the
// kinds of text that used to take other games along, files with several damages at once, sound
// files whose comments quote tag lines, games written as other programs write them (moves in
// coordinates, glyphs glued to moves), games as web pages and newsletters give them (with or
// without tags, among paragraphs of prose that speak of moves and results), and read-write-read
// round trips over every PGN file in the repository.
#include "chesslib/pgn.h"
#include "pgn_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>

namespace {

using chess::Game;
using pgn_checks::read_file;

const std::string& corpus() {
    static const std::string text =
        read_file(std::string(MAROVANT_SOURCE_DIR) + "/chess_gui/data/corpus/historical_masters.pgn");
    return text;
}

// Each corpus game's text, its trailing white space cut to one blank line.
const std::vector<std::string>& corpus_games() {
    static const std::vector<std::string> games = [] {
        const std::string& text = corpus();
        const auto index = chess::pgn::scan(text);
        std::vector<std::string> out;
        for (std::size_t i = 0; i < index.size(); ++i) {
            const std::uint64_t end = i + 1 < index.size() ? index[i + 1].offset : text.size();
            std::string game = text.substr(index[i].offset, end - index[i].offset);
            game.erase(game.find_last_not_of(" \t\r\n") + 1);
            out.push_back(game + "\n\n");
        }
        return out;
    }();
    return games;
}

// Where a game's movetext starts: at the first line after its first that is neither blank nor a
// tag line, so that a blank line among the tags does not count as the tags' end.
std::size_t movetext_start(const std::string& game) {
    std::size_t line = game.find('\n') + 1;
    while (line < game.size() && (game[line] == '\n' || game[line] == '[')) {
        const std::size_t end = game.find('\n', line);
        if (end == std::string::npos) return game.size();
        line = end + 1;
    }
    return line;
}

// Where the result token, the movetext's last word, begins.
std::size_t result_token_at(const std::string& game) {
    return game.find_last_of(" \n", game.find_last_not_of(" \t\r\n")) + 1;
}

// The movetext's last word when it is a result token, the game's termination marker; else empty.
std::string marker_of(const std::string& game) {
    const std::size_t at = result_token_at(game), end = game.find_last_not_of(" \t\r\n") + 1;
    const std::string word = game.substr(at, end - at);
    return chess::pgn::is_result_token(word) ? word : "";
}

// How a sound game's tags are written: all of them, all but the Result tag, or none (its movetext
// and marker alone, as the import format allows). Where no tag gives the result, the marker does.
enum class TagsWritten { all, no_result, none };

// Mostly all; one game in ten without its Result tag, one in ten without tags.
TagsWritten random_tags_written(std::mt19937& rng) {
    const unsigned r = rng() % 10;
    return r == 0 ? TagsWritten::none : r == 1 ? TagsWritten::no_result : TagsWritten::all;
}

std::string with_tags_written(std::string game, TagsWritten tags) {
    const std::size_t moves = movetext_start(game);
    if (tags == TagsWritten::none) return game.substr(moves);
    const std::size_t line = game.find("\n[Result \"") + 1;
    if (tags == TagsWritten::all || line == 0 || line >= moves) return game;
    return game.erase(line, game.find('\n', line) + 1 - line);
}

// Where the reader begins a game's text: at its first tag, and in a game without tags at its
// first move's number (a stray "}" before it is no part of the game).
std::size_t where_reading_begins(const std::string& game) {
    const std::size_t first = game.find_first_not_of(" \t\f\r\n");
    return game[first] == '}' ? game.find_first_not_of(" }", first) : first;
}

// The offsets in the movetext, before the result, that hold `c` (a space or a line break between
// tokens; in a corpus game, which holds no comments, one between moves), in order.
std::vector<std::size_t> offsets_in_movetext(const std::string& game, char c) {
    const std::size_t result = result_token_at(game) - 1;
    std::vector<std::size_t> at;
    for (std::size_t i = movetext_start(game); i < result; ++i)
        if (game[i] == c) at.push_back(i);
    return at;
}

// One of them at random; npos when there is none.
std::size_t random_in_movetext(const std::string& game, char c, std::mt19937& rng) {
    const std::vector<std::size_t> at = offsets_in_movetext(game, c);
    return at.empty() ? std::string::npos : at[rng() % at.size()];
}

// Text put into a game at an offset of its corpus text, `erase` bytes from there replaced.
struct Edit {
    std::size_t at = 0, erase = 0;
    std::string text;
};

std::string edited(std::string game, std::vector<Edit> edits) {
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at > b.at; });
    for (const Edit& e : edits) game.replace(e.at, e.erase, e.text);
    return game;
}

// A random offset of a space before a move number after the first: a place among the moves.
std::size_t random_before_move_number(const std::string& game, std::mt19937& rng) {
    std::vector<std::size_t> at;
    for (std::size_t i = movetext_start(game); i + 1 < game.size(); ++i)
        if (game[i] == ' ' && std::isdigit(static_cast<unsigned char>(game[i + 1]))) at.push_back(i);
    return at.empty() ? std::string::npos : at[rng() % at.size()];
}

// A random offset inside a tag line after the first, between its "[" and its line's end.
std::size_t random_in_later_tag(const std::string& game, std::mt19937& rng) {
    const std::size_t begin = game.find('\n') + 1, end = movetext_start(game) - 2;
    if (begin >= end) return std::string::npos;
    std::size_t at = begin + rng() % (end - begin);
    while (game[at] == '[' || game[at] == '\n') ++at;
    return at < end ? at : std::string::npos;
}

// Comments that quote a tag line and read to their "}", as PGN says.
const std::vector<std::string>& sound_quotes() {
    static const std::vector<std::string> quotes = {
        " {the header read:\n[Event \"Quoted\"]\n[Annotator \":-}\"]\n}",
        " {the header read:\n[Event \"Quoted\"]\n[Annotator \":-}\"]\n} {and a { brace}",
        " { quoting\n[Event \"Q\"]\nWhite was better; a draw }",
        " { quoting\n[Event \"Q\"]\n% of the games were won }",
        " { quoting\n[Event \"Q}\"]",
        " { quoting\n[Event \"Q\"]\nsee [1 }",
        " { quoting\n  [Event \"Q\"]\n  and a { brace }",
        " { quoting two headers:\n[Event \"Q1\"]\n[Site \"X\"]\n[Event \"Q2\"]\n[Site \"Y\"]\nboth from 1950. }",
        " { in\n[Event \"Q\"]\nWhite played 1. e4 and won 1-0 in 20 moves. }",
        " { in\n[Event \"Q\"]\nthey agreed 1/2-1/2 after 1. d4 }",
        " { in\n[Event \"Q\"]\nleft at * unfinished }",
        " { the game went:\n[Event \"Q\"]\n[White \"X\"]\n[Black \"Y\"]\n\n1. e4 c5 2. Nf3 1-0\nand so on. }",
        " { two games:\n[Event \"Q1\"]\n[White \"X\"]\n\n1. e4 e5 1-0\n\n[Event \"Q2\"]\n[White \"Y\"]\n\n1. d4 d5 0-1\n}",
    };
    return quotes;
}

// A comment quoting a whole game, to stand right before a game's result.
const char* const quote_before_result = " { the game it recalls:\n[Event \"Old\"]\n[White \"X\"]\n\n1. e4 e5 2. Nf3 *\n}";

// Side lines that each repeat a move of the game and hold `quote`, to stand after that move, in
// the order of the moves.
std::vector<Edit> variations_after_moves(const std::string& game, const std::string& quote) {
    std::vector<Edit> places;
    std::string number; // "12." before White's move, "12..." before Black's
    bool white = false;
    std::size_t at = movetext_start(game);
    while (true) {
        const std::size_t begin = game.find_first_not_of(" \t\r\n", at);
        if (begin == std::string::npos) break;
        at = std::min(game.find_first_of(" \t\r\n", begin), game.size());
        const std::string word = game.substr(begin, at - begin);
        if (word.back() == '.') {
            number = word;
            white = word.find("...") == std::string::npos;
        } else if (!number.empty() && !chess::pgn::is_result_token(word)) {
            const std::string prefix = white ? number : number.substr(0, number.find('.')) + "...";
            places.push_back({at, 0, " (" + prefix + " " + word + quote + ")"});
            white = false;
            number = number.substr(0, number.find('.')) + "...";
        }
    }
    return places;
}

// One of them at random (at npos when the game has no move).
Edit variation_after_a_move(const std::string& game, const std::string& quote, std::mt19937& rng) {
    const std::vector<Edit> places = variations_after_moves(game, quote);
    return places.empty() ? Edit{std::string::npos, 0, ""} : places[rng() % places.size()];
}

// What collections hold and the reader must read as part of a game, put into a corpus game's
// text: a comment quoting a header (when `may_quote`), right before the result, in a side line or
// among the moves; a "[%clk]" mark or text in brackets among the moves; a blank line among the tags.
void add_sound_extras(const std::string& game, bool may_quote, std::vector<Edit>& edits, std::mt19937& rng) {
    const std::size_t second_line = game.find('\n') + 1;
    if (may_quote && rng() % 3 == 0) {
        const std::string& quote = sound_quotes()[rng() % sound_quotes().size()];
        const int where = static_cast<int>(rng() % 4);
        const Edit side = where == 1 ? variation_after_a_move(game, quote, rng) : Edit{std::string::npos, 0, ""};
        if (where == 0) {
            edits.push_back({result_token_at(game) - 1, 0, quote_before_result});
        } else if (side.at != std::string::npos) {
            edits.push_back(side);
        } else if (const std::size_t at = random_in_movetext(game, ' ', rng); at != std::string::npos) {
            edits.push_back({at, 0, quote});
        }
    }
    if (rng() % 6 == 0)
        if (const std::size_t at = random_before_move_number(game, rng); at != std::string::npos)
            edits.push_back({at, 0, rng() % 2 ? " [%clk 0:01:00]" : " [sic]"});
    if (rng() % 6 == 0)
        if (const std::size_t at = game.find('\n', second_line); at + 2 < movetext_start(game))
            edits.push_back({at, 0, "\n"});
}

// What may stand between two games of a collection: mostly nothing, else a BOM or a form feed.
std::string random_seam(std::mt19937& rng) {
    return std::vector<std::string>{"", "", "", "", "\xEF\xBB\xBF", "\f"}[rng() % 6];
}

// Line ends as an editor or a transfer may convert them once more: mostly left as LF.
std::string random_line_end(std::mt19937& rng) {
    return std::vector<std::string>{"\n", "\n", "\n", "\r\n", "\r\r\n", "\n\r"}[rng() % 6];
}

std::string with_line_ends(const std::string& text, const std::string& line_end) {
    if (line_end == "\n") return text;
    std::string out;
    for (char c : text) out += c == '\n' ? line_end : std::string(1, c);
    return out;
}

// A file made of corpus games, once as sound PGN and once with one game damaged: a "{" left
// open, or its text cut inside a tag line and the next game joined to it. The sound text carries
// what collections hold and the reader must not take for a game's end: a "}" in the next game's
// tags, after a ";" or on a "%" line, or among its moves; games without a result or with text
// after it; Event lines with blanks; BOMs and form feeds before a game; blank lines among tags;
// text in brackets among the moves; comments that quote a header, also right before the result or
// in a side line; games without a Result tag or without tags; CR LF, CR CR LF or LF CR line
// ends. A brace left open may have a stray "}" further on, in the damaged text alone (see
// add_stray_brace).
struct DamagedSlice {
    std::string sound, damaged;
    std::size_t damaged_game = 0;
    bool cut = false;           // the damage: a tag cut short (else a brace left open)
    std::string damaged_prefix; // the damaged game's text up to the damage
    std::vector<std::vector<chess::Move>> moves; // each game's main line in the corpus
    std::vector<std::size_t> damaged_starts;     // where each game begins in the damaged text
    std::vector<TagsWritten> tags;               // how each game's tags are written
    std::vector<std::string> markers;            // each game's termination marker, empty for none
    std::vector<std::string> openings;           // each game's text from where reading begins to its line's end
};

// A stray "}" in a game after the damaged one, or between games after it: on a line of its own,
// at the end of the file, at the start of a line among a game's tags, on a ";" line, after a
// game's result on its line, or after text on a line of its own (the tail of a comment whose start
// was cut off).
void add_stray_brace(DamagedSlice& slice, std::mt19937& rng) {
    const std::size_t n = slice.damaged_starts.size();
    if (slice.cut || slice.damaged_game + 1 >= n) return;
    // A game after the damaged one: the stray goes before it, among its tags or after its result.
    const std::size_t game = slice.damaged_game + 1 + rng() % (n - slice.damaged_game - 1);
    const std::size_t begin = slice.damaged_starts[game];
    const std::size_t end = game + 1 < n ? slice.damaged_starts[game + 1] : slice.damaged.size();
    std::string& text = slice.damaged;
    // After a game without a result, a ";" comment or words belong to its moves.
    const std::string game_text = text.substr(begin, end - begin);
    const std::size_t last = begin + game_text.find_last_not_of(" \t\r\n") + 1;
    const std::size_t word = begin + result_token_at(game_text);
    const bool after_result = chess::pgn::is_result_token(text.substr(word, last - word));
    unsigned shape = rng() % 6;
    // A game without tags begins only where its first move reads (see make_slice): no junk line
    // goes before it, and a stray meant for its tags goes after its result.
    const bool junk_line = shape == 0 || shape == 3 || shape == 5;
    if ((junk_line && game + 1 < n && slice.tags[game + 1] == TagsWritten::none) ||
        (shape == 2 && slice.tags[game] == TagsWritten::none))
        shape = 4;
    switch (after_result || shape < 3 ? shape : 0) {
    case 0: text.insert(end, "}\n\n"); break;
    case 1: text += "}\n"; break;
    case 2: text.insert(text.find('\n', begin) + 1, "}\n"); break;
    case 3: text.insert(end, "; a note }\n\n"); break;
    case 4: text.insert(last, " }"); break;
    default: text.insert(end, "rest of the note }\n\n"); break;
    }
}

DamagedSlice make_slice(std::mt19937& rng) {
    const auto& all = corpus_games();
    const std::size_t n = 2 + rng() % 9;
    const std::size_t first = rng() % (all.size() - n);
    const std::size_t k = rng() % n;
    const int kind = static_cast<int>(rng() % 3);
    DamagedSlice slice;
    slice.damaged_game = k;
    slice.cut = rng() % 4 == 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::string& game = all[first + i];
        slice.moves.push_back(chess::pgn::read_game(game)->mainline_moves());
        const std::size_t second_line = game.find('\n') + 1;
        std::vector<Edit> edits;
        if (i > k && kind == 0 && i == k + 1) {
            const int where = static_cast<int>(rng() % 3);
            const std::size_t line_break = random_in_movetext(game, '\n', rng);
            if (where == 0 || line_break == std::string::npos) edits.push_back({second_line, 0, "[Annotator \"smile :-}\"]\n"});
            else if (where == 1) edits.push_back({line_break, 0, " ; a } here"});
            else edits.push_back({line_break + 1, 0, "%a } here\n"});
        } else if (i > k && kind == 1) {
            const std::size_t end = game.find_last_not_of(" \t\r\n") + 1;
            const std::size_t word = result_token_at(game);
            edits.push_back(rng() % 2 ? Edit{word, end - word, ""} : Edit{end, 0, " ; end"});
            if (i + 1 == n) edits.push_back({second_line, 0, "[Annotator \"smile :-}\"]\n"});
        } else if (i > k && kind == 2) {
            static const char* const events[] = {"  [Event ", "[Event  ", "[ Event ", "\t[ Event\t"};
            edits.push_back({0, 7, events[rng() % 4]});
        }
        if (i > k && rng() % 6 == 0)
            if (const std::size_t at = random_in_movetext(game, ' ', rng); at != std::string::npos)
                edits.push_back({at, 0, " }"});
        const bool tags_edited =
            std::any_of(edits.begin(), edits.end(), [&](const Edit& e) { return e.at < movetext_start(game); });
        add_sound_extras(game, i != k, edits, rng);
        const std::string seam = i == 0 ? "" : random_seam(rng);
        // A sound game that ends in its marker may leave out tags. A game without tags begins only
        // where its first move reads, so it follows a sound game that ends in its marker (after a
        // brace left open, or a game without a result, its moves read as that game's); a game
        // whose tags hold this slice's edits keeps them.
        TagsWritten tags = random_tags_written(rng);
        const bool plain_start = i != k + 1 && (i == 0 || !slice.markers.back().empty()) && !tags_edited;
        std::string game_text = edited(game, edits);
        if (i == k || marker_of(game_text).empty() || (tags == TagsWritten::none && !plain_start))
            tags = TagsWritten::all;
        game_text = with_tags_written(game_text, tags);
        const std::string text = seam + game_text;
        slice.tags.push_back(tags);
        slice.markers.push_back(marker_of(game_text));
        const std::size_t opening = where_reading_begins(game_text);
        slice.openings.push_back(game_text.substr(opening, game_text.find('\n', opening) - opening));
        slice.sound += text;
        slice.damaged_starts.push_back(slice.damaged.size());
        if (i != k) {
            slice.damaged += text;
            continue;
        }
        if (slice.cut) {
            const std::size_t at = random_in_later_tag(text, rng);
            slice.damaged_prefix = text.substr(0, at);
            slice.damaged += slice.damaged_prefix + (rng() % 2 ? "\n" : "");
            continue;
        }
        // The brace goes among the corpus game's moves; edits before it stay in its prefix.
        std::size_t at = random_in_movetext(game, ' ', rng);
        if (at == std::string::npos) at = movetext_start(game);
        std::vector<Edit> before;
        for (const Edit& e : edits)
            if (e.at + e.erase < at) before.push_back(e);
        edits.erase(std::remove_if(edits.begin(), edits.end(), [&](const Edit& e) { return e.at == at; }), edits.end());
        edits.push_back({at, 0, " {left open"});
        slice.damaged_prefix = seam + edited(game.substr(0, at), before);
        slice.damaged += seam + edited(game, edits);
    }
    if (rng() % 3 == 0) add_stray_brace(slice, rng);
    const std::string line_end = random_line_end(rng);
    slice.sound = with_line_ends(slice.sound, line_end);
    slice.damaged = with_line_ends(slice.damaged, line_end);
    return slice;
}

// A game read from a file, with where it begins.
struct ReadGame {
    std::uint64_t offset = 0;
    Game game;
};

std::vector<ReadGame> read_with_offsets(const std::string& text) {
    chess::pgn::Reader reader(text);
    std::vector<ReadGame> out;
    while (auto g = reader.read_game()) out.push_back({reader.game_offset(), std::move(*g)});
    return out;
}

TEST(PgnCorpus, DamageTakesNoOtherGameAlong) {
    std::mt19937 rng(20261217);
    for (int file = 0; file < 400; ++file) {
        const DamagedSlice slice = make_slice(rng);
        const std::vector<Game> sound = chess::pgn::read_games(slice.sound);
        const std::vector<Game> damaged = chess::pgn::read_games(slice.damaged);
        const std::string context = "file " + std::to_string(file) + ", game " +
                                    std::to_string(slice.damaged_game + 1) + " damaged:\n" + slice.damaged;
        ASSERT_EQ(sound.size(), slice.moves.size()) << slice.sound;
        for (std::size_t i = 0; i < sound.size(); ++i) {
            ASSERT_TRUE(sound[i].errors.empty()) << sound[i].errors.front() << "\n" << slice.sound;
            ASSERT_EQ(sound[i].mainline_moves(), slice.moves[i]) << "game " << i + 1 << " of\n" << slice.sound;
            if (!slice.markers[i].empty()) {
                ASSERT_EQ(sound[i].headers.value("Result"), slice.markers[i])
                    << "game " << i + 1 << " of\n" << slice.sound;
            }
        }
        ASSERT_EQ(damaged.size(), sound.size()) << context;
        for (std::size_t i = 0; i < sound.size(); ++i) {
            EXPECT_EQ(pgn_checks::round_trip_difference(sound[i]), "") << context;
            EXPECT_EQ(pgn_checks::round_trip_difference(damaged[i]), "") << context;
            if (i != slice.damaged_game) {
                ASSERT_EQ(chess::pgn::write(damaged[i]), chess::pgn::write(sound[i])) << "game " << i + 1 << ", " << context;
                continue;
            }
            // The damaged game keeps its tags and its moves up to the damage, and says what happened.
            const Game& g = damaged[i];
            ASSERT_FALSE(g.errors.empty()) << context;
            if (slice.cut) {
                EXPECT_EQ(g.headers.value("Event"), sound[i].headers.value("Event")) << context;
                EXPECT_TRUE(g.mainline_moves().empty()) << context;
                EXPECT_EQ(g.errors.front().rfind("tag pair cut short: [", 0), 0u) << g.errors.front() << "\n" << context;
                continue;
            }
            const auto prefix = chess::pgn::read_game(slice.damaged_prefix);
            ASSERT_TRUE(prefix) << context;
            EXPECT_EQ(g.headers, sound[i].headers) << context;
            EXPECT_EQ(g.mainline_moves(), prefix->mainline_moves()) << context;
            EXPECT_EQ(g.errors, std::vector<std::string>{"unterminated comment"}) << context;
        }
        // Each game is read from where its text begins, and indexed there.
        const auto index = chess::pgn::scan(slice.damaged);
        const std::vector<ReadGame> read = read_with_offsets(slice.damaged);
        ASSERT_EQ(index.size(), sound.size()) << context;
        ASSERT_EQ(read.size(), sound.size()) << context;
        for (std::size_t i = 0; i < index.size(); ++i) {
            EXPECT_EQ(index[i].headers, damaged[i].headers) << context;
            EXPECT_EQ(index[i].offset, read[i].offset) << "game " << i + 1 << ", " << context;
            EXPECT_EQ(slice.damaged.compare(read[i].offset, slice.openings[i].size(), slice.openings[i]), 0)
                << "game " << i + 1 << " is read from @" << read[i].offset << ", " << context;
        }
    }
}

// Files with several damages at once: each damage is of one of these kinds.
enum class Damage { open_brace, stray_brace, cut_and_joined, comment_tail, open_or_stray_paren, broken_tag_line };

const std::vector<Damage>& all_damage_kinds() {
    static const std::vector<Damage> kinds = {Damage::open_brace,   Damage::stray_brace,         Damage::cut_and_joined,
                                              Damage::comment_tail, Damage::open_or_stray_paren, Damage::broken_tag_line};
    return kinds;
}

// A damage as put into a file: its kind, the game it hit or follows, and how it reads in a report.
struct AppliedDamage {
    Damage kind;
    std::size_t game = 0;
    bool in_text = false; // in the game's text, else on a line of its own after the game
    std::string shape;
};

// A file of corpus games with several damages, and each game's text in it: [starts[i], ends[i])
// from the game's first line to where the junk after it, the next game's seam or the file's end
// begins. Junk lines after a game and seams belong to no game's text.
struct MultiDamagedFile {
    std::string sound, damaged, line_end;
    std::size_t first_corpus_game = 0;
    std::vector<AppliedDamage> damages;
    std::vector<bool> touched; // a damage stands in the game's text
    std::vector<std::size_t> starts, ends;
    std::vector<std::size_t> openings;           // where reading begins each game (where_reading_begins)
    std::vector<TagsWritten> tags;               // how each untouched game's tags are written
    std::vector<std::string> markers;            // each game's termination marker
    std::vector<std::vector<chess::Move>> moves; // each game's main line in the corpus

    // A game's text and the junk lines after it, which read as part of its moves when it has no
    // result or a comment left open: what its reading would be if the file held that game alone.
    std::string text_and_junk_after(std::size_t game) const {
        const std::size_t end = game + 1 < starts.size() ? starts[game + 1] : damaged.size();
        return damaged.substr(starts[game], end - starts[game]);
    }
    bool holds(std::size_t game, Damage kind) const {
        return std::any_of(damages.begin(), damages.end(),
                           [&](const AppliedDamage& d) { return d.game == game && d.in_text && d.kind == kind; });
    }
};

// A random space among a game's moves (perhaps inside a comment or a side line it holds).
std::size_t random_space_among_moves(const std::string& game, std::mt19937& rng) {
    const std::size_t at = random_in_movetext(game, ' ', rng);
    return at == std::string::npos ? movetext_start(game) : at;
}

// The start of a random tag line of a game, its first line included when `first_too`.
std::size_t random_tag_line(const std::string& game, bool first_too, std::mt19937& rng) {
    std::vector<std::size_t> lines;
    const std::size_t end = movetext_start(game);
    for (std::size_t at = first_too ? 0 : game.find('\n') + 1; at < end; at = game.find('\n', at) + 1)
        if (game[at] == '[') lines.push_back(at);
    return lines.empty() ? std::string::npos : lines[rng() % lines.size()];
}

// Up to `count` bytes of a text before `at`, on one line, to show where a cut fell.
std::string bytes_before(const std::string& text, std::size_t at, std::size_t count) {
    std::string out = text.substr(at - std::min(at, count), std::min(at, count));
    for (std::size_t i = 0; (i = out.find('\n', i)) != std::string::npos;) out.replace(i, 1, "\\n");
    return out;
}

// Puts a damage of `kind` into `game` (as an edit of its sound text) or on a line after it (into
// `after`, the junk after each game, the last entry the file's end).
AppliedDamage put_damage(Damage kind, std::size_t index, const std::string& game, std::vector<Edit>& edits,
                         std::vector<std::string>& after, std::mt19937& rng) {
    AppliedDamage d{kind, index, true, ""};
    const auto in_moves = [&](const std::string& text) {
        edits.push_back({random_space_among_moves(game, rng), 0, text});
        d.shape = "\"" + text.substr(1) + "\" among its moves";
    };
    const auto on_a_line_after = [&](const std::string& line) {
        after[index] += line + "\n\n";
        d.in_text = false;
        d.shape = "\"" + line + "\" on a line after it";
    };
    const std::size_t end = game.find_last_not_of(" \t\r\n") + 1;
    switch (kind) {
    case Damage::open_brace: in_moves(" { left open"); break;
    case Damage::stray_brace:
        switch (rng() % 5) {
        case 0: on_a_line_after("}"); break;
        case 1: on_a_line_after("; a note }"); break;
        case 2:
            after.back() += "}\n";
            d.in_text = false;
            d.shape = "\"}\" at the file's end";
            break;
        case 3:
            edits.push_back({end, 0, " }"});
            d.shape = "\"}\" after its result";
            break;
        default: {
            const std::size_t line = random_tag_line(game, false, rng);
            const bool own_line = rng() % 2;
            edits.push_back({line, 0, own_line ? "}\n" : "}"});
            d.shape = own_line ? "\"}\" on a line among its tags" : "\"}\" at the start of a tag line";
        }
        }
        break;
    case Damage::cut_and_joined: {
        const std::size_t at = 1 + rng() % end;
        const bool line_break = rng() % 2;
        edits.push_back({at, std::string::npos, line_break ? "\n" : ""});
        d.shape = std::string("cut in its ") + (at < movetext_start(game) ? "tags" : "moves") + " after \"" +
                  bytes_before(game, at, 12) + "\", " + (line_break ? "a line break, " : "") + "then what follows";
        break;
    }
    case Damage::comment_tail:
        if (rng() % 2) on_a_line_after("rest of the note }");
        else in_moves(" rest of the note }");
        break;
    case Damage::open_or_stray_paren: in_moves(rng() % 2 ? " (" : " )"); break;
    case Damage::broken_tag_line: {
        const std::size_t line = random_tag_line(game, true, rng);
        const std::size_t open = game.find('"', line), close = game.find("\"]", line);
        const std::string name = game.substr(line + 1, open - line - 2);
        if (rng() % 2 && close - open > 2) {
            edits.push_back({open + 2 + rng() % (close - open - 2), 0, "\n"});
            d.shape = "a line break in its " + name + " value";
        } else {
            edits.push_back({line, 1, ""});
            d.shape = "the \"[\" of its " + name + " line removed";
        }
    }
    }
    return d;
}

// A file of 2 to 12 consecutive corpus games with sound extras (comments, also quoting a header or
// in a side line; "[%clk]" marks; blank lines among tags; seams; untouched games without a Result
// tag or without tags) and 2 to 5 damages of `kinds`, each at a random game; its line ends
// converted once more.
MultiDamagedFile make_multi_damaged_file(const std::vector<Damage>& kinds, std::mt19937& rng) {
    const auto& all = corpus_games();
    const std::size_t n = 2 + rng() % 11;
    MultiDamagedFile file;
    file.first_corpus_game = rng() % (all.size() - n);
    std::vector<std::string> sound(n), seams(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::string& game = all[file.first_corpus_game + i];
        file.moves.push_back(chess::pgn::read_game(game)->mainline_moves());
        std::vector<Edit> edits;
        add_sound_extras(game, true, edits, rng);
        if (rng() % 3 == 0) edits.push_back({random_space_among_moves(game, rng), 0, " {a plain note}"});
        sound[i] = edited(game, edits);
        seams[i] = i == 0 ? "" : random_seam(rng);
    }
    std::vector<std::vector<Edit>> damage_edits(n);
    std::vector<std::string> after(n);
    file.touched.assign(n, false);
    for (std::size_t count = 2 + rng() % 4; count > 0; --count) {
        const Damage kind = kinds[rng() % kinds.size()];
        const std::size_t game = rng() % n;
        file.damages.push_back(put_damage(kind, game, sound[game], damage_edits[game], after, rng));
        if (file.damages.back().in_text) file.touched[game] = true;
    }
    file.line_end = random_line_end(rng);
    // Untouched games may leave out tags; one without tags only after an untouched game with no
    // junk after it, since it begins where its first move reads and a damage before it (a brace
    // left open, a cut, a note's tail) can take that move along as well as any reader could.
    file.tags.assign(n, TagsWritten::all);
    for (std::size_t i = 0; i < n; ++i) {
        const TagsWritten tags = random_tags_written(rng);
        const bool plain_start =
            i == 0 || (!file.touched[i - 1] && std::none_of(file.damages.begin(), file.damages.end(),
                                                            [&](const AppliedDamage& d) { return d.game == i - 1; }));
        if (!file.touched[i] && (tags != TagsWritten::none || plain_start)) file.tags[i] = tags;
        sound[i] = with_tags_written(sound[i], file.tags[i]);
        file.markers.push_back(marker_of(sound[i]));
    }
    for (std::size_t i = 0; i < n; ++i) {
        file.sound += with_line_ends(seams[i] + sound[i], file.line_end);
        file.damaged += with_line_ends(seams[i], file.line_end);
        file.starts.push_back(file.damaged.size());
        file.openings.push_back(file.damaged.size() + where_reading_begins(sound[i]));
        file.damaged += with_line_ends(edited(sound[i], damage_edits[i]), file.line_end);
        file.ends.push_back(file.damaged.size());
        file.damaged += with_line_ends(after[i], file.line_end);
    }
    return file;
}

// The game whose text holds `offset`; npos for junk between games, a seam or the file's end.
std::size_t game_holding(const MultiDamagedFile& file, std::uint64_t offset) {
    for (std::size_t i = 0; i < file.starts.size(); ++i)
        if (file.starts[i] <= offset && offset < file.ends[i]) return i;
    return std::string::npos;
}

// Where the first game read from a game's text begins (npos when none is).
std::uint64_t first_read_in(const std::vector<ReadGame>& read, const MultiDamagedFile& file, std::size_t game) {
    for (const ReadGame& g : read)
        if (game_holding(file, g.offset) == game) return g.offset;
    return std::string::npos;
}

std::string short_outline(const ReadGame& g) {
    std::string out = "@" + std::to_string(g.offset) + " " + g.game.headers.value("Event") + ", " +
                      std::to_string(g.game.mainline_moves().size()) + " plies";
    for (const std::string& e : g.game.errors) out += "; " + e;
    return out;
}

bool same_game(const Game& a, const Game& b) { return a.errors == b.errors && chess::pgn::write(a) == chess::pgn::write(b); }

// What a check found wrong with a file: the check's letter and what went wrong.
struct Finding {
    char check;
    std::string what;
    bool at_broken_tag_line = false; // a damaged game naming no damage holds a broken tag line
};

// Checks a file as read (see the test below for what each letter asks); `sound` is the sound
// file's games.
std::vector<Finding> check_read_file(const MultiDamagedFile& file, const std::vector<Game>& sound) {
    std::vector<Finding> found;
    const auto game_name = [&](std::size_t i) {
        return "game " + std::to_string(i + 1) + " (" + sound[i].headers.value("White") + " - " +
               sound[i].headers.value("Black") + ")";
    };
    const std::vector<ReadGame> read = read_with_offsets(file.damaged);
    // a. Every untouched game is read whole, and alone.
    for (std::size_t i = 0; i < sound.size(); ++i) {
        if (file.touched[i]) continue;
        const ReadGame* at_start = nullptr;
        std::vector<const ReadGame*> inside;
        for (const ReadGame& g : read) {
            if (g.offset == file.openings[i]) at_start = &g;
            else if (g.offset >= file.starts[i] && g.offset < file.ends[i]) inside.push_back(&g);
        }
        if (at_start && (chess::pgn::write(at_start->game) != chess::pgn::write(sound[i]) || !at_start->game.errors.empty()))
            found.push_back({'a', game_name(i) + " is read as " + pgn_checks::outline(at_start->game)});
        for (const ReadGame* g : inside)
            found.push_back({'a', game_name(i) + (at_start ? " holds another game: " : " is read from inside its text: ") +
                                      short_outline(*g)});
        if (at_start || !inside.empty()) continue;
        const auto before = std::find_if(read.rbegin(), read.rend(), [&](const ReadGame& g) { return g.offset < file.starts[i]; });
        std::string into;
        if (before != read.rend()) {
            const std::size_t holder = game_holding(file, before->offset);
            into = ", taken into " + short_outline(*before) + " read from " +
                   (holder == std::string::npos ? "junk" : "game " + std::to_string(holder + 1) + "'s text");
        }
        found.push_back({'a', game_name(i) + " is lost" + into});
    }
    for (const ReadGame& g : read) {
        const std::size_t holder = game_holding(file, g.offset);
        // c. Junk between games makes no game.
        if (holder == std::string::npos) {
            found.push_back({'c', "a game begins outside any game's text: " + short_outline(g)});
            continue;
        }
        // b. The games read from a damaged game's text name its damage (one of them at least: a
        // comment quoting a header, in a game whose damage leaves that comment open, reads as a
        // game of its own), unless that text alone reads cleanly: then the damage cannot be told
        // from sound PGN.
        if (file.touched[holder] && g.offset == first_read_in(read, file, holder) &&
            !std::any_of(read.begin(), read.end(), [&](const ReadGame& r) {
                return game_holding(file, r.offset) == holder && !r.game.errors.empty();
            })) {
            const std::vector<Game> alone = chess::pgn::read_games(file.text_and_junk_after(holder));
            if (std::any_of(alone.begin(), alone.end(), [](const Game& a) { return !a.errors.empty(); }))
                found.push_back({'b', short_outline(g) + ", read from damaged " + game_name(holder) + ", names no damage",
                                 file.holds(holder, Damage::broken_tag_line)});
        }
        // e. What is written of a game reads back as that game.
        if (const std::string difference = pgn_checks::round_trip_difference(g.game); !difference.empty())
            found.push_back({'e', short_outline(g) + ": " + difference});
    }
    // d. The index holds the games read, and each offset reads back the same game.
    const auto index = chess::pgn::scan(file.damaged);
    if (index.size() != read.size()) found.push_back({'d', "scan() finds " + std::to_string(index.size()) + " games"});
    chess::pgn::Reader reader(file.damaged);
    for (std::size_t i = 0; i < std::min(index.size(), read.size()); ++i) {
        if (index[i].offset != read[i].offset || !(index[i].headers == read[i].game.headers))
            found.push_back({'d', "scan() differs at " + short_outline(read[i]) + ": @" + std::to_string(index[i].offset)});
        reader.seek(read[i].offset);
        const auto again = reader.read_game();
        if (!again || !same_game(*again, read[i].game))
            found.push_back({'d', "reading from @" + std::to_string(read[i].offset) + " gives another game"});
    }
    return found;
}

// A file's text with its CRs, BOMs and form feeds shown.
std::string shown(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') out += "\\r";
        else if (text[i] == '\f') out += "\\f";
        else if (text.compare(i, 3, "\xEF\xBB\xBF") == 0) out += "<BOM>", i += 2;
        else out += text[i];
    }
    return out;
}

// "LF", "CR LF", "CR CR LF" or "LF CR".
std::string line_ends_name(const std::string& line_end) {
    std::string out;
    for (char c : line_end) out += std::string(out.empty() ? "" : " ") + (c == '\r' ? "CR" : "LF");
    return out;
}

std::string damages_of(const MultiDamagedFile& file) {
    std::string out;
    for (const AppliedDamage& d : file.damages)
        out += (out.empty() ? "" : "; ") + std::string("game ") + std::to_string(d.game + 1) + ": " + d.shape;
    return out;
}

std::uint64_t env_number(const char* name, std::uint64_t fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::stoull(value) : fallback;
}

// The files a seeded check goes over: file n alone for PREFIX_ONLY=n, else the first
// PREFIX_FILES (`count` when unset).
struct FileRange {
    std::uint64_t first = 0, end = 0;
};

FileRange files_from_env(const std::string& prefix, std::uint64_t count) {
    const char* const only = std::getenv((prefix + "_ONLY").c_str());
    if (only && *only) return {std::stoull(only), std::stoull(only) + 1};
    return {0, env_number((prefix + "_FILES").c_str(), count)};
}

// The damage kinds of PGN_MULTI_DAMAGE_KINDS, digits 1 to 6 in the order of `Damage` (all when unset).
std::vector<Damage> damage_kinds_from_env() {
    const char* value = std::getenv("PGN_MULTI_DAMAGE_KINDS");
    if (!value || !*value) return all_damage_kinds();
    std::vector<Damage> kinds;
    for (const char* c = value; *c; ++c)
        if (*c >= '1' && *c <= '6') kinds.push_back(all_damage_kinds()[*c - '1']);
    return kinds.empty() ? all_damage_kinds() : kinds;
}

// How a failing file is counted in a report: by the kind of what went wrong.
std::string failure_kind(const Finding& f) {
    switch (f.check) {
    case 'a': return "lose an untouched game";
    case 'b': return f.at_broken_tag_line ? "have a damaged game naming no damage, at a broken tag line"
                                          : "have a damaged game naming no damage";
    case 'c': return "make a game of junk between games";
    case 'd': return "index their games otherwise than they read them";
    default: return "write a game that reads back otherwise";
    }
}

// A failing file on one line: its number, size and line ends, what went wrong and the damages.
std::string failure_line(std::uint64_t index, const MultiDamagedFile& file, const std::vector<Finding>& found) {
    std::string out = "file " + std::to_string(index) + " (" + std::to_string(file.starts.size()) + " games, " +
                      std::to_string(file.damaged.size()) + " bytes, " + line_ends_name(file.line_end) + "):";
    for (std::size_t i = 0; i < found.size(); ++i) out += std::string(i ? ";" : "") + " " + found[i].check + ": " + found[i].what;
    return out + " | damages: " + damages_of(file);
}

// Where the games' texts begin, what was read and the file's text, for a failure's message.
std::string failure_context(const MultiDamagedFile& file) {
    std::string out = "corpus games from " + std::to_string(file.first_corpus_game + 1) + "; game texts at";
    for (std::size_t i = 0; i < file.starts.size(); ++i)
        out += " " + std::to_string(file.starts[i]) + (file.touched[i] ? "*" : "") +
               (file.tags[i] == TagsWritten::none ? "#" : file.tags[i] == TagsWritten::no_result ? "~" : "");
    out += " (* damaged, # without tags, ~ without a Result tag)\ngames read:";
    for (const ReadGame& g : read_with_offsets(file.damaged)) out += "\n  " + short_outline(g);
    return out + "\n" + shown(file.damaged);
}

// Files of corpus games with 2 to 5 damages at once, of the kinds above. Checked per file:
// a. every untouched game (a junk line before its first tag leaves it untouched) is read whole:
//    a game begins at its first tag (without tags, at its first move), is written as the sound
//    file's game (its result the marker's, also where no tag gives it) and has no errors, and no
//    other game begins inside its text;
// b. every game that begins inside a damaged game's text names a damage, unless that text (with
//    the junk lines after it) read alone gives only games without errors (a cut between two moves,
//    a "}" passed over, a "{" left open that a stray "}" after the game closes);
// c. no game begins outside the games' texts: a junk line between games makes no game;
// d. scan() finds the games read, at the same offsets with the same tags, and reading from each
//    offset gives the same game;
// e. what is written of each game read reads back as that game.
// PGN_MULTI_DAMAGE_FILES and PGN_MULTI_DAMAGE_SEED set how many files and which;
// PGN_MULTI_DAMAGE_ONLY=n checks file n alone; PGN_MULTI_DAMAGE_KINDS (e.g. "12345") limits the
// damages to some kinds. By default the first failing file stops the test with its text;
// PGN_MULTI_DAMAGE_REPORT=1 checks every file and prints a line per failing file and the number of
// files per kind of failure (a file may count under several kinds).
//
// Files of the default seed that the reader is known to read short of these checks, each a case
// the manual gives among the limits; the test fails when one of them reads right, so that the
// list stays true.
const std::map<std::uint64_t, const char*>& known_limits() {
    static const std::map<std::uint64_t, const char*> files = {
        {656, "a brace left open in the game before a header cut short, and a stray \"}\" at the file's end: "
              "the comment quotes that header, and neither damage is named"},
    };
    return files;
}

TEST(PgnCorpus, SeveralDamagesTakeNoOtherGameAlong) {
    constexpr std::uint64_t default_seed = 20261218;
    const std::uint64_t seed = env_number("PGN_MULTI_DAMAGE_SEED", default_seed);
    const auto [first, end] = files_from_env("PGN_MULTI_DAMAGE", 1000);
    const bool report = env_number("PGN_MULTI_DAMAGE_REPORT", 0) != 0;
    const std::vector<Damage> kinds = damage_kinds_from_env();
    std::map<std::string, std::size_t> files_per_kind;
    std::size_t failing_files = 0;
    for (std::uint64_t index = first; index < end; ++index) {
        std::seed_seq file_seed{seed, index}; // each file on its own, so that one can be checked alone
        std::mt19937 rng(file_seed);
        const MultiDamagedFile file = make_multi_damaged_file(kinds, rng);
        const std::vector<Game> sound = chess::pgn::read_games(file.sound);
        ASSERT_EQ(sound.size(), file.moves.size()) << shown(file.sound);
        for (std::size_t i = 0; i < sound.size(); ++i) {
            ASSERT_TRUE(sound[i].errors.empty()) << sound[i].errors.front() << "\n" << shown(file.sound);
            ASSERT_EQ(sound[i].mainline_moves(), file.moves[i]) << "game " << i + 1 << " of\n" << shown(file.sound);
            ASSERT_EQ(sound[i].headers.value("Result"), file.markers[i]) << "game " << i + 1 << " of\n" << shown(file.sound);
        }
        const std::vector<Finding> found = check_read_file(file, sound);
        const auto limit = seed == default_seed ? known_limits().find(index) : known_limits().end();
        if (limit != known_limits().end()) {
            EXPECT_FALSE(found.empty()) << "file " << index << " now reads right: " << limit->second;
            continue;
        }
        if (found.empty()) continue;
        ++failing_files;
        std::set<std::string> kinds_of_failure;
        for (const Finding& f : found) kinds_of_failure.insert(failure_kind(f));
        for (const std::string& k : kinds_of_failure) ++files_per_kind[k];
        if (!report) FAIL() << failure_line(index, file, found) << "\nseed " << seed << ", " << failure_context(file);
        std::printf("%s\n", failure_line(index, file, found).c_str());
    }
    std::string counts;
    for (const auto& [kind, count] : files_per_kind) counts += "\n  " + std::to_string(count) + " " + kind;
    if (report) std::printf("%zu of %llu files fail:%s\n", failing_files, static_cast<unsigned long long>(end - first), counts.c_str());
    EXPECT_EQ(failing_files, 0u) << counts;
}

// Sound files whose comments quote tag lines: each comment is pieces of text, each opening with
// its separator, read to its "}" as PGN says. Quoted tag lines, a "[" that opens the comment's
// last line right before its "}", words that read as moves or results around them, prose and
// line breaks.
const std::vector<std::string>& quoted_tag_lines() {
    static const std::vector<std::string> lines = {
        "\n[Event \"Q\"]", "\n[Site \"S\"]", "\n[Date \"1950.??.??\"]", "\n[Round \"3\"]", "\n[White \"X, Y\"]",
        "\n[Black \"Z\"]", "\n[Result \"1-0\"]", "\n[Annotator \"A\"]", "\n  [Event \"Q2\"]",
    };
    return lines;
}

const std::vector<std::string>& move_like_words() {
    static const std::vector<std::string> words = {
        " e4", " Nf3", " 1. d4 d5", " O-O", " 12... Qxd5+", " 1-0", " 0-1", " 1/2-1/2", " *",
        "\ne4", "\nNf3 Nc6", "\n1. e4 e5", "\n1. d4 d5 2. c4 1-0", "\n1-0", "\n*", "\nO-O-O",
    };
    return words;
}

const std::vector<std::string>& comment_prose() {
    static const std::vector<std::string> prose = {" a note", "\nWhite was better", " from the bulletin:", "\n"};
    return prose;
}

using QuoteComment = std::vector<std::string>;

// The pieces of the same sort as `piece` that are shorter, shortest first.
std::vector<std::string> shorter_pieces(const std::string& piece) {
    std::vector<std::string> out;
    for (const auto* sort : {&quoted_tag_lines(), &move_like_words(), &comment_prose()})
        if (std::find(sort->begin(), sort->end(), piece) != sort->end())
            for (const std::string& other : *sort)
                if (other.size() < piece.size()) out.push_back(other);
    std::stable_sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    return out;
}

// Mostly a comment quoting 1 to 3 tag lines among up to 3 other pieces, else one without a tag
// line; a third of them end in a "[" that opens a line.
QuoteComment random_quote_comment(std::mt19937& rng) {
    const bool quotes = rng() % 5 != 0;
    const std::size_t others = rng() % 4, tags = quotes ? 1 + rng() % 3 : 0;
    std::vector<bool> is_tag(others + tags, false);
    std::fill_n(is_tag.begin(), tags, true);
    std::shuffle(is_tag.begin(), is_tag.end(), rng);
    QuoteComment pieces;
    for (const bool tag : is_tag) {
        const auto& from = tag ? quoted_tag_lines() : rng() % 3 ? move_like_words() : comment_prose();
        pieces.push_back(from[rng() % from.size()]);
    }
    if (pieces.empty() || rng() % 3 == 0) pieces.push_back("\n[");
    return pieces;
}

// Comments put into a corpus game's text at one place: after a move (in a corpus game a space
// between tokens), in a side line that repeats a move, or before the first move.
struct QuoteInsert {
    enum Where { among_moves, in_side_line, before_moves } where = among_moves;
    std::size_t at = 0;
    std::string side_line; // " (12... Nf3)" for in_side_line
    std::vector<QuoteComment> comments;

    std::string comments_text() const {
        std::string out;
        for (const QuoteComment& c : comments) {
            out += " {";
            for (const std::string& piece : c) out += piece;
            out += "}";
        }
        return out;
    }
    Edit edit() const {
        if (where == in_side_line) return {at, 0, side_line.substr(0, side_line.size() - 1) + comments_text() + ")"};
        if (where == before_moves) return {at, 0, comments_text().substr(1) + "\n"};
        return {at, 0, comments_text()};
    }
    // The words of these comments, which the reader keeps.
    std::string words() const {
        std::string out;
        for (const QuoteComment& c : comments)
            for (const std::string& piece : c) out += " " + piece;
        return out;
    }
};

// A corpus game with comments put in, some of its tag lines after the first left out and its
// moves perhaps cut short before its marker (the last two as a failing file is made smaller).
struct QuoteGame {
    std::size_t corpus = 0;
    std::vector<std::size_t> left_out_tag_lines; // where each begins in the corpus text
    std::size_t cut = std::string::npos;         // a space before a move number: from there to the marker goes
    std::vector<QuoteInsert> inserts;

    const std::string& corpus_text() const { return corpus_games()[corpus]; }
    std::string text(bool with_comments) const {
        const std::string& game = corpus_text();
        std::vector<Edit> edits;
        for (std::size_t line : left_out_tag_lines) edits.push_back({line, game.find('\n', line) + 1 - line, ""});
        if (cut != std::string::npos) edits.push_back({cut, result_token_at(game) - 1 - cut, ""});
        if (with_comments)
            for (const QuoteInsert& q : inserts) edits.push_back(q.edit());
        return edited(game, edits);
    }
};

struct QuoteFile {
    std::vector<QuoteGame> games;
    std::string line_end = "\n";

    // The file's text, and where reading is to begin each game.
    std::string text(std::vector<std::size_t>* openings = nullptr) const {
        std::string out;
        for (const QuoteGame& g : games) {
            const std::string game = with_line_ends(g.text(true), line_end);
            if (openings) openings->push_back(out.size() + where_reading_begins(game));
            out += game;
        }
        return out;
    }
};

// 2 to 8 consecutive corpus games, two in three of them with comments at 1 to 4 places: mostly
// among the moves, a quarter in side lines, some before the first move; one or two comments at
// each place.
QuoteFile make_quote_file(std::mt19937& rng) {
    const auto& all = corpus_games();
    const std::size_t n = 2 + rng() % 7;
    const std::size_t first = rng() % (all.size() - n);
    QuoteFile file;
    for (std::size_t i = 0; i < n; ++i) {
        QuoteGame g;
        g.corpus = first + i;
        const std::string& game = g.corpus_text();
        std::set<std::size_t> used;
        for (std::size_t count = rng() % 3 ? 1 + rng() % 4 : 0; count > 0; --count) {
            QuoteInsert q;
            const unsigned where = rng() % 8;
            if (where == 0) {
                q.where = QuoteInsert::before_moves;
                q.at = movetext_start(game);
            } else if (where <= 2) {
                const Edit side = variation_after_a_move(game, "", rng);
                q.where = QuoteInsert::in_side_line;
                q.at = side.at;
                q.side_line = side.text;
            } else {
                q.at = random_in_movetext(game, ' ', rng);
            }
            for (std::size_t c = rng() % 4 ? 1 : 2; c > 0; --c) q.comments.push_back(random_quote_comment(rng));
            if (q.at != std::string::npos && used.insert(q.at).second) g.inserts.push_back(q);
        }
        file.games.push_back(g);
    }
    file.line_end = random_line_end(rng);
    return file;
}

// The words of a text, sorted.
std::vector<std::string> sorted_words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string word; in >> word;) out.push_back(word);
    std::sort(out.begin(), out.end());
    return out;
}

// The words of a game's comments and its side lines', sorted: comments at one node are joined,
// and which node a comment before a move number goes to is the reader's choice.
std::vector<std::string> comment_words_of(const Game& game) {
    std::string words;
    std::vector<const chess::GameNode*> todo{&game};
    while (!todo.empty()) {
        const chess::GameNode* node = todo.back();
        todo.pop_back();
        words += " " + pgn_checks::comment_words(node->starting_comment) + " " + pgn_checks::comment_words(node->comment);
        for (const auto& child : node->variations()) todo.push_back(child.get());
    }
    return sorted_words(words);
}

// What goes wrong reading a sound file of quoting comments: its kind ("games", "offset", "moves",
// "result", "comments", "round trip" or "scan") and what the reader made of the file. None when
// each game reads whole, as its corpus game's main line (cut as the file cuts it) with its
// comments' words, its result the marker's, no errors, from where its text begins, and scan()
// finds the same games there.
struct QuoteFault {
    std::string kind, what;
};

std::optional<QuoteFault> quote_file_fault(const QuoteFile& file) {
    std::vector<std::size_t> openings;
    const std::string text = file.text(&openings);
    const std::vector<ReadGame> read = read_with_offsets(text);
    const auto read_as = [&] {
        std::string out;
        for (const ReadGame& g : read) out += "\n  " + short_outline(g);
        return out;
    };
    if (read.size() != file.games.size())
        return QuoteFault{"games", std::to_string(file.games.size()) + " games read as " + std::to_string(read.size()) +
                                       ":" + read_as()};
    for (std::size_t i = 0; i < read.size(); ++i) {
        const QuoteGame& q = file.games[i];
        const Game& g = read[i].game;
        const std::string game = "game " + std::to_string(i + 1) + " ";
        const std::string sound_text = q.text(false);
        std::string comments;
        for (const QuoteInsert& insert : q.inserts) comments += insert.words();
        if (read[i].offset != openings[i])
            return QuoteFault{"offset", game + "is read from @" + std::to_string(read[i].offset) + ", its text begins @" +
                                            std::to_string(openings[i]) + ":" + read_as()};
        if (!g.errors.empty() || g.mainline_moves() != chess::pgn::read_game(sound_text)->mainline_moves())
            return QuoteFault{"moves", game + "is read as " + pgn_checks::outline(g)};
        if (g.headers.value("Result") != marker_of(sound_text))
            return QuoteFault{"result", game + "has the result " + g.headers.value("Result")};
        if (comment_words_of(g) != sorted_words(comments))
            return QuoteFault{"comments", game + "keeps other comments: " + pgn_checks::outline(g)};
        if (const std::string difference = pgn_checks::round_trip_difference(g); !difference.empty())
            return QuoteFault{"round trip", game + "is written otherwise: " + difference};
    }
    const auto index = chess::pgn::scan(text);
    if (index.size() != read.size()) return QuoteFault{"scan", "scan() finds " + std::to_string(index.size()) + " games"};
    for (std::size_t i = 0; i < index.size(); ++i)
        if (index[i].offset != read[i].offset || !(index[i].headers == read[i].game.headers))
            return QuoteFault{"scan", "scan() differs at " + short_outline(read[i]) + ": @" + std::to_string(index[i].offset)};
    return std::nullopt;
}

// A failing file made smaller while it fails in the same way: with LF line ends, fewer games,
// places, comments and pieces, fewer tag lines (the first stays), its comments at earlier moves
// and its moves cut after the last comment.
QuoteFile minimised(QuoteFile file) {
    const std::string kind = quote_file_fault(file)->kind;
    const auto fails = [&](const QuoteFile& f) {
        const auto fault = quote_file_fault(f);
        return fault && fault->kind == kind;
    };
    const auto smaller = [&](QuoteFile candidate) {
        if (!fails(candidate)) return false;
        file = std::move(candidate);
        return true;
    };
    for (bool progress = true; progress;) {
        progress = false;
        if (file.line_end != "\n") {
            QuoteFile c = file;
            c.line_end = "\n";
            progress |= smaller(c);
        }
        for (std::size_t i = file.games.size(); i-- > 0 && file.games.size() > 1;) {
            QuoteFile c = file;
            c.games.erase(c.games.begin() + i);
            progress |= smaller(c);
        }
        for (std::size_t i = 0; i < file.games.size(); ++i) {
            const std::string& game = file.games[i].corpus_text();
            // The places as they stand: each smaller file found replaces `file`.
            const auto inserts = [&]() -> const std::vector<QuoteInsert>& { return file.games[i].inserts; };
            for (std::size_t j = inserts().size(); j-- > 0;) {
                QuoteFile c = file;
                c.games[i].inserts.erase(c.games[i].inserts.begin() + j);
                if (smaller(c)) {
                    progress = true;
                    continue;
                }
                for (std::size_t k = inserts()[j].comments.size(); k-- > 0 && inserts()[j].comments.size() > 1;) {
                    QuoteFile d = file;
                    d.games[i].inserts[j].comments.erase(d.games[i].inserts[j].comments.begin() + k);
                    progress |= smaller(d);
                }
                for (std::size_t k = 0; k < inserts()[j].comments.size(); ++k)
                    for (std::size_t l = inserts()[j].comments[k].size(); l-- > 0;) {
                        QuoteFile d = file;
                        auto& pieces = d.games[i].inserts[j].comments[k];
                        if (pieces.size() > 1) {
                            pieces.erase(pieces.begin() + l);
                            if (smaller(d)) {
                                progress = true;
                                continue;
                            }
                        }
                        // A shorter piece of the same sort in its place.
                        for (const std::string& shorter : shorter_pieces(inserts()[j].comments[k][l])) {
                            QuoteFile e = file;
                            e.games[i].inserts[j].comments[k][l] = shorter;
                            if (smaller(e)) {
                                progress = true;
                                break;
                            }
                        }
                    }
                // An earlier place of the same kind, the earliest that still fails.
                std::vector<Edit> places;
                if (inserts()[j].where == QuoteInsert::in_side_line) places = variations_after_moves(game, "");
                if (inserts()[j].where == QuoteInsert::among_moves)
                    for (std::size_t at : offsets_in_movetext(game, ' ')) places.push_back({at, 0, ""});
                for (const Edit& place : places) {
                    if (place.at >= inserts()[j].at) break;
                    if (std::any_of(inserts().begin(), inserts().end(), [&](const QuoteInsert& q) { return q.at == place.at; }))
                        continue;
                    QuoteFile d = file;
                    d.games[i].inserts[j].at = place.at;
                    d.games[i].inserts[j].side_line = place.text;
                    if (smaller(d)) {
                        progress = true;
                        break;
                    }
                }
            }
            const std::size_t moves = movetext_start(game);
            for (std::size_t line = game.find('\n') + 1; line < moves && game[line] == '['; line = game.find('\n', line) + 1) {
                const auto& out = file.games[i].left_out_tag_lines;
                if (std::find(out.begin(), out.end(), line) != out.end()) continue;
                QuoteFile c = file;
                c.games[i].left_out_tag_lines.push_back(line);
                progress |= smaller(c);
            }
            // Cut before a move number, so that the game ends in a whole move.
            std::size_t last = moves;
            for (const QuoteInsert& q : inserts()) last = std::max(last, q.at);
            for (std::size_t at : offsets_in_movetext(game, ' ')) {
                if (at <= last || at >= file.games[i].cut || !std::isdigit(static_cast<unsigned char>(game[at + 1])))
                    continue;
                QuoteFile c = file;
                c.games[i].cut = at;
                if (smaller(c)) {
                    progress = true;
                    break;
                }
            }
        }
    }
    return file;
}

// Sound files of 2 to 8 corpus games whose comments quote tag lines (also closed right after a
// "[" that opens a line) among words that read as moves or results, several in a game, in side
// lines and before the first move: every game reads whole (see quote_file_fault). PGN_QUOTE_FILES
// and PGN_QUOTE_SEED set how many files and which; PGN_QUOTE_ONLY=n checks file n alone. By
// default the first failing file stops the test with its text; PGN_QUOTE_REPORT=1 checks every
// file and prints each failing one made smaller (see minimised) and the number of failing files.
//
// Files of the default seed that the reader is known to read wrong, each by its shape made
// smaller (after "[Event "A"]" and a blank line); the test fails when one of them reads right, so
// that the list stays true. The default seed has none at present.
const std::map<std::uint64_t, const char*>& quote_known_limits() {
    static const std::map<std::uint64_t, const char*> files = {};
    return files;
}

TEST(PgnCorpus, CommentsQuotingTagLinesKeepEachGameWhole) {
    constexpr std::uint64_t default_seed = 20261219;
    const std::uint64_t seed = env_number("PGN_QUOTE_SEED", default_seed);
    const FileRange files = files_from_env("PGN_QUOTE", 300);
    const bool report = env_number("PGN_QUOTE_REPORT", 0) != 0;
    std::map<std::string, std::size_t> files_per_kind;
    std::size_t failing_files = 0, listed_files = 0;
    for (std::uint64_t index = files.first; index < files.end; ++index) {
        std::seed_seq file_seed{seed, index};
        std::mt19937 rng(file_seed);
        const QuoteFile file = make_quote_file(rng);
        const auto fault = quote_file_fault(file);
        const auto limit = seed == default_seed ? quote_known_limits().find(index) : quote_known_limits().end();
        const bool listed = limit != quote_known_limits().end();
        if (listed) {
            EXPECT_TRUE(fault) << "file " << index << " now reads right: " << limit->second;
        }
        if (!fault) continue;
        ++failing_files;
        ++files_per_kind[fault->kind];
        if (listed) ++listed_files;
        if (!report && !listed)
            FAIL() << "file " << index << ", seed " << seed << ": " << fault->what << "\n" << shown(file.text());
        if (!report) continue;
        const QuoteFile small = minimised(file);
        std::printf("file %llu%s: %s\n  made smaller: %s\n%s\n", static_cast<unsigned long long>(index),
                    listed ? " (listed)" : "", fault->what.c_str(), quote_file_fault(small)->what.c_str(),
                    shown(small.text()).c_str());
    }
    std::string counts;
    for (const auto& [kind, count] : files_per_kind) counts += "\n  " + std::to_string(count) + " " + kind;
    if (report)
        std::printf("%zu of %llu files fail (%zu of them listed), by what goes wrong first:%s\n", failing_files,
                    static_cast<unsigned long long>(files.end - files.first), listed_files, counts.c_str());
    EXPECT_EQ(failing_files, listed_files) << counts;
}

// Prose as web pages and newsletters put it between games. A paragraph is 1 to 3 lines, each
// line pieces of text joined by spaces: whole sentences, or a sentence's two parts where the
// line breaks inside it. Sentences speak of moves, lines of moves, results, stars, numbers and
// brackets, and none of them opens a game: every piece begins with a word of letters (no line
// begins with a move, a move number, a result, a "*", a "[", a "(" or a comment), but for a
// paragraph's first piece, which may be a heading ("12. Notes on the games") or a sentence that
// opens with a numbered first move and goes on in words ("1. d4 was played in almost every
// game"); a result or a star follows a word, never a move, so that no run of moves ends in one;
// no "{", "}", ";" or "%" stands anywhere.
using ProseLine = std::vector<std::string>;
using Paragraph = std::vector<ProseLine>;

std::string paragraph_text(const Paragraph& paragraph) {
    std::string out;
    for (const ProseLine& line : paragraph) {
        if (!out.empty()) out += "\n";
        for (std::size_t i = 0; i < line.size(); ++i) out += (i ? " " : "") + line[i];
    }
    return out;
}

const std::string& pick(const std::vector<std::string>& from, std::mt19937& rng) { return from[rng() % from.size()]; }

// A word that may begin a line of prose: letters, perhaps with punctuation after them.
bool plain_word(const std::string& word) {
    return !word.empty() && std::isalpha(static_cast<unsigned char>(word[0])) &&
           std::all_of(word.begin(), word.end(), [](char c) {
               return std::isalpha(static_cast<unsigned char>(c)) || std::strchr(",.!?:'", c);
           });
}

struct ProseWords {
    std::vector<std::string> white_moves = {"e4",    "d4",    "c4",    "Nf3", "Nc3", "Bb5", "Bc4",  "Bg5", "Qh5",
                                            "Re1",   "exd5",  "Nxe5",  "Bxf7+", "Qxd8+", "Rxe8#", "O-O", "O-O-O",
                                            "f4",    "g4",    "h4",    "a4",  "Kg2", "Qb3", "Rad1", "e5"};
    std::vector<std::string> black_moves = {"e5",  "c5",  "e6",   "c6",   "d5",  "Nf6", "Nc6", "Bc5", "Be7", "Qe7",  "exd4",
                                            "cxd4", "Nxe4", "Rxe1+", "O-O", "g6",  "b5",  "h6",  "Kh8", "Qa5+", "Rfd8", "f5"};
    std::vector<std::string> first_moves = {"e4", "d4", "c4", "Nf3", "f4", "g3", "b3"};
    std::vector<std::string> first_replies = {"e5", "d5", "c5", "Nf6", "e6", "g6", "f5"};
    std::vector<std::pair<std::string, std::string>> openings = {
        {"1. e4 e5 2. Nf3 Nc6 3. Bb5", "Spanish"},
        {"1. e4 c5 2. Nf3 d6 3. d4 cxd4 4. Nxd4", "open Sicilian"},
        {"1. e4 e6 2. d4 d5", "French Defence"},
        {"1. d4 d5 2. c4", "Queen's Gambit"},
        {"1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5", "Italian Game"},
        {"1. e4 e5 2. f4", "King's Gambit"},
        {"1. e4 e5 2. Nf3 Nc6 3. d4 exd4 4. Nxd4", "Scotch"},
        {"1. c4 e5 2. Nc3", "English Opening"},
        {"1. d4 Nf6 2. c4 g6 3. Nc3 Bg7", "King's Indian"},
    };
    std::vector<std::pair<std::string, std::string>> places = {
        {"Paris", "FRA"}, {"London", "ENG"},  {"Vienna", "AUT"}, {"Hastings", "ENG"}, {"Berlin", "GER"},
        {"Moscow", "RUS"}, {"Zurich", "SUI"}, {"Budapest", "HUN"}, {"Prague", "CZE"}, {"Amsterdam", "NED"},
    };
    std::vector<std::string> counts = {"two", "three", "four", "five", "six", "seven", "ten"};
    std::vector<std::string> notes = {"a note", "page 12", "in French", "sic", "see below", "two versions"};
};

const ProseWords& prose_words() {
    static const ProseWords words;
    return words;
}

// A sentence of a paragraph's body: it begins with a word of letters.
std::string random_prose_sentence(std::mt19937& rng) {
    const ProseWords& w = prose_words();
    const auto number = [&](int from, int to) { return std::to_string(from + static_cast<int>(rng() % (to - from + 1))); };
    const auto any_move = [&] { return pick(rng() % 2 ? w.white_moves : w.black_moves, rng); };
    const auto& opening = w.openings[rng() % w.openings.size()];
    const auto& place = w.places[rng() % w.places.size()];
    switch (rng() % 18) {
    case 0:
        if (rng() % 2)
            return "White played " + pick(w.white_moves, rng) + " and Black answered with " + pick(w.black_moves, rng) + ".";
        return "Black played " + pick(w.black_moves, rng) + " and White answered with " + pick(w.white_moves, rng) + ".";
    case 1: return "Perhaps " + any_move() + " was stronger here.";
    case 2: return "After " + opening.first + " we reach the " + opening.second + ".";
    case 3: return "The " + opening.second + " arises after " + opening.first + " and is still played today.";
    case 4: return "Why not " + number(2, 40) + ". " + pick(w.white_moves, rng) + " here, asked a reader.";
    case 5: return "Was " + number(2, 40) + "... " + pick(w.black_moves, rng) + " any better, asked another reader?";
    case 6:
        return std::vector<std::string>{"White won 1-0 in the end.", "Black won 0-1 after the time control.",
                                        "The game was drawn, 1/2-1/2, after a long fight.",
                                        "It finished 1-0 when Black lost on time.",
                                        "A quick draw, 1/2-1/2, ended round " + pick(w.counts, rng) + "."}[rng() % 5];
    case 7:
        return std::vector<std::string>{"Great game! * * *", "This was **brilliant**.", "Rated * * * * by our readers.",
                                        "A *key* moment came next."}[rng() % 4];
    case 8: return place.first + " (" + number(1851, 1990) + "), " + place.first + " " + place.second + ".";
    case 9: return "Our source [" + pick(w.notes, rng) + "] gives the moves in full.";
    case 10: return "The players (both short of time) agreed to play on.";
    case 11: return "The tournament in " + place.first + " was held in " + number(1851, 1990) + ".";
    case 12: return "Play stopped after move " + number(20, 60) + ", with " + (rng() % 2 ? "White" : "Black") + " to move.";
    case 13: return "Rather than " + any_move() + ", the engine prefers " + any_move() + ".";
    case 14: return "The move " + any_move() + " came as a surprise to everyone.";
    case 15:
        return std::string(rng() % 2 ? "White" : "Black") + " had about " + pick(w.counts, rng) + " minutes left on the clock.";
    case 16: return "Both players knew the " + opening.second + " well.";
    default: return "Later analysis showed that " + any_move() + " loses by force.";
    }
}

// A paragraph's first sentence that opens with a numbered first move (one or two moves, then
// words), or a heading with a number above move 1.
std::string random_prose_opener(std::mt19937& rng) {
    const ProseWords& w = prose_words();
    const std::string white = pick(w.first_moves, rng), black = pick(w.first_replies, rng);
    switch (rng() % 4) {
    case 0: return "1. " + white + " was played in almost every game of the event.";
    case 1:
        return "1. " + white + " " + black + " was the usual start in " + w.places[rng() % w.places.size()].first + " that year.";
    case 2: return "1. " + white + " is still the most popular first move.";
    default: return "1. " + white + " " + black + " were the moves of the first round.";
    }
}

std::string random_prose_heading(std::mt19937& rng) {
    const ProseWords& w = prose_words();
    const std::string& place = w.places[rng() % w.places.size()].first;
    return std::to_string(2 + rng() % 29) + ". " +
           std::vector<std::string>{"Something happened in round " + pick(w.counts, rng), "Notes on the games",
                                    "The last round", "Readers write", "Results of the club championship",
                                    "A look back at " + place + " " + std::to_string(1851 + rng() % 140)}[rng() % 6];
}

// 1 to 3 lines: one in eight paragraphs opens with a numbered first move, one in eight with a
// heading on a line of its own; 1 to 3 sentences, the lines broken between them or inside them
// before a word of letters.
Paragraph random_paragraph(std::mt19937& rng) {
    const unsigned first = rng() % 8;
    Paragraph paragraph;
    if (first == 1) paragraph.push_back({random_prose_heading(rng)});
    const std::size_t lines = first == 1 ? rng() % 3 : 1 + rng() % 3;
    if (lines == 0) return paragraph;
    // The body's words, and which may begin a piece: a sentence's first word, and a word of
    // letters inside a sentence other than an opener.
    std::vector<std::string> words;
    std::vector<bool> sentence_start, may_break;
    const auto add_sentence = [&](const std::string& sentence, bool breakable) {
        std::istringstream in(sentence);
        bool start = true;
        for (std::string word; in >> word; start = false) {
            words.push_back(word);
            sentence_start.push_back(start);
            may_break.push_back(start || (breakable && plain_word(word)));
        }
    };
    if (first == 0) add_sentence(random_prose_opener(rng), false);
    for (std::size_t count = 1 + rng() % 3; count > 0; --count) add_sentence(random_prose_sentence(rng), true);
    std::vector<std::size_t> breaks;
    for (std::size_t i = 1; i < words.size(); ++i)
        if (may_break[i]) breaks.push_back(i);
    std::shuffle(breaks.begin(), breaks.end(), rng);
    breaks.resize(std::min(breaks.size(), lines - 1));
    const std::set<std::size_t> line_breaks(breaks.begin(), breaks.end());
    paragraph.emplace_back();
    std::string piece;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0 && (sentence_start[i] || line_breaks.count(i))) {
            paragraph.back().push_back(piece);
            piece.clear();
            if (line_breaks.count(i)) paragraph.emplace_back();
        }
        piece += (piece.empty() ? "" : " ") + words[i];
    }
    paragraph.back().push_back(piece);
    return paragraph;
}

// The offsets of a corpus game's move words, [begin, end) each, in the order of its plies.
std::vector<std::pair<std::size_t, std::size_t>> move_words(const std::string& game) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    const std::size_t result = result_token_at(game);
    for (std::size_t at = movetext_start(game); at < result;) {
        const std::size_t begin = game.find_first_not_of(" \n", at);
        if (begin >= result) break;
        const std::size_t end = game.find_first_of(" \n", begin);
        if (!std::isdigit(static_cast<unsigned char>(game[begin]))) out.emplace_back(begin, end);
        at = end;
    }
    return out;
}

// A corpus game as read from the corpus, kept for the checks that ask for it again.
const Game& corpus_game(std::size_t index) {
    static std::map<std::size_t, Game> read;
    auto it = read.find(index);
    if (it == read.end()) it = read.emplace(index, *chess::pgn::read_game(corpus_games()[index])).first;
    return it->second;
}

// A corpus game in a file of games among prose: with its tags or without (movetext and marker
// alone), perhaps without its marker or cut inside a move word, perhaps with fewer moves (as a
// failing file is made smaller), and the paragraph before it.
struct ProseGame {
    std::size_t corpus = 0;
    bool tags = false;
    bool marker = true;                    // ends in its termination marker
    std::size_t plies = std::string::npos; // its moves up to this ply (all for npos)
    std::size_t cut = std::string::npos;   // its text ends after the first character of this ply's move word
    Paragraph prose_before;

    const std::string& corpus_text() const { return corpus_games()[corpus]; }
    std::string text() const {
        const std::string& game = corpus_text();
        const auto words = move_words(game);
        const std::size_t moves = movetext_start(game);
        std::string out = tags ? game.substr(0, moves) : "";
        if (cut != std::string::npos) return out + game.substr(moves, words[cut].first + 1 - moves) + "\n\n";
        if (plies >= words.size() && marker)
            return out + game.substr(moves, result_token_at(game) - moves) + marker_of(game) + "\n\n";
        const std::size_t end = words.empty() ? moves : words[std::min(plies, words.size()) - 1].second;
        return out + game.substr(moves, end - moves) + (marker ? " " + marker_of(game) : "") + "\n\n";
    }
    // The main line and the result it is to be read with.
    std::vector<chess::Move> moves() const {
        std::vector<chess::Move> out = corpus_game(corpus).mainline_moves();
        out.resize(std::min({out.size(), plies, cut}));
        return out;
    }
    std::string result() const {
        if (tags) return corpus_game(corpus).headers.value("Result");
        return marker ? marker_of(corpus_text()) : "*";
    }
    std::string shape() const {
        if (cut != std::string::npos) {
            const char kept = corpus_text()[move_words(corpus_text())[cut].first];
            return "cut in ply " + std::to_string(cut + 1) + " after \"" + kept + "\"";
        }
        std::string out = tags ? "with tags" : marker ? "without tags" : "without tags or marker";
        if (plies != std::string::npos) out += ", " + std::to_string(plies) + " plies";
        return out;
    }
};

// A file of games among prose, and where its parts stand in its text.
struct ProseFile {
    std::vector<ProseGame> games;
    bool prose_first = false; // prose may stand before the first game

    struct Layout {
        std::string text;
        std::vector<std::size_t> openings;                      // where each game's text begins
        std::vector<std::pair<std::size_t, std::size_t>> prose; // each paragraph's [begin, end)
    };
    Layout layout() const {
        Layout out;
        for (const ProseGame& g : games) {
            if (!g.prose_before.empty()) {
                out.prose.emplace_back(out.text.size(), 0);
                out.text += paragraph_text(g.prose_before);
                out.prose.back().second = out.text.size();
                out.text += "\n\n";
            }
            out.openings.push_back(out.text.size());
            out.text += g.text();
        }
        return out;
    }
    // The games' shapes and where their texts and the paragraphs begin, for a failure's message.
    std::string legend() const {
        const Layout l = layout();
        std::string out = "games at";
        for (std::size_t i = 0; i < games.size(); ++i)
            out += std::string(i ? "," : "") + " @" + std::to_string(l.openings[i]) + " (corpus game " +
                   std::to_string(games[i].corpus + 1) + ", " + games[i].shape() + ")";
        out += l.prose.empty() ? "; no prose" : "; prose at";
        for (const auto& [begin, end] : l.prose) out += " @" + std::to_string(begin);
        return out;
    }
};

// A ply from the seventh on, at random, whose move word may be cut (castling may not): at least
// three moves stand before the cut. npos when the game has none.
std::size_t random_cut_ply(const std::string& game, std::mt19937& rng) {
    const auto words = move_words(game);
    std::vector<std::size_t> plies;
    for (std::size_t i = 6; i < words.size(); ++i)
        if (game[words[i].first] != 'O' && words[i].second - words[i].first >= 2) plies.push_back(i);
    return plies.empty() ? std::string::npos : plies[rng() % plies.size()];
}

// 4 to 7 consecutive corpus games without tags, mostly a paragraph of prose between two of them;
// about one game in ten (never the last) cut inside a move word after at least three moves, about
// one in six of the others without its marker.
ProseFile make_untagged_prose_file(std::mt19937& rng) {
    const auto& all = corpus_games();
    const std::size_t n = 4 + rng() % 4;
    const std::size_t first = rng() % (all.size() - n);
    ProseFile file;
    for (std::size_t i = 0; i < n; ++i) {
        ProseGame g;
        g.corpus = first + i;
        const bool has_moves = !move_words(g.corpus_text()).empty();
        if (i + 1 < n && rng() % 10 == 0) g.cut = random_cut_ply(g.corpus_text(), rng);
        if (g.cut == std::string::npos && (rng() % 6 == 0 || marker_of(g.corpus_text()).empty()) && has_moves) g.marker = false;
        if (i > 0 && rng() % 4 != 0) g.prose_before = random_paragraph(rng);
        file.games.push_back(g);
    }
    return file;
}

// 3 to 6 consecutive corpus games with their tags, a paragraph of prose before half of them
// after the first and before the first in one file of three.
ProseFile make_tagged_prose_file(std::mt19937& rng) {
    const auto& all = corpus_games();
    const std::size_t n = 3 + rng() % 4;
    const std::size_t first = rng() % (all.size() - n);
    ProseFile file;
    file.prose_first = true;
    for (std::size_t i = 0; i < n; ++i) {
        ProseGame g;
        g.corpus = first + i;
        g.tags = true;
        if (i == 0 ? rng() % 3 == 0 : rng() % 2 == 0) g.prose_before = random_paragraph(rng);
        file.games.push_back(g);
    }
    return file;
}

// What is wrong with the reading of a file of games among prose: the kind, as a report counts
// it, and what was read.
struct ProseFault {
    std::string kind, what;
};

// Checked per file: each game of the file is read from where its text begins (its first tag, or
// without tags its first move's number), and no other game is read (none made up from prose or
// begun inside a game's text); a sound game, with or without its marker, is read whole: its main
// line the corpus game's (as far as the file gives it), its result its marker's ("*" without one,
// the Result tag's with tags), its tags the corpus game's, and no errors; a cut game names an
// error and keeps the moves before the cut; scan() finds the games read, at the same offsets with
// the same tags, and reading from each offset gives the same game. Comments are not checked: the
// prose after a game without its marker may be read as comments of that game.
std::vector<ProseFault> prose_file_faults(const ProseFile& file) {
    const ProseFile::Layout layout = file.layout();
    const std::vector<ReadGame> read = read_with_offsets(layout.text);
    std::vector<ProseFault> found;
    const auto name = [&](std::size_t i) {
        return "game " + std::to_string(i + 1) + " (" + file.games[i].shape() + ")";
    };
    std::vector<const ReadGame*> as_read(file.games.size(), nullptr);
    for (const ReadGame& g : read) {
        const auto at = std::find(layout.openings.begin(), layout.openings.end(), g.offset);
        if (at != layout.openings.end()) {
            as_read[at - layout.openings.begin()] = &g;
            continue;
        }
        const auto in_prose = std::find_if(layout.prose.begin(), layout.prose.end(), [&](const auto& p) {
            return p.first <= g.offset && g.offset < p.second + 2;
        });
        if (in_prose != layout.prose.end()) {
            found.push_back({"make up a game from prose", "a game is read from prose: " + short_outline(g)});
            continue;
        }
        std::size_t holder = 0;
        while (holder + 1 < layout.openings.size() && layout.openings[holder + 1] <= g.offset) ++holder;
        found.push_back({"begin a game inside a game's text",
                         "a game is read from inside " + name(holder) + "'s text: " + short_outline(g)});
    }
    for (std::size_t i = 0; i < file.games.size(); ++i) {
        const ProseGame& expected = file.games[i];
        if (!as_read[i]) {
            const auto before =
                std::find_if(read.rbegin(), read.rend(), [&](const ReadGame& g) { return g.offset < layout.openings[i]; });
            found.push_back({"lose a game", name(i) + " is lost" +
                                                (before == read.rend() ? "" : ", taken into " + short_outline(*before))});
            continue;
        }
        const Game& g = as_read[i]->game;
        if (expected.cut != std::string::npos) {
            const std::string read_as = name(i) + " is read as " + pgn_checks::outline(g);
            if (g.errors.empty()) found.push_back({"read a cut game naming no error", read_as});
            if (g.mainline_moves() != expected.moves())
                found.push_back({"read a cut game without the moves before its cut", read_as});
            continue;
        }
        if (!g.errors.empty()) found.push_back({"give a sound game an error", name(i) + " is read as " + pgn_checks::outline(g)});
        if (g.mainline_moves() != expected.moves())
            found.push_back({"read a sound game's moves otherwise", name(i) + " is read as " + pgn_checks::outline(g)});
        if (g.headers.value("Result") != expected.result())
            found.push_back({"give a sound game another result", name(i) + " has the result " + g.headers.value("Result")});
        if (expected.tags && !(g.headers == corpus_game(expected.corpus).headers))
            found.push_back({"read a game's tags otherwise", name(i) + " is read as " + pgn_checks::outline(g)});
    }
    const auto index = chess::pgn::scan(layout.text);
    if (index.size() != read.size())
        found.push_back({"index games otherwise than it reads them", "scan() finds " + std::to_string(index.size()) + " games, " +
                                                                         std::to_string(read.size()) + " are read"});
    chess::pgn::Reader reader(layout.text);
    for (std::size_t i = 0; i < std::min(index.size(), read.size()); ++i) {
        if (index[i].offset != read[i].offset || !(index[i].headers == read[i].game.headers))
            found.push_back({"index games otherwise than it reads them",
                             "scan() differs at " + short_outline(read[i]) + ": @" + std::to_string(index[i].offset)});
        reader.seek(read[i].offset);
        const auto again = reader.read_game();
        if (!again || !same_game(*again, read[i].game))
            found.push_back({"read another game from a game's offset",
                             "reading from @" + std::to_string(read[i].offset) + " gives " +
                                 (again ? pgn_checks::outline(*again) : "no game")});
    }
    return found;
}

std::optional<ProseFault> fault_of_kind(const ProseFile& file, const std::string& kind) {
    for (const ProseFault& f : prose_file_faults(file))
        if (f.kind == kind) return f;
    return std::nullopt;
}

// A failing file made smaller while it fails in the same way (its first fault's kind): fewer
// games, paragraphs, lines and pieces of prose, markers given back, cuts made earlier and games
// with fewer moves. Prose stays off the first game where the file had none there, and the last
// game is never cut.
ProseFile minimised(ProseFile file) {
    const std::string kind = prose_file_faults(file).front().kind;
    const auto smaller = [&](ProseFile candidate) {
        if (candidate.games.empty() || candidate.games.back().cut != std::string::npos) return false;
        if (!candidate.prose_first) candidate.games.front().prose_before.clear();
        if (!fault_of_kind(candidate, kind)) return false;
        file = std::move(candidate);
        return true;
    };
    for (bool progress = true; progress;) {
        progress = false;
        for (std::size_t i = file.games.size(); i-- > 0 && file.games.size() > 1;) {
            ProseFile c = file;
            c.games.erase(c.games.begin() + i);
            progress |= smaller(c);
        }
        for (std::size_t i = 0; i < file.games.size(); ++i) {
            const auto prose = [&]() -> const Paragraph& { return file.games[i].prose_before; };
            if (!prose().empty()) {
                ProseFile c = file;
                c.games[i].prose_before.clear();
                progress |= smaller(c);
            }
            for (std::size_t j = prose().size(); j-- > 0 && prose().size() > 1;) {
                ProseFile c = file;
                c.games[i].prose_before.erase(c.games[i].prose_before.begin() + j);
                progress |= smaller(c);
            }
            for (std::size_t j = 0; j < prose().size(); ++j)
                for (std::size_t k = prose()[j].size(); k-- > 0 && prose()[j].size() > 1;) {
                    ProseFile c = file;
                    c.games[i].prose_before[j].erase(c.games[i].prose_before[j].begin() + k);
                    progress |= smaller(c);
                }
            const ProseGame g = file.games[i]; // a copy: each smaller file found replaces `file`
            if (!g.tags && !g.marker && !marker_of(g.corpus_text()).empty()) {
                ProseFile c = file;
                c.games[i].marker = true;
                progress |= smaller(c);
            }
            const auto words = move_words(g.corpus_text());
            if (g.cut != std::string::npos) {
                for (std::size_t ply = 6; ply < g.cut; ++ply) {
                    if (g.corpus_text()[words[ply].first] == 'O') continue;
                    ProseFile c = file;
                    c.games[i].cut = ply;
                    if (smaller(c)) {
                        progress = true;
                        break;
                    }
                }
                continue;
            }
            for (std::size_t plies = 1; plies < std::min(words.size(), g.plies); ++plies) {
                ProseFile c = file;
                c.games[i].plies = plies;
                if (smaller(c)) {
                    progress = true;
                    break;
                }
            }
        }
    }
    return file;
}

// Runs a seeded check of files of games among prose: PREFIX_SEED and PREFIX_FILES set which
// files and how many, PREFIX_ONLY=n checks file n alone. By default the first failing file stops
// the check with what went wrong and its text; PREFIX_REPORT=1 checks every file and prints each
// failing one with its faults, made smaller (see minimised), and the number of files per kind of
// fault (a file may count under several kinds).
void check_prose_files(const std::string& prefix, std::uint64_t default_seed, std::uint64_t count,
                       const std::function<ProseFile(std::mt19937&)>& make_file) {
    const std::uint64_t seed = env_number((prefix + "_SEED").c_str(), default_seed);
    const FileRange files = files_from_env(prefix, count);
    const bool report = env_number((prefix + "_REPORT").c_str(), 0) != 0;
    std::map<std::string, std::size_t> files_per_kind;
    std::size_t failing_files = 0, games = 0;
    for (std::uint64_t index = files.first; index < files.end; ++index) {
        std::seed_seq file_seed{seed, index};
        std::mt19937 rng(file_seed);
        const ProseFile file = make_file(rng);
        games += file.games.size();
        const std::vector<ProseFault> found = prose_file_faults(file);
        if (found.empty()) continue;
        ++failing_files;
        std::set<std::string> kinds;
        for (const ProseFault& f : found) kinds.insert(f.kind);
        for (const std::string& k : kinds) ++files_per_kind[k];
        if (!report) {
            ADD_FAILURE() << "file " << index << ", seed " << seed << ": " << found.front().what << "\n"
                          << file.legend() << "\n" << shown(file.layout().text);
            return;
        }
        std::string faults;
        for (const ProseFault& f : found) faults += "\n  " + f.kind + ": " + f.what;
        const ProseFile small = minimised(file);
        std::printf("file %llu (%zu games, %zu bytes):%s\n  made smaller (%s): %s\n  %s\n%s\n",
                    static_cast<unsigned long long>(index), file.games.size(), file.layout().text.size(), faults.c_str(),
                    found.front().kind.c_str(), fault_of_kind(small, found.front().kind)->what.c_str(), small.legend().c_str(),
                    shown(small.layout().text).c_str());
    }
    std::string counts;
    for (const auto& [kind, n] : files_per_kind) counts += "\n  " + std::to_string(n) + " " + kind;
    if (report)
        std::printf("%zu of %llu files (%zu games) fail; files that:%s\n", failing_files,
                    static_cast<unsigned long long>(files.end - files.first), games, counts.c_str());
    EXPECT_EQ(failing_files, 0u) << counts;
}

// Games without tags as web pages and newsletters give them, among prose: 4 to 7 consecutive
// corpus games, movetext and marker alone, a blank line after each and mostly a paragraph of
// prose (random_paragraph) between two of them; some without their marker, some (never the
// last) cut inside a move word. Every game reads as itself, none is lost and none is made up
// from prose (see prose_file_faults). PGN_PROSE_FILES (150 by default), PGN_PROSE_SEED and
// PGN_PROSE_ONLY pick the files; PGN_PROSE_REPORT=1 reports every failing file (see
// check_prose_files).
TEST(PgnCorpus, GamesWithoutTagsAmongProseEachReadWhole) {
    check_prose_files("PGN_PROSE", 20261220, 150, make_untagged_prose_file);
}

// The same prose between tagged games: 3 to 6 consecutive corpus games with their tags and
// markers, a paragraph between some of them and sometimes before the first. Every game reads
// whole, with its tags, and no game is made up from prose. PGN_TAGGED_PROSE_FILES (150 by
// default), PGN_TAGGED_PROSE_SEED, PGN_TAGGED_PROSE_ONLY and PGN_TAGGED_PROSE_REPORT as above.
TEST(PgnCorpus, TaggedGamesAmongProseEachReadWhole) {
    check_prose_files("PGN_TAGGED_PROSE", 20261221, 150, make_tagged_prose_file);
}

// Every hundredth corpus game, read: a few hundred games from every period of the corpus.
std::vector<Game> sampled_corpus_games() {
    std::vector<Game> games;
    const auto& all = corpus_games();
    for (std::size_t i = 0; i < all.size(); i += 100) {
        auto game = chess::pgn::read_game(all[i]);
        EXPECT_TRUE(game && game->errors.empty()) << all[i];
        if (game) games.push_back(std::move(*game));
    }
    return games;
}

// The game's tags, then its main line and result, each move as `move_text` writes it from the
// board before the move.
std::string written_main_line(const Game& game,
                              const std::function<std::string(const chess::Board&, const chess::GameNode&)>& move_text) {
    std::string text;
    for (const auto& [name, value] : game.headers.items())
        text += "[" + name + " \"" + chess::pgn::escape_tag_value(value) + "\"]\n";
    text += "\n";
    chess::Board board = game.start_board();
    for (const chess::GameNode* node = game.next(); node; node = node->next()) {
        if (board.turn() == chess::Color::White) text += std::to_string(board.fullmove_number()) + ". ";
        text += move_text(board, *node) + " ";
        board.push(node->move());
    }
    const std::string result = game.headers.value("Result");
    return text + (result.empty() ? "*" : result) + "\n";
}

// `text` reads as one game with the tags and main line of `game`, and without errors.
void expect_reads_as(const std::string& text, const Game& game) {
    const auto back = chess::pgn::read_games(text);
    ASSERT_EQ(back.size(), 1u) << text;
    EXPECT_EQ(back[0].headers, game.headers) << text;
    EXPECT_EQ(pgn_checks::line_san(&back[0]), pgn_checks::line_san(&game)) << text;
    EXPECT_TRUE(back[0].errors.empty()) << back[0].errors.front() << "\n" << text;
}

// Corpus games written in coordinates, as engines and some programs write them ("g1f3",
// "e7e8q", "e1g1" for castling; with a "-" or a piece letter now and then), read as the same
// games.
TEST(PgnCorpus, GamesWrittenInCoordinatesReadAsTheSameGames) {
    std::size_t castlings = 0, promotions = 0;
    for (const Game& game : sampled_corpus_games()) {
        const std::string text = written_main_line(game, [&](const chess::Board& board, const chess::GameNode& node) {
            const std::string uci = node.move().uci();
            castlings += board.is_castling(node.move());
            promotions += uci.size() == 5;
            switch (node.ply() % 3) {
            case 0: return uci;
            case 1: return uci.substr(0, 2) + "-" + uci.substr(2);
            default: {
                const char piece = board.piece_at(node.move().from)->symbol();
                const std::string promotion = uci.size() == 5 ? "=" + std::string(1, char(std::toupper(uci[4]))) : "";
                return std::string(1, char(std::toupper(piece))) + uci.substr(0, 4) + promotion;
            }
            }
        });
        expect_reads_as(text, game);
        if (HasFailure()) break;
    }
    EXPECT_GT(castlings, 100u);
    EXPECT_GT(promotions, 10u);
}

// Corpus games with glyphs glued to their moves (SAN with its check marks, as the notation panel
// shows them, and as other programs write them), one or two to a move: each reads back as its
// NAGs, and the game as itself.
TEST(PgnCorpus, GlyphsGluedToMovesReadAsTheirNags) {
    struct Glyph {
        const char* text;
        int nag;
    };
    // The notation panel's glyphs, then the other usual ones.
    const std::vector<Glyph> position_glyphs = {
        {"=", 10},       {"\u221E", 13}, {"+=", 14},     {"=+", 15},     {"\u00B1", 16},  {"\u2213", 17},
        {"+-", 18},      {"-+", 19},     {"\u2A00", 22}, {"\u2A72", 14}, {"\u2A71", 15},  {"+\u2212", 18},
        {"\u2212+", 19}, {"\u25A1", 7},  {"\u2299", 22}, {"\u27F3", 32}, {"\u2191", 36},  {"\u2192", 40},
        {"\u21C6", 132}, {"\u2206", 140}, {"\u0394", 140}, {"\u2313", 142},
    };
    const std::vector<Glyph> move_glyphs = {{"!", 1}, {"?", 2}, {"!!", 3}, {"??", 4}, {"!?", 5}, {"?!", 6}};
    std::mt19937 rng(20260101);
    std::size_t checks_with_glyph = 0;
    for (Game game : sampled_corpus_games()) {
        // NAGs on some moves, written after each move as the panel writes them: in ascending order.
        for (chess::GameNode* node = game.next(); node; node = node->next()) {
            if (rng() % 3 == 0) node->nags.insert(move_glyphs[rng() % move_glyphs.size()].nag);
            if (rng() % 2 == 0) node->nags.insert(position_glyphs[rng() % position_glyphs.size()].nag);
        }
        // Each NAG as one of its glyphs.
        auto glyph = [&](int nag) {
            std::vector<const char*> fits;
            for (const auto* glyphs : {&move_glyphs, &position_glyphs})
                for (const Glyph& g : *glyphs)
                    if (g.nag == nag) fits.push_back(g.text);
            return fits[rng() % fits.size()];
        };
        const std::string text = written_main_line(game, [&](const chess::Board& board, const chess::GameNode& node) {
            std::string san = board.san(node.move());
            if (!node.nags.empty() && san.back() == '+') ++checks_with_glyph;
            for (int nag : node.nags) san += glyph(nag);
            return san;
        });
        expect_reads_as(text, game);
        const auto back = chess::pgn::read_game(text);
        ASSERT_TRUE(back);
        const chess::GameNode* read = back->next();
        for (const chess::GameNode* node = game.next(); node && read; node = node->next(), read = read->next())
            EXPECT_EQ(read->nags, node->nags) << "ply " << node->ply() << " " << node->san() << " in\n" << text;
        if (HasFailure()) break;
    }
    EXPECT_GT(checks_with_glyph, 100u);
}

// Numbered runs of a corpus game's first moves, as pages cite them without tags: after words, a
// mark or a bracketed note on their line or a bracket line above, written on one line or wrapped,
// and ending at the paragraph's end, at a result, at a sentence on the next line, or (past a line
// cited in prose, ten moves) at words on their line. Each is never passed over without a word: a game reads those
// moves, or a game read there names an error. The index finds the games the reading finds.
TEST(PgnCorpus, NumberedRunsAreGamesWhereverTheyBeginOnTheirLine) {
    const std::vector<std::string> before = {"Moves: ", "The game went ", "Brown - Green (round 3) ", "- ", "| ",
                                             "See [2]: ", "[Figure 2] ", "[Figure 2]\n", "Notes by the winner: ", ""};
    const std::vector<std::string> sentences = {"\nWhite resigned after a long think.", "\nA fine game.\n\nMore text."};
    std::mt19937 rng(20261218);
    std::size_t checked = 0, quiet = 0;
    const std::vector<Game> games = sampled_corpus_games();
    for (std::size_t k = 0; k < 3 * games.size(); ++k) {
        const Game& game = games[k % games.size()];
        if (game.headers.contains("FEN")) continue;
        const std::vector<chess::Move> moves = game.mainline_moves();
        if (moves.size() < 6) continue;
        const std::size_t plies = 5 + rng() % std::min<std::size_t>(moves.size() - 5, 50);
        const bool wrapped = rng() % 2 == 0;
        std::string run;
        std::vector<std::string> sans;
        chess::Board board = game.start_board();
        for (std::size_t i = 0; i < plies; ++i) {
            if (board.turn() == chess::Color::White) run += std::to_string(board.fullmove_number()) + ". ";
            sans.push_back(board.san(moves[i]));
            run += sans.back() + (wrapped && i % 8 == 7 ? "\n" : " ");
            board.push(moves[i]);
        }
        run.erase(run.find_last_not_of(" \n") + 1);
        const bool long_run = plies > 20 || (wrapped && plies > 8);
        std::string end;
        switch (rng() % (long_run ? 4 : 3)) {
        case 0: break;
        case 1: end = " " + std::string(rng() % 2 ? "1-0" : "1/2-1/2"); break;
        case 2: end = sentences[rng() % sentences.size()]; break;
        default: end = " and White resigned."; break;
        }
        const std::string text = "Some words first.\n\n" + before[rng() % before.size()] + run + end + "\n";
        const std::vector<Game> read = chess::pgn::read_games(text);
        bool found = false, named = false;
        for (const Game& g : read) {
            named |= !g.errors.empty();
            const std::vector<chess::Move> got = g.mainline_moves();
            found |= got.size() >= plies && std::equal(moves.begin(), moves.begin() + plies, got.begin());
        }
        EXPECT_TRUE(found || named) << "a run of " << plies << " plies passed over without a word:\n" << shown(text);
        EXPECT_EQ(chess::pgn::scan(text).size(), read.size()) << text;
        ++checked;
        quiet += found && !named;
        if (HasFailure()) break;
    }
    EXPECT_GT(checked, 100u);
    EXPECT_GT(quiet, checked * 9 / 10) << "most runs read whole, with no error";
}

// Markup as copies of pages, posts and e-mails leave it around a game. Each style changes how a
// line, a move word or the whole movetext is written; a game gets one or two of them.
struct MarkupStyle {
    std::string quote;              // before every line: "> ", ">", "> > ", or nothing
    bool html = false;              // "<p>" around, "<br>" at line ends, "&nbsp;" after numbers, "<b>"
    bool emphasis = false;          // "**e4**", "*e4*", "__e4__" on some moves
    bool fence = false;             // a code fence around the movetext
    bool forum = false;             // "[pgn]" around, glued, "[b]" on some moves
    bool stars = false;             // a line of stars inside the movetext, before a move number
    bool clocks = false;            // clock times and evaluations after some moves
    bool figurines = false;         // piece letters as figurines of either colour
    bool typed_result = false;      // "1–0", "½-½", "1-0."
};

MarkupStyle random_markup_style(std::mt19937& rng) {
    MarkupStyle m;
    for (int picks = 1 + rng() % 2; picks > 0; --picks) {
        switch (rng() % 9) {
        case 0: m.quote = std::vector<std::string>{"> ", ">", "> > ", ">> "}[rng() % 4]; break;
        case 1: m.html = true; break;
        case 2: m.emphasis = true; break;
        case 3: m.fence = true; break;
        case 4: m.forum = true; break;
        case 5: m.stars = true; break;
        case 6: m.clocks = true; break;
        case 7: m.figurines = true; break;
        default: m.typed_result = true; break;
        }
    }
    return m;
}

// A move's SAN with its piece letter as a figurine, white or black.
std::string with_figurine(const std::string& san, std::mt19937& rng) {
    static const std::string letters = "KQRBN";
    const std::size_t piece = letters.find(san[0]);
    if (piece == std::string::npos || san.rfind("O-O", 0) == 0) return san;
    const unsigned char glyph = static_cast<unsigned char>(0x94 + piece + (rng() % 2 ? 6 : 0));
    return std::string("\xE2\x99") + char(glyph) + san.substr(1);
}

std::string marked_up_result(const std::string& result, bool typed, std::mt19937& rng) {
    if (!typed) return result;
    if (result == "1-0") return rng() % 2 ? "1\u20130" : "1-0.";
    if (result == "0-1") return rng() % 2 ? "0\u20141" : "0-1.";
    if (result == "1/2-1/2") return rng() % 2 ? "\u00BD-\u00BD" : "\u00BD\u2013\u00BD";
    return result;
}

// The game with its tags (or, for `tags` false, its movetext alone) as a copy with `m` leaves it.
std::string marked_up_game(const Game& game, bool tags, const MarkupStyle& m, std::mt19937& rng) {
    std::vector<std::string> lines;
    if (tags)
        for (const auto& [name, value] : game.headers.items())
            lines.push_back("[" + name + " \"" + chess::pgn::escape_tag_value(value) + "\"]");
    if (tags) lines.push_back("");
    if (m.fence) lines.push_back(rng() % 2 ? "```pgn" : "```");
    std::string line = m.forum ? "[pgn]" : m.html ? "<p>" : "";
    chess::Board board = game.start_board();
    int words_on_line = 0;
    for (const chess::GameNode* node = game.next(); node; node = node->next()) {
        const bool white = board.turn() == chess::Color::White;
        if (white && words_on_line >= 8) {
            lines.push_back(line + (m.html ? "<br>" : ""));
            line.clear();
            words_on_line = 0;
            if (m.stars && rng() % 8 == 0) {
                lines.push_back("");
                lines.push_back(rng() % 2 ? "*****" : "* * *");
                lines.push_back("");
            }
        }
        std::string word = board.san(node->move());
        if (m.figurines && rng() % 2) word = with_figurine(word, rng);
        if (m.emphasis && rng() % 4 == 0) {
            const std::string mark = std::vector<std::string>{"**", "*", "__"}[rng() % 3];
            word = mark + word + mark;
        }
        if (m.html && rng() % 5 == 0) word = "<b>" + word + "</b>";
        if (m.forum && rng() % 5 == 0) word = "[b]" + word + "[/b]";
        if (white) word = std::to_string(board.fullmove_number()) + (m.html && rng() % 2 ? ".&nbsp;" : ". ") + word;
        if (m.clocks && rng() % 3 == 0) {
            const int seconds = static_cast<int>(rng() % 600);
            const std::string clock = std::to_string(seconds / 60) + ":" + char('0' + seconds % 60 / 10) + char('0' + seconds % 10);
            const std::string eval = std::string(rng() % 2 ? "+" : "-") + std::to_string(rng() % 4) + "." + std::to_string(rng() % 100);
            word += " " + std::vector<std::string>{"(" + clock + ")", clock, eval, "(" + eval + ")"}[rng() % 4];
        }
        line += (line.empty() || line.back() == ']' || line.back() == '>' ? "" : " ") + word;
        ++words_on_line;
        board.push(node->move());
    }
    const std::string result = game.headers.value("Result", "*");
    line += " " + marked_up_result(result, m.typed_result, rng) + (m.forum ? "[/pgn]" : m.html ? "</p>" : "");
    lines.push_back(line);
    if (m.fence) lines.push_back("```");
    std::string text;
    for (const std::string& l : lines) text += (l.empty() && m.quote.size() > 1 ? m.quote.substr(0, 1) : m.quote + l) + "\n";
    return text;
}

// Corpus games, three to a file, with or without their tags, each written with the markup a copy
// leaves (quote marks with and without their space, HTML tags and entities, markdown emphasis and
// code fences, forum tags, lines of stars, clock times and evaluations, figurines, results as
// people type them), a blank line between them: every game reads whole, as itself, and none is
// made up from markup; the index finds the same games.
TEST(PgnCorpus, GamesWithTheMarkupACopyLeavesReadWhole) {
    std::mt19937 rng(20261222);
    const std::vector<Game> games = sampled_corpus_games();
    for (std::size_t first = 0; first + 3 <= games.size(); first += 3) {
        std::string text;
        std::vector<bool> tagged;
        for (std::size_t i = first; i < first + 3; ++i) {
            tagged.push_back(rng() % 2 == 0);
            text += marked_up_game(games[i], tagged.back(), random_markup_style(rng), rng) + "\n";
        }
        const auto read = chess::pgn::read_games(text);
        ASSERT_EQ(read.size(), 3u) << text;
        for (std::size_t i = 0; i < 3; ++i) {
            const Game& want = games[first + i];
            if (tagged[i]) {
                EXPECT_EQ(read[i].headers, want.headers) << text;
            }
            EXPECT_EQ(read[i].headers.value("Result"), want.headers.value("Result", "*")) << text;
            EXPECT_EQ(pgn_checks::line_san(&read[i]), pgn_checks::line_san(&want)) << text;
            EXPECT_TRUE(read[i].errors.empty()) << read[i].errors.front() << "\n" << text;
        }
        const auto index = chess::pgn::scan(text);
        ASSERT_EQ(index.size(), 3u) << text;
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(index[i].headers, read[i].headers) << text;
        if (HasFailure()) break;
    }
}

// Every game of every PGN file in the repository (the corpus, the shipped puzzle sets and the
// tests' fixtures) reads back from what is written of it as the same game.
TEST(PgnCorpus, EveryGameReadsBackFromItsWrittenText) {
    std::vector<std::filesystem::path> files;
    for (const char* folder : {"chess_gui", "chesslib", "tests", "tools", "bench"}) {
        const std::filesystem::path root = std::filesystem::path(MAROVANT_SOURCE_DIR) / folder;
        if (!std::filesystem::exists(root)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
            if (entry.is_regular_file() && entry.path().extension() == ".pgn") files.push_back(entry.path());
    }
    ASSERT_GE(files.size(), 10u) << "the repository's PGN files were not found under " << MAROVANT_SOURCE_DIR;
    std::size_t games = 0;
    for (const auto& path : files) {
        for (const Game& g : chess::pgn::read_games(read_file(path.string()))) {
            ++games;
            const std::string difference = pgn_checks::round_trip_difference(g);
            EXPECT_EQ(difference, "") << path << ", game " << pgn_checks::outline(g);
            if (!difference.empty()) break;
        }
    }
    EXPECT_GE(games, corpus_games().size());
}

} // namespace
