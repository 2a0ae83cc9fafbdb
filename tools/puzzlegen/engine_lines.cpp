/*
 * Lets a tool ask a UCI engine questions and wait for the answers in line, on top of the GUI's
 * asynchronous engine client. Each call sends commands and then runs wait_for, which pumps Qt
 * events so the client's handlers can set their flags or emit signals, until a condition holds,
 * the engine dies or a timeout passes. start must succeed before analyse or forget. analyse
 * collects info lines through temporary signal connections and returns them once bestmove arrives.
 */
#include "engine_lines.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <map>

bool EngineLines::wait_for(const std::function<bool()>& done, int timeout_ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // Checking that the engine is alive ends the wait at once on a crash, instead of after the
        // full timeout (30 minutes in analyse).
        if (!engine_.is_alive() || clock.elapsed() > timeout_ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

bool EngineLines::start(const QString& path, int hash_mb) {
    if (!engine_.start(path))
        return false;
    if (!wait_for([this] { return engine_._got_uciok; }, 10000))
        return false;
    engine_.send(QStringLiteral("setoption name Hash value %1").arg(hash_mb));
    engine_.send("setoption name Threads value 1");
    return ready();
}

bool EngineLines::ready() {
    // The flag is cleared first so that a readyok left over from an earlier isready cannot end
    // this wait.
    engine_._got_readyok = false;
    engine_.send("isready");
    return wait_for([this] { return engine_._got_readyok; }, 10000);
}

bool EngineLines::forget() {
    engine_.send("ucinewgame");
    return ready();
}

std::vector<EngineLine> EngineLines::analyse(const QString& fen, int depth, int multipv, int movetime_ms) {
    // Keyed by MultiPV slot, so a deeper info for a slot replaces the shallower one, and iterating
    // in key order puts slot 1, the best line, first.
    std::map<qint64, EngineLine> by_slot;
    bool finished = false;
    // The handlers capture locals by reference, so both connections are removed before the
    // function returns.
    auto info = QObject::connect(&engine_, &UCIEngine::info_signal, [&](const EngineInfo& i) {
        if (!i.pv || i.pv->isEmpty())
            return;
        by_slot[i.multipv] = EngineLine{*i.pv, i.score_cp, i.score_mate, i.depth.value_or(0)};
    });
    auto best = QObject::connect(&engine_, &UCIEngine::bestmove_signal, [&](const QString&) { finished = true; });
    // MultiPV persists in the engine between searches, so it is set on every call.
    engine_.send(QStringLiteral("setoption name MultiPV value %1").arg(multipv));
    QString limits = QStringLiteral("depth %1").arg(depth);
    // Depth 14 with movetime 500 gives "depth 14 movetime 500".
    if (movetime_ms > 0)
        limits += QStringLiteral(" movetime %1").arg(movetime_ms);
    engine_.go(QStringLiteral("fen ") + fen, limits);
    // A search to a fixed depth ends by itself, however busy the machine; the
    // cap only guards against an engine that hangs. A search cut by it is
    // stopped and its best move awaited, so that it cannot answer for the next.
    const bool ok = wait_for([&] { return finished; }, 30 * 60 * 1000);
    if (!ok && engine_.is_alive()) {
        engine_.stop();
        wait_for([&] { return finished; }, 10000);
    }
    QObject::disconnect(info);
    QObject::disconnect(best);
    std::vector<EngineLine> lines;
    // Any lines gathered before a timeout are dropped, so a caller never judges a search that was
    // cut short.
    if (!ok)
        return lines;
    for (auto& [slot, line] : by_slot)
        lines.push_back(std::move(line));
    return lines;
}

EngineLines::~EngineLines() { engine_.quit(); }
