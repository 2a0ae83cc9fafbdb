// Construction of the main window (widgets, panels, menus, toolbar, status
// bar, connections, layout) and the window-wide switches: colour scheme,
// layout locks, language, board background, figurines, move navigation and
// closing.
#include "chess_gui/main_window.h"

#include "chess_gui/app_style.h"
#include "chess_gui/board_widget.h"
#include "chess_gui/book_widget.h"
#include "chess_gui/clock_widget.h"
#include "chess_gui/desktop_shell.h"
#include "chess_gui/game_controller.h"
#include "chess_gui/i18n.h"
#include "chess_gui/layout_prefs.h"
#include "chess_gui/match_table_widget.h"
#include "chess_gui/move_list_widget.h"
#include "chess_gui/panel_header.h"
#include "chess_gui/theme.h"
#include "chess_gui/ui_prompts.h"
#include "chess_gui/widget_utils.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The book panel's text area: the opening's name and several moves stay readable.
constexpr int kBookTextMinHeight = 120;
}  // namespace

namespace {

// Screen name of this window in the layout settings, so its keys read e.g. win/main/geometry and
// split/main/right.
const char* const SCREEN = "main";

// Fixed colours of the board-area background choices ("Default" is the light
// scheme's window colour whatever scheme is current).
const std::pair<const char*, const char*> BOARD_BACKGROUNDS[] = {
    {"Default", "#e8edf2"}, {"Black", "#1a1a1a"}, {"Blue", "#1e2d4a"}, {"Dark Green", "#1a2e1a"}, {"Brown", "#2e2218"}};

// Looks up a colour of the current scheme by key. apply_scheme rebuilds every style string with
// it, so the styles follow a scheme switch.
QString col(const char* key) { return theme::get(key); }

}  // namespace

// Builds the widgets first, then the menus, toolbar, status bar and connections that refer to
// them, and the layout last, which places the widgets into panels. The stored window and splitter
// sizes are restored only once the splitters exist. The scheme is applied at the end, so every
// widget made so far gets its colours.
MainWindow::MainWindow(const QString& path, QWidget* parent) : QMainWindow(parent), engine_path(path) {
    setWindowTitle("MAROVANT");
    setMinimumSize(800, 550);
    setAcceptDrops(true);
    // A first background from whichever scheme is current at this point. build_menus loads the
    // stored scheme later, and apply_scheme sets this again from it.
    setStyleSheet(QString("QMainWindow { background: %1; }").arg(col("bg")));

    controller = new GameController(this);
    // The engine path is given before any menu or board signal can start a game.
    controller->set_engine_path(engine_path);

    build_widgets();
    build_menus();
    build_toolbar();
    build_status_bar();
    connect_signals();
    build_layout();

    // Requests 1120 by 760, passed through fitting_window_size, as the fallback size; stored
    // geometry restored on the next line replaces it.
    resize(fitting_window_size(this, {1120, 760}));
    // true opens the window maximized unless a false flag was stored.
    layout_prefs::restore_window(SCREEN, this, true);
    layout_prefs::restore_splitter(SCREEN, "main", main_splitter);
    layout_prefs::restore_splitter(SCREEN, "right", right_splitter);
    // Applied after the restore, so the lock's handle width wins over whatever the restored
    // splitter states brought with them.
    apply_layout_lock();

    // The listener outlives no window: it holds a guarded pointer.
    QPointer<MainWindow> self(this);
    // Listeners cannot be removed, so after the window is destroyed this callback stays registered
    // and simply does nothing.
    i18n::on_language_change([self] {
        if (self)
            self->retranslate();
    });

    apply_scheme();
}

MainWindow::~MainWindow() = default;

void MainWindow::set_prompts(UiPrompts* prompts) { prompts_ = prompts; }

// With prompts_ null, the standard prompts are used instead.
UiPrompts& MainWindow::prompts() const { return prompts_ ? *prompts_ : standard_prompts(); }

void MainWindow::set_desktop(DesktopShell* shell) { desktop_ = shell; }

// With desktop_ null, the system desktop is used instead.
DesktopShell& MainWindow::desktop() const { return desktop_ ? *desktop_ : system_desktop(); }

// The engine boxes' stylesheet for a given point size in the current colours. Its font-size
// overrides the 9 pt font set in build_widgets, so zooming works by calling this again.
QString MainWindow::engine_box_style(int font_pt) const {
    return QString("background: %1; color: %2; padding: 6px 8px; border: 1px solid %3; border-radius: 4px; "
                   "font-family: Consolas; font-size: %4pt;")
        .arg(col("panel_bg"), col("green"), col("border"))
        .arg(font_pt);
}

void MainWindow::build_widgets() {
    board_widget = new BoardWidget(this);
    white_clock = new ClockWidget("White", this);
    black_clock = new ClockWidget("Black", this);
    move_list = new MoveListWidget(this);

    engine_info_box = new QTextBrowser(this);
    engine_info_box->setReadOnly(true);
    // The browser follows no link itself; a click arrives as anchorClicked and goes to
    // on_analysis_anchor (see connect_signals).
    engine_info_box->setOpenLinks(false);
    engine_info_box->setOpenExternalLinks(false);
    engine_info_box->setMinimumHeight(60);
    // Starts with the translated "ready" text; retranslate writes it again after a language
    // switch.
    engine_info_box->setPlainText(i18n::tr("ready"));

    engine2_info_box = new QPlainTextEdit(this);
    engine2_info_box->setReadOnly(true);
    engine2_info_box->setMinimumHeight(60);

    // Consolas with a monospace style hint, so columns of analysis output line up even where
    // Consolas is missing.
    for (QWidget* box : {static_cast<QWidget*>(engine_info_box), static_cast<QWidget*>(engine2_info_box)}) {
        QFont font("Consolas", 9);
        font.setStyleHint(QFont::Monospace);
        box->setFont(font);
    }

    book_widget = new BookWidget(this);
    match_table = new MatchTableWidget(this);
    // Ctrl+C is Copy game, but text selected in these boxes is what the user means to copy.
    for (QWidget* box : {static_cast<QWidget*>(engine_info_box), static_cast<QWidget*>(engine2_info_box),
                         static_cast<QWidget*>(move_list)})
        copy_selection_first(box);
}

// Creates a menu action labelled by its translation key, or by the English text when the key is
// empty. The action is filed in actions under that key or English text, and retranslate and the
// tooltip set-up later look it up there. Without a handler the action starts disabled.
QAction* MainWindow::add_action(QMenu* menu, const QString& key, const QString& english,
                                const QKeySequence& shortcut, void (MainWindow::*handler)()) {
    auto* action = new QAction(key.isEmpty() ? english : i18n::tr(key), this);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    if (handler)
        connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    else
        action->setEnabled(false);  // the caller connects and enables it itself
    menu->addAction(action);
    // A key used twice replaces the earlier entry in actions, while the earlier QAction stays in
    // its menu.
    actions.insert(key.isEmpty() ? english : key, action);
    return action;
}

// Adds a checkable entry to the menu's single QActionGroup, created the first time and found again
// with findChild. This makes all choices of one menu exclusive.
QAction* MainWindow::add_choice(QMenu* menu, const QString& text, bool checked, std::function<void()> handler) {
    auto* group = menu->findChild<QActionGroup*>();
    if (!group)
        group = new QActionGroup(menu);
    QAction* a = menu->addAction(text);
    a->setCheckable(true);
    a->setChecked(checked);
    group->addAction(a);
    // Connected to triggered, so only a user's choice runs the handler; setChecked calls elsewhere
    // do not.
    connect(a, &QAction::triggered, this, std::move(handler));
    return a;
}

void MainWindow::build_menus() {
    // The stored scheme and figurine setting are put in force before the menus below read them for
    // their check marks.
    theme::set_theme(layout_prefs::get_theme());
    set_figurines(layout_prefs::get_figurines());

    QMenuBar* bar = menuBar();

    // File
    menu_file_ = bar->addMenu(i18n::tr("menu_file"));
    add_action(menu_file_, "new_game", "New Game...", QKeySequence("Ctrl+N"), &MainWindow::on_new_game);
    menu_file_->addSeparator();
    add_action(menu_file_, "open_pgn", "Open PGN...", QKeySequence("Ctrl+O"), &MainWindow::on_open_pgn);
    // A literal title, so this submenu is not retranslated.
    recent_menu = menu_file_->addMenu(QStringLiteral("Recent files"));
    rebuild_recent_menu();
    prev_game_action = add_action(menu_file_, "", "Previous game in PGN", QKeySequence("Ctrl+PgUp"),
                                  &MainWindow::on_prev_game);
    next_game_action = add_action(menu_file_, "", "Next game in PGN", QKeySequence("Ctrl+PgDown"),
                                  &MainWindow::on_next_game);
    pick_game_action = add_action(menu_file_, "", "Select game from PGN...", QKeySequence("Ctrl+G"),
                                  &MainWindow::on_pick_game);
    // Each of these has a handler and would be enabled by add_action, so they are disabled here
    // explicitly.
    for (QAction* a : {prev_game_action, next_game_action, pick_game_action})
        a->setEnabled(false);
    menu_file_->addSeparator();
    add_action(menu_file_, "save_pgn", "Save PGN...", QKeySequence("Ctrl+S"), &MainWindow::on_save_pgn);
    menu_file_->addSeparator();
    QAction* quit = add_action(menu_file_, "quit", "Quit", QKeySequence("Ctrl+Q"), nullptr);
    // add_action disables handler-less actions, so Quit is re-enabled before being connected.
    quit->setEnabled(true);
    // Routed through close, so closeEvent runs and stops the game and saves the layout.
    connect(quit, &QAction::triggered, this, &QWidget::close);

    // Edit. Ctrl+C stays a text box's own copy where it has a selection (see build_widgets).
    menu_edit_ = bar->addMenu(i18n::tr("menu_edit"));
    paste_action = add_action(menu_edit_, "", "Paste game or FEN", QKeySequence::Paste, &MainWindow::on_paste);
    menu_edit_->addSeparator();
    copy_game_action = add_action(menu_edit_, "", "Copy game (PGN)", QKeySequence::Copy, &MainWindow::on_copy_game);
    copy_position_action = add_action(menu_edit_, "", "Copy position (FEN)", QKeySequence("Ctrl+Shift+C"),
                                      &MainWindow::on_copy_position);

    // Game
    menu_game_ = bar->addMenu(i18n::tr("menu_game"));
    add_action(menu_game_, "setup_position", "Setup Position...", QKeySequence(), &MainWindow::on_setup_position);
    // One action serves both menus: two actions with one shortcut would make
    // the key ambiguous and neither would fire.
    QAction* flip = add_action(menu_game_, "flip_board", "Flip Board", QKeySequence("F"), nullptr);
    // Re-enabled for the same reason as Quit, since no handler was given.
    flip->setEnabled(true);
    connect(flip, &QAction::triggered, this, [this] { board_widget->flip_board(); });
    menu_game_->addSeparator();
    add_action(menu_game_, "play_from_here", "Play from here...", QKeySequence("Ctrl+P"),
               &MainWindow::on_play_from_here);
    analyse_menu_action =
        add_action(menu_game_, "analyse", "Analyse Position", QKeySequence("A"), &MainWindow::on_toggle_analysis);
    menu_game_->addSeparator();
    add_action(menu_game_, "resign", "Resign", QKeySequence(), &MainWindow::on_resign);
    add_action(menu_game_, "continue_game", "Continue Game (add time)", QKeySequence(),
               &MainWindow::on_continue_game);

    // View
    menu_view_ = bar->addMenu(i18n::tr("menu_view"));
    menu_board_colors_ = menu_view_->addMenu(i18n::tr("board_colors"));
    // The board's own tables give the entries, the first being the board's default.
    for (const auto& entry : BOARD_THEMES) {
        const QString name = entry.first;
        add_choice(menu_board_colors_, name, name == BOARD_THEMES.first().first,
                   [this, name] { board_widget->set_board_theme(name); });
    }
    menu_piece_set_ = menu_view_->addMenu(i18n::tr("piece_set"));
    for (const auto& entry : PIECE_SETS) {
        const QString name = entry.first;
        add_choice(menu_piece_set_, name, name == PIECE_SETS.first().first,
                   [this, name] { board_widget->set_piece_set(name); });
    }
    menu_board_background_ = menu_view_->addMenu(i18n::tr("board_background"));
    for (const auto& [name, colour] : BOARD_BACKGROUNDS) {
        const QString c = colour;
        add_choice(menu_board_background_, name, QString(name) == "Default", [this, c] { set_board_background(c); });
    }
    menu_view_->addSeparator();
    menu_language_ = menu_view_->addMenu(i18n::tr("language"));
    // Language names double as menu texts and as the values passed to set_language and compared
    // with get_language.
    for (const char* name : i18n::LANGUAGES) {
        const QString language = QString::fromUtf8(name);
        // set_language runs the registered listeners, which include this window's retranslate;
        // retranslate then moves the check mark.
        add_choice(menu_language_, language, language == i18n::get_language(),
                   [language] { i18n::set_language(language); });
    }
    menu_view_->addSeparator();
    menu_view_->addAction(flip);
    menu_view_->addSeparator();
    // Built with addAction rather than add_action, so these entries are not in actions and keep
    // their English text.
    global_lock_action = menu_view_->addAction("Lock layout (all screens)");
    global_lock_action->setCheckable(true);
    global_lock_action->setChecked(layout_prefs::is_global_locked());
    // Connected after setChecked, so the initial check does not write the setting back. toggled
    // also fires on later programmatic checks.
    connect(global_lock_action, &QAction::toggled, this, [this](bool on) {
        layout_prefs::set_global_locked(on);
        apply_layout_lock();
    });
    screen_lock_action = menu_view_->addAction("Lock this layout (main window)");
    screen_lock_action->setCheckable(true);
    screen_lock_action->setChecked(layout_prefs::is_screen_locked(SCREEN));
    connect(screen_lock_action, &QAction::toggled, this, [this](bool on) {
        layout_prefs::set_screen_locked(SCREEN, on);
        apply_layout_lock();
    });
    QMenu* schemes = menu_view_->addMenu("Colour scheme");
    for (const auto& [key, label] : theme::theme_names()) {
        const QString k = key;
        // scheme_actions is keyed by scheme key, so switch_scheme can move the check mark
        // whichever way the scheme was changed.
        scheme_actions.insert(k, add_choice(schemes, label, k == theme::current_theme(), [this, k] { switch_scheme(k); }));
    }
    dark_mode_action = menu_view_->addAction("Dark Mode");
    dark_mode_action->setCheckable(true);
    dark_mode_action->setChecked(theme::is_dark());
    connect(dark_mode_action, &QAction::triggered, this,
            [this](bool checked) { switch_scheme(checked ? "dark" : "light"); });
    figurine_action = menu_view_->addAction(QString::fromUtf8("Figurine notation (\u2658f3)"));
    figurine_action->setCheckable(true);
    figurine_action->setChecked(layout_prefs::get_figurines());
    // Stores the choice, puts it in force, then redraws every move list in the application,
    // including those in other windows.
    connect(figurine_action, &QAction::triggered, this, [](bool on) {
        layout_prefs::set_figurines(on);
        set_figurines(on);
        for (QWidget* w : QApplication::allWidgets())
            if (auto* list = qobject_cast<MoveListWidget*>(w))
                list->refresh_theme();
    });

    // Engine
    menu_engine_ = bar->addMenu(i18n::tr("menu_engine"));
    QAction* select = add_action(menu_engine_, "select_engine", "Select Engine Executable", QKeySequence(),
                                 &MainWindow::on_select_engine);
    // The translated text gets an ellipsis. retranslate's loop resets it to the bare translation,
    // so the ellipsis is added again there.
    select->setText(i18n::tr("select_engine") + "...");
    add_action(menu_engine_, "", "Registered engines...", QKeySequence(), &MainWindow::on_registered_engines);
    menu_engine_->addSeparator();
    add_action(menu_engine_, "engine_match", "Engine vs Engine...", QKeySequence(), &MainWindow::on_engine_match);
    add_action(menu_engine_, "tournament", "Round-Robin Tournament...", QKeySequence(), &MainWindow::on_tournament);

    // Analysis
    QMenu* analysis = bar->addMenu("Analysis");
    add_action(analysis, "", "Analyze game...", QKeySequence(), &MainWindow::on_analyze_game);
    add_action(analysis, "", "Browse database...", QKeySequence(), &MainWindow::on_browse_database);
    add_action(analysis, "", "Browse PGN file (read-only)...", QKeySequence(), &MainWindow::on_browse_pgn_file)
        ->setToolTip("Open a PGN file as a temporary read-only database.");
    analysis->addSeparator();
    QMenu* database = analysis->addMenu("Database");
    // "|" marks a separator rather than an action.
    const std::pair<const char*, void (MainWindow::*)()> database_entries[] = {
        {"Open...", &MainWindow::on_open_database},
        {"New...", &MainWindow::on_new_database},
        {"Rename current...", &MainWindow::on_rename_database},
        {"|", nullptr},
        {"Import PGN to current...", &MainWindow::on_import_pgn_to_database},
        {"|", nullptr},
        {"Merge other database in...", &MainWindow::on_merge_database},
        {"Find duplicates", &MainWindow::on_find_duplicates},
        {"|", nullptr},
        {"Set current as main", &MainWindow::on_set_main_database},
        {"Clear main", &MainWindow::on_clear_main_database},
        {"|", nullptr},
        {"Rebuild position index", &MainWindow::on_rebuild_position_index}};
    for (const auto& [entry, handler] : database_entries) {
        if (QString(entry) == "|") {
            database->addSeparator();
            continue;
        }
        add_action(database, "", entry, QKeySequence(), handler);
    }
    // These entries have no key, so actions holds them under their English text. The text here
    // must match the entry above exactly, or operator[] returns a null pointer that is then used.
    actions["Set current as main"]->setToolTip(QString::fromUtf8(
        "Pin the current database as your default. New sessions open it automatically and 'Open\u2026' "
        "starts in its folder."));
    actions["Clear main"]->setToolTip(QString::fromUtf8(
        "Un-pin the main database \u2014 future sessions will open whatever DB was used last."));
    actions["Rebuild position index"]->setToolTip(
        "Walk every stored game and (re)compute its position hashes. Run this once after upgrading on an "
        "existing DB.");
    analysis->addSeparator();
    add_action(analysis, "", "Players...", QKeySequence(), &MainWindow::on_players);
    add_action(analysis, "", "Compare modes...", QKeySequence(), &MainWindow::on_compare_modes)
        ->setToolTip("Compare perfect (MultiPV=all) vs imperfect (MultiPV=1) analysis runs of the same game.");
    analysis->addSeparator();
    add_action(analysis, "", DEMO_ENTRY, QKeySequence(), &MainWindow::on_view_demo);

    // Training
    QMenu* training = bar->addMenu("Training");
    add_action(training, "", "Tactics training...", QKeySequence(), &MainWindow::on_tactics_training)
        ->setToolTip("Import a PGN of tactical positions and work through it.");
    add_action(training, "", "Opening reference...", QKeySequence(), &MainWindow::on_opening_reference)
        ->setToolTip("Browse the ECO tree and play any line out on a board.");
    // Created without a handler and so disabled by add_action; it is enabled and wired by hand
    // below.
    book_menu_action = add_action(training, "", "Show book panel during play", QKeySequence(), nullptr);
    book_menu_action->setEnabled(true);
    book_menu_action->setCheckable(true);
    connect(book_menu_action, &QAction::triggered, this, [this] { on_toggle_book(); });
    training->addSeparator();
    add_action(training, "", "Test yourself (rating test)...", QKeySequence(), &MainWindow::on_rating_test)
        ->setToolTip("Play through historic positions and see how you rate against the chess computers "
                     "measured on the same test.");

    // Help
    menu_help_ = bar->addMenu(i18n::tr("menu_help"));
    add_action(menu_help_, "", "User Manual", QKeySequence(), &MainWindow::on_open_manual);
    add_action(menu_help_, "", "Analysis Quick Reference", QKeySequence(), &MainWindow::on_quick_reference);
    menu_help_->addSeparator();
    add_action(menu_help_, "about_pst", "About Linear PST...", QKeySequence(), &MainWindow::on_about_pst);
    menu_help_->addSeparator();
    add_action(menu_help_, "about", "About MAROVANT...", QKeySequence(), &MainWindow::on_about);
}

// Two concatenated style strings, each with its own arg placeholders. The checked state uses fixed
// white text, and the disabled state uses a faded version of the button text colour.
QString MainWindow::toolbar_style() const {
    return QString(
               "QToolBar { background: %1; border: none; padding: 4px 4px; spacing: 4px; }"
               "QToolBar::separator { background: %2; width: 1px; margin: 4px 4px; }"
               "QToolButton { color: %3; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %4, "
               "stop:0.45 %5, stop:0.55 %6, stop:1 %7); font-family: \"Segoe UI\"; font-size: 16px; "
               "font-weight: normal; padding: 5px 10px; border: 1px solid %8; border-bottom: 2px solid %9; "
               "border-radius: 4px; min-height: 22px; }")
               .arg(col("toolbar_bg"), col("toolbar_edge"), col("btn_text"), col("btn_grad_top"),
                    col("btn_grad_mid1"), col("btn_grad_mid2"), col("btn_grad_bot"), col("btn_border"),
                    col("btn_border_bot")) +
           QString("QToolButton:hover { border: 1px solid %1; border-bottom: 2px solid %2; }"
                   "QToolButton:checked { color: #ffffff; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                   "stop:0 %3, stop:1 %4); border: 1px solid %5; border-bottom: 2px solid %5; }"
                   "QToolButton:disabled { color: %6; }"
                   // The overflow button keeps room for its arrow: the padding of
                   // the text buttons would squeeze it out.
                   "QToolBarExtension { background: transparent; border: none; padding: 0; min-height: 0; "
                   "min-width: 14px; }")
               .arg(col("btn_border"), col("btn_border_bot"), col("btn_checked_top"), col("btn_checked_bot"),
                    col("btn_checked_border"), theme::faded(col("btn_text")));
}

// Builds two fixed tool bars. The first holds the brand, file buttons, pause and move navigation;
// after a break, the second holds the PGN game navigation and the board and game controls. One
// button lambda serves both bars.
void MainWindow::build_toolbar() {
    toolbar = addToolBar("Controls");
    toolbar->setObjectName("Controls");
    toolbar->setMovable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolbar->setIconSize(QSize(20, 20));
    // The fixed height keeps the bar's height unchanged when a restyle or language switch changes
    // button sizes.
    toolbar->setFixedHeight(52);

    auto* brand = new QLabel("  MAROVANT  ", toolbar);
    brand->setStyleSheet("font-family: \"Segoe UI\"; font-size: 15pt; font-weight: bold; letter-spacing: 2px; "
                         "color: white; padding: 0 12px 0 4px; background: transparent;");
    toolbar->addWidget(brand);
    auto* dot = new QLabel(QString::fromUtf8("\u2022"), toolbar);
    // Named so apply_scheme can find the dot again and recolour it.
    dot->setObjectName("brand_dot");
    toolbar->addWidget(dot);
    toolbar->addSeparator();

    // The lambda captures bar by reference, so after bar is pointed at the second tool bar further
    // down, the same lambda adds buttons there.
    QToolBar* bar = toolbar;
    auto button = [this, &bar](const QString& key, const QString& english, void (MainWindow::*handler)()) {
        QAction* a = bar->addAction(key.isEmpty() ? english : i18n::tr(key));
        if (handler)
            connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        // Only keyed buttons go into actions, so only they are retranslated; the symbol and game
        // buttons keep their text.
        if (!key.isEmpty())
            actions.insert(key, a);
        return a;
    };
    button("btn_new", "New", &MainWindow::on_new_game);
    button("btn_open", "Open", &MainWindow::on_open_pgn);
    button("btn_save", "Save", &MainWindow::on_save_pgn);
    toolbar->addSeparator();
    pause_button = button("btn_pause", "Pause", &MainWindow::on_pause);
    // Space on the tool bar action pauses or resumes from anywhere in the window.
    pause_button->setShortcut(QKeySequence(Qt::Key_Space));
    toolbar->addSeparator();
    QAction* first = button("", QString::fromUtf8("\u23ee"), nullptr);
    first->setShortcut(QKeySequence(Qt::Key_Home));
    // Home jumps to ply 0, the start of the record.
    connect(first, &QAction::triggered, this, [this] { navigate_to_ply(0); });
    QAction* back = button("", QString::fromUtf8("\u25c0"), nullptr);
    back->setShortcut(QKeySequence(Qt::Key_Left));
    connect(back, &QAction::triggered, this, [this] { navigate_step(-1); });
    QAction* forward = button("", QString::fromUtf8("\u25b6"), nullptr);
    forward->setShortcut(QKeySequence(Qt::Key_Right));
    connect(forward, &QAction::triggered, this, [this] { navigate_step(1); });
    QAction* last = button("", QString::fromUtf8("\u23ed"), nullptr);
    last->setShortcut(QKeySequence(Qt::Key_End));
    // End jumps to the ply count of the move history, the last move.
    connect(last, &QAction::triggered, this,
            [this] { navigate_to_ply(static_cast<int>(controller->move_history().size())); });
    // The second row: the open file's game navigation (shown while a file of several
    // games is open), then the board and game controls. Two rows keep every button in
    // view at the narrowest window in every language; a single row overflowed.
    addToolBarBreak();
    game_toolbar = addToolBar("Games");
    game_toolbar->setObjectName("Games");
    game_toolbar->setMovable(false);
    game_toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    game_toolbar->setFixedHeight(52);
    bar = game_toolbar;
    prev_game_button = button("", QString::fromUtf8("\u23ea Prev game"), &MainWindow::on_prev_game);
    prev_game_button->setToolTip("Previous game in the open PGN file (Ctrl+PgUp)");
    // Starts with no text; it acts as the game counter and opens the game picker when clicked.
    game_counter_button = button("", "", &MainWindow::on_pick_game);
    game_counter_button->setToolTip("Click to select any game in this PGN file (Ctrl+G)");
    next_game_button = button("", QString::fromUtf8("Next game \u23e9"), &MainWindow::on_next_game);
    next_game_button->setToolTip("Next game in the open PGN file (Ctrl+PgDown)");
    game_nav_separator = game_toolbar->addSeparator();
    // Hidden until a file with several games is open, together with the separator that follows
    // them.
    for (QAction* a : {prev_game_button, game_counter_button, next_game_button, game_nav_separator})
        a->setVisible(false);
    // Unlike add_action, the button lambda leaves a handler-less action enabled, so only the
    // connect is needed.
    QAction* flip = button("btn_flip", "Flip", nullptr);
    connect(flip, &QAction::triggered, this, [this] { board_widget->flip_board(); });
    analyse_button = button("btn_analyse", "Analyse", &MainWindow::on_toggle_analysis);
    analyse_button->setCheckable(true);
    book_button = button("btn_book", "Book", &MainWindow::on_toggle_book);
    book_button->setCheckable(true);
    button("btn_takeback", "Take Back", &MainWindow::on_takeback)->setShortcut(QKeySequence("Ctrl+Z"));
    button("btn_resign", "Resign", &MainWindow::on_resign);
    game_toolbar->addSeparator();
    stop_button = button("btn_stop", "Stop", &MainWindow::on_stop_match);
    // Disabled until a match runs.
    stop_button->setEnabled(false);
}

// Grows a panel of the right splitter to height by taking rows from the other visible panels,
// tallest first. Each step takes at most half the donor's size and never pushes it below its
// minimum size hint. Example: the panel has 100 and wants 200, with donors of 400 (minimum 50) and
// 150. The first step takes min(100, 350, 200) = 100 from the 400 panel, and the panel reaches
// 200.
void MainWindow::give_panel_height(QWidget* panel, int height) {
    QList<int> sizes = right_splitter->sizes();
    const int at = right_splitter->indexOf(panel);
    // Nothing changes when the panel is not in the splitter or is already tall enough.
    if (at < 0 || sizes[at] >= height) return;
    int missing = height - sizes[at];
    // Taken from the tallest other panels first, none left below its own minimum.
    while (missing > 0) {
        int donor = -1;
        for (int i = 0; i < sizes.size(); ++i) {
            QWidget* w = right_splitter->widget(i);
            if (i == at || w->isHidden() || sizes[i] <= w->minimumSizeHint().height()) continue;
            if (donor < 0 || sizes[i] > sizes[donor]) donor = i;
        }
        // Stops when no donor is left above its minimum; the panel then keeps whatever was
        // gathered.
        if (donor < 0) break;
        const int spare = sizes[donor] - right_splitter->widget(donor)->minimumSizeHint().height();
        // max(1, ...) keeps the loop moving when a donor is so small that half its size rounds to
        // 0.
        const int taken = std::min({missing, spare, std::max(1, sizes[donor] / 2)});
        sizes[donor] -= taken;
        sizes[at] += taken;
        missing -= taken;
    }
    right_splitter->setSizes(sizes);
}

// Measures both texts by setting each in turn and reading the button's size hint, then restores
// the text that was shown.
void MainWindow::fit_pause_button() {
    // As wide as the wider of its two texts, so Pause and Resume never shift the buttons after it.
    auto* widget = qobject_cast<QToolButton*>(toolbar->widgetForAction(pause_button));
    // Null while the tool bar has no button widget for the action.
    if (!widget) return;
    const QString shown = pause_button->text();
    widget->setMinimumWidth(0);
    // Polishing first makes the stylesheet's font and padding count in the size hint.
    widget->ensurePolished();
    int width = 0;
    for (const char* key : {"btn_pause", "btn_resume"}) {
        pause_button->setText(i18n::tr(key));
        width = std::max(width, widget->sizeHint().width());
    }
    pause_button->setText(shown);
    widget->setMinimumWidth(width);
}

void MainWindow::build_status_bar() {
    auto label = [this](const QString& text) {
        auto* l = new QLabel(text, this);
        statusBar()->addWidget(l);
        return l;
    };
    auto separator = [&] {
        QLabel* l = label(QString::fromUtf8("\u00b7"));
        l->setStyleSheet("color: #bbb; padding: 0 4px; background: transparent;");
        // The separators are kept in a list so they can be reached after construction.
        status_separators_ << l;
    };
    move_label = label("MOVE: --");
    separator();
    eval_label = label("EVAL: --");
    separator();
    nodes_label = label("NODES: --");
    separator();
    nps_label = label("NPS: --");
    // A permanent widget sits at the right end of the status bar, and temporary messages do not
    // cover it.
    brand_status_label_ = new QLabel("MAROVANT", this);
    statusBar()->addPermanentWidget(brand_status_label_);
}

void MainWindow::connect_signals() {
    connect(board_widget, &BoardWidget::move_made, controller, &GameController::human_move);
    connect(board_widget, &BoardWidget::menu_requested, this, &MainWindow::show_board_menu);
    connect(controller, &GameController::board_updated, this, &MainWindow::on_board_updated);
    connect(controller, &GameController::game_over, this, &MainWindow::on_game_over);
    connect(controller, &GameController::engine_failed, this, &MainWindow::on_engine_failed);
    connect(controller, &GameController::engine_info, this, &MainWindow::on_engine_info);
    // Outdated engine output clears the engine display instead of being left on screen.
    connect(controller, &GameController::engine_output_outdated, this, &MainWindow::reset_engine_display);
    connect(controller, &GameController::engine2_info, this, &MainWindow::on_engine2_info);
    connect(controller, &GameController::clock_updated, this, &MainWindow::on_clock_updated);
    connect(controller, &GameController::status_message, this, &MainWindow::on_status_message);
    connect(controller, &GameController::opening_updated, move_list, &MoveListWidget::set_opening);
    connect(controller, &GameController::animate_move, board_widget, &BoardWidget::animate_move);
    connect(move_list, &MoveListWidget::move_clicked, this, &MainWindow::on_notation_ply_clicked);
    connect(move_list, &MoveListWidget::node_clicked, this, &MainWindow::on_node_clicked);
    connect(move_list, &MoveListWidget::annotation_changed, this, &MainWindow::on_flat_annotation);
    connect(move_list, &MoveListWidget::node_annotation_changed, this, &MainWindow::on_tree_annotation);
    connect(book_widget, &BookWidget::move_selected, this, &MainWindow::on_book_move);
    connect(engine_info_box, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& url) { on_analysis_anchor(url.toString()); });
    // Match and tournament signals are wired by their own function.
    connect_match_signals();
}

// Stacks a header, an optional extra widget and the body, and only the body takes the spare
// height. The header constructor receives zoom_in before zoom_out, the reverse of this function's
// parameter order.
QWidget* MainWindow::make_panel(const QString& caption, QWidget* body, PanelHeader** header,
                                std::function<void()> zoom_out, std::function<void()> zoom_in, QWidget* extra) {
    auto* panel = new QWidget(this);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    *header = new PanelHeader(caption, std::move(zoom_in), std::move(zoom_out), panel);
    column->addWidget(*header);
    if (extra)
        column->addWidget(extra);
    column->addWidget(body, 1);
    return panel;
}

// Changes one engine box's point size within 6 to 20 and restyles that box. Example: at 20, +1
// clamps to 20, equals the current size and returns with nothing restyled.
void MainWindow::zoom_engine_box(int panel, int delta) {
    // A reference to the member, so assigning size below updates the stored size itself.
    int& size = panel == 1 ? engine1_font_pt : engine2_font_pt;
    const int wanted = std::clamp(size + delta, 6, 20);
    if (wanted == size)
        return;
    size = wanted;
    QWidget* box = panel == 1 ? static_cast<QWidget*>(engine_info_box) : static_cast<QWidget*>(engine2_info_box);
    box->setStyleSheet(engine_box_style(size));
    // While analysing, engine panel 1's analysis is redrawn after the restyle.
    if (panel == 1 && controller->analysing())
        redraw_analysis();
}

QString MainWindow::splitter_style() const {
    return QString("QSplitter::handle { background: %1; } QSplitter::handle:horizontal { width: 4px; } "
                   "QSplitter::handle:vertical { height: 4px; }")
        .arg(col("border"));
}

// Puts the board column (board, zoom buttons, clocks) and the right column side by side in the
// main splitter. The right column is a vertical splitter holding five panels, of which only
// notation and engine 1 start visible.
void MainWindow::build_layout() {
    auto* central = new QWidget(this);
    central->setObjectName("central");
    auto* outer = new QHBoxLayout(central);
    outer->setContentsMargins(4, 4, 4, 4);
    main_splitter = new QSplitter(Qt::Horizontal, central);
    main_splitter->setHandleWidth(4);
    outer->addWidget(main_splitter);

    board_container = new QWidget(main_splitter);
    board_container->setObjectName("board_container");
    board_container->setMinimumSize(300, 300);
    auto* board_column = new QVBoxLayout(board_container);
    board_column->setContentsMargins(0, 0, 0, 0);
    board_column->setSpacing(6);
    board_column->addWidget(board_widget, 1);
    auto* clock_row = new QHBoxLayout;
    clock_row->setSpacing(8);
    auto zoom_button = [this](const QString& text) {
        auto* b = new QPushButton(text, board_container);
        b->setFlat(true);
        b->setFixedSize(12, 16);
        b->setCursor(Qt::PointingHandCursor);
        // The zoom buttons never take keyboard focus from the widget that has it.
        b->setFocusPolicy(Qt::NoFocus);
        b->setStyleSheet("QPushButton { color: #999; font-size: 10px; border: none; background: transparent; "
                         "padding: 0; } QPushButton:hover { color: #555; }");
        return b;
    };
    QPushButton* minus = zoom_button(QString::fromUtf8("\u2212"));
    QPushButton* plus = zoom_button("+");
    connect(minus, &QPushButton::clicked, board_widget, &BoardWidget::zoom_out);
    connect(plus, &QPushButton::clicked, board_widget, &BoardWidget::zoom_in);
    clock_row->addWidget(minus);
    clock_row->addWidget(plus);
    clock_row->addSpacing(2);
    clock_row->addWidget(white_clock);
    clock_row->addWidget(black_clock);
    board_column->addLayout(clock_row);

    auto* right = new QWidget(main_splitter);
    right->setMinimumWidth(160);
    auto* right_column = new QVBoxLayout(right);
    right_column->setContentsMargins(0, 0, 0, 0);
    right_splitter = new QSplitter(Qt::Vertical, right);
    right_splitter->setHandleWidth(4);
    // A shown panel keeps at least its caption and its content's minimum height: no
    // drag folds one away, and no stored size does either.
    right_splitter->setChildrenCollapsible(false);
    right_column->addWidget(right_splitter);

    analysis_controls = new QWidget(this);
    auto* lines_row = new QHBoxLayout(analysis_controls);
    lines_row->setContentsMargins(4, 2, 4, 2);
    auto* lines_label = new QLabel("Lines:", analysis_controls);
    lines_label->setObjectName("lines_label");
    multipv_spin = new QSpinBox(analysis_controls);
    // At most 10 lines; the starting value comes from the controller.
    multipv_spin->setRange(1, 10);
    multipv_spin->setValue(controller->analysis_multipv());
    multipv_spin->setMaximumWidth(55);
    multipv_spin->setToolTip("Number of analysis lines (MultiPV)");
    // Connected after setValue, so the initial value is not sent back to the controller.
    connect(multipv_spin, QOverload<int>::of(&QSpinBox::valueChanged), controller,
            &GameController::set_analysis_multipv);
    lines_row->addWidget(lines_label);
    lines_row->addWidget(multipv_spin);
    lines_row->addStretch(1);
    // Hidden until something shows it; it sits between the engine 1 header and its box.
    analysis_controls->hide();

    notation_panel = make_panel("Notation", move_list, &notation_header, [this] { move_list->zoom_out(); },
                                [this] { move_list->zoom_in(); });
    book_panel = make_panel("Book", book_widget, &book_header, [this] { book_widget->zoom_out(); },
                            [this] { book_widget->zoom_in(); });
    engine1_panel = make_panel("Engine 1", engine_info_box, &engine1_header, [this] { zoom_engine_box(1, -1); },
                               [this] { zoom_engine_box(1, 1); }, analysis_controls);
    engine2_panel = make_panel("Engine 2", engine2_info_box, &engine2_header, [this] { zoom_engine_box(2, -1); },
                               [this] { zoom_engine_box(2, 1); });
    match_panel = make_panel("Match", match_table, &match_header, [this] { match_table->zoom_out(); },
                             [this] { match_table->zoom_in(); });
    // Stretch factors share spare height 3:1:2:2:2 among the visible panels. Example: with only
    // notation and engine 1 shown, extra height splits 3 to 2.
    const std::pair<QWidget*, int> panels[] = {
        {notation_panel, 3}, {book_panel, 1}, {engine1_panel, 2}, {engine2_panel, 2}, {match_panel, 2}};
    for (const auto& [panel, stretch] : panels) {
        right_splitter->addWidget(panel);
        right_splitter->setStretchFactor(right_splitter->indexOf(panel), stretch);
    }
    // The book panel never shrinks below a few lines of its text under its caption, and
    // never grows past its text's own cap: the room beyond goes to the other panels
    // instead of stretching the caption.
    book_panel->setMinimumHeight(book_header->sizeHint().height() + kBookTextMinHeight);
    // The book widget's own maximum height, plus the header, caps the panel.
    book_panel->setMaximumHeight(book_header->sizeHint().height() + book_widget->maximumHeight());
    // Book, engine 2 and match panels start hidden, so the splitter initially divides only
    // notation and engine 1.
    book_panel->hide();
    engine2_panel->hide();
    match_panel->hide();

    main_splitter->addWidget(board_container);
    main_splitter->addWidget(right);
    // Spare width goes 7 to 3 between the board and the right column.
    main_splitter->setStretchFactor(0, 7);
    main_splitter->setStretchFactor(1, 3);
    // The board column can never be folded away; the right column can be dragged shut.
    main_splitter->setCollapsible(0, false);
    main_splitter->setCollapsible(1, true);
    setCentralWidget(central);
}

// Puts the scheme in force, stores the key as given and restyles the window. The check marks then
// follow current_theme() read back afterwards, so they show the scheme actually in force even for
// a key the scheme code does not know.
void MainWindow::switch_scheme(const QString& key) {
    theme::set_theme(key);
    layout_prefs::set_theme(key);
    apply_scheme();
    const QString current = theme::current_theme();
    for (auto it = scheme_actions.begin(); it != scheme_actions.end(); ++it)
        it.value()->setChecked(it.key() == current);
    dark_mode_action->setChecked(current == "dark");
}

void MainWindow::apply_scheme() {
    // Application-wide palette and stylesheet first, so the per-widget sheets set below are
    // layered over them.
    qApp->setPalette(build_palette());
    qApp->setStyleSheet(build_stylesheet());
    setStyleSheet(QString("QMainWindow { background: %1; }").arg(col("bg")));

    // findChildren covers both tool bars.
    for (QToolBar* bar : findChildren<QToolBar*>())
        bar->setStyleSheet(toolbar_style());
    // A restyle can change the button fonts and padding, so the pause button's width is measured
    // again.
    fit_pause_button();
    if (auto* dot = toolbar->findChild<QLabel*>("brand_dot"))
        dot->setStyleSheet(QString("color: %1; font-size: 18px; padding-right: 8px; background: transparent;")
                               .arg(col("brand_acc")));
    centralWidget()->setStyleSheet(QString("QWidget#central { background: %1; }").arg(col("bg")));
    main_splitter->setStyleSheet(splitter_style());
    right_splitter->setStyleSheet(splitter_style());
    statusBar()->setStyleSheet(
        QString("QStatusBar { background: %1; border-top: 1px solid %2; }").arg(col("panel_bg"), col("border")));
    engine_info_box->setStyleSheet(engine_box_style(engine1_font_pt));
    engine2_info_box->setStyleSheet(engine_box_style(engine2_font_pt));
    const QString dim = QString("color: %1; font-family: \"Segoe UI\"; font-size: 11px; background: transparent;")
                            .arg(col("text_dim"));
    for (QLabel* label : {move_label, eval_label, nodes_label, nps_label})
        label->setStyleSheet(dim);
    brand_status_label_->setStyleSheet(
        QString("font-family: \"Segoe UI\"; font-size: 9pt; font-weight: bold; letter-spacing: 1px; color: %1; "
                "padding-right: 8px; background: transparent;")
            .arg(col("brand")));
    if (auto* lines = analysis_controls->findChild<QLabel*>("lines_label"))
        lines->setStyleSheet(
            QString("color: %1; font-family: \"Segoe UI\"; font-size: 9pt; background: transparent;").arg(col("section")));
    multipv_spin->setStyleSheet(QString("QSpinBox { color: %1; background: %2; border: 1px solid %3; }")
                                    .arg(col("text"), col("panel_bg"), col("border")));

    // Every board repaints; every other widget that follows the scheme
    // re-applies its colours. One failing widget does not stop the rest.
    for (QWidget* w : QApplication::allWidgets()) {
        // Each widget has its own try, so one that throws is skipped and the loop goes on.
        try {
            if (auto* board = qobject_cast<BoardWidget*>(w))
                board->update();
            else if (auto* list = qobject_cast<MoveListWidget*>(w))
                list->refresh_theme();
            else if (auto* book = qobject_cast<BookWidget*>(w))
                book->refresh_theme();
            else if (auto* table = qobject_cast<MatchTableWidget*>(w))
                table->refresh_theme();
            else if (auto* header = qobject_cast<PanelHeader*>(w))
                header->refresh_theme();
            else if (auto* clock = qobject_cast<ClockWidget*>(w))
                clock->update();
        } catch (...) {
        }
    }
}

// Both splitters follow one combined lock: the global lock or this screen's own lock.
void MainWindow::apply_layout_lock() {
    const bool locked = layout_prefs::effective_locked(SCREEN);
    layout_prefs::apply_splitter_lock(main_splitter, locked);
    layout_prefs::apply_splitter_lock(right_splitter, locked);
}

// Not stored, so every run starts with the default background.
void MainWindow::set_board_background(const QString& colour) {
    board_container->setStyleSheet(QString("QWidget#board_container { background: %1; }").arg(colour));
}

// Re-reads every translated text after a language switch: menu titles, then each action whose key
// has a translation. Keys that translate to themselves (the English-text entries) are left alone,
// since tr returns an unknown key unchanged.
void MainWindow::retranslate() {
    menu_file_->setTitle(i18n::tr("menu_file"));
    menu_edit_->setTitle(i18n::tr("menu_edit"));
    menu_game_->setTitle(i18n::tr("menu_game"));
    menu_view_->setTitle(i18n::tr("menu_view"));
    menu_engine_->setTitle(i18n::tr("menu_engine"));
    menu_help_->setTitle(i18n::tr("menu_help"));
    menu_board_colors_->setTitle(i18n::tr("board_colors"));
    menu_piece_set_->setTitle(i18n::tr("piece_set"));
    menu_board_background_->setTitle(i18n::tr("board_background"));
    menu_language_->setTitle(i18n::tr("language"));
    for (auto it = actions.begin(); it != actions.end(); ++it) {
        const QString& key = it.key();
        if (i18n::tr(key) != key)  // only entries that have a translation key
            it.value()->setText(i18n::tr(key));
    }
    // The loop above has reset this text to the bare translation, so the ellipsis is added again.
    actions["select_engine"]->setText(i18n::tr("select_engine") + "...");
    // The pause button's text depends on the pause state, so it is set again and the button's
    // width is refitted for the new language.
    show_pause_state();
    fit_pause_button();
    // Language names are not translated, so comparing the entry text with get_language finds the
    // entry to check.
    for (QAction* a : menu_language_->actions())
        a->setChecked(a->text() == i18n::get_language());
    // Replaces whatever the engine box showed with the translated "ready" text.
    show_engine1_notice(i18n::tr("ready"));
}

void MainWindow::show_engine1_notice(const QString& text) {
    engine_info_box->setPlainText(text);
}

// Ignored during an active game that already has moves, so browsing cannot move the board away
// from the game being played.
void MainWindow::navigate_to_ply(int ply) {
    if (controller->game_active() && !controller->move_history().empty())
        return;
    controller->navigate_to_ply(ply);
    // Without a game tree, the move list's highlight is set here to the requested ply.
    if (!controller->has_game_tree())
        move_list->set_current_ply(ply);
}

// In a game tree it steps node by node; otherwise it moves from the record ply, clamped to the
// history. Example: with 40 moves recorded and the record ply at 40, +1 stays at 40; at 0, -1
// stays at 0.
void MainWindow::navigate_step(int step) {
    if (controller->has_game_tree()) {
        controller->step_node(step);
        return;
    }
    // The record may start from a set-up position or carry the moves that led
    // to a "play from here" start, so the board's own move count is no ply.
    const int target =
        std::clamp(controller->record_ply() + step, 0, static_cast<int>(controller->move_history().size()));
    navigate_to_ply(target);
}

void MainWindow::on_node_clicked(chess::GameNode* node) {
    controller->goto_node(node);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Stopped before the layout is saved, and the close is always accepted.
    controller->stop_game();  // analysis mode ends with it
    layout_prefs::save_window(SCREEN, this);
    layout_prefs::save_splitter(SCREEN, "main", main_splitter);
    layout_prefs::save_splitter(SCREEN, "right", right_splitter);
    event->accept();
}
