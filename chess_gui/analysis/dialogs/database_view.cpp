/*
 * Builds the database browser dialog and wires its parts: a database switcher with tools, a filter
 * form, the paged game table beside a preview pane, and a row of actions. Each change of database
 * or filters goes through refresh. refresh repoints the model, rebuilds the filters from the form
 * plus any position or pawn-structure key, selects the first selected game again when it kept its
 * row, and rewrites the statistics line. The selection is tracked in click order in
 * selection_order_, and the actions read their games from that list. Opening, analysing and
 * viewing moves are only emitted as signals, and set_served enables them. The layout is restored
 * on construction and stored once when the dialog closes.
 */
#include "chess_gui/analysis/dialogs/database_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaType>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

#include "chess_gui/analysis/dialogs/database_model.h"
#include "chess_gui/analysis/dialogs/database_preview.h"
#include "chess_gui/analysis/dialogs/edit_metadata_dialog.h"
#include "chess_gui/analysis/dialogs/work_progress.h"
#include "chess_gui/db_manager.h"
#include "chess_gui/dialog_folders.h"
#include "chess_gui/layout_prefs.h"
#include "chess_gui/theme.h"
#include "chess_gui/ui_prompts.h"
#include "chesslib/polyglot.h"

namespace analysis {

namespace {

const QString SCREEN = "database_view";
const QString DB_FILTER = "MAROVANT database (*.db);;All files (*)";
const QString PGN_FILTER = "PGN files (*.pgn);;All files (*)";
const QString SELECT_A_ROW = "Select a row first.";
// This follows the model's column table, so the saved widths match the table's columns.
constexpr int COLUMN_COUNT = static_cast<int>(COLUMNS.size());
constexpr int ROW_HEIGHT = 22;

// These overloads turn UTF-8 literals and std::string messages into QString.
QString q(const char* s) { return QString::fromUtf8(s); }
QString q(const std::string& s) { return QString::fromStdString(s); }

QString title_for(const QString& path) { return q("Database \u2014 ") + QFileInfo(path).fileName(); }

QFrame* vertical_separator() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// A number field whose 0 (no limit) shows as a blank.
QSpinBox* limit_spin(int maximum) {
    auto* spin = new QSpinBox;
    spin->setRange(0, maximum);
    // A value of 0 shows as a blank instead of the digit.
    spin->setSpecialValueText(" ");
    return spin;
}

QComboBox* list_of(const QStringList& entries) {
    auto* combo = new QComboBox;
    combo->addItems(entries);
    return combo;
}

QLineEdit* text_field(const QString& placeholder) {
    auto* edit = new QLineEdit;
    edit->setPlaceholderText(placeholder);
    return edit;
}

}  // namespace

DatabaseView::DatabaseView(const QString& db_path, QWidget* parent, UiPrompts* prompts)
    : QDialog(parent), prompts_(prompts) {
    // Registering these lets signals carrying GameId and QList<GameId> go through queued
    // connections.
    qRegisterMetaType<GameId>("analysis::GameId");
    qRegisterMetaType<QList<GameId>>("QList<analysis::GameId>");
    db_manager::DbManager& manager = db_manager::instance();
    // An empty path opens the manager's current database, and the database chosen becomes the
    // current one.
    db_path_ = db_path.isEmpty() ? manager.current() : db_path;
    manager.set_current(db_path_);

    setWindowTitle(title_for(db_path_));
    setMinimumSize(900, 520);
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    layout_prefs::restore_window(SCREEN, this, true);
    build();
    // The floor set above must not let the window go below what its contents need.
    setMinimumSize(minimumSize().expandedTo(layout()->totalMinimumSize()));
    // refresh fills the table and the statistics line. The saved column widths and splitter sizes
    // then replace the defaults, and apply_lock freezes them if the screen is locked.
    refresh();
    restore_column_widths();
    layout_prefs::restore_splitter(SCREEN, "body", body_splitter);
    apply_lock();
}

DatabaseView::~DatabaseView() = default;

UiPrompts& DatabaseView::prompts() const { return prompts_ ? *prompts_ : standard_prompts(); }

// When the run_dialog hook is set it replaces exec, so dialogs can be driven without a modal loop.
int DatabaseView::run(QDialog& dialog) { return run_dialog ? run_dialog(dialog) : dialog.exec(); }

QString DatabaseView::database_folder() const { return QFileInfo(db_path_).absolutePath(); }

// ---- building -------------------------------------------------------------------------

QToolButton* DatabaseView::tool_button(const QString& text, const QString& tip) {
    auto* button = new QToolButton;
    button->setText(text);
    button->setToolTip(tip);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    button->setMinimumHeight(28);
    return button;
}

void DatabaseView::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    // The switcher and the tools share one row: each alone leaves most of its
    // width empty, and a small screen has no height to spare for the games.
    auto* top = new QHBoxLayout;
    top->addWidget(build_switcher());
    top->addWidget(vertical_separator());
    top->addWidget(build_tools(), 1);
    layout->addLayout(top);
    stats_label = new QLabel;
    stats_label->setTextFormat(Qt::PlainText);
    stats_label->setStyleSheet("color: #888; padding: 2px 4px;");
    layout->addWidget(stats_label);
    layout->addWidget(build_filters());

    build_table();
    body_splitter = new QSplitter(Qt::Horizontal);
    body_splitter->addWidget(table);
    // The pane is created without a parent; adding it to the splitter gives it one.
    preview = new DatabasePreviewPane(nullptr, prompts_);
    body_splitter->addWidget(preview);
    body_splitter->setStretchFactor(0, 3);
    body_splitter->setStretchFactor(1, 2);
    // The table can't be dragged shut, but the preview can.
    body_splitter->setCollapsible(0, false);
    body_splitter->setCollapsible(1, true);
    layout->addWidget(body_splitter, 1);
    layout->addWidget(build_bottom_row());
}

QWidget* DatabaseView::build_switcher() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel("Database:"));
    database_combo = new QComboBox;
    database_combo->setMinimumWidth(240);
    database_combo->setMinimumHeight(28);
    database_combo->setToolTip("Switch between recently opened databases.");
    layout->addWidget(database_combo);
    open_button = tool_button(q("Open\u2026"), "Open an existing database file");
    new_button = tool_button(q("New\u2026"), "Create a new empty database");
    layout->addWidget(open_button);
    layout->addWidget(new_button);
    rebuild_combo();
    // activated fires only on a user's choice, not when rebuild_combo sets the current index.
    connect(database_combo, QOverload<int>::of(&QComboBox::activated), this, &DatabaseView::on_combo_activated);
    connect(open_button, &QToolButton::clicked, this, &DatabaseView::open_database);
    connect(new_button, &QToolButton::clicked, this, &DatabaseView::new_database);
    return row;
}

QWidget* DatabaseView::build_tools() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    import_button = tool_button(q("Import PGN\u2026"), "Import games from a PGN file");
    export_button = tool_button(q("Export\u2026"), "Export selected games to PGN");
    search_position_button = tool_button(
        "Search position",
        "Find every game whose tree contains the position currently shown in the preview board.");
    similar_pawns_button = tool_button(
        "Similar pawns", "Find every game that ever reached the same pawn structure as the preview board.");
    clear_filter_button = tool_button("Clear filter", "Reset all filters and show every game");
    layout->addWidget(import_button);
    layout->addWidget(export_button);
    layout->addWidget(vertical_separator());
    layout->addWidget(search_position_button);
    layout->addWidget(similar_pawns_button);
    layout->addWidget(vertical_separator());
    layout->addWidget(clear_filter_button);
    layout->addStretch(1);
    connect(import_button, &QToolButton::clicked, this, &DatabaseView::import_pgn);
    connect(export_button, &QToolButton::clicked, this, &DatabaseView::export_selected);
    connect(search_position_button, &QToolButton::clicked, this, &DatabaseView::search_position);
    connect(similar_pawns_button, &QToolButton::clicked, this, &DatabaseView::similar_pawns);
    connect(clear_filter_button, &QToolButton::clicked, this, &DatabaseView::clear_filters);
    return row;
}

QWidget* DatabaseView::build_filters() {
    auto* box = new QWidget;
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    // Each label goes in an even grid column and its field in the odd column beside it. Logical
    // column 2, for example, uses grid columns 4 and 5. An empty label leaves its cell blank.
    const auto put = [grid](int row, int column, const QString& label, QWidget* field) {
        if (!label.isEmpty()) grid->addWidget(new QLabel(label), row, 2 * column);
        grid->addWidget(field, row, 2 * column + 1);
    };
    player_edit = text_field("either side");
    white_edit = text_field("White only");
    black_edit = text_field("Black only");
    mode_combo = list_of({"any", "perfect", "imperfect"});
    event_edit = text_field("substring");
    site_edit = text_field("substring");
    eco_edit = text_field("e.g. A16 or B");
    annotations_combo = list_of({"any", "annotated", "not annotated"});
    // 0 means no limit here, shown blank by limit_spin.
    year_from_spin = limit_spin(2100);
    year_to_spin = limit_spin(2100);
    result_combo = list_of(RESULT_ENTRIES);
    apply_button = new QPushButton("Apply filters");
    plies_min_spin = limit_spin(999);
    plies_max_spin = limit_spin(999);
    status_combo = list_of({"any", "analyzed", "unanalyzed"});
    clear_button = new QPushButton("Clear");

    put(0, 0, "Player:", player_edit);
    put(0, 1, "White:", white_edit);
    put(0, 2, "Black:", black_edit);
    put(0, 3, "Mode:", mode_combo);
    put(1, 0, "Event:", event_edit);
    put(1, 1, "Site:", site_edit);
    put(1, 2, "ECO:", eco_edit);
    put(1, 3, "Annotations:", annotations_combo);
    put(2, 0, "Year from:", year_from_spin);
    put(2, 1, "Year to:", year_to_spin);
    put(2, 2, "Result:", result_combo);
    put(2, 3, QString(), apply_button);
    put(3, 0, "Plies min:", plies_min_spin);
    put(3, 1, "Plies max:", plies_max_spin);
    put(3, 2, "Status:", status_combo);
    put(3, 3, QString(), clear_button);
    // Only the field columns stretch, so the labels keep their natural width.
    for (int column = 0; column < 4; ++column) grid->setColumnStretch(2 * column + 1, 1);

    // The filters take effect only on Apply or Clear; typing in a field doesn't refresh.
    connect(apply_button, &QPushButton::clicked, this, &DatabaseView::refresh);
    connect(clear_button, &QPushButton::clicked, this, &DatabaseView::clear_filters);
    return box;
}

void DatabaseView::build_table() {
    model_ = new GameTableModel(db_path_, this);
    table = new QTableView;
    table->setModel(model_);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setAlternatingRowColors(true);
    table->setStyleSheet(QString("QTableView { alternate-background-color: %1; background-color: %2; }")
                             .arg(theme::get("mt_row_alt"), theme::get("panel_bg")));
    table->viewport()->installEventFilter(this);  // the row menu, with the keys held at the click
    // Fixed row heights let the view place any row without reading the rows above it.
    QHeaderView* rows = table->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(ROW_HEIGHT);
    // The indicator first: turning sorting on sorts by it, newest games first.
    table->horizontalHeader()->setSortIndicator(0, Qt::DescendingOrder);
    // The indicator matches the model's initial "id DESC", so the first sort call only clears the
    // empty cache and doesn't count.
    table->setSortingEnabled(true);

    connect(table, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        // A double-click opens a game only if the selection resolves to one.
        if (index.isValid() && selected_game()) open_selected();
    });
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                // Deselected indexes come one per cell, so taking only column 0 removes each row
                // once.
                for (const QModelIndex& index : deselected.indexes())
                    if (index.column() == 0) selection_order_.removeAll(index.row());
                // Newly selected rows are appended in the order picked, so the front stays the
                // earliest row still selected.
                for (const QItemSelectionRange& range : selected)
                    for (int row = range.top(); row <= range.bottom(); ++row)
                        if (!selection_order_.contains(row)) selection_order_.append(row);
                on_selection_changed();
            });
    // A model reset clears the view's selection without emitting selectionChanged, so the order
    // list is emptied here to match.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { selection_order_.clear(); });
}

QWidget* DatabaseView::build_bottom_row() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    lock_box = new QCheckBox("Lock layout");
    lock_box->setToolTip("Freeze column widths so they don't shift accidentally.");
    layout->addWidget(lock_box);
    layout->addStretch(1);
    open_selected_button = new QPushButton("Open selected");
    analyze_button = new QPushButton(ANALYZE_BUTTON);
    view_moves_button = new QPushButton("View moves...");
    edit_metadata_button = new QPushButton("Edit metadata...");
    export_pgn_button = new QPushButton("Export to PGN...");
    delete_button = new QPushButton("Delete selected");
    close_button = new QPushButton("Close");
    for (QPushButton* b : {open_selected_button, analyze_button, view_moves_button, edit_metadata_button,
                           export_pgn_button, delete_button, close_button}) {
        // With auto-default off, Enter in a filter field doesn't press the first button of the
        // row.
        b->setAutoDefault(false);
        layout->addWidget(b);
    }
    connect(lock_box, &QCheckBox::toggled, this, [this](bool locked) {
        // Under the global lock the box is disabled, and this handler writes nothing.
        if (layout_prefs::is_global_locked()) return;
        layout_prefs::set_screen_locked(SCREEN, locked);
        apply_lock();
    });
    connect(open_selected_button, &QPushButton::clicked, this, &DatabaseView::open_selected);
    connect(analyze_button, &QPushButton::clicked, this, &DatabaseView::analyze_selected);
    connect(view_moves_button, &QPushButton::clicked, this, &DatabaseView::view_moves_selected);
    connect(edit_metadata_button, &QPushButton::clicked, this, &DatabaseView::edit_metadata_selected);
    connect(export_pgn_button, &QPushButton::clicked, this, &DatabaseView::export_selected);
    connect(delete_button, &QPushButton::clicked, this, &DatabaseView::delete_selected);
    connect(close_button, &QPushButton::clicked, this, &QDialog::accept);
    // Open, analyse and view moves start disabled until the owner declares, through set_served,
    // what it serves.
    set_served({});
    return row;
}

void DatabaseView::set_served(const ServedRequests& served) {
    served_ = served;
    open_selected_button->setEnabled(served.open_game);
    analyze_button->setEnabled(served.analyze);
    view_moves_button->setEnabled(served.view_moves);
}

// ---- the switcher ---------------------------------------------------------------------

void DatabaseView::rebuild_combo() {
    // Signals are blocked so that clearing and refilling the combo trigger no handlers.
    const QSignalBlocker quiet(database_combo);
    database_combo->clear();
    QStringList paths = db_manager::instance().recent();
    bool listed = false;
    for (const QString& path : paths) listed = listed || same_database_file(path, db_path_);
    // The open database is always listed; when the recent list lacks it, it is put first.
    if (!listed) paths.prepend(db_path_);
    for (const QString& path : paths) {
        database_combo->addItem(QFileInfo(path).fileName(), path);
        // The entry of the open database becomes the current one, whichever place it has.
        if (same_database_file(path, db_path_)) database_combo->setCurrentIndex(database_combo->count() - 1);
    }
}

void DatabaseView::on_combo_activated(int index) {
    const QString path = database_combo->itemData(index).toString();
    // Choosing the database already open does nothing, not even a refresh.
    if (same_database_file(path, db_path_)) return;
    switch_to(path);
}

void DatabaseView::switch_to(const QString& path) {
    if (!AnalysisDatabase::is_valid_database(path)) {
        const bool drop = prompts().question_default_no(
            this, "Open database",
            "This file isn't a recognized database:\n" + path + "\n\nRemove it from the recent list?");
        if (drop) db_manager::instance().remove_recent(path);
        // Rebuilding puts the combo back on the open database, since the invalid pick was showing.
        rebuild_combo();
        return;
    }
    db_path_ = path;
    db_manager::instance().set_current(path);
    setWindowTitle(title_for(path));
    rebuild_combo();
    // The pane must leave before refresh. on_selection_changed compares only ids, so a game in the
    // new database with the bound game's id would not be shown, and edits would go to the old
    // file.
    preview->leave_database();
    refresh();
}

void DatabaseView::open_database() {
    const QString path = prompts().open_file(this, "Open database", database_folder(), DB_FILTER);
    if (!path.isEmpty()) switch_to(path);
}

void DatabaseView::new_database() {
    QString path = prompts().save_file(this, "New database", database_folder(), DB_FILTER);
    if (path.isEmpty()) return;
    // The name given gets the database suffix through with_db_suffix before the file is created.
    path = with_db_suffix(path);
    try {
        AnalysisDatabase::create_database(path);
    } catch (const std::exception& e) {
        prompts().critical(this, "New database", "Could not create database:\n" + q(e.what()));
        return;
    }
    // The new file goes through the same validity check as an opened one.
    switch_to(path);
}

// ---- filters and statistics -------------------------------------------------------------

BrowserForm DatabaseView::read_form() const {
    BrowserForm form;
    form.player = player_edit->text();
    form.white = white_edit->text();
    form.black = black_edit->text();
    form.event = event_edit->text();
    form.site = site_edit->text();
    form.eco = eco_edit->text();
    form.year_from = year_from_spin->value();
    form.year_to = year_to_spin->value();
    form.result = result_combo->currentText();
    form.plies_min = plies_min_spin->value();
    form.plies_max = plies_max_spin->value();
    form.mode = mode_combo->currentText();
    form.status = status_combo->currentText();
    form.annotations = annotations_combo->currentText();
    // The search keys have no field in the form; they live in members and are added here.
    form.position_zobrist = position_filter_;
    form.pawn_structure_hash = structure_filter_;
    return form;
}

void DatabaseView::refresh() {
    // This is compared before set_db_path changes the model's path.
    const bool same_database = model_->db_path() == db_path_;
    // Both are read before set_filters, whose reset empties selection_order_.
    const std::optional<GameId> kept = selected_game();
    const int kept_row = selection_order_.isEmpty() ? -1 : selection_order_.front();
    model_->set_db_path(db_path_);
    model_->set_filters(filters_from_form(read_form()));
    // The old selection comes back only if the same row still holds the same game in the same
    // database. After narrowing the filters a game usually moves rows and stays unselected.
    if (same_database && kept && model_->game_id_at(kept_row) == kept) table->selectRow(kept_row);
    StatisticsLineInput line;
    // This is the new total counted by the reset above.
    line.shown = model_->rowCount();
    try {
        AnalysisDatabase db(db_path_, MissingFile::Refuse);
        line.stats = db.database_stats();
    } catch (const std::exception& e) {
        prompts().critical(this, "Database error", q(e.what()));
        // On failure the statistics line keeps its previous text.
        return;
    }
    // The position label is shown only while a position filter is active.
    if (position_filter_) line.position_label = position_label_;
    line.structure_filter = structure_filter_.has_value();
    stats_label->setText(statistics_line(line));
}

void DatabaseView::clear_filters() {
    for (QLineEdit* edit : {player_edit, white_edit, black_edit, event_edit, site_edit, eco_edit}) edit->clear();
    for (QSpinBox* spin : {year_from_spin, year_to_spin, plies_min_spin, plies_max_spin}) spin->setValue(0);
    // Each list goes back to its first entry.
    for (QComboBox* combo : {mode_combo, annotations_combo, result_combo, status_combo}) combo->setCurrentIndex(0);
    position_filter_.reset();
    structure_filter_.reset();
    // One refresh follows all the clearing, because changing the fields doesn't refresh by itself.
    refresh();
}

chess::Board DatabaseView::preview_position() const { return preview->board(); }

void DatabaseView::search_position() {
    const chess::Board board = preview_position();
    // The key covers the whole board as the preview shows it, while the label shows only the piece
    // placement of the FEN.
    position_filter_ = chess::polyglot_key(board);
    position_label_ = q(board.board_fen());
    refresh();
}

void DatabaseView::similar_pawns() {
    structure_filter_ = pawn_structure_hash(preview_position());
    refresh();
}

// ---- selection --------------------------------------------------------------------------

std::vector<GameId> DatabaseView::selected_games() const {
    std::vector<GameId> ids;
    // Games come in the order their rows were picked. A row whose page fails to load is skipped.
    for (int row : selection_order_)
        if (const std::optional<GameId> id = model_->game_id_at(row)) ids.push_back(*id);
    return ids;
}

std::optional<GameId> DatabaseView::selected_game() const {
    const std::vector<GameId> ids = selected_games();
    if (ids.empty()) return std::nullopt;
    // The single game acted on is the first one picked, not the topmost row.
    return ids.front();
}

std::optional<GameId> DatabaseView::selected_or_tell(const QString& title) {
    const std::optional<GameId> id = selected_game();
    if (!id) prompts().information(this, title, SELECT_A_ROW);
    return id;
}

void DatabaseView::on_selection_changed() {
    // The game already shown keeps the preview's place (a refresh selects it again).
    const std::optional<GameId> id = selected_game();
    if (id && id != preview->bound_game()) preview->show_game(db_path_, *id);
}

// The preview writes its whole tree back on each edit, so after anything that
// may have rewritten the stored game it must read that game again.
void DatabaseView::reload_preview() {
    if (const std::optional<GameId> id = preview->bound_game()) preview->show_game(db_path_, *id);
}

// ---- actions on the selection -----------------------------------------------------------

void DatabaseView::open_selected() {
    if (const std::optional<GameId> id = selected_or_tell("Open game")) request_open(*id);
}

void DatabaseView::request_open(GameId id) {
    emit game_open_requested(id);
    reload_preview();  // the game view writes comments and marks into the game
}

void DatabaseView::request_analysis(GameId id) {
    emit game_analyze_requested(id);
    reload_preview();  // the analysis may end in the game view
}

void DatabaseView::analyze_selected() {
    const std::vector<GameId> ids = selected_games();
    if (ids.empty()) {
        prompts().information(this, "Analyze", SELECT_A_ROW);
        return;
    }
    // One game is sent as a single request, which also reloads the preview; several go out as one
    // batch signal.
    if (ids.size() == 1) {
        request_analysis(ids.front());
        return;
    }
    emit games_analyze_batch_requested(QList<GameId>(ids.begin(), ids.end()));
}

void DatabaseView::view_moves_selected() {
    if (const std::optional<GameId> id = selected_or_tell("View moves")) emit game_view_moves_requested(*id);
}

void DatabaseView::edit_metadata_selected() {
    const std::optional<GameId> id = selected_or_tell("Edit metadata");
    if (!id) return;
    EditMetadataDialog editor(db_path_, *id, this, prompts_);
    // If the game couldn't be loaded, the editor isn't run.
    if (!editor.load()) return;
    // The table is refreshed only when the edit is accepted.
    if (run(editor) == QDialog::Accepted) refresh();
}

void DatabaseView::delete_game_asking(GameId id, const QString& question) {
    if (!prompts().question_default_no(this, "Delete game", question)) return;
    try {
        AnalysisDatabase db(db_path_, MissingFile::Refuse);
        db.delete_game(id);
    } catch (const std::exception& e) {
        prompts().critical(this, "Delete failed", q(e.what()));
        return;
    }
    // Refreshing counts again and reads the rows again, so the deleted game's row disappears.
    refresh();
}

void DatabaseView::delete_selected() {
    const std::optional<GameId> id = selected_or_tell("Delete game");
    if (!id) return;
    // Only the first game picked is deleted, however many rows are selected.
    delete_game_asking(*id, QString("Delete game #%1 from the database?\n\nThe per-move analysis will be removed. "
                                    "The original PGN/log file is not affected.")
                                .arg(*id));
}

void DatabaseView::export_selected() {
    const std::vector<GameId> ids = selected_games();
    if (ids.empty()) {
        prompts().information(this, "Export to PGN",
                              "Select one or more rows first (Ctrl+click or Shift+click for multiple).");
        return;
    }
    // The suggested file name comes from the selected ids.
    const QString path =
        save_file_of_kind(prompts(), this, "Export to PGN", dialog_folders::kPgn, export_file_name(ids), PGN_FILTER);
    if (path.isEmpty()) return;
    int written = 0;
    try {
        AnalysisDatabase db(db_path_, MissingFile::Refuse);
        // The database reports how many games it wrote, which the message shows.
        written = db.export_pgns_to_file(ids, path);
    } catch (const std::exception& e) {
        prompts().critical(this, "Export failed", q(e.what()));
        return;
    }
    prompts().information(this, "Export complete", QString("Wrote %1 game(s) to:\n%2").arg(written).arg(path));
}

void DatabaseView::copy_selected_to_database(bool move) {
    const QString title = "Copy to database";
    const std::vector<GameId> ids = selected_games();
    if (ids.empty()) {
        prompts().information(this, title, "Select one or more rows first.");
        return;
    }
    const QString target = prompts().open_file(this, "Choose target database", database_folder(), DB_FILTER);
    if (target.isEmpty()) return;
    if (same_database_file(target, db_path_)) {
        prompts().warning(this, title, "Target is the same database.");
        return;
    }
    if (!AnalysisDatabase::is_valid_database(target)) {
        prompts().critical(this, title, "Target is not a valid database.");
        return;
    }
    CopyTally tally;
    try {
        AnalysisDatabase db(db_path_, MissingFile::Refuse);
        // One game per call, so each game's outcome is known.
        for (GameId id : ids) tally.add(id, db.copy_games_to(target, {id}, true));
        if (move)
            for (GameId id : tally.deletions_for_move()) {
                try {
                    db.delete_game(id);
                } catch (const std::exception&) {
                    // the copy is in the target; the source keeps this one
                }
            }
    } catch (const std::exception& e) {
        prompts().critical(this, title, q(e.what()));
        // After a move failed part way, the refresh drops any rows already deleted.
        if (move) refresh();
        return;
    }
    prompts().information(this, move ? "Move to database" : title, copy_report(tally));
    // A plain copy leaves the source unchanged, so it needs no refresh.
    if (move) refresh();
}

void DatabaseView::import_pgn() {
    const QString path = open_file_of_kind(prompts(), this, "Import PGN", dialog_folders::kPgn, PGN_FILTER);
    if (path.isEmpty()) return;
    PgnImportResult result;
    // Progress is reported in KiB of the file read.
    WorkProgress progress(this, q("Importing games\u2026"), WorkProgress::Unit::kib);
    try {
        AnalysisDatabase db(db_path_, MissingFile::Refuse);
        result = db.import_pgn_file(path, progress.callback());
    } catch (const std::exception& e) {
        // The progress window closes before the message box on both the failure path and the
        // success path.
        progress.close();
        prompts().critical(this, "Import failed", q(e.what()));
        return;
    }
    progress.close();
    prompts().information(this, "Import complete", import_report(result));
    refresh();
}

// ---- the row menu -----------------------------------------------------------------------

bool DatabaseView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table->viewport() && event->type() == QEvent::ContextMenu) {
        const auto* menu_event = static_cast<QContextMenuEvent*>(event);
        show_row_menu(menu_event->pos(), menu_event->modifiers());
        // The menu event is consumed here, so the view's own handling never runs.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void DatabaseView::show_row_menu(const QPoint& pos, Qt::KeyboardModifiers modifiers) {
    const QModelIndex index = table->indexAt(pos);
    if (!index.isValid()) return;
    // A plain right-click selects just the clicked row. With keys held, the selection is kept, so
    // copy and move act on several rows.
    if (modifiers == Qt::NoModifier)
        table->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The menu reads the clicked row, not the selection: open, analyse and delete act on this id,
    // while copy and move act on the whole selection.
    const std::optional<GameSummary> game = model_->game_summary_at(index.row());
    if (!game) return;
    const GameId id = game->game_id;

    QMenu menu(this);
    const auto add = [&menu](const QString& text, bool enabled, auto handler) {
        QAction* action = menu.addAction(text);
        action->setEnabled(enabled);
        // The menu is the connection's context, so the handlers are disconnected when the menu is
        // destroyed on return.
        connect(action, &QAction::triggered, &menu, handler);
    };
    // Analysed games offer open, view moves and re-analyse; the others offer only analyse. Each is
    // enabled only if the owner serves it.
    if (game->is_analyzed) {
        add("Open game view", served_.open_game, [this, id] { request_open(id); });
        add("View moves table...", served_.view_moves, [this, id] { emit game_view_moves_requested(id); });
        add("Re-analyze game...", served_.analyze, [this, id] { request_analysis(id); });
    } else {
        add("Analyze game...", served_.analyze, [this, id] { request_analysis(id); });
    }
    menu.addSeparator();
    add("Copy to database...", true, [this] { copy_selected_to_database(false); });
    add("Move to database...", true, [this] { copy_selected_to_database(true); });
    menu.addSeparator();
    add("Edit metadata...", true, [this] { edit_metadata_selected(); });
    add("Delete game", true,
        [this, id] { delete_game_asking(id, QString("Delete game #%1 from the database?").arg(id)); });
    // The run_menu hook replaces the modal exec when set.
    if (run_menu)
        run_menu(menu, pos);
    else
        menu.exec(table->viewport()->mapToGlobal(pos));
}

// ---- layout -----------------------------------------------------------------------------

void DatabaseView::apply_lock() {
    const bool global = layout_prefs::is_global_locked();
    const bool locked = layout_prefs::effective_locked(SCREEN);
    {
        // Blocking keeps setChecked from running the toggled handler, which would write the
        // screen's lock back.
        const QSignalBlocker quiet(lock_box);
        lock_box->setChecked(locked);
    }
    // The global lock overrides the screen's own, so the box can't change it.
    lock_box->setEnabled(!global);
    table->horizontalHeader()->setSectionResizeMode(locked ? QHeaderView::Fixed : QHeaderView::Interactive);
    layout_prefs::apply_splitter_lock(body_splitter, locked);
    // The preview's inner splitter follows the same lock as the body splitter.
    layout_prefs::apply_splitter_lock(preview->splitter(), locked);
}

void DatabaseView::restore_column_widths() {
    const int stored = layout_prefs::get_int(SCREEN, "col_count", 0);
    // Only the first min(saved count, 13) columns are restored. If 12 were saved, columns 0 to 11
    // get their widths and column 12 keeps its default.
    for (int column = 0; column < std::min(stored, COLUMN_COUNT); ++column) {
        const int width = layout_prefs::get_int(SCREEN, QString("col_w_%1").arg(column), 0);
        // A missing or zero width keeps the default.
        if (width > 0) table->setColumnWidth(column, width);
    }
}

void DatabaseView::store_layout() {
    layout_prefs::save_int(SCREEN, "col_count", COLUMN_COUNT);
    for (int column = 0; column < COLUMN_COUNT; ++column)
        layout_prefs::save_int(SCREEN, QString("col_w_%1").arg(column), table->columnWidth(column));
    layout_prefs::save_window(SCREEN, this);
    layout_prefs::save_splitter(SCREEN, "body", body_splitter);
}

void DatabaseView::done(int result) {
    // done can be reached more than once, so the layout is stored only the first time.
    if (!layout_stored_) {
        layout_stored_ = true;
        store_layout();
    }
    QDialog::done(result);
}

}  // namespace analysis
