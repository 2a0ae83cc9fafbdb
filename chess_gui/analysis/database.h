#pragma once
// The analysis database: analysed and imported games, their per-ply rows, the
// players and two position indexes, in one SQLite file (by default analysis.db
// in the user data folder; db_manager names the current one).
//
// An AnalysisDatabase owns one connection from construction to close(); open
// one per operation or per window and let it go. A connection belongs to the
// thread that opened it. Several objects may work on one file at once: the
// file runs in write-ahead mode with a busy timeout, and every writing call is
// one transaction that commits before it returns (an import commits per game).
//
// Texts are UTF-8; paths are QStrings. Failures of SQLite come out as
// DatabaseError; the other errors are those of analysis_errors.h.
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chess_gui/analysis/measurements.h"
#include "chess_gui/analysis/move_assessor.h"

namespace SQLite {
class Database;
class Statement;
}
namespace chess {
class Board;
class Game;
}

namespace analysis {

inline constexpr int DB_SCHEMA_VERSION = 1;

using GameId = std::int64_t;

// One games row as the lists show it. Empty columns read as "", "*" for the
// result, 0 and 0.0.
struct GameSummary {
    GameId game_id = 0;
    std::string white;
    std::string black;
    std::string date;
    std::string event;
    std::string site;
    std::string eco;
    std::string opening;
    std::string result = "*";
    int n_plies = 0;
    std::string engine_id;
    int engine_depth = 0;
    int engine_multipv = 0;
    double white_ome = 0.0;
    double black_ome = 0.0;
    std::string analyzed_at;
    bool is_analyzed = true;
    double white_gsr_overall = 0.0;
    double black_gsr_overall = 0.0;
};

// The rating a games row gives a side: its calibrated figure when it has one
// (not 0), else the plain rating (0 when it has neither).
inline double side_rating(const GameSummary& g, bool white) {
    const double gsr = white ? g.white_gsr_overall : g.black_gsr_overall;
    if (gsr != 0.0) return gsr;
    return white ? g.white_ome : g.black_ome;
}

// The header columns of one game, for windows that show a game's title.
struct StoredGameHeader {
    std::string white;
    std::string black;
    std::string date;
    std::string event;
    std::string site;
    std::string eco;
    std::string opening;
    std::string result = "*";
};

// False for the names a game without player tags gives its sides ("?", or none): such games
// are no one player's, however many there are.
bool names_a_player(const std::string& name);

struct PlayerSummary {
    std::string canonical_name;
    int n_games = 0;
    std::vector<std::string> aliases;
    std::optional<int> elo_external;
};

// The six buckets, in BUCKET_NAMES order, each with its share of the moves.
using BucketShares = std::vector<std::pair<std::string, double>>;

struct PlayerStats {
    std::string canonical_name;
    int n_games = 0;
    int n_plies = 0;
    double rating_ome = 0.0;
    double rating_opening = 0.0;
    double rating_middle = 0.0;
    double rating_end = 0.0;
    double rating_me = 0.0;
    AssessmentCounts assessment_counts = empty_assessment_counts();
    BucketShares assessment_pct;
    int wins = 0;
    int draws = 0;
    int losses = 0;
    std::optional<int> elo_external;
    double gsr_overall = 0.0;
    double opening_knowledge = 0.0;
    double analytical_skills = 0.0;
    double middle_calibrated = 0.0;
    double end_calibrated = 0.0;
};

// Conditions of list_games and count_games; all given ones must hold. A text
// filter applies when it is not empty, the others when they are set. The
// "contains" and "begins with" filters are LIKE patterns: "%" and "_" in the
// text act as wildcards.
struct GameFilters {
    std::string player;  // White's or Black's name contains it, ignoring case
    std::string white;
    std::string black;
    std::string eco;  // the code begins with it
    std::string event;
    std::string site;
    std::optional<int> min_plies;
    std::optional<int> max_plies;
    // true: the PGN holds a comment, a NAG or board markup; false: none of
    // them. A game without PGN text matches neither.
    std::optional<bool> has_annotations;
    // "YYYY-MM-DD" bounds; unknown parts ("??") of a stored date count as the
    // earliest value against date_to and as the latest against date_from.
    std::string date_from;
    std::string date_to;
    std::string result;
    std::optional<double> min_gsr;  // White's or Black's OME rating at least
    std::optional<double> max_gsr;
    std::string engine_id;
    std::string multipv_mode;                     // "perfect" or "imperfect"; anything else: no condition
    std::optional<std::uint64_t> position_zobrist;  // Polyglot key as the board gives it
    std::optional<std::int64_t> pawn_structure_hash;  // as pawn_structure_hash() gives it
    std::optional<bool> analyzed;
};

// Narrowing of player_aggregation; empty texts do not narrow.
struct PlayerFilters {
    std::string date_from;
    std::string date_to;
    std::string eco_prefix;
    std::string opponent;
    std::string event;
    std::string site;
};

struct PgnImportResult {
    std::vector<GameId> new_ids;
    int skipped = 0;
    // Games stored without text their reading skipped after an error (the rest of a line after
    // an illegal move): kept for what they hold, counted and named so that none is short unseen.
    int stored_short = 0;
    // Each list holds at most MAX_IMPORT_MESSAGES messages, "game N: " first. A game
    // without moves and without an error is skipped without one.
    std::vector<std::string> errors;  // why a game was skipped
    // A game stored short, with its first error after which the reading skipped text and what
    // it skipped: "game 7: read with an error: “12... Qxh7: illegal move”; the reading skipped
    // the rest of that line of play, which is not stored".
    std::vector<std::string> stored_short_notes;
    // The first fault of a game stored with all its text read (a damaged header, a comment left open).
    std::vector<std::string> imported_with_errors;
    bool cancelled = false;  // stopped by its progress callback; the rest of the file was not read
};

// The ids imported games get: the database's next ones, or their numbers in the
// file (for a database that holds only that file, so its # column reads as the
// file counts its games, also after a skipped one).
enum class ImportIds { next, file_numbers };

struct CopyGamesResult {
    int copied = 0;
    int skipped_duplicates = 0;
    std::vector<std::string> errors;
    bool cancelled = false;  // stopped by its progress callback; the remaining games were not copied
};

struct ReindexResult {
    int games_indexed = 0;
    int positions_inserted = 0;
    int skipped = 0;
};

struct DatabaseStats {
    int n_games = 0;
    int n_analyzed = 0;
    int n_players = 0;
    std::string date_min;  // over dates whose year is known; empty when none
    std::string date_max;
};

struct PositionHit {
    GameId game_id = 0;
    int ply = 0;
    friend bool operator==(const PositionHit& a, const PositionHit& b) {
        return a.game_id == b.game_id && a.ply == b.ply;
    }
};

inline constexpr std::size_t MAX_IMPORT_MESSAGES = 10;
inline constexpr std::size_t MAX_MESSAGE_LENGTH = 200;

// The sort keys list_games accepts.
inline constexpr std::array<const char*, 16> ALLOWED_ORDER_COLS{
    "id",        "eco",       "date",        "black",       "event",             "white",
    "result",    "n_plies",   "black_ome",   "white_ome",   "analyzed_at",       "is_analyzed",
    "white_gsr_overall", "black_gsr_overall", "engine_id", "engine_multipv"};
// The header fields update_game_metadata may change, in alphabetical order.
inline constexpr std::array<const char*, 8> METADATA_FIELDS{"black", "date",   "eco",    "event",
                                                            "opening", "result", "site", "white"};

// Called as (done, total) after the first game of a long run, after every
// 50th game from there and after the last: games, or for an import the KiB of
// the file's text read so far. An exception thrown here ends the whole run
// (games done before stay done). Cancelled thrown here ends an import or a
// copy after the game in hand, which then returns what it did, marked
// cancelled; the position index rebuild lets it through.
using ProgressCallback = std::function<void(int, int)>;

// True after the games a long run reports at (besides its last one).
inline bool progress_due(int games_done) { return games_done % 50 == 1; }
// The same for a run that knows its total: its last game is reported too.
inline bool progress_due(int games_done, int total) { return progress_due(games_done) || games_done == total; }
// What opening a path where no file stands does.
enum class MissingFile {
    // Makes a new, empty database there: for the places that create one.
    Create,
    // FileNotFoundError "The database file {path} no longer exists." and
    // nothing is made: for windows on a database the user already opened.
    Refuse,
};

class AnalysisDatabase {
public:
    // Opens the file (and with MissingFile::Create its folder and the file,
    // when missing) and brings it up to date. DatabaseError when the folder or
    // the file cannot be opened, and "The database file {path} is read-only."
    // when it cannot be written.
    explicit AnalysisDatabase(const QString& path, MissingFile missing = MissingFile::Create);
    ~AnalysisDatabase();
    AnalysisDatabase(const AnalysisDatabase&) = delete;
    AnalysisDatabase& operator=(const AnalysisDatabase&) = delete;

    // Closes the connection; a second call does nothing.
    void close();
    bool is_open() const { return db_ != nullptr; }
    // The path as given.
    const QString& path() const { return path_; }
    // The open connection (DatabaseError once closed). Prefer the operations
    // below; tests and diagnostics read through it.
    SQLite::Database& conn();

    // Creates (or upgrades) the database at the path and closes it again.
    static void create_database(const QString& path);
    // True when a file there opens as a database with a games table, whether
    // or not it can be written. Creates nothing and changes nothing.
    static bool is_valid_database(const QString& path);

    // --- Single games and lists -----------------------------------------------------
    // Stores an analysed game with its plies; the PGN is rebuilt from the plies,
    // replayed from `start_fen` when given. A game without an ECO code gets the
    // opening reference's, as an import gives it. Returns the new id.
    GameId insert_measurement(const Measurement& m, const std::optional<std::string>& start_fen = std::nullopt);
    // NotFoundError "No game with id={id}" when there is no such game.
    Measurement get_game(GameId id);
    // limit 0: every row (and no offset). order_by: one of ALLOWED_ORDER_COLS,
    // optionally with ASC or DESC; anything else sorts by "id DESC".
    std::vector<GameSummary> list_games(const GameFilters& filters = {}, int limit = 0, int offset = 0,
                                        std::string_view order_by = "id DESC");
    int count_games(const GameFilters& filters = {});
    void delete_game(GameId id);
    std::optional<std::string> get_pgn(GameId id);
    std::optional<StoredGameHeader> get_game_header(GameId id);
    // Replaces the stored PGN text of one game (nothing else of the row);
    // false when there is no such game.
    bool set_pgn_text(GameId id, const std::string& text);
    // Writes an analysis into a stored (often imported) game: header, PGN and
    // duplicate hash stay, the opening only fills an empty one, the plies are
    // replaced. NotFoundError for a missing game.
    void update_game_with_measurement(GameId id, const Measurement& m);
    // Changes header fields (names from METADATA_FIELDS); ValueError naming the
    // unknown ones otherwise, NotFoundError for a missing game. The PGN text and
    // duplicate hash stay as they are.
    void update_game_metadata(GameId id, const std::map<std::string, std::string>& fields);

    // --- PGN files -------------------------------------------------------------------
    // Imports every game of a PGN file as an unanalysed row, committing per game.
    // A game without an ECO tag is stored under the opening the reference gives
    // it (see stored_opening).
    PgnImportResult import_pgn_file(const QString& path, const ProgressCallback& progress = {},
                                    ImportIds ids = ImportIds::next);
    // Writes the games' PGN texts (rebuilt from the plies where none is stored)
    // in the given order; returns how many were written.
    int export_pgns_to_file(const std::vector<GameId>& ids, const QString& destination);

    // --- Position index and duplicates -------------------------------------------------
    // Rewrites one game's index rows from its tree (no commit); returns the
    // number of position rows.
    int index_positions_for_game(GameId id, const chess::Game& game);
    // Games that reach the position, ordered by game and ply; with filters only
    // the games list_games would return for them.
    std::vector<PositionHit> find_games_by_position(std::uint64_t zobrist,
                                                    const std::optional<GameFilters>& filters = std::nullopt);
    std::vector<PositionHit> find_games_by_pawn_structure(std::int64_t struct_hash);
    // Rebuilds the index of every game with PGN text, committing per game.
    ReindexResult reindex_all_positions(const ProgressCallback& progress = {});
    // Groups of two or more games with one duplicate hash, ordered by hash;
    // ids ascending.
    std::vector<std::vector<GameId>> find_duplicates();
    // Computes the missing duplicate hashes; returns how many were stored.
    int backfill_dup_hashes();
    // Copies games with their plies into another database, opened as
    // `target_missing` says; with skip_duplicates a game whose hash the target
    // holds is left out. A game that fails leaves nothing in the target. Games
    // are copied in ascending id order.
    CopyGamesResult copy_games_to(const QString& target_path, const std::vector<GameId>& ids,
                                  bool skip_duplicates = true, const ProgressCallback& progress = {},
                                  MissingFile target_missing = MissingFile::Create);

    // --- Players and statistics -----------------------------------------------------
    DatabaseStats database_stats();
    // Ordered by number of games (descending), then name.
    std::vector<PlayerSummary> list_players();
    void set_player_elo(const std::string& name, std::optional<int> elo);
    std::optional<int> get_player_elo(const std::string& name);
    PlayerStats player_aggregation(const std::string& name, const PlayerFilters& filters = {});
    // Renames the other names to the canonical one in every game and keeps them
    // as its aliases. Stored PGN texts keep the old names.
    void merge_players(const std::string& canonical, const std::vector<std::string>& others);

    // --- Backup ------------------------------------------------------------------------
    // Copies the whole database into a new file (ValueError onto itself).
    void backup(const QString& destination);
    // Replaces the contents by those of a backup: FileNotFoundError "Backup not
    // found: {path}" when missing, ValueError for a file that is no analysis
    // database; the current data then stay as they are.
    void restore(const QString& source);

private:
    SQLite::Database& db();
    // A writing statement of the per-game writers, prepared once for the
    // connection (an import runs each of them for every game); handed out reset
    // and with no bindings. Only for statements run to their end with exec().
    SQLite::Statement& cached_statement(const char* sql);
    void upgrade_schema();
    void ensure_player(const std::string& name);
    void insert_plies(GameId id, const Measurement& m);
    std::vector<GameId> matching_ids(const GameFilters& filters);
    void store_dup_hash(GameId id, const std::string& hash);
    std::optional<std::string> pgn_text_of(GameId id);

    QString path_;
    std::unique_ptr<SQLite::Database> db_;
    // After db_, so they are finalized before the connection closes.
    std::map<std::string, std::unique_ptr<SQLite::Statement>, std::less<>> statements_;
};

// --- Keys of the position index and the duplicate hash --------------------------------

// A 64-bit key as SQLite stores it: k - 2^64 for k >= 2^63.
std::int64_t zobrist_signed(std::uint64_t key);
// (White pawns x 0x9E3779B97F4A7C15) XOR Black pawns, signed; only the pawns count.
std::int64_t pawn_structure_hash(const chess::Board& board);
// SHA-1 (lower-case hex) of "White|Black|Date|SAN1|...|SAN40" of the game's main
// line, the tags as the PGN reader gives them.
std::string game_dup_hash(const chess::Game& game);
// The hash of the first game of a PGN text; nothing when it holds none.
std::optional<std::string> game_dup_hash_from_pgn(std::string_view pgn);

}  // namespace analysis
