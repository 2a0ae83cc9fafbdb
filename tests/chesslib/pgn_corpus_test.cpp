// The PGN reader on real games: slices of the shipped corpus with one game damaged and the
// kinds of text that used to take other games along, and read-write-read round trips over every
// PGN file in the repository.
#include "chesslib/pgn.h"
#include "pgn_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <random>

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

// Where a game's movetext starts: after the blank line that ends its tags.
std::size_t movetext_start(const std::string& game) { return game.find("\n\n") + 2; }

// A random offset in the movetext, before the result, that holds `c` (a space or a line break
// between tokens of a corpus game, which holds no comments); npos when there is none.
// Where the result token, the movetext's last word, begins.
std::size_t result_token_at(const std::string& game) {
    return game.find_last_of(" \n", game.find_last_not_of(" \t\r\n")) + 1;
}

std::size_t random_in_movetext(const std::string& game, char c, std::mt19937& rng) {
    const std::size_t result = result_token_at(game) - 1;
    std::vector<std::size_t> at;
    for (std::size_t i = movetext_start(game); i < result; ++i)
        if (game[i] == c) at.push_back(i);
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

// A side line that repeats a move of the game and holds `quote`, to stand after that move (at
// npos when the game has no move).
Edit variation_after_a_move(const std::string& game, const std::string& quote, std::mt19937& rng) {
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
    return places.empty() ? Edit{std::string::npos, 0, ""} : places[rng() % places.size()];
}

// A file made of corpus games, once as sound PGN and once with one game damaged: a "{" left
// open, or its text cut inside a tag line and the next game joined to it. The sound text carries
// what collections hold and the reader must not take for a game's end: a "}" in the next game's
// tags, after a ";" or on a "%" line, or among its moves; games without a result or with text
// after it; Event lines with blanks; BOMs and form feeds before a game; blank lines among tags;
// text in brackets among the moves; comments that quote a header, also right before the result or
// in a side line; CR LF, CR CR LF or LF CR line ends. A brace left open may have a stray "}"
// further on, in the damaged text alone (see add_stray_brace).
struct DamagedSlice {
    std::string sound, damaged;
    std::size_t damaged_game = 0;
    bool cut = false;           // the damage: a tag cut short (else a brace left open)
    std::string damaged_prefix; // the damaged game's text up to the damage
    std::vector<std::vector<chess::Move>> moves; // each game's main line in the corpus
    std::vector<std::size_t> damaged_starts;     // where each game begins in the damaged text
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
    const unsigned shape = rng() % 6;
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
        if (i != k && rng() % 3 == 0) {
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
        const std::string seam = i == 0 ? "" : std::vector<std::string>{"", "", "", "", "\xEF\xBB\xBF", "\f"}[rng() % 6];
        const std::string text = seam + edited(game, edits);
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
    // Line ends converted once more, as an editor or a transfer may.
    const std::string line_end = std::vector<std::string>{"\n", "\n", "\n", "\r\n", "\r\r\n", "\n\r"}[rng() % 6];
    if (line_end != "\n")
        for (std::string* text : {&slice.sound, &slice.damaged}) {
            std::string out;
            for (char c : *text) out += c == '\n' ? line_end : std::string(1, c);
            *text = out;
        }
    return slice;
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
        const auto index = chess::pgn::scan(slice.damaged);
        ASSERT_EQ(index.size(), sound.size()) << context;
        for (std::size_t i = 0; i < index.size(); ++i) EXPECT_EQ(index[i].headers, damaged[i].headers) << context;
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
