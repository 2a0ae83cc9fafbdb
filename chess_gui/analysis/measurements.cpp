/*
 * Converts analysis records to and from JSON text and to PGN, and builds one player's ratings from
 * their plies. Writing fills ordered JSON objects field by field, so keys come out in a fixed
 * order, then hands them to dump_document. Reading goes through Fields, which throws ValueError
 * naming the object for a missing key or a wrong type, and for an unknown key in players and
 * plies. measurement_to_pgn replays the played moves until one fails. build_player_measurement
 * collects one side's strengths and phases and passes those two lists to each rating calculation.
 */
#include "chess_gui/analysis/measurements.h"

#include <QDateTime>
#include <QString>
#include <algorithm>
#include <initializer_list>
#include <limits>
#include <tuple>

#include <nlohmann/json.hpp>

#include "chess_gui/analysis/analysis_errors.h"
#include "chess_gui/analysis/calculations.h"
#include "chess_gui/analysis/json_text.h"
#include "chess_gui/analysis/phase_classifier.h"
#include "chess_gui/analysis/san_parser.h"
#include "chess_gui/analysis/text_trim.h"
#include "chesslib/game.h"
#include "chesslib/pgn.h"

namespace analysis {

using json = nlohmann::ordered_json;

// Every field is compared, doubles included, by exact value.
bool operator==(const LineSnapshot& a, const LineSnapshot& b) {
    return std::tie(a.uci, a.san, a.eval_cp, a.eval_mate, a.eval_pawns) ==
           std::tie(b.uci, b.san, b.eval_cp, b.eval_mate, b.eval_pawns);
}

bool operator==(const PlyMeasurement& a, const PlyMeasurement& b) {
    return std::tie(a.ply, a.side, a.played_san, a.best_san, a.played_eval_pawns, a.best_eval_pawns,
                    a.eval_loss_pawns, a.phase, a.assessment, a.strength, a.legal_moves) ==
           std::tie(b.ply, b.side, b.played_san, b.best_san, b.played_eval_pawns, b.best_eval_pawns,
                    b.eval_loss_pawns, b.phase, b.assessment, b.strength, b.legal_moves);
}

bool operator==(const PlayerMeasurement& a, const PlayerMeasurement& b) {
    return std::tie(a.name, a.rating_ome, a.rating_opening, a.rating_middle, a.rating_end, a.rating_me,
                    a.assessment_counts, a.n_moves, a.gsr_overall, a.opening_knowledge, a.analytical_skills,
                    a.middle_calibrated, a.end_calibrated) ==
           std::tie(b.name, b.rating_ome, b.rating_opening, b.rating_middle, b.rating_end, b.rating_me,
                    b.assessment_counts, b.n_moves, b.gsr_overall, b.opening_knowledge, b.analytical_skills,
                    b.middle_calibrated, b.end_calibrated);
}

bool operator==(const Measurement& a, const Measurement& b) {
    return std::tie(a.white, a.black, a.date, a.event, a.site, a.eco, a.opening, a.result, a.engine_id,
                    a.engine_depth, a.engine_multipv, a.n_plies, a.white_measurement, a.black_measurement,
                    a.plies, a.analyzed_at, a.source, a.schema_version) ==
           std::tie(b.white, b.black, b.date, b.event, b.site, b.eco, b.opening, b.result, b.engine_id,
                    b.engine_depth, b.engine_multipv, b.n_plies, b.white_measurement, b.black_measurement,
                    b.plies, b.analyzed_at, b.source, b.schema_version);
}

// The time is written in UTC to the second, with the offset spelled out.
std::string now_iso() {
    // Qt's ISO form writes "Z" for UTC; the records carry the offset in full.
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toStdString() +
           "+00:00";
}

// --- Writing ---------------------------------------------------------------------------

namespace {

// A missing score is written as null; optional_integer reads null back as nothing, so missing
// scores survive a round trip.
json optional_number(const std::optional<long long>& v) { return v ? json(*v) : json(nullptr); }

json snapshot_json(const LineSnapshot& s) {
    json j = json::object();
    j["uci"] = s.uci;
    j["san"] = s.san;
    j["eval_cp"] = optional_number(s.eval_cp);
    j["eval_mate"] = optional_number(s.eval_mate);
    // eval_pawns is written even when a centipawn or mate score is present.
    j["eval_pawns"] = s.eval_pawns;
    return j;
}

json counts_json(const AssessmentCounts& counts) {
    json j = json::object();
    // Keys follow the order items() yields, since ordered_json keeps insertion order.
    for (const auto& [name, n] : counts.items()) j[name] = n;
    return j;
}

json player_json(const PlayerMeasurement& p) {
    json j = json::object();
    j["name"] = p.name;
    j["rating_ome"] = p.rating_ome;
    j["rating_opening"] = p.rating_opening;
    j["rating_middle"] = p.rating_middle;
    j["rating_end"] = p.rating_end;
    j["rating_me"] = p.rating_me;
    j["assessment_counts"] = counts_json(p.assessment_counts);
    j["n_moves"] = p.n_moves;
    j["gsr_overall"] = p.gsr_overall;
    j["opening_knowledge"] = p.opening_knowledge;
    j["analytical_skills"] = p.analytical_skills;
    j["middle_calibrated"] = p.middle_calibrated;
    j["end_calibrated"] = p.end_calibrated;
    return j;
}

json ply_json(const PlyMeasurement& p) {
    json j = json::object();
    j["ply"] = p.ply;
    j["side"] = p.side;
    j["played_san"] = p.played_san;
    j["best_san"] = p.best_san;
    j["played_eval_pawns"] = p.played_eval_pawns;
    j["best_eval_pawns"] = p.best_eval_pawns;
    j["eval_loss_pawns"] = p.eval_loss_pawns;
    j["phase"] = p.phase;
    j["assessment"] = p.assessment;
    j["strength"] = p.strength;
    // The list is always written, even when empty; the reader also accepts it missing.
    j["legal_moves"] = json::array();
    for (const LineSnapshot& s : p.legal_moves) j["legal_moves"].push_back(snapshot_json(s));
    return j;
}

}  // namespace

// Keys appear in assignment order, so schema_version comes last in the text even though from_json
// reads it first.
std::string to_json(const Measurement& m, std::optional<int> indent) {
    json j = json::object();
    j["white"] = m.white;
    j["black"] = m.black;
    j["date"] = m.date;
    j["event"] = m.event;
    j["site"] = m.site;
    j["eco"] = m.eco;
    j["opening"] = m.opening;
    j["result"] = m.result;
    j["engine_id"] = m.engine_id;
    j["engine_depth"] = m.engine_depth;
    j["engine_multipv"] = m.engine_multipv;
    j["n_plies"] = m.n_plies;
    j["white_measurement"] = player_json(m.white_measurement);
    j["black_measurement"] = player_json(m.black_measurement);
    j["plies"] = json::array();
    for (const PlyMeasurement& p : m.plies) j["plies"].push_back(ply_json(p));
    j["analyzed_at"] = m.analyzed_at;
    j["source"] = m.source;
    j["schema_version"] = m.schema_version;
    return json_text::dump_document(j, indent);
}

// --- Reading ---------------------------------------------------------------------------

namespace {

// Every reading failure becomes a ValueError with a common prefix.
[[noreturn]] void malformed(const std::string& what) { throw ValueError("Measurement JSON: " + what); }

// Typed access to one object of the record; `what` names it in messages.
class Fields {
public:
    // j_ is a reference, so the JSON passed in must outlive the Fields object. A value that is not
    // an object is rejected at once.
    Fields(const json& j, std::string what) : j_(j), what_(std::move(what)) {
        if (!j_.is_object()) malformed(what_ + " is not an object");
    }

    // Fails on any key outside `allowed`.
    void allow_only(std::initializer_list<const char*> allowed) const {
        // Only players and plies call this; the top-level record and line snapshots accept extra
        // keys.
        for (auto it = j_.begin(); it != j_.end(); ++it) {
            const bool known = std::any_of(allowed.begin(), allowed.end(),
                                           [&](const char* key) { return it.key() == key; });
            if (!known) malformed("unknown key \"" + it.key() + "\" in " + what_);
        }
    }

    bool has(const char* key) const { return j_.contains(key); }

    const json& required(const char* key) const {
        const auto it = j_.find(key);
        if (it == j_.end()) malformed(what_ + " lacks \"" + key + "\"");
        return *it;
    }

    std::string text(const char* key) const {
        const json& v = required(key);
        if (!v.is_string()) wrong_type(key, "a text");
        return v.get<std::string>();
    }

    // A missing key or a null both fail as "lacks". Example: 3000000000 reads as a long long but
    // fails the int range check.
    int integer(const char* key) const {
        const auto v = optional_integer(key);
        if (!v) malformed(what_ + " lacks \"" + key + "\"");
        if (*v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
            wrong_type(key, "a whole number in range");
        return static_cast<int>(*v);
    }

    // A whole number, or nothing for a missing key or null.
    std::optional<long long> optional_integer(const char* key) const {
        const auto it = j_.find(key);
        if (it == j_.end() || it->is_null()) return std::nullopt;
        // The library holds non-negative whole numbers as unsigned, so values above the long long
        // maximum are refused here instead of wrapping.
        if (it->is_number_unsigned()) {
            if (it->get<unsigned long long>() > static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
                wrong_type(key, "a whole number in range");
            return static_cast<long long>(it->get<unsigned long long>());
        }
        // Reals fail here, even 3.0, because the library keeps them as floating values.
        if (!it->is_number_integer()) wrong_type(key, "a whole number");
        return it->get<long long>();
    }

    double real(const char* key) const {
        const json& v = required(key);
        // is_number accepts whole numbers too, so an integer where a real is expected reads as
        // that value.
        if (!v.is_number()) wrong_type(key, "a number");
        return v.get<double>();
    }

    // Only a missing key gives 0.0; a null that is present still fails in real.
    double real_or_zero(const char* key) const { return has(key) ? real(key) : 0.0; }

private:
    [[noreturn]] void wrong_type(const char* key, const char* expected) const {
        malformed("\"" + std::string(key) + "\" in " + what_ + " is not " + expected);
    }

    const json& j_;
    std::string what_;
};

LineSnapshot snapshot_from(const json& j) {
    const Fields f(j, "a line snapshot");
    LineSnapshot s;
    s.uci = f.text("uci");
    s.san = f.text("san");
    s.eval_cp = f.optional_integer("eval_cp");
    s.eval_mate = f.optional_integer("eval_mate");
    s.eval_pawns = f.real("eval_pawns");
    return s;
}

AssessmentCounts counts_from(const json& j) {
    const Fields f(j, "assessment_counts");
    AssessmentCounts counts;
    // Every key of the object becomes a bucket, and each count must be a whole number in int
    // range.
    for (auto it = j.begin(); it != j.end(); ++it) counts.add(it.key(), f.integer(it.key().c_str()));
    return counts;
}

PlayerMeasurement player_from(const json& j, const char* what) {
    const Fields f(j, what);
    f.allow_only({"name", "rating_ome", "rating_opening", "rating_middle", "rating_end", "rating_me",
                  "assessment_counts", "n_moves", "gsr_overall", "opening_knowledge", "analytical_skills",
                  "middle_calibrated", "end_calibrated"});
    PlayerMeasurement p;
    p.name = f.text("name");
    p.rating_ome = f.real("rating_ome");
    p.rating_opening = f.real("rating_opening");
    p.rating_middle = f.real("rating_middle");
    p.rating_end = f.real("rating_end");
    p.rating_me = f.real("rating_me");
    p.assessment_counts = counts_from(f.required("assessment_counts"));
    p.n_moves = f.integer("n_moves");
    // Records written before the capped ratings existed lack them.
    p.gsr_overall = f.real_or_zero("gsr_overall");
    p.opening_knowledge = f.real_or_zero("opening_knowledge");
    p.analytical_skills = f.real_or_zero("analytical_skills");
    p.middle_calibrated = f.real_or_zero("middle_calibrated");
    p.end_calibrated = f.real_or_zero("end_calibrated");
    return p;
}

PlyMeasurement ply_from(const json& j) {
    const Fields f(j, "a ply");
    f.allow_only({"ply", "side", "played_san", "best_san", "played_eval_pawns", "best_eval_pawns",
                  "eval_loss_pawns", "phase", "assessment", "strength", "legal_moves"});
    PlyMeasurement p;
    p.ply = f.integer("ply");
    p.side = f.text("side");
    p.played_san = f.text("played_san");
    p.best_san = f.text("best_san");
    p.played_eval_pawns = f.real("played_eval_pawns");
    p.best_eval_pawns = f.real("best_eval_pawns");
    p.eval_loss_pawns = f.real("eval_loss_pawns");
    p.phase = f.text("phase");
    p.assessment = f.text("assessment");
    p.strength = f.real("strength");
    // legal_moves may be missing; when present it must be a list, and each entry is read as a
    // snapshot.
    if (f.has("legal_moves")) {
        const json& lines = f.required("legal_moves");
        if (!lines.is_array()) malformed("legal_moves is not a list");
        for (const json& line : lines) p.legal_moves.push_back(snapshot_from(line));
    }
    return p;
}

}  // namespace

Measurement from_json(std::string_view text) {
    json j;
    try {
        // A parse error is rethrown as the same ValueError as the other reading failures, with the
        // library's message inside.
        j = json::parse(text.begin(), text.end());
    } catch (const json::parse_error& e) {
        malformed(std::string("not readable (") + e.what() + ")");
    }
    const Fields f(j, "the record");
    Measurement m;
    // Without the key, the struct's default version stays. It is checked before any other field,
    // so a newer record fails with the upgrade message rather than an error about a field.
    if (f.has("schema_version")) m.schema_version = f.integer("schema_version");
    if (m.schema_version > SCHEMA_VERSION)
        throw ValueError("Measurement schema_version " + std::to_string(m.schema_version) + " exceeds supported " +
                         std::to_string(SCHEMA_VERSION) + "; upgrade the analysis module.");
    m.white = f.text("white");
    m.black = f.text("black");
    m.date = f.text("date");
    m.event = f.text("event");
    m.site = f.text("site");
    m.eco = f.text("eco");
    m.opening = f.text("opening");
    m.result = f.text("result");
    m.engine_id = f.text("engine_id");
    m.engine_depth = f.integer("engine_depth");
    m.engine_multipv = f.integer("engine_multipv");
    // n_plies is taken as stored and is not checked against the length of plies.
    m.n_plies = f.integer("n_plies");
    m.white_measurement = player_from(f.required("white_measurement"), "white_measurement");
    m.black_measurement = player_from(f.required("black_measurement"), "black_measurement");
    const json& plies = f.required("plies");
    if (!plies.is_array()) malformed("plies is not a list");
    for (const json& p : plies) m.plies.push_back(ply_from(p));
    m.analyzed_at = f.text("analyzed_at");
    m.source = f.text("source");
    return m;
}

// --- PGN -------------------------------------------------------------------------------

std::string measurement_to_pgn(const Measurement& m, const std::optional<std::string>& start_fen) {
    chess::Game game;
    if (start_fen) {
        // An unreadable start leaves the standard one: the moves then replay as far as
        // they are legal from there.
        if (auto start = chess::Board::from_fen(*start_fen)) game.setup(*start);
    }
    // Empty players and result get PGN's unknown markers, "?" and "*"; other empty headers are
    // left out.
    game.headers.set("White", m.white.empty() ? "?" : m.white);
    game.headers.set("Black", m.black.empty() ? "?" : m.black);
    if (!m.date.empty()) {
        std::string date = m.date;
        // Dates stored as yyyy-mm-dd become PGN's yyyy.mm.dd.
        std::replace(date.begin(), date.end(), '-', '.');
        game.headers.set("Date", date);
    }
    if (!m.event.empty()) game.headers.set("Event", m.event);
    if (!m.site.empty()) game.headers.set("Site", m.site);
    if (!m.eco.empty()) game.headers.set("ECO", m.eco);
    game.headers.set("Result", m.result.empty() ? "*" : m.result);

    chess::Board board = game.start_board();
    chess::GameNode* node = &game;
    for (const PlyMeasurement& ply : m.plies) {
        // A PHASE_PLAY ply without a played SAN ends the moves.
        if (ply.phase == PHASE_PLAY && ply.played_san.empty()) break;
        const auto move = parse_played_move(board, ply.played_san);
        // The first unreadable or illegal move stops the replay, and every ply after it is left
        // out of the PGN.
        if (!move || !board.is_legal(*move)) break;
        node = node->add_variation(*move);
        board.push_unchecked(*move);
    }
    // Only the headers and main-line moves are written.
    chess::pgn::WriteOptions options;
    options.comments = false;
    options.variations = false;
    options.nags = false;
    return std::string(trimmed(chess::pgn::write(game, options)));
}

// --- Aggregation -----------------------------------------------------------------------

PlayerMeasurement build_player_measurement(const std::vector<PlyMeasurement>& plies, std::string_view side,
                                           std::string name) {
    PlayerMeasurement p;
    p.name = std::move(name);
    std::vector<double> strengths;
    std::vector<std::string> phases;
    for (const PlyMeasurement& ply : plies) {
        // Plies of the other side and PHASE_PLAY plies are skipped. strengths and phases are
        // filled together, so index i in each refers to the same ply.
        if (ply.side != side || ply.phase == PHASE_PLAY) continue;
        strengths.push_back(ply.strength);
        phases.push_back(ply.phase);
        // A ply with an empty assessment still adds its strength, so the counts can total less
        // than n_moves.
        if (!ply.assessment.empty()) p.assessment_counts.add(ply.assessment);
    }
    p.rating_ome = ome_strength(strengths, phases);
    p.rating_opening = per_phase_strength(strengths, phases, {PHASE_OPENING});
    p.rating_middle = per_phase_strength(strengths, phases, {PHASE_MIDDLE});
    p.rating_end = per_phase_strength(strengths, phases, {PHASE_END});
    p.rating_me = me_strength(strengths, phases);
    // n_moves counts the plies kept above, not every move of the side.
    p.n_moves = static_cast<int>(strengths.size());
    p.gsr_overall = gsr_overall(strengths, phases);
    p.opening_knowledge = opening_knowledge(strengths, phases);
    p.analytical_skills = analytical_skills(strengths, phases);
    p.middle_calibrated = middle_calibrated(strengths, phases);
    p.end_calibrated = end_calibrated(strengths, phases);
    return p;
}

void register_measurement_types() {
    // The static local runs the registration once per process, however often this is called.
    static const int id = qRegisterMetaType<analysis::Measurement>("analysis::Measurement");
    (void)id;
}

// These public wrappers expose the same conversions that the record writer and reader use for
// snapshots and counts.
json line_snapshot_to_json(const LineSnapshot& s) { return snapshot_json(s); }
LineSnapshot line_snapshot_from_json(const json& j) { return snapshot_from(j); }
json assessment_counts_to_json(const AssessmentCounts& counts) { return counts_json(counts); }
AssessmentCounts assessment_counts_from_json(const json& j) { return counts_from(j); }

}  // namespace analysis
