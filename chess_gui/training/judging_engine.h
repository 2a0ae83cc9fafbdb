#pragma once
// The engine that judges the trainer's moves: where it is looked for, and
// the judge that asks it about one position.
#include "chess_gui/training/tactics_session.h"

#include <QString>

namespace judging_engine {

// The first executable file of: bin/Release/stockfish under the program's
// folder, the same under the resource folder, stockfish on `path_env` (a
// PATH-style list) or in `games_dir`, bin/Release/marovant under the
// program's folder, marovant beside the program; else `play_engine`
// (possibly empty: the trainer then works without an engine).
QString find(const QString& app_dir, const QString& resource_dir, const QString& path_env, const QString& games_dir,
             const QString& play_engine);
// The same for this program, with the system's PATH and /usr/games.
QString find(const QString& play_engine);

// How long the trainer waits for the engine at most: the handshake replies,
// and the best move beyond the thinking time.
inline constexpr int HANDSHAKE_TIMEOUT_MS = 10000;
inline constexpr int BESTMOVE_GRACE_MS = 10000;

// A judge that starts the engine for each request (Hash 128, ENGINE_MULTIPV
// lines, ENGINE_MOVETIME_MS) and quits it; any failure gives no lines. An
// empty path gives no judge.
tactics::Judge make_judge(const QString& engine_path);

}  // namespace judging_engine
