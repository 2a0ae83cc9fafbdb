#pragma once
// The browser of one analysis database: a filter form over the paged game
// table, a preview of the selected game, and the actions on the selected games
// (delete, export, copy or move to another database, import, metadata).
//
// It opens no game view and runs no analysis itself: those it asks for by
// signal, and the window that connects them says which it serves (set_served),
// so no button is a dead click. After an analysis it was asked for, the caller
// calls refresh(). The database it shows is always the database manager's
// current one.
#include <QDialog>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "chess_gui/analysis/database.h"
#include "chess_gui/analysis/database_browse.h"
#include "chesslib/board.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPoint;
class QPushButton;
class QSpinBox;
class QSplitter;
class QTableView;
class QToolButton;
class UiPrompts;

namespace analysis {

class DatabasePreviewPane;
class GameTableModel;

// The requests the connecting window answers.
struct ServedRequests {
    bool open_game = false;
    bool analyze = false;
    bool view_moves = false;
};

class DatabaseView : public QDialog {
    Q_OBJECT
public:
    // Without a path the current database is shown; either way it becomes the
    // current one. Without `prompts` the standard message boxes are used.
    explicit DatabaseView(const QString& db_path = QString(), QWidget* parent = nullptr,
                          UiPrompts* prompts = nullptr);
    ~DatabaseView() override;

    // Reads the form, hands the filters to the table and redraws the statistics line.
    void refresh();
    void clear_filters();
    void set_served(const ServedRequests& served);

    const QString& db_path() const { return db_path_; }
    GameTableModel* model() const { return model_; }
    // The games of the selected rows in the order the rows joined the
    // selection (a range joins top to bottom); unreadable rows are left out.
    std::vector<GameId> selected_games() const;
    std::optional<GameId> selected_game() const;
    // The position the position and pawn searches look for: the preview's.
    chess::Board preview_position() const;

    // Actions of the buttons and the row menu.
    void open_selected();
    void analyze_selected();
    void view_moves_selected();
    void edit_metadata_selected();
    void delete_selected();
    void export_selected();
    void copy_selected_to_database(bool move);
    void import_pgn();
    void search_position();
    void similar_pawns();
    void open_database();
    void new_database();
    // Moves the browser to another database (or explains why not).
    void switch_to(const QString& path);
    // The row menu of a table position (viewport coordinates); nothing outside
    // the rows. Without a modifier key the row becomes the only selected one.
    void show_row_menu(const QPoint& pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    // Tests replace these to answer sub-dialogs and menus without showing them.
    std::function<int(QDialog&)> run_dialog;
    std::function<void(QMenu&, const QPoint&)> run_menu;

    // Widgets, reachable for the main window, tests and screenshots.
    QComboBox* database_combo = nullptr;
    QToolButton* open_button = nullptr;
    QToolButton* new_button = nullptr;
    QToolButton* import_button = nullptr;
    QToolButton* export_button = nullptr;
    QToolButton* search_position_button = nullptr;
    QToolButton* similar_pawns_button = nullptr;
    QToolButton* clear_filter_button = nullptr;
    QLabel* stats_label = nullptr;
    QLineEdit* player_edit = nullptr;
    QLineEdit* white_edit = nullptr;
    QLineEdit* black_edit = nullptr;
    QLineEdit* event_edit = nullptr;
    QLineEdit* site_edit = nullptr;
    QLineEdit* eco_edit = nullptr;
    QSpinBox* year_from_spin = nullptr;
    QSpinBox* year_to_spin = nullptr;
    QSpinBox* plies_min_spin = nullptr;
    QSpinBox* plies_max_spin = nullptr;
    QComboBox* mode_combo = nullptr;
    QComboBox* annotations_combo = nullptr;
    QComboBox* result_combo = nullptr;
    QComboBox* status_combo = nullptr;
    QPushButton* apply_button = nullptr;
    QPushButton* clear_button = nullptr;
    QSplitter* body_splitter = nullptr;
    QTableView* table = nullptr;
    DatabasePreviewPane* preview = nullptr;
    QCheckBox* lock_box = nullptr;
    QPushButton* open_selected_button = nullptr;
    QPushButton* analyze_button = nullptr;
    QPushButton* view_moves_button = nullptr;
    QPushButton* edit_metadata_button = nullptr;
    QPushButton* export_pgn_button = nullptr;
    QPushButton* delete_button = nullptr;
    QPushButton* close_button = nullptr;

signals:
    void game_open_requested(analysis::GameId id);
    void game_analyze_requested(analysis::GameId id);
    void games_analyze_batch_requested(const QList<analysis::GameId>& ids);
    void game_view_moves_requested(analysis::GameId id);

protected:
    // Every way of closing stores the layout.
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    QWidget* build_switcher();
    QWidget* build_tools();
    QWidget* build_filters();
    QWidget* build_bottom_row();
    void build_table();
    QToolButton* tool_button(const QString& text, const QString& tip);
    void rebuild_combo();
    void on_combo_activated(int index);
    BrowserForm read_form() const;
    void on_selection_changed();
    void reload_preview();
    void request_open(GameId id);
    void request_analysis(GameId id);
    void apply_lock();
    void restore_column_widths();
    void store_layout();
    // A box titled `title` with `text` when nothing is selected.
    std::optional<GameId> selected_or_tell(const QString& title);
    void delete_game_asking(GameId id, const QString& question);
    int run(QDialog& dialog);
    QString database_folder() const;
    UiPrompts& prompts() const;

    QString db_path_;
    UiPrompts* prompts_ = nullptr;
    GameTableModel* model_ = nullptr;
    ServedRequests served_;
    std::optional<std::uint64_t> position_filter_;
    QString position_label_;
    std::optional<std::int64_t> structure_filter_;
    QList<int> selection_order_;  // table rows, in the order they joined the selection
    bool layout_stored_ = false;
};

}  // namespace analysis
