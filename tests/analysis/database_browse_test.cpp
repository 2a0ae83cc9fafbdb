// The browser's window-free rules: the filter form, the statistics line, the
// offered names, the same-file check and the copy/move bookkeeping.
#include <gtest/gtest.h>

#include <QFile>

#include "chess_gui/analysis/database_browse.h"
#include "database_support.h"

using namespace analysis;

// Text fields are trimmed, and a single year becomes the range from its first to its last day. A
// minimum number of plies leaves the maximum unset. "unanalyzed" and "not annotated" become false
// for their flags, and the mode and result pass through as written.
TEST(BrowserFilters, FormFieldsBecomeFilters) {
    BrowserForm form;
    form.player = "  carlsen ";
    form.eco = " B1";
    form.year_from = 2000;
    form.year_to = 2000;
    form.plies_min = 20;
    form.mode = "imperfect";
    form.status = "unanalyzed";
    form.annotations = "not annotated";
    form.result = "1/2-1/2";
    const GameFilters f = filters_from_form(form);
    EXPECT_EQ(f.player, "carlsen");
    EXPECT_EQ(f.eco, "B1");
    EXPECT_EQ(f.date_from, "2000-01-01");
    EXPECT_EQ(f.date_to, "2000-12-31");
    EXPECT_EQ(f.min_plies, 20);
    EXPECT_FALSE(f.max_plies);
    EXPECT_EQ(f.multipv_mode, "imperfect");
    EXPECT_EQ(f.analyzed, false);
    EXPECT_EQ(f.has_annotations, false);
    EXPECT_EQ(f.result, "1/2-1/2");
}

TEST(BrowserFilters, AnEmptyFormSetsNothing) {
    // A default form sets no filter: every text stays empty and every optional field stays unset.
    const GameFilters f = filters_from_form(BrowserForm{});
    EXPECT_TRUE(f.player.empty() && f.eco.empty() && f.date_from.empty() && f.date_to.empty() && f.result.empty());
    EXPECT_FALSE(f.min_plies || f.max_plies || f.analyzed || f.has_annotations || f.position_zobrist ||
                 f.pawn_structure_hash);
    EXPECT_TRUE(f.multipv_mode.empty());
}

// When all games are shown, only the total is printed; otherwise the line shows "shown / total".
// Parts are joined by " · ", the year range comes from dates written either dotted or dashed, and
// a long position label is cut with an ellipsis. Counts are grouped in thousands with commas.
TEST(BrowserStatistics, LineParts) {
    StatisticsLineInput in;
    in.stats.n_games = 1234;
    in.shown = 1234;
    EXPECT_EQ(statistics_line(in).toStdString(), "1,234 games");

    in.shown = 7;
    in.stats.n_analyzed = 1001;
    in.stats.date_min = "1851.06.21";
    in.stats.date_max = "2024-01-02";
    in.position_label = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";
    in.structure_filter = true;
    EXPECT_EQ(statistics_line(in).toStdString(), std::string("7 shown / 1,234 total  ·  1,001 analyzed  ·  1851–2024  ·  "
                                                     "POSITION: rnbqkbnr/pppppppp/8/…  ·  PAWN STRUCTURE"));
    EXPECT_EQ(with_thousands(1234567), "1,234,567");
    EXPECT_EQ(with_thousands(999), "999");
}

// One id gives a game-numbered file name, while several give a name with their count. The ".db"
// suffix is added unless the name already ends in it in any letter case, and ".dbx" does not
// count.
TEST(BrowserNames, ExportAndNewDatabaseNames) {
    EXPECT_EQ(export_file_name({12}), "game_12.pgn");
    EXPECT_EQ(export_file_name({3, 4, 5}), "marovant_export_3_games.pgn");
    EXPECT_EQ(with_db_suffix("/tmp/games"), "/tmp/games.db");
    EXPECT_EQ(with_db_suffix("/tmp/games.DB"), "/tmp/games.DB");
    EXPECT_EQ(with_db_suffix("/tmp/games.dbx"), "/tmp/games.dbx.db");
}

// A symbolic link and a path through "./" both resolve to the same file, while a different name
// does not.
TEST(BrowserNames, ALinkIsTheSameDatabaseAsItsTarget) {
    dbtest::ScratchFolder dir;
    const QString real = dir.file("a.db");
    AnalysisDatabase::create_database(real);
    ASSERT_TRUE(QFile::link(real, dir.file("link.db")));
    EXPECT_TRUE(same_database_file(real, dir.file("link.db")));
    EXPECT_TRUE(same_database_file(real, dir.file("./a.db")));
    EXPECT_FALSE(same_database_file(real, dir.file("b.db")));
}

namespace {
// Builds the result of copying one game, with optional error texts.
CopyGamesResult one(int copied, int duplicates, std::vector<std::string> errors = {}) {
    CopyGamesResult r;
    r.copied = copied;
    r.skipped_duplicates = duplicates;
    r.errors = std::move(errors);
    return r;
}
}  // namespace

// On a move, the copied game and the duplicate are deleted from the source, and the game that
// failed with an error stays. The report lists copies, then duplicates, then the errors.
TEST(BrowserCopies, AMoveDeletesCopiedAndDuplicateGamesButNotFailedOnes) {
    CopyTally tally;
    tally.add(1, one(1, 0));
    tally.add(2, one(0, 0, {"Game 2 has no PGN"}));
    tally.add(3, one(0, 1));
    EXPECT_EQ(tally.deletions_for_move(), (std::vector<GameId>{1, 3}));
    EXPECT_EQ(copy_report(tally), "Copied 1 game(s).\nSkipped 1 duplicate(s).\n\nErrors:\nGame 2 has no PGN");
}

// With no game copied, even duplicates are not deleted, and the report has no error section.
TEST(BrowserCopies, AMoveOfOnlyDuplicatesDeletesNothing) {
    CopyTally tally;
    tally.add(1, one(0, 1));
    tally.add(2, one(0, 1));
    EXPECT_TRUE(tally.deletions_for_move().empty());
    EXPECT_EQ(copy_report(tally), "Copied 0 game(s).\nSkipped 2 duplicate(s).");
}

// Seven games fail, but only the first five errors are listed.
TEST(BrowserCopies, ReportsListAtMostFiveErrors) {
    CopyTally tally;
    for (int i = 1; i <= 7; ++i) tally.add(i, one(0, 0, {"e" + std::to_string(i)}));
    EXPECT_EQ(copy_report(tally), "Copied 0 game(s).\n\nErrors:\ne1\ne2\ne3\ne4\ne5");
}

// One wording for the counts and the reasons; the part about games stored in
// part only where there are some, and at most five reasons a list.
TEST(ImportReports, CountsInOneWordingThenFiveReasonsAtMostUnderEachHeading) {
    const std::vector<std::string> seven{"m1", "m2", "m3", "m4", "m5", "m6", "m7"};
    // Each listed reason starts on a new line with an indented bullet.
    const QString b = QString::fromUtf8("\n  \u2022 ");
    const QString five = b + "m1" + b + "m2" + b + "m3" + b + "m4" + b + "m5";
    const std::string short_note = "game 2: read with an error: \u201C2. Kd3: illegal move\u201D; the reading skipped "
                                   "the rest of that line of play, which is not stored";
    // Fields after report have defaults, so short cases give only the counts and reasons.
    const struct Case {
        const char* what;
        int skipped;
        std::vector<std::string> skip_reasons, imported_with_errors;
        QString report;
        int stored_short = 0;
        std::vector<std::string> stored_short_notes = {};
        bool news = true;
    } cases[] = {
        {"nothing to say", 0, {}, {}, "Stored 2; skipped 0.", 0, {}, false},
        {"a game skipped without a reason", 1, {}, {}, "Stored 2; skipped 1."},
        {"a reason as the reader gives it", 1, {"game 8: 1. d5: illegal move"}, {},
         "Stored 2; skipped 1.\n\nSkipped:" + b + "game 8: 1. d5: illegal move"},
        {"read whole despite an error", 0, {}, {"game 2: unterminated comment"},
         "Stored 2; skipped 0.\n\nStored whole despite an error:" + b + "game 2: unterminated comment"},
        {"stored in part", 0, {}, {}, "Stored 2, of which 1 in part; skipped 0.\n\nStored in part:" + b +
                                          QString::fromStdString(short_note),
         1, {short_note}},
        {"all three, counted beyond the notes, cut to five each", 7, seven, seven,
         "Stored 2, of which 12 in part; skipped 7.\n\nSkipped:" + five + "\n\nStored in part:" + five +
             "\n\nStored whole despite an error:" + five,
         12, seven},
    };
    // The counts come from the counters, not the notes: 12 in part is printed with only seven
    // notes. The sections appear in the order skipped, in part, then whole despite an error.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PgnImportResult imported;
        imported.new_ids = {1, 2};
        imported.skipped = c.skipped;
        imported.errors = c.skip_reasons;
        imported.imported_with_errors = c.imported_with_errors;
        imported.stored_short = c.stored_short;
        imported.stored_short_notes = c.stored_short_notes;
        EXPECT_EQ(import_report(imported).toStdString(), c.report.toStdString());
        // Only the case with nothing skipped, no errors and nothing stored in part has no news.
        EXPECT_EQ(import_has_news(imported), c.news);
    }
    PgnImportResult cancelled;
    cancelled.cancelled = true;
    // A cancelled import prefixes the report with "Cancelled." and counts no new ids.
    EXPECT_EQ(import_report(cancelled), "Cancelled. Stored 0; skipped 0.");
}

TEST(MetadataEditing, SavedFieldsAreTrimmedAndTheEcoUpperCased) {
    dbtest::ScratchFolder dir;
    const QString path = dir.file("games.db");
    GameId id = 0;
    {
        // The database is closed at the end of this scope, so the reopening below reads what was
        // written to the file.
        AnalysisDatabase db(path);
        id = db.insert_measurement(dbtest::analysed_game(dbtest::SCHOLARS_MATE));
        db.update_game_metadata(id, {{"result", "1/2"}});
    }
    AnalysisDatabase db(path);
    const Measurement stored = db.get_game(id);
    // A stored result outside the list maps to entry 0, which is empty.
    EXPECT_EQ(result_entry_index("1/2"), 0) << "a result not in the list opens as the empty entry";
    EXPECT_EQ(result_entry_index("0-1"), 2);

    MetadataForm form;
    form.white = "";
    form.black = "  Kieseritzky ";
    form.eco = " b12 ";
    form.result = RESULT_ENTRIES[result_entry_index("1/2")];
    // An empty white name stays empty, the black name is trimmed, and the ECO is trimmed and
    // upper-cased. The empty result entry is stored as an empty string.
    db.update_game_metadata(id, metadata_fields(form));
    const auto header = db.get_game_header(id);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->white, "");
    EXPECT_EQ(header->black, "Kieseritzky");
    EXPECT_EQ(header->eco, "B12");
    EXPECT_EQ(dbtest::text_of(db.conn(), "SELECT result FROM games WHERE id = " + std::to_string(id)), "")
        << "stored empty (lists read an empty result as *)";
    // Editing the metadata leaves the stored plies untouched.
    EXPECT_EQ(db.get_game(id).plies.size(), stored.plies.size()) << "the analysis stays";
}
