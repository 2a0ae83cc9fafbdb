// The preview's reading of a stored game (no PGN, bad PGN, a good one with or
// without analysis), its title texts, the engine-best lookup and the write-back.
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "chess_gui/analysis/game_preview.h"
#include "database_support.h"
#include "failure_text.h"

using namespace analysis;

namespace {

// A games row with the given PGN text (SQL NULL for none).
GameId add_row(const QString& path, const std::optional<std::string>& pgn, const std::string& opening = "") {
    // Each call opens its own connection through dbtest::raw and closes it on return, so the row
    // is on disk before the test's preview calls read the file.
    SQLite::Database db = dbtest::raw(path);
    // The fixed columns give every row the same header, whatever its PGN text is, which is why the
    // loop below can expect white to be "Tal" in all six cases.
    SQLite::Statement st(db, "INSERT INTO games (white, black, date, eco, opening, result, pgn_text, n_plies, is_analyzed) "
                             "VALUES ('Tal', 'Botvinnik', '1960-03-15', 'E69', ?, '1-0', ?, 4, 0)");
    st.bind(1, opening);
    // For std::nullopt the second parameter is never bound, and an unbound SQLite parameter stores
    // NULL, which gives the "null" case its SQL NULL.
    if (pgn) st.bind(2, *pgn);
    st.exec();
    // In the freshly created table the rows get ids 1, 2, 3 in insertion order, and the checks
    // after the loop rely on that.
    return db.getLastInsertRowid();
}

// Every test gets a new scratch folder, and SetUp creates games.db in it before the test body
// runs.
class GamePreviewTest : public ::testing::Test {
protected:
    void SetUp() override { AnalysisDatabase::create_database(path); }
    dbtest::ScratchFolder dir;
    // path is built from dir, so dir must stay declared above it: members are initialised in
    // declaration order.
    QString path = dir.file("games.db");
};

}  // namespace

// A row that exists always yields a header, even when its text is missing or unreadable; only the
// Game outcome also carries a parsed game.
TEST_F(GamePreviewTest, OutcomeOfEachKindOfStoredText) {
    struct Case {
        const char* name;
        std::optional<std::string> pgn;
        PreviewOutcome outcome;
    };
    const Case cases[] = {
        {"null", std::nullopt, PreviewOutcome::NoPgn},
        {"blank", std::string(" \n "), PreviewOutcome::NoPgn},
        {"good", std::string("[White \"Tal\"]\n\n1. e4 e5 (1... c5 2. Nf3) 2. Nf3 *"), PreviewOutcome::Game},
        {"tags only", std::string("[White \"Tal\"]\n[Black \"Botvinnik\"]\n\n*"), PreviewOutcome::Game},
        {"illegal move", std::string("1. e4 e5 2. Ke3 Nc6 *"), PreviewOutcome::BadPgn},
        {"not pgn", std::string("\x01\x02 random } ) text ("), PreviewOutcome::BadPgn},
    };
    for (const Case& c : cases) {
        const GameId id = add_row(path, c.pgn);
        const StoredGamePreview p = read_stored_game_preview(path, id);
        EXPECT_EQ(p.outcome, c.outcome) << c.name;
        EXPECT_EQ(p.game != nullptr, c.outcome == PreviewOutcome::Game) << c.name;
        // ASSERT ends the test on a missing header, so the next line never reads an empty
        // optional.
        ASSERT_TRUE(p.header) << c.name;
        EXPECT_EQ(p.header->white, "Tal") << c.name;
    }
    // Id 3 is the "good" case, the third row inserted. Its main line e4 e5 Nf3 ends at ply 3, and
    // after 1. e4 the node has two continuations: e5 and the side line c5.
    const StoredGamePreview good = read_stored_game_preview(path, 3);
    EXPECT_EQ(good.game->end()->ply(), 3);
    EXPECT_EQ(good.game->variations()[0]->variations().size(), 2u) << "the side line is kept";

    // With no row at all there is no header either, unlike the NoPgn row whose text is blank.
    const StoredGamePreview missing = read_stored_game_preview(path, 999);
    EXPECT_EQ(missing.outcome, PreviewOutcome::NoPgn);
    EXPECT_FALSE(missing.header);

    // A file of 4096 'x' bytes is not an SQLite database. Reading it gives NoPgn rather than an
    // exception.
    dbtest::write_file(dir.file("junk.db"), std::string(4096, 'x'));
    EXPECT_EQ(read_stored_game_preview(dir.file("junk.db"), 1).outcome, PreviewOutcome::NoPgn);
}

// The imported row has is_analyzed 0 and no ply records, so measurement stays empty. The game
// stored by insert_measurement has one ply record per move.
TEST_F(GamePreviewTest, TheAnalysisIsHeldOnlyWhenItHasPlies) {
    const GameId imported = add_row(path, std::string("1. e4 e5 *"));
    AnalysisDatabase db(path);
    const GameId analysed = db.insert_measurement(dbtest::analysed_game(dbtest::SCHOLARS_MATE));
    db.close();
    EXPECT_FALSE(read_stored_game_preview(path, imported).measurement);
    const StoredGamePreview p = read_stored_game_preview(path, analysed);
    ASSERT_EQ(p.outcome, PreviewOutcome::Game);
    ASSERT_TRUE(p.measurement);
    EXPECT_EQ(p.measurement->plies.size(), dbtest::SCHOLARS_MATE.size());
}

// preview_title joins the players with an en dash and lists date, ECO and result in parentheses.
// An empty ECO is shown as an em dash.
TEST(GamePreviewTexts, TitlesAndOpeningBox) {
    StoredGameHeader h{"Tal", "Botvinnik", "1960-03-15", "Moscow", "", "E69", "King's Indian", "1-0"};
    EXPECT_EQ(preview_title(h), QString::fromUtf8("Tal \u2013 Botvinnik  (1960-03-15, E69, 1-0)"));
    h.eco.clear();
    EXPECT_EQ(preview_title(h), QString::fromUtf8("Tal \u2013 Botvinnik  (1960-03-15, \u2014, 1-0)"));
    EXPECT_EQ(preview_no_pgn_title(7), QString::fromUtf8("Game #7 \u2014 no PGN stored"));
    EXPECT_EQ(preview_bad_pgn_title(7), QString::fromUtf8("Game #7 \u2014 bad PGN"));

    // preview_opening takes each field from the game's tags when they are set and otherwise from
    // the stored header. With no tags: E60 and King's Indian. With an ECO tag: E69, still with the
    // header's name. An Opening tag then replaces the name. With neither tags nor header: two
    // empty strings.
    chess::Game game;
    h.eco = "E60";
    EXPECT_EQ(preview_opening(game, h), std::make_pair(QString("E60"), QString("King's Indian")))
        << "a game without tags shows the opening it is stored under";
    game.headers.set("ECO", "E69");
    EXPECT_EQ(preview_opening(game, h), std::make_pair(QString("E69"), QString("King's Indian")));
    game.headers.set("Opening", "Classical");
    EXPECT_EQ(preview_opening(game, h).second, "Classical");
    EXPECT_EQ(preview_opening(chess::Game(), std::nullopt), std::make_pair(QString(), QString()));
}

// Plies 0 to 3 carry best_san "e4", "", "Qh5" and "--". The ply argument indexes this list
// directly.
TEST(GamePreviewEngineBest, LookupAtAPly) {
    Measurement m;
    for (const char* best : {"e4", "", "Qh5", "--"}) {
        PlyMeasurement p;
        p.best_san = best;
        m.plies.push_back(p);
    }
    const chess::Board start;
    chess::Board after_e4;
    after_e4.push_san("e4");
    struct Case {
        int ply;
        // Each case holds a reference to start or after_e4, both of which outlive the loop.
        const chess::Board& board;
        EngineBest::Kind kind;
    };
    // "e4" parses from the start, so it is Found. An empty best_san is NoBestMove. "Qh5" cannot be
    // played from the start and "--" is no move, so both are Unparsable. Index 4 is past the end
    // and -1 is before it, so both are NoAnalysedMove.
    const Case cases[] = {
        {0, start, EngineBest::Kind::Found},          {1, after_e4, EngineBest::Kind::NoBestMove},
        {2, start, EngineBest::Kind::Unparsable},     {3, start, EngineBest::Kind::Unparsable},
        {4, start, EngineBest::Kind::NoAnalysedMove}, {-1, start, EngineBest::Kind::NoAnalysedMove},
    };
    for (const Case& c : cases) EXPECT_EQ(engine_best_at(m, c.ply, c.board).kind, c.kind) << "ply " << c.ply;

    // Found carries the move parsed against the board that was passed in.
    EXPECT_EQ(engine_best_at(m, 0, start).move, *start.parse_uci("e2e4"));
    const EngineBest bad = engine_best_at(m, 2, start);
    // Unparsable keeps the parser's error text, and unparsable_engine_move_text quotes the SAN in
    // front of it.
    EXPECT_FALSE(bad.error.empty());
    EXPECT_EQ(unparsable_engine_move_text(bad),
              QString("Could not parse engine move 'Qh5': %1").arg(QString::fromStdString(bad.error)));
}

// Only pgn_text changes: the opening "Open" and n_plies stay as they were. A missing id and a
// non-database file both give false instead of throwing.
TEST_F(GamePreviewTest, WriteBackChangesOnlyThePgnText) {
    const GameId id = add_row(path, std::string("1. e4 *"), "Open");
    const auto before = AnalysisDatabase(path).list_games();
    EXPECT_TRUE(write_back_pgn(path, id, "1. e4 e5 *"));
    EXPECT_EQ(AnalysisDatabase(path).get_pgn(id), "1. e4 e5 *");
    const auto after = AnalysisDatabase(path).list_games();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].white, before[0].white);
    EXPECT_EQ(after[0].opening, "Open");
    EXPECT_EQ(after[0].n_plies, before[0].n_plies);
    EXPECT_FALSE(write_back_pgn(path, 999, "1. d4 *"));
    dbtest::write_file(dir.file("junk.db"), std::string(4096, 'x'));
    EXPECT_FALSE(write_back_pgn(dir.file("junk.db"), 1, "1. d4 *"));
}

TEST_F(GamePreviewTest, ADatabaseFileThatIsGoneIsSaidToBeGoneAndNotMadeAgain) {
    const GameId id = add_row(path, std::string("1. e4 *"));
    // The -wal and -shm side files are removed too, so no trace of the database stays on disk.
    for (const QString& file : QStringList{path, path + "-wal", path + "-shm"}) QFile::remove(file);
    const std::string gone = "The database file " + path.toStdString() + " no longer exists.";
    const StoredGamePreview p = read_stored_game_preview(path, id);
    EXPECT_EQ(p.outcome, PreviewOutcome::DatabaseGone);
    EXPECT_EQ(p.message, gone);
    // The read reports DatabaseGone with the message. The write instead throws, and failure_of
    // turns that into the type name and the same message. Afterwards, as the next line checks,
    // neither call has created the file again.
    EXPECT_EQ(failure_of([&] { write_back_pgn(path, id, "1. e4 e5 *"); }), "FileNotFoundError: " + gone);
    EXPECT_FALSE(QFileInfo::exists(path));
}
