// The Analysis menu's windows on the analysed games of the current database:
// a stored game's moves table, the players and the comparison of the two
// MultiPV modes.
#include "chess_gui/main_window.h"

#include <QLineEdit>

#include "chess_gui/analysis/dialogs/compare_view.h"
#include "chess_gui/analysis/dialogs/database_view.h"
#include "chess_gui/analysis/dialogs/moves_view.h"
#include "chess_gui/analysis/dialogs/player_view.h"
#include "chess_gui/db_manager.h"
#include "chess_gui/ui_prompts.h"

void MainWindow::show_game_moves(std::int64_t game_id, QWidget* parent) {
    analysis::MovesView view(db_manager::instance().current(), game_id, parent ? parent : this, prompts());
    if (view.load()) run_modal_dialog(view);
}

void MainWindow::on_players() {
    if (!make_default_database_if_missing()) return;
    std::optional<QString> player;
    {
        analysis::PlayerView view(db_manager::instance().current(), this, prompts());
        connect(&view, &analysis::PlayerView::games_for_player_requested, this,
                [&player](const QString& name) { player = name; });
        run_modal_dialog(view);
    }
    // The player view closes itself on the request; the browser takes its place.
    if (player) browse_player_games(*player);
}

void MainWindow::browse_player_games(const QString& name) {
    if (!make_default_database_if_missing()) return;
    analysis::DatabaseView view(db_manager::instance().current(), this, &prompts());
    view.player_edit->setText(name);
    view.refresh();
    run_database_view(view);
}

void MainWindow::on_compare_modes() {
    if (!make_default_database_if_missing()) return;
    analysis::CompareView view(db_manager::instance().current(), this, prompts());
    run_modal_dialog(view);
}
