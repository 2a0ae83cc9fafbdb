#include "controller_harness.h"

#include "chess_gui/paths.h"
#include "fake_engine_dir.h"

ControllerHarness::ControllerHarness() {
    paths::set_test_root(root.path());
    controller = std::make_unique<GameController>();
    QObject::connect(controller.get(), &GameController::status_message,
                     [this](const QString& text) { statuses << text; });
    QObject::connect(controller.get(), &GameController::game_over,
                     [this](const QString& text) { game_overs << text; });
    QObject::connect(controller.get(), &GameController::match_pgn_saved,
                     [this](const QString& path) { saved_pgns << path; });
}

ControllerHarness::~ControllerHarness() {
    controller->stop_match();
    controller.reset();
}

bool ControllerHarness::wait_for_status(const QString& text, int timeout_ms) {
    return wait_until([&] { return said(text); }, timeout_ms);
}

bool ControllerHarness::start_game(const QString& engine_path, chess::Color user, int level, qint64 base_ms,
                                   qint64 movetime_ms) {
    const int started = statuses.count(QStringLiteral("Game started!"));
    controller->set_engine_path(engine_path);
    controller->new_game(user, level, base_ms, 0, movetime_ms);
    return wait_until([&] { return statuses.count(QStringLiteral("Game started!")) > started; });
}

void ControllerHarness::user_move(const char* uci) {
    const auto move = controller->board.parse_uci(uci);
    if (move) controller->human_move(*move);
}
