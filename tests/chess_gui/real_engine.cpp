#include "real_engine.h"

#include <QFileInfo>

#include "chess_gui/uci_engine.h"
#include "chesslib/board.h"
#include "fake_engine_dir.h"

namespace {
// An engine counts as answering once it completes the handshake and plays a
// real move from the start position (an unfinished search answers "0000").
QString if_answering(const QString& path) {
    if (!QFileInfo(path).isExecutable()) return QString();
    UCIEngine probe;
    if (!probe.start(path)) return QString();
    bool ok = wait_until([&] { return probe._got_uciok; }, 3000);
    if (ok) {
        probe.go(QStringLiteral("startpos"), QStringLiteral("movetime 50"));
        ok = wait_until([&] { return !probe._pending_bestmove.isEmpty(); }, 3000) &&
             chess::Board().parse_uci(probe._pending_bestmove.toStdString()).has_value();
    }
    probe.quit();
    return ok ? path : QString();
}
}  // namespace

QString answering_marovant() {
#ifdef MAROVANT_ENGINE_BIN
    static const QString path = if_answering(QStringLiteral(MAROVANT_ENGINE_BIN));
    return path;
#else
    return QString();
#endif
}

QString answering_stockfish() {
    static const QString path = if_answering(QStringLiteral("/usr/games/stockfish"));
    return path;
}
