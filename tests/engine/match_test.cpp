// Whole games at fast time controls, against an independent engine and
// against itself: every move must be legal and no clock may run out.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "position_helpers.h"
#include "uci_pipe.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int START_MS = 1000;
constexpr int INCREMENT_MS = 5;
// The clock here is the host's wall clock, which also counts the pipe and the
// scheduler: on a loaded machine a reply can reach the host a little after
// the engine finished within its time. Hosts allow such lag; so does the test.
constexpr long LAG_ALLOWANCE_MS = 250;
constexpr int MAX_PLIES = 120;  // then the game is adjudicated a draw

std::string find_peer_engine() {
    for (const char* path : {"/usr/games/stockfish", "/usr/bin/stockfish"})
        if (access(path, X_OK) == 0) return path;
    return "";
}

struct Player {
    std::string name;
    std::unique_ptr<TempDir> dir;  // the engine's working folder, outlives its pipe
    std::unique_ptr<UciPipe> pipe;
    bool ours;
};

Player start_player(const std::string& name, const std::string& program, bool ours,
                    const std::vector<std::string>& options) {
    auto dir = std::make_unique<TempDir>();
    auto pipe = std::make_unique<UciPipe>(std::vector<std::string>{}, dir->path, program);
    Player p{name, std::move(dir), std::move(pipe), ours};
    p.pipe->send("uci");
    p.pipe->read_until("uciok");
    for (const std::string& o : options) p.pipe->send(o);
    p.pipe->send("isready");
    p.pipe->read_until("readyok");
    return p;
}

struct GameResult {
    std::string failure;  // empty when the game was played cleanly
    std::string moves;
    int plies = 0;
};

GameResult play_game(Player& white, Player& black) {
    GameResult r;
    Position pos = position_from(START_FEN);
    long clock[2] = {START_MS, START_MS};
    std::map<U64, int> seen;
    seen[pos.key] = 1;
    for (; r.plies < MAX_PLIES; ++r.plies) {
        MoveList legal;
        gen_legal_moves(pos, legal);
        if (legal.count == 0 || pos.halfmove >= 100) break;
        Player& p = pos.side == WHITE ? white : black;
        p.pipe->send("position startpos" + (r.moves.empty() ? "" : " moves" + r.moves));
        const auto t0 = Clock::now();
        p.pipe->send("go wtime " + std::to_string(clock[WHITE]) + " btime " + std::to_string(clock[BLACK]) +
                     " winc " + std::to_string(INCREMENT_MS) + " binc " + std::to_string(INCREMENT_MS));
        const std::vector<std::string> out = p.pipe->read_until("bestmove", clock[pos.side] + 3000);
        const long used =
            static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
        if (out.empty() || out.back().rfind("bestmove ", 0) != 0) {
            r.failure = p.name + " gave no best move";
            return r;
        }
        std::string move = out.back().substr(9);
        move = move.substr(0, move.find(' '));
        clock[pos.side] -= used;
        if (p.ours && clock[pos.side] < -LAG_ALLOWANCE_MS) {
            r.failure = p.name + " lost on time (" + std::to_string(-clock[pos.side]) + " ms over) after" + r.moves;
            return r;
        }
        clock[pos.side] = std::max(clock[pos.side], 1L) + INCREMENT_MS;
        Move m = NO_MOVE;
        for (int i = 0; i < legal.count; ++i)
            if (move_to_uci(legal.moves[i]).str() == move) m = legal.moves[i];
        if (m == NO_MOVE) {
            r.failure = p.name + " played the illegal move " + move + " after" + r.moves;
            return r;
        }
        make_move(pos, m);
        r.moves += " " + move;
        if (++seen[pos.key] >= 3) break;
    }
    return r;
}

const std::vector<std::string> OUR_OPTIONS = {"setoption name Hash value 16"};

TEST(Match, GamesAgainstAnIndependentEngine) {
    const std::string peer = find_peer_engine();
    if (peer.empty()) GTEST_SKIP() << "no stockfish installed (setup.sh installs it)";
    Player ours = start_player("marovant", MAROVANT_ENGINE_BIN, true, OUR_OPTIONS);
    Player other = start_player("stockfish", peer, false,
                                {"setoption name Hash value 16", "setoption name Skill Level value 3"});
    for (bool ours_white : {true, false}) {
        const GameResult g = ours_white ? play_game(ours, other) : play_game(other, ours);
        EXPECT_EQ(g.failure, "") << (ours_white ? "white" : "black");
        EXPECT_GT(g.plies, 0);
    }
}

TEST(Match, GameAgainstItself) {
    Player a = start_player("marovant (white)", MAROVANT_ENGINE_BIN, true, OUR_OPTIONS);
    Player b = start_player("marovant (black)", MAROVANT_ENGINE_BIN, true, OUR_OPTIONS);
    const GameResult g = play_game(a, b);
    EXPECT_EQ(g.failure, "");
}

}  // namespace
