#pragma once
// The best lines of a position from a UCI engine at a fixed depth, for the
// puzzle maker: a thin waiting layer over the GUI's engine client, run from
// the tool's own event loop.
#include "chess_gui/uci_engine.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// One line as the engine scored it, from the side to move's view.
struct EngineLine {
    QStringList pv;
    std::optional<qint64> cp;
    std::optional<qint64> mate;
    qint64 depth = 0;
};

class EngineLines {
public:
    // Starts the engine and sets its options; false when it does not answer.
    bool start(const QString& path, int hash_mb);
    // The engine's lines of `fen` searched to `depth` (and for at most
    // `movetime_ms` when that is not 0), best first; empty when it failed.
    std::vector<EngineLine> analyse(const QString& fen, int depth, int multipv, int movetime_ms = 0);
    // Clears what the engine learnt from earlier searches (its hash table and
    // move histories), so that the next search comes out as a fresh engine's
    // would; false when it does not answer.
    bool forget();
    QString name() const { return engine_.name; }
    ~EngineLines();

private:
    bool wait_for(const std::function<bool()>& done, int timeout_ms);
    bool ready();
    UCIEngine engine_;
};
