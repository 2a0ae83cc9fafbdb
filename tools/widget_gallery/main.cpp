// widget_gallery OUT_DIR
//
// Writes, for a person to look at:
//   panels_<scheme>.png  the board, notation (flat and tree), clocks, match
//                        table, book panel and caption bars in one colour scheme;
//   boards.png           the board in every piece set (rows) and board colour
//                        set (columns);
//   annotation_editor.png, promotion.png  the two dialogs;
//   database_view_<scheme>.png  the database browser with a previewed game;
//   game_view_<scheme>.png  the demo game up close, a line explored from ply 21.
// Settings and databases go to a scratch folder, never the user's own.
#include "chess_gui/analysis/database.h"
#include "chess_gui/analysis/dialogs/database_model.h"
#include "chess_gui/analysis/dialogs/database_preview.h"
#include "chess_gui/analysis/arena_log_importer.h"
#include "chess_gui/analysis/demo_log.h"
#include "chess_gui/analysis/dialogs/analyze_dialog.h"
#include "chess_gui/analysis/dialogs/database_view.h"
#include "chess_gui/analysis/dialogs/game_view.h"
#include "chess_gui/app_style.h"
#include "chess_gui/board_widget.h"
#include "chess_gui/book_widget.h"
#include "chess_gui/clock_widget.h"
#include "chess_gui/dialogs/annotation_editor_dialog.h"
#include "chess_gui/match_table_widget.h"
#include "chess_gui/move_list_widget.h"
#include "chess_gui/panel_header.h"
#include "chess_gui/paths.h"
#include "chess_gui/theme.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// Replays the SAN moves in order from a fresh chess::Board, so each move must be legal in the
// position left by the ones before it.
chess::Board after(std::initializer_list<const char*> sans) {
    chess::Board b;
    for (const char* san : sans) b.push_san(san);
    return b;
}

// Thirteen plies shared by the sample board and both notation panels, so every panel shows the
// same game and ply 13 (Qf3+) is the final position.
const std::initializer_list<const char*> kGame = {"e4", "e5", "Nf3", "Nc6", "Bc4", "Nf6", "Ng5", "d5",
                                                  "exd5", "Nxd5", "Nxf7", "Kxf7", "Qf3+"};

// Shows the position after all of kGame, highlights the move returned by peek as the last move,
// and adds coloured square marks and arrows. Resizing to sizeHint gives the widget a size before
// any layout places it.
BoardWidget* sample_board(QWidget* parent) {
    auto* board = new BoardWidget(parent);
    chess::Board b = after(kGame);
    board->set_board(b);
    board->set_last_move(b.peek());
    board->set_annotations({{"d5", "G"}, {"f7", "R"}, {"c4", "Y"}, {"e8", "B"}},
                           {{"f3", "f7", "G"}, {"c4", "d5", "R"}, {"d8", "h4", "Y"}, {"e1", "g1", "B"}});
    board->resize(board->sizeHint());
    return board;
}

MoveListWidget* flat_notation(QWidget* parent) {
    auto* list = new MoveListWidget(parent);
    chess::Board b;
    int ply = 0;
    // The ply counter is incremented before use, so the first move is ply 1. Even plies get an
    // eval: ply 2 gives "(+0.2/12)" and ply 12 gives "(+0.12/12)". Ply 7 (Ng5) gets a comment with
    // markup-like characters, and plies 11 and 12 get NAG sets.
    for (const char* san : kGame) {
        ++ply;
        const QString eval = ply % 2 == 0 ? QStringLiteral("(+0.%1/12)").arg(ply) : QString();
        const QString comment = ply == 7 ? QStringLiteral("The Fried Liver <sharp> & risky") : QString();
        list->add_move(san, eval, comment, ply == 11 ? NagSet{3} : ply == 12 ? NagSet{6, 146} : NagSet{});
        b.push_san(san);
    }
    list->set_game_header("Morphy vs Amateur | New Orleans | 1-0");
    list->set_opening("C57", "Two Knights Defence, Fried Liver Attack");
    // Ply 9 is exd5, so the highlight sits partway through the list rather than on the last move.
    list->set_current_ply(9);
    return list;
}

// Builds a chess::Game tree from the root. Each move is added as a variation of the current node,
// and the new node becomes the current one.
MoveListWidget* tree_notation(QWidget* parent) {
    auto game = std::make_shared<chess::Game>();
    chess::GameNode* node = game.get();
    chess::GameNode* current = nullptr;
    int ply = 0;
    for (const char* san : kGame) {
        node = node->add_variation(*node->board().parse_san(san));
        // At ply 8 (d5), Na5 is hung from the same parent as a sibling alternative, followed by
        // Bb5+ and c6. The loop keeps going from the d5 node, so the main line continues past the
        // side line.
        if (++ply == 8) {
            node->comment = "The main line";
            chess::GameNode* alt = node->parent()->add_variation(*node->parent()->board().parse_san("Na5"));
            alt->comment = "Also good";
            alt->nags = {5};
            chess::GameNode* next = alt->add_variation(*alt->board().parse_san("Bb5+"));
            next->add_variation(*next->board().parse_san("c6"));
        }
        // Ply 10 is Nxd5. That node becomes the current node shown in the widget.
        if (ply == 10) current = node;
    }
    auto* list = new MoveListWidget(parent);
    list->set_game(game);
    list->set_current_node(current);
    return list;
}

// The left column holds the board under a header whose two callbacks zoom it, plus a row with the
// two clocks, where only White is marked active. The stretch pushes these widgets to the top.
QWidget* panels(QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* row = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    auto* board = sample_board(page);
    left->addWidget(new PanelHeader("Board", [board] { board->zoom_in(); }, [board] { board->zoom_out(); }, page));
    left->addWidget(board);
    auto* white = new ClockWidget("White", page);
    white->set_time(323400);
    white->set_active(true);
    auto* black = new ClockWidget("Black", page);
    black->set_time(25300);
    auto* clocks = new QHBoxLayout;
    clocks->addWidget(white);
    clocks->addWidget(black);
    left->addLayout(clocks);
    left->addStretch();
    row->addLayout(left);

    auto* right = new QVBoxLayout;
    // Headers with empty callbacks are plain caption bars without zoom actions.
    right->addWidget(new PanelHeader("Notation", {}, {}, page));
    right->addWidget(flat_notation(page));
    right->addWidget(new PanelHeader("Game tree", {}, {}, page));
    right->addWidget(tree_notation(page));
    right->addWidget(new PanelHeader("Book", {}, {}, page));
    // The shipped book and opening reference, as staged beside the program.
    auto* book = new BookWidget(page);
    book->update_position(after({"e4", "e5"}));
    right->addWidget(book);
    right->addWidget(new PanelHeader("Match", {}, {}, page));
    auto* table = new MatchTableWidget(page);
    table->update_results({{1, "1-0", "Marovant", "Peer <2>", 61}, {2, "1/2", "Peer <2>", "Marovant", 114},
                           {3, "0-1", "Marovant", "Peer <2>", 88}},
                          "Marovant", "Peer <2>", 1.5, 1.5, 4, 6, true);
    right->addWidget(table);
    // A stretch factor of 1 gives the right column all the extra width of the fixed-size page.
    row->addLayout(right, 1);
    page->resize(1150, 1100);
    return page;
}

// Lays out one grid row per piece set and one column per board colour set. Each board is shrunk by
// five zoom steps so the grid stays compact.
QWidget* boards(QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* grid = new QGridLayout(page);
    int r = 0;
    for (const auto& set : PIECE_SETS) {
        int c = 0;
        for (const auto& colours : BOARD_THEMES) {
            auto* board = sample_board(page);
            for (int i = 0; i < 5; ++i) board->zoom_out();
            board->set_piece_set(set.first);
            board->set_board_theme(colours.first);
            // The fifth colour column is drawn flipped, so the sheet also shows the board from
            // Black's side.
            if (c == 4) board->flip_board();
            grid->addWidget(board, r, c++);
        }
        // After the inner loop, c equals the number of board colour sets, so the label lands just
        // right of the row's last board.
        grid->addWidget(new QLabel(set.first, page), r++, c);
    }
    page->resize(page->sizeHint());
    return page;
}

// Shows the widget and processes pending events so layout and painting are done before grab
// renders it. Each result is printed, and the return value lets main combine all outcomes into its
// exit code.
bool save(QWidget* w, const QDir& out, const QString& name) {
    w->show();
    QApplication::processEvents();
    const bool ok = w->grab().save(out.filePath(name));
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(out.filePath(name)));
    return ok;
}

// A scratch database of the demo game and a few short ones.
QString browser_database(const QTemporaryDir& scratch) {
    const QString pgn = scratch.filePath("gallery.pgn");
    QFile file(pgn);
    if (file.open(QIODevice::WriteOnly))
        file.write("[Event \"Club\"]\n[White \"Alder, K.\"]\n[Black \"Birch, M.\"]\n[Date \"2021.03.14\"]\n"
                   "[ECO \"C50\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 {The Italian.} 1-0\n\n"
                   "[Event \"Club\"]\n[White \"Cedar, L.\"]\n[Black \"Alder, K.\"]\n[Date \"2022.??.??\"]\n"
                   "[ECO \"D06\"]\n[Result \"1/2-1/2\"]\n\n1. d4 d5 2. c4 1/2-1/2\n");
    // Closing flushes the PGN to disk before the database imports it.
    file.close();
    const QString db_path = scratch.filePath("gallery.db");
    analysis::AnalysisDatabase db(db_path);
    db.import_pgn_file(pgn);
    // Adds a fixture game from the resource directory to the two inline games. The database object
    // is destroyed on return, and only its path is handed back.
    db.import_pgn_file(QDir(paths::resource_dir()).filePath("chess_gui/analysis/fixtures/Fischer_Larsen_Portoroz_1958.pgn"));
    return db_path;
}

}  // namespace

int main(int argc, char** argv) {
    // The platform must be chosen before QApplication is constructed. A value already set in the
    // environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The argument count is checked after QApplication has removed the arguments it recognises. A
    // usage error exits with 2, and any failed save exits with 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: widget_gallery OUT_DIR\n");
        return 2;
    }
    register_font_substitutions();
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    bool ok = true;
    // For each scheme the theme is set first, then the palette and stylesheet are rebuilt so that
    // widgets created afterwards use it. Each page has no parent and is deleted after it is saved.
    for (const auto& scheme : theme::theme_names()) {
        theme::set_theme(scheme.first);
        app.setPalette(build_palette());
        app.setStyleSheet(build_stylesheet());
        QWidget* page = panels(nullptr);
        ok &= save(page, out, "panels_" + scheme.first + ".png");
        delete page;
    }
    // The board sheet and the two dialogs are rendered only in the light scheme.
    theme::set_theme("light");
    app.setPalette(build_palette());
    app.setStyleSheet(build_stylesheet());
    QWidget* all_boards = boards(nullptr);
    ok &= save(all_boards, out, "boards.png");
    delete all_boards;
    AnnotationEditorDialog editor("Nxf7", "A sacrifice that needs\naccurate play.", NagSet{3, 18});
    ok &= save(&editor, out, "annotation_editor.png");
    PromotionDialog promotion(chess::Color::White);
    ok &= save(&promotion, out, "promotion.png");

    // The resource directory is read first and then passed to set_test_root with the scratch path.
    // This redirects settings and databases into a temporary folder that QTemporaryDir removes
    // when it goes out of scope.
    const QString resources = paths::resource_dir();
    QTemporaryDir scratch;
    paths::set_test_root(scratch.path(), resources);
    const QString db_path = browser_database(scratch);
    for (const auto& scheme : theme::theme_names()) {
        theme::set_theme(scheme.first);
        app.setPalette(build_palette());
        app.setStyleSheet(build_stylesheet());
        analysis::DatabaseView view(db_path);
        view.setWindowState(Qt::WindowNoState);
        view.resize(1400, 860);
        view.show();
        view.table->selectRow(0);  // the demo game, newest first
        // Twelve clicks on the preview's forward button step the selected game forward, so the
        // preview shows a position inside the game rather than its start.
        for (int i = 0; i < 12; ++i) view.preview->forward_button->click();
        ok &= save(&view, out, "database_view_" + scheme.first + ".png");
        // Closes the view before the next scheme builds a new one.
        view.reject();
    }

    // The demo log is read once, and the same measurement is reused for every scheme.
    const analysis::Measurement demo = analysis::read_arena_log_file(
        analysis::demo_log_candidates().front(),
        analysis::ANALYSIS_ENGINE_RATING);
    for (const auto& scheme : theme::theme_names()) {
        theme::set_theme(scheme.first);
        app.setPalette(build_palette());
        app.setStyleSheet(build_stylesheet());
        analysis::GameView view;
        view.set_measurement(demo);
        view.resize(1500, 900);
        view.go_to_ply(21);
        const chess::Board& board = view.board_panel()->board->board;
        // Emitting move_made with the first legal move imitates a user move at ply 21, so the view
        // shows an explored line. This is skipped when the position has no legal moves.
        if (!board.legal_moves().empty()) emit view.board_panel()->board->move_made(board.legal_moves().front());
        ok &= save(&view, out, "game_view_" + scheme.first + ".png");
    }
    return ok ? 0 : 1;
}
