// The user's pass through a rating-test school: scoring and verdicts, the
// games' course, the rating, and the saved state with the states it refuses.
#include <gtest/gtest.h>

#include "chess_gui/analysis/vedozezidido.h"
#include "chess_gui/training/rating_test.h"

using nlohmann::ordered_json;
using training::SchoolSession;

namespace {

// The same fixture as the dialog tests, loaded fresh on each call.
ordered_json mini() { return analysis::load_test_data(MAROVANT_SOURCE_DIR "/tests/analysis/fixtures/vedozezidido_mini.json"); }

// Answers with a move given as SAN on the session's board.
std::optional<training::AnswerOutcome> answer(SchoolSession& s, const std::string& san) {
    const auto move = s.board().parse_san(san);
    // EXPECT rather than ASSERT, so the test goes on. A SAN that does not read gives nullopt, and
    // callers that need an outcome assert on that.
    EXPECT_TRUE(move) << san << " at " << s.board().fen();
    // Returns the session's answer, which is itself empty once the school is finished.
    return move ? s.answer(*move) : std::nullopt;
}

// Answers every remaining position of the current game with its historical move.
void finish_game(SchoolSession& s) {
    const int game = s.game_index();
    // The loop stops when the game index changes, which means the game was filed, or when the
    // whole school is done.
    while (!s.finished() && s.game_index() == game) {
        const ordered_json* ply = s.ply_spec();
        ASSERT_TRUE(ply);
        const std::string san = ply->value("historical_san", "");
        // With no historical move, the first legal move is answered in SAN. Such a ply ends its
        // game (see GamesFollowHistory…), so the loop still stops.
        answer(s, san.empty() ? s.board().san(s.board().legal_moves().front()) : san);
    }
}

}  // namespace

TEST(RatingSession, BandsAndVerdicts) {
    // The bands step up at 1200, 1500, 1800, 2100 and 2400. Each threshold belongs to the higher
    // band, so 1199.9 is Beginner and 1200 Intermediate.
    const std::pair<double, const char*> bands[] = {
        {-1900, "Beginner"},         {1199.9, "Beginner"},           {1200, "Intermediate"},
        {1500, "Club player"},       {1800, "Strong club player"},   {2100, "Tournament strength"},
        {2399.99, "Tournament strength"}, {2400, "Master level"}, {3800, "Master level"}};
    for (const auto& [rating, band] : bands) EXPECT_EQ(training::band_for(rating), band) << rating;
    // Only a score of 30 is "Best move", and 29.9 down to 0 is "Solid choice". -0.1 and -5 are
    // "Not the best", -10 is "Inaccurate", and -10.5 and -15 are "Mistake".
    const std::pair<double, const char*> verdicts[] = {{30, "Best move"},     {29.9, "Solid choice"},
                                                       {0, "Solid choice"},   {-0.1, "Not the best"},
                                                       {-5, "Not the best"},  {-10, "Inaccurate"},
                                                       {-10.5, "Mistake"},    {-15, "Mistake"}};
    for (const auto& [score, verdict] : verdicts) EXPECT_EQ(training::move_verdict(score), verdict) << score;
}

TEST(RatingSession, SchoolsAndTheirNames) {
    const ordered_json data = mini();
    const auto list = training::school_list(data);
    ASSERT_EQ(list.size(), 2u);  // the school without games cannot be taken
    EXPECT_EQ(list[0].slug, "romantic");
    EXPECT_EQ(list[0].era, "1850s");
    EXPECT_EQ(list[0].n_games, 2);
    EXPECT_EQ(list[0].n_plies, 6);
    EXPECT_EQ(list[1].name, "Hyper_Modern");
    EXPECT_EQ(list[1].summary, "");
    // With empty metadata, the display name comes from the slug, with letters upper-cased as
    // shown; hyper_modern likewise gives Hyper_Modern.
    EXPECT_EQ(training::school_display_name("a1b-c d", ordered_json::object()), "A1B-C D");

    // A school with no games starts finished and has no position to ask.
    const SchoolSession empty(data, "empty");  // not listed; were it taken, it is already over
    EXPECT_TRUE(empty.finished());
    EXPECT_FALSE(empty.ply_spec());
}

TEST(RatingSession, EachAnswerIsScoredAgainstItsTable) {
    struct Case {
        const char* school;
        std::vector<std::string> before;  // answers that lead to the position
        const char* move;
        double score;
        const char* verdict;
        const char* best;
        double best_score;
        bool was_best, unlisted;
    };
    // The before moves are answers, not the game's moves: each game goes on with history whatever
    // is answered. A move missing from the position's table is flagged unlisted and scores -15, as
    // in the a3 case and in the case with the empty table. d4 ties e4 at 25 and so counts as best,
    // yet the verdict goes by score alone and stays "Solid choice".
    const Case cases[] = {
        {"romantic", {}, "Bc4", 30, "Best move", "Bc4", 30, true, false},
        {"romantic", {}, "Nc3", 20, "Solid choice", "Bc4", 30, false, false},
        {"romantic", {}, "a3", -15, "Mistake", "Bc4", 30, false, true},
        {"romantic", {}, "Bb5+", -4, "Not the best", "Bc4", 30, false, false},
        {"romantic", {"Nc3", "Qd7"}, "h3", -5, "Not the best", "Qb3", 30, false, false},
        {"romantic", {"Bc4", "Nf6", "Qb3", "O-O"}, "dxc3", -10, "Inaccurate", "d3", 30, false, false},
        {"romantic", {"Bc4", "Nf6", "Qb3", "O-O", "d3"}, "Qb3", -15, "Mistake", "", 30, false, true},  // empty table
        {"hyper_modern", {}, "e4", 25, "Solid choice", "e4", 25, true, false},
        {"hyper_modern", {}, "d4", 25, "Solid choice", "e4", 25, true, false},
        {"hyper_modern", {}, "g4", -10.5, "Mistake", "e4", 25, false, false},
        {"hyper_modern", {"Nf3"}, "d5", 30, "Best move", "d5", 30, true, false},
    };
    const ordered_json data = mini();
    for (const Case& c : cases) {
        SchoolSession s(data, c.school);
        for (const std::string& m : c.before) answer(s, m);
        const auto out = answer(s, c.move);
        ASSERT_TRUE(out) << c.move;
        EXPECT_EQ(out->san, c.move);
        EXPECT_EQ(out->score, c.score) << c.move;
        EXPECT_EQ(out->verdict, c.verdict) << c.move;
        EXPECT_EQ(out->best, c.best) << c.move;
        EXPECT_EQ(out->best_score, c.best_score) << c.move;
        EXPECT_EQ(out->was_best, c.was_best) << c.move;
        EXPECT_EQ(out->unlisted, c.unlisted) << c.move;
    }
}

TEST(RatingSession, GamesFollowHistoryAndTheSchoolEnds) {
    SchoolSession s(mini(), "romantic");
    EXPECT_EQ(s.total_plies(), 6);
    EXPECT_EQ(s.side_to_move(), "White");
    auto out = answer(s, "Nc3");  // not history: the game goes on with 6.Bc4 all the same
    EXPECT_EQ(out->historical_san, "Bc4");
    EXPECT_EQ(s.side_to_move(), "Black");
    // The FEN has the historical Bc4 on c4, not the answered Nc3.
    EXPECT_EQ(s.board().fen(), "rn1qkbnr/ppp2ppp/8/4p3/2B1P3/5Q2/PPP2PPP/RNB1K2R b KQkq - 1 6");
    // The rating stays 0 until a game is finished.
    EXPECT_EQ(s.rating(), 0.0);
    answer(s, "Nf6");
    out = answer(s, "Qb3");
    EXPECT_TRUE(out->game_finished);
    EXPECT_FALSE(out->school_finished);
    EXPECT_EQ(s.game_index(), 1);
    EXPECT_EQ(s.ply_index(), 0);
    EXPECT_EQ(s.answered_plies(), 3);
    // A game's rating is its scores over 30 per position, scaled to 3800: (20+30+30)/90 × 3800 ≈
    // 3377.8.
    EXPECT_NEAR(s.rating(), (20 + 30 + 30) / 90.0 * 3800, 1e-9);
    EXPECT_EQ(s.game()["id"], "evergreen");
    EXPECT_EQ(s.current()->school_slug, "romantic");

    finish_game(s);
    EXPECT_TRUE(s.finished());
    EXPECT_FALSE(s.current());
    // Once finished, answer returns an empty outcome.
    EXPECT_FALSE(s.answer(s.board().legal_moves().front()));  // nothing left to answer
    EXPECT_EQ(s.answered_plies(), 6);
    EXPECT_EQ(s.result().games.size(), 2u);

    // A ply without a historical move ends its game: later plies are never asked.
    ordered_json data = mini();
    // Removing ply 1's historical move makes that ply the game's last. Its answer is scored, but
    // ply 2 is never asked, so 5 of the 6 plies are answered.
    data["schools"]["romantic"]["games"][0]["test_plies"][1].erase("historical_san");
    SchoolSession cut(data, "romantic");
    answer(cut, "Bc4");
    out = answer(cut, "Nf6");
    EXPECT_TRUE(out->game_finished);
    EXPECT_TRUE(out->historical_san.empty());
    EXPECT_EQ(cut.game_index(), 1);
    finish_game(cut);
    EXPECT_TRUE(cut.finished());
    EXPECT_EQ(cut.answered_plies(), 5);
    EXPECT_LT(cut.answered_plies(), cut.total_plies());
}

TEST(RatingSession, TheSavedStateRestoresThePass) {
    const ordered_json data = mini();
    SchoolSession s(data, "romantic");
    finish_game(s);
    answer(s, "Qb3");
    const std::string state = s.to_state();
    // The state is a single line, so it can be stored as one text value.
    EXPECT_EQ(state.find('\n'), std::string::npos);
    // ordered_json keeps the keys in insertion order, so the state begins with slug, game_index,
    // ply_index and games in that order, and the prefix can be matched exactly.
    EXPECT_EQ(state.rfind(R"({"slug": "romantic", "game_index": 1, "ply_index": 1, "games": [{"game_id": "opera", )"
                          R"("title": "Opera <game> & co", "year": 1858, "starting_fen": )", 0), 0u) << state;
    // The running game's answers are kept under "current", each with index, side, san, uci and a
    // score written as 30.0.
    EXPECT_NE(state.find(R"("current": [{"index": 0, "side": "white", "san": "Qb3", "uci": "d1b3", "score": 30.0}])"),
              std::string::npos) << state;

    SchoolSession restored(data, "romantic");
    ASSERT_TRUE(restored.load_state(state));
    EXPECT_EQ(restored.game_index(), 1);
    EXPECT_EQ(restored.ply_index(), 1);
    EXPECT_EQ(restored.board().fen(), s.board().fen());
    // Three answers come from the filed first game and one from "current".
    EXPECT_EQ(restored.answered_plies(), 4);
    EXPECT_DOUBLE_EQ(restored.rating(), s.rating());
    EXPECT_EQ(restored.to_state(), state);
    // matched_key comes back false on a restored ply.
    EXPECT_FALSE(restored.result().games[0].plies[0].matched_key);
}

TEST(RatingSession, UnusableStatesAreRefusedAndChangeNothing) {
    const ordered_json data = mini();
    const std::string game = R"({"game_id": "opera", "title": "t", "year": null, "starting_fen": "x", "plies": []})";
    const std::string ply = R"({"index": 0, "side": "white", "san": "e4", "uci": "e2e4", "score": 30})";
    // The refused states are: not JSON, not an object, the wrong slug, a game index of 2 (romantic
    // has only 0 and 1), a negative game index, a string game index, a game without a title, a
    // current answer without uci, and a game ply that lacks its fields.
    const std::string refused[] = {
        "not json",
        "[1, 2]",
        R"({"slug": "hyper_modern", "game_index": 0})",
        R"({"slug": "romantic", "game_index": 2})",
        R"({"slug": "romantic", "game_index": -1})",
        R"({"slug": "romantic", "game_index": "1"})",
        R"({"slug": "romantic", "games": [{"game_id": "opera", "year": 1858, "starting_fen": "x", "plies": []}]})",
        R"({"slug": "romantic", "games": [)" + game + R"(], "current": [{"index": 0, "side": "white", "san": "e4", "score": 30}]})",
        R"({"slug": "romantic", "games": [{"game_id": "opera", "title": "t", "year": null, "starting_fen": "x", "plies": [{"index": 0}]}]})",
    };
    SchoolSession s(data, "romantic");
    answer(s, "Nc3");
    // Each refused load must leave the session exactly as it was, so every later to_state is
    // compared with this one.
    const std::string before = s.to_state();
    for (const std::string& text : refused) {
        EXPECT_FALSE(s.load_state(text)) << text;
        EXPECT_EQ(s.to_state(), before) << text;
    }
    // A missing game index counts as 0.
    EXPECT_TRUE(s.load_state(R"({"slug": "romantic", "games": [], "current": [)" + ply + "]}"));
    EXPECT_EQ(s.game_index(), 0);
    EXPECT_EQ(s.ply_index(), 0);
    EXPECT_EQ(s.answered_plies(), 1);
}

TEST(RatingSession, AStateAtTheEndOfAGameMovesOnToTheNext) {
    const ordered_json data = mini();
    // ply_index past the game's plies restores to the end of its list, and the
    // game is filed at once, as its last answer would have done.
    SchoolSession s(data, "romantic");
    // ply_index 99 is past game 0's three plies. The game is filed at once, and the session stands
    // at the start of game 1, ready for Qb3.
    ASSERT_TRUE(s.load_state(R"({"slug": "romantic", "game_index": 0, "ply_index": 99, "games": [], "current": []})"));
    EXPECT_EQ(s.game_index(), 1);
    EXPECT_EQ(s.ply_index(), 0);
    EXPECT_EQ(s.result().games.size(), 1u);
    EXPECT_TRUE(s.ply_spec());
    EXPECT_TRUE(answer(s, "Qb3"));

    SchoolSession last(data, "hyper_modern");
    // Ply 2 is the end of hyper_modern's only game, so the restored session is already finished.
    ASSERT_TRUE(last.load_state(R"({"slug": "hyper_modern", "game_index": 0, "ply_index": 2})"));
    EXPECT_TRUE(last.finished());

    // A historical move that no longer reads stops the replay at its ply.
    ordered_json broken = mini();
    // Ke2 does not read at ply 1, so replaying to ply 3 stops there, with Black to move.
    broken["schools"]["romantic"]["games"][0]["test_plies"][1]["historical_san"] = "Ke2";
    SchoolSession stuck(broken, "romantic");
    ASSERT_TRUE(stuck.load_state(R"({"slug": "romantic", "game_index": 0, "ply_index": 3})"));
    EXPECT_EQ(stuck.ply_index(), 1);
    EXPECT_EQ(stuck.side_to_move(), "Black");
}
