// The Training menu's tactics training: the puzzle-set library behind a
// dimming sheet, with the engine that judges moves.
#include "chess_gui/main_window.h"

#include "chess_gui/training/dimming_sheet.h"
#include "chess_gui/training/judging_engine.h"
#include "chess_gui/training/sets_dialog.h"
#include "chess_gui/ui_prompts.h"

void MainWindow::on_tactics_training() {
    const QString engine = judging_engine::find(engine_path);
    DimmingSheet sheet(this);
    try {
        TrainingSets dialog(engine, this, &prompts());
        if (run_dialog)
            run_dialog(dialog);
        else
            dialog.exec();
    } catch (const std::exception& e) {
        prompts().warning(this, QStringLiteral("Tactics training"),
                          QStringLiteral("Could not open the training store:\n") + QString::fromUtf8(e.what()));
    }
}
