// The rating test's windows on a scratch store and the small test data: the
// picker's table and progress, the session's feedback, pause and resume, the
// result page with the recorded run, closing in every state, and the main
// window's Training entry behind its dimming sheet.
#include "chess_gui/board_widget.h"
#include "chess_gui/analysis/vedozezidido.h"
#include "chess_gui/main_window.h"
#include "chess_gui/training/puzzle_database.h"
#include "chess_gui/training/puzzles.h"
#include "chess_gui/training/rating_dialog.h"
#include "isolated_dirs.h"
#include "scripted_prompts.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using nlohmann::ordered_json;

namespace {

// Path to the small fixture, built by prefixing the string-literal macro MAROVANT_SOURCE_DIR.
// SetUp copies it into the scratch resources, and data() loads it straight from here.
const QString kMini = QStringLiteral(MAROVANT_SOURCE_DIR "/tests/analysis/fixtures/vedozezidido_mini.json");

// Each test gets a fresh temporary resources folder, IsolatedDirs pointed at it, and
// ScriptedPrompts that record message boxes and answer them instead of showing them. Several tests
// rebuild PuzzleDatabase or a window inside one test, and they all see the same scratch store.
class RatingWindows : public ::testing::Test {
protected:
    void SetUp() override {
        // The windows load their data from chess_gui/data/vedozezidido.json under the resources
        // folder. DataThatDoesNotLoadLeavesAnEmptyPicker removes this copy to make loading fail.
        QDir().mkpath(resources_.filePath("chess_gui/data"));
        // An ASSERT in SetUp stops the test before its body runs, so no test runs without the data
        // file in place.
        ASSERT_TRUE(QFile::copy(kMini, resources_.filePath("chess_gui/data/vedozezidido.json")));
    }
    // Returns a fresh copy of the fixture on each call, so each session starts from unmodified
    // data.
    static ordered_json data() { return analysis::load_test_data(kMini.toStdString()); }
    // A new PuzzleDatabase reads the scratch store. An empty optional means nothing is saved as in
    // progress for that slug.
    static std::optional<QString> saved(const QString& slug) { return PuzzleDatabase().rating_progress(slug); }
    // Answers with a move given as SAN on the session's board.
    static void play(RatingTestSession& s, const char* san) {
        // parse_san yields an empty value for SAN that does not read on the current board. The
        // ASSERT then returns from this helper only, and the calling test goes on.
        const auto move = s.session().board().parse_san(san);
        ASSERT_TRUE(move) << san;
        s.answer_move(*move);
    }
    // Answers with the position's historical move (or the first legal one)
    // and goes on to the next position.
    static void play_through(RatingTestSession& s) {
        // ply_spec is null once the school has no position left to ask, so calling this past the
        // end fails here.
        const ordered_json* ply = s.session().ply_spec();
        ASSERT_TRUE(ply);
        const std::string san = ply->value("historical_san", "");
        const auto& board = s.session().board();
        // An empty historical_san falls back to the first legal move. A non-empty one is
        // dereferenced unchecked, so it must parse on this board.
        s.answer_move(san.empty() ? board.legal_moves().front() : *board.parse_san(san));
        s.next_position();
    }
    // A move made on the board with the mouse, one click on each square.
    static void click_move(RatingTestSession& s, const char* from, const char* to) {
        // square_rect gives the square's place on screen with the board's current orientation. In
        // ABestMoveMoves… the board is flipped for Black, and clicking d8 then d7 still yields
        // Qd7.
        for (const char* square : {from, to})
            QTest::mouseClick(s.board, Qt::LeftButton, Qt::NoModifier,
                              s.board->square_rect(*chess::parse_square(square)).center());
    }

    // Members are built in declaration order. resources_ must come before dirs_, which reads its
    // path, so reordering these lines would hand IsolatedDirs a folder that does not exist yet.
    QTemporaryDir resources_;
    IsolatedDirs dirs_{resources_.path()};
    ScriptedPrompts prompts_;
};

TEST_F(RatingWindows, PickerListsTheSchoolsWithProgressAndRuns) {
    // Progress is stored before the picker is built, because the picker reads it at construction
    // to mark the row "(in progress)".
    PuzzleDatabase().save_rating_progress("hyper_modern", R"({"slug": "hyper_modern"})");
    RatingTestSchools picker(nullptr, &prompts_);
    EXPECT_EQ(picker.windowTitle(), "Rating test");
    EXPECT_EQ(picker.size(), QSize(860, 480));
    ASSERT_EQ(picker.table->rowCount(), 2);  // the school without games is not offered
    QStringList first, second;
    for (int c = 0; c < RatingTestSchools::COLUMNS.size(); ++c) {
        first << picker.table->item(0, c)->text();
        second << picker.table->item(1, c)->text();
    }
    // The columns are the display name, the era, the game count, the position count, the best
    // rating (an em dash before any run) and the number of recorded runs. Columns 4 and 5 are
    // checked again after a run in TheLastAnswerShowsTheResult….
    EXPECT_EQ(first, (QStringList{"Romantic school", "1850s", "2", "6", QString::fromUtf8("\u2014"), "0"}));
    EXPECT_EQ(second[0], "Hyper_Modern   (in progress)");
    // The school's slug is stored as UserRole data on the column-3 item of each row.
    EXPECT_EQ(picker.table->item(1, 3)->data(Qt::UserRole).toString(), "hyper_modern");
    EXPECT_TRUE(picker.start_button->isEnabled());
    EXPECT_TRUE(picker.start_button->isDefault());
    EXPECT_EQ(picker.table->currentRow(), 0);
    EXPECT_TRUE(prompts_.shown.isEmpty());

    QString started;
    // Replacing run_session keeps start() from opening a real session. The stub only records which
    // slug start() passes for the selected row.
    picker.run_session = [&](const ordered_json&, const QString& slug) { started = slug; };
    picker.table->selectRow(1);
    picker.start();
    EXPECT_EQ(started, "hyper_modern");
}

TEST_F(RatingWindows, DataThatDoesNotLoadLeavesAnEmptyPicker) {
    QFile::remove(resources_.filePath("chess_gui/data/vedozezidido.json"));
    RatingTestSchools picker(nullptr, &prompts_);
    // A load failure gives exactly one critical prompt, and its text carries the loader's own
    // message after the fixed lead-in.
    ASSERT_EQ(prompts_.shown.size(), 1);
    EXPECT_EQ(prompts_.shown[0].kind, "critical");
    EXPECT_EQ(prompts_.shown[0].title, "Rating test");
    EXPECT_TRUE(prompts_.shown[0].text.startsWith("Could not load the rating-test data.\n\nRating-test data not found: "));
    EXPECT_EQ(picker.table->rowCount(), 0);
    EXPECT_FALSE(picker.start_button->isEnabled());
}

TEST_F(RatingWindows, DiscardingProgress) {
    RatingTestSchools picker(nullptr, &prompts_);
    picker.discard_progress();
    // last_box joins the last box's title and text with "|". With nothing stored, only this notice
    // is shown and nothing asks for confirmation.
    EXPECT_EQ(prompts_.last_box(), "Rating test|No saved progress for that school.");

    PuzzleDatabase().save_rating_progress("romantic", R"({"slug": "romantic"})");
    // Answering no leaves the progress stored. Answering yes clears it and rebuilds the row
    // without its "(in progress)" suffix.
    prompts_.yes = false;
    picker.discard_progress();
    EXPECT_EQ(prompts_.last_box(), "Discard progress|Start this school from the beginning next time?");
    EXPECT_TRUE(saved("romantic"));
    prompts_.yes = true;
    picker.discard_progress();
    EXPECT_FALSE(saved("romantic"));
    EXPECT_EQ(picker.table->item(0, 0)->text(), "Romantic school");
}

TEST_F(RatingWindows, FeedbackAfterEachKindOfMove) {
    struct Case {
        std::vector<const char*> before;
        const char* move;
        const char* feedback;
        const char* colour;
        const char* detail;
    };
    // Feedback reads as the SAN, the signed score to one decimal and the verdict. The detail names
    // the best move unless it was played, and it always names the game's continuation. Here -15 is
    // coloured BAD while 0 and above is GOOD.
    const Case cases[] = {
        {{}, "Nc3", "Nc3  +20.0 \u2014 Solid choice", GOOD, "Best was Bc4 (+30). The game continued Bc4."},
        {{}, "a3", "a3  -15.0 \u2014 Mistake", BAD, "Best was Bc4 (+30). The game continued Bc4."},
        {{"Nc3"}, "Be7", "Be7  0.0 \u2014 Solid choice", GOOD, "Best was Nf6 (+30). The game continued Nf6."},
        {{}, "Bc4", "Bc4  +30.0 \u2014 Best move", GOOD, "The game continued Bc4."},
    };
    for (const Case& c : cases) {
        // Closing a session can store progress, so each case clears it first. Otherwise the new
        // session would resume where the last case stopped instead of at the first position.
        PuzzleDatabase().clear_rating_progress("romantic");
        RatingTestSession s(data(), "romantic");
        for (const char* m : c.before) {
            play(s, m);
            // next_position clears the standing feedback so that the following answer is taken.
            s.next_position();
        }
        play(s, c.move);
        EXPECT_EQ(s.feedback_label->text(), QString::fromUtf8(c.feedback));
        EXPECT_TRUE(s.feedback_label->styleSheet().contains(c.colour)) << c.move;
        EXPECT_EQ(s.detail_label->text(), c.detail);
        EXPECT_FALSE(s.board->interactive);
        s.done(QDialog::Accepted);
    }
}

TEST_F(RatingWindows, ABestMoveMovesOnByItselfAnotherWaitsForTheButton) {
    RatingTestSession s(data(), "romantic");
    EXPECT_EQ(s.windowTitle(), QString::fromUtf8("Rating test \u2014 Romantic school"));
    EXPECT_EQ(s.title_label->text(), QString::fromUtf8("Romantic school \u2014 game 1 of 2"));
    EXPECT_EQ(s.subtitle_label->text(), "Opera <game> & co (1858)");
    EXPECT_EQ(s.running_label->text(), "Games completed: 0 of 2\nRating appears after the first game.");
    EXPECT_EQ(s.pause_timer->interval(), BEST_MOVE_PAUSE_MS);
    // With a zero pause, the auto-advance runs on the next turn of the event loop, so the QTRY
    // below does not wait for the real delay.
    s.set_best_move_pause(0);

    play(s, "Bc4");
    EXPECT_TRUE(s.pause_timer->isActive());
    EXPECT_FALSE(s.next_button->isVisibleTo(&s));
    // QTRY polls and processes events until the condition holds, for up to 20 s. An empty feedback
    // label means the session has moved on by itself.
    QTRY_VERIFY_WITH_TIMEOUT(s.feedback_label->text().isEmpty(), 20000);
    EXPECT_EQ(s.turn_label->text(), QString::fromUtf8("Your turn \u2014 Black to play"));
    EXPECT_TRUE(s.board->flipped);
    EXPECT_TRUE(s.board->interactive);
    // %v and %m are QProgressBar's value and maximum. One of 6 positions shows as 16%, not 17, so
    // the percentage is rounded down.
    EXPECT_EQ(s.progress_bar->format(), QString::fromUtf8("%v of %m positions \u2014 16%"));
    EXPECT_EQ(s.progress_bar->value(), 1);

    // Black plays on the turned board with the mouse.
    s.show();
    // The window must be exposed before the mouse clicks, so that they reach the board at the
    // right places.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
    click_move(s, "d8", "d7");
    // A move other than the best starts no pause. Instead, the Next button waits for the user.
    EXPECT_EQ(s.feedback_label->text(), QString::fromUtf8("Qd7  +10.0 \u2014 Solid choice"));
    EXPECT_FALSE(s.pause_timer->isActive());
    EXPECT_TRUE(s.next_button->isVisibleTo(&s));
    EXPECT_TRUE(s.turn_label->text().isEmpty());
    // While the feedback stands, the board takes no move.
    play(s, "Qb3");
    // Still 2: the Qb3 played while the feedback stood was ignored.
    EXPECT_EQ(s.session().answered_plies(), 2);
    s.next_button->click();
    EXPECT_FALSE(s.next_button->isVisibleTo(&s));
    // Moving on to White's position turns the board back.
    EXPECT_FALSE(s.board->flipped);
    s.done(QDialog::Accepted);
}

TEST_F(RatingWindows, ClosingMidGameAndReopeningResumes) {
    {
        RatingTestSession s(data(), "romantic");
        play(s, "Bc4");
        EXPECT_TRUE(s.pause_timer->isActive());
        // Closing stops the pending pause and stores the progress, so a timer can never fire on a
        // session that is gone.
        s.close_button->click();
        EXPECT_FALSE(s.pause_timer->isActive());  // no timer fires after the close
        EXPECT_FALSE(s.isVisible());
    }
    ASSERT_TRUE(saved("romantic"));
    {
        RatingTestSession s(data(), "romantic");
        // The stored state already stands at ply 1, because the answer was counted when it was
        // given, even though its pause never ran out.
        EXPECT_EQ(s.session().ply_index(), 1);
        EXPECT_EQ(s.session().answered_plies(), 1);
        EXPECT_EQ(s.turn_label->text(), QString::fromUtf8("Your turn \u2014 Black to play"));
        play_through(s);
        // Game one has three positions: Bc4, answered in the first block, and the two answered
        // here.
        play_through(s);  // the first game is over
        EXPECT_EQ(s.title_label->text(), QString::fromUtf8("Romantic school \u2014 game 2 of 2"));
        // With the historical moves played, the rating after game one is the top of the scale.
        EXPECT_TRUE(s.running_label->text().startsWith("Games completed: 1 of 2\nRating so far: 3800  (Master level)"))
            << s.running_label->text().toStdString();
        QTest::keyClick(&s, Qt::Key_Escape);
        EXPECT_FALSE(s.isVisible());
    }
    // The picker shows it in progress, and a session opened from it counts the finished game.
    RatingTestSchools picker(nullptr, &prompts_);
    EXPECT_EQ(picker.table->item(0, 0)->text(), "Romantic school   (in progress)");
    RatingTestSession again(data(), "romantic");
    EXPECT_EQ(again.session().result().games.size(), 1u);
    // Three positions are done: the whole of the first game.
    EXPECT_EQ(again.progress_bar->value(), 3);
    again.done(QDialog::Rejected);
}

TEST_F(RatingWindows, TheLastAnswerShowsTheResultAndRecordsTheRun) {
    RatingTestSession s(data(), "romantic");
    // Capped at 6, the fixture's romantic position count, so a session that never finishes cannot
    // loop forever.
    for (int i = 0; i < 6 && !s.session().finished(); ++i) play_through(s);
    ASSERT_TRUE(s.session().finished());
    EXPECT_TRUE(s.result_view->isVisibleTo(&s));
    // On the result page the board is hidden and takes no moves.
    EXPECT_FALSE(s.board->isVisibleTo(&s));
    EXPECT_FALSE(s.board->interactive);
    EXPECT_EQ(s.title_label->text(), QString::fromUtf8("Romantic school \u2014 complete"));
    EXPECT_EQ(s.close_button->text(), "Done");
    EXPECT_TRUE(s.running_label->text().isEmpty());
    EXPECT_EQ(s.progress_bar->value(), 6);
    EXPECT_EQ(s.progress_bar->format(), QString::fromUtf8("%v of %m positions \u2014 100%"));
    const QString html = s.result_view->toHtml();
    // The game title is HTML-escaped in the result page, while the stored run detail below keeps
    // it raw.
    EXPECT_TRUE(html.contains("Opera &lt;game&gt; &amp; co")) << html.toStdString();
    EXPECT_TRUE(s.result_view->toPlainText().contains("on the VedozeziDido scale, where 3800 is engine-perfect."));
    EXPECT_TRUE(s.result_view->toPlainText().contains("Romantic school \u2014 1850s"));
    EXPECT_TRUE(s.result_view->toPlainText().contains("2 games, 6 positions, 0 min."));
    // Finishing the school clears its progress once the run is recorded.
    EXPECT_FALSE(saved("romantic"));

    const std::vector<RatingRun> runs = PuzzleDatabase().rating_history();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].school_slug, "romantic");
    EXPECT_EQ(runs[0].n_games, 2);
    EXPECT_EQ(runs[0].n_plies, 6);
    // The rating is read before closing, to compare with the picker's best-rating column later.
    const long rating = std::lround(s.session().rating());
    // The detail lists each game's title and rounded total score, joined by "; ".
    EXPECT_EQ(runs[0].detail, QStringLiteral("Opera <game> & co: 3800; Evergreen: %1")
                                  .arg(std::lround(s.session().result().games[1].total_score())));
    s.close_button->click();
    // Closing after the finish stores no new progress.
    EXPECT_FALSE(saved("romantic"));

    RatingTestSchools picker(nullptr, &prompts_);
    EXPECT_EQ(picker.table->item(0, 0)->text(), "Romantic school");
    EXPECT_EQ(picker.table->item(0, 4)->text(), QString::number(rating));
    EXPECT_EQ(picker.table->item(0, 5)->text(), "1");
}

TEST_F(RatingWindows, EveryWayOfClosingStopsThePauseAndKeepsTheProgress) {
    // The close button, Escape and a frame close (close()) must all have the same effect.
    const std::pair<const char*, std::function<void(RatingTestSession&)>> ways[] = {
        {"Save and close", [](RatingTestSession& s) { s.close_button->click(); }},
        {"Escape", [](RatingTestSession& s) { QTest::keyClick(&s, Qt::Key_Escape); }},
        {"the frame", [](RatingTestSession& s) { s.close(); }},
    };
    for (const auto& [way, close] : ways) {
        PuzzleDatabase().clear_rating_progress("romantic");
        RatingTestSession s(data(), "romantic");
        s.show();
        play(s, "Bc4");
        ASSERT_TRUE(s.pause_timer->isActive()) << way;
        close(s);
        EXPECT_FALSE(s.isVisible()) << way;
        EXPECT_FALSE(s.pause_timer->isActive()) << way;
        const std::optional<QString> state = saved("romantic");
        ASSERT_TRUE(state) << way;
        // Each way stores the state one answer in, with ply_index 1.
        EXPECT_TRUE(state->contains(R"("ply_index": 1,)")) << state->toStdString();
    }

    // Opened and closed without an answer: nothing is in progress.
    PuzzleDatabase().clear_rating_progress("romantic");
    {
        RatingTestSession s(data(), "romantic");
        s.show();
        s.close();
    }
    // A session closed without any answer leaves no progress behind.
    EXPECT_FALSE(saved("romantic"));
}

TEST_F(RatingWindows, ClosingOnTheLastAnswersFeedbackStillRecordsTheRun) {
    {
        RatingTestSession s(data(), "hyper_modern");
        play(s, "e4");
        s.next_position();
        // hyper_modern has two positions, so this answer finishes the school while its feedback is
        // still showing.
        play(s, "d5");  // the last position; its feedback stands, the result page is not shown yet
        ASSERT_TRUE(s.session().finished());
        EXPECT_TRUE(s.board->isVisibleTo(&s));
        // Closing at this point must still record the run and clear the progress, even though the
        // result page never appeared.
        s.close_button->click();
    }
    const std::vector<RatingRun> runs = PuzzleDatabase().rating_history();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].school_slug, "hyper_modern");
    EXPECT_EQ(runs[0].school_name, "Hyper_Modern");
    EXPECT_EQ(runs[0].n_plies, 2);
    EXPECT_FALSE(saved("hyper_modern"));
}

TEST_F(RatingWindows, TheTrainingEntryOpensThePickerBehindTheDimmingSheet) {
    MainWindow window;
    window.set_prompts(&prompts_);
    // actions maps menu texts to the window's actions.
    QAction* entry_action = window.actions.value("Test yourself (rating test)...");
    ASSERT_TRUE(entry_action);
    EXPECT_TRUE(entry_action->isEnabled());
    bool sheet_seen = false;
    // Replacing run_dialog keeps the picker from running modally. It also lets the test look at
    // the dimming sheet while the dialog would be open: the sheet must be visible and cover the
    // whole window.
    window.run_dialog = [&](QDialog& dialog) {
        auto* sheet = window.findChild<QWidget*>("dimming_sheet");
        sheet_seen = sheet && sheet->isVisible() && sheet->geometry() == window.rect();
        auto* picker = qobject_cast<RatingTestSchools*>(&dialog);
        EXPECT_TRUE(picker);
        if (picker) {
            EXPECT_EQ(picker->table->rowCount(), 2);
        }
        return int(QDialog::Accepted);
    };
    window.show();
    entry_action->trigger();
    EXPECT_TRUE(sheet_seen);
    // After the dialog returns, the sheet is no longer a child of the window.
    EXPECT_FALSE(window.findChild<QWidget*>("dimming_sheet"));
    EXPECT_TRUE(prompts_.shown.isEmpty());

    // A store that cannot be opened: a warning, no picker, and the sheet is gone too.
    QFile::remove(puzzles::default_db_path());
    // A folder in place of the store's file keeps the store from opening.
    QDir().mkpath(puzzles::default_db_path());
    bool picker_run = false;
    window.run_dialog = [&](QDialog&) {
        picker_run = true;
        return int(QDialog::Rejected);
    };
    entry_action->trigger();
    // When the store fails to open, the picker is never built or run, but a warning is shown and
    // the sheet is removed as on success.
    EXPECT_FALSE(picker_run);
    EXPECT_TRUE(prompts_.last_box().startsWith("Rating test|Could not open the training store:\n"))
        << prompts_.last_box().toStdString();
    EXPECT_FALSE(window.findChild<QWidget*>("dimming_sheet"));
}

}  // namespace
