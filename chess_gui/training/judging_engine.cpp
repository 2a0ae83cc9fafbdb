/*
 * Locates an engine binary for judging moves and wraps it in a judge that analyses one position
 * per call. find walks a fixed list of candidate paths in order and returns the first executable
 * file; the one-argument overload supplies this program's folders, the system PATH and /usr/games.
 * make_judge returns a closure that starts a fresh engine for each FEN, asks for ENGINE_MULTIPV
 * lines and returns them.
 */
#include "chess_gui/training/judging_engine.h"

#include "chess_gui/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

namespace judging_engine {
namespace {

// isFile rules out directories, which can also carry the executable bit.
bool is_executable_file(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

}  // namespace

QString find(const QString& app_dir, const QString& resource_dir, const QString& path_env, const QString& games_dir,
             const QString& play_engine) {
    QStringList candidates{QDir(app_dir).filePath("bin/Release/stockfish"),
                           QDir(resource_dir).filePath("bin/Release/stockfish")};
    // Empty entries, such as those in "a::b", are skipped; they would otherwise add a bare
    // relative "stockfish".
    for (const QString& folder : path_env.split(QDir::listSeparator(), Qt::SkipEmptyParts))
        candidates << QDir(folder).filePath("stockfish");
    if (!games_dir.isEmpty())
        candidates << QDir(games_dir).filePath("stockfish");
    candidates << QDir(app_dir).filePath("bin/Release/marovant") << QDir(app_dir).filePath("marovant");
    for (const QString& candidate : candidates)
        if (is_executable_file(candidate))
            return candidate;
    return play_engine;
}

QString find(const QString& play_engine) {
    return find(paths::app_dir(), paths::resource_dir(), QProcessEnvironment::systemEnvironment().value("PATH"),
                QStringLiteral("/usr/games"), play_engine);
}

tactics::Judge make_judge(const QString& engine_path) {
    // An empty Judge is what callers receive when there is no engine at all.
    if (engine_path.isEmpty())
        return {};
    return [engine_path](const QString& fen) -> std::vector<analysis::MoveAnalysis> {
        analysis::EngineTimeouts timeouts;
        timeouts.ready = std::chrono::milliseconds(HANDSHAKE_TIMEOUT_MS);
        // The wait for the best move is the thinking time plus a grace period, so a slow reply is
        // still accepted.
        timeouts.bestmove = std::chrono::milliseconds(tactics::ENGINE_MOVETIME_MS + BESTMOVE_GRACE_MS);
        try {
            // encodeName turns the path into the local file-system encoding for the process call.
            analysis::SyncUCIEngine engine(QFile::encodeName(engine_path).toStdString(), timeouts);
            engine.start();
            // Sent whether or not the engine offers it.
            engine.set_option("Hash", "128");
            // Only the analysed lines are returned; the best move is not used.
            auto [lines, best] = engine.analyze_position(fen.toStdString(), 0, tactics::ENGINE_MULTIPV,
                                                         tactics::ENGINE_MOVETIME_MS);
            engine.quit();
            return lines;
        } catch (const std::exception&) {
            // Any failure counts as no engine; the driver's destructor ends the process.
            return {};
        }
    };
}

}  // namespace judging_engine
