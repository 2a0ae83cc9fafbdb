/*
 * Builds the rating-test JSON. Corpus keeps each PGN file's whole text and indexes every game's
 * headers and byte offset. find filters by tags and parses only the games that match. test_line
 * locates the numbered first test move and records the test plies. make_game starts a fresh engine
 * for each game, turns each ply's engine lines into a score table and advances by the historical
 * move. make_test_data walks the schools and games in source order, and ordered_json keeps that
 * order in the output.
 */
#include "test_data_maker.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "chess_gui/analysis/calculations.h"
#include "chess_gui/analysis/engine_adapter.h"
#include "chess_gui/analysis/vedozezidido.h"
#include "chesslib/pgn.h"

namespace ratingtest {

using nlohmann::ordered_json;

// Each entry stores the index of its text in texts_ (its size minus one right after the push) and
// the game's offset. This lets find re-read a game without keeping parsed games around.
Corpus::Corpus(const std::vector<std::string>& pgn_files) {
    for (const std::string& path : pgn_files) {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error("Cannot read the corpus file " + path);
        std::stringstream text;
        text << in.rdbuf();
        texts_.push_back(text.str());
        for (chess::pgn::IndexEntry& e : chess::pgn::scan(texts_.back()))
            entries_.push_back({texts_.size() - 1, e.offset, std::move(e.headers)});
    }
}

namespace {

bool contains_blind(const std::string& haystack, const std::string& needle) {
    return QString::fromStdString(haystack).contains(QString::fromStdString(needle), Qt::CaseInsensitive);
}

std::string describe(const ordered_json& lookup) { return lookup.dump(); }

}  // namespace

// Every lookup tag must match. "year" is a prefix test on Date, so 1958 matches "1958.10.05".
// Non-string values are dumped to text first. Other tags are case-blind substrings, so "olympiad"
// matches an Event of "Chess Olympiad".
chess::Game Corpus::find(const ordered_json& lookup) const {
    std::vector<chess::Game> found;
    for (const Entry& e : entries_) {
        bool match = true;
        for (const auto& [tag, wanted] : lookup.items()) {
            const std::string text = wanted.is_string() ? wanted.get<std::string>() : wanted.dump();
            if (tag == "year") match = e.headers.value("Date").rfind(text, 0) == 0;
            else match = contains_blind(e.headers.value(tag), text);
            if (!match) break;
        }
        if (!match) continue;
        chess::pgn::Reader reader(texts_[e.file]);
        reader.seek(e.offset);
        std::optional<chess::Game> game = reader.read_game();
        // A matching entry whose game cannot be read is skipped silently.
        if (!game) continue;
        const auto moves = game->mainline_moves();
        // Two matches count as one game when their mainline moves and starting FEN are equal,
        // whatever their headers say.
        const bool known = std::any_of(found.begin(), found.end(), [&](const chess::Game& g) {
            return g.mainline_moves() == moves && g.start_board().fen() == game->start_board().fen();
        });
        if (!known) found.push_back(std::move(*game));
    }
    if (found.empty()) throw std::runtime_error("No corpus game matches " + describe(lookup));
    if (found.size() > 1)
        throw std::runtime_error("Several corpus games (" + std::to_string(found.size()) + ") match " +
                                 describe(lookup));
    return std::move(found.front());
}

namespace {

// Gives "12.f4" when White moves and "12... Kf5" when Black moves.
std::string numbered(const chess::Board& board, const std::string& san) {
    const std::string number = std::to_string(board.fullmove_number());
    return board.turn() == chess::Color::White ? number + "." + san : number + "... " + san;
}

// Removing spaces lets "12...Kf5" and "12... Kf5" compare equal.
std::string without_blanks(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

}  // namespace

TestLine test_line(const chess::Game& game, const std::string& first_test_move, int test_plies) {
    const std::vector<chess::Move> moves = game.mainline_moves();
    chess::Board board = game.start_board();
    const std::string wanted = without_blanks(first_test_move);
    for (std::size_t i = 0; i < moves.size(); ++i) {
        // The first ply whose numbered SAN matches wins. Move numbers make a repeated SAN at
        // another point of the game impossible to confuse.
        if (without_blanks(numbered(board, board.san(moves[i]))) == wanted) {
            // With 40 moves and a match at i = 36, five plies give 41 > 40 and throw, while four
            // plies take exactly the last moves.
            if (i + static_cast<std::size_t>(test_plies) > moves.size())
                throw std::runtime_error("The game ends before its test plies: " + first_test_move);
            TestLine line;
            // The FEN is taken before the first test move is pushed, so it is the position the
            // tester faces.
            line.starting_fen = board.fen();
            for (int k = 0; k < test_plies; ++k) {
                const chess::Move& m = moves[i + static_cast<std::size_t>(k)];
                const std::string s = board.san(m);
                line.sides.push_back(board.turn() == chess::Color::White ? "white" : "black");
                line.historical_san.push_back(s);
                line.numbered_moves.push_back(numbered(board, s));
                board.push(m);
            }
            return line;
        }
        board.push(moves[i]);
    }
    throw std::runtime_error("The game has no move " + first_test_move);
}

int score_for_loss(double loss) {
    // The best move is placed at 0 and this move at -loss, then the strength is rounded to the
    // nearest whole number.
    return static_cast<int>(std::lround(analysis::per_move_strength(0.0, -loss, analysis::TEST_BEST_SCORE)));
}

ordered_json score_table(const std::vector<ScoredMove>& lines, const std::string& historical_san,
                         const std::string& historical_numbered) {
    struct Row {
        std::string key;
        int score;
    };
    std::vector<Row> rows;
    // Starts far below any evaluation, since mates are ±100, so the first line always sets best.
    double best = -1e9;
    for (const ScoredMove& m : lines) best = std::max(best, m.eval_pawns);
    bool historical_listed = false;
    for (const ScoredMove& m : lines) {
        // Loss is measured against the best line. Best +1.20 and a move at -0.30 give a loss of
        // 1.50.
        const int score = score_for_loss(best - m.eval_pawns);
        const bool historical = m.san == historical_san;
        // Moves scoring at or below the fallback are left out, but the historical move is always
        // kept.
        if (score <= analysis::MISSING_MOVE_FALLBACK && !historical) continue;
        rows.push_back({historical ? historical_numbered : m.san, score});
        historical_listed = historical_listed || historical;
    }
    // If the engine lines lack the historical move, it is added at the fallback score.
    if (!historical_listed) rows.push_back({historical_numbered, static_cast<int>(analysis::MISSING_MOVE_FALLBACK)});
    // The sort is stable, so equal scores keep the engine's order. ordered_json then keeps this
    // insertion order in the table.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.score > b.score; });
    ordered_json table = ordered_json::object();
    for (const Row& r : rows) table[r.key] = r.score;
    return table;
}

TestLine source_test_line(const Corpus& corpus, const ordered_json& source) {
    ordered_json lookup = source.at("lookup");
    // Copying year into the lookup makes find apply its Date prefix rule.
    if (source.contains("year")) lookup["year"] = source["year"];
    return test_line(corpus.find(lookup), source.at("first_test_move").get<std::string>(),
                     source.at("test_plies").get<int>());
}

namespace {

// Mates count as +-100 pawns, so that every mating move is a best move.
double mover_eval(const analysis::MoveAnalysis& line) {
    // A mate scores +100 or -100 by its sign. A line with neither mate nor cp counts as 0.
    if (line.eval_mate) return *line.eval_mate > 0 ? 100.0 : -100.0;
    return line.eval_cp ? static_cast<double>(*line.eval_cp) / 100.0 : 0.0;
}

ordered_json make_game(const ordered_json& source, const Corpus& corpus, const MakeOptions& options) {
    const TestLine line = source_test_line(corpus, source);

    analysis::SyncUCIEngine engine(options.engine_path);  // a fresh process, so a fresh hash, per game
    engine.start();
    engine.set_option("Threads", std::to_string(options.threads));
    engine.set_option("Hash", std::to_string(options.hash_mb));
    engine.new_game();

    ordered_json plies = ordered_json::array();
    auto board = chess::Board::from_fen(line.starting_fen);
    for (std::size_t k = 0; k < line.historical_san.size(); ++k) {
        // The legal move count goes to analyze_position with the depth, so the lines can cover
        // every legal move.
        const int legal = static_cast<int>(board->legal_moves().size());
        const auto [analysed, best] = engine.analyze_position(board->fen(), options.depth, legal);
        std::vector<ScoredMove> scored;
        for (const analysis::MoveAnalysis& a : analysed)
            if (const auto move = board->parse_uci(a.move_uci)) scored.push_back({board->san(*move), mover_eval(a)});
        if (scored.empty()) throw std::runtime_error("The engine gave no lines for " + board->fen());
        // sides, historical_san and numbered_moves share the index k, one entry for each test ply.
        plies.push_back({{"side", line.sides[k]},
                         {"scores", score_table(scored, line.historical_san[k], line.numbered_moves[k])},
                         {"historical_move", line.numbered_moves[k]}});
        // Playing the historical move keeps the next analysed position on the game's own line,
        // whatever the engine preferred.
        board->push_san(line.historical_san[k]);
    }
    engine.quit();

    // Key order is id, title, optional year, starting_fen, test_plies, and ordered_json writes
    // them in that order.
    ordered_json out = {{"id", source.at("id")}, {"title", source.at("title")}};
    if (source.contains("year")) out["year"] = source["year"];
    out["starting_fen"] = line.starting_fen;
    out["test_plies"] = std::move(plies);
    return out;
}

}  // namespace

// An exception from any game aborts the whole file, so no partial data is returned.
ordered_json make_test_data(const ordered_json& source, const Corpus& corpus, const MakeOptions& options) {
    ordered_json schools = ordered_json::object();
    for (const auto& [slug, school] : source.at("schools").items()) {
        ordered_json out = {{"name", school.at("name")}};
        // era and summary are copied only when the school has them.
        for (const char* key : {"era", "summary"})
            if (school.contains(key)) out[key] = school[key];
        ordered_json games = ordered_json::array();
        for (const ordered_json& game : school.at("games")) {
            // Progress is reported before each game is made, labelled with the school key and the
            // game's title, or an empty title when it has none.
            if (options.progress) options.progress(slug + ": " + game.value("title", ""));
            games.push_back(make_game(game, corpus, options));
        }
        out["games"] = std::move(games);
        schools[slug] = std::move(out);
    }
    return {{"schools", std::move(schools)}};
}

}  // namespace ratingtest
