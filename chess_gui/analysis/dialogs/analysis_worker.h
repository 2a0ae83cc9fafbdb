#pragma once
// The engine analysis of the first game of a PGN file, on a thread of its own.
// It touches no database and no widget; its results reach the dialog through
// queued signals. Once cancelled it emits nothing more, and the engine is told
// to stop and quit within a tenth of a second.
#include <QString>
#include <QThread>

#include <atomic>
#include <string>

#include "chess_gui/analysis/engine_adapter.h"
#include "chess_gui/analysis/measurements.h"

namespace analysis {

// The start position, the moves and the header fields of a PGN file's first
// game, read as the worker reads it. ValueError "No games found in {path}" /
// "Selected game has no moves"; FileNotFoundError when it cannot be read.
struct PgnGameSource {
    std::string start_fen;  // the "FEN" tag, else the standard start
    bool from_fen_tag = false;
    std::vector<chess::Move> moves;
    GameHeader header;
};
PgnGameSource read_first_pgn_game(const QString& path);

class EngineAnalysisWorker : public QThread {
    Q_OBJECT
public:
    EngineAnalysisWorker(QString pgn_path, EngineConfig config, double engine_rating, QObject* parent = nullptr);
    ~EngineAnalysisWorker() override;

    // Deleted when the run ends, however it ends.
    void remove_file_when_done(bool remove) { remove_file_ = remove; }
    // From any thread: drop the results and stop the engine.
    void cancel() { cancelled_ = true; }
    bool is_cancelled() const { return cancelled_; }

signals:
    void progress(int done, int total);
    void finished_ok(const analysis::Measurement& measurement);
    // The message, a line break and where it happened.
    void failed(const QString& message);

protected:
    void run() override;

private:
    QString pgn_path_;
    EngineConfig config_;
    double engine_rating_;
    bool remove_file_ = false;
    CancelFlag cancelled_{false};
};

}  // namespace analysis
