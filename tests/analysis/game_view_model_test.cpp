// The game view's logic: positions replayed from the record, the cursor,
// exploration lines and their bar text, and the annotations written back into
// a stored game.
#include <QFileInfo>
#include <gtest/gtest.h>

#include "chess_gui/analysis/annotations.h"
#include "chess_gui/analysis/database.h"
#include "chess_gui/analysis/game_view_model.h"
#include "chesslib/pgn.h"
#include "database_support.h"
#include "failure_text.h"

using analysis::AnnotationCache;
using analysis::GameViewModel;
using analysis::Measurement;

namespace {

// Six plies, so positions run from 0 to 6 and the cursor is clamped to that range.
const std::vector<std::string> OPENING{"e4", "e5", "Nf3", "Nc6", "Bb5", "a6"};

// dbtest::analysed_game builds one ply record per SAN in the list.
Measurement game_of(const std::vector<std::string>& sans) { return dbtest::analysed_game(sans); }

// The parse result is dereferenced, so the SAN must be legal on the given board.
chess::Move move_on(const chess::Board& board, const std::string& san) { return *board.parse_san(san); }

// The board is taken by value, so the caller's board is never changed. By default the replay
// starts from the standard position.
chess::Board after(const std::vector<std::string>& sans, chess::Board board = chess::Board()) {
    for (const auto& san : sans) board.push_san(san);
    return board;
}

// position(k) is the board after k plies. plies[2] is the third move, which cannot be played, so
// the replay stops there: positions 2 to 5 all equal the board after e4 e5.
TEST(GameViewModel, PositionsFreezeAtTheFirstMoveThatCannotBePlayed) {
    Measurement m = game_of({"e4", "e5", "Nf3", "Nc6", "Bb5"});
    m.plies[2].played_san = "Nf6";  // White has no knight that reaches f6
    GameViewModel model;
    model.load(m, std::nullopt);
    EXPECT_EQ(model.position(2), after({"e4", "e5"}));
    for (int k = 3; k <= 5; ++k) EXPECT_EQ(model.position(k), after({"e4", "e5"})) << "ply " << k;
    model.go_to_ply(5);
    EXPECT_EQ(model.current_ply(), 5);  // the cursor still follows the record
}

// load takes the start position from the FEN in the PGN text, which measurement_to_pgn writes when
// it is given one. Without the text the game starts from the standard position, where Black's Kd7
// is not a legal first move.
TEST(GameViewModel, AGameFromASetUpPositionStartsThere) {
    const std::string fen = "4k3/8/8/8/8/8/4P3/4K3 b - - 0 1";
    const Measurement m = game_of({"Kd7", "e4"});
    const std::string pgn = analysis::measurement_to_pgn(m, fen);
    GameViewModel model;
    model.load(m, pgn);
    const chess::Board start = *chess::Board::from_fen(fen);
    EXPECT_EQ(model.position(0), start);
    EXPECT_EQ(model.position(2), after({"Kd7", "e4"}, start));
    // Without the text the standard start is all there is, and nothing replays.
    model.load(m, std::nullopt);
    EXPECT_EQ(model.position(2), chess::Board());
}

// step clamps the cursor to the range 0 to 6 and ends any exploration, even when the clamp leaves
// the ply where it was. go_to_ply(99) clamps to 6. Outside exploration, shown_board is the game
// position at the cursor.
TEST(GameViewModel, StepsAreClampedAndAlwaysDropTheExploration) {
    GameViewModel model;
    model.step(1);  // before a load nothing moves
    EXPECT_EQ(model.current_ply(), 0);
    model.load(game_of(OPENING), std::nullopt);
    model.step(-1);
    EXPECT_EQ(model.current_ply(), 0);
    ASSERT_TRUE(model.explore_move(move_on(model.position(0), "d4")));
    model.step(-1);
    EXPECT_EQ(model.current_ply(), 0);
    EXPECT_FALSE(model.exploring());
    model.go_to_ply(99);
    EXPECT_EQ(model.current_ply(), 6);
    // After a6 it is White's move, with f1 and g1 empty, so castling is legal there.
    ASSERT_TRUE(model.explore_move(move_on(model.position(6), "O-O")));
    model.step(1);
    EXPECT_EQ(model.current_ply(), 6);
    EXPECT_FALSE(model.exploring());
    EXPECT_EQ(model.shown_board(), model.position(6));
}

// The exploration text numbers moves from where the line starts. At ply 3 Black is to move in move
// 2, so the line reads "2... c6 3. Bb5". back_one removes the last explored move, and
// return_to_game brings back the game position at ply 3.
TEST(GameViewModel, AnExploredLineIsNumberedFromItsStartAndUnwinds) {
    GameViewModel model;
    model.load(game_of({"e4", "e5", "Nf3", "d6"}), std::nullopt);
    model.go_to_ply(3);
    // explore_move checks the move against the board now shown, where Black is to move, not
    // against the board it was parsed on.
    EXPECT_FALSE(model.explore_move(move_on(model.position(0), "d4")))
        << "a white move is not legal with Black to move";
    ASSERT_TRUE(model.explore_move(move_on(model.position(3), "c6")));
    ASSERT_TRUE(model.explore_move(move_on(model.shown_board(), "Bb5")));
    EXPECT_EQ(model.exploration_text(),
              "Exploring (ratings still describe the played game): 2... c6 3. Bb5");
    model.back_one();
    EXPECT_EQ(model.shown_board(), after({"e4", "e5", "Nf3", "c6"}));
    EXPECT_EQ(model.exploration_text(), "Exploring (ratings still describe the played game): 2... c6");
    model.return_to_game();
    EXPECT_FALSE(model.exploring());
    EXPECT_EQ(model.shown_board(), model.position(3));
    EXPECT_EQ(model.current_ply(), 3);
}

// explore_alternative plays a SAN from the position before the current ply. At ply 4 that is the
// board after e4 e5 Nf3, so Nf6 stands in place of Nc6 and replaces the Bc4 line that was running.
// A SAN that is illegal there, or that does not parse, is refused.
TEST(GameViewModel, AnAlternativeIsPlayedInsteadOfThePlyItBelongsTo) {
    GameViewModel model;
    model.load(game_of(OPENING), std::nullopt);
    EXPECT_FALSE(model.explore_alternative("e4")) << "ply 0 has no alternatives";
    model.go_to_ply(4);
    ASSERT_TRUE(model.explore_move(move_on(model.position(4), "Bc4")));
    ASSERT_TRUE(model.explore_alternative("Nf6"));  // replaces the running line
    EXPECT_EQ(model.exploration_text(), "Exploring (ratings still describe the played game): 2... Nf6");
    EXPECT_EQ(model.shown_board(), after({"e4", "e5", "Nf3", "Nf6"}));
    ASSERT_TRUE(model.explore_move(move_on(model.shown_board(), "Nxe5")));
    EXPECT_EQ(model.exploration_text(), "Exploring (ratings still describe the played game): 2... Nf6 3. Nxe5");
    EXPECT_FALSE(model.explore_alternative("Ke2"));
    EXPECT_FALSE(model.explore_alternative("?"));
    EXPECT_TRUE(model.exploring()) << "a refused alternative leaves the line";
}

// show_best_move(k, side) plays plies[k-1].best_san from position k-1, and only when side is the
// one that played ply k. Ply 3 is White's Nf3, so "black" is refused, and ply 0 has no move at
// all. The cursor stays at 5, and go_to_ply(5) brings back the game board.
TEST(GameViewModel, TheBestMoveIsShownOnlyForTheSideThatPlayedThePly) {
    Measurement m = game_of(OPENING);
    m.plies[2].best_san = "d4";
    GameViewModel model;
    model.load(m, std::nullopt);
    model.go_to_ply(5);
    EXPECT_FALSE(model.show_best_move(3, "black"));
    EXPECT_FALSE(model.show_best_move(0, "white"));
    ASSERT_TRUE(model.show_best_move(3, "white"));
    EXPECT_EQ(model.shown_board(), after({"e4", "e5", "d4"}));
    EXPECT_EQ(model.current_ply(), 5);
    model.go_to_ply(5);
    EXPECT_EQ(model.shown_board(), model.position(5));
}

// A game without plies stays at 0 for every step. Its cache still has one entry, for the start
// position.
TEST(GameViewModel, AZeroPlyGameStaysAtTheStart) {
    GameViewModel model;
    model.load(game_of({}), std::nullopt);
    for (int delta : {1, -1, 5}) {
        model.step(delta);
        EXPECT_EQ(model.current_ply(), 0);
    }
    EXPECT_EQ(model.shown_board(), chess::Board());
    EXPECT_EQ(model.annotations().size(), 1u);
}

// The cache has one entry per position, 0 to 6, which makes 7. Marks set while exploring from ply
// 2 go to entry 2. set_annotation accepts index 6 and refuses 7.
TEST(GameViewModel, MarksDrawnWhileExploringBelongToTheGamePly) {
    GameViewModel model;
    model.load(game_of(OPENING), std::nullopt);
    model.go_to_ply(2);
    ASSERT_TRUE(model.explore_move(move_on(model.position(2), "Nc3")));
    model.set_marks({{"e4", "R"}}, {{"g1", "f3", "G"}});
    const AnnotationCache& cache = model.annotations();
    ASSERT_EQ(cache.size(), 7u);
    EXPECT_EQ(cache[2].squares, (QList<SquareMark>{{"e4", "R"}}));
    EXPECT_EQ(cache[2].arrows.size(), 1);
    EXPECT_TRUE(model.set_annotation(6, "the end", {1}));
    EXPECT_FALSE(model.set_annotation(7, "beyond", {}));
    EXPECT_EQ(model.annotations()[6].comment, "the end");
}

// --- The annotation cache and its write-back --------------------------------------------

const std::string ANNOTATED =
    "[Event \"?\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"?\"]\n[White \"A\"]\n[Black \"B\"]\n"
    "[Result \"*\"]\n\n{Game start} 1. e4 {Centre   [%csl Ge4] } e5 $1 2. Nf3 (2. f4 {gambit [%cal Rf4e5]}) "
    "2... Nc6 3. Bb5 *";

// annotation_cache_from_pgn(text, n) gives n+1 entries. Entry 0 holds the game comment and entry k
// the annotations of the k-th main-line move. "Centre   [%csl Ge4] " splits into the comment
// "Centre" and a green mark on e4. Entry 3, the main line's Nf3, stays empty, because the f4
// comment belongs to the variation.
TEST(AnnotationCache, ReadsTheGameAndMainLineAnnotations) {
    const AnnotationCache cache = analysis::annotation_cache_from_pgn(ANNOTATED, 4);
    ASSERT_EQ(cache.size(), 5u);
    EXPECT_EQ(cache[0].comment, "Game start");
    EXPECT_EQ(cache[1].comment, "Centre");
    EXPECT_EQ(cache[1].squares, (QList<SquareMark>{{"e4", "G"}}));
    EXPECT_EQ(cache[2].nags, (std::set<int>{1}));
    EXPECT_TRUE(cache[3].comment.isEmpty()) << "the variation's comment is not the main line's";
    // Beyond n the main line is ignored; unreadable texts give empty entries.
    EXPECT_EQ(analysis::annotation_cache_from_pgn(ANNOTATED, 1).size(), 2u);
    // For no text and for empty text alike, there are still n+1 entries, all of them blank.
    for (const std::optional<std::string>& text : {std::optional<std::string>(), std::optional<std::string>("")}) {
        const AnnotationCache empty = analysis::annotation_cache_from_pgn(text, 3);
        ASSERT_EQ(empty.size(), 4u);
        for (const auto& entry : empty) EXPECT_TRUE(entry.comment.isEmpty() && entry.nags.empty());
    }
}

// pgn_with_annotations returns nullopt when the cache matches the text's own annotations, and also
// when the text is empty or cannot be read, so in these cases nothing is written back.
TEST(AnnotationCache, AnUnchangedCacheRewritesNothing) {
    const std::string stored = analysis::measurement_to_pgn(game_of(OPENING));
    const AnnotationCache cache = analysis::annotation_cache_from_pgn(stored, 6);
    EXPECT_EQ(analysis::pgn_with_annotations(stored, cache), std::nullopt);
    EXPECT_EQ(analysis::pgn_with_annotations("", cache), std::nullopt);
    EXPECT_EQ(analysis::pgn_with_annotations("not a game {", cache), std::nullopt);
}

// Editing entry 3 forces a rebuild of every main-line comment. The game comment and e5's $1
// survive. e4's comment is rebuilt with build_comment from its text and square mark. The f4
// variation keeps its comment as written, [%cal] mark included.
TEST(AnnotationCache, TheFirstEditRewritesMainLineCommentsAndKeepsVariations) {
    AnnotationCache cache = analysis::annotation_cache_from_pgn(ANNOTATED, 5);
    cache[3].comment = "developing";
    const std::optional<std::string> rebuilt = analysis::pgn_with_annotations(ANNOTATED, cache);
    ASSERT_TRUE(rebuilt);
    const std::optional<chess::Game> game = chess::pgn::read_game(*rebuilt);
    ASSERT_TRUE(game);
    EXPECT_EQ(game->comment, "Game start");
    // The const_cast lets the non-const mainline() be called on the game inside a const optional.
    const auto line = const_cast<chess::Game&>(*game).mainline();
    ASSERT_EQ(line.size(), 5u);
    EXPECT_EQ(line[0]->comment, analysis::build_comment("Centre", {{"e4", "G"}}, {}).toStdString());
    EXPECT_EQ(line[1]->nags, (std::set<int>{1}));
    EXPECT_EQ(line[2]->comment, "developing");
    ASSERT_EQ(line[1]->variations().size(), 2u);
    EXPECT_EQ(line[1]->variations()[1]->comment, "gambit [%cal Rf4e5]");
    // Read back, the rebuilt text is stable.
    EXPECT_EQ(analysis::pgn_with_annotations(*rebuilt, analysis::annotation_cache_from_pgn(*rebuilt, 5)),
              std::nullopt);
}

TEST(AnnotationCache, WriteBackGoesToTheStoredGameOnlyOnAChange) {
    dbtest::ScratchFolder folder;
    const QString path = folder.file("games.db");
    analysis::GameId id = 0;
    {
        // The database lives in an inner scope, so it is destroyed before the file is read again
        // below.
        analysis::AnalysisDatabase db(path);
        id = db.insert_measurement(game_of(OPENING));
    }
    const std::string before = *analysis::read_stored_pgn(path, id);
    GameViewModel model;
    model.load(game_of(OPENING), before);
    // The cache loaded from the stored text matches it, so nothing is written and the call returns
    // false.
    EXPECT_FALSE(analysis::write_back_annotations(path, id, model.annotations()));
    model.set_annotation(2, "solid", {});
    EXPECT_TRUE(analysis::write_back_annotations(path, id, model.annotations()));
    const std::string stored = *analysis::read_stored_pgn(path, id);
    // Entry 2 is the second ply, so the comment is written after e5, in braces with spaces.
    EXPECT_NE(stored.find("e5 { solid } 2. Nf3"), std::string::npos) << stored;
    // Read afresh: another load sees the comment, and writing it again changes nothing.
    EXPECT_EQ(analysis::annotation_cache_from_pgn(stored, 6)[2].comment, "solid");
    EXPECT_FALSE(analysis::write_back_annotations(path, id, model.annotations()));
    // A missing game writes nothing and throws nothing.
    EXPECT_FALSE(analysis::write_back_annotations(path, id + 100, model.annotations()));
    // A database file that is gone is not made again, and the view learns why.
    const QString gone = folder.file("missing/none.db");
    // write_back_annotations throws for a missing file, and failure_of turns that into the type
    // name and message. read_stored_pgn just gives nullopt. As the last line checks, neither call
    // creates the missing folder.
    EXPECT_EQ(failure_of([&] { analysis::write_back_annotations(gone, id, model.annotations()); }),
              "FileNotFoundError: The database file " + gone.toStdString() + " no longer exists.");
    EXPECT_EQ(analysis::read_stored_pgn(gone, id), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(folder.file("missing")));
}

// Blank stored text loads as an empty cache. After an edit, pgn_with_annotations still gets no
// readable game from the stored text, so the write-back returns false and the "   " text stays.
TEST(AnnotationCache, AnUnreadableStoredGameIsNeverOverwritten) {
    dbtest::ScratchFolder folder;
    const QString path = folder.file("games.db");
    analysis::GameId id = 0;
    {
        analysis::AnalysisDatabase db(path);
        id = db.insert_measurement(game_of(OPENING));
        db.set_pgn_text(id, "   ");
    }
    GameViewModel model;
    model.load(game_of(OPENING), analysis::read_stored_pgn(path, id));
    model.set_annotation(1, "note", {});
    EXPECT_FALSE(analysis::write_back_annotations(path, id, model.annotations()));
    EXPECT_EQ(*analysis::read_stored_pgn(path, id), "   ");
}

}  // namespace
