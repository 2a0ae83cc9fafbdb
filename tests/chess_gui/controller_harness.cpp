/*
 * Builds game and match settings from a few arguments and drives a game controller whose folders
 * are redirected into the harness's scratch directory. The constructor redirects the paths first,
 * then creates the controller and appends each status, game-over and saved-games text it emits to
 * the matching list. The waits poll these lists, so start_game compares the count of "Game
 * started!" before and after it asks for a new game.
 */
#include "controller_harness.h"

#include "chess_gui/paths.h"
#include "fake_engine_dir.h"

NewGameSettings game_settings(chess::Color user, int level, qint64 base_ms, qint64 inc_ms, qint64 movetime_ms) {
    NewGameSettings s;
    s.player_color = user;
    s.elo_level_idx = level;
    s.time_base_ms = base_ms;
    s.time_inc_ms = inc_ms;
    s.movetime_ms = movetime_ms;
    return s;
}

MatchSettings match_settings(const QString& engine1, const QString& engine2, int games, qint64 base_ms,
                             qint64 inc_ms, qint64 movetime_ms, const QString& style1, const QString& style2) {
    MatchSettings s;
    s.engine1_path = engine1;
    s.engine2_path = engine2;
    s.num_games = games;
    s.time_base_ms = base_ms;
    s.time_inc_ms = inc_ms;
    s.movetime_ms = movetime_ms;
    s.engine1_style = style1;
    s.engine2_style = style2;
    return s;
}

ControllerHarness::ControllerHarness() {
    // This runs before the controller exists, so anything the controller looks up in its
    // constructor already lies in the scratch directory.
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
    // The lists are declared after the controller and so would be destroyed first; resetting here
    // removes the controller, and the lambdas that append to those lists, while the lists still
    // exist.
    controller->stop_match();
    controller.reset();
}

bool ControllerHarness::wait_for_status(const QString& text, int timeout_ms) {
    return wait_until([&] { return said(text); }, timeout_ms);
}

bool ControllerHarness::start_game(const QString& engine_path, chess::Color user, int level, qint64 base_ms,
                                   qint64 movetime_ms) {
    // An earlier game's announcement must not satisfy this wait.
    const int started = statuses.count(QStringLiteral("Game started!"));
    controller->set_engine_path(engine_path);
    controller->new_game(game_settings(user, level, base_ms, 0, movetime_ms));
    return wait_until([&] { return statuses.count(QStringLiteral("Game started!")) > started; });
}

void ControllerHarness::user_move(const char* uci) {
    const auto move = controller->board().parse_uci(uci);
    // When parse_uci yields nothing, the move is dropped without calling the controller.
    if (move) controller->human_move(*move);
}
