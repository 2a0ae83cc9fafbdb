// Every window and dialog fits a 1366 × 768 screen less a desktop panel and
// its own frame: what it needs, and the size it opens at, also once it is
// made as narrow as it allows (where wrapped texts grow taller). Built under
// the program's own look, on real data.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QScreen>

#include <functional>
#include <memory>

#include "analysis/database_support.h"
#include "chess_gui/analysis/arena_log_importer.h"
#include "chess_gui/analysis/dialogs/analyze_dialog.h"
#include "chess_gui/analysis/dialogs/compare_view.h"
#include "chess_gui/analysis/dialogs/database_view.h"
#include "chess_gui/analysis/dialogs/edit_metadata_dialog.h"
#include "chess_gui/analysis/dialogs/moves_view.h"
#include "chess_gui/analysis/dialogs/player_view.h"
#include "chess_gui/analysis/vedozezidido.h"
#include "chess_gui/app_style.h"
#include "chess_gui/board_widget.h"
#include "chess_gui/db_manager.h"
#include "chess_gui/dialogs/annotation_editor_dialog.h"
#include "chess_gui/dialogs/engine_match_dialog.h"
#include "chess_gui/dialogs/engines_dialog.h"
#include "chess_gui/dialogs/fen_dialog.h"
#include "chess_gui/dialogs/new_game_dialog.h"
#include "chess_gui/dialogs/opening_browser.h"
#include "chess_gui/dialogs/pgn_game_picker.h"
#include "chess_gui/dialogs/setup_position_dialog.h"
#include "chess_gui/dialogs/tournament_dialog.h"
#include "chess_gui/main_window.h"
#include "chess_gui/openings.h"
#include "chess_gui/training/rating_dialog.h"
#include "chess_gui/training/sets_dialog.h"
#include "chess_gui/widget_utils.h"
#include "isolated_dirs.h"
#include "scripted_prompts.h"

namespace {

// The room a window has on a 1366 × 768 screen with a 40-pixel panel, less
// a title bar and borders of 25 pixels, at 100 dpi, where Qt draws a pixel
// of the program on 100/96 pixels of the screen.
const QSize kRoom(1366 * 96 / 100, (768 - 40 - 25) * 96 / 100);

const QString kDemoLog =
    QStringLiteral(MAROVANT_SOURCE_DIR "/chess_gui/analysis/fixtures/Fischer_Larsen_Portoroz_1958.log");
const std::string kRatingData = MAROVANT_BIN_DIR "/chess_gui/data/vedozezidido.json";
const std::string kRatingMini = MAROVANT_SOURCE_DIR "/tests/analysis/fixtures/vedozezidido_mini.json";
const QString kEngine = QStringLiteral("/usr/games/stockfish");

bool fits(const QSize& size) { return size.width() <= kRoom.width() && size.height() <= kRoom.height(); }

std::string text_of(const QSize& s) { return std::to_string(s.width()) + "x" + std::to_string(s.height()); }

// One window as it is about to open.
void expect_fits(QWidget& window) {
    // The size it opens at, or returns to when it is no longer maximised.
    if (window.testAttribute(Qt::WA_Resized)) {
        EXPECT_TRUE(fits(window.size())) << "opens at " << text_of(window.size());
    }
    window.show();
    QApplication::processEvents();
    EXPECT_TRUE(fits(window.minimumSizeHint())) << "needs " << text_of(window.minimumSizeHint());
    EXPECT_TRUE(fits(window.minimumSize())) << "at least " << text_of(window.minimumSize());
    // At its narrowest, wrapped texts take more lines: the window still fits.
    window.setWindowState(Qt::WindowNoState);
    for (int settle = 0; settle < 2; ++settle) {
        window.resize(window.minimumSize().width(), kRoom.height());
        QApplication::processEvents();
    }
    EXPECT_TRUE(fits(window.minimumSize())) << "at its narrowest " << text_of(window.minimumSize());
    // A floor set by hand must not squeeze what the window holds.
    EXPECT_EQ(window.size().expandedTo(window.minimumSizeHint()), window.size())
        << "squeezed: " << text_of(window.size()) << " holding " << text_of(window.minimumSizeHint());
    window.hide();
}

// The program's look (style, fonts, style sheet) for as long as a test runs:
// it sets the sizes of most texts and buttons.
struct ProgramLook {
    ProgramLook() {
        QApplication::setStyle("Fusion");
        register_font_substitutions();
        qApp->setPalette(build_palette());
        qApp->setFont(QFont("Segoe UI", 10));
        qApp->setStyleSheet(build_stylesheet());
    }
    ~ProgramLook() { qApp->setStyleSheet(QString()); }
};

// The demo game and a short one stored in the current database.
struct Stored {
    Stored() {
        db_manager::instance().set_current(path);
        analysis::AnalysisDatabase db(path);
        game = analysis::read_arena_log_file(kDemoLog, analysis::ANALYSIS_ENGINE_RATING);
        id = db.insert_measurement(game);
        other = db.insert_measurement(dbtest::analysed_game(dbtest::SCHOLARS_MATE));
    }
    dbtest::ScratchFolder folder;
    QString path = folder.file("games.db");
    analysis::Measurement game;
    analysis::GameId id = 0, other = 0;
};

using Check = std::function<void(QWidget&)>;

// The modal dialog that `open` runs on a main window.
void from_main_window(const Check& check, const std::function<void(MainWindow&)>& open) {
    MainWindow w;
    int runs = 0;
    w.run_dialog = [&](QDialog& dialog) {
        ++runs;
        check(dialog);
        return int(QDialog::Rejected);
    };
    open(w);
    EXPECT_EQ(runs, 1);
}

QList<PgnIndexEntry> file_index() {
    PgnIndexEntry e;
    e.white = "Fischer, Robert James";
    e.black = "Larsen, Bent";
    e.event = "Portoroz Interzonal";
    e.date = "1958.??.??";
    e.result = "1-0";
    e.eco = "B77";
    return QList<PgnIndexEntry>() << e << e << e;
}

// The rating session once its last position is answered: the result page.
void finish(RatingTestSession& s) {
    while (!s.session().finished()) {
        const chess::Board& board = s.session().board();
        const auto move = board.parse_san(s.session().ply_spec()->value("historical_san", ""));
        s.answer_move(move ? *move : board.legal_moves().front());
        s.next_position();
    }
}

}  // namespace

TEST(WindowFit, EveryWindowFitsASmallScreen) {
    IsolatedDirs dirs(MAROVANT_BIN_DIR);
    openings::forget_loaded_data();
    ProgramLook look;
    Stored db;
    ScriptedPrompts p;
    using analysis::AnalyzeDialog;
    const std::pair<const char*, std::function<void(const Check&)>> windows[] = {
        {"main window", [](const Check& check) { MainWindow w; check(w); }},
        {"promotion", [](const Check& check) { PromotionDialog d(chess::Color::White); check(d); }},
        {"new game", [](const Check& check) { NewGameDialog d; check(d); }},
        {"engine match", [](const Check& check) { EngineMatchDialog d(kEngine); check(d); }},
        {"tournament", [](const Check& check) { TournamentDialog d(kEngine); check(d); }},
        {"set-up", [](const Check& check) { SetupPositionDialog d; check(d); }},
        {"fen", [](const Check& check) { FenDialog d; check(d); }},
        {"engines", [](const Check& check) { EnginesDialog d; check(d); }},
        {"game picker", [](const Check& check) { PgnGamePicker d(file_index(), "historical_masters.pgn"); check(d); }},
        {"opening reference", [](const Check& check) { OpeningBrowser d; check(d); }},
        {"annotation editor", [](const Check& check) { AnnotationEditorDialog d("Nxf7", "A sacrifice"); check(d); }},
        {"quick reference", [](const Check& check) { from_main_window(check, &MainWindow::on_quick_reference); }},
        {"about", [](const Check& check) { from_main_window(check, &MainWindow::on_about); }},
        {"about linear", [](const Check& check) { from_main_window(check, &MainWindow::on_about_pst); }},
        {"analyse", [](const Check& check) { AnalyzeDialog d(kEngine); check(d); }},
        {"analyse stored",
         [&](const Check& check) {
             AnalyzeDialog d(kEngine, nullptr, db.path, db.id, std::nullopt, &p);
             ASSERT_TRUE(d.load());
             check(d);
         }},
        {"analyse batch",
         [&](const Check& check) {
             AnalyzeDialog d(kEngine, nullptr, db.path, std::nullopt, QList<analysis::GameId>{db.id, db.other}, &p);
             check(d);
         }},
        {"game view",
         [&](const Check& check) {
             MainWindow w;
             w.open_game_view(db.game, db.id);
             ASSERT_EQ(w.open_game_views.size(), 1);
             check(*w.open_game_views[0]);
         }},
        {"database", [&](const Check& check) { analysis::DatabaseView d(db.path, nullptr, &p); check(d); }},
        {"moves",
         [&](const Check& check) {
             analysis::MovesView d(db.path, db.id, nullptr, p);
             ASSERT_TRUE(d.load());
             check(d);
         }},
        {"players", [&](const Check& check) { analysis::PlayerView d(db.path, nullptr, p); check(d); }},
        {"compare", [&](const Check& check) { analysis::CompareView d(db.path, nullptr, p); check(d); }},
        {"metadata",
         [&](const Check& check) {
             analysis::EditMetadataDialog d(db.path, db.id, nullptr, &p);
             check(d);
         }},
        {"training sets", [&](const Check& check) { TrainingSets d(kEngine, nullptr, &p); check(d); }},
        {"rating schools", [&](const Check& check) { RatingTestSchools d(nullptr, &p); check(d); }},
        {"rating session",
         [](const Check& check) { RatingTestSession d(analysis::load_test_data(kRatingData), "romantic"); check(d); }},
        {"rating result",
         [](const Check& check) {
             RatingTestSession d(analysis::load_test_data(kRatingMini), "romantic");
             finish(d);
             check(d);
         }},
    };
    for (const auto& [name, open] : windows) {
        SCOPED_TRACE(name);
        open(expect_fits);
    }
}

// A window asked to open larger than its screen opens within it, with room
// for its frame; one that fits keeps its size.
TEST(WindowFit, ASizeTooLargeForTheScreenIsCutToIt) {
    QWidget window;
    const QSize screen = window.screen()->availableGeometry().size();
    const QSize wanted[] = {{1080, 720}, screen, {screen.width() * 2, 200}, {200, screen.height() + 1}, {400, 300}};
    for (const QSize& size : wanted) {
        SCOPED_TRACE(text_of(size));
        const QSize fitted = fitting_window_size(&window, size);
        EXPECT_EQ(fitted.boundedTo(size), fitted);
        EXPECT_LE(fitted.width(), screen.width());
        EXPECT_LE(fitted.height() + 25, screen.height());
    }
    EXPECT_EQ(fitting_window_size(&window, {400, 300}), QSize(400, 300));
}
