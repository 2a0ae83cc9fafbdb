// The new-game dialog and engine_settings.json.
#include "chess_gui/dialogs/new_game_dialog.h"

#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <functional>
#include <gtest/gtest.h>

#include "chess_gui/controller_rules.h"
#include "isolated_dirs.h"
#include "scripted_prompts.h"

namespace {

// A failed open ends only this helper, as gtest ASSERTs do; the calling test then goes on and
// reports its own mismatches.
void write_settings_file(const QByteArray& bytes) {
    QFile file(engine_settings_path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray settings_file_bytes() {
    QFile file(engine_settings_path());
    // "<missing>" stands for an unreadable or absent file, so it can never be mistaken for an
    // empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Index of the preset with this exact label, or -1 when there is none.
int preset_index(const char* label) {
    for (size_t i = 0; i < TIME_PRESETS.size(); ++i)
        if (QString(TIME_PRESETS[i].label) == label) return static_cast<int>(i);
    return -1;
}

}  // namespace

TEST(EngineSettingsFile, WrittenInItsFixedFormat) {
    // Fields are given in the order hash, threads, book path, syzygy path. The output has
    // two-space indents, keys in that fixed order and no final newline.
    const QByteArray ascii = engine_settings_json({256, 0, QString("/books/a.bin"), QString()});
    EXPECT_EQ(ascii, QByteArray("{\n  \"hash_mb\": 256,\n  \"threads\": 0,\n  \"book_path\": \"/books/a.bin\",\n"
                                "  \"syzygy_path\": \"\"\n}"));
    // Outside ASCII every character is escaped, a non-BMP one as a surrogate pair.
    const QByteArray wide =
        engine_settings_json({1024, 2, QString::fromUtf8("/b\u00e9/\"q\".bin"), QString::fromUtf8("/tb/\U0001F600")});
    EXPECT_EQ(wide, QByteArray("{\n  \"hash_mb\": 1024,\n  \"threads\": 2,\n  \"book_path\": \"/b\\u00e9/\\\"q\\\".bin\",\n"
                               "  \"syzygy_path\": \"/tb/\\ud83d\\ude00\"\n}"));
    const EngineSettingsFile back = parse_engine_settings(wide);
    EXPECT_EQ(back.book_path, QString::fromUtf8("/b\u00e9/\"q\".bin"));
    EXPECT_EQ(back.syzygy_path, QString::fromUtf8("/tb/\U0001F600"));
}

TEST(EngineSettingsFile, UnusableContentReadsAsNoKeys) {
    struct Case {
        const char* bytes;
        bool hash, threads, book, syzygy;
    };
    // A key is kept only when its value has the right JSON type: a quoted number, a fraction or a
    // number for a path all drop out, while their neighbours stay. Input that is empty, broken, an
    // array or starts with stray bytes gives no keys at all.
    const Case cases[] = {
        {"", false, false, false, false},
        {"{not json", false, false, false, false},
        {"[1, 2]", false, false, false, false},
        {"\xff\xfe{}", false, false, false, false},
        {"{\"hash_mb\": \"512\", \"threads\": 2.5, \"book_path\": 7, \"syzygy_path\": \"/tb\"}", false, false, false, true},
        {"{\"hash_mb\": 512, \"threads\": 3}", true, true, false, false},
    };
    for (const Case& c : cases) {
        const EngineSettingsFile s = parse_engine_settings(QByteArray(c.bytes));
        EXPECT_EQ(s.hash_mb.has_value(), c.hash) << c.bytes;
        EXPECT_EQ(s.threads.has_value(), c.threads) << c.bytes;
        EXPECT_EQ(s.book_path.has_value(), c.book) << c.bytes;
        EXPECT_EQ(s.syzygy_path.has_value(), c.syzygy) << c.bytes;
    }
}

TEST(NewGameDialog, OpensOnTheFirstPresetWithDefaults) {
    IsolatedDirs dirs;
    NewGameDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "New Game");
    // The first preset is chosen, "Custom" comes last, and the time and increment spins stay
    // disabled until Custom is picked. The fixed-time choice is hidden in this mode.
    EXPECT_EQ(dialog.time_fields->preset_combo->currentText(), "Bullet 1+0");
    EXPECT_EQ(dialog.time_fields->preset_combo->itemText(dialog.time_fields->preset_combo->count() - 1), "Custom");
    EXPECT_EQ(dialog.time_fields->time_spin->value(), 1);
    EXPECT_FALSE(dialog.time_fields->time_spin->isEnabled());
    EXPECT_FALSE(dialog.time_fields->increment_spin->isEnabled());
    EXPECT_EQ(dialog.level_combo->currentText(), "Full Strength (~2535 Elo)");
    EXPECT_EQ(dialog.time_fields->movetime_combo->currentText(), "5 seconds");
    EXPECT_TRUE(dialog.time_fields->movetime_combo->isHidden());
    EXPECT_EQ(dialog.hash_spin->value(), 256);
    // Threads at 0 shows as "Auto".
    EXPECT_EQ(dialog.threads_spin->text(), "Auto");
    EXPECT_TRUE(dialog.start_button->isDefault());
}

TEST(NewGameDialog, SavedEngineSettingsComeBackThroughTheFieldRanges) {
    struct Case {
        const char* file;
        int hash;
        int threads;
    };
    // Built from max_engine_threads() so that it always lies five above the top of the range.
    const QByteArray too_many = QByteArray("{\"threads\": ") + QByteArray::number(max_engine_threads() + 5) + "}";
    // Values above the range end at its top (99999 gives 8192, max + 5 gives the maximum). A hash
    // of 64 or 0 shows 256, and a file that doesn't parse leaves the defaults.
    const Case cases[] = {
        {"{\"hash_mb\": 64}", 256, 0},
        {"{\"hash_mb\": 0, \"threads\": 0}", 256, 0},
        {"{\"hash_mb\": 1024, \"threads\": 1}", 1024, 1},
        {"{\"hash_mb\": 99999}", 8192, 0},
        {too_many.constData(), 256, max_engine_threads()},
        {"garbage", 256, 0},
    };
    for (const Case& c : cases) {
        // A fresh IsolatedDirs for each case keeps one case's file from reaching the next dialog.
        IsolatedDirs dirs;
        write_settings_file(c.file);
        NewGameDialog dialog;
        EXPECT_EQ(dialog.hash_spin->value(), c.hash) << c.file;
        EXPECT_EQ(dialog.threads_spin->value(), c.threads) << c.file;
    }
}

TEST(NewGameDialog, SettingsFollowTheTimeControlChosen) {
    IsolatedDirs dirs;
    NewGameDialog dialog;
    struct Case {
        const char* what;
        std::function<void()> choose;
        qint64 base, inc, movetime;
    };
    // The cases run in turn on one dialog, so each starts from the state the one before left.
    // Times come out in milliseconds: 90 minutes is 5,400,000 and a 5 second increment is 5000.
    const Case cases[] = {
        {"custom 0+5",
         [&] {
             dialog.time_fields->preset_combo->setCurrentIndex(dialog.time_fields->preset_combo->count() - 1);
             dialog.time_fields->time_spin->setValue(0);
             dialog.time_fields->increment_spin->setValue(5);
         },
         0, 5000, 0},
        {"classical 90+30", [&] { dialog.time_fields->preset_combo->setCurrentIndex(preset_index("Classical 90+30")); },
         90 * 60000, 30000, 0},
        {"unlimited", [&] { dialog.time_fields->preset_combo->setCurrentIndex(preset_index("Unlimited")); }, 0, 0, 0},
        {"fixed 15 s",
         [&] {
             // Mode index 1 is fixed time per move; the time control's base and increment then
             // read 0.
             dialog.time_fields->mode_combo->setCurrentIndex(1);
             dialog.time_fields->movetime_combo->setCurrentText("15 seconds");
         },
         0, 0, 15000},
    };
    for (const Case& c : cases) {
        c.choose();
        const NewGameSettings s = dialog.get_settings();
        EXPECT_EQ(s.time_base_ms, c.base) << c.what;
        EXPECT_EQ(s.time_inc_ms, c.inc) << c.what;
        EXPECT_EQ(s.movetime_ms, c.movetime) << c.what;
    }
    EXPECT_EQ(dialog.time_fields->time_spin->text(), "Unlimited");  // left at the Unlimited preset's 0
}

TEST(NewGameDialog, FixedTimeModeSwapsTheRows) {
    IsolatedDirs dirs;
    NewGameDialog dialog;
    // The time fields sit in one QFormLayout, whose labels are checked alongside the fields.
    auto* form = qobject_cast<QFormLayout*>(dialog.time_fields->time_spin->parentWidget()->layout());
    ASSERT_NE(form, nullptr);
    // In fixed-time mode the preset and clock spins hide, while time_spin's label stays shown and
    // the move-time row appears with its label; going back to index 0 hides that row and its label
    // again.
    dialog.time_fields->mode_combo->setCurrentIndex(1);
    EXPECT_TRUE(dialog.time_fields->preset_combo->isHidden());
    EXPECT_TRUE(dialog.time_fields->time_spin->isHidden());
    EXPECT_TRUE(dialog.time_fields->increment_spin->isHidden());
    EXPECT_FALSE(form->labelForField(dialog.time_fields->time_spin)->isHidden());
    EXPECT_FALSE(dialog.time_fields->movetime_combo->isHidden());
    EXPECT_FALSE(form->labelForField(dialog.time_fields->movetime_combo)->isHidden());
    dialog.time_fields->mode_combo->setCurrentIndex(0);
    EXPECT_TRUE(dialog.time_fields->movetime_combo->isHidden());
    EXPECT_TRUE(form->labelForField(dialog.time_fields->movetime_combo)->isHidden());
}

TEST(NewGameDialog, ColourLevelStyleAndRandomDraw) {
    IsolatedDirs dirs;
    NewGameDialog dialog;
    dialog.black_button->setChecked(true);
    // Level index 2 and style index 1 ("Linear") come back unchanged; the book path comes back
    // trimmed; hash and threads keep their defaults.
    dialog.level_combo->setCurrentIndex(2);
    dialog.style_combo->setCurrentIndex(1);
    dialog.book_edit->setText("  /books/x.bin  ");
    NewGameSettings s = dialog.get_settings();
    EXPECT_EQ(s.player_color, chess::Color::Black);
    EXPECT_EQ(s.elo_level_idx, 2);
    EXPECT_EQ(s.style, "Linear");
    EXPECT_EQ(s.book_path, "/books/x.bin");
    EXPECT_EQ(s.hash_mb, 256);
    EXPECT_EQ(s.threads, 0);

    dialog.random_button->setChecked(true);
    bool white = false, black = false;
    // Up to 200 draws, stopping once both colours have come up.
    for (int i = 0; i < 200 && !(white && black); ++i)
        (dialog.get_settings().player_color == chess::Color::White ? white : black) = true;
    EXPECT_TRUE(white && black);
}

TEST(NewGameDialog, AcceptSavesTheEngineSettingsAndCancelWritesNothing) {
    IsolatedDirs dirs;
    // Rejecting writes nothing, so the file keeps exactly the bytes written here, even though the
    // hash was changed in the dialog.
    write_settings_file("{\"hash_mb\": 512}");
    {
        NewGameDialog dialog;
        dialog.hash_spin->setValue(2048);
        dialog.reject();
    }
    EXPECT_EQ(settings_file_bytes(), QByteArray("{\"hash_mb\": 512}"));

    ScriptedPrompts prompts;
    NewGameDialog dialog(nullptr, &prompts);
    dialog.threads_spin->setValue(1);
    // ScriptedPrompts answers file choosers from file_answers and records each prompt shown; an
    // empty list answers as a cancelled chooser.
    prompts.file_answers = QStringList{"/tb/folder "};
    dialog.syzygy_browse->click();
    prompts.file_answers.clear();  // a cancelled chooser keeps the field
    dialog.book_browse->click();
    EXPECT_EQ(prompts.shown[0].title, "Select Syzygy Tablebase Folder");
    EXPECT_EQ(prompts.shown[1].title, "Select Opening Book");
    EXPECT_EQ(prompts.shown[1].text, "Polyglot Books (*.bin);;All Files (*)");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Accepting writes the whole file in its fixed format: the hash read from the old file, the
    // threads set here, the book field left empty and the chosen folder trimmed of its trailing
    // space.
    EXPECT_EQ(settings_file_bytes(), QByteArray("{\n  \"hash_mb\": 512,\n  \"threads\": 1,\n  \"book_path\": \"\",\n"
                                                "  \"syzygy_path\": \"/tb/folder\"\n}"));
}
