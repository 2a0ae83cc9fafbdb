#pragma once
// The notation panel: the moves of a game with numbers, NAG symbols,
// comments and evaluations, the current move highlighted, clicks reported and
// the current move annotated from a context menu. Flat mode shows a list fed
// move by move; tree mode shows a whole game tree with its variations.
#include <QTextBrowser>

#include "chess_gui/game_records.h"
#include "chess_gui/notation_html.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "chesslib/game.h"

class QMenu;

// The figurine switch and display form, shared by every notation panel.
using notation::fan;
using notation::figurines_enabled;
using notation::set_figurines;

class MoveListWidget : public QTextBrowser {
    Q_OBJECT
public:
    explicit MoveListWidget(QWidget* parent = nullptr);
    ~MoveListWidget() override;

    void refresh_theme();
    void zoom_in();
    void zoom_out();
    void clear_moves();
    void set_game(std::shared_ptr<chess::Game> game);
    void set_current_node(chess::GameNode* node);
    void set_opening(const QString& eco_code, const QString& eco_name);
    void set_game_header(const QString& text);
    // Shows a whole flat record at once (one render instead of one per move),
    // with `current` as the current ply (the last one when not given).
    void set_moves(const QList<MoveRecord>& records, std::optional<int> current = std::nullopt);
    // What the main window shows, in one render that keeps the panel's scroll where the
    // current move stays in view: a game tree at its current node, or, without a game,
    // a flat record at its current ply. The opening stays as it was.
    void show_tree(std::shared_ptr<chess::Game> game, chess::GameNode* current, const QString& header);
    void show_record(const QList<MoveRecord>& records, int current, const QString& header);
    void add_move(const QString& san, const QString& eval = QString(), const QString& comment = QString(),
                  const std::optional<NagSet>& nags = std::nullopt);
    void set_current_ply(int ply);
    void _refresh();

    int font_size() const { return font_size_; }
    bool tree_mode() const { return game_ != nullptr; }
    chess::GameNode* current_node() const { return current_node_; }

    // The annotation menu of the current move, or null when there is none to
    // annotate. The caller owns it.
    QMenu* build_annotation_menu();
    // Handles a clicked link ("ply:N" or "node:K").
    void handle_link(const QString& link);

    // Opens the annotation editor; returns the new comment and NAGs, or
    // nothing when cancelled. Tests replace it.
    struct Annotation {
        QString comment;
        NagSet nags;
    };
    std::function<std::optional<Annotation>(const QString& san, const QString& comment, const NagSet& nags)>
        edit_annotation;

    // Flat mode, indexed by ply - 1.
    QStringList moves, evals, comments;
    QList<NagSet> nags;
    int current_ply = 0;
    QString eco_code, eco_name, game_header;

signals:
    void move_clicked(int ply);
    void node_clicked(chess::GameNode* node);
    void annotation_changed(int ply, QString comment, NagSet nags);
    void node_annotation_changed(chess::GameNode* node);

protected:
    // Copies the moves as they read, without the joiners that hold them together.
    QMimeData* createMimeDataFromSelection() const override;

private:
    // The move the menu acts on: its SAN, comment and NAGs, and how to store a change.
    struct Target {
        QString san, comment;
        NagSet nags;
        std::function<void(const QString&, const NagSet&)> store;
    };
    std::optional<Target> annotation_target();
    void set_record(const QList<MoveRecord>& records);
    // Scrolls the panel only as far as it takes to bring the current move into view.
    void show_current_move();
    // Where the current move's link begins in the document; none before the first move.
    std::optional<int> current_move_position() const;
    void show_annotation_menu(const QPoint& pos);

    std::shared_ptr<chess::Game> game_;
    chess::GameNode* current_node_ = nullptr;
    std::vector<chess::GameNode*> anchors_;
    int font_size_ = 18;
};
