// Saves pictures of the main window in each colour scheme, at the window's
// own default size and at a common maximized size, and of each of its menus
// opened, of the position set-up dialog in the middle of a drag, of the
// opening browser on a searched line, of the puzzle-set library and the
// tactics trainer (White and Black to move, and the clock in its last
// seconds), of the database browser's preview pane on a game with a side line
// and of its metadata editor, of the analyse dialog (a free run, a stored
// game, a batch), of the rating test (the school picker, feedback
// on a move with Black to play, a school's result), of the engine match and
// tournament set-ups, the Match panel's score table in the middle of a match,
// a tournament's crosstable in each colour scheme and the notice of the saved
// games (the panel is fed a standing, no engine plays), and of the program's icon:
//   screenshots OUTPUT_FOLDER [ENGINE]
// Runs on the offscreen platform unless another is chosen, and keeps its
// settings in a scratch folder so the user's own layout is never touched.
#include "chess_gui/analysis/arena_log_importer.h"
#include "chess_gui/analysis/demo_log.h"
#include "chess_gui/analysis/dialogs/analyze_dialog.h"
#include "chess_gui/analysis/dialogs/compare_view.h"
#include "chess_gui/analysis/dialogs/game_view.h"
#include "chess_gui/analysis/dialogs/moves_view.h"
#include "chess_gui/analysis/dialogs/player_view.h"
#include "chess_gui/analysis/database.h"
#include "chess_gui/analysis/dialogs/database_preview.h"
#include "chess_gui/analysis/dialogs/database_view.h"
#include "chess_gui/analysis/dialogs/edit_metadata_dialog.h"
#include "chess_gui/app_style.h"
#include "chess_gui/dialogs/engine_match_dialog.h"
#include "chess_gui/dialogs/opening_browser.h"
#include "chess_gui/dialogs/setup_position_dialog.h"
#include "chess_gui/dialogs/tournament_dialog.h"
#include "chess_gui/game_controller.h"
#include "chess_gui/layout_prefs.h"
#include "chess_gui/main_window.h"
#include "chess_gui/match_panel.h"
#include "chess_gui/match_table_widget.h"
#include "chess_gui/panel_header.h"
#include "chess_gui/paths.h"
#include "chess_gui/theme.h"
#include "chess_gui/training/puzzle_database.h"
#include "chess_gui/training/rating_dialog.h"
#include "chess_gui/training/sets_dialog.h"
#include "chess_gui/training/tactics_dialog.h"
#include "chess_gui/training/tactics_session.h"
#include "chess_gui/ui_prompts.h"

#include <QListWidget>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QMenu>
#include <QMenuBar>
#include <QComboBox>
#include <QMessageBox>
#include <QSpinBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTableView>
#include <QTimer>

#include <cstdio>
#include <optional>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: screenshots OUTPUT_FOLDER [ENGINE]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings and user data go to a scratch folder; the program's own folder
    // stays where it is, so the book and data beside it are found as usual.
    QTemporaryDir scratch;
    qunsetenv("LOCALAPPDATA");
    qputenv("XDG_DATA_HOME", QFile::encodeName(scratch.filePath("data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath("config")));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, scratch.filePath("config"));
    QApplication app(argc, argv);
    QApplication::setStyle("Fusion");
    register_font_substitutions();
    app.setFont(QFont("Segoe UI", 10));

    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(out);
    const QString engine = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();

    int failures = 0;
    auto save = [&](QWidget& widget, const QString& name) {
        for (int i = 0; i < 5; ++i)
            app.processEvents();
        const QString file = QDir(out).filePath(name + ".png");
        if (!widget.grab().save(file)) {
            std::fprintf(stderr, "screenshots: cannot write %s\n", qPrintable(file));
            ++failures;
        } else {
            std::printf("%s\n", qPrintable(file));
        }
    };
    // The program's icon as the desktop shows it.
    const QString icon = QDir(paths::resource_dir()).filePath("marovant.ico");
    if (QFileInfo::exists(icon)) {
        const QString file = QDir(out).filePath("icon.png");
        if (QIcon(icon).pixmap(64, 64).save(file))
            std::printf("%s\n", qPrintable(file));
        else
            ++failures;
    }
    const std::pair<const char*, QSize> sizes[] = {{"", QSize(1120, 760)}, {"_wide", QSize(1600, 900)}};
    for (const auto& scheme : theme::theme_names()) {
        layout_prefs::set_theme(scheme.first);
        MainWindow window(engine);
        window.showNormal();
        // A few moves of a named opening, so the notation and the book panel
        // have something to show.
        window.controller->load_opening_line({"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6"});
        window.on_toggle_book();
        for (const auto& [suffix, size] : sizes) {
            window.resize(size);
            save(window, "main_window_" + scheme.first + suffix);
        }
        int index = 0;
        for (QAction* entry : window.menuBar()->actions()) {
            QMenu* menu = entry->menu();
            if (!menu)
                continue;
            menu->popup(window.mapToGlobal(QPoint(0, 0)));
            save(*menu, QString("menu_%1_%2_%3").arg(scheme.first).arg(++index).arg(menu->title().toLower()));
            menu->hide();
        }
        window.close();
    }
    layout_prefs::set_theme("light");
    {
        // A position built from the palette, with a rook half-way through a drag.
        SetupPositionDialog setup(QStringLiteral("4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1"));
        setup.show();
        SetupBoardWidget& board = *setup.board_widget;
        auto mouse = [&](QEvent::Type type, const QPoint& at) {
            QMouseEvent event(type, at, Qt::LeftButton, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(&board, &event);
        };
        auto centre = [](const char* square) { return SetupBoardWidget::square_rect(*chess::parse_square(square)).center(); };
        const std::pair<const char*, char> placed[] = {{"d5", 'N'}, {"f6", 'q'}};
        for (const auto& [square, letter] : placed) {
            for (const auto& [piece, button] : setup.palette_buttons)
                if (piece.symbol() == letter) button->click();
            mouse(QEvent::MouseButtonPress, centre(square));
            mouse(QEvent::MouseButtonRelease, centre(square));
        }
        setup.move_button->click();
        mouse(QEvent::MouseButtonPress, centre("a1"));
        mouse(QEvent::MouseMove, centre("a4") + QPoint(9, -7));
        save(setup, "setup_position_dragging");
        mouse(QEvent::MouseButtonRelease, centre("a4"));
        save(setup, "setup_position");
    }
    {
        // A searched line stepped back, and one whose end the shipped master games reached.
        OpeningBrowser browser;
        browser.show();
        auto choose = [&](const QString& search, const QString& eco) {
            browser.search_edit->setText(search);
            for (QTreeWidgetItemIterator it(browser.tree); *it; ++it) {
                if ((*it)->text(1) != eco || (*it)->childCount() > 0) continue;
                browser.tree->setCurrentItem(*it);
                return;
            }
        };
        choose(QStringLiteral("Sicilian"), QStringLiteral("B50"));
        browser.step(-1);
        save(browser, "opening_browser");
        choose(QStringLiteral("King's pawn"), QStringLiteral("C20"));
        save(browser, "opening_browser_statistics");
    }
    // The training windows on the shipped sets.
    {
        TrainingSets library(engine);
        library.show();
        save(library, "training_library");
        library.accept();
    }
    PuzzleDatabase store;
    for (const PuzzleSetRow& set : store.sets()) {
        if (set.name != "Mates in Increasing Difficulty")
            continue;
        TacticsTrainer trainer(store.path(), set.id, set.name, tactics::Judge{});
        trainer.show();
        auto show_side = [&](chess::Color side, const QString& name) {
            while (trainer.session().side_to_move() != side && trainer.next_button->isEnabled())
                trainer.next_button->click();
            save(trainer, name);
        };
        show_side(chess::Color::White, "trainer_white_to_move");
        show_side(chess::Color::Black, "trainer_black_to_move");
        for (int i = 0; i < 22; ++i)
            trainer.session().tick();
        trainer.refresh();
        save(trainer, "trainer_clock_running_out");
        trainer.reject();
    }
    {
        // The demo game imported into a scratch database, with a side line
        // played in the preview.
        const QString db_path = scratch.filePath("browser.db");
        const QString game =
            QDir(paths::resource_dir()).filePath("chess_gui/analysis/fixtures/Fischer_Larsen_Portoroz_1958.pgn");
        analysis::GameId id = 0;
        try {
            analysis::AnalysisDatabase db(db_path);
            const analysis::PgnImportResult imported = db.import_pgn_file(game);
            if (!imported.new_ids.empty()) id = imported.new_ids.front();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "screenshots: %s\n", e.what());
        }
        if (id) {
            analysis::DatabasePreviewPane pane;
            pane.resize(560, 860);
            pane.show();
            pane.show_game(db_path, id);
            pane.start_button->click();
            for (int i = 0; i < 14; ++i) pane.forward_button->click();
            for (const char* san : {"Bc4", "Nc6"})  // 8. Bc4 in place of 8. Qd2
                if (const auto move = pane.board().parse_san(san)) pane.cursor().play_move(*move);
            save(pane, "database_preview");

            analysis::EditMetadataDialog editor(db_path, id);
            if (editor.load()) {
                editor.show();
                save(editor, "edit_metadata");
            }

            // The browser on the same database, its game previewed.
            analysis::DatabaseView browser_view(db_path);
            browser_view.setWindowState(Qt::WindowNoState);
            browser_view.resize(1400, 860);
            browser_view.show();
            browser_view.table->selectRow(0);
            save(browser_view, "database_view");
            browser_view.reject();
        } else {
            ++failures;
        }
    }
    // The demo game, read once for the pictures below.
    std::optional<analysis::Measurement> demo_game;
    try {
        demo_game = analysis::read_arena_log_file(analysis::demo_log_candidates().front(),
                                                  analysis::ANALYSIS_ENGINE_RATING);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "screenshots: %s\n", e.what());
        failures += 2;
    }
    if (demo_game) {
        // The demo game up close at White's eleventh move.
        try {
            const analysis::Measurement& demo = *demo_game;
            analysis::GameView view;
            view.resize(1600, 900);
            view.show();
            view.set_measurement(demo);
            view.go_to_ply(21);
            save(view, "game_view");
        } catch (const std::exception& e) {
            std::fprintf(stderr, "screenshots: %s\n", e.what());
            ++failures;
        }
    }
    if (demo_game) {
        // The demo game stored twice, as a one-line and an eight-line run: its
        // moves table, its players and the two runs compared.
        try {
            analysis::Measurement demo = *demo_game;
            const QString db_path = scratch.filePath("views.db");
            analysis::AnalysisDatabase db(db_path);
            demo.engine_multipv = 1;
            const analysis::GameId id = db.insert_measurement(demo);
            demo.engine_multipv = 8;
            demo.white_measurement.gsr_overall += 22.5;
            db.insert_measurement(demo);
            db.close();
            analysis::MovesView moves(db_path, id);
            if (moves.load()) {
                moves.setWindowState(Qt::WindowNoState);
                moves.resize(1200, 700);
                moves.show();
                save(moves, "moves_view");
            }
            analysis::PlayerView players(db_path);
            players.setWindowState(Qt::WindowNoState);
            players.resize(1100, 760);
            players.show();
            if (players.player_list()->count() > 0) players.player_list()->item(0)->setSelected(true);
            save(players, "player_view");
            analysis::CompareView compare(db_path);
            compare.setWindowState(Qt::WindowNoState);
            compare.resize(800, 560);
            compare.show();
            save(compare, "compare_view");
        } catch (const std::exception& e) {
            std::fprintf(stderr, "screenshots: %s\n", e.what());
            ++failures;
        }
    }
    {
        // The analyse dialog's three set-ups: a free run on a PGN file, one
        // stored game, and a batch of stored games.
        const QString demo_pgn =
            QDir(paths::resource_dir()).filePath("chess_gui/analysis/fixtures/Fischer_Larsen_Portoroz_1958.pgn");
        const QString engine_path = engine.isEmpty() ? paths::app_dir() + "/marovant" : engine;
        const QString db_path = scratch.filePath("analyse.db");
        const QString batch_pgn = scratch.filePath("batch.pgn");
        QFile batch_file(batch_pgn);
        if (batch_file.open(QIODevice::WriteOnly))
            batch_file.write("[White \"Alpha\"]\n[Black \"Beta\"]\n\n1. e4 e5 2. Nf3 Nc6 *\n\n"
                             "[White \"Gamma\"]\n[Black \"Delta\"]\n\n1. d4 d5 2. c4 e6 *\n");
        batch_file.close();
        std::vector<analysis::GameId> ids;
        try {
            analysis::AnalysisDatabase db(db_path);
            for (const QString& pgn : {demo_pgn, batch_pgn})
                for (analysis::GameId id : db.import_pgn_file(pgn).new_ids) ids.push_back(id);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "screenshots: %s\n", e.what());
        }
        auto picture = [&](analysis::AnalyzeDialog& dialog, const QString& name) {
            dialog.showNormal();
            dialog.layout()->activate();  // the wrapped notes take their height from the width
            dialog.resize(640, dialog.layout()->totalHeightForWidth(640));
            save(dialog, name);
            dialog.reject();
        };
        {
            analysis::AnalyzeDialog free_run(engine_path);
            free_run.pgn_path->setText(demo_pgn);
            free_run.pgn_radio->setChecked(true);
            picture(free_run, "analyze_dialog");
        }
        if (ids.size() == 3) {
            analysis::AnalyzeDialog stored(engine_path, nullptr, db_path, ids[0]);
            if (stored.load())
                picture(stored, "analyze_dialog_stored_game");
            else
                ++failures;
            analysis::AnalyzeDialog batch(engine_path, nullptr, db_path, std::nullopt,
                                          QList<analysis::GameId>(ids.begin(), ids.end()));
            picture(batch, "analyze_dialog_batch");
        } else {
            ++failures;
        }
    }
    // The rating test on the shipped data: one school taken to its result,
    // the next left in progress, then the picker.
    try {
        const nlohmann::ordered_json data = training::load_schools();
        const std::vector<training::SchoolSummary> schools = training::school_list(data);
        auto answer = [](RatingTestSession& s, const std::string& san) {
            const auto move = s.session().board().parse_san(san);
            s.answer_move(move ? *move : s.session().board().legal_moves().front());
        };
        auto historical = [](const RatingTestSession& s) { return s.session().ply_spec()->value("historical_san", ""); };
        if (schools.size() >= 2) {
            RatingTestSession first(data, QString::fromStdString(schools[0].slug));
            first.show();
            while (!first.session().finished() && first.session().side_to_move() != "Black") {
                answer(first, historical(first));
                first.next_position();
            }
            if (!first.session().finished()) {
                // The table's second-best move, so the feedback names the best one.
                const nlohmann::ordered_json& table = first.session().ply_spec()->at("scores_normalised");
                answer(first, table.size() > 1 ? std::next(table.begin()).key() : historical(first));
                save(first, "rating_feedback_black");
            }
            while (!first.session().finished()) {
                answer(first, historical(first));
                first.next_position();
            }
            save(first, "rating_result");
            first.accept();

            RatingTestSession second(data, QString::fromStdString(schools[1].slug));
            answer(second, historical(second));
            second.accept();
        }
        RatingTestSchools picker;
        picker.show();
        save(picker, "rating_picker");
        picker.accept();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "screenshots: rating test: %s\n", e.what());
        ++failures;
    }
    {
        // Engine matches and tournaments: the main window's Match panel fed a
        // standing (game 2 of a two-game match; the last pairing of a
        // three-engine round robin), the two set-ups as a user leaves them
        // before starting, and the notice of the saved games.
        const QString own = engine.isEmpty() ? paths::app_dir() + "/marovant" : engine;
        const QString marovant = QStringLiteral("Marovant (PeSTO)"), stockfish = QStringLiteral("Stockfish (PeSTO)");
        const QList<MatchResultRow> played = {{1, QStringLiteral("1/2"), marovant, stockfish, 118}};
        Crosstable table;
        for (const char* name : {"marovant (PeSTO)", "marovant (Linear)", "stockfish (PeSTO)"})
            table.participants.append(TournamentParticipant(own, QStringLiteral("PeSTO"), QString::fromUtf8(name)));
        // Two pairings played: stockfish beat both marovant styles 1.5 and 2, the third is under way.
        table.scores = {{std::nullopt, std::nullopt, 0.5}, {std::nullopt, std::nullopt, 0.0}, {1.5, 2.0, std::nullopt}};
        table.totals = {0.5, 0.0, 3.5};
        auto main_window = [&](MainWindow& window) {
            window.showNormal();
            window.resize(1120, 760);
            window.controller->load_opening_line({"d2d4", "g8f6", "c2c4", "e7e6", "g1f3", "d7d5", "b1c3", "c7c5"});
            window.engine2_panel->show();
            window.match_panel->show();
            // A split that shows the whole table, the same on every run.
            window.main_splitter->setSizes({760, 360});
            window.right_splitter->setSizes({150, 0, 110, 110, 260});
        };
        for (const char* scheme : {"dark", "light"}) {  // light last: the dialogs after it are drawn in it
            layout_prefs::set_theme(scheme);
            MainWindow window(engine);
            main_window(window);
            if (QString(scheme) == "light") {
                window.on_engine_names(stockfish, marovant);
                window.match_table->update_results(played, marovant, stockfish, 0.5, 0.5, 2, 2, true);
                save(window, "match_score_table");
            }
            window.on_engine_names(QStringLiteral("marovant (Linear)"), QStringLiteral("stockfish (PeSTO)"));
            window.match_table->setHtml(match_panel::crosstable_html(table, 2, 2, 3, true, window.match_table->font_size()));
            save(window, QStringLiteral("crosstable_%1").arg(scheme));
            window.close();
        }
        const QString other = QStringLiteral("/usr/games/stockfish");
        EngineMatchDialog match(own);
        match.engine2.path.edit->setText(other);
        match.games_spin->setValue(2);
        match.show();
        save(match, "engine_match_dialog");
        match.reject();

        TournamentDialog tournament(own);
        tournament.show();
        for (const auto& [path, style] : {std::pair{own, 0}, std::pair{own, 1}, std::pair{other, 0}}) {
            tournament.path_edit->setText(path);
            tournament.style_combo->setCurrentIndex(style);
            tournament.add_button->click();
        }
        tournament.path_edit->setText(own);
        save(tournament, "tournament_dialog");
        tournament.reject();

        layout_prefs::set_theme("light");
        // The folder a user with home /home/user has, so the picture is the same on every run.
        QProcessEnvironment user;
        user.insert("HOME", "/home/user");
        const QString file = QDir(paths::data_dir_for(user)).filePath("matches/match_20261216_052412.pgn");
        const match_panel::Notice saved = match_panel::games_saved_notice(false, 2, file);
        const std::unique_ptr<QMessageBox> box = make_choice_box(nullptr, saved.title, saved.text, saved.buttons,
                                                                 saved.default_button, saved.escape_button);
        box->show();
        save(*box, "match_games_saved");
        box->reject();
    }
    return failures ? 1 : 0;
}
