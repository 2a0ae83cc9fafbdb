// The keys of the position index, the index of a game tree, searches by
// position and pawn structure, re-indexing, and duplicate hashes.
#include <gtest/gtest.h>

#include <SQLiteCpp/Statement.h>

#include <stdexcept>

#include "chess_gui/analysis/database.h"
#include "chesslib/board.h"
#include "chesslib/pgn.h"
#include "chesslib/polyglot.h"
#include "database_support.h"

using namespace analysis;
using dbtest::ScratchFolder;

namespace {

// Plays the SAN moves on a copy of `start`; a move push_san refuses is reported as a test failure
// naming that move, and play goes on, so the board returned may lack it.
chess::Board after(const std::vector<std::string>& sans, const chess::Board& start = chess::Board()) {
    chess::Board b = start;
    for (const auto& san : sans) EXPECT_TRUE(b.push_san(san)) << san;
    return b;
}

// Knights going out and back: any number of legal plies.
std::string knight_shuffle(int plies, int first_move = 1) {
    // The four-ply cycle brings both knights home, so after any multiple of four plies the board
    // is the start position again with White to move.
    static const char* cycle[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
    std::string out;
    for (int i = 0; i < plies; ++i) {
        // A move number goes before each White move, counted from `first_move`: knight_shuffle(18,
        // 7) runs from "7. Nf3 Nf6" to "15. Nf3 Nf6". The text always begins with a White move and
        // carries no result, so callers append a Black move, a side line or a result themselves.
        if (i % 2 == 0) out += std::to_string(first_move + i / 2) + ". ";
        out += cycle[i % 4];
        out += ' ';
    }
    return out;
}

// The table name is pasted into the SQL because SQLite cannot bind a table name; callers pass only
// positions and position_structures. Rows come back sorted by ply.
std::vector<int> indexed_plies(SQLite::Database& db, const char* table, GameId id) {
    SQLite::Statement st(db, std::string("SELECT ply FROM ") + table + " WHERE game_id = ? ORDER BY ply");
    st.bind(1, static_cast<int64_t>(id));
    std::vector<int> plies;
    while (st.executeStep()) plies.push_back(st.getColumn(0).getInt());
    return plies;
}

// one_to(3) is {1, 2, 3}; for n below 1 the vector is empty.
std::vector<int> one_to(int n) {
    std::vector<int> v;
    for (int i = 1; i <= n; ++i) v.push_back(i);
    return v;
}

}  // namespace

// zobrist_signed keeps the 64 bits and reads them as a signed value, the integer type SQLite
// stores: keys from 2^63 up wrap to negatives, so 2^63 becomes INT64_MIN and all ones becomes -1.
// The last two cases are the keys the start position and the position after 1. e4 are expected to
// have below.
TEST(PositionKeys, KeysAreStoredAsSigned64BitValues) {
    const struct {
        std::uint64_t key;
        std::int64_t stored;
    } cases[] = {
        {0, 0},
        {(1ULL << 63) - 1, INT64_MAX},
        {1ULL << 63, INT64_MIN},
        {~0ULL, -1},
        {0x463b96181691fc9cULL, 5060803636482931868LL},
        {0x823c9b50fd114196ULL, -9062197578030825066LL},
    };
    // Printing the key in hex names the failing case.
    for (const auto& c : cases) EXPECT_EQ(zobrist_signed(c.key), c.stored) << std::hex << c.key;
    EXPECT_EQ(zobrist_signed(chess::polyglot_key(chess::Board())), 5060803636482931868LL);
    EXPECT_EQ(zobrist_signed(chess::polyglot_key(after({"e4"}))), -9062197578030825066LL);
}

TEST(PositionKeys, ThePawnHashSeesOnlyThePawns) {
    EXPECT_EQ(pawn_structure_hash(chess::Board()), 4810061878532827904LL);
    // Only one pawn moved, yet the pawn hash differs from the start's.
    EXPECT_EQ(pawn_structure_hash(after({"e4"})), 7090870986489699072LL);
    // Without White pawns the hash is Black's pawn set itself.
    const auto black_only = chess::Board::from_fen("4k3/pp6/8/8/8/8/8/4K3 w - - 0 1");
    // The FEN's only pawns stand on a7 and b7, and the expected hash is just those two bits, 48
    // and 49, set.
    EXPECT_EQ(pawn_structure_hash(*black_only), static_cast<std::int64_t>((1ULL << 48) | (1ULL << 49)));
    // Same pawns, other pieces or another side to move.
    const chess::Board a = after({"e4", "e5", "Nf3", "Nc6"});
    // b differs from a only in which knights came out, and c only in having Black to move; all
    // three share their pawns, so the pawn hash agrees while the polyglot key tells them apart.
    const chess::Board b = after({"e4", "e5", "Nc3", "Nf6"});
    const chess::Board c = after({"e4", "e5", "Nf3"});
    EXPECT_EQ(pawn_structure_hash(a), pawn_structure_hash(b));
    EXPECT_EQ(pawn_structure_hash(a), pawn_structure_hash(c));
    EXPECT_NE(chess::polyglot_key(a), chess::polyglot_key(b));
    EXPECT_NE(chess::polyglot_key(a), chess::polyglot_key(c));
}

TEST(PositionKeys, TheDuplicateHashCoversNamesDateAndFortyMoves) {
    // The same value is what a tagless import of this text stores as its dup_hash in the import
    // tests.
    EXPECT_EQ(game_dup_hash_from_pgn("1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0"),
              "c097f7499b003f832da05c0408e6dd966e55c974");
    const std::string tags = "[White \"A\"]\n[Black \"B\"]\n[Date \"1900.01.01\"]\n\n";
    // A 45-ply shuffle runs past the 40 plies the hash covers.
    const std::string base = knight_shuffle(45);
    const auto hash = game_dup_hash_from_pgn(tags + base);
    ASSERT_TRUE(hash);
    EXPECT_EQ(hash->size(), 40u);
    // Ply 41 is past the key; ply 40 is in it.
    EXPECT_EQ(game_dup_hash_from_pgn(tags + knight_shuffle(40) + "21. Nh3 *"), hash);
    // knight_shuffle(39) ends on White's 20. Ng1, so Nh5 replaces Ng8 as ply 40 and the hash
    // changes; with 21. Nh3 above only ply 41 differed and it stayed, so exactly the first 40
    // plies count.
    EXPECT_NE(game_dup_hash_from_pgn(tags + knight_shuffle(39) + "Nh5 *"), hash);
    // Only the Date tag differs from the headers above, and that alone changes the hash.
    EXPECT_NE(game_dup_hash_from_pgn("[White \"A\"]\n[Black \"B\"]\n[Date \"1900.01.02\"]\n\n" + base), hash);
    // An empty text holds no game, so no hash is returned.
    EXPECT_FALSE(game_dup_hash_from_pgn(""));
    EXPECT_FALSE(game_dup_hash_from_pgn("1. Zz9 *"));  // broke off before its first move
}

TEST(PositionIndex, EachPlyKeepsTheFirstPositionMetAndTheStartIsNotIndexed) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    // Each main line is 30 plies. Case one: knight_shuffle(11) ends "6. Ng1", Ng8 is ply 12, and
    // its side line replays plies 12 to 15, inside the main line, so plies 1 to 30. Case two: the
    // main line stops at 15... Nf6, ply 30, and the side line from 15... Nc6 reaches ply 33, so
    // plies 31 to 33 come from it alone.
    const std::string main30 = knight_shuffle(30);
    const struct {
        const char* name;
        std::string movetext;
        std::vector<int> plies;
    } cases[] = {
        {"a side line inside the main line", knight_shuffle(11) + "Ng8 (6... Nh5 7. Nf3 Nf6 8. Ng1) " +
                                                  knight_shuffle(18, 7),
         one_to(30)},
        {"a side line past the main line's end", knight_shuffle(29) + "Nf6 (15... Nc6 16. Ng1 Nb8 17. Nf3) *",
         one_to(33)},
    };
    GameId id = 0;
    for (const auto& c : cases) {
        const auto game = chess::pgn::read_game(c.movetext);
        ASSERT_TRUE(game && game->errors.empty()) << c.name;
        ++id;
        // One games row per case gives ids 1 and 2, the values `id` takes.
        db.conn().exec("INSERT INTO games (white, black, n_plies) VALUES ('x', 'y', 30)");
        // The call returns how many plies it indexed.
        EXPECT_EQ(db.index_positions_for_game(id, *game), static_cast<int>(c.plies.size())) << c.name;
        EXPECT_EQ(indexed_plies(db.conn(), "positions", id), c.plies) << c.name;
        EXPECT_EQ(indexed_plies(db.conn(), "position_structures", id), c.plies) << c.name;
    }
    // Ply 12 holds the main line's position (knights home again), not the side line's.
    EXPECT_EQ(dbtest::text_of(db.conn(), "SELECT zobrist FROM positions WHERE game_id = 1 AND ply = 12"),
              std::to_string(zobrist_signed(chess::polyglot_key(chess::Board()))));
    // The side line's position at ply 12: eleven main-line plies, then 6... Nh5 in place of Ng8.
    const chess::Board side_at_12 =
        after({"Nf3", "Nf6", "Ng1", "Ng8", "Nf3", "Nf6", "Ng1", "Ng8", "Nf3", "Nf6", "Ng1", "Nh5"});
    // Since ply 12 keeps the main line's row, the side line's position at that ply is stored for
    // no game.
    EXPECT_TRUE(db.find_games_by_position(chess::polyglot_key(side_at_12)).empty());
    // The position before ply 1 gets no row in any game.
    EXPECT_EQ(dbtest::text_of(db.conn(), "SELECT COUNT(*) FROM positions WHERE ply = 0"), "0");
    // Indexing again replaces the rows.
    EXPECT_EQ(db.index_positions_for_game(1, *chess::pgn::read_game("1. e4 *")), 1);
    EXPECT_EQ(indexed_plies(db.conn(), "positions", 1), std::vector<int>{1});
}

TEST(PositionIndex, AGameFromASetUpPositionCountsPliesFromItsStart) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    // The FEN has Black to move on move 40, yet 40... Kd7 is ply 1 and 41. e4 ply 2: plies count
    // from the set-up board, not from move numbers.
    const std::string fen = "4k3/8/8/8/8/8/4P3/4K3 b - - 0 40";
    const auto game = chess::pgn::read_game("[SetUp \"1\"]\n[FEN \"" + fen + "\"]\n\n40... Kd7 41. e4 *");
    ASSERT_TRUE(game && game->errors.empty());
    db.conn().exec("INSERT INTO games (white, black, n_plies) VALUES ('x', 'y', 2)");
    db.index_positions_for_game(1, *game);
    EXPECT_EQ(indexed_plies(db.conn(), "positions", 1), (std::vector<int>{1, 2}));
    const chess::Board end = after({"Kd7", "e4"}, *chess::Board::from_fen(fen));
    // A hit pairs a game id with a ply.
    EXPECT_EQ(db.find_games_by_position(chess::polyglot_key(end)), (std::vector<PositionHit>{{1, 2}}));
}

TEST(PositionIndex, SearchesReturnHitsInGameOrderAndHonourFilters) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    const QString pgn = dir.file("games.pgn");
    // Games 1 to 4 in file order: Tal's 1. e4 e5 2. Nf3, Spassky's 1. e4 c5 2. Nf3, Tal's 1. Nf3
    // e5 2. e4 and Petrosian's 1. d4 d5.
    dbtest::write_file(pgn, "[White \"Tal\"]\n\n1. e4 e5 2. Nf3 *\n\n[White \"Spassky\"]\n\n1. e4 c5 2. Nf3 *\n\n"
                            "[White \"Tal\"]\n\n1. Nf3 e5 2. e4 *\n\n[White \"Petrosian\"]\n\n1. d4 d5 *\n");
    db.import_pgn_file(pgn);
    const std::uint64_t e4 = chess::polyglot_key(after({"e4"}));
    // Only games 1 and 2 open 1. e4; game 3 plays e4 at ply 3, by then in another position.
    EXPECT_EQ(db.find_games_by_position(e4), (std::vector<PositionHit>{{1, 1}, {2, 1}}));
    // Transpositions reach one position at different plies of different games.
    const std::uint64_t open_game = chess::polyglot_key(after({"e4", "e5", "Nf3"}));
    // Game 3 reaches this position through 1. Nf3 e5 2. e4, also at ply 3.
    EXPECT_EQ(db.find_games_by_position(open_game), (std::vector<PositionHit>{{1, 3}, {3, 3}}));
    GameFilters tal;
    // The lowercase "tal" still finds Tal's games; game 3 has no ply with the 1. e4 position, so
    // one hit remains.
    tal.white = "tal";
    EXPECT_EQ(db.find_games_by_position(e4, tal), (std::vector<PositionHit>{{1, 1}}));
    GameFilters nobody;
    nobody.white = "Nobody";
    EXPECT_TRUE(db.find_games_by_position(e4, nobody).empty());
    // 1.e4 e5 and 1.Nf3 e5 2.e4 share the pawns after Black's first reply.
    EXPECT_EQ(db.find_games_by_pawn_structure(pawn_structure_hash(after({"e4", "e5"}))),
              (std::vector<PositionHit>{{1, 2}, {1, 3}, {3, 3}}));
    // Above, game 1 holds the pawns of 1. e4 e5 at ply 2 and, since 2. Nf3 moves no pawn, at ply
    // 3, while game 3 gets them only at ply 3. An arbitrary hash like 12345 finds nothing.
    EXPECT_TRUE(db.find_games_by_pawn_structure(12345).empty());
}

TEST(PositionIndex, ReindexingReportsProgressAndACallbackThatThrowsCancels) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    std::string text;
    // 120 games of three plies each, ids 1 to 120.
    for (int i = 0; i < 120; ++i) text += "[White \"P" + std::to_string(i) + "\"]\n\n1. e4 e5 2. Nf3 *\n\n";
    const QString pgn = dir.file("games.pgn");
    dbtest::write_file(pgn, text);
    ASSERT_EQ(db.import_pgn_file(pgn).new_ids.size(), 120u);
    db.conn().exec("UPDATE games SET pgn_text = '' WHERE id = 7");           // holds no game
    db.conn().exec("UPDATE games SET pgn_text = '1. Zz9 *' WHERE id = 8");   // breaks off at once
    db.conn().exec("UPDATE games SET pgn_text = NULL WHERE id = 9");         // not taken at all
    // Emptying positions leaves the run below as the only source of rows.
    db.conn().exec("DELETE FROM positions");

    std::vector<std::pair<int, int>> calls;
    const ReindexResult r = db.reindex_all_positions([&](int done, int total) { calls.emplace_back(done, total); });
    // Game 9's NULL text keeps it out of the run, so the total is 119; progress comes after the
    // 1st, 51st and 101st game and after the last. Games 7 and 8 count as skipped, leaving 117
    // indexed with 3 rows each.
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, 119}, {51, 119}, {101, 119}, {119, 119}}));
    EXPECT_EQ(r.games_indexed, 117);
    EXPECT_EQ(r.skipped, 2);
    EXPECT_EQ(r.positions_inserted, 117 * 3);

    db.conn().exec("DELETE FROM positions");
    // A throw from the callback after 51 games stops the run and reaches the caller.
    EXPECT_THROW(db.reindex_all_positions([](int done, int) {
        if (done == 51) throw std::runtime_error("cancelled");
    }),
                 std::runtime_error);
    // The run's first 51 games (ids 1 to 52 without 9; 7 and 8 hold no game) stay indexed.
    EXPECT_EQ(dbtest::text_of(db.conn(), "SELECT COUNT(DISTINCT game_id) FROM positions"), "49");
    // Rows written before the throw stay, so each game's rows are kept by the time the callback
    // reports it.
    EXPECT_EQ(dbtest::text_of(db.conn(), "SELECT MAX(game_id) FROM positions"), "52");
}

TEST(Duplicates, CopiesOfOneGameGroupAndAnotherDateDoesNot) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    const std::string game = "[White \"Anderssen\"]\n[Black \"Kieseritzky\"]\n[Date \"1851.06.21\"]\n\n"
                             "1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0\n\n";
    std::string other_date = game;
    // The same game dated one day later.
    other_date.replace(other_date.find("1851.06.21"), 10, "1851.06.22");
    const QString pgn = dir.file("games.pgn");
    // File order gives ids 1 to 4: the game, an unrelated 1. d4, the game again, and the later
    // copy.
    dbtest::write_file(pgn, game + "[White \"X\"]\n\n1. d4 *\n\n" + game + other_date);
    db.import_pgn_file(pgn);
    // Only ids 1 and 3 group; id 4 differs by its Date.
    EXPECT_EQ(db.find_duplicates(), (std::vector<std::vector<GameId>>{{1, 3}}));

    // An analysed game has no hash until one is computed; then it joins the group.
    db.insert_measurement(dbtest::analysed_game(dbtest::SCHOLARS_MATE));
    db.conn().exec("UPDATE games SET pgn_text = NULL WHERE id = 2");
    // backfill_dup_hashes returns how many hashes it wrote: one for the analysed game, id 5, and
    // none on the repeat.
    EXPECT_EQ(db.backfill_dup_hashes(), 1);
    EXPECT_EQ(db.backfill_dup_hashes(), 0);
    EXPECT_EQ(db.find_duplicates(), (std::vector<std::vector<GameId>>{{1, 3, 5}}));
}
