// The one top-level window: board, clocks, notation and side panels, menus,
// toolbar and status bar around the game controller.
//
// The class is implemented in several files, one per concern:
//   main_window.cpp         construction, layout, menus, toolbar, schemes,
//                           locks, languages, move navigation, closing
//   main_window_output.cpp  reactions to the controller: board, clocks,
//                           game over, engine output and analysis display
//   main_window_actions.cpp game, file, engine and training actions
//   main_window_exchange.cpp games from outside and back: paste, copy, drops,
//                           the board's menu and the recent files
//   main_window_match.cpp   engine matches and tournaments: their set-up, the
//                           Match panel, the engine captions, the saved games
//   main_window_setup.cpp   position set-up and the opening reference
//   main_window_help.cpp    the Help menu
//   main_window_analysis.cpp the Analysis menu: analysing games and managing
//                           analysis databases
//   main_window_database.cpp the database browser and what it asks for
//   main_window_training.cpp the Training menu's tactics training and rating test
//   main_window_views.cpp   the windows on analysed games: a game's moves, the
//                           players, the two MultiPV modes compared
#pragma once

#include "chess_gui/game_records.h"
#include "chesslib/board.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QSpinBox>
#include <QSplitter>
#include <QStringList>
#include <QTextBrowser>
#include <QPlainTextEdit>
#include <QToolBar>

#include <cstdint>
#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <string>
#include <set>

class BoardWidget;
class QDialog;
class QDragEnterEvent;
class QDropEvent;
class QMenu;
class BookWidget;
class ClockWidget;
class DesktopShell;
class GameController;
class MatchTableWidget;
class MoveListWidget;
class PanelHeader;
class UiPrompts;

namespace chess {
class GameNode;
}
namespace pasted_text {
struct Reading;
}
namespace analysis {
struct Measurement;
class DatabaseView;
enum class MissingFile;
}

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(const QString& engine_path = QString(), QWidget* parent = nullptr);
    ~MainWindow() override;

    // Message boxes, file choosers and the desktop go through these, so tests
    // can answer them; by default they are Qt's own.
    void set_prompts(UiPrompts* prompts);
    UiPrompts& prompts() const;
    void set_desktop(DesktopShell* shell);
    DesktopShell& desktop() const;

    // ---- fields (the window owns them; Qt parenting frees the widgets) ----
    QString engine_path;
    GameController* controller = nullptr;
    BoardWidget* board_widget = nullptr;
    ClockWidget* white_clock = nullptr;
    ClockWidget* black_clock = nullptr;
    MoveListWidget* move_list = nullptr;
    QTextBrowser* engine_info_box = nullptr;
    QPlainTextEdit* engine2_info_box = nullptr;
    BookWidget* book_widget = nullptr;
    MatchTableWidget* match_table = nullptr;

    QWidget* notation_panel = nullptr;
    QWidget* book_panel = nullptr;
    QWidget* engine1_panel = nullptr;
    QWidget* engine2_panel = nullptr;
    QWidget* match_panel = nullptr;
    PanelHeader* notation_header = nullptr;
    PanelHeader* book_header = nullptr;
    PanelHeader* engine1_header = nullptr;
    PanelHeader* engine2_header = nullptr;
    PanelHeader* match_header = nullptr;

    QWidget* analysis_controls = nullptr;
    QSpinBox* multipv_spin = nullptr;
    QSplitter* main_splitter = nullptr;
    QSplitter* right_splitter = nullptr;
    QWidget* board_container = nullptr;
    int engine1_font_pt = 9;
    int engine2_font_pt = 9;

    QLabel* move_label = nullptr;
    QLabel* eval_label = nullptr;
    QLabel* nodes_label = nullptr;
    QLabel* nps_label = nullptr;

    // Actions changed after construction.
    QMap<QString, QAction*> actions;          // by translation key or English label
    QMap<QString, QAction*> scheme_actions;   // by scheme key
    QAction* dark_mode_action = nullptr;
    QAction* global_lock_action = nullptr;
    QAction* screen_lock_action = nullptr;
    QAction* figurine_action = nullptr;
    QAction* prev_game_action = nullptr;      // File menu
    QAction* next_game_action = nullptr;
    QAction* pick_game_action = nullptr;
    QMenu* recent_menu = nullptr;              // File → Recent files
    QAction* paste_action = nullptr;           // Edit menu and the board's menu
    QAction* copy_game_action = nullptr;
    QAction* copy_position_action = nullptr;
    QAction* prev_game_button = nullptr;      // toolbar
    QAction* game_counter_button = nullptr;
    QAction* next_game_button = nullptr;
    QAction* game_nav_separator = nullptr;
    QAction* pause_button = nullptr;
    QAction* analyse_button = nullptr;
    QAction* book_button = nullptr;
    QAction* book_menu_action = nullptr;
    QAction* stop_button = nullptr;
    QAction* analyse_menu_action = nullptr;
    QToolBar* toolbar = nullptr;
    QToolBar* game_toolbar = nullptr;  // the second row: the open file's games, board and game controls

    // Analysis display state.
    std::map<int, EngineInfo> _analysis_pvs;
    QStringList _analysis_strings;

    // ---- scheme, locks, language, navigation ----
    void switch_scheme(const QString& key);
    void apply_scheme();
    void apply_layout_lock();
    void retranslate();
    void set_board_background(const QString& colour);
    void navigate_to_ply(int ply);
    void navigate_step(int step);
    void on_node_clicked(chess::GameNode* node);

    // ---- reactions to the controller (main_window_output.cpp) ----
    void on_board_updated();
    void on_game_over(const QString& message);
    // An engine failed: its panel and the status bar say so, and one message box.
    void on_engine_failed(const QString& text);
    void on_engine_info(const EngineInfo& info);
    void on_engine2_info(const EngineInfo& info);
    void on_clock_updated();
    void on_status_message(const QString& text);
    void on_analysis_anchor(const QString& link);
    void redraw_analysis();

    // ---- game, file and engine actions (main_window_actions.cpp) ----
    void on_new_game();
    void on_pause();
    void on_open_pgn();
    void on_prev_game();
    void on_next_game();
    void on_pick_game();
    void on_save_pgn();
    // What Save PGN proposes: the file the game was read from, else a name from its tags.
    QString save_pgn_proposal() const;
    // Opens a chosen PGN file (Open PGN's answer, a drop, a recent file): one game
    // loads, several open the game picker first.
    void open_pgn_file(const QString& path);
    void on_play_from_here();
    void on_takeback();
    void on_resign();
    void on_continue_game();
    void on_toggle_analysis();
    void on_toggle_book();
    void on_book_move(const QString& uci);
    void on_stop_match();
    void on_select_engine();
    void on_registered_engines();
    void on_notation_ply_clicked(int ply);
    void on_flat_annotation(int ply, const QString& comment, const std::set<int>& nags);
    void on_tree_annotation(chess::GameNode* node);
    void update_game_navigation();
    // While a game, a match or a tournament is played: true after telling the user,
    // under `title`, to end it first.
    bool refused_during_play(const QString& title);
    // Nothing of an earlier game's or position's engine output stays: "ready" and empty labels.
    void reset_engine_display();
    // The status bar's evaluation, nodes and speed back to "--".
    void reset_engine_figures();
    // After a game of the open file was loaded: the engine display and the navigation.
    void after_game_loaded();

    // ---- games from outside and back (main_window_exchange.cpp) ----
    void on_paste();
    void on_copy_game();
    void on_copy_position();
    // A pasted or dropped text, as Open PGN reads a file: its games load (several through
    // the picker), a FEN is set up as the set-up dialog sets it; text that holds neither
    // changes nothing, which the box under `title` says of `source` ("The clipboard").
    void take_text(const QString& text, const QString& title, const QString& source);
    void set_up_fen(const pasted_text::Reading& reading, const QString& title);
    // One game of `games` loaded by `load`: several open the picker, headed `source_name`,
    // first; a game that does not load is `failure` in a box under `title`.
    void load_picked_game(const QList<PgnIndexEntry>& games, const QString& source_name, const QString& title,
                          const QString& failure, const std::function<bool(int)>& load);
    // The board's menu (paste and the copies) at a global position.
    void show_board_menu(const QPoint& at);
    // A file opened or saved goes to the front of the recent files.
    void remember_pgn_file(const QString& path);
    void rebuild_recent_menu();
    // A recent file: opened as Open PGN opens it; one that is gone is named and taken off the list.
    void open_recent_file(const QString& path);

    // ---- engine matches and tournaments (main_window_match.cpp) ----
    void on_engine_match();
    void on_tournament();
    // What the two handlers do with their dialog's settings.
    void run_engine_match(const MatchSettings& settings);
    void run_tournament(const TournamentSettings& settings);
    // The Match panel and Stop after the match state changed; a redraw (zoom,
    // colour scheme) draws again but leaves a hidden panel hidden.
    void on_match_updated();
    void on_match_redraw();
    void on_engine_names(const QString& white, const QString& black);
    void on_match_pgn_saved(const QString& path);
    // ---- training (main_window_training.cpp) ----
    void on_tactics_training();
    void on_rating_test();
    // Runs a training window made by `make` behind the dimming sheet; a window
    // that cannot be made (its store does not open) is a warning under `title`.
    void run_training_dialog(const QString& title, const std::function<std::unique_ptr<QDialog>()>& make);

    // ---- position set-up and opening reference (main_window_setup.cpp) ----
    void on_setup_position();
    // The set-up dialog's result onto the controller's board.
    void apply_position_setup(const QString& fen);
    void on_opening_reference();

    // ---- analysis and database actions (main_window_analysis.cpp) ----
    void on_analyze_game();
    // Stores a freshly analysed game in the current database and shows it.
    void on_analysed_game_ready(const analysis::Measurement& m, const std::optional<std::string>& start_fen);
    void on_import_pgn_to_database();
    void on_open_database();
    void on_new_database();
    void on_rename_database();
    void on_merge_database();
    void on_find_duplicates();
    void on_set_main_database();
    void on_clear_main_database();
    void on_rebuild_position_index();
    void on_view_demo();
    // The engine the analyse dialog starts with: the play engine, else the
    // built engine beside the program.
    QString analyse_dialog_engine() const;
    // Shows a measurement in a window of its own, bound to its stored game when
    // an id is given. Modal windows are run; the others are kept in
    // open_game_views while they live.
    void open_game_view(const analysis::Measurement& m, std::optional<std::int64_t> db_game_id,
                        const QString& title_suffix = QString(), QWidget* parent = nullptr, bool modal = false);
    QList<QPointer<QDialog>> open_game_views;
    // A game view's "Analyse position": that position analysed on the main board.
    void on_analyse_position_from_view(const QString& fen, QWidget* view_window);

    // ---- the windows on analysed games (main_window_views.cpp) ----
    // The moves table of a stored game of the current database, over `parent`
    // (the main window without one); nothing opens for a game without moves.
    void show_game_moves(std::int64_t game_id, QWidget* parent = nullptr);
    void on_players();
    void on_compare_modes();
    // A browser of the current database listing one player's games.
    void browse_player_games(const QString& name);
    static constexpr const char* DEMO_ENTRY = "View demo (Fischer vs Larsen, 1958)";

    // ---- the database browser (main_window_database.cpp) ----
    // How the current database opens when its file is missing: the program's
    // own database is made on first use, any other one is gone and is not
    // made again.
    static analysis::MissingFile current_database_missing_rule();
    // The windows on the current database never make its file again. The
    // program's own database, though, is made here on first use; false (after
    // a box) when that fails.
    bool make_default_database_if_missing();
    void on_browse_database();
    void on_browse_pgn_file();
    // Runs a browser modally, its requests connected to the handlers below.
    void run_database_view(analysis::DatabaseView& view);
    // A stored game's view: modal over the browser that asked, else beside the window.
    void on_open_stored_game(std::int64_t id, QWidget* browser);
    void on_analyze_stored_game(std::int64_t id, analysis::DatabaseView* browser);
    void on_analyze_stored_games(const QList<std::int64_t>& ids, analysis::DatabaseView* browser);

    // ---- help (main_window_help.cpp) ----
    void on_open_manual();
    void on_quick_reference();
    void on_about_pst();
    void on_about();

    // ---- play display and game actions (main_window_output.cpp, main_window_actions.cpp) ----
    // Runs a modal dialog of this window and returns its result; tests replace it
    // to fill in and close the dialog.
    std::function<int(QDialog&)> run_dialog;
    int run_modal_dialog(QDialog& dialog);
    void show_play_info(QWidget* box, const EngineInfo& info, bool ready_counts_as_empty);
    void show_analysis_info(const EngineInfo& info);
    chess::Board analysed_position() const;
    void play_analysis_line(const QStringList& uci_moves);
    void update_board_input();
    // Ends a running match or tournament before something else is played.
    void end_match_state();
    void start_analysis_display();
    // ---- end of play display and game actions ----

    // Shows `text` in the engine 1 box (the ready and analysis notices).
    void show_engine1_notice(const QString& text);
    // The engine box style for the current scheme.
    QString engine_box_style(int font_pt) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    // A dropped file opens as Open PGN opens it, a dropped text as a paste.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void build_widgets();
    void build_menus();
    void build_toolbar();
    void build_status_bar();
    void connect_signals();
    void connect_match_signals();
    void refresh_match_panel(bool may_show);
    void save_games_copy(const QString& path, const QString& kind);
    void show_games_folder(const QString& path);
    void build_layout();
    QWidget* make_panel(const QString& caption, QWidget* body, PanelHeader** header,
                        std::function<void()> zoom_out, std::function<void()> zoom_in,
                        QWidget* extra = nullptr);
    QAction* add_action(QMenu* menu, const QString& key, const QString& english, const QKeySequence& shortcut,
                        void (MainWindow::*handler)());
    // An entry of an exclusive-choice submenu (one checked entry per menu).
    QAction* add_choice(QMenu* menu, const QString& text, bool checked, std::function<void()> handler);
    void zoom_engine_box(int panel, int delta);
    QString toolbar_style() const;
    void fit_pause_button();
    // Pause reads Resume exactly while the game is paused.
    void show_pause_state();
    // Makes `panel` of the right-hand column at least `height` tall, taking the room
    // from the other panels shown.
    void give_panel_height(QWidget* panel, int height);
    QString splitter_style() const;

    QMenu* menu_file_ = nullptr;
    QMenu* menu_edit_ = nullptr;
    QMenu* menu_game_ = nullptr;
    QMenu* menu_view_ = nullptr;
    QMenu* menu_engine_ = nullptr;
    QMenu* menu_help_ = nullptr;
    QMenu* menu_board_colors_ = nullptr;
    QMenu* menu_piece_set_ = nullptr;
    QMenu* menu_board_background_ = nullptr;
    QMenu* menu_language_ = nullptr;
    QList<QLabel*> status_separators_;
    QLabel* brand_status_label_ = nullptr;
    UiPrompts* prompts_ = nullptr;
    DesktopShell* desktop_ = nullptr;
};
