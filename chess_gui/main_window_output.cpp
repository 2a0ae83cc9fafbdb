// Reactions to the game controller: board, clocks, game over, engine output.
#include "chess_gui/main_window.h"

#include "chess_gui/board_widget.h"
#include "chess_gui/game_controller.h"

void MainWindow::on_board_updated() { board_widget->set_board(controller->board); }
void MainWindow::on_game_over(const QString&) {}
void MainWindow::on_engine_info(const EngineInfo&) {}
void MainWindow::on_engine2_info(const EngineInfo&) {}
void MainWindow::on_clock_updated() {}
void MainWindow::on_status_message(const QString& text) { move_label->setText(text); }
void MainWindow::on_analysis_anchor(const QString&) {}
void MainWindow::redraw_analysis() {}
