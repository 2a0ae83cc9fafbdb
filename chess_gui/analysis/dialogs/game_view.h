#pragma once
// One analysed game up close: a board stepped ply by ply, each player's ratings
// and the move in hand, the engine's alternatives, the move list with its
// comments and NAGs, and each player's standing in the database. Lines the
// user explores never change the game; annotation edits of a stored game are
// written into its PGN at once. The panels only draw what GameView hands them.
#include <QFrame>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "chess_gui/analysis/database.h"
#include "chess_gui/analysis/game_view_figures.h"
#include "chess_gui/analysis/game_view_model.h"
#include "chess_gui/analysis/measurements.h"
#include "chess_gui/game_records.h"
#include "chesslib/board.h"

class BoardWidget;
class MoveListWidget;
class PanelHeader;
class QCheckBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QSplitter;
class QTableWidget;
class UiPrompts;

namespace analysis {

inline const QString GAME_VIEW_SCREEN = QStringLiteral("game_view");

// A plain-text label in a font of its own; a selectable one lets the user
// select and copy its text.
QLabel* make_label(const QString& text, bool bold, int base_pt, bool selectable, QWidget* parent = nullptr);

// A borderless frame that reports a left-button press.
class ClickableFrame : public QFrame {
    Q_OBJECT
public:
    explicit ClickableFrame(QWidget* parent = nullptr);
signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    // A selectable label takes the press itself, so presses on the frame's
    // labels are watched as well (and still reach them).
    void childEvent(QChildEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Sizes a panel's texts by one factor, counted in whole tenths (0.6 .. 2.5) so
// that repeated steps land exactly on their values.
class FontScaler {
public:
    static constexpr int MIN_TENTHS = 6;
    static constexpr int MAX_TENTHS = 25;
    static constexpr int MIN_POINT_SIZE = 6;

    // Without a base size the widget's present point size counts (9 when it has none).
    void register_widget(QWidget* widget, std::optional<double> base_pt = std::nullopt);
    void zoom_in();
    void zoom_out();
    double scale() const { return tenths_ / 10.0; }
    // base x scale, rounded half to even, at least MIN_POINT_SIZE.
    static int point_size(double base_pt, int tenths);

private:
    void apply();
    QList<QPair<QPointer<QWidget>, double>> widgets_;
    int tenths_ = 10;
};

// One side's ratings, the move in hand at the current ply, and the side's
// assessment and phase tables.
class PlayerPanel : public QWidget {
    Q_OBJECT
public:
    PlayerPanel(const QString& side, const QString& title, QWidget* parent = nullptr);
    void set_measurement(const Measurement& m);
    void set_current_ply(int k);

    FontScaler& scaler() { return scaler_; }
    QLabel* name_label() const { return name_; }
    // The value and third line of a column ("Best Move", "Played Move", "GSR", ...).
    QLabel* value_label(const QString& caption) const;
    QLabel* detail_label(const QString& caption) const;
    ClickableFrame* best_column() const { return best_frame_; }
    ClickableFrame* played_column() const { return played_frame_; }
    QTableWidget* assessment_table() const { return assessment_; }
    QTableWidget* phase_table() const { return phase_; }

signals:
    void best_move_clicked(int ply);
    void played_move_clicked(int ply);

private:
    QString side_;
    std::optional<Measurement> measurement_;
    int current_ply_ = 0;
    FontScaler scaler_;
    QLabel* name_ = nullptr;
    QList<QPair<QString, QPair<QLabel*, QLabel*>>> columns_;
    ClickableFrame* best_frame_ = nullptr;
    ClickableFrame* played_frame_ = nullptr;
    QTableWidget* assessment_ = nullptr;
    QTableWidget* phase_ = nullptr;
};

// Each player's standing across the database: games, strength, external Elo.
class AggregatesStrip : public QWidget {
    Q_OBJECT
public:
    explicit AggregatesStrip(QWidget* parent = nullptr);
    void set_aggregates(const std::optional<PlayerStats>& white, const std::optional<PlayerStats>& black,
                        const QString& white_name, const QString& black_name);
    // Row 0 White, row 1 Black; column 0 the name, 1..3 games, strength, Elo.
    QLabel* cell(int row, int column) const { return cells_[row][column]; }
    FontScaler& scaler() { return scaler_; }

private:
    FontScaler scaler_;
    QLabel* cells_[2][4] = {};
};

class MoveListPanel : public QWidget {
    Q_OBJECT
public:
    explicit MoveListPanel(QWidget* parent = nullptr);
    void populate(const std::optional<Measurement>& m, const AnnotationCache* cache);
    void set_current_ply(int k);
    void set_table_enabled(bool enabled);

    MoveListWidget* move_list() const { return list_; }
    QPushButton* table_button() const { return table_button_; }

signals:
    void move_clicked(int ply);
    void annotation_changed(int ply, QString comment, NagSet nags);
    void open_table_requested();

private:
    MoveListWidget* list_ = nullptr;
    QPushButton* table_button_ = nullptr;
};

class AlternativesPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int MIN_TABLE_PT = 7;
    explicit AlternativesPanel(QWidget* parent = nullptr);
    void show_for_ply(const PlyMeasurement* ply);
    QTableWidget* table() const { return table_; }
    void zoom_in();
    void zoom_out();

signals:
    void move_chosen(QString san);

private:
    void set_table_pt(int pt);
    QTableWidget* table_ = nullptr;
    std::vector<AlternativeRow> rows_;
};

class BoardPanel : public QWidget {
    Q_OBJECT
public:
    explicit BoardPanel(QWidget* parent = nullptr);

    BoardWidget* board = nullptr;
    QPushButton* analyse_button = nullptr;
    QWidget* exploration_bar = nullptr;
    QLabel* exploration_label = nullptr;
    QPushButton* back_one_button = nullptr;
    QPushButton* return_button = nullptr;
    // "|◀", "◀", "▶", "▶|".
    QList<QPushButton*> step_buttons;
    FontScaler& scaler() { return scaler_; }

private:
    FontScaler scaler_;
};

class GameView : public QWidget {
    Q_OBJECT
public:
    explicit GameView(QWidget* parent = nullptr, UiPrompts* prompts = nullptr);

    // Shows a game; may be called again for another. Bound (annotations stored,
    // the moves table available) when both the path and the id are given.
    // Without `pgn_text` a bound view reads the stored PGN.
    void set_measurement(const Measurement& m, const std::optional<PlayerStats>& white_stats = std::nullopt,
                         const std::optional<PlayerStats>& black_stats = std::nullopt,
                         const std::optional<QString>& db_path = std::nullopt,
                         const std::optional<GameId>& game_id = std::nullopt,
                         const std::optional<std::string>& pgn_text = std::nullopt);
    void persist_layout();

    void go_to_ply(int k);
    void step(int delta) { go_to_ply(model_.current_ply() + delta); }
    bool bound() const { return db_path_.has_value() && game_id_.has_value(); }

    const GameViewModel& model() const { return model_; }
    BoardPanel* board_panel() const { return board_panel_; }
    PlayerPanel* player_panel(const QString& side) const { return side == "black" ? black_ : white_; }
    MoveListPanel* move_list_panel() const { return move_list_; }
    AlternativesPanel* alternatives_panel() const { return alternatives_; }
    AggregatesStrip* aggregates() const { return aggregates_; }
    QCheckBox* lock_box() const { return lock_box_; }
    QList<QSplitter*> splitters() const;

    // Runs the moves table of the bound game (a modal MovesView); the main
    // window and tests replace it. It may throw: the failure is then shown.
    std::function<void(QWidget* parent, const QString& db_path, GameId game_id)> open_moves_table;

signals:
    void analyse_position_requested(QString fen);
    void ply_changed(int ply);

private:
    void show_position();
    void show_exploration();
    void on_board_move(const chess::Move& move);
    void on_marks_changed(const QList<SquareMark>& squares, const QList<ArrowMark>& arrows);
    void on_annotation_changed(int ply, const QString& comment, const NagSet& nags);
    void write_back();
    void on_open_table();
    void apply_lock();
    void on_lock_toggled(bool locked);

    UiPrompts& prompts_;
    GameViewModel model_;
    std::optional<QString> db_path_;
    std::optional<GameId> game_id_;
    QList<QMetaObject::Connection> edit_connections_;

    QCheckBox* lock_box_ = nullptr;
    QSplitter* main_split_ = nullptr;
    QSplitter* right_split_ = nullptr;
    QSplitter* players_split_ = nullptr;
    QSplitter* notation_split_ = nullptr;
    BoardPanel* board_panel_ = nullptr;
    PlayerPanel* white_ = nullptr;
    PlayerPanel* black_ = nullptr;
    AlternativesPanel* alternatives_ = nullptr;
    MoveListPanel* move_list_ = nullptr;
    AggregatesStrip* aggregates_ = nullptr;
};

}  // namespace analysis
