// Game, file, engine and training actions of the main window.
#include "chess_gui/main_window.h"

#include "chess_gui/game_controller.h"

void MainWindow::on_new_game() {}
void MainWindow::on_pause() {}
void MainWindow::on_open_pgn() {}
void MainWindow::on_prev_game() {}
void MainWindow::on_next_game() {}
void MainWindow::on_pick_game() {}
void MainWindow::on_save_pgn() {}
void MainWindow::on_play_from_here() {}
void MainWindow::on_takeback() {}
void MainWindow::on_resign() {}
void MainWindow::on_continue_game() {}
void MainWindow::on_toggle_analysis() {}
void MainWindow::on_toggle_book() {}
void MainWindow::on_book_move(const QString&) {}
void MainWindow::on_stop_match() {}
void MainWindow::on_select_engine() {}
void MainWindow::on_registered_engines() {}
void MainWindow::on_notation_ply_clicked(int) {}
void MainWindow::on_flat_annotation(int, const QString&, const std::set<int>&) {}
void MainWindow::on_tree_annotation(chess::GameNode*) {}
void MainWindow::update_game_navigation() {}
