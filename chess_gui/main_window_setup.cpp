// The main window's position set-up and opening reference: a position built
// by hand goes onto the controller's board, and a named line from the
// reference is played out and offered to play on from.
#include "chess_gui/main_window.h"

#include "chess_gui/dialogs/opening_browser.h"
#include "chess_gui/dialogs/setup_position_dialog.h"
#include "chess_gui/game_controller.h"
#include "chess_gui/i18n.h"
#include "chess_gui/openings.h"
#include "chess_gui/ui_prompts.h"

#include <QLabel>

void MainWindow::on_setup_position() {
    SetupPositionDialog dialog(QString::fromStdString(controller->board().fen()), this, &prompts());
    if (run_modal_dialog(dialog) != QDialog::Accepted) return;
    apply_position_setup(dialog.get_fen());
}

void MainWindow::apply_position_setup(const QString& fen) {
    if (!controller->set_up_position(fen)) {
        prompts().warning(this, QStringLiteral("Setup"), QStringLiteral("Could not apply position."));
        return;
    }
    move_label->setText(i18n::tr("position_set"));
}

void MainWindow::on_opening_reference() {
    if (controller->game_active()) {
        prompts().information(this, QStringLiteral("Opening reference"), i18n::tr("game_in_progress"));
        return;
    }
    // The browser lists the reference; without it there is nothing to show.
    if (openings::all_lines().empty() && !openings::load_error().isEmpty()) {
        prompts().warning(this, QStringLiteral("Opening reference"),
                          QStringLiteral("The opening reference could not be loaded:\n") + openings::load_error());
        return;
    }
    OpeningBrowser browser(this, controller->board());
    run_modal_dialog(browser);
    if (!browser.practice_line) return;
    const openings::OpeningLine& line = *browser.practice_line;
    const QStringList moves = line.uci.split(' ', Qt::SkipEmptyParts);
    if (controller->load_opening_line(moves, line.eco + ' ' + openings::label(line)) == 0) {
        prompts().warning(this, QStringLiteral("Opening reference"), QStringLiteral("That line could not be played out."));
        return;
    }
    on_play_from_here();
}
