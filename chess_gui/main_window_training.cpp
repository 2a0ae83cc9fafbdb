// The Training menu's windows behind a dimming sheet: the puzzle-set library
// with the engine that judges moves, and the rating test's school picker.
#include "chess_gui/main_window.h"

#include "chess_gui/training/dimming_sheet.h"
#include "chess_gui/training/judging_engine.h"
#include "chess_gui/training/rating_dialog.h"
#include "chess_gui/training/sets_dialog.h"
#include "chess_gui/ui_prompts.h"

#include <memory>

void MainWindow::run_training_dialog(const QString& title, const std::function<std::unique_ptr<QDialog>()>& make) {
    DimmingSheet sheet(this);
    try {
        const std::unique_ptr<QDialog> dialog = make();
        run_modal_dialog(*dialog);
    } catch (const std::exception& e) {
        // Both windows open the training store first; without it nothing opens.
        prompts().warning(this, title, QStringLiteral("Could not open the training store:\n") + QString::fromUtf8(e.what()));
    }
}

void MainWindow::on_tactics_training() {
    const QString engine = judging_engine::find(engine_path);
    run_training_dialog(QStringLiteral("Tactics training"),
                        [&] { return std::make_unique<TrainingSets>(engine, this, &prompts()); });
}

void MainWindow::on_rating_test() {
    run_training_dialog(QStringLiteral("Rating test"), [&] { return std::make_unique<RatingTestSchools>(this, &prompts()); });
}
