#pragma once
// Test support: a game controller whose folders lie in a scratch directory,
// with the texts it announces collected.
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "chess_gui/game_controller.h"

// The settings of a game against the engine and of a match; the rest as the structs have them.
NewGameSettings game_settings(chess::Color user, int level = DEFAULT_ELO_LEVEL, qint64 base_ms = 600000,
                              qint64 inc_ms = 0, qint64 movetime_ms = 0);
MatchSettings match_settings(const QString& engine1, const QString& engine2, int games, qint64 base_ms = 60000,
                             qint64 inc_ms = 0, qint64 movetime_ms = 0, const QString& style1 = "PeSTO",
                             const QString& style2 = "PeSTO");

struct ControllerHarness {
    ControllerHarness();
    ~ControllerHarness();

    // True once a status text equal to `text` has been announced.
    bool said(const QString& text) const { return statuses.contains(text); }
    bool wait_for_status(const QString& text, int timeout_ms = 20000);
    // Starts a game against the engine at `engine_path` and waits until it runs.
    bool start_game(const QString& engine_path, chess::Color user, int level = DEFAULT_ELO_LEVEL,
                    qint64 base_ms = 0, qint64 movetime_ms = 50);
    // Plays a legal UCI move as the user would.
    void user_move(const char* uci);

    QTemporaryDir root;
    std::unique_ptr<GameController> controller;
    QStringList statuses;
    QStringList game_overs;
    QStringList saved_pgns;
};
