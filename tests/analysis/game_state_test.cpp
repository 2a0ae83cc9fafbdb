// The game-tree cursor: which signals each operation emits, in which order,
// and where the cursor ends up.
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "chess_gui/analysis/game_state.h"
#include "chesslib/pgn.h"

using analysis::GameState;

namespace {

// Every signal of a GameState in arrival order ("position", "tree", "node"),
// with the spies holding their arguments.
struct Recorder {
    // The spies keep each emission's arguments. The three lambdas connected in the body record the
    // signal names, so order shows how the signals interleave.
    explicit Recorder(GameState& state)
        : positions(&state, &GameState::position_changed),
          trees(&state, &GameState::tree_changed),
          nodes(&state, &GameState::current_node_changed) {
        // The lambdas capture this, so a Recorder must stay at one address while its GameState can
        // emit. The tests keep it as a local declared after the state.
        QObject::connect(&state, &GameState::position_changed, [this] { order.push_back("position"); });
        QObject::connect(&state, &GameState::tree_changed, [this] { order.push_back("tree"); });
        QObject::connect(&state, &GameState::current_node_changed, [this] { order.push_back("node"); });
    }
    // Clearing both the names and the spies lets each step's expectations see only the signals
    // that step caused.
    void clear() {
        order.clear();
        positions.clear();
        trees.clear();
        nodes.clear();
    }
    // last_node and last_board read the first argument of the latest emission, so at least one
    // such signal must have been recorded.
    chess::GameNode* last_node() const { return nodes.last().at(0).value<chess::GameNode*>(); }
    chess::Board last_board() const { return positions.last().at(0).value<chess::Board>(); }

    QSignalSpy positions, trees, nodes;
    std::vector<std::string> order;
};

using Order = std::vector<std::string>;
// ANNOUNCE is the pair a cursor move emits. TREE_AND_ANNOUNCE adds tree_changed first, for
// operations that replace or edit the tree.
const Order ANNOUNCE{"position", "node"};
const Order TREE_AND_ANNOUNCE{"tree", "position", "node"};

// The helper dereferences the parse result, so callers pass only PGN that reads without errors.
// The EXPECT then reports the text that failed.
std::unique_ptr<chess::Game> game_of(const std::string& pgn) {
    auto game = chess::pgn::read_game(pgn);
    EXPECT_TRUE(game && game->errors.empty()) << pgn;
    return std::make_unique<chess::Game>(std::move(*game));
}

// The returned move is dereferenced without a check, so only moves that parse on the given board
// are passed.
chess::Move uci(const chess::Board& board, const char* text) { return *board.parse_uci(text); }

}  // namespace

// On a fresh state the cursor is the game root and the board is the standard start. Querying them
// emits no signal.
TEST(GameState, StartsOnAnEmptyGameWithoutSignals) {
    GameState state;
    Recorder rec(state);
    EXPECT_EQ(state.current_node(), &state.game());
    EXPECT_EQ(state.current_board().fen(), chess::Board().fen());
    EXPECT_TRUE(rec.order.empty());
}

TEST(GameState, SetGameAndReset) {
    GameState state;
    Recorder rec(state);
    // The cursor lands on the main line's last move, Nf3 at the end of 2. Nf3, not on the side
    // line's Nf3. tree_changed carries the state's own game.
    state.set_game(game_of("1. e4 e5 (1... c5 2. Nf3) 2. Nf3 *"));
    EXPECT_EQ(rec.order, TREE_AND_ANNOUNCE);
    EXPECT_EQ(state.current_node()->san(), "Nf3");
    EXPECT_TRUE(state.current_node()->is_mainline());
    EXPECT_EQ(rec.last_node(), state.current_node());
    EXPECT_EQ(rec.trees.last().at(0).value<chess::Game*>(), &state.game());
    EXPECT_EQ(rec.last_board().fen(), state.current_board().fen());

    auto game = game_of("1. d4 d5 *");
    chess::GameNode* first = game->next();
    rec.clear();
    // The second argument picks the cursor. first stays valid after the move of the unique_ptr,
    // because the Game object itself does not move.
    state.set_game(std::move(game), first);
    EXPECT_EQ(rec.order, TREE_AND_ANNOUNCE);
    EXPECT_EQ(state.current_node(), first);

    rec.clear();
    state.set_game(std::make_unique<chess::Game>());  // a game without moves
    EXPECT_EQ(rec.order, TREE_AND_ANNOUNCE);
    EXPECT_EQ(state.current_node(), &state.game());  // no moves: the root

    // reset_to_starting_position drops the move just played, so the root has no continuations, and
    // it emits the full tree-and-announce sequence.
    state.play_move(uci(state.current_board(), "e2e4"));
    rec.clear();
    state.reset_to_starting_position();
    EXPECT_EQ(rec.order, TREE_AND_ANNOUNCE);
    EXPECT_EQ(state.current_node(), &state.game());
    EXPECT_TRUE(state.game().variations().empty());
}

TEST(GameState, Stepping) {
    GameState state;
    state.set_game(game_of("1. e4 e5 (1... c5 2. Nf3 d6) 2. Nf3 *"));
    chess::Game& game = state.game();
    chess::GameNode* e4 = game.next();
    // Index 0 of e4's variations is the main continuation e5, and index 1 is the side line c5.
    chess::GameNode* c5 = e4->variations()[1].get();
    // The Recorder is attached after set_game, so the load's own signals are not counted.
    Recorder rec(state);

    state.goto_start();
    EXPECT_EQ(rec.order, ANNOUNCE);
    EXPECT_EQ(state.current_node(), &game);
    rec.clear();
    state.goto_start();  // announced although the cursor stays
    EXPECT_EQ(rec.order, ANNOUNCE);
    rec.clear();
    state.step_back();  // nothing before the root
    EXPECT_TRUE(rec.order.empty());

    state.step_forward();
    EXPECT_EQ(rec.order, ANNOUNCE);
    EXPECT_EQ(state.current_node(), e4);
    rec.clear();
    state.goto_node(nullptr);
    EXPECT_TRUE(rec.order.empty());
    state.goto_node(c5);
    EXPECT_EQ(rec.order, ANNOUNCE);
    EXPECT_EQ(rec.last_node(), c5);
    EXPECT_EQ(rec.last_board().fen(), c5->board().fen());

    // The end of the variation, not of the main line.
    rec.clear();
    // goto_end follows the line of the current node: from c5 it reaches d6, the last move of the
    // side line.
    state.goto_end();
    EXPECT_EQ(rec.order, ANNOUNCE);
    EXPECT_EQ(state.current_node()->san(), "d6");
    EXPECT_EQ(state.current_node(), c5->end());
    rec.clear();
    state.goto_end();
    EXPECT_EQ(rec.order, ANNOUNCE);
    rec.clear();
    state.step_forward();  // nothing after a line's end
    EXPECT_TRUE(rec.order.empty());
    // Stepping back from d6 lands on the side line's 2. Nf3, not on the main line's.
    state.step_back();
    EXPECT_EQ(rec.order, ANNOUNCE);
    EXPECT_EQ(state.current_node()->san(), "Nf3");
}

// play_move returns the node the cursor moves to, or nullptr when the move is refused.
TEST(GameState, PlayingMoves) {
    GameState state;
    state.set_game(game_of("1. e4 e5 2. Nf3 *"));
    chess::GameNode* e5 = state.game().next()->next();
    chess::GameNode* nf3 = e5->next();
    state.goto_node(e5);
    Recorder rec(state);

    // The main line's own move only moves the cursor.
    EXPECT_EQ(state.play_move(uci(state.current_board(), "g1f3")), nf3);
    EXPECT_EQ(rec.order, ANNOUNCE);
    EXPECT_EQ(e5->variations().size(), 1u);

    // A new move at the end of a line continues the main line.
    rec.clear();
    chess::GameNode* nc6 = state.play_move(uci(state.current_board(), "b8c6"));
    ASSERT_NE(nc6, nullptr);
    EXPECT_EQ(rec.order, TREE_AND_ANNOUNCE);
    EXPECT_EQ(state.current_node(), nc6);
    // to_pgn begins with tag pairs, so only the text from the first move on is compared.
    EXPECT_EQ(state.to_pgn().substr(state.to_pgn().find("1. e4")), "1. e4 e5 2. Nf3 Nc6 *");

    // Another move from a node with a continuation becomes a variation after it.
    state.goto_node(e5);
    rec.clear();
    // e5 already has Nf3 after it, so Bc4 becomes its second child and Nf3 stays first.
    chess::GameNode* bc4 = state.play_move(uci(state.current_board(), "f1c4"));
    ASSERT_NE(bc4, nullptr);
    EXPECT_EQ(rec.order, TREE_AND_ANNOUNCE);
    ASSERT_EQ(e5->variations().size(), 2u);
    EXPECT_EQ(e5->variations()[0].get(), nf3);
    EXPECT_EQ(e5->variations()[1].get(), bc4);
    const std::string pgn = state.to_pgn();
    // The writer puts the Bc4 variation right after 2. Nf3 and renumbers Black's reply as 2...
    // Nc6. The text opens with a tag line and has no trailing newline.
    EXPECT_EQ(pgn.substr(pgn.find("1. e4")), "1. e4 e5 2. Nf3 ( 2. Bc4 ) 2... Nc6 *");
    EXPECT_EQ(pgn.front(), '[');
    EXPECT_NE(pgn.back(), '\n');

    // An illegal move changes nothing.
    rec.clear();
    // This move is not legal in the current position. play_move returns nullptr, emits nothing and
    // leaves the cursor on bc4.
    EXPECT_EQ(state.play_move(chess::Move(chess::make_square(0, 0), chess::make_square(0, 7))), nullptr);
    EXPECT_TRUE(rec.order.empty());
    EXPECT_EQ(state.current_node(), bc4);
}

// delete_variation ignores nullptr and the root and emits nothing for them.
TEST(GameState, DeletingVariations) {
    GameState state;
    state.set_game(game_of("1. e4 e5 (1... c5 2. Nf3 (2. Nc3) d6) 2. Nf3 *"));
    chess::GameNode* e4 = state.game().next();
    chess::GameNode* c5 = e4->variations()[1].get();
    chess::GameNode* nf3 = e4->next()->next();
    Recorder rec(state);

    state.delete_variation(nullptr);
    state.delete_variation(&state.game());
    EXPECT_TRUE(rec.order.empty());

    // The cursor outside the removed subtree stays where it is, and is announced.
    ASSERT_EQ(c5->variations().size(), 2u);
    // Removing the Nc3 side line under c5 leaves the cursor on the main line's Nf3, yet the full
    // tree-and-announce sequence is still emitted.
    state.delete_variation(c5->variations()[1].get());
    EXPECT_EQ(rec.order, TREE_AND_ANNOUNCE);
    EXPECT_EQ(state.current_node(), nf3);
    EXPECT_EQ(c5->variations().size(), 1u);
    EXPECT_EQ(c5->end()->san(), "d6");

    // The cursor deep inside the removed subtree goes to its parent.
    state.goto_node(c5->end());
    rec.clear();
    // Deleting c5 removes its whole subtree, including the cursor on d6. The cursor moves to e4,
    // the deleted node's parent.
    state.delete_variation(c5);
    EXPECT_EQ(rec.order, TREE_AND_ANNOUNCE);
    EXPECT_EQ(state.current_node(), e4);
    EXPECT_EQ(rec.last_node(), e4);
    ASSERT_EQ(e4->variations().size(), 1u);
    EXPECT_EQ(e4->next()->san(), "e5");
}

// promote_variation moves a node to index 0 among its siblings and shifts the others down one
// place. It emits only tree_changed, because neither the cursor nor the board changes.
TEST(GameState, PromotingVariations) {
    GameState state;
    state.set_game(game_of("1. e4 e5 (1... c5) (1... e6) 2. Nf3 *"));
    chess::GameNode* e4 = state.game().next();
    chess::GameNode* e5 = e4->variations()[0].get();
    chess::GameNode* c5 = e4->variations()[1].get();
    chess::GameNode* e6 = e4->variations()[2].get();
    chess::GameNode* cursor = state.current_node();
    Recorder rec(state);

    state.promote_variation(nullptr);
    state.promote_variation(&state.game());
    EXPECT_TRUE(rec.order.empty());

    state.promote_variation(e6);
    EXPECT_EQ(rec.order, Order{"tree"});
    EXPECT_EQ(state.current_node(), cursor);
    ASSERT_EQ(e4->variations().size(), 3u);
    EXPECT_EQ(e4->variations()[0].get(), e6);
    EXPECT_EQ(e4->variations()[1].get(), e5);
    EXPECT_EQ(e4->variations()[2].get(), c5);

    rec.clear();
    state.promote_variation(e6);  // already first: still announced as a change of the tree
    EXPECT_EQ(rec.order, Order{"tree"});
    const std::string pgn = state.to_pgn();
    // e6 is now the main move, and the former main line e5 2. Nf3 is written as the first
    // variation.
    EXPECT_EQ(pgn.substr(pgn.find("1. e4")), "1. e4 e6 ( 1... e5 2. Nf3 ) ( 1... c5 ) *");
}
