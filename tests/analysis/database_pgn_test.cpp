// Importing PGN files as unanalysed games and exporting stored games as PGN.
#include <gtest/gtest.h>

#include <QFileInfo>

#include <SQLiteCpp/Statement.h>

#include "chess_gui/analysis/analysis_errors.h"
#include "chess_gui/analysis/database.h"
#include "chess_gui/analysis/database_browse.h"
#include "chesslib/pgn.h"
#include "common/pgn_extract.h"
#include "database_support.h"

using namespace analysis;
using dbtest::ScratchFolder;

namespace {

// Seven plies ending in mate; the moves end with 1-0, though tagged() sets the Result tag to "*".
const std::string SCHOLAR = "1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0\n";

std::string tagged(const std::string& white, const std::string& black, const std::string& moves,
                   const std::string& date = "1851.06.21") {
    // Every game made here carries the same seven tags, Result "*" and ECO "C20" included, so only
    // names, moves and date differ.
    return "[Event \"Casual\"]\n[Site \"London\"]\n[Date \"" + date + "\"]\n[White \"" + white + "\"]\n[Black \"" +
           black + "\"]\n[Result \"*\"]\n[ECO \"C20\"]\n\n" + moves + "\n\n";
}

PgnImportResult import_text(AnalysisDatabase& db, const ScratchFolder& dir, const std::string& text) {
    // Each call rewrites the same import.pgn, so an earlier text is never read again.
    const QString path = dir.file("import.pgn");
    dbtest::write_file(path, text);
    return db.import_pgn_file(path);
}

// The note of game `n` stored without the rest of the line its reading skipped after `error`.
std::string short_note(int n, const std::string& error) {
    // The error is quoted in curly quotes, as the import writes its notes.
    return "game " + std::to_string(n) + ": read with an error: \u201C" + error +
           "\u201D; the reading skipped the rest of that line of play, which is not stored";
}

// A file of `n` games told apart by White's name ("P1" to "Pn").
QString numbered_games(const ScratchFolder& dir, int n) {
    std::string text;
    // Each game has six plies, and P1 to Pn follow file order, so the last stored White names how
    // many games were kept.
    for (int i = 1; i <= n; ++i) text += tagged("P" + std::to_string(i), "Q", "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 *");
    const QString path = dir.file("numbered.pgn");
    dbtest::write_file(path, text);
    return path;
}

}  // namespace

// A game without an ECO tag is stored under the opening the reference names for
// its main line, so the browser's ECO filter finds it; a game's own ECO and
// Opening tags are kept; a game from a set-up position and one the table does
// not know get no code.
TEST(DatabaseImport, GamesWithoutAnEcoTagAreStoredUnderTheReferencesOpening) {
    const dbtest::OpeningTable table;
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    const std::string ruy = "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 *";
    // Seven games in order: the Ruy Lopez without ECO, the same with ECO C99, one with only an
    // Opening tag, one with ECO "?", 1. c4 e5, a set-up from the usual start position, and a
    // set-up endgame.
    const PgnImportResult r = import_text(
        db, dir,
        ruy + "\n\n" + "[ECO \"C99\"]\n\n" + ruy + "\n\n" + "[Opening \"Its own name\"]\n\n1. e4 e5 *\n\n" +
            "[ECO \"?\"]\n\n1. d4 Nf6 2. c4 g6 3. Nc3 d5 *\n\n" + "1. c4 e5 *\n\n" +
            "[SetUp \"1\"]\n[FEN \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\"]\n\n1. e4 e5 *\n\n" +
            "[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n\n1. e4 Kd7 *\n\n");
    ASSERT_EQ(r.new_ids.size(), 7u);
    std::vector<std::pair<std::string, std::string>> stored;
    for (GameId id : r.new_ids) {
        const StoredGameHeader h = db.get_game_header(id).value();
        stored.emplace_back(h.eco, h.opening);
    }
    // A game's own ECO leaves its opening empty; a looked-up code brings the reference's name
    // unless the game names its own; "?" counts as no code; the set-up game whose FEN is the usual
    // start still gets C20, and only the endgame set-up and 1. c4 e5 get nothing.
    EXPECT_EQ(stored, (std::vector<std::pair<std::string, std::string>>{
                          {"C70", "Ruy Lopez, Morphy defence"},
                          {"C99", ""},
                          {"C20", "Its own name"},
                          {"D80", "Gr\u00FCnfeld defence"},
                          {"", ""},
                          {"C20", "King's pawn game"},
                          {"", ""}}));
    // The looked-up code goes into the stored columns, not into the stored PGN text.
    EXPECT_EQ(db.get_pgn(r.new_ids[0]).value().find("ECO"), std::string::npos) << "the game's own text is kept";

    BrowserForm form;
    // The ECO filter matches by prefix here: "C7" finds C70, and "D" finds D80 only.
    form.eco = "C7";
    EXPECT_EQ(dbtest::ids_of(db.list_games(filters_from_form(form))), (std::vector<GameId>{r.new_ids[0]}));
    form.eco = "D";
    EXPECT_EQ(dbtest::ids_of(db.list_games(filters_from_form(form))), (std::vector<GameId>{r.new_ids[3]}));

    // An analysed game stored without a code gets one the same way.
    Measurement scholar = dbtest::analysed_game(dbtest::SCHOLARS_MATE);
    scholar.eco.clear();
    const GameId analysed = db.insert_measurement(scholar);
    // The analysed game with its code cleared gets C20 on insert.
    EXPECT_EQ(db.get_game_header(analysed).value().eco, "C20");
}

TEST(DatabaseImport, GamesWithoutMovesAreSkippedQuietly) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    // The middle game has tags and a result but no move.
    const PgnImportResult r =
        import_text(db, dir, tagged("A", "B", "1. d4 d5 *") + tagged("Empty", "Game", "*") + tagged("C", "D", SCHOLAR));
    // The moveless game takes no id, so the third game is id 2; it counts as skipped with no
    // message.
    EXPECT_EQ(r.new_ids, (std::vector<GameId>{1, 2}));
    EXPECT_EQ(r.skipped, 1);
    EXPECT_TRUE(r.errors.empty());
    EXPECT_TRUE(r.imported_with_errors.empty());

    const Measurement first = db.get_game(1);
    EXPECT_EQ(first.white, "A");
    // The dotted PGN date is stored with dashes.
    EXPECT_EQ(first.date, "1851-06-21");
    EXPECT_EQ(first.event, "Casual");
    EXPECT_EQ(first.site, "London");
    // The code comes from the tag, as tagged() always writes C20.
    EXPECT_EQ(first.eco, "C20");
    EXPECT_EQ(first.result, "*");
    EXPECT_EQ(first.n_plies, 2);
    EXPECT_EQ(first.source, "pgn_import");
    // An imported game carries no analysed plies.
    EXPECT_TRUE(first.plies.empty());
    auto& conn = db.conn();
    // A NULL anywhere makes the whole || chain NULL, so the expected text shows engine_id and
    // opening stored as empty strings and white_assessments as "{}".
    EXPECT_EQ(dbtest::text_of(conn, "SELECT is_analyzed || '|' || engine_id || '|' || white_assessments || '|' || "
                                    "COALESCE(opening, 'null') || '|' || measurement_schema_version FROM games WHERE id = 1"),
              "0||{}||1");
    // Neither imported game has OME or GSR values.
    EXPECT_EQ(dbtest::text_of(conn, "SELECT COUNT(*) FROM games WHERE white_ome IS NULL AND white_gsr_overall IS NULL"), "2");
    // The stored text is the library's, trimmed; players, index rows and the
    // duplicate hash come with the game.
    const std::string pgn = db.get_pgn(2).value();
    EXPECT_EQ(pgn.substr(0, 16), "[Event \"Casual\"]");
    // trimmed: no line end; the result the moves end with, where the Result tag gives "*"
    EXPECT_EQ(pgn.substr(pgn.size() - 9), "Qxf7# 1-0");
    EXPECT_EQ(db.get_game(2).result, "1-0");
    // One row per ply, seven for the Scholar's mate, in both index tables.
    EXPECT_EQ(dbtest::text_of(conn, "SELECT COUNT(*) FROM positions WHERE game_id = 2"), "7");
    EXPECT_EQ(dbtest::text_of(conn, "SELECT COUNT(*) FROM position_structures WHERE game_id = 2"), "7");
    EXPECT_EQ(dbtest::text_of(conn, "SELECT length(dup_hash) FROM games WHERE id = 2"), "40");
    // Two games with four distinct players.
    EXPECT_EQ(dbtest::text_of(conn, "SELECT COUNT(*) FROM players"), "4");
}

TEST(DatabaseImport, TextThatIsNotUtf8IsReadAsLatin1AndAByteOrderMarkIsDropped) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    // The lone byte \xE9 is no valid UTF-8, so the text is read as Latin-1 and it becomes é.
    import_text(db, dir, tagged("R\xE9ti, Richard", "Tartakower", "1. e4 c6 *"));
    EXPECT_EQ(db.get_game(1).white, "Réti, Richard");
    // These three bytes are the UTF-8 byte order mark; it is dropped and White's name starts
    // cleanly.
    import_text(db, dir, "\xEF\xBB\xBF" + tagged("Réti, Richard", "Bogoljubow", "1. Nf3 *"));
    EXPECT_EQ(db.get_game(2).white, "Réti, Richard");
    EXPECT_EQ(db.get_game(2).black, "Bogoljubow");
}

TEST(DatabaseImport, AGameWithoutTagsGetsTheReadersDefaults) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    import_text(db, dir, SCHOLAR);
    const StoredGameHeader h = db.get_game_header(1).value();
    EXPECT_EQ(h.white, "?");
    EXPECT_EQ(h.black, "?");
    EXPECT_EQ(h.date, "?\??\?-?\?-?\?");
    EXPECT_EQ(h.event, "?");
    EXPECT_EQ(h.site, "?");
    EXPECT_EQ(h.eco, "");
    // The hash equals the one the index tests compute for this same untagged text.
    EXPECT_EQ(dbtest::text_of(db.conn(), "SELECT dup_hash FROM games"), "c097f7499b003f832da05c0408e6dd966e55c974");
}

TEST(DatabaseImport, AnUnreadableGameIsSkippedWithItsReasonAndTheImportGoesOn) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    // 1. Ke2 is illegal with the e-pawn at home, so game 2 yields no move; game 3 fails at 2. Kd3
    // after two good plies.
    const PgnImportResult r = import_text(
        db, dir,
        tagged("A", "B", "1. e4 e5 *") + tagged("Bad", "First move", "1. Ke2 e5 2. d4 *") +
            // A game that breaks off later is kept as far as it reads.
            tagged("C", "D", "1. d4 d5 2. Kd3 Nf6 *") + tagged("E", "F", "1. c4 *"));
    EXPECT_EQ(r.new_ids.size(), 3u);
    EXPECT_EQ(r.skipped, 1);
    // A game that yields no move is skipped and its reason goes to errors; one that breaks off
    // later is stored and noted in stored_short_notes.
    EXPECT_EQ(r.errors, (std::vector<std::string>{"game 2: 1. Ke2: illegal move"}));
    EXPECT_EQ(r.stored_short, 1);
    EXPECT_EQ(r.stored_short_notes, (std::vector<std::string>{short_note(3, "2. Kd3: illegal move")}));
    EXPECT_TRUE(r.imported_with_errors.empty());
    // With game 2 skipped, file games 3 and 4 take ids 2 and 3.
    EXPECT_EQ(db.get_game(2).white, "C");
    EXPECT_EQ(db.get_game(2).n_plies, 2);
    EXPECT_EQ(db.get_game(3).white, "E");
}

// Games the reader could read only in part are stored as far as they go, each with its first
// fault among the messages; a comment left open does not take the games after it along.
TEST(DatabaseImport, GamesReadInPartAreKeptAndReportedAndAnOpenCommentSwallowsNothing) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    // Eight bytes with NULs and 0xFF, built with an explicit length so the embedded zeros are
    // kept.
    const std::string noise("\x00\x01\xFF \xFF\x00\x01\x01", 8);
    const PgnImportResult r =
        import_text(db, dir,
                    tagged("Good", "One", SCHOLAR) + tagged("Illegal", "King", "1. e4 e5 2. Ke3 Qh4 3. Zz9 *") +
                        tagged("Open", "Comment", "1. e4 {unterminated comment 2. d4") +
                        tagged("Good", "Two", "1. d4 d5 2. c4 e6 *") + tagged("Noise", "Bytes", noise) +
                        tagged("Good", "Three", "1. c4 e5 2. Nc3 *"));
    // Every game is either stored or skipped.
    EXPECT_EQ(r.new_ids.size() + static_cast<std::size_t>(r.skipped), 6u);
    EXPECT_EQ(r.skipped, 1);
    // 2. Ke3 is two squares from e1, so the Illegal game stops after two plies.
    EXPECT_EQ(r.stored_short_notes, (std::vector<std::string>{short_note(2, "2. Ke3: illegal move")}));
    // The open comment is noted among games imported with errors, and game 4 after it still reads
    // as a game of its own.
    EXPECT_EQ(r.imported_with_errors, (std::vector<std::string>{"game 3: unterminated comment"}));
    ASSERT_EQ(r.errors.size(), 1u);
    // Only the noise game is refused, and its reason names game 5.
    EXPECT_EQ(r.errors[0].substr(0, 10), "game 5: 1.") << "every reason names its game";

    std::vector<std::string> stored;
    for (const GameSummary& g : db.list_games({}, 0, 0, "id ASC"))
        stored.push_back(g.white + " " + std::to_string(g.n_plies));
    // Ply counts: 7 for the mate, 2 before Ke3, 1 before the open comment, 4 and 3 for the later
    // Good games.
    EXPECT_EQ(stored, (std::vector<std::string>{"Good 7", "Illegal 2", "Open 1", "Good 4", "Good 3"}));
    EXPECT_EQ(db.get_game(4).black, "Two");
    EXPECT_EQ(db.get_game(5).black, "Three");
    const std::string open = db.get_pgn(3).value();
    // The stored text closes the comment in braces around everything it swallowed to the end of
    // its game.
    EXPECT_NE(open.find("{ unterminated comment 2. d4 }"), std::string::npos) << open;
    EXPECT_EQ(open.find("Good"), std::string::npos) << "the next game's tags are no comment";
}

// A game whose reading skipped text is stored for what was read, never silently short: it is
// counted and named with its first error that skipped text, though a damaged header came
// before it, in the words Save PGN uses. A damage that skips nothing is named as before.
TEST(DatabaseImport, GamesStoredShortAreNamedWithTheFirstErrorThatSkippedText) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    // Game 1 stops at 2. Kd3; game 2's side line holds the unreadable Zz9 while its main line
    // survives; game 3 has a damaged tag line and then 2. Ke3; game 4 has only the damaged tag
    // line.
    const PgnImportResult r =
        import_text(db, dir,
                    tagged("Main", "Line", "1. d4 d5 2. Kd3 Nf6 3. c4 *") +
                        tagged("Side", "Line", "1. e4 e5 (1... Zz9 c5) 2. Nf3 Nc6 *") +
                        "[Event \"X\"] junk\n[White \"Damaged\"]\n\n1. e4 e5 2. Ke3 Nc6 *\n\n" +
                        "[Event \"X\"] junk\n[White \"Header\"]\n\n1. c4 e5 *\n\n");
    EXPECT_EQ(r.new_ids.size(), 4u);
    EXPECT_EQ(r.skipped, 0);
    // Three games lost text and are stored short; none is skipped.
    EXPECT_EQ(r.stored_short, 3);
    // Game 3's note names its illegal move, not its earlier header damage, which skipped nothing.
    EXPECT_EQ(r.stored_short_notes,
              (std::vector<std::string>{"game 1: read with an error: \u201C2. Kd3: illegal move\u201D; the reading "
                                        "skipped the rest of that line of play, which is not stored",
                                        short_note(2, "1... Zz9: unreadable move"),
                                        short_note(3, "2. Ke3: illegal move")}));
    // Only the game whose sole damage is the tag line is listed as imported with errors.
    EXPECT_EQ(r.imported_with_errors,
              (std::vector<std::string>{"game 4: tag line damaged: [Event \"X\"] junk"}));
    std::vector<std::string> stored;
    for (const GameSummary& g : db.list_games({}, 0, 0, "id ASC"))
        stored.push_back(g.white + " " + std::to_string(g.n_plies));
    // The Side game keeps all four main-line plies; the others stop at their error.
    EXPECT_EQ(stored, (std::vector<std::string>{"Main 2", "Side 4", "Damaged 2", "Header 2"}));
    EXPECT_NE(db.get_pgn(2).value().find("2. Nf3 Nc6"), std::string::npos) << "the main line after the side line";
}

// The skipped game here is the one without moves, which says nothing; the game whose
// comment was left open is stored, so its note must not read as a skip reason.
TEST(DatabaseImport, AGameImportedWithAnErrorIsNotReportedAsSkipped) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    // An empty movetext gives a game with tags only, not even a result.
    const PgnImportResult r = import_text(db, dir,
                                          tagged("Tags", "Only", "") +
                                              tagged("Open", "Comment", "1. e4 e5 {left open 2. Nf3 Nc6 *") +
                                              tagged("Sound", "Game", SCHOLAR));
    EXPECT_EQ(r.new_ids.size(), 2u);
    EXPECT_EQ(r.skipped, 1);
    // The moveless game is skipped silently, so errors stays empty.
    EXPECT_TRUE(r.errors.empty());
    EXPECT_EQ(r.imported_with_errors, (std::vector<std::string>{"game 2: unterminated comment"}));
    // The first stored game is the one with the open comment.
    EXPECT_EQ(db.get_game(r.new_ids.front()).white, "Open");
}

TEST(DatabaseImport, FailedGamesAreCountedNumberedAndAtMostTenOfEachKindAreDescribed) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    const std::string reason(300, 'r');
    // The trigger aborts any games insert whose White is "Refused", with a 300-character message.
    db.conn().exec("CREATE TRIGGER refuse BEFORE INSERT ON games WHEN NEW.white = 'Refused' "
                   "BEGIN SELECT RAISE(ABORT, '" + reason + "'); END");
    std::string text = tagged("Kept", "X", "1. e4 *");
    // File games: 1 Kept, 2 to 13 Refused, 14 Kept too, then 15 to 25 In part.
    for (int i = 0; i < 12; ++i) text += tagged("Refused", "X", "1. e4 *");
    text += tagged("Kept too", "X", "1. d4 *");
    // Eleven more games stored in part: their notes have room of their own.
    for (int i = 0; i < 11; ++i) text += tagged("In part", "X", "1. d4 d5 2. Kd3 *");
    const PgnImportResult r = import_text(db, dir, text);
    // Two kept games and eleven stored in part make 13.
    EXPECT_EQ(r.new_ids.size(), 13u);
    EXPECT_EQ(r.skipped, 12);
    // Twelve refusals but only ten reasons, for games 2 to 11.
    ASSERT_EQ(r.errors.size(), 10u);
    const std::string first = "game 2: DatabaseError: " + reason;
    // Each reason, game number and error class included, is cut to 200 characters.
    EXPECT_EQ(r.errors[0], first.substr(0, 200));
    EXPECT_EQ(r.errors[9].substr(0, 24), "game 11: DatabaseError: ");
    EXPECT_EQ(r.stored_short, 11) << "each game stored short is counted, listed or not";
    ASSERT_EQ(r.stored_short_notes.size(), 10u);
    // The notes are capped at ten as well, games 15 to 24.
    EXPECT_EQ(r.stored_short_notes[0], short_note(15, "2. Kd3: illegal move"));
    EXPECT_EQ(r.stored_short_notes[9], short_note(24, "2. Kd3: illegal move"));
    // A refused game leaves nothing behind.
    EXPECT_EQ(dbtest::text_of(db.conn(), "SELECT COUNT(*) FROM players WHERE canonical_name = 'Refused'"), "0");
    // The count of stored games matches new_ids.
    EXPECT_EQ(db.count_games(), 13);
}

TEST(DatabaseImport, AFailingIndexKeepsTheGame) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    // Every insert into positions aborts.
    db.conn().exec("CREATE TRIGGER no_index BEFORE INSERT ON positions BEGIN SELECT RAISE(ABORT, 'no index'); END");
    const PgnImportResult r = import_text(db, dir, tagged("A", "B", SCHOLAR));
    EXPECT_EQ(r.new_ids.size(), 1u);
    // The failing index is not reported at all.
    EXPECT_TRUE(r.errors.empty());
    EXPECT_TRUE(r.imported_with_errors.empty());
    EXPECT_EQ(dbtest::text_of(db.conn(), "SELECT COUNT(*) FROM positions"), "0");
    // position_structures has no trigger yet stays empty, so a game keeps both index tables or
    // neither.
    EXPECT_EQ(dbtest::text_of(db.conn(), "SELECT COUNT(*) FROM position_structures"), "0");
    // The game row keeps its seven plies.
    EXPECT_EQ(db.get_game(1).n_plies, 7);
}

TEST(DatabaseImport, ProgressReportsTheTextReadAfterTheFirstGameEveryFiftiethAndTheEnd) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    const QString pgn = numbered_games(dir, 300);
    std::vector<std::pair<int, int>> calls;
    const PgnImportResult r = db.import_pgn_file(pgn, [&](int done, int total) { calls.emplace_back(done, total); });
    EXPECT_EQ(r.new_ids.size(), 300u);
    EXPECT_FALSE(r.cancelled);
    // The total is the file's size in KiB, rounded up.
    const int kib = static_cast<int>((QFileInfo(pgn).size() + 1023) / 1024);
    // After games 1, 51, ..., 251 and after the last.
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_EQ(calls.back(), std::make_pair(kib, kib));
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].second, kib);
        if (i > 0) {
            // The done values rise strictly from call to call.
            EXPECT_GT(calls[i].first, calls[i - 1].first);
        }
    }
    // The sixth call, after game 251, comes before the end of the text.
    EXPECT_LT(calls[5].first, kib);
}

TEST(DatabaseImport, ACancelFromTheCallbackKeepsExactlyTheCommittedGamesInAnIntactFile) {
    const struct Case {
        int cancelling_call;  // 1-based; the 7th is the one after the last game
        int games_kept;
    } cases[] = {{1, 1}, {2, 51}, {7, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cancelling_call);
        ScratchFolder dir;
        const QString path = dir.file("analysis.db");
        PgnImportResult r;
        {
            // The database is closed at the end of this block, before the raw connection checks
            // the file.
            AnalysisDatabase db(path);
            int calls = 0;
            r = db.import_pgn_file(numbered_games(dir, 300), [&](int, int) {
                // Cancelled is caught by the import, which returns with cancelled set and the
                // committed ids.
                if (++calls == c.cancelling_call) throw Cancelled("cancelled");
            });
        }
        EXPECT_TRUE(r.cancelled);
        EXPECT_EQ(r.new_ids.size(), static_cast<std::size_t>(c.games_kept));
        SQLite::Database raw = dbtest::raw(path);
        EXPECT_EQ(dbtest::text_of(raw, "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(dbtest::text_of(raw, "SELECT COUNT(*) FROM games"), std::to_string(c.games_kept));
        // The last stored White matches the count, so the kept games are the first ones in file
        // order.
        EXPECT_EQ(dbtest::text_of(raw, "SELECT white FROM games ORDER BY id DESC LIMIT 1"),
                  "P" + std::to_string(c.games_kept));
        // Each kept game also has its position rows.
        EXPECT_EQ(dbtest::text_of(raw, "SELECT COUNT(DISTINCT game_id) FROM positions"), std::to_string(c.games_kept));
    }

    // Any other failure of the callback ends the import as an error.
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    // A runtime_error from the first callback call escapes import_pgn_file.
    EXPECT_THROW(db.import_pgn_file(numbered_games(dir, 3), [](int, int) { throw std::runtime_error("broken"); }),
                 std::runtime_error);
    // The first game, stored before that call, stays.
    EXPECT_EQ(db.count_games(), 1);
}

// The index writer keeps its statements from game to game: one that failed
// for a game must serve the next one with that game's own values.
TEST(DatabaseImport, AGameWhoseIndexFailedLeavesTheNextGameIndexedUnderItsOwnId) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    // The trigger refuses structure rows for game 1 only.
    db.conn().exec("CREATE TRIGGER no_index BEFORE INSERT ON position_structures WHEN NEW.game_id = 1 "
                   "BEGIN SELECT RAISE(ABORT, 'no index'); END");
    const PgnImportResult r =
        import_text(db, dir, tagged("A", "B", SCHOLAR) + tagged("C", "D", "1. d4 d5 2. c4 *") + tagged("E", "F", "1. e4 *"));
    // All three games are stored and no error is reported.
    EXPECT_EQ(r.new_ids, (std::vector<GameId>{1, 2, 3}));
    EXPECT_TRUE(r.errors.empty());
    // The failed game keeps neither index; each other game has one row per ply.
    for (const char* table : {"positions", "position_structures"}) {
        SCOPED_TRACE(table);
        // Game 1 has rows in neither table, game 2 three and game 3 one, each under its own id.
        EXPECT_EQ(dbtest::text_of(db.conn(), std::string("SELECT group_concat(game_id || ':' || n) FROM (SELECT "
                                                         "game_id, COUNT(*) AS n FROM ") +
                                                 table + " GROUP BY game_id ORDER BY game_id)"),
                  "2:3,3:1");
    }
    // Games 2 and 3 each have a hash of their own.
    EXPECT_EQ(dbtest::text_of(db.conn(), "SELECT COUNT(DISTINCT dup_hash) FROM games WHERE id IN (2, 3)"), "2");
}

// An import runs with settings of its own for its many commits; the
// connection has its own back when it ends, as after one that failed.
TEST(DatabaseImport, TheConnectionsSettingsAreAsBeforeAfterAnImport) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    // These four settings are compared before and after each import.
    const char* pragmas[] = {"cache_size", "temp_store", "wal_autocheckpoint", "mmap_size"};
    auto settings = [&] {
        std::string all;
        for (const char* p : pragmas) all += std::string(p) + "=" + dbtest::text_of(db.conn(), std::string("PRAGMA ") + p) + " ";
        return all;
    };
    const std::string before = settings();
    EXPECT_EQ(import_text(db, dir, tagged("A", "B", SCHOLAR)).new_ids.size(), 1u);
    EXPECT_EQ(settings(), before);
    // The trigger makes the next import fail to store its game.
    db.conn().exec("CREATE TRIGGER refuse BEFORE INSERT ON games BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_EQ(import_text(db, dir, tagged("C", "D", SCHOLAR)).skipped, 1);
    // The settings return even after an import whose game was refused.
    EXPECT_EQ(settings(), before);
}

TEST(DatabaseImport, AFileThatCannotBeReadIsAnError) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    EXPECT_THROW(db.import_pgn_file(dir.file("missing.pgn")), FileNotFoundError);
    // An empty name gives the scratch folder's own path, which is no readable file.
    EXPECT_THROW(db.import_pgn_file(dir.file("")), AnalysisError);  // a folder
    EXPECT_EQ(db.count_games(), 0);
}

TEST(DatabaseExport, ExportedGamesImportElsewhereAsTheSameGames) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    // Game 1 has a comment, a side line and a NAG; game 2 is the Scholar's mate.
    import_text(db, dir,
                tagged("A", "B", "1. e4 {comment} e5 (1... c5 2. Nf3) 2. Nf3 $1 *") + tagged("C", "D", SCHOLAR));
    // The analysed games take ids 3 and 4.
    const GameId analysed = db.insert_measurement(dbtest::analysed_game({"d4", "d5", "c4"}));
    const GameId rebuilt = db.insert_measurement(dbtest::analysed_game({"c4", "e5"}, "Rebuilt", "Game"));
    // Game 4 loses its stored text, so its export must be built from its fields.
    db.conn().exec("UPDATE games SET pgn_text = NULL WHERE id = " + std::to_string(rebuilt));
    // Game 5 has no moves and no text.
    db.conn().exec("INSERT INTO games (white, black, n_plies) VALUES ('Nothing', 'Stored', 0)");
    db.backfill_dup_hashes();

    const QString out = dir.file("export/out.pgn");
    // Writing into a folder that does not exist throws ValueError.
    EXPECT_THROW(db.export_pgns_to_file({1}, out), ValueError);  // no such folder
    const QString file = dir.file("out.pgn");
    // Of six ids, 5 and 99 yield nothing, leaving four games written in the order asked.
    EXPECT_EQ(db.export_pgns_to_file({2, 1, analysed, rebuilt, 5, 99}, file), 4);
    const std::string text = dbtest::read_file(file);
    EXPECT_EQ(text.substr(0, 16), "[Event \"Casual\"]");
    // Each game ends with its result and one empty line.
    EXPECT_NE(text.find("1-0\n\n[Event"), std::string::npos);  // game 2 first, then one empty line
    EXPECT_EQ(text.substr(text.size() - 2), "\n\n");
    EXPECT_NE(text.find("comment"), std::string::npos);
    EXPECT_NE(text.find("$1"), std::string::npos);
    EXPECT_NE(text.find("c5"), std::string::npos);
    // The rebuilt game carries the White name stored for it.
    EXPECT_NE(text.find("[White \"Rebuilt\"]"), std::string::npos);

    AnalysisDatabase other(dir.file("other.db"));
    // Reading the file into a fresh database gives four games.
    const PgnImportResult r = other.import_pgn_file(file);
    EXPECT_EQ(r.new_ids.size(), 4u);
    auto hashes = [](AnalysisDatabase& d, const char* order) {
        SQLite::Statement st(d.conn(), std::string("SELECT dup_hash, n_plies FROM games WHERE white != 'Nothing' ORDER BY ") + order);
        std::vector<std::string> out;
        while (st.executeStep()) out.push_back(st.getColumn(0).getString() + "/" + st.getColumn(1).getString());
        return out;
    };
    db.backfill_dup_hashes();
    std::vector<std::string> mine = hashes(db, "dup_hash");
    // Entries starting with '/' have no hash and are dropped before comparing.
    mine.erase(std::remove_if(mine.begin(), mine.end(), [](const std::string& s) { return s.front() == '/'; }),
               mine.end());  // the rebuilt game has no stored text, so no hash here
    std::vector<std::string> theirs = hashes(other, "dup_hash");
    // Each hash from here must appear among the re-imported games.
    for (const std::string& h : mine) EXPECT_NE(std::find(theirs.begin(), theirs.end(), h), theirs.end()) << h;
    // Game 2, exported first, comes back byte for byte as the other database's game 1.
    EXPECT_EQ(other.get_pgn(1).value(), db.get_pgn(2).value());
}

// What the metadata editor changed reaches the exported file; every other byte of the stored
// text, and every game nobody edited, is exported as stored.
TEST(DatabaseExport, EditedHeaderFieldsReachTheFileAndNothingElseChanges) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    // Tags include Round, WhiteElo and Annotator; the moves hold a clock comment and a side line
    // with a NAG.
    const std::string annotated =
        "[Event \"Vienna\"]\n[Site \"Wien\"]\n[Date \"1873.07.21\"]\n[Round \"3\"]\n[White \"Steinitz\"]\n"
        "[Black \"Blackburne\"]\n[Result \"*\"]\n[WhiteElo \"2700\"]\n[Annotator \"Me\"]\n\n"
        "1. e4 {[%clk 0:10:00] main} e5 (1... c5 $2) 2. Nf3 Nc6 *\n\n";
    // A date written with dashes stays so while the game is not edited.
    import_text(db, dir, annotated + tagged("C", "D", SCHOLAR, "1851-06-21"));
    // The raw stored text of game 1 before the edit, the base of the expected output.
    const std::string stored = db.get_pgn(1).value();
    const std::string untouched = db.get_pgn(2).value();
    // The event holds quotes and a backslash, the site is emptied, and the date has dashes and an
    // unknown day; black keeps its value.
    db.update_game_metadata(1, {{"event", "Vienna \"EDITED\" \\ B"},
                                {"site", ""},
                                {"date", "1873-07-??"},
                                {"white", "Steinitz, W."},
                                {"black", "Blackburne"},
                                {"eco", "C44"},
                                {"opening", "King's knight"},
                                {"result", "1-0"}});
    const QString file = dir.file("out.pgn");
    ASSERT_EQ(db.export_pgns_to_file({1, 2}, file), 2);
    const std::string text = dbtest::read_file(file);

    // The expected file is the stored text with only the edited tags changed.
    std::string expected = stored;
    auto replace = [&](const std::string& from, const std::string& to) {
        const std::size_t at = expected.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        expected.replace(at, from.size(), to);
    };
    // Quotes and the backslash are escaped with backslashes in the tag value.
    replace("[Event \"Vienna\"]", "[Event \"Vienna \\\"EDITED\\\" \\\\ B\"]");
    // The date goes out with dots, keeping its unknown day.
    replace("[Date \"1873.07.21\"]", "[Date \"1873.07.??\"]");
    replace("[White \"Steinitz\"]", "[White \"Steinitz, W.\"]");
    replace("[Result \"*\"]", "[Result \"1-0\"]");
    // ECO and Opening had no tags, so they are added after the last one, Annotator.
    replace("[Annotator \"Me\"]", "[Annotator \"Me\"]\n[ECO \"C44\"]\n[Opening \"King's knight\"]");
    // The trimmed text ends in its termination marker, which the edited result replaces as well.
    ASSERT_EQ(expected.back(), '*');
    expected.replace(expected.size() - 1, 1, "1-0");
    // Game 2, never edited, is exported exactly as stored, its dashed date included.
    EXPECT_EQ(text, expected + "\n\n" + untouched + "\n\n");

    // Reading the export with the library checks the escapes decode to the edited values.
    const std::vector<chess::Game> games = chess::pgn::read_games(text);
    ASSERT_EQ(games.size(), 2u);
    const chess::Headers& h = games[0].headers;
    EXPECT_EQ(h.value("Event"), "Vienna \"EDITED\" \\ B");
    EXPECT_EQ(h.value("Site"), "Wien") << "an emptied field leaves the tag";
    EXPECT_EQ(h.value("Date"), "1873.07.??");
    EXPECT_EQ(h.value("Round"), "3");
    EXPECT_EQ(h.value("WhiteElo"), "2700");
    EXPECT_EQ(h.value("Result"), "1-0");
    EXPECT_EQ(h.value("Opening"), "King's knight");
    // The clock comment on the first move survives the edit.
    EXPECT_EQ(games[0].next()->comment, "[%clk 0:10:00] main");
    EXPECT_TRUE(games[0].errors.empty());

    // An empty output means the tool is absent, and the rest of the test is skipped.
    const QByteArray extracted = test_tools::pgn_extract(file);
    if (extracted.isEmpty()) GTEST_SKIP() << "pgn-extract is not installed";
    for (const char* tag : {"[Event \"Vienna \\\"EDITED\\\" \\\\ B\"]", "[Site \"Wien\"]", "[Date \"1873.07.??\"]",
                            "[White \"Steinitz, W.\"]", "[Result \"1-0\"]", "[ECO \"C44\"]", "[Date \"1851-06-21\"]"})
        EXPECT_TRUE(extracted.contains(tag)) << tag << "\n" << extracted.constData();
    EXPECT_TRUE(extracted.contains("2. Nf3 Nc6 1-0")) << extracted.constData();
}
