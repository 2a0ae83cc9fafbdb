// The engine match and round-robin tournament set-up dialogs.
#include <QComboBox>
#include <QLayout>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <functional>
#include <gtest/gtest.h>

#include "chess_gui/controller_rules.h"
#include "chess_gui/dialogs/engine_match_dialog.h"
#include "chess_gui/dialogs/new_game_dialog.h"
#include "chess_gui/dialogs/tournament_dialog.h"
#include "isolated_dirs.h"
#include "scripted_prompts.h"

namespace {

// Writes the bytes to the engine settings file inside the isolated directories. Empty bytes leave
// an empty file.
void write_settings_file(const QByteArray& bytes) {
    QFile file(engine_settings_path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Returns the preset's position in TIME_PRESETS by its label, or -1 when no preset has that label.
int preset_index(const char* label) {
    for (size_t i = 0; i < TIME_PRESETS.size(); ++i)
        if (QString(TIME_PRESETS[i].label) == label) return static_cast<int>(i);
    return -1;
}

// One way of setting the time block and the times it must give.
struct TimeCase {
    const char* name;
    std::function<void(TimeControlFields&)> set;
    // The value the minutes spin must show in clock mode; the ms fields are what get_settings must
    // return.
    int shown_minutes;
    qint64 base_ms, inc_ms, movetime_ms;
};

// `match` picks between the two dialogs' expectations, which differ only for Unlimited.
std::vector<TimeCase> time_cases(bool match) {
    auto preset = [](const char* label) {
        return [label](TimeControlFields& t) { t.preset_combo->setCurrentIndex(preset_index(label)); };
    };
    return {
        {"rapid 15+10", preset("Rapid 15+10"), 15, 900000, 10000, 0},
        // The match clock cannot go below a minute; the tournament plays zero times.
        {"unlimited", preset("Unlimited"), match ? 1 : 0, match ? 60000 : 0, 0, 0},
        {"custom 7+3",
         [](TimeControlFields& t) {
             // The case takes the combo's last entry as the custom one, after which the spins are
             // set.
             t.preset_combo->setCurrentIndex(t.preset_combo->count() - 1);
             t.time_spin->setValue(7);
             t.increment_spin->setValue(3);
         },
         7, 420000, 3000, 0},
        {"fixed 30 s",
         [](TimeControlFields& t) {
             // Mode 1 is fixed time per move. The clock fields then give 0, and the shown minutes
             // are not checked.
             t.mode_combo->setCurrentIndex(1);
             t.movetime_combo->setCurrentText("30 seconds");
         },
         1, 0, 0, 30000},
    };
}

// The isolated directories give each test its own engine settings file.
class MatchDialogTest : public ::testing::Test {
protected:
    IsolatedDirs dirs;
    ScriptedPrompts prompts;
};

}  // namespace

TEST_F(MatchDialogTest, MatchDialogOpensOnBulletWithBothEnginesAtTheDefaultPath) {
    EngineMatchDialog dialog("/engines/marovant", nullptr, &prompts);
    EXPECT_EQ(dialog.windowTitle(), "Engine vs Engine Match");
    EXPECT_GE(dialog.minimumWidth(), 450);
    EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(dialog.time_fields->preset_combo->currentText(), "Bullet 1+0");
    EXPECT_EQ(dialog.time_fields->time_spin->value(), 1);
    // The match clock's minimum is 1, while the tournament's is 0.
    EXPECT_EQ(dialog.time_fields->time_spin->minimum(), 1);
    // While a preset is chosen, the minutes and increment spins are disabled.
    EXPECT_FALSE(dialog.time_fields->time_spin->isEnabled());
    EXPECT_FALSE(dialog.time_fields->increment_spin->isEnabled());
    EXPECT_EQ(dialog.time_fields->movetime_combo->currentText(), "5 seconds");
    EXPECT_TRUE(dialog.time_fields->movetime_combo->isHidden());
    EXPECT_EQ(dialog.games_spin->value(), 10);
    EXPECT_EQ(dialog.games_spin->maximum(), 1000);
    EXPECT_TRUE(dialog.start_button->isDefault());
    EXPECT_EQ(dialog.start_button->text(), "Start Match");
    for (const auto* e : {&dialog.engine1, &dialog.engine2}) {
        EXPECT_EQ(e->path.edit->text(), "/engines/marovant");
        EXPECT_EQ(e->style_combo->currentText(), "PeSTO (default)");
        EXPECT_EQ(e->hash_spin->value(), 256);
        // Threads at 0 shows as "Auto", and get_settings passes 0 on.
        EXPECT_EQ(e->threads_spin->text(), "Auto");
        EXPECT_EQ(e->book.edit->placeholderText(), "Engine default book");
        EXPECT_EQ(e->syzygy.edit->placeholderText(), "No tablebases");
        ASSERT_NE(e->book.clear, nullptr);
    }
    const MatchSettings s = dialog.get_settings();
    EXPECT_EQ(s.num_games, 10);
    // Bullet 1+0 gives 60000 ms.
    EXPECT_EQ(s.time_base_ms, 60000);
    EXPECT_EQ(s.engine1_threads, 0);
    // The "(default)" suffix is only in the combo text: the setting is "PeSTO".
    EXPECT_EQ(s.engine1_style, "PeSTO");
    EXPECT_TRUE(s.engine1_display_name.isEmpty());
}

TEST_F(MatchDialogTest, TimeBlocksGiveClockOrMoveTime) {
    for (const bool match : {true, false}) {
        for (const TimeCase& c : time_cases(match)) {
            // Both dialogs are built fresh for each case, so no case sees an earlier case's
            // choices.
            EngineMatchDialog match_dialog("", nullptr, &prompts);
            TournamentDialog tournament_dialog("", nullptr, &prompts);
            TimeControlFields& t = match ? *match_dialog.time_fields : *tournament_dialog.time_fields;
            c.set(t);
            if (t.mode_combo->currentIndex() == 0) {
                EXPECT_EQ(t.time_spin->value(), c.shown_minutes) << c.name;
            }
            // Copied into shared variables because the two settings types differ.
            qint64 base, inc, move;
            if (match) {
                const MatchSettings s = match_dialog.get_settings();
                base = s.time_base_ms, inc = s.time_inc_ms, move = s.movetime_ms;
            } else {
                const TournamentSettings s = tournament_dialog.get_settings();
                base = s.time_base_ms, inc = s.time_inc_ms, move = s.movetime_ms;
            }
            EXPECT_EQ(base, c.base_ms) << c.name << " match=" << match;
            EXPECT_EQ(inc, c.inc_ms) << c.name << " match=" << match;
            EXPECT_EQ(move, c.movetime_ms) << c.name << " match=" << match;
        }
    }
}

TEST_F(MatchDialogTest, MatchPathsGoOnAsTypedWhileFoldersAreTrimmed) {
    EngineMatchDialog dialog("", nullptr, &prompts);
    dialog.engine1.path.edit->setText(" /x/alpha ");
    dialog.engine2.path.edit->setText("/x/beta");
    dialog.engine1.book.edit->setText("  /b.bin ");
    dialog.engine2.syzygy.edit->setText(" /tb ");
    dialog.engine2.style_combo->setCurrentIndex(1);
    dialog.engine2.hash_spin->setValue(0);
    dialog.engine2.threads_spin->setValue(1);
    dialog.games_spin->setValue(2);
    const MatchSettings s = dialog.get_settings();
    // The engine path keeps its spaces, while the book and tablebase folders are trimmed.
    EXPECT_EQ(s.engine1_path, " /x/alpha ");
    EXPECT_EQ(s.engine2_path, "/x/beta");
    EXPECT_EQ(s.engine1_book, "/b.bin");
    EXPECT_EQ(s.engine2_syzygy, "/tb");
    EXPECT_EQ(s.engine2_style, "Linear");
    // A hash of 0 passes through unchanged here.
    EXPECT_EQ(s.engine2_hash, 0);
    EXPECT_EQ(s.engine2_threads, 1);
    EXPECT_EQ(s.num_games, 2);
    dialog.engine1.book.clear->click();
    EXPECT_TRUE(dialog.get_settings().engine1_book.isEmpty());
}

TEST_F(MatchDialogTest, BrowseButtonsFillTheirFieldAndACancelLeavesIt) {
    EngineMatchDialog dialog("/old", nullptr, &prompts);
    // Each browse click takes the next answer in turn. An empty answer is a cancel and leaves the
    // field as it was.
    prompts.file_answers = QStringList{"/usr/games/stockfish", "", "/books/x.bin", "/tb"};
    dialog.engine2.path.browse->click();
    EXPECT_EQ(dialog.engine2.path.edit->text(), "/usr/games/stockfish");
    EXPECT_EQ(prompts.shown.last().title, "Select Engine Executable");
    EXPECT_EQ(prompts.shown.last().text, "All Files (*)");
    dialog.engine1.path.browse->click();  // cancelled
    EXPECT_EQ(dialog.engine1.path.edit->text(), "/old");
    dialog.engine1.book.browse->click();
    EXPECT_EQ(dialog.engine1.book.edit->text(), "/books/x.bin");
    EXPECT_EQ(prompts.shown.last().title, "Select Opening Book");
    dialog.engine1.syzygy.browse->click();
    EXPECT_EQ(dialog.engine1.syzygy.edit->text(), "/tb");
    // The tablebase browse asks for a folder, not a file.
    EXPECT_EQ(prompts.shown.last().kind, "folder");
}

TEST_F(MatchDialogTest, SavedEngineSettingsSeedBothDialogs) {
    struct Case {
        const char* file;
        int match_hash, match_threads;  // for both match engines
        int tournament_hash, tournament_threads;
        const char* syzygy;
    };
    // With no file, hash is 256 in both dialogs; match threads are 0 (Auto) and tournament threads
    // are 1. Zeros in the file keep those defaults. A saved hash of 64 still leaves 256, while
    // 1024 is taken. Saved threads 2 are taken by both. The tablebase path is trimmed. The saved
    // book never seeds either dialog.
    const Case cases[] = {
        {"", 256, 0, 256, 1, ""},
        {"{\"hash_mb\": 0, \"threads\": 0}", 256, 0, 256, 1, ""},
        {"{\"hash_mb\": 64, \"threads\": 2, \"book_path\": \"/b.bin\", \"syzygy_path\": \" /tb \"}", 256, 2, 256, 2,
         "/tb"},
        {"{\"hash_mb\": 1024, \"threads\": 1}", 1024, 1, 1024, 1, ""},
    };
    for (const Case& c : cases) {
        // Each case rewrites the file before the dialogs are built, since they read it when
        // constructed.
        write_settings_file(c.file);
        EngineMatchDialog match("", nullptr, &prompts);
        for (const auto* e : {&match.engine1, &match.engine2}) {
            EXPECT_EQ(e->hash_spin->value(), c.match_hash) << c.file;
            EXPECT_EQ(e->threads_spin->value(), c.match_threads) << c.file;
            EXPECT_EQ(e->syzygy.edit->text(), c.syzygy) << c.file;
            EXPECT_TRUE(e->book.edit->text().isEmpty()) << "the saved book is the new game's only";
        }
        TournamentDialog tournament("", nullptr, &prompts);
        EXPECT_EQ(tournament.hash_spin->value(), c.tournament_hash) << c.file;
        EXPECT_EQ(tournament.threads_spin->value(), c.tournament_threads) << c.file;
        EXPECT_EQ(tournament.syzygy_edit->text(), c.syzygy) << c.file;
        EXPECT_TRUE(tournament.book_edit->text().isEmpty()) << c.file;
    }
}

TEST(TournamentParticipants, NamesPathsAndListTexts) {
    struct Case {
        const char* path;
        const char* style;
        const char* name;
        const char* shown_name;  // nullptr: nobody is added
        const char* shown_path;
    };
    // A blank or empty name gives the file's base name with the style in brackets ("sf-16.1" gives
    // "sf-16"). A given name is trimmed and shown without the style. The path is trimmed, and a
    // blank path gives no participant.
    const Case cases[] = {
        {" /e/alpha.exe ", "PeSTO", "", "alpha (PeSTO)", "/e/alpha.exe"},
        {"/e/alpha.exe", "Linear", "   ", "alpha (Linear)", "/e/alpha.exe"},
        {"/usr/games/stockfish", "PeSTO", "  Fish ", "Fish", "/usr/games/stockfish"},
        {"/e/sf-16.1", "PeSTO", "", "sf-16 (PeSTO)", "/e/sf-16.1"},
        {"   ", "PeSTO", "Name", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // Hash and threads pass through as given, while the book and tablebase paths are trimmed.
        const auto p = make_participant(c.path, c.style, c.name, 512, 2, " /b.bin ", " /tb ");
        if (!c.shown_name) {
            EXPECT_FALSE(p) << c.path;
            continue;
        }
        ASSERT_TRUE(p) << c.path;
        EXPECT_EQ(p->name, c.shown_name);
        EXPECT_EQ(p->path, c.shown_path);
        EXPECT_EQ(p->style, c.style);
        EXPECT_EQ(p->hash_mb, 512);
        EXPECT_EQ(p->threads, 2);
        EXPECT_EQ(p->book_path, "/b.bin");
        EXPECT_EQ(p->syzygy_path, "/tb");
        // The list text is the name, an em dash with two spaces on each side, and then the path.
        EXPECT_EQ(participant_entry_text(*p), QString(c.shown_name) + QString::fromUtf8("  \u2014  ") + c.shown_path);
    }
}

TEST(TournamentParticipants, SummaryCountsPairingsAndGames) {
    // Below two participants, the summary says so and counts no games. The word "participants"
    // stays plural even for one.
    EXPECT_EQ(tournament_summary(0, 2), QString::fromUtf8("0 participants \u2014 need at least 2"));
    EXPECT_EQ(tournament_summary(1, 2), QString::fromUtf8("1 participants \u2014 need at least 2"));
    // Pairings are n(n-1)/2, and the total is pairings times games: 5 participants give 10 × 100 =
    // 1000.
    EXPECT_EQ(tournament_summary(2, 1), "2 participants, 1 pairings, 1 games each = 1 total games");
    EXPECT_EQ(tournament_summary(3, 4), "3 participants, 3 pairings, 4 games each = 12 total games");
    EXPECT_EQ(tournament_summary(5, 100), "5 participants, 10 pairings, 100 games each = 1000 total games");
}

TEST_F(MatchDialogTest, TournamentDialogBuildsItsParticipantList) {
    TournamentDialog dialog("/e/alpha", nullptr, &prompts);
    EXPECT_EQ(dialog.windowTitle(), "Round-Robin Tournament");
    EXPECT_GE(dialog.minimumWidth(), 500);
    EXPECT_GE(dialog.minimumHeight(), 500);
    // Never smaller than its rows need, or the list and its buttons overlap.
    EXPECT_GE(dialog.minimumHeight(), dialog.layout()->totalMinimumSize().height());
    EXPECT_GE(dialog.minimumWidth(), dialog.layout()->totalMinimumSize().width());
    EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(dialog.path_edit->text(), "/e/alpha");
    EXPECT_EQ(dialog.path_edit->placeholderText(), "Engine path...");
    EXPECT_EQ(dialog.name_edit->placeholderText(), "Name (optional)");
    EXPECT_LE(dialog.name_edit->maximumWidth(), 120);
    EXPECT_EQ(dialog.hash_spin->minimum(), 16);
    EXPECT_EQ(dialog.threads_spin->minimum(), 1);
    EXPECT_EQ(dialog.games_spin->value(), 2);
    EXPECT_EQ(dialog.time_fields->preset_combo->currentText(), "Bullet 1+0");
    EXPECT_EQ(dialog.time_fields->time_spin->minimum(), 0);
    EXPECT_EQ(dialog.games_spin->toolTip(), "Games per pairing (each side plays half as white)");
    EXPECT_TRUE(dialog.summary_label->styleSheet().contains("#888"));
    EXPECT_EQ(dialog.summary_label->text(), QString::fromUtf8("0 participants \u2014 need at least 2"));

    dialog.hash_spin->setValue(512);
    // Each add takes the field values at the moment of the click, so later edits leave earlier
    // participants as they were.
    dialog.add_button->click();                 // alpha (PeSTO), 512 MB
    dialog.style_combo->setCurrentText("Linear");
    dialog.hash_spin->setValue(128);
    dialog.add_button->click();                 // alpha (Linear), 128 MB
    EXPECT_EQ(dialog.summary_label->text(), "2 participants, 1 pairings, 2 games each = 2 total games");
    dialog.path_edit->setText("/usr/games/stockfish");
    // Markup in the name is kept as plain text, both in the list and in the settings.
    dialog.name_edit->setText("<i>x</i> & co");
    dialog.add_button->click();
    dialog.path_edit->clear();
    // With no path, the click adds nothing and the count stays at 3.
    dialog.add_button->click();                 // nothing: no path
    ASSERT_EQ(dialog.participant_list->count(), 3);
    EXPECT_EQ(dialog.participant_list->item(0)->text(), QString::fromUtf8("alpha (PeSTO)  \u2014  /e/alpha"));
    EXPECT_EQ(dialog.participant_list->item(1)->text(), QString::fromUtf8("alpha (Linear)  \u2014  /e/alpha"));
    EXPECT_EQ(dialog.participant_list->item(2)->text(),
              QString::fromUtf8("<i>x</i> & co  \u2014  /usr/games/stockfish"));
    // The summary is recounted whenever the games spin changes.
    dialog.games_spin->setValue(4);
    EXPECT_EQ(dialog.summary_label->text(), "3 participants, 3 pairings, 4 games each = 12 total games");
    dialog.games_spin->setValue(5);
    EXPECT_EQ(dialog.summary_label->text(), "3 participants, 3 pairings, 5 games each = 15 total games");

    const TournamentSettings s = dialog.get_settings();
    ASSERT_EQ(s.participants.size(), 3);
    EXPECT_EQ(s.participants[0].hash_mb, 512);  // each keeps what it was added with
    EXPECT_EQ(s.participants[1].hash_mb, 128);
    EXPECT_EQ(s.participants[1].style, "Linear");
    EXPECT_EQ(s.participants[2].name, "<i>x</i> & co");
    EXPECT_EQ(s.games_per_pairing, 5);

    dialog.participant_list->clearSelection();
    // Both the selection and the current row are cleared, so remove has no row to act on.
    dialog.participant_list->setCurrentRow(-1);
    dialog.remove_button->click();  // no selection: nothing
    EXPECT_EQ(dialog.get_settings().participants.size(), 3);
    dialog.participant_list->setCurrentRow(0);
    // Removes row 0 from the list and from the participants, and the summary is recounted.
    dialog.remove_button->click();
    ASSERT_EQ(dialog.get_settings().participants.size(), 2);
    EXPECT_EQ(dialog.get_settings().participants[0].name, "alpha (Linear)");
    EXPECT_EQ(dialog.participant_list->item(0)->text(), QString::fromUtf8("alpha (Linear)  \u2014  /e/alpha"));
    EXPECT_EQ(dialog.summary_label->text(), "2 participants, 1 pairings, 5 games each = 5 total games");
}

TEST_F(MatchDialogTest, TournamentStartNeedsTwoParticipants) {
    TournamentDialog dialog("/e/alpha", nullptr, &prompts);
    dialog.add_button->click();
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    // With one participant, start shows a message box and the dialog is not accepted.
    dialog.start_button->click();
    EXPECT_EQ(prompts.last_box(), "Tournament|Add at least 2 participants.");
    EXPECT_EQ(accepted.count(), 0);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    dialog.add_button->click();
    dialog.start_button->click();
    EXPECT_EQ(accepted.count(), 1);
    // The second start accepts without any further message box.
    EXPECT_EQ(prompts.shown.size(), 1);
}
