/*
 * Tests the UCI client in two layers. First the pure parsers for info lines, signed integers and
 * option lines are fed literal strings. Then UCIEngine drives a real child process, mostly a
 * scripted fake engine that records what it receives in its own folder, sometimes the built engine
 * when it answers. Process tests wait for the uciok flag before other commands and find log lines
 * by their "[UCI name]" prefix. They cover start failures, a quit that has to kill, an engine
 * killed from outside, a closed input pipe and the stderr head kept at exit.
 */
#include "chess_gui/uci_engine.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>

#include "chess_gui/paths.h"
#include "fake_engine_dir.h"
#include "isolated_dirs.h"
#include "real_engine.h"

namespace {

struct InfoCase {
    const char* line;
    EngineInfo expected;
};

// Starts from a default record and sets only what fill touches, so unmentioned fields are expected
// to keep their defaults.
EngineInfo info(std::function<void(EngineInfo&)> fill) {
    EngineInfo i;
    fill(i);
    return i;
}

// Compares field by field so a failure names the differing field; SCOPED_TRACE tags each failure
// with the input line.
void expect_same(const EngineInfo& a, const EngineInfo& b, const char* line) {
    SCOPED_TRACE(line);
    EXPECT_EQ(a.multipv, b.multipv);
    EXPECT_EQ(a.depth, b.depth);
    EXPECT_EQ(a.seldepth, b.seldepth);
    EXPECT_EQ(a.score_cp, b.score_cp);
    EXPECT_EQ(a.score_mate, b.score_mate);
    EXPECT_EQ(a.nodes, b.nodes);
    EXPECT_EQ(a.nps, b.nps);
    EXPECT_EQ(a.time, b.time);
    EXPECT_EQ(a.string, b.string);
    EXPECT_EQ(a.pv, b.pv);
}

TEST(EngineInfoParsing, KeysAreTakenOnlyWhenTheirValuesRead) {
    // A key whose value does not read is dropped while parsing goes on ("depth x" still yields cp
    // 15). A score that is neither cp nor mate gives nothing. pv takes the rest of the line,
    // "string x" included. Bound words, hashfull and tbhits are skipped. A repeated key keeps the
    // later value (depth 4). Nodes beyond 32 bits are kept. "1e5" and a 23-digit depth fail, while
    // "+8" reads as 8.
    const InfoCase cases[] = {
        {"info depth x score cp 15", info([](EngineInfo& i) { i.score_cp = 15; })},
        {"info depth 12 multipv 2 score mate -3 nodes 1000 pv e2e4 e7e5", info([](EngineInfo& i) {
             i.depth = 12;
             i.multipv = 2;
             i.score_mate = -3;
             i.nodes = 1000;
             i.pv = QStringList{"e2e4", "e7e5"};
         })},
        {"info string Syzygy disabled: x", info([](EngineInfo& i) { i.string = "Syzygy disabled: x"; })},
        {"info pv", info([](EngineInfo& i) { i.pv = QStringList{}; })},
        {"info score cp", info([](EngineInfo&) {})},
        {"info score lowerbound 15", info([](EngineInfo&) {})},
        {"info depth 5 pv e2e4 string x",
         info([](EngineInfo& i) { i.depth = 5; i.pv = QStringList{"e2e4", "string", "x"}; })},
        {"info depth 7 seldepth 9 score cp -40 upperbound nodes 5000000000 nps 12 time 30 hashfull 5 tbhits 0",
         info([](EngineInfo& i) {
             i.depth = 7;
             i.seldepth = 9;
             i.score_cp = -40;
             i.nodes = 5000000000LL;
             i.nps = 12;
             i.time = 30;
         })},
        {"info multipv x depth 3 depth 4 currmove e2e4 currmovenumber 1",
         info([](EngineInfo& i) { i.depth = 4; })},
        {"info nodes 1e5 time +8 depth 99999999999999999999999", info([](EngineInfo& i) { i.time = 8; })},
        {"info depth", info([](EngineInfo&) {})},
    };
    for (const auto& c : cases) expect_same(uci::parse_info(c.line), c.expected, c.line);
}

TEST(EngineInfoParsing, SafeIntAcceptsOnlySignedDecimals) {
    // Only an optional sign followed by decimal digits is accepted: no spaces, underscores or
    // trailing letters. The qint64 maximum is taken, and one past it overflows to nullopt.
    const std::pair<const char*, std::optional<qint64>> cases[] = {
        {"+5", 5}, {"-3", -3}, {"0", 0}, {"5a", std::nullopt}, {"", std::nullopt},
        {"-", std::nullopt}, {"1_000", std::nullopt}, {" 4", std::nullopt},
        {"9223372036854775807", 9223372036854775807LL}, {"9223372036854775808", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(uci::safe_int(text), expected) << text;
}

TEST(EngineOptionParsing, NameAndDefaultWords) {
    struct Case {
        const char* line;
        const char* name;
        const char* default_value;
    };
    // The name runs from "name" to "type" and may hold spaces. The default runs from "default" to
    // the next keyword ("min", "var") or the line's end, so "my book.bin" keeps its space. With no
    // "name" keyword both fields come back empty, while an empty name still allows a default.
    const Case cases[] = {
        {"option name Hash type spin default 256 min 1 max 2048", "Hash", "256"},
        {"option name Style type combo default PeSTO var PeSTO var Linear", "Style", "PeSTO"},
        {"option name SyzygyPath type string default <empty>", "SyzygyPath", "<empty>"},
        {"option name Clear Hash type button", "Clear Hash", ""},
        {"option name Book File type string default my book.bin", "Book File", "my book.bin"},
        {"option type spin default 3", "", ""},
        {"option name type check default true", "", "true"},
        {"option name Threads type spin default", "Threads", ""},
    };
    for (const auto& c : cases) {
        const auto parsed = uci::parse_option(c.line);
        EXPECT_EQ(parsed.name, c.name) << c.line;
        EXPECT_EQ(parsed.default_value, c.default_value) << c.line;
    }
}

// The three answer lines line up with the three searches in BestMovesAndQueuedInfoRecords, which
// receive e2e4, an empty move and 0000. hash2 is declared without a default.
const char* const kScript =
    "name Fake One\n"
    "option name Hash type spin default 256 min 1 max 2048\n"
    "option name hash2 type spin\n"
    "option name OwnBook type check default false\n"
    "option name Clear Hash type button\n"
    "answer 0 e2e4 ponder e7e5\n"
    "answer 1\n"
    "answer 2 0000\n"
    "info depth 3 multipv 2 score cp 12 pv e2e4 e7e5\n";

TEST(UCIEngineProcess, HandshakeLearnsNameAndOptions) {
    FakeEngineDir dir(kScript);
    if (!dir.available()) GTEST_SKIP() << "fake engine not built";
    LogCapture log;
    UCIEngine engine;
    // Before the handshake the engine is named "Unknown".
    EXPECT_EQ(engine.name, "Unknown");
    ASSERT_TRUE(engine.start(dir.path()));
    EXPECT_TRUE(engine.running);
    ASSERT_TRUE(wait_until([&] { return engine._got_uciok; }));
    EXPECT_EQ(engine.name, "Fake One");
    EXPECT_TRUE(engine.has_option("HASH"));
    EXPECT_TRUE(engine.has_option("clear hash"));
    EXPECT_FALSE(engine.has_option("Threads"));
    EXPECT_EQ(engine.get_option_default("hash"), QString("256"));
    // Option lookups ignore case. An option declared without a default gives nullopt rather than
    // an empty string.
    EXPECT_EQ(engine.get_option_default("Hash2"), std::nullopt);
    EXPECT_EQ(engine.get_option_default("ownbook"), QString("false"));
    // The engine runs in its own folder: its received log is there, "uci" first.
    ASSERT_FALSE(dir.received().isEmpty());
    EXPECT_EQ(dir.received().first(), "uci");
    EXPECT_TRUE(log.lines().contains(
        QString("[UCI] Starting engine: %1 (cwd=%2)").arg(dir.path(), dir.folder())));
    // The "id name" line is logged under the name in force before it.
    EXPECT_TRUE(log.lines().contains("[UCI Unknown] id name Fake One"));
    EXPECT_TRUE(log.lines().contains("[UCI Fake One] uciok"));
    engine.quit();
}

// The engine runs in its own folder, but writes its UCI log into the user's data folder,
// which the GUI names to it.
TEST(UCIEngineProcess, TheEnginesLogIsWrittenInTheDataFolder) {
    const QString path = answering_marovant();
    if (path.isEmpty()) GTEST_SKIP() << "the engine is not built";
    IsolatedDirs dirs;
    const QString log = QDir(paths::data_dir()).filePath("marovant_uci.log");
    // The modification time of any log beside the engine is recorded, so the last check can prove
    // this run wrote nothing there.
    const QFileInfo beside(QFileInfo(path).dir().filePath("marovant_uci.log"));
    const QDateTime beside_before = beside.exists() ? beside.lastModified() : QDateTime();
    UCIEngine engine;
    ASSERT_TRUE(engine.start(path));
    ASSERT_TRUE(wait_until([&] { return engine._got_uciok; }));
    engine.quit();
    ASSERT_TRUE(wait_until([&] { return QFileInfo::exists(log); }));
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("<<< uci"));
    QFileInfo after(beside.filePath());
    EXPECT_EQ(after.exists() ? after.lastModified() : QDateTime(), beside_before) << "nothing new beside the engine";
}

TEST(UCIEngineProcess, BestMovesAndQueuedInfoRecords) {
    FakeEngineDir dir(kScript);
    if (!dir.available()) GTEST_SKIP() << "fake engine not built";
    UCIEngine engine;
    QObject receiver;
    QList<EngineInfo> infos;
    QStringList moves;
    // Queued connections deliver the signals through the event loop, so the lists fill only while
    // wait_until is waiting.
    QObject::connect(&engine, &UCIEngine::info_signal, &receiver,
                     [&](const EngineInfo& i) { infos << i; }, Qt::QueuedConnection);
    QObject::connect(&engine, &UCIEngine::bestmove_signal, &receiver,
                     [&](const QString& m) { moves << m; }, Qt::QueuedConnection);
    ASSERT_TRUE(engine.start(dir.path()));
    ASSERT_TRUE(wait_until([&] { return engine._got_uciok; }));
    const char* positions[] = {"startpos", "startpos moves e2e4", "startpos moves e2e4 e7e5"};
    for (int k = 0; k < 3; ++k) {
        engine.go(positions[k], "movetime 10");
        ASSERT_TRUE(wait_until([&] { return moves.size() == k + 1; }));
    }
    EXPECT_EQ(moves, (QStringList{"e2e4", "", "0000"}));
    // _pending_bestmove keeps the last answer. The one scripted info line arrives once per search,
    // three in all.
    EXPECT_EQ(engine._pending_bestmove, "0000");
    ASSERT_EQ(infos.size(), 3);
    EXPECT_EQ(infos[0].multipv, 2);
    EXPECT_EQ(infos[0].score_cp, 12);
    EXPECT_EQ(infos[0].pv, (QStringList{"e2e4", "e7e5"}));
    engine.send("isready");
    ASSERT_TRUE(wait_until([&] { return engine._got_readyok; }));
    engine.quit();
}

TEST(UCIEngineProcess, ReadsCrLfLinesAndTrimsThem) {
    // The script asks for CR LF line ends; the name must come out without a trailing CR.
    FakeEngineDir dir("crlf\nname Spaced Out\nanswer 0 g1f3\n");
    if (!dir.available()) GTEST_SKIP() << "fake engine not built";
    UCIEngine engine;
    ASSERT_TRUE(engine.start(dir.path()));
    ASSERT_TRUE(wait_until([&] { return engine._got_uciok; }));
    EXPECT_EQ(engine.name, "Spaced Out");
    engine.go("startpos", "depth 1");
    ASSERT_TRUE(wait_until([&] { return !engine._pending_bestmove.isEmpty(); }));
    EXPECT_EQ(engine._pending_bestmove, "g1f3");
}

TEST(UCIEngineProcess, StartFailuresReportAndLeaveNothingRunning) {
    QTemporaryDir dir;
    const QString missing = dir.filePath("no_such_engine");
    QFile plain(dir.filePath("not_executable"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("#!/bin/sh\n");
    plain.close();
    // A missing file, a folder and a file without execute permission must each raise exactly one
    // error signal with the "Failed to start engine: " prefix and leave nothing running.
    for (const QString& path : {missing, dir.path(), plain.fileName()}) {
        UCIEngine engine;
        QSignalSpy errors(&engine, &UCIEngine::error_signal);
        EXPECT_FALSE(engine.start(path)) << path.toStdString();
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0][0].toString().startsWith("Failed to start engine: "));
        EXPECT_FALSE(engine.running);
        EXPECT_FALSE(engine.is_alive());
        // quit and send after a failed start must be harmless no-ops.
        engine.quit();  // nothing to do, twice
        engine.quit();
        engine.send("uci");  // dropped without a word
    }
}

TEST(UCIEngineProcess, QuitKillsAnEngineThatIgnoresIt) {
    FakeEngineDir dir("name Stubborn\nignore_quit\nstderr complaint\n");
    if (!dir.available()) GTEST_SKIP() << "fake engine not built";
    LogCapture log;
    UCIEngine engine;
    ASSERT_TRUE(engine.start(dir.path()));
    ASSERT_TRUE(wait_until([&] { return engine._got_uciok; }));
    const qint64 pid = engine.proc->processId();
    QElapsedTimer timer;
    timer.start();
    engine.quit();
    // An engine that ignores quit is killed only after about three seconds; 2900 ms leaves room
    // for timer slack.
    EXPECT_GE(timer.elapsed(), 2900);
    EXPECT_FALSE(engine.is_alive());
    EXPECT_EQ(engine.proc, nullptr);
    // Killed and reaped: not even a zombie is left.
    EXPECT_EQ(::kill(static_cast<pid_t>(pid), 0), -1);
    EXPECT_EQ(dir.received().last(), "quit");
    // Exactly one reader-exit line and one exit line; the exit line carries the engine's stderr
    // text.
    EXPECT_EQ(log.matching("[UCI Stubborn] READER EXIT: ").size(), 1);
    const QStringList exited = log.matching("[UCI Stubborn] EXITED rc=");
    ASSERT_EQ(exited.size(), 1);
    EXPECT_TRUE(exited[0].endsWith("stderr=complaint\n") || exited[0].endsWith("stderr=complaint"))
        << exited[0].toStdString();
    engine.quit();  // a second quit does nothing
}

TEST(UCIEngineProcess, AnEngineThatDiesIsNoticedAndLaterCommandsAreDropped) {
    FakeEngineDir dir("name Fragile\n");
    if (!dir.available()) GTEST_SKIP() << "fake engine not built";
    LogCapture log;
    UCIEngine engine;
    ASSERT_TRUE(engine.start(dir.path()));
    ASSERT_TRUE(wait_until([&] { return engine._got_uciok; }));
    ::kill(static_cast<pid_t>(engine.proc->processId()), SIGKILL);
    ASSERT_TRUE(wait_until([&] { return !engine.is_alive() && !engine.running; }));
    // The process was killed from outside; sending to it now must neither crash nor raise SIGPIPE.
    engine.send("isready");  // no crash, no broken-pipe signal
    EXPECT_EQ(log.matching("[UCI Fragile] READER EXIT: process exited").size(), 1);
    engine.quit();
    EXPECT_EQ(log.matching("[UCI Fragile] EXITED").size(), 1);
}

TEST(UCIEngineProcess, AFailedWriteClearsTheRunningFlag) {
    FakeEngineDir dir("name Deaf\nclose_input\n");
    if (!dir.available()) GTEST_SKIP() << "fake engine not built";
    UCIEngine engine;
    ASSERT_TRUE(engine.start(dir.path()));
    ASSERT_TRUE(wait_until([&] { return engine._got_uciok; }));
    ASSERT_TRUE(engine.is_alive());
    // The engine has closed its input, so this write fails. The failure clears running even though
    // the process is still alive, and quit then ends it.
    engine.send("isready");  // the engine no longer reads: a broken pipe
    EXPECT_FALSE(engine.running);
    engine.quit();
    EXPECT_FALSE(engine.is_alive());
}

TEST(UCIEngineProcess, ErrorStreamHeadIsKeptToThreeHundredCharacters) {
    const QString noise(1000, 'x');
    FakeEngineDir dir("name Noisy\nstderr " + noise + "\n");
    if (!dir.available()) GTEST_SKIP() << "fake engine not built";
    LogCapture log;
    UCIEngine engine;
    ASSERT_TRUE(engine.start(dir.path()));
    ASSERT_TRUE(wait_until([&] { return engine._got_uciok; }));
    engine.quit();
    const QStringList exited = log.matching("[UCI Noisy] EXITED rc=0 stderr=");
    ASSERT_EQ(exited.size(), 1);
    // Of 1000 characters on stderr only the first 300 are logged with the exit code.
    EXPECT_EQ(exited[0], "[UCI Noisy] EXITED rc=0 stderr=" + QString(300, 'x'));
}

}  // namespace
