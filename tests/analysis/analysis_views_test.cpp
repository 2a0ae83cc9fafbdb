// The texts behind the moves, player and compare windows: number formatting,
// the moves table's cells, copy text and CSV file, a player's statistics
// column, and the pairs of runs in both MultiPV modes with their difference.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "chess_gui/analysis/calculations.h"
#include "chess_gui/analysis/compare_figures.h"
#include "chess_gui/analysis/database_compare.h"
#include "chess_gui/analysis/move_assessor.h"
#include "chess_gui/analysis/moves_table.h"
#include "chess_gui/analysis/player_figures.h"
#include "chess_gui/analysis/value_format.h"
#include "database_support.h"

using namespace analysis;

namespace {

// The em dash that the formatters show in place of a missing value.
const QString DASH = QString::fromUtf8("\u2014");

PlyMeasurement ply(int n, std::string san, double played, double best, double strength, std::string bucket = "Best") {
    PlyMeasurement p;
    p.ply = n;
    // Odd plies are white and even ones black, so ply 3 shows "white" and ply 2 "black".
    p.side = n % 2 ? "white" : "black";
    p.played_san = std::move(san);
    p.best_san = "Nf3";
    p.played_eval_pawns = played;
    p.best_eval_pawns = best;
    // Derived rather than passed: ply(2, "Nc6", -1900.0, 0.35, ...) gets 0.35 - (-1900.0) =
    // 1900.35, the loss the CSV test expects.
    p.eval_loss_pawns = best - played;
    p.phase = "Opening";
    p.assessment = std::move(bucket);
    p.strength = strength;
    return p;
}

}  // namespace

TEST(ValueFormat, RoundsTiesToEvenAndSignsEvaluations) {
    struct Case {
        QString got, want;
    };
    // 0.125 and 0.375 are exact in binary, so "+0.12" and "+0.38" show ties going to the even
    // digit, as whole_number 412.5, 413.5 and -2.5 giving 412, 414 and -2 do. -0.001 rounds to
    // zero and shows "+0.00", not "-0.00". A missing value shows DASH.
    const Case cases[] = {
        {signed_two_decimals(0.0), "+0.00"},        {signed_two_decimals(0.35), "+0.35"},
        {signed_two_decimals(-1.2), "-1.20"},       {signed_two_decimals(-0.001), "+0.00"},
        {signed_two_decimals(0.125), "+0.12"},      {signed_two_decimals(0.375), "+0.38"},
        {signed_one_decimal(22.45), "+22.4"},       {signed_one_decimal(-3.0), "-3.0"},
        {one_decimal(12.5), "12.5"},                {two_decimals(2533.4919999999997), "2533.49"},
        {whole_number(412.5), "412"},               {whole_number(413.5), "414"},
        {whole_number(-2.5), "-2"},                 {whole_percent(0.505), "50%"},
        {whole_percent(0.0), "0%"},                 {signed_two_decimals(std::nullopt), DASH},
        {whole_number(std::nullopt), DASH},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(ValueFormat, RoundTripDecimalsKeepEveryDigitAndADecimalPoint) {
    // The text must parse back to the same double and always shows a decimal point or an exponent:
    // 3800.0 keeps ".0", 1e-05 and 1e16 use exponent form.
    const std::pair<double, const char*> cases[] = {
        {0.35, "0.35"},     {3800.0, "3800.0"},   {-1900.0, "-1900.0"}, {2533.4919999999997, "2533.4919999999997"},
        {0.0001, "0.0001"}, {1e-05, "1e-05"},     {0.0, "0.0"},         {100000.0, "100000.0"},
        {1e16, "1e+16"},    {-0.1, "-0.1"},
    };
    for (const auto& [value, want] : cases) {
        const QString text = round_trip_decimal(value);
        EXPECT_EQ(text, QString::fromLatin1(want));
        // Exact equality checks that no digit was lost, e.g. 2533.4919999999997 is not shortened
        // to 2533.49.
        EXPECT_EQ(text.toDouble(), value);
    }
}

TEST(MovesTable, CellsShowSignedEvaluationsAndDashesForMissingTexts) {
    PlyMeasurement p = ply(3, "e4", 0.0, 0.35, 3800.0);
    p.best_san.clear();
    // With best_san and assessment cleared, their cells fall back to DASH rather than an empty
    // text.
    p.assessment.clear();
    const auto row = moves_row(p);
    // Asserted before indexing so that a change in the column count fails here instead of reading
    // past the end of row.
    ASSERT_EQ(row.size(), MOVES_COLUMNS.size());
    QStringList texts;
    for (const auto& c : row) texts << c.text;
    // Loss is 0.35 - 0.0 = 0.35 and is shown signed like the two evaluations; strength has two
    // decimals and no sign.
    EXPECT_EQ(texts, (QStringList{"3", "white", "e4", DASH, "+0.00", "+0.35", "+0.35", "Opening", DASH, "3800.00"}));
    EXPECT_EQ(row[0].number, 3.0);
    // The side column carries text only, while ply and strength also carry a number.
    EXPECT_FALSE(row[1].number);
    EXPECT_EQ(row[9].number, 3800.0);
}

TEST(MovesTable, HeaderLineAndCopyText) {
    Measurement g;
    g.white = "Anderssen";
    g.black = "Kieseritzky";
    g.date = "1851.06.21";
    g.result = "1-0";
    // The missing ECO shows as DASH after "ECO"; the fields are joined by four blanks around a
    // dash.
    EXPECT_EQ(moves_header_line(g), QString::fromUtf8("Anderssen vs Kieseritzky    \u2014    1851.06.21    ECO \u2014    "
                                                      "Result 1-0"));
    // The copy text puts the column titles first, joins cells with tabs and rows with newlines,
    // and has no line end after the last row.
    EXPECT_EQ(moves_tsv({{"2", "b"}, {"1", DASH}}),
              QString::fromUtf8("Ply\tSide\tPlayed\tBest\tPlayed eval\tBest eval\tEval loss\tPhase\tAssessment\t"
                                "Strength\n2\tb\n1\t\u2014"));
}

TEST(MovesTable, CsvHoldsRawValuesInStoredOrderWithQuotingOnlyWhereNeeded) {
    PlyMeasurement second = ply(2, "Nc6", -1900.0, 0.35, 2533.4919999999997, "Very Bad");
    second.played_san = "a\"b,c";
    PlyMeasurement first = ply(1, "e4", 0.35, 0.35, 3800.0);
    first.best_san.clear();
    const QByteArray want =
        "#game,Ply,Side,Played,Best,Played eval,Best eval,Eval loss,Phase,Assessment,Strength\r\n"
        "7,2,black,\"a\"\"b,c\",Nf3,-1900.0,0.35,1900.35,Opening,Very Bad,2533.4919999999997\r\n"
        "7,1,white,e4,,0.35,0.35,0.0,Opening,Best,3800.0\r\n";
    EXPECT_EQ(moves_csv(7, {second, first}), want);
}

TEST(MovesTable, CsvWriteReplacesWholeOrLeavesTheOldFile) {
    dbtest::ScratchFolder folder;
    const QString path = folder.file("moves.csv");
    dbtest::write_file(path, "old");
    // The return value is true on failure: this write succeeds, gives false and replaces "old"
    // with the header and rows.
    EXPECT_FALSE(write_moves_csv(path, 1, {ply(1, "e4", 0.1, 0.2, 3000.0)}));
    // rfind from position 0 tests that the file begins with the header.
    EXPECT_EQ(dbtest::read_file(path).rfind("#game,Ply", 0), 0u);

    const QString blocked = folder.file("no_such_dir/moves.csv");
    // A file inside a folder that does not exist cannot be written, so the call reports failure.
    EXPECT_TRUE(write_moves_csv(blocked, 1, {}));
    // A folder in the way of the file: the write fails and nothing is lost.
    QDir(folder.file("")).mkdir("taken.csv");
    EXPECT_TRUE(write_moves_csv(folder.file("taken.csv"), 1, {}));
    // After the failed write the folder named taken.csv is still there.
    EXPECT_TRUE(QFileInfo(folder.file("taken.csv")).isDir());
}

TEST(PlayerFigures, ColumnPrefersCalibratedFiguresAndShowsBucketShares) {
    PlayerStats s;
    s.rating_opening = 2100.0;
    // With the calibrated figure at 0.0 the plain rating shows instead, as "2100.0".
    s.opening_knowledge = 0.0;  // not calibrated: the plain rating shows
    s.rating_middle = 2000.0;
    s.middle_calibrated = 2222.25;
    s.rating_ome = 2400.0;
    s.gsr_overall = 2450.04;
    s.assessment_counts = empty_assessment_counts();
    s.assessment_counts.add("Shaky", 1);
    s.assessment_counts.add("Best", 7);
    for (const char* b : BUCKET_NAMES) s.assessment_pct.emplace_back(b, 0.0);
    s.assessment_pct[0].second = 0.875;
    s.assessment_pct[2].second = 0.125;
    s.wins = 3;
    s.draws = 1;
    s.n_games = 4;
    s.n_plies = 160;
    s.elo_external = 2500;

    const PlayerColumnTexts t = player_column(s);
    EXPECT_EQ(t.opening_knowledge, "2100.0");
    // 2222.25 is exact in binary, so one decimal rounds the tie to the even digit, "2222.2".
    EXPECT_EQ(t.middle_game, "2222.2");
    EXPECT_EQ(t.end_game, DASH);
    EXPECT_EQ(t.analytical_skills, DASH);
    EXPECT_EQ(t.final_strength, "2450.0");
    EXPECT_EQ(t.playing_strength, QString::fromStdString(player_class_label(2450.04)));
    ASSERT_EQ(t.buckets.size(), 6u);
    // Each bucket shows its count and its share with one decimal: Best has 7 of 8, 87.5%, and the
    // third bucket holds the single "Shaky".
    EXPECT_EQ(t.buckets[0], "7 / 87.5%");
    EXPECT_EQ(t.buckets[2], "1 / 12.5%");
    EXPECT_EQ(t.buckets[5], "0 / 0.0%");
    // Three figures joined by " / ": 3 wins, 1 draw, 0.
    EXPECT_EQ(t.results, "3 / 1 / 0");
    EXPECT_EQ(t.games_plies, "4 / 160");
    EXPECT_EQ(t.external_elo, "2500");

    const PlayerColumnTexts none = player_column(PlayerStats{});
    EXPECT_EQ(none.final_strength, DASH);
    EXPECT_EQ(none.playing_strength, DASH);
    EXPECT_EQ(none.external_elo, DASH);
    // The initial column shows shares without a decimal, "0 / 0%", unlike "0 / 0.0%" in a computed
    // column.
    EXPECT_EQ(initial_player_column().buckets[0], "0 / 0%");
}

TEST(PlayerFigures, FiltersListEntriesAndSearch) {
    // Texts are trimmed; year 0 sets no bound and gives an empty date, a from-year gives its first
    // of January and a to-year its last of December.
    const PlayerFilters f = player_filters("  Carlsen ", "", " B1 ", 1999, 0);
    EXPECT_EQ(f.opponent, "Carlsen");
    EXPECT_EQ(f.event, "");
    EXPECT_EQ(f.eco_prefix, "B1");
    EXPECT_EQ(f.date_from, "1999-01-01");
    EXPECT_EQ(f.date_to, "");
    EXPECT_EQ(player_filters("", "", "", 0, 2001).date_to, "2001-12-31");

    PlayerSummary p{"Marovant", 12, {}, std::nullopt};
    EXPECT_EQ(player_list_entry(p), "Marovant  (12 games)");
    p.elo_external = 2750;
    // The ELO part is appended only when elo_external is set.
    EXPECT_EQ(player_list_entry(p), "Marovant  (12 games)  [ELO 2750]");

    // The search is trimmed and case-insensitive, so " AR " finds "Karpov"; a blank search matches
    // every player.
    EXPECT_TRUE(player_matches_search("Karpov", " AR "));
    EXPECT_FALSE(player_matches_search("Tal", "ar"));
    EXPECT_TRUE(player_matches_search("Tal", "  "));
    EXPECT_EQ(player_summary_line(5, 0), "5 total games, 0 match current filters");
}

namespace {

// One stored run of a game: its mode, when it ran and the ratings it gave.
GameId store_run(AnalysisDatabase& db, const std::string& white, const std::string& eco, int multipv,
                 const std::string& analyzed_at, double white_gsr = 0.0, double white_ome = 0.0) {
    Measurement m = dbtest::analysed_game(dbtest::SCHOLARS_MATE, white, "Black");
    // An empty ECO text and a NULL ECO are told apart below: only rows set to NULL afterwards pair
    // with each other.
    m.eco = eco;
    m.date = "1990.01.01";
    m.engine_id = "marovant";
    m.engine_depth = 12;
    m.engine_multipv = multipv;
    m.analyzed_at = analyzed_at;
    m.white_measurement.gsr_overall = white_gsr;
    m.white_measurement.rating_ome = white_ome;
    // Black's rating is the same in every run, so Black's difference in the pairing test is +0.0.
    m.black_measurement.gsr_overall = 2000.0;
    return db.insert_measurement(m);
}

}  // namespace

TEST(ModeComparison, PairsRunsOfOneGameAndTakesTheNewestOfEachMode) {
    dbtest::ScratchFolder folder;
    AnalysisDatabase db(folder.file("runs.db"));
    // Two MultiPV-1 runs and one MultiPV-10 run of one game.
    store_run(db, "Twice", "C20", 1, "2026-01-01T10:00:00+00:00", 1800.0);
    const GameId newer = store_run(db, "Twice", "C20", 1, "2026-02-01T10:00:00+00:00", 1900.0);
    const GameId perfect = store_run(db, "Twice", "C20", 10, "2026-01-15T10:00:00+00:00", 1922.5);
    // Runs whose ECO codes differ are different games.
    store_run(db, "Apart", "", 1, "2026-01-01T10:00:00+00:00");
    store_run(db, "Apart", "B12", 3, "2026-01-01T10:00:00+00:00");
    // Rows of old files with no ECO code and no date at all still pair.
    const GameId null_one = store_run(db, "Unknown", "", 1, "2026-01-01T10:00:00+00:00");
    const GameId null_two = store_run(db, "Unknown", "", 2, "2026-01-01T10:00:00+00:00");
    // Clears the ECO and the date of both "Unknown" runs, which must still pair with each other.
    db.conn().exec("UPDATE games SET eco = NULL, date = NULL WHERE white = 'Unknown'");

    const std::vector<ModeCompareKey> games = games_in_both_modes(db);
    ASSERT_EQ(games.size(), 2u);
    EXPECT_EQ(compare_entry_text(games[0]), "Twice vs Black  (C20, 1990.01.01)");
    // NULL ECO and NULL date show as empty texts in the entry, "(, )".
    EXPECT_EQ(compare_entry_text(games[1]), "Unknown vs Black  (, )");
    EXPECT_FALSE(games[1].eco.has_value());

    const ModeRuns runs = newest_mode_runs(db, games[0]);
    ASSERT_TRUE(runs.imperfect && runs.perfect);
    // Of the two MultiPV-1 runs, the one analysed later, in February, is taken.
    EXPECT_EQ(runs.imperfect->game_id, newer);
    // The runs with MultiPV 10 here and 2 for "Unknown" fill the perfect side.
    EXPECT_EQ(runs.perfect->game_id, perfect);
    const CompareTexts texts = compare_texts(runs);
    // White: 1922.5 - 1900.0 = +22.5; Black: 2000.0 - 2000.0 = +0.0.
    EXPECT_EQ(texts.difference, "Perfect minus Imperfect:  White +22.5    Black +0.0");
    EXPECT_EQ(texts.status, "");
    EXPECT_EQ(texts.perfect.white, "1922.50");
    EXPECT_EQ(texts.perfect.engine, "marovant");
    EXPECT_EQ(texts.perfect.depth, "12");
    EXPECT_EQ(texts.perfect.analyzed, "2026-01-15T10:00:00+00:00");

    const ModeRuns null_runs = newest_mode_runs(db, games[1]);
    ASSERT_TRUE(null_runs.imperfect && null_runs.perfect);
    EXPECT_EQ(null_runs.imperfect->game_id, null_one);
    EXPECT_EQ(null_runs.perfect->game_id, null_two);
}

TEST(ModeComparison, ARatingWithoutCalibrationFallsBackToThePlainOneAndAMissingRunIsNamed) {
    GameSummary imperfect, perfect;
    // With no overall rating set for White, side_rating uses rating_ome, 40.0.
    imperfect.white_ome = 40.0;  // no calibrated figure: the plain rating counts
    imperfect.black_gsr_overall = 1500.0;
    perfect.white_gsr_overall = 62.5;
    perfect.black_gsr_overall = 1490.04;
    EXPECT_EQ(side_rating(imperfect, true), 40.0);
    // White: 62.5 - 40.0 = +22.5; Black: 1490.04 - 1500.0 = -9.96, shown with one decimal as
    // -10.0.
    EXPECT_EQ(compare_texts({imperfect, perfect}).difference,
              "Perfect minus Imperfect:  White +22.5    Black -10.0");

    const CompareTexts no_perfect = compare_texts({imperfect, std::nullopt});
    EXPECT_EQ(no_perfect.status, "Missing Perfect run for this game.");
    EXPECT_EQ(no_perfect.difference, "");
    // The missing run's cells show DASH while the present run's cells are still filled in, e.g.
    // "40.00".
    EXPECT_EQ(no_perfect.perfect.white, DASH);
    EXPECT_EQ(no_perfect.perfect.analyzed, DASH);
    EXPECT_EQ(no_perfect.imperfect.white, "40.00");
    EXPECT_EQ(compare_texts({std::nullopt, perfect}).status, "Missing Imperfect run for this game.");
    // When both runs are missing, the imperfect one is named.
    EXPECT_EQ(compare_texts({}).status, "Missing Imperfect run for this game.");
}
