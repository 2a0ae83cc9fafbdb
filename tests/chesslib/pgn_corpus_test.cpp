// The PGN reader on real games: slices of the shipped corpus with a comment left open and the
// kinds of text that used to take the games after it along, and read-write-read round trips
// over every PGN file in the repository.
#include "chesslib/pgn.h"
#include "pgn_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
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
std::size_t random_in_movetext(const std::string& game, char c, std::mt19937& rng) {
    const std::size_t result = game.find_last_of(" \n", game.find_last_not_of(" \t\r\n"));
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

// A file made of corpus games, once as sound PGN and once with one game's "{" left open. The
// sound text carries what a collection may hold and the reader must not take for the end of that
// comment: a "}" in the next game's tags, after a ";" or on a "%" line; games without a result
// or with text after it; Event lines with blanks; comments elsewhere that quote a header.
struct DamagedSlice {
    std::string sound, damaged;
    std::size_t damaged_game = 0;
    std::string damaged_prefix; // the damaged game's text up to its "{"
};

DamagedSlice make_slice(std::mt19937& rng) {
    const auto& all = corpus_games();
    const std::size_t n = 2 + rng() % 9;
    const std::size_t first = rng() % (all.size() - n);
    const std::size_t k = rng() % n;
    const int kind = static_cast<int>(rng() % 3);
    DamagedSlice slice;
    slice.damaged_game = k;
    for (std::size_t i = 0; i < n; ++i) {
        const std::string& game = all[first + i];
        const std::size_t second_line = game.find('\n') + 1;
        std::vector<Edit> edits;
        if (i > k && kind == 0 && i == k + 1) {
            const int where = static_cast<int>(rng() % 3);
            const std::size_t line_break = random_in_movetext(game, '\n', rng);
            if (where == 0 || line_break == std::string::npos) edits.push_back({second_line, 0, "[Annotator \"smile :-}\"]\n"});
            else if (where == 1) edits.push_back({line_break, 0, " ; a } here"});
            else edits.push_back({line_break + 1, 0, "%a } here\n"});
        } else if (i > k && kind == 1) {
            // The result token is the movetext's last word.
            const std::size_t end = game.find_last_not_of(" \t\r\n") + 1;
            const std::size_t word = game.find_last_of(" \n", end - 1) + 1;
            edits.push_back(rng() % 2 ? Edit{word, end - word, ""} : Edit{end, 0, " ; end"});
            if (i + 1 == n) edits.push_back({second_line, 0, "[Annotator \"smile :-}\"]\n"});
        } else if (i > k && kind == 2) {
            static const char* const events[] = {"  [Event ", "[Event  ", "[ Event ", "\t[ Event\t"};
            edits.push_back({0, 7, events[rng() % 4]});
        }
        // Sound comments that quote a header, now and then with another comment holding a "{",
        // in games the damage does not reach.
        if (i != k && rng() % 4 == 0)
            if (const std::size_t at = random_in_movetext(game, ' ', rng); at != std::string::npos)
                edits.push_back({at, 0, std::string(" {the header read:\n[Event \"Quoted\"]\n[Annotator \":-}\"]\n}") +
                                            (rng() % 2 ? " {and a { brace}" : "")});
        const std::string text = edited(game, edits);
        slice.sound += text;
        if (i != k) {
            slice.damaged += text;
            continue;
        }
        std::size_t at = random_in_movetext(game, ' ', rng);
        if (at == std::string::npos) at = movetext_start(game);
        slice.damaged_prefix = game.substr(0, at);
        slice.damaged += slice.damaged_prefix + " {left open" + game.substr(at);
    }
    return slice;
}

TEST(PgnCorpus, ACommentLeftOpenTakesNoOtherGameAlong) {
    std::mt19937 rng(20261216);
    for (int file = 0; file < 300; ++file) {
        const DamagedSlice slice = make_slice(rng);
        const std::vector<Game> sound = chess::pgn::read_games(slice.sound);
        const std::vector<Game> damaged = chess::pgn::read_games(slice.damaged);
        const std::string context = "file " + std::to_string(file) + ", game " +
                                    std::to_string(slice.damaged_game + 1) + " damaged:\n" + slice.damaged;
        for (const Game& g : sound) ASSERT_TRUE(g.errors.empty()) << g.errors.front() << "\n" << context;
        ASSERT_EQ(damaged.size(), sound.size()) << context;
        for (std::size_t i = 0; i < sound.size(); ++i) {
            EXPECT_EQ(pgn_checks::round_trip_difference(sound[i]), "") << context;
            EXPECT_EQ(pgn_checks::round_trip_difference(damaged[i]), "") << context;
            if (i != slice.damaged_game) {
                ASSERT_EQ(chess::pgn::write(damaged[i]), chess::pgn::write(sound[i])) << "game " << i + 1 << ", " << context;
                continue;
            }
            // The damaged game keeps its moves up to the brace, and says what happened.
            const auto prefix = chess::pgn::read_game(slice.damaged_prefix);
            ASSERT_TRUE(prefix) << context;
            EXPECT_EQ(damaged[i].headers, sound[i].headers) << context;
            EXPECT_EQ(damaged[i].mainline_moves(), prefix->mainline_moves()) << context;
            ASSERT_EQ(damaged[i].errors, std::vector<std::string>{"unterminated comment"}) << context;
        }
        EXPECT_EQ(chess::pgn::scan(slice.damaged).size(), sound.size()) << context;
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
