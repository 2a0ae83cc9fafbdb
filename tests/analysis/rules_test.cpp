// The rating rules: mate scale, move buckets, phases, strengths, capped ratings
// and the class ladder, checked against worked values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "chess_gui/analysis/analysis_errors.h"
#include "chess_gui/analysis/calculations.h"
#include "chess_gui/analysis/mate_conversion.h"
#include "chess_gui/analysis/measurements.h"
#include "chess_gui/analysis/move_assessor.h"
#include "chess_gui/analysis/phase_classifier.h"

using namespace analysis;

namespace {

// Tolerance is the larger of 1e-9 and a billionth of the expected value, so 3800 allows 3.8e-6
// while values near zero keep an absolute 1e-9.
void expect_close(double actual, double expected, const std::string& what) {
    EXPECT_NEAR(actual, expected, std::max(1e-9, std::abs(expected) * 1e-9)) << what;
}

using Moves = std::vector<std::optional<std::string>>;

// Every entry is a present move holding the same text, never nullopt.
Moves repeated(const char* san, int n) { return Moves(static_cast<std::size_t>(n), std::string(san)); }

}  // namespace

TEST(MateScale, DistancesMapOntoTheLadderWithZeroAsMatedAndACapAtOneHundred) {
    // The cases fit 432 minus 4 per move beyond the first: mate in 50 gives 432 − 4·49 = 236, and
    // from 100 on the value stays at 36. Being mated mirrors this, with 0 read like -1, and the
    // smallest long long still gives -36.
    const std::pair<long long, double> cases[] = {
        {1, 432.0},   {2, 428.0},     {50, 236.0},   {99, 40.0},     {100, 36.0},
        {101, 36.0},  {0, -432.0},    {-1, -432.0},  {-2, -428.0},   {-101, -36.0},
        {std::numeric_limits<long long>::min(), -36.0},
    };
    for (const auto& [mate, pawns] : cases) EXPECT_EQ(mate_to_pawns(mate), pawns) << "mate " << mate;
}

TEST(MateScale, EvalPrefersTheMateAndNeedsOneOfTheTwo) {
    // Without a mate the centipawns are divided by 100; a mate, when given, wins over the
    // centipawns (mate in 3 gives 424), and having neither throws.
    EXPECT_EQ(eval_to_pawns(35, std::nullopt), 0.35);
    EXPECT_EQ(eval_to_pawns(35, 3), 424.0);
    EXPECT_EQ(eval_to_pawns(std::nullopt, -1), -432.0);
    EXPECT_THROW(eval_to_pawns(std::nullopt, std::nullopt), ValueError);
}

TEST(MoveBuckets, BoundsAreExclusiveAndOddLossesLandAtTheEnds) {
    // Each bound belongs to the worse bucket: 0.2 is already Intriguing, 0.5 Shaky, 1.0 Fumble,
    // 3.0 Bad and 6.0 Very Bad; negative losses and minus infinity are Best, NaN is Very Bad.
    const std::pair<double, const char*> cases[] = {
        {-0.01, "Best"},      {0.0, "Best"},   {0.19999, "Best"}, {0.2, "Intriguing"},
        {0.49, "Intriguing"}, {0.5, "Shaky"},  {1.0, "Fumble"},   {2.99, "Fumble"},
        {3.0, "Bad"},         {5.99, "Bad"},   {6.0, "Very Bad"}, {432.0, "Very Bad"},
        {std::nan(""), "Very Bad"},
        {-std::numeric_limits<double>::infinity(), "Best"},
    };
    for (const auto& [loss, bucket] : cases) EXPECT_EQ(assess_move(loss), bucket) << "loss " << loss;
}

TEST(MoveBuckets, CountsAreNormalisedIntoTheSixBucketsThenUnknownKeys) {
    AssessmentCounts counts;
    // Surrender folds into Very Bad, 2 + 1 = 3; the six buckets come first in fixed order with
    // zeros filled in, and unknown keys such as Odd follow.
    counts.add("Surrender", 2);
    counts.add("Very Bad", 1);
    counts.add("Odd", 4);
    const AssessmentCounts normal = normalise_assessment_counts(counts);
    const std::vector<AssessmentCounts::Item> expected{{"Best", 0}, {"Intriguing", 0}, {"Shaky", 0}, {"Fumble", 0},
                                                       {"Bad", 0},  {"Very Bad", 3},   {"Odd", 4}};
    EXPECT_EQ(normal.items(), expected);
    EXPECT_EQ(normalise_bucket("Surrender"), "Very Bad");
    EXPECT_EQ(normalise_bucket("Shaky"), "Shaky");
    EXPECT_EQ(empty_assessment_counts().items().size(), 6u);
}

TEST(Phases, FirstTwelvePairsAreTheoryThenCapturesDecide) {
    struct Case {
        const char* what;
        Moves moves;
        std::size_t index;  // 0-based entry to check
        const char* phase;
    };
    // 24 captures fill the theory window, so entry 25 is judged by the captures so far: Endgame
    // after 24 captures, Brain after 24 quiet moves.
    Moves leading_captures = repeated("Nxe5", 24);
    leading_captures.push_back(std::string("a3"));
    Moves leading_quiet = repeated("Nf3", 24);
    leading_quiet.push_back(std::string("a3"));
    // 16 captures, then a quiet White move whose Black reply captures: the pair counts 17.
    Moves pair_rule = repeated("Nxe5", 16);
    for (int i = 0; i < 10; ++i) pair_rule.push_back(std::string("Nf3"));
    pair_rule.push_back(std::string("a3"));
    pair_rule.push_back(std::string("Nxd4"));
    // nullopt marks a ply with no move, which classifies as Play, while an empty text at entry 3
    // still reads as Theory.
    Moves with_gaps = repeated("e4", 4);
    with_gaps[1] = std::nullopt;
    with_gaps[2] = std::string();

    // The pair-rule game has 16 captures in its first 24 entries yet entry 24 stays Theory; its
    // pair at entries 27 and 28 counts Black's capturing reply, so White's quiet a3 is already
    // Endgame.
    const Case cases[] = {
        {"entry 24 with captures", leading_captures, 23, PHASE_THEORY},
        {"entry 25 after 24 captures", leading_captures, 24, PHASE_ENDGAME},
        {"entry 25 without captures", leading_quiet, 24, PHASE_BRAIN},
        {"quiet White move of a capturing pair", pair_rule, 26, PHASE_ENDGAME},
        {"capturing Black reply", pair_rule, 27, PHASE_ENDGAME},
        {"entry 24 of the pair-rule game", pair_rule, 23, PHASE_THEORY},
        {"an absent entry", with_gaps, 1, PHASE_PLAY},
        {"an empty text", with_gaps, 2, PHASE_THEORY},
    };
    for (const Case& c : cases) {
        // classify_game returns one phase per entry, absent ones included.
        const auto phases = classify_game(c.moves);
        ASSERT_EQ(phases.size(), c.moves.size()) << c.what;
        EXPECT_EQ(phases[c.index], c.phase) << c.what;
    }
}

TEST(Phases, AHistoricalGameIsTheoryForTwentyFourPliesThenMiddle) {
    // Paris 1858: 33 plies, 12 captures.
    const char* sans[] = {"e4",  "e5",    "Nf3",  "d6",    "d4",   "Bg4",   "dxe5",  "Bxf3", "Qxf3",
                          "dxe5", "Bc4",  "Nf6",  "Qb3",   "Qe7",  "Nc3",   "c6",    "Bg5",  "b5",
                          "Nxb5", "cxb5", "Bxb5+", "Nbd7", "O-O-O", "Rd8",  "Rxd7",  "Rxd7", "Rd1",
                          "Qe6",  "Bxd7+", "Nxd7", "Qb8+",  "Nxb8", "Rd8#"};
    // Twelve captures in 33 plies never bring the endgame, so every ply after the 24th is Brain.
    Moves moves(std::begin(sans), std::end(sans));
    const auto phases = classify_game(moves);
    ASSERT_EQ(phases.size(), 33u);
    for (std::size_t i = 0; i < phases.size(); ++i)
        EXPECT_EQ(phases[i], i < 24 ? PHASE_THEORY : PHASE_BRAIN) << "ply " << i + 1;
}

TEST(Phases, PairsReconcileByTheTableElseWhitesPhase) {
    // Equal phases stay as they are; of the mixed pairs, Brain with Play gives Brain, Endgame with
    // Play gives Play, and Play with Brain keeps White's Play.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {PHASE_THEORY, PHASE_THEORY, PHASE_THEORY},   {PHASE_BRAIN, PHASE_BRAIN, PHASE_BRAIN},
        {PHASE_BRAIN, PHASE_PLAY, PHASE_BRAIN},       {PHASE_ENDGAME, PHASE_ENDGAME, PHASE_ENDGAME},
        {PHASE_ENDGAME, PHASE_PLAY, PHASE_PLAY},      {PHASE_PLAY, PHASE_PLAY, PHASE_PLAY},
        {PHASE_THEORY, PHASE_BRAIN, PHASE_THEORY},    {PHASE_PLAY, PHASE_BRAIN, PHASE_PLAY},
        {PHASE_BRAIN, PHASE_ENDGAME, PHASE_BRAIN},
    };
    for (const auto& [white, black, pair] : cases)
        EXPECT_EQ(reconcile_pair(white, black), pair) << white << "/" << black;
}

TEST(Strength, LossesMapOntoTheRatingScaleWithASoftNegativeZoneAndAFloor) {
    // At the default rating of 3800, strength falls 12669.2 per pawn of loss until it reaches zero
    // near 0.29994. It then falls only 633.46 per pawn, a twentieth, down to the floor of -1900,
    // reached between 3.2993 and 3.3. For example, 1.0 gives -0.038 − 0.7·633.46 ≈ -443.46.
    const std::pair<double, double> at_3800[] = {
        {-0.5, 3800.0},  {0, 3800.0},      {0.05, 3166.54},  {0.1, 2533.08},   {0.2, 1266.16},
        {0.25, 632.7},   {0.3, -0.038},    {0.5, -126.73},   {1.0, -443.46},   {2.0, -1076.92},
        {3.0, -1710.38}, {3.2993, -1899.974578}, {3.3, -1900.0}, {6, -1900.0},     {432, -1900.0},
    };
    for (const auto& [loss, strength] : at_3800)
        expect_close(per_move_strength(loss, 0.0), strength, "loss " + std::to_string(loss));
    // The slope scales with the rating: at 3000 a loss of 0.1 costs 1000.2, and the floor is
    // -1500, again half the rating below zero.
    expect_close(per_move_strength(0.1, 0.0, 3000), 1999.8, "R 3000, loss 0.1");
    expect_close(per_move_strength(6, 0.0, 3000), -1500.0, "R 3000 floor");
    // A loss below zero still gives exactly the rating, 3800.
    expect_close(per_move_strength(-432, 432), 3800.0, "played better than best");
}

TEST(Strength, OnePhaseIsCappedWhenTooManyPliesSitAtTheCeiling) {
    auto list = [](std::initializer_list<std::pair<double, int>> runs) {
        std::vector<double> s;
        for (const auto& [v, n] : runs) s.insert(s.end(), static_cast<std::size_t>(n), v);
        return s;
    };
    struct Case {
        std::vector<double> strengths;
        double capped;
        double mean;
    };
    // Plies at 3800 may weigh at most 0.26 of the phase's plies: 5 of 10 count as 2.6, giving
    // (5·2000 + 2.6·3800)/7.6, and 3 of 4 count as 1.04. With 2 of 10 under the cap the plain mean
    // 2360 stands; an all-3800 phase gives 3800 and an empty one 0.
    const Case cases[] = {
        {list({{3800, 5}, {2000, 5}}), (5 * 2000 + 2.6 * 3800) / 7.6, 2900},
        {list({{3800, 2}, {2000, 8}}), 2360.0, 2360},
        {list({{3800, 10}}), 3800.0, 3800},
        {list({{3800, 3}, {1000, 1}}), (1000 + 1.04 * 3800) / 2.04, 3100},
        {list({{3800, 3}, {2000, 7}}), 2487.5, 2540},
        {list({{3000, 4}}), 3000.0, 3000},
        {{}, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        for (const char* phase : {PHASE_OPENING, PHASE_MIDDLE, PHASE_END}) {
            // Each list is tried as a whole Opening, Middle and End phase, and each capped
            // function must give the same value.
            const std::vector<std::string> phases(c.strengths.size(), phase);
            const double capped = std::string(phase) == PHASE_OPENING ? opening_knowledge(c.strengths, phases)
                                  : std::string(phase) == PHASE_MIDDLE ? middle_calibrated(c.strengths, phases)
                                                                       : end_calibrated(c.strengths, phases);
            expect_close(capped, c.capped, std::string(phase) + " of " + std::to_string(c.strengths.size()));
            expect_close(per_game_strength(c.strengths), c.mean, "mean");
        }
    }
}

TEST(Strength, PooledRatingsCapEachPhaseBeforePooling) {
    // The five Opening plies cap their four 3800s to a weight of 1.3: 2000 + 1.3·3800 = 6940 over
    // 2.3. The two Middle plies have none at 3800, so they pool as 5000 over 2. The plain ratings
    // ignore the cap, e.g. 22200/7 over all seven.
    const std::vector<double> s{3800, 3800, 3800, 3800, 2000, 3000, 2000};
    const std::vector<std::string> p{"Opening", "Opening", "Opening", "Opening", "Opening", "Middle", "Middle"};
    expect_close(opening_knowledge(s, p), 6940 / 2.3, "opening knowledge");
    expect_close(middle_calibrated(s, p), 2500, "middle");
    expect_close(end_calibrated(s, p), 0.0, "end");
    expect_close(analytical_skills(s, p), 2500, "analytical skills");
    expect_close(gsr_overall(s, p), (6940 + 5000) / (2.3 + 2), "gsr");
    expect_close(ome_strength(s, p), 22200.0 / 7, "plain OME");
    expect_close(per_phase_strength(s, p, {PHASE_OPENING}), 3440, "plain opening");
    expect_close(me_strength(s, p), 2500, "plain ME");
    const std::vector<std::string> openings_only(s.size(), "Opening");
    // With no Middle or End plies the analytical skills are 0; to_public_phase maps Brain to
    // Middle and passes unknown names through.
    EXPECT_EQ(analytical_skills(s, openings_only), 0.0);
    EXPECT_EQ(to_public_phase("Brain"), "Middle");
    EXPECT_EQ(to_public_phase("Blitz"), "Blitz");
}

TEST(Strength, LadderBoundsBelongToTheClassAbove) {
    // Each lower bound opens the next class: 1199.999 is still Beginner, 1200 is Novice and 3000
    // is Superhuman; an absent strength gives an empty label.
    const std::pair<double, const char*> cases[] = {
        {-1900, "Beginner"},          {1199.999, "Beginner"},    {1200, "Novice"},
        {1999.9, "Strong Club Player"}, {2300, "FIDE Master"},   {2999.99, "Super Grandmaster"},
        {3000, "Superhuman"},         {3800, "Superhuman"},
    };
    for (const auto& [strength, label] : cases) EXPECT_EQ(player_class_label(strength), label) << strength;
    EXPECT_EQ(player_class_label(std::nullopt), "");
}

TEST(PlayerAggregation, OneSidesPliesOutsidePlayMakeItsRatings) {
    auto ply = [](int n, const char* side, const char* phase, double strength, const char* bucket) {
        PlyMeasurement p;
        p.ply = n;
        p.side = side;
        p.phase = phase;
        p.strength = strength;
        p.assessment = bucket;
        return p;
    };
    // Only White's plies outside Play count, seven of them, repeating the pooled-rating numbers
    // above; bucket counts tally Best 4 and Intriguing 2, with the unknown Odd kept last.
    const std::vector<PlyMeasurement> plies{
        ply(1, "white", "Opening", 3800, "Best"),   ply(2, "black", "Opening", -1900, "Very Bad"),
        ply(3, "white", "Opening", 3800, "Best"),   ply(5, "white", "Opening", 3800, "Best"),
        ply(7, "white", "Opening", 3800, "Best"),   ply(9, "white", "Opening", 2000, "Intriguing"),
        ply(11, "white", "Play", 0, ""),            ply(13, "white", "Middle", 3000, "Intriguing"),
        ply(15, "white", "Middle", 2000, "Odd"),    ply(16, "black", "Play", 0, ""),
    };
    const PlayerMeasurement white = build_player_measurement(plies, "white", "Réti");
    EXPECT_EQ(white.name, "Réti");
    EXPECT_EQ(white.n_moves, 7);
    expect_close(white.rating_ome, 22200.0 / 7, "ome");
    expect_close(white.rating_opening, 3440, "opening");
    expect_close(white.rating_middle, 2500, "middle");
    EXPECT_EQ(white.rating_end, 0.0);
    expect_close(white.gsr_overall, (6940 + 5000) / (2.3 + 2), "gsr");
    expect_close(white.opening_knowledge, 6940 / 2.3, "opening knowledge");
    EXPECT_EQ(white.assessment_counts.count("Best"), 4);
    EXPECT_EQ(white.assessment_counts.count("Intriguing"), 2);
    EXPECT_EQ(white.assessment_counts.items().back(), (AssessmentCounts::Item{"Odd", 1}));

    // A side with only Play plies equals a default record carrying just the name, whose counts are
    // the six empty buckets.
    const std::vector<PlyMeasurement> only_play{ply(1, "black", "Play", 0, ""), ply(2, "white", "Play", 0, "")};
    const PlayerMeasurement black = build_player_measurement(only_play, "black", "X");
    PlayerMeasurement empty;
    empty.name = "X";
    EXPECT_EQ(black, empty);
    EXPECT_EQ(black.assessment_counts, empty_assessment_counts());
}
