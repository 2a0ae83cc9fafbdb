#pragma once
// The records of one analysed game: every ply with its played and best move,
// their evaluations, the loss, phase, bucket and strength, and each player's
// ratings drawn from those plies. Builders make new records; nobody edits one
// that another part of the program holds.
//
// Texts are UTF-8. Evaluations are pawns on the analysis scale (mate_conversion),
// from the mover's view.
#include <QMetaType>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "chess_gui/analysis/move_assessor.h"

namespace analysis {

inline constexpr int SCHEMA_VERSION = 2;

// One engine line of a position as stored with a ply.
struct LineSnapshot {
    std::string uci;
    std::string san;  // the UCI text when no SAN was known
    std::optional<long long> eval_cp;
    std::optional<long long> eval_mate;
    double eval_pawns = 0.0;
};

struct PlyMeasurement {
    int ply = 0;
    std::string side;  // "white" or "black"
    std::string played_san;
    std::string best_san;  // empty without engine data
    double played_eval_pawns = 0.0;
    double best_eval_pawns = 0.0;
    double eval_loss_pawns = 0.0;  // best minus played
    std::string phase;             // "Opening", "Middle", "End" or "Play"
    std::string assessment;        // a bucket name, empty for a "Play" ply
    double strength = 0.0;
    std::vector<LineSnapshot> legal_moves;  // best first; only engine analysis fills it
};

struct PlayerMeasurement {
    std::string name;
    double rating_ome = 0.0;
    double rating_opening = 0.0;
    double rating_middle = 0.0;
    double rating_end = 0.0;
    double rating_me = 0.0;
    AssessmentCounts assessment_counts = empty_assessment_counts();
    int n_moves = 0;  // the side's plies outside "Play"
    double gsr_overall = 0.0;
    double opening_knowledge = 0.0;
    double analytical_skills = 0.0;
    double middle_calibrated = 0.0;
    double end_calibrated = 0.0;
};

struct Measurement {
    std::string white;
    std::string black;
    std::string date;  // "YYYY-MM-DD" with "??"/"????" for unknown parts
    std::string event;
    std::string site;
    std::string eco;
    std::string opening;
    std::string result;  // "1-0", "0-1", "1/2-1/2" or "*"
    std::string engine_id;
    int engine_depth = 0;
    int engine_multipv = 0;  // 1: played evaluations from the next position; 2+: from own lines
    int n_plies = 0;
    PlayerMeasurement white_measurement;
    PlayerMeasurement black_measurement;
    std::vector<PlyMeasurement> plies;
    std::string analyzed_at;  // UTC, "2026-01-05T10:20:30+00:00"
    std::string source;       // "engine", "arena_log" (the database adds "pgn_import")
    int schema_version = SCHEMA_VERSION;
};

bool operator==(const LineSnapshot& a, const LineSnapshot& b);
bool operator==(const PlyMeasurement& a, const PlyMeasurement& b);
bool operator==(const PlayerMeasurement& a, const PlayerMeasurement& b);
bool operator==(const Measurement& a, const Measurement& b);
inline bool operator!=(const LineSnapshot& a, const LineSnapshot& b) { return !(a == b); }
inline bool operator!=(const PlyMeasurement& a, const PlyMeasurement& b) { return !(a == b); }
inline bool operator!=(const PlayerMeasurement& a, const PlayerMeasurement& b) { return !(a == b); }
inline bool operator!=(const Measurement& a, const Measurement& b) { return !(a == b); }

// The current UTC time to the second, offset written "+00:00".
std::string now_iso();

// The record as one JSON object, keys in field order; compact (one line) without
// an indent.
std::string to_json(const Measurement& m, std::optional<int> indent = std::nullopt);
// Reads to_json's text. ValueError for malformed JSON, a missing field, an unknown
// key in a player or ply object, or a record version above SCHEMA_VERSION.
Measurement from_json(std::string_view text);

// PGN text (tags, moves, result) rebuilt from the plies, as far as they read as
// legal moves. Without a start FEN, or with an unreadable one, the moves are
// replayed from the standard start; from another start the game keeps it
// (SetUp and FEN tags).
std::string measurement_to_pgn(const Measurement& m, const std::optional<std::string>& start_fen = std::nullopt);

// One side's ratings and counts from the plies ("white" or "black").
PlayerMeasurement build_player_measurement(const std::vector<PlyMeasurement>& plies, std::string_view side,
                                           std::string name);

// Registers Measurement for queued signals; cheap to call repeatedly.
void register_measurement_types();

// The JSON objects of a line snapshot and of bucket counts, as the record's
// text holds them (the database stores the same forms in its columns). The
// readers throw ValueError for malformed objects.
nlohmann::ordered_json line_snapshot_to_json(const LineSnapshot& s);
LineSnapshot line_snapshot_from_json(const nlohmann::ordered_json& j);
nlohmann::ordered_json assessment_counts_to_json(const AssessmentCounts& counts);
AssessmentCounts assessment_counts_from_json(const nlohmann::ordered_json& j);

}  // namespace analysis

Q_DECLARE_METATYPE(analysis::Measurement)
