/*
 * Runs a UCI engine over the test positions of a JSON rating-test file and rates each move it
 * picks against that position's score table. load_test_data checks the file's layout and adds
 * normalised move keys. run_test_suite starts a fresh SyncUCIEngine for each game that passes its
 * filters, and run_engine_on_game walks that game's plies. The result structs store per-ply
 * records and compute every rating from them on demand.
 */
#include "chess_gui/analysis/vedozezidido.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "chess_gui/analysis/analysis_errors.h"
#include "chess_gui/analysis/engine_adapter.h"
#include "chess_gui/paths.h"
#include "chesslib/board.h"

namespace analysis {

using nlohmann::ordered_json;

// Reduces written moves to bare score-table keys. For example, " 12... 0-0+ " is trimmed, loses
// "12... " and becomes "O-O+". A leading "..." without a number is dropped too, and check signs
// stay.
std::string normalise_move_key(std::string_view text) {
    // QString, so that "…" (U+2026) is one character like ".".
    static const QRegularExpression move_number(QStringLiteral("^[0-9]+\\s*[.\\x{2026}]+\\s*"));
    static const QRegularExpression dots(QStringLiteral("^[.\\x{2026}]+\\s*"));
    QString key = QString::fromUtf8(text.data(), static_cast<int>(text.size())).trimmed();
    key.remove(move_number);
    key.remove(dots);
    key = key.trimmed();
    // Long castling goes first, because otherwise "0-0-0" would become "O-O-0".
    key.replace(QStringLiteral("0-0-0"), QStringLiteral("O-O-O"));
    key.replace(QStringLiteral("0-0"), QStringLiteral("O-O"));
    return key.toStdString();
}

std::string default_test_data_path() {
    return (paths::resource_dir() + QStringLiteral("/chess_gui/data/vedozezidido.json")).toStdString();
}

namespace {

// The key is checked first because a const operator[] on a missing key has undefined behaviour in
// nlohmann::json; `where` names the place in the ValueError.
const ordered_json& required(const ordered_json& object, const char* key, const char* where) {
    if (!object.is_object() || !object.contains(key))
        throw ValueError(std::string("Rating-test data: ") + where + " lacks \"" + key + "\".");
    return object[key];
}

// Two raw keys can normalise alike, as "12.e4" and "e4" do. The entry then keeps the first one's
// place but holds the later score, since assigning to an existing key overwrites its value.
void add_normalised_keys(ordered_json& ply) {
    const ordered_json& scores = required(ply, "scores", "a test ply");
    if (!scores.is_object()) throw ValueError("Rating-test data: \"scores\" is not an object.");
    ordered_json normalised = ordered_json::object();
    for (const auto& [key, value] : scores.items()) {
        if (!value.is_number()) throw ValueError("Rating-test data: the score of \"" + key + "\" is not a number.");
        normalised[normalise_move_key(key)] = value;  // a clash keeps the first key's place
    }
    ply["scores_normalised"] = std::move(normalised);
    // Written only when non-empty; otherwise run_engine_on_game normalises historical_move itself.
    if (ply.contains("historical_move") && ply["historical_move"].is_string()) {
        const std::string san = normalise_move_key(ply["historical_move"].get<std::string>());
        if (!san.empty()) ply["historical_san"] = san;
    }
}

}  // namespace

// Returns the parsed file with scores_normalised added to every ply. A gap in the layout raises
// ValueError naming where it was found.
ordered_json load_test_data(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw FileNotFoundError("Rating-test data not found: " + path);
    std::stringstream text;
    text << in.rdbuf();
    // Parsing without exceptions gives a discarded value on bad JSON, which is reported here with
    // the path.
    ordered_json data = ordered_json::parse(text.str(), nullptr, false);
    if (data.is_discarded()) throw ValueError("Rating-test data is not valid JSON: " + path);
    required(data, "schools", "the file");
    ordered_json& schools = data["schools"];
    if (!schools.is_object()) throw ValueError("Rating-test data: \"schools\" is not an object.");
    for (auto& [slug, school] : schools.items()) {
        const ordered_json& games = required(school, "games", ("school " + slug).c_str());
        if (!games.is_array()) throw ValueError("Rating-test data: the games of " + slug + " are not a list.");
        for (auto& game : school["games"]) {
            const ordered_json& plies = required(game, "test_plies", "a game");
            if (!plies.is_array()) throw ValueError("Rating-test data: \"test_plies\" is not a list.");
            for (auto& ply : game["test_plies"]) add_normalised_keys(ply);
        }
    }
    return data;
}

int GameResult::white_plies() const {
    return static_cast<int>(std::count_if(plies.begin(), plies.end(), [](const PlyResult& p) { return p.side == "white"; }));
}

// Every ply not marked "white" counts here.
int GameResult::black_plies() const { return n_plies() - white_plies(); }

// The average score as a share of TEST_BEST_SCORE, scaled to TEST_FULL_RATING. For example, four
// plies that together score two TEST_BEST_SCOREs give half of TEST_FULL_RATING. No scores give 0.
double rating_of_scores(const std::vector<double>& scores) {
    if (scores.empty()) return 0.0;
    double sum = 0.0;
    for (double s : scores) sum += s;
    return sum / (static_cast<double>(scores.size()) * TEST_BEST_SCORE) * TEST_FULL_RATING;
}

namespace {

// A null side takes every ply, which is how total_score is computed.
double side_rating(const std::vector<PlyResult>& plies, const char* side) {
    std::vector<double> scores;
    for (const PlyResult& p : plies)
        if (!side || p.side == side) scores.push_back(p.score);
    return rating_of_scores(scores);
}

double mean(const std::vector<double>& values) {
    if (values.empty()) return 0.0;
    double sum = 0.0;
    for (double v : values) sum += v;
    return sum / static_cast<double>(values.size());
}

}  // namespace

double GameResult::white_score() const { return side_rating(plies, "white"); }
double GameResult::black_score() const { return side_rating(plies, "black"); }
double GameResult::total_score() const { return side_rating(plies, nullptr); }

// Each game weighs the same whatever its length; a school with no games gives 0.
double SchoolResult::astr() const {
    std::vector<double> totals;
    for (const GameResult& g : games) totals.push_back(g.total_score());
    return mean(totals);
}

// Empty schools are skipped, so a school kept by the school filter whose games all failed the game
// filter does not pull the mean towards 0.
double TestSuiteResult::combined_astr() const {
    std::vector<double> ratings;
    for (const SchoolResult& s : schools)
        if (!s.games.empty()) ratings.push_back(s.astr());
    return mean(ratings);
}

// An absent id, title or starting_fen becomes an empty string; year is set only when it is an
// integer.
GameResult game_result_for(const ordered_json& game) {
    GameResult result;
    result.game_id = game.value("id", "");
    result.title = game.value("title", "");
    if (game.contains("year") && game["year"].is_number_integer()) result.year = game["year"].get<int>();
    result.starting_fen = game.value("starting_fen", "");
    return result;
}

namespace {

// "bestmove 0000" and "(none)" are how engines say they have no move.
bool is_no_move(const std::string& uci) { return uci.empty() || uci == "0000" || uci == "(none)"; }

std::string side_name(chess::Color c) { return c == chess::Color::White ? "white" : "black"; }

}  // namespace

// A FEN that does not read returns the game with no plies. Otherwise each ply is analysed, scored
// and recorded, and then the board follows the game. Any ply that cannot be followed ends the
// loop, keeping the records already made.
GameResult run_engine_on_game(SyncUCIEngine& engine, const ordered_json& game, std::optional<int> movetime_ms,
                              std::optional<int> depth) {
    GameResult result = game_result_for(game);
    auto board = chess::Board::from_fen(result.starting_fen);
    if (!board) return result;
    engine.new_game();
    const ordered_json& plies = game.at("test_plies");
    for (std::size_t i = 0; i < plies.size(); ++i) {
        const ordered_json& ply = plies[i];
        const std::string side = ply.value("side", "");
        // Stops at the first ply whose side is not the side to move, so no ply is scored on the
        // wrong position.
        if (side != side_name(board->turn())) break;

        QElapsedTimer clock;
        clock.start();
        // In movetime mode analyze_position sends go movetime and leaves depth unused. The timing
        // also covers its MultiPV, position and isready exchange.
        const auto [lines, best] = engine.analyze_position(board->fen(), depth.value_or(64), 1, movetime_ms);
        const long long elapsed = clock.elapsed();
        if (is_no_move(best)) break;

        const std::optional<chess::Move> move = board->parse_uci(best);
        PlyResult record;
        record.index = static_cast<int>(i);
        record.side = side;
        record.engine_move_uci = best;
        record.engine_move_san = move ? board->san(*move) : best;
        // Keys come from scores_normalised when load_test_data has added it. A move missing from
        // the table scores MISSING_MOVE_FALLBACK with no matched_key. So does an engine move that
        // does not parse, which keeps its UCI text.
        const ordered_json& table = ply.contains("scores_normalised") ? ply["scores_normalised"] : ply["scores"];
        record.score = MISSING_MOVE_FALLBACK;
        if (table.contains(record.engine_move_san)) {
            record.matched_key = record.engine_move_san;
            record.score = table[record.engine_move_san].get<double>();
        }
        record.elapsed_ms = elapsed;
        result.plies.push_back(record);

        // The board follows the game's own move; only a ply without one follows the engine's move.
        // A historical move that cannot be played ends the game.
        std::string historical = ply.value("historical_san", "");
        if (historical.empty()) historical = normalise_move_key(ply.value("historical_move", ""));
        if (historical.empty()) {
            if (!move) break;
            board->push(*move);
            continue;
        }
        if (!board->push_san(historical)) break;
    }
    return result;
}

std::string local_timestamp() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toStdString();
}

namespace {

// No filter passes everything; a filter that is present but empty passes nothing.
bool passes(const std::optional<std::vector<std::string>>& filter, const std::string& value) {
    return !filter || std::find(filter->begin(), filter->end(), value) != filter->end();
}

}  // namespace

// Requires exactly one of movetime_ms and depth. Schools that pass the filter are listed even when
// none of their games do. Progress is reported before each game and once more with "done".
TestSuiteResult run_test_suite(const std::string& engine_path, const TestSuiteOptions& options) {
    if (options.movetime_ms.has_value() == options.depth.has_value())
        throw ValueError("Exactly one of movetime_ms or depth must be provided.");
    const ordered_json data = load_test_data(options.data_path);

    // Holds an index, not a reference, because suite.schools grows while games are planned. The
    // game pointer stays valid because data lives until the function returns.
    struct Planned {
        std::size_t school;
        const ordered_json* game;
    };
    TestSuiteResult suite;
    // engine_id records the path given; engine_name is filled below from the id name the first
    // engine reports.
    suite.engine_id = engine_path;
    suite.time_per_move_ms = options.movetime_ms;
    suite.threads = options.threads;
    suite.hash_mb = options.hash_mb;
    suite.started_at = local_timestamp();
    std::vector<Planned> planned;
    for (const auto& [slug, school] : data["schools"].items()) {
        if (!passes(options.schools, slug)) continue;
        suite.schools.push_back(SchoolResult{slug, school.value("name", slug), {}});
        for (const ordered_json& game : school["games"])
            if (passes(options.game_ids, game.value("id", ""))) planned.push_back({suite.schools.size() - 1, &game});
    }

    const int total = static_cast<int>(planned.size());
    for (int i = 0; i < total; ++i) {
        const ordered_json& game = *planned[static_cast<std::size_t>(i)].game;
        if (options.progress) options.progress(i, total, game.value("title", ""));
        SyncUCIEngine engine(engine_path);  // quit by its destructor however the game ends
        engine.start();
        // supported_options holds option names in lower case, so these tests match however the
        // engine capitalises Hash and Threads.
        if (engine.supported_options().count("hash")) engine.set_option("Hash", std::to_string(options.hash_mb));
        if (engine.supported_options().count("threads")) engine.set_option("Threads", std::to_string(options.threads));
        if (suite.engine_name.empty()) suite.engine_name = engine.engine_id();
        SchoolResult& school = suite.schools[planned[static_cast<std::size_t>(i)].school];
        GameResult result = run_engine_on_game(engine, game, options.movetime_ms, options.depth);
        result.school_slug = school.slug;
        school.games.push_back(std::move(result));
        engine.quit();
    }
    suite.finished_at = local_timestamp();
    if (options.progress) options.progress(total, total, "done");
    return suite;
}

namespace {

ordered_json optional_int(const std::optional<int>& value) { return value ? ordered_json(*value) : ordered_json(); }

}  // namespace

// The ratings are computed here from the stored plies. A missing year, time_per_move_ms or
// matched_key becomes JSON null, and ordered_json keeps the keys in the order written.
ordered_json result_to_dict(const TestSuiteResult& result) {
    ordered_json schools = ordered_json::array();
    for (const SchoolResult& s : result.schools) {
        ordered_json games = ordered_json::array();
        for (const GameResult& g : s.games) {
            ordered_json plies = ordered_json::array();
            for (const PlyResult& p : g.plies)
                plies.push_back({{"index", p.index},
                                 {"side", p.side},
                                 {"engine_move_san", p.engine_move_san},
                                 {"engine_move_uci", p.engine_move_uci},
                                 {"matched_key", p.matched_key ? ordered_json(*p.matched_key) : ordered_json()},
                                 {"score", p.score},
                                 {"elapsed_ms", p.elapsed_ms}});
            games.push_back({{"game_id", g.game_id},
                             {"title", g.title},
                             {"year", optional_int(g.year)},
                             {"white_score", g.white_score()},
                             {"black_score", g.black_score()},
                             {"total_score", g.total_score()},
                             {"n_plies", g.n_plies()},
                             {"plies", std::move(plies)}});
        }
        schools.push_back({{"slug", s.slug}, {"name", s.name}, {"astr", s.astr()}, {"games", std::move(games)}});
    }
    return {{"engine_id", result.engine_id},
            {"engine_name", result.engine_name},
            {"time_per_move_ms", optional_int(result.time_per_move_ms)},
            {"threads", result.threads},
            {"hash_mb", result.hash_mb},
            {"started_at", result.started_at},
            {"finished_at", result.finished_at},
            {"combined_astr", result.combined_astr()},
            {"schools", std::move(schools)}};
}

}  // namespace analysis
