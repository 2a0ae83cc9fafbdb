/*
 * Runs one school of the rating test as a walk through test plies. The constructor copies the
 * school's games and starts the first one. answer scores a legal move against the ply's table of
 * normalised scores and records it in the current game result. It then plays the historical move
 * and moves on. When the plies or the history run out, close_game files the game and starts the
 * next one or marks the school finished. to_state and load_state write and restore the filed
 * games, the current game's answers and both indices; load_state rebuilds the board by replaying
 * historical moves. school_list and the label helpers serve the picker and the feedback text.
 */
#include "chess_gui/training/rating_test.h"

#include <QString>

#include <algorithm>
#include <array>
#include <utility>

#include "chess_gui/analysis/json_text.h"

namespace training {

using nlohmann::ordered_json;

namespace {

// The bounds must stay in ascending order, because band_for returns on the first bound the rating
// is below.
constexpr std::array<std::pair<double, const char*>, 5> RATING_BANDS{{
    {1200, "Beginner"},
    {1500, "Intermediate"},
    {1800, "Club player"},
    {2100, "Strong club player"},
    {2400, "Tournament strength"},
}};
constexpr const char* TOP_BAND = "Master level";

// A verdict for every score at or above its bound, checked from the top.
constexpr std::array<std::pair<double, const char*>, 4> VERDICTS{{
    {30, "Best move"},
    {0, "Solid choice"},
    {-5, "Not the best"},
    {-10, "Inaccurate"},
}};
// Any score below -10, the lowest bound in VERDICTS, gets this.
constexpr const char* WORST_VERDICT = "Mistake";

// A shared empty object that lookups can return by reference when they find nothing; being static,
// the reference stays valid after the call.
const ordered_json& empty_object() {
    static const ordered_json empty = ordered_json::object();
    return empty;
}

// Gives the string at key, or an empty string when the key is missing or holds a number, null or
// anything else that is not a string, so absent optional fields read as empty.
std::string text_of(const ordered_json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// For example, 1650 is not below 1200 or 1500 but is below 1800, giving "Club player". A rating of
// 2400 or more passes every bound and gets TOP_BAND.
std::string band_for(double rating) {
    for (const auto& [bound, label] : RATING_BANDS)
        if (rating < bound) return label;
    return TOP_BAND;
}

// The bounds are walked from high to low, so a score gets the verdict of the highest bound it
// reaches. For example, -7 misses 30, 0 and -5 but reaches -10, giving "Inaccurate"; a score of
// exactly 0 is "Solid choice".
std::string move_verdict(double score) {
    for (const auto& [bound, verdict] : VERDICTS)
        if (score >= bound) return verdict;
    return WORST_VERDICT;
}

// A letter is upper-cased only when the character before it was not a letter, so digits and
// underscores start a new run: "a2b" becomes "A2B". QChar::isLetter also counts non-ASCII letters.
std::string school_display_name(const std::string& slug, const ordered_json& school) {
    const std::string own = text_of(school, "name");
    if (!own.empty()) return own;
    QString name = QString::fromStdString(slug);
    bool in_letters = false;
    for (QChar& c : name) {
        if (c.isLetter() && !in_letters) c = c.toUpper();
        in_letters = c.isLetter();
    }
    return name.toStdString();
}

// at() throws std::out_of_range when "schools" or the slug is absent. When "games" is missing or
// not an array, the school has no games, so the session is finished at once with no current game.
SchoolSession::SchoolSession(const ordered_json& data, const std::string& slug) : slug_(slug) {
    const ordered_json& school = data.at("schools").at(slug);
    name_ = school_display_name(slug, school);
    era_ = text_of(school, "era");
    summary_ = text_of(school, "summary");
    // games_ holds its own copies of the games, so the session does not read the caller's data
    // after construction.
    if (school.contains("games") && school["games"].is_array())
        for (const ordered_json& g : school["games"]) games_.push_back(g);
    result_.slug = slug_;
    result_.name = name_;
    if (games_.empty()) finished_ = true;  // nothing to take
    else start_game(0);
}

// game_index_ stays on the last game after the school finishes, so current_ decides whether there
// is a game to return.
const ordered_json& SchoolSession::game() const {
    return current_ ? games_[static_cast<std::size_t>(game_index_)] : empty_object();
}

namespace {

// A game with no "test_plies" array counts as having no plies.
const ordered_json& plies_of(const ordered_json& game) {
    static const ordered_json none = ordered_json::array();
    const auto it = game.find("test_plies");
    return it != game.end() && it->is_array() ? *it : none;
}

}  // namespace

// Counts the plies of every game, answered or not, from the copied data.
int SchoolSession::total_plies() const {
    int total = 0;
    for (const ordered_json& g : games_) total += static_cast<int>(plies_of(g).size());
    return total;
}

// Adds the answers already given in the game in progress to the answers of every filed game.
int SchoolSession::answered_plies() const {
    int answered = current_ ? current_->n_plies() : 0;
    for (const analysis::GameResult& g : result_.games) answered += g.n_plies();
    return answered;
}

// Null when no game is running or ply_index_ has passed the last ply; answer and load_state use
// this to tell that a game is used up.
const ordered_json* SchoolSession::ply_spec() const {
    if (!current_) return nullptr;
    const ordered_json& plies = plies_of(game());
    if (ply_index_ < 0 || ply_index_ >= static_cast<int>(plies.size())) return nullptr;
    return &plies[static_cast<std::size_t>(ply_index_)];
}

std::string SchoolSession::side_to_move() const { return board_.turn() == chess::Color::White ? "White" : "Black"; }

// A starting FEN that cannot be parsed falls back to a default-constructed Board.
void SchoolSession::start_game(int index) {
    game_index_ = index;
    ply_index_ = 0;
    const ordered_json& game = games_[static_cast<std::size_t>(index)];
    current_ = analysis::game_result_for(game);
    current_->school_slug = slug_;
    board_ = chess::Board::from_fen(current_->starting_fen).value_or(chess::Board());
}

// outcome is null when load_state calls this; then only the session itself changes.
void SchoolSession::close_game(AnswerOutcome* outcome) {
    result_.games.push_back(std::move(*current_));
    current_.reset();
    if (outcome) outcome->game_finished = true;
    if (game_index_ + 1 < n_games()) {
        start_game(game_index_ + 1);
    } else {
        finished_ = true;
        if (outcome) outcome->school_finished = true;
    }
}

// Returns nothing, and changes nothing, when the school is finished, no ply is left or the move is
// illegal on the current board.
std::optional<AnswerOutcome> SchoolSession::answer(const chess::Move& move) {
    const ordered_json* ply = ply_spec();
    if (finished_ || !ply || !board_.is_legal(move)) return std::nullopt;

    AnswerOutcome outcome;
    outcome.san = board_.san(move);
    // The table is keyed by SAN. A ply without one uses the empty object, so every move is
    // unlisted, best stays empty and best_score keeps its default of BEST_MOVE_SCORE.
    const ordered_json& table = ply->contains("scores_normalised") ? (*ply)["scores_normalised"] : empty_object();
    outcome.unlisted = !table.contains(outcome.san);
    outcome.score = outcome.unlisted ? analysis::MISSING_MOVE_FALLBACK : table[outcome.san].get<double>();
    // Two passes: the first finds the top score, and the second takes the first key in table order
    // that reaches it. ordered_json keeps file order, so {"Nf3":40,"e4":40} gives best "Nf3".
    if (!table.empty()) {
        outcome.best_score = -1e300;
        for (const auto& [key, value] : table.items()) outcome.best_score = std::max(outcome.best_score, value.get<double>());
        for (const auto& [key, value] : table.items())
            if (value.get<double>() >= outcome.best_score) {
                outcome.best = key;
                break;
            }
    }

    // The answer is recorded before the board moves on; index is the ply's position in the game's
    // test_plies.
    analysis::PlyResult record;
    record.index = ply_index_;
    record.side = text_of(*ply, "side");
    record.engine_move_san = outcome.san;
    record.engine_move_uci = move.uci();
    if (!outcome.unlisted) record.matched_key = outcome.san;
    record.score = outcome.score;
    current_->plies.push_back(record);

    // The game goes on along the historical move, not the user's move. A missing or unplayable
    // historical SAN ends the game after this ply.
    outcome.historical_san = text_of(*ply, "historical_san");
    bool continued = false;
    if (!outcome.historical_san.empty()) continued = board_.push_san(outcome.historical_san).has_value();
    ++ply_index_;

    outcome.verdict = move_verdict(outcome.score);
    // With an empty table best_score stays at 30, so any score of 30 or more counts as best.
    outcome.was_best = outcome.score >= outcome.best_score;
    // The game closes when the history cannot continue or no next ply exists; the outcome then
    // carries game_finished, and school_finished too if it was the last game.
    if (!continued || !ply_spec()) close_game(&outcome);
    return outcome;
}

namespace {

// The saved form of one answer; matched_key is not written, and ply_from_state does not set it.
ordered_json ply_state(const analysis::PlyResult& p) {
    return {{"index", p.index}, {"side", p.side}, {"san", p.engine_move_san}, {"uci", p.engine_move_uci},
            {"score", p.score}};
}

ordered_json plies_state(const std::vector<analysis::PlyResult>& plies) {
    ordered_json out = ordered_json::array();
    for (const analysis::PlyResult& p : plies) out.push_back(ply_state(p));
    return out;
}

bool has_keys(const ordered_json& entry, std::initializer_list<const char*> keys) {
    if (!entry.is_object()) return false;
    return std::all_of(keys.begin(), keys.end(), [&](const char* k) { return entry.contains(k); });
}

// These checks vet every saved entry before load_state changes anything, so a malformed state is
// refused whole. A game's year may be null.
bool is_ply_entry(const ordered_json& p) {
    return has_keys(p, {"index", "side", "san", "uci", "score"}) && p["index"].is_number_integer() &&
           p["side"].is_string() && p["san"].is_string() && p["uci"].is_string() && p["score"].is_number();
}

bool is_ply_list(const ordered_json& list) {
    return list.is_array() && std::all_of(list.begin(), list.end(), is_ply_entry);
}

bool is_game_entry(const ordered_json& g) {
    return has_keys(g, {"game_id", "title", "year", "starting_fen", "plies"}) && g["game_id"].is_string() &&
           g["title"].is_string() && (g["year"].is_null() || g["year"].is_number_integer()) &&
           g["starting_fen"].is_string() && is_ply_list(g["plies"]);
}

analysis::PlyResult ply_from_state(const ordered_json& p) {
    analysis::PlyResult ply;
    ply.index = p["index"].get<int>();
    ply.side = p["side"].get<std::string>();
    ply.engine_move_san = p["san"].get<std::string>();
    ply.engine_move_uci = p["uci"].get<std::string>();
    ply.score = p["score"].get<double>();
    return ply;
}

}  // namespace

// Filed games are saved with their metadata. The game in progress is saved as its answers alone,
// because load_state rebuilds it from the school data at game_index.
std::string SchoolSession::to_state() const {
    ordered_json games = ordered_json::array();
    for (const analysis::GameResult& g : result_.games)
        games.push_back({{"game_id", g.game_id},
                         {"title", g.title},
                         {"year", g.year ? ordered_json(*g.year) : ordered_json()},
                         {"starting_fen", g.starting_fen},
                         {"plies", plies_state(g.plies)}});
    const ordered_json state = {{"slug", slug_},
                                {"game_index", game_index_},
                                {"ply_index", ply_index_},
                                {"games", std::move(games)},
                                {"current", current_ ? plies_state(current_->plies) : ordered_json::array()}};
    return analysis::json_text::dump_document(state);
}

// Every check comes before the first change, so a false return leaves the session as it was. Text
// that does not parse gives a discarded value instead of throwing, and game_index must name one of
// this school's games.
bool SchoolSession::load_state(const std::string& text) {
    const ordered_json state = ordered_json::parse(text, nullptr, false);
    if (state.is_discarded() || !state.is_object() || text_of(state, "slug") != slug_) return false;
    const ordered_json game_index = state.value("game_index", ordered_json(0));
    if (!game_index.is_number_integer() || game_index.get<long long>() < 0 ||
        game_index.get<long long>() >= n_games())
        return false;
    const ordered_json games = state.value("games", ordered_json::array());
    const ordered_json current = state.value("current", ordered_json::array());
    if (!games.is_array() || !std::all_of(games.begin(), games.end(), is_game_entry) || !is_ply_list(current))
        return false;
    const ordered_json ply_index = state.value("ply_index", ordered_json(0));
    if (!ply_index.is_number_integer()) return false;

    // From here on the state is accepted and the call returns true.
    result_.games.clear();
    for (const ordered_json& g : games) {
        analysis::GameResult game;
        game.game_id = g["game_id"].get<std::string>();
        game.school_slug = slug_;
        game.title = g["title"].get<std::string>();
        if (g["year"].is_number_integer()) game.year = g["year"].get<int>();
        game.starting_fen = g["starting_fen"].get<std::string>();
        for (const ordered_json& p : g["plies"]) game.plies.push_back(ply_from_state(p));
        result_.games.push_back(std::move(game));
    }
    finished_ = false;
    // start_game resets the board, the ply index and the current result, so the saved answers are
    // appended to a fresh record.
    start_game(static_cast<int>(game_index.get<long long>()));
    for (const ordered_json& p : current) current_->plies.push_back(ply_from_state(p));

    const ordered_json& plies = plies_of(game());
    // The saved ply index is held to the game's plies: 7 with 5 plies replays 5 moves, and a
    // negative index replays none.
    const long long wanted = std::clamp<long long>(ply_index.get<long long>(), 0, static_cast<long long>(plies.size()));
    // If a historical move fails, replay stops with ply_index_ on that move, so the board and the
    // index agree, and the game stays open.
    for (int i = 0; i < wanted; ++i) {
        if (!board_.push_san(text_of(plies[static_cast<std::size_t>(i)], "historical_san"))) {
            ply_index_ = i;
            return true;
        }
        ply_index_ = i + 1;
    }
    // A game whose test plies are all answered is filed now, as the answer
    // that used the last one would have done; else no position is ever asked.
    if (!ply_spec()) close_game(nullptr);
    return true;
}

ordered_json load_schools() { return analysis::load_test_data(); }

// Schools come out in file order because ordered_json keeps insertion order; at() throws when
// "schools" is absent.
std::vector<SchoolSummary> school_list(const ordered_json& data) {
    std::vector<SchoolSummary> list;
    for (const auto& [slug, school] : data.at("schools").items()) {
        SchoolSummary s;
        s.slug = slug;
        s.name = school_display_name(slug, school);
        s.era = text_of(school, "era");
        s.summary = text_of(school, "summary");
        if (school.contains("games") && school["games"].is_array())
            for (const ordered_json& g : school["games"]) {
                ++s.n_games;
                s.n_plies += static_cast<int>(plies_of(g).size());
            }
        if (s.n_games > 0) list.push_back(std::move(s));
    }
    return list;
}

}  // namespace training
