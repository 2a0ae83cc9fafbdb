// Storing, reloading, listing, filtering, editing and deleting games.
#include <gtest/gtest.h>

#include <SQLiteCpp/Statement.h>

#include "chess_gui/analysis/analysis_errors.h"
#include "chess_gui/analysis/database.h"
#include "chesslib/board.h"
#include "chesslib/polyglot.h"
#include "database_support.h"

using namespace analysis;
using dbtest::ScratchFolder;

namespace {

// Turns a brace list into a vector, so it can be compared with EXPECT_EQ against ids_of.
std::vector<GameId> ids(std::initializer_list<GameId> list) { return std::vector<GameId>(list); }

// Runs f and catches only T, comparing what() with text. It returns the caught exception. If
// nothing is thrown it records a failure and returns a T built from an empty string. An exception
// of another type passes through and fails the test.
template <class T>
T expect_throw_text(const std::function<void()>& f, const std::string& text) {
    try {
        f();
    } catch (const T& e) {
        EXPECT_EQ(std::string(e.what()), text);
        return e;
    }
    ADD_FAILURE() << "nothing thrown, expected: " << text;
    return T("");
}

}  // namespace

// Each measurement field must survive a store and reload. The columns and JSON written along the
// way are checked too.
TEST(DatabaseGames, AStoredMeasurementReadsBackEqual) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    Measurement plain = dbtest::analysed_game(dbtest::SCHOLARS_MATE);
    // Commas, accents and non-Latin symbols in names check that text passes through unchanged.
    Measurement awkward = dbtest::analysed_game({"d4", "Nf6", "c4", "e6", "Nc3", "Bb4", "Qc2"}, "Réti, Richard",
                                                "Nimzowitsch ♞ „Aron“");
    awkward.date = "1927-?\?-?\?";
    // A zero here is written as SQL NULL, as the first check after the loop shows, and equality
    // after reload means NULL is read back as 0.0.
    awkward.white_measurement.middle_calibrated = 0.0;  // stored as "no value"
    awkward.white_measurement.end_calibrated = 2100.5;
    // 0.1 + 0.2 is not exactly 0.3, so the double must be stored and read back bit for bit.
    awkward.black_measurement.gsr_overall = 0.1 + 0.2;
    awkward.plies[2].legal_moves.push_back({"a7a8q", "a8=Q+", -12, std::nullopt, -0.12});
    // The stored JSON keeps the six known assessment keys first in a fixed order, then any other
    // key.
    awkward.white_measurement.assessment_counts.add("Legacy", 4);  // unknown keys survive, after the six
    for (const Measurement& m : {plain, awkward}) {
        const GameId id = db.insert_measurement(m);
        EXPECT_EQ(db.get_game(id), m) << m.white;
    }
    auto& conn = db.conn();
    EXPECT_EQ(dbtest::text_of(conn, "SELECT white_middle_calibrated FROM games WHERE id = 2"), "<null>");
    // All six keys are written, including those with a count of zero.
    EXPECT_EQ(dbtest::text_of(conn, "SELECT black_assessments FROM games WHERE id = 1"),
              R"({"Best": 0, "Intriguing": 1, "Shaky": 0, "Fumble": 1, "Bad": 0, "Very Bad": 0})");
    // Each legal move becomes an object with five keys. A missing centipawn or mate value becomes
    // null, while eval_pawns is always a number.
    EXPECT_EQ(dbtest::text_of(conn, "SELECT legal_moves_json FROM moves WHERE game_id = 1 AND ply = 1"),
              R"([{"uci": "e2e4", "san": "e4", "eval_cp": 35, "eval_mate": null, "eval_pawns": 0.35}, )"
              R"({"uci": "g1f3", "san": "Nf3", "eval_cp": null, "eval_mate": -3, "eval_pawns": -424.0}, )"
              R"({"uci": "d2d4", "san": "d4", "eval_cp": null, "eval_mate": null, "eval_pawns": 0.0}])");
    // A ply with no legal moves is stored as an empty JSON array, not NULL.
    EXPECT_EQ(dbtest::text_of(conn, "SELECT legal_moves_json FROM moves WHERE game_id = 1 AND ply = 2"), "[]");
    EXPECT_EQ(dbtest::text_of(conn, "SELECT white FROM games WHERE id = 2"), "Réti, Richard");
    // The concatenation is the text "engine", then is_analyzed 1, then schema version 2.
    EXPECT_EQ(dbtest::text_of(conn, "SELECT source || is_analyzed || measurement_schema_version FROM games WHERE id = 1"),
              "engine12");
    // The rebuilt PGN is stored; neither index rows nor a duplicate hash yet.
    EXPECT_NE(db.get_pgn(1).value_or("").find("4. Qxf7# 1-0"), std::string::npos);
    EXPECT_EQ(dbtest::text_of(conn, "SELECT dup_hash FROM games WHERE id = 1"), "<null>");
    EXPECT_EQ(dbtest::text_of(conn, "SELECT COUNT(*) FROM positions"), "0");
    // Players get one row per distinct name, in the order they first appear.
    EXPECT_EQ(dbtest::text_of(conn, "SELECT group_concat(canonical_name, '|') FROM (SELECT canonical_name FROM players ORDER BY id)"),
              "Anderssen|Kieseritzky|Réti, Richard|Nimzowitsch ♞ „Aron“");
}

TEST(DatabaseGames, AGameFromASetUpPositionKeepsItsStartInThePgn) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    const std::string fen = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1";
    // The second argument is the start position; a two-ply game is played from it.
    const GameId id = db.insert_measurement(dbtest::analysed_game({"e4", "Kd7"}), fen);
    const std::string pgn = db.get_pgn(id).value_or("");
    EXPECT_NE(pgn.find("[FEN \"" + fen + "\"]"), std::string::npos) << pgn;
    EXPECT_NE(pgn.find("1. e4 Kd7"), std::string::npos) << pgn;
}

// Lookups that throw name the id. Getters return an empty optional, set_pgn_text returns false,
// and nothing is created.
TEST(DatabaseGames, MissingGamesAreReportedWithTheirId) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    expect_throw_text<NotFoundError>([&] { db.get_game(42); }, "No game with id=42");
    expect_throw_text<NotFoundError>([&] { db.update_game_with_measurement(7, dbtest::analysed_game({"e4"})); },
                                     "No game with id=7");
    expect_throw_text<NotFoundError>([&] { db.update_game_metadata(8, {{"white", "X"}}); }, "No game with id=8");
    EXPECT_FALSE(db.get_pgn(42));
    EXPECT_FALSE(db.get_game_header(42));
    EXPECT_FALSE(db.set_pgn_text(42, "1. e4 *"));
    EXPECT_EQ(db.count_games(), 0);
}

// Deleting a game removes its moves and index rows and leaves the other game and every player row
// in place.
TEST(DatabaseGames, DeletingAGameTakesItsMovesAndIndexRowsAndKeepsThePlayers) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    const GameId gone = db.insert_measurement(dbtest::analysed_game(dbtest::SCHOLARS_MATE));
    const GameId kept = db.insert_measurement(dbtest::analysed_game({"d4", "d5"}, "Tal", "Botvinnik"));
    // reindex_all_positions fills the index rows that insert_measurement leaves empty, so the
    // delete has rows to remove.
    db.reindex_all_positions();
    db.delete_game(gone);
    EXPECT_EQ(dbtest::ids_of(db.list_games()), ids({kept}));
    auto& conn = db.conn();
    EXPECT_EQ(dbtest::text_of(conn, "SELECT COUNT(*) FROM moves WHERE game_id = 1"), "0");
    EXPECT_EQ(dbtest::text_of(conn, "SELECT COUNT(*) FROM positions WHERE game_id = 1"), "0");
    EXPECT_EQ(dbtest::text_of(conn, "SELECT COUNT(*) FROM position_structures WHERE game_id = 1"), "0");
    // The kept two-ply game still has one position row per ply.
    EXPECT_EQ(dbtest::text_of(conn, "SELECT COUNT(*) FROM positions WHERE game_id = 2"), "2");
    // All four players stay, even the two that only the deleted game used.
    EXPECT_EQ(dbtest::text_of(conn, "SELECT COUNT(*) FROM players"), "4");
}

// Analysing an imported game replaces its plies and measurement. The imported header, PGN text and
// hash stay, and an empty opening is filled only once.
TEST(DatabaseGames, AnAnalysisOfAnImportedGameKeepsItsHeaderPgnAndHash) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    const QString pgn = dir.file("game.pgn");
    dbtest::write_file(pgn, "[Event \"Hastings\"]\n[White \"Steinitz\"]\n[Black \"von Bardeleben\"]\n"
                            "[Date \"1895.08.17\"]\n[ECO \"C54\"]\n[Result \"1-0\"]\n\n1. e4 {opening} e5 1-0\n");
    const GameId id = db.import_pgn_file(pgn).new_ids.at(0);
    const std::string stored_pgn = db.get_pgn(id).value();
    // The hash is saved so the final check can show that analysis leaves it unchanged.
    const std::string hash = dbtest::text_of(db.conn(), "SELECT dup_hash FROM games");

    // The names given here lose to the imported header, as the checks below show.
    Measurement m = dbtest::analysed_game({"e4", "e5"}, "ignored", "ignored too");
    m.opening = "Giuoco Piano";
    db.update_game_with_measurement(id, m);
    // The second update tries to rename the opening and cut the game to one ply. Only the ply
    // change takes effect.
    m.opening = "Another name";
    m.plies.pop_back();
    m.n_plies = 1;
    db.update_game_with_measurement(id, m);

    const Measurement back = db.get_game(id);
    EXPECT_EQ(back.white, "Steinitz");
    EXPECT_EQ(back.black, "von Bardeleben");
    // The dotted import date is read back with dashes.
    EXPECT_EQ(back.date, "1895-08-17");
    EXPECT_EQ(back.event, "Hastings");
    EXPECT_EQ(back.eco, "C54");
    EXPECT_EQ(back.result, "1-0");
    EXPECT_EQ(back.opening, "Giuoco Piano");  // filled once, while it was empty
    EXPECT_EQ(back.plies, m.plies);            // the plies are replaced
    EXPECT_EQ(back.n_plies, 1);
    EXPECT_EQ(back.engine_id, "Marovant v37");
    EXPECT_EQ(back.white_measurement.rating_ome, m.white_measurement.rating_ome);
    EXPECT_EQ(back.source, "engine");
    // The imported PGN is not rebuilt from the new plies.
    EXPECT_EQ(db.get_pgn(id).value(), stored_pgn);
    EXPECT_EQ(dbtest::text_of(db.conn(), "SELECT dup_hash FROM games"), hash);
    EXPECT_TRUE(db.list_games().at(0).is_analyzed);
}

// Header edits accept only the eight allowed fields. The edits change the stored columns but not
// the PGN, and a new name is added as a player.
TEST(DatabaseGames, HeaderEditsChangeOnlyAllowedFieldsAndAddNewPlayers) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    const GameId id = db.insert_measurement(dbtest::analysed_game(dbtest::SCHOLARS_MATE));
    const std::string pgn = db.get_pgn(id).value();
    // Both unknown keys are rejected together and listed in sorted order. The valid white edit in
    // the same call is not applied either.
    expect_throw_text<ValueError>(
        [&] { db.update_game_metadata(id, {{"white", "X"}, {"foo", "1"}, {"bar", "2"}}); },
        "Unknown fields: bar, foo. Allowed: black, date, eco, event, opening, result, site, white");
    EXPECT_EQ(db.get_game(id).white, "Anderssen");
    // An empty map is accepted and changes nothing.
    db.update_game_metadata(id, {});
    db.update_game_metadata(id, {{"white", "Adolf Anderssen"}, {"date", "1851-?\?-?\?"}, {"result", "1/2-1/2"}});
    const StoredGameHeader h = db.get_game_header(id).value();
    EXPECT_EQ(h.white, "Adolf Anderssen");
    EXPECT_EQ(h.black, "Kieseritzky");
    EXPECT_EQ(h.date, "1851-?\?-?\?");
    EXPECT_EQ(h.result, "1/2-1/2");
    EXPECT_EQ(h.opening, "King's Gambit");
    // The tags in the PGN text keep their old values after the header edit.
    EXPECT_EQ(db.get_pgn(id).value(), pgn);  // the stored PGN keeps the old tags
    EXPECT_EQ(db.get_game(id).plies.size(), 7u);
    EXPECT_EQ(dbtest::text_of(db.conn(), "SELECT COUNT(*) FROM players WHERE canonical_name = 'Adolf Anderssen'"), "1");
    // set_pgn_text replaces the text as given and returns true because the game exists.
    EXPECT_TRUE(db.set_pgn_text(id, "1. e4 *"));
    EXPECT_EQ(db.get_pgn(id).value(), "1. e4 *");
}

// --- Lists and filters ---------------------------------------------------------------------

namespace {

// One game for the list tests. The fields that insert_measurement fills by itself are overwritten
// afterwards by a direct UPDATE.
struct Seed {
    const char* white;
    const char* black;
    const char* eco;
    const char* date;
    const char* event;
    const char* site;
    const char* result;
    int n_plies;
    int multipv;
    std::optional<double> white_ome, black_ome;
    bool analyzed;
    const char* engine;
    std::optional<std::string> pgn;  // nullopt: no PGN; "" keeps the rebuilt one
    std::vector<std::string> moves;
};

const std::vector<std::string> KINGS_PAWN{"e4", "e5", "Qh5", "Nc6"};
const std::vector<std::string> QUEENS_PAWN{"d4", "d5", "c4"};

// Inserted in this order, these become ids 1 to 8. The expected id lists in the filter and sort
// cases refer to those positions.
const std::vector<Seed> SEEDS{
    {"Kasparov, G", "Karpov, A", "B12", "1990-?\?-?\?", "World Championship", "Lyon", "1/2-1/2", 7, 1, 2800, 2750, true,
     "Marovant v37", "[White \"Kasparov, G\"]\n\n1. e4 {good} e5 2. Qh5 Nc6 *", KINGS_PAWN},
    {"Östberg, Nils", "Kasparov, G", "B15", "1990.05.01", "Classical Open", "Calcutta", "0-1", 30, 3, 1900, 2000, true,
     "Marovant v37", "", QUEENS_PAWN},
    {"Anand", "Short", "C42", "1991-03-04", "Linares", "Linares", "1-0", 40, 2, 2400, 2300, true, "Marovant v37",
     "1. e4 e5 $1 2. Qh5 Nc6 *", KINGS_PAWN},
    {"Tal", "Botvinnik", "E80", "1960-05-01", "World Championship", "Moscow", "1-0", 12, 0, std::nullopt,
     std::nullopt, false, "", "1. e4 {[%csl Ge4]} e5 *", KINGS_PAWN},
    {"Fischer", "Spassky", "B10", "1972-?\?-?\?", "Reykjavik", "Reykjavik", "0-1", 20, 1, 3000, 2900, true,
     "Marovant v37", std::nullopt, QUEENS_PAWN},
    {"Carlsen", "Nakamura", "A00", "?\??\?-?\?-?\?", "Blitz", "Online", "*", 60, 4, 2200, 2200, true, "Stockfish 16",
     "", QUEENS_PAWN},
    {"Karpov, A", "Anand", "B19", "1990-12-31", "Tilburg", "Tilburg", "1-0", 25, 1, 2650, 2600, true,
     "Marovant v37", "", QUEENS_PAWN},
    {"100% Player", "x_y", "D00", "2000-01-01", "Open", "Bern", "0-1", 33, 2, 2100, 2100, true, "Marovant v37", "",
     QUEENS_PAWN},
};

// Each seed is inserted through the public method and then patched with raw SQL. The final reindex
// builds the position rows that the position and structure filters search.
void seed(AnalysisDatabase& db) {
    for (const Seed& s : SEEDS) {
        Measurement m = dbtest::analysed_game(s.moves, s.white, s.black);
        m.eco = s.eco;
        m.date = s.date;
        m.event = s.event;
        m.site = s.site;
        m.result = s.result;
        const GameId id = db.insert_measurement(m);
        SQLite::Statement st(db.conn(),
                             "UPDATE games SET n_plies = ?, engine_multipv = ?, white_ome = ?, black_ome = ?, "
                             "is_analyzed = ?, engine_id = ?, pgn_text = CASE WHEN ? THEN pgn_text ELSE ? END "
                             "WHERE id = ?");
        st.bind(1, s.n_plies);
        st.bind(2, s.multipv);
        // Binding with no value binds NULL, so a missing rating is stored as NULL.
        s.white_ome ? st.bind(3, *s.white_ome) : st.bind(3);
        s.black_ome ? st.bind(4, *s.black_ome) : st.bind(4);
        st.bind(5, s.analyzed ? 1 : 0);
        st.bind(6, s.engine);
        // Parameter 7 is true only for an empty string, which keeps the rebuilt PGN. Otherwise
        // parameter 8 becomes the text, or NULL for nullopt.
        st.bind(7, s.pgn && s.pgn->empty() ? 1 : 0);
        s.pgn ? st.bind(8, *s.pgn) : st.bind(8);
        st.bind(9, static_cast<int64_t>(id));
        st.exec();
    }
    db.reindex_all_positions();
}

// Plays the SAN moves from the standard start, giving a board whose position hash or pawn
// structure a filter can look up.
chess::Board after(const std::vector<std::string>& sans) {
    chess::Board b;
    for (const auto& san : sans) b.push_san(san);
    return b;
}

struct FilterCase {
    const char* name;
    GameFilters filters;
    std::vector<GameId> expected;  // ascending
};

std::vector<FilterCase> filter_cases() {
    // Builds a GameFilters from defaults, applies one setter lambda and returns it, so each case
    // sets only the fields it tests.
    auto f = [](auto set) {
        GameFilters g;
        set(g);
        return g;
    };
    // ECO matches by prefix in any case: "B1" finds B12, B15, B10 and B19, which are ids 1, 2, 5
    // and 7. For mode, multipv 2 or more counts as perfect and 1 as imperfect. Game 4, with
    // multipv 0, falls in neither; an unknown mode filters nothing.
    return {
        {"eco group", f([](GameFilters& g) { g.eco = "B1"; }), {1, 2, 5, 7}},
        {"eco group any case", f([](GameFilters& g) { g.eco = "b1"; }), {1, 2, 5, 7}},
        {"player either side", f([](GameFilters& g) { g.player = "kas"; }), {1, 2}},
        {"player beyond ASCII", f([](GameFilters& g) { g.player = "öst"; }), {2}},
        {"player beyond ASCII upper", f([](GameFilters& g) { g.player = "ÖSTBERG"; }), {2}},
        {"white", f([](GameFilters& g) { g.white = "KARPOV"; }), {7}},
        {"black", f([](GameFilters& g) { g.black = "karpov"; }), {1}},
        {"event", f([](GameFilters& g) { g.event = "classical"; }), {2}},
        {"site", f([](GameFilters& g) { g.site = "LYON"; }), {1}},
        {"min plies", f([](GameFilters& g) { g.min_plies = 40; }), {3, 6}},
        {"max plies", f([](GameFilters& g) { g.max_plies = 12; }), {1, 4}},
        {"annotated", f([](GameFilters& g) { g.has_annotations = true; }), {1, 3, 4}},
        // "Classical" and "Calcutta" are no board markup.
        {"not annotated", f([](GameFilters& g) { g.has_annotations = false; }), {2, 6, 7, 8}},
        {"a year with unknown month and day", f([](GameFilters& g) {
             g.date_from = "1990-01-01";
             g.date_to = "1990-12-31";
         }),
         {1, 7}},
        {"upper date bound", f([](GameFilters& g) { g.date_to = "1960-12-31"; }), {4}},
        {"lower date bound", f([](GameFilters& g) { g.date_from = "1991-01-01"; }), {3, 6, 8}},
        {"result", f([](GameFilters& g) { g.result = "1-0"; }), {3, 4, 7}},
        {"min gsr", f([](GameFilters& g) { g.min_gsr = 2700.0; }), {1, 5}},
        {"max gsr", f([](GameFilters& g) { g.max_gsr = 1950.0; }), {2}},
        {"engine", f([](GameFilters& g) { g.engine_id = "STOCK"; }), {6}},
        {"perfect", f([](GameFilters& g) { g.multipv_mode = "perfect"; }), {2, 3, 6, 8}},
        {"imperfect", f([](GameFilters& g) { g.multipv_mode = "imperfect"; }), {1, 5, 7}},
        {"other mode", f([](GameFilters& g) { g.multipv_mode = "both"; }), {1, 2, 3, 4, 5, 6, 7, 8}},
        {"unanalysed", f([](GameFilters& g) { g.analyzed = false; }), {4}},
        {"analysed", f([](GameFilters& g) { g.analyzed = true; }), {1, 2, 3, 5, 6, 7, 8}},
        {"position", f([](GameFilters& g) { g.position_zobrist = chess::polyglot_key(after({"e4", "e5", "Qh5"})); }),
         {1, 3}},
        {"pawn structure", f([](GameFilters& g) { g.pawn_structure_hash = pawn_structure_hash(after({"e4", "e5"})); }),
         {1, 3, 4}},
        {"three filters", f([](GameFilters& g) {
             // Filters combine with AND: only game 1 is played by "kas", dated 1990 or later, and
             // in imperfect mode.
             g.player = "kas";
             g.date_from = "1990-01-01";
             g.multipv_mode = "imperfect";
         }),
         {1}},
        {"wildcards stay wildcards", f([](GameFilters& g) { g.player = "%"; }), {1, 2, 3, 4, 5, 6, 7, 8}},
        {"hostile text", f([](GameFilters& g) { g.player = "x'; DROP TABLE games; --"; }), {}},
        {"hostile eco", f([](GameFilters& g) { g.eco = "') OR 1=1 --"; }), {}},
    };
}

}  // namespace

// Each case must give the same ids through list_games and count_games. The table must still exist
// after the hostile inputs.
TEST(DatabaseLists, EachFilterSelectsItsGames) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    seed(db);
    for (const FilterCase& c : filter_cases()) {
        std::vector<GameId> listed = dbtest::ids_of(db.list_games(c.filters, 0, 0, "id ASC"));
        EXPECT_EQ(listed, c.expected) << c.name;
        EXPECT_EQ(db.count_games(c.filters), static_cast<int>(c.expected.size())) << c.name;
    }
    EXPECT_TRUE(db.conn().tableExists("games"));
    EXPECT_EQ(db.count_games(), 8);
}

TEST(DatabaseLists, OnlyAWhitelistedSortKeyIsUsedWithTheIdAsTieBreak) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    seed(db);
    // Any key outside the allowed list falls back to id descending; so do several keys, extra
    // words and an empty string.
    const std::vector<GameId> by_id_desc{8, 7, 6, 5, 4, 3, 2, 1};
    const struct {
        const char* order_by;
        std::vector<GameId> expected;
    } cases[] = {
        // Game 4 has no rating: NULL sorts first.
        {"white_ome desc", {5, 1, 7, 3, 6, 8, 2, 4}},
        {" white ASC ", {8, 3, 6, 5, 7, 1, 4, 2}},
        {"black_ome", {4, 2, 8, 6, 3, 7, 1, 5}},
        {"n_plies DeSc", {6, 3, 8, 2, 7, 5, 4, 1}},
        {"id", {1, 2, 3, 4, 5, 6, 7, 8}},
        {"white, black", by_id_desc},
        {"white; DROP TABLE games", by_id_desc},
        {"white DROP", by_id_desc},
        {"foo", by_id_desc},
        {"", by_id_desc},
        {"white asc desc", by_id_desc},
    };
    // The order text is quoted in the failure message, so surrounding spaces in a case show up.
    for (const auto& c : cases)
        EXPECT_EQ(dbtest::ids_of(db.list_games({}, 0, 0, c.order_by)), c.expected) << "'" << c.order_by << "'";
    EXPECT_TRUE(db.conn().tableExists("games"));

    // Equal keys are ordered by id in the key's direction.
    db.conn().exec("UPDATE games SET engine_multipv = 1");
    // When every key is equal, the id breaks ties in the key's direction: DESC gives the highest
    // ids first and ASC the lowest.
    EXPECT_EQ(dbtest::ids_of(db.list_games({}, 3, 0, "engine_multipv DESC")), ids({8, 7, 6}));
    EXPECT_EQ(dbtest::ids_of(db.list_games({}, 3, 0, "engine_multipv ASC")), ids({1, 2, 3}));
}

TEST(DatabaseLists, LimitZeroListsAllAndAnOffsetNeedsALimit) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    seed(db);
    // Limit 0 returns all 8 rows and ignores the offset of 5.
    EXPECT_EQ(db.list_games({}, 0, 5).size(), 8u);
    // In the default id-descending order, offset 2 skips 8 and 7, so limit 2 gives 6 and 5.
    EXPECT_EQ(dbtest::ids_of(db.list_games({}, 2, 2)), ids({6, 5}));
    EXPECT_EQ(dbtest::ids_of(db.list_games({}, 3)), ids({8, 7, 6}));
    GameFilters analysed;
    analysed.analyzed = true;
    // count_games takes only filters; all seeds but game 4 are analysed.
    EXPECT_EQ(db.count_games(analysed), 7);  // count ignores paging
}

// Pages are read by a different query than the whole list; in every sort and
// direction, with and without a filter, they join up to that list exactly,
// equal keys (the seeds share results, statuses and modes) included.
TEST(DatabaseLists, PagesInEverySortJoinUpToTheWholeList) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    seed(db);
    GameFilters analysed;
    analysed.analyzed = true;
    for (const GameFilters& filters : {GameFilters{}, analysed}) {
        // Every allowed column in both directions, with and without the analysed filter.
        for (const char* key : ALLOWED_ORDER_COLS) {
            for (const char* direction : {" ASC", " DESC"}) {
                const std::string order = std::string(key) + direction;
                const std::vector<GameId> whole = dbtest::ids_of(db.list_games(filters, 0, 0, order));
                std::vector<GameId> paged;
                // Offsets 0, 3, 6 and 9 with a limit of 3 reach past all 8 rows, so the last page
                // is short or empty.
                for (int offset = 0; offset < 10; offset += 3)
                    for (GameId id : dbtest::ids_of(db.list_games(filters, 3, offset, order))) paged.push_back(id);
                EXPECT_EQ(paged, whole) << order << (filters.analyzed ? " analysed" : "");
                EXPECT_EQ(whole.size(), filters.analyzed ? 7u : 8u) << order;
            }
        }
    }
}

TEST(DatabaseLists, SummariesReadEmptyColumnsAsDefaults) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    seed(db);
    // NULLs are written straight into game 4's columns, so the summary falls back to its defaults:
    // "*" for the result, an empty ECO and 0.0 for the rating.
    db.conn().exec("UPDATE games SET result = NULL, eco = NULL, white_gsr_overall = NULL WHERE id = 4");
    const GameSummary tal = db.list_games({}, 0, 0, "id").at(3);
    EXPECT_EQ(tal.white, "Tal");
    EXPECT_EQ(tal.result, "*");
    EXPECT_EQ(tal.eco, "");
    // The seed gave game 4 no rating, so NULL reads as 0.0.
    EXPECT_EQ(tal.white_ome, 0.0);
    EXPECT_EQ(tal.white_gsr_overall, 0.0);
    EXPECT_FALSE(tal.is_analyzed);
    const GameSummary kasparov = db.list_games({}, 0, 0, "id").at(0);
    EXPECT_EQ(kasparov.white_ome, 2800.0);
    EXPECT_EQ(kasparov.engine_multipv, 1);
    EXPECT_EQ(kasparov.date, "1990-?\?-?\?");
    // The opening and the timestamp come from the analysed_game helper, not from the seed.
    EXPECT_EQ(kasparov.opening, "King's Gambit");
    EXPECT_EQ(kasparov.analyzed_at, "2026-01-05T10:20:30+00:00");
}
