#pragma once
// The best lines of a position from a UCI engine at a fixed depth, for the
// puzzle maker: a thin waiting layer over the GUI's engine client, run from
// the tool's own event loop.
#include "chess_gui/uci_engine.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct EngineLine {
    QStringList pv;
    std::optional<qint64> cp;
    std::optional<qint64> mate;
    // Pawns from the side to move's view; a mate counts 100 less its distance
    // (so nearer mates rank higher), a mate against as the negative.
    double pawns() const;
};

class EngineLines {
public:
    // Starts the engine and sets its options; false when it does not answer.
    bool start(const QString& path, int hash_mb);
    // The engine's lines of `fen`, best first; empty when it failed.
    std::vector<EngineLine> analyse(const QString& fen, int depth, int multipv);
    QString name() const { return engine_.name; }
    ~EngineLines();

private:
    bool wait_for(const std::function<bool()>& done, int timeout_ms);
    UCIEngine engine_;
};
