// Measurement records: JSON text and its strict reading, the PGN rebuilt from a
// record, and a record carried by a queued signal.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "chess_gui/analysis/analysis_errors.h"
#include "chess_gui/analysis/json_text.h"
#include "chess_gui/analysis/measurements.h"
#include "chesslib/board.h"

using namespace analysis;
using json = nlohmann::ordered_json;

namespace {

PlyMeasurement ply(int n, const char* san, const char* phase = "Opening") {
    PlyMeasurement p;
    p.ply = n;
    p.side = n % 2 ? "white" : "black";
    p.played_san = san;
    p.best_san = san;
    p.phase = phase;
    p.assessment = std::string(phase) == "Play" ? "" : "Best";
    p.strength = std::string(phase) == "Play" ? 0.0 : 3800.0;
    return p;
}

Measurement with_moves(std::initializer_list<const char*> sans) {
    Measurement m;
    m.white = "Anderssen";
    m.black = "Kieseritzky";
    m.date = "1851-06-21";
    m.result = "1-0";
    int n = 0;
    for (const char* san : sans) m.plies.push_back(ply(++n, san));
    m.n_plies = n;
    return m;
}

// Every kind of value the record can hold: non-ASCII names, null and mate
// evaluations, a "Play" ply, unknown bucket keys, awkward reals.
Measurement full_record() {
    Measurement m = with_moves({"e4", "e5", "Nf3"});
    m.white = "Réti";
    m.black = "Nimzowitsch, Aaron";
    m.date = "1910-?\?-?\?";
    m.event = "Wien “Trebitsch” ♔";
    m.site = "Vienna";
    m.eco = "B15";
    m.opening = "Caro-Kann";
    m.engine_id = "Marovant v37";
    m.engine_depth = 22;
    m.engine_multipv = 43;
    m.plies[0].legal_moves = {{"e2e4", "e4", 35, std::nullopt, 0.35},
                              {"g1f3", "Nf3", std::nullopt, -3, -424.0},
                              {"a2a3", "a2a3", std::nullopt, std::nullopt, 0.0}};
    m.plies[1].played_eval_pawns = -0.1;
    m.plies[1].best_eval_pawns = 1.0 / 3.0;
    m.plies[1].eval_loss_pawns = 1.0 / 3.0 + 0.1;
    m.plies[1].strength = -1899.9999999999998;
    m.plies[2] = ply(3, "Nf3", "Play");
    m.plies[2].best_san = "";
    m.white_measurement = build_player_measurement(m.plies, "white", m.white);
    m.black_measurement = build_player_measurement(m.plies, "black", m.black);
    m.black_measurement.assessment_counts.add("Surrender", 2);
    m.black_measurement.middle_calibrated = 1234.5;
    m.analyzed_at = "2026-01-05T10:20:30+00:00";
    m.source = "engine";
    return m;
}

json as_json(const Measurement& m) { return json::parse(to_json(m)); }

std::string error_of(const std::string& text) {
    try {
        from_json(text);
    } catch (const ValueError& e) {
        return e.what();
    }
    return "(no error)";
}

// The movetext of a PGN: what follows the blank line after the tags.
std::string movetext(const std::string& pgn) {
    const auto gap = pgn.find("\n\n");
    return gap == std::string::npos ? std::string() : pgn.substr(gap + 2);
}

}  // namespace

TEST(MeasurementJson, AWholeRecordReadsBackEqualWithAndWithoutIndent) {
    const Measurement m = full_record();
    EXPECT_EQ(from_json(to_json(m)), m);
    EXPECT_EQ(from_json(to_json(m, 2)), m);
    EXPECT_EQ(from_json(to_json(m, 0)), m);
}

TEST(MeasurementJson, KeysFollowTheFieldsAndTextStaysReadable) {
    const Measurement m = full_record();
    const std::string compact = to_json(m);
    EXPECT_EQ(compact.find('\n'), std::string::npos);
    EXPECT_EQ(compact.rfind(R"({"white": "Réti", "black": "Nimzowitsch, Aaron", "date": "1910-??-??", )", 0), 0u)
        << compact.substr(0, 80);
    EXPECT_NE(compact.find(R"({"uci": "g1f3", "san": "Nf3", "eval_cp": null, "eval_mate": -3, "eval_pawns": -424.0})"),
              std::string::npos);
    EXPECT_NE(compact.find(R"("schema_version": 2})"), std::string::npos);

    const std::string indented = to_json(m, 2);
    EXPECT_EQ(indented.rfind("{\n  \"white\": \"Réti\",\n  \"black\"", 0), 0u);
    EXPECT_NE(indented.find("\n      \"legal_moves\": [\n        {\n          \"uci\": \"e2e4\""), std::string::npos);
    EXPECT_NE(indented.find("\"legal_moves\": []"), std::string::npos);

    const json j = as_json(m);
    std::vector<std::string> keys, player_keys, ply_keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    for (auto it = j["white_measurement"].begin(); it != j["white_measurement"].end(); ++it)
        player_keys.push_back(it.key());
    for (auto it = j["plies"][0].begin(); it != j["plies"][0].end(); ++it) ply_keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"white", "black", "date", "event", "site", "eco", "opening", "result",
                                              "engine_id", "engine_depth", "engine_multipv", "n_plies",
                                              "white_measurement", "black_measurement", "plies", "analyzed_at",
                                              "source", "schema_version"}));
    EXPECT_EQ(player_keys,
              (std::vector<std::string>{"name", "rating_ome", "rating_opening", "rating_middle", "rating_end",
                                        "rating_me", "assessment_counts", "n_moves", "gsr_overall",
                                        "opening_knowledge", "analytical_skills", "middle_calibrated",
                                        "end_calibrated"}));
    EXPECT_EQ(ply_keys, (std::vector<std::string>{"ply", "side", "played_san", "best_san", "played_eval_pawns",
                                                  "best_eval_pawns", "eval_loss_pawns", "phase", "assessment",
                                                  "strength", "legal_moves"}));
}

TEST(MeasurementJson, ReadingIsStrictInPlayersAndPliesOnly) {
    const json base = as_json(full_record());
    struct Case {
        const char* what;
        std::function<void(json&)> change;
        std::function<void(const Measurement&)> check;  // empty: reading must fail
    };
    const Case cases[] = {
        {"unknown key in a ply", [](json& j) { j["plies"][1]["foo"] = 1; }, {}},
        {"unknown key in a player", [](json& j) { j["black_measurement"]["elo"] = 1; }, {}},
        {"missing strength", [](json& j) { j["plies"][0].erase("strength"); }, {}},
        {"missing player name", [](json& j) { j["white_measurement"].erase("name"); }, {}},
        {"missing game field", [](json& j) { j.erase("engine_id"); }, {}},
        {"text where a number belongs", [](json& j) { j["plies"][0]["ply"] = "1"; }, {}},
        {"real where a whole number belongs", [](json& j) { j["n_plies"] = 3.5; }, {}},
        {"plies not a list", [](json& j) { j["plies"] = json::object(); }, {}},
        {"a count beyond the integers", [](json& j) { j["white_measurement"]["assessment_counts"]["Best"] = 4000000000LL; }, {}},
        {"a count that is no number", [](json& j) { j["white_measurement"]["assessment_counts"]["Bad"] = "2"; }, {}},
        {"extra game keys are ignored", [](json& j) { j["comment"] = "x"; },
         [](const Measurement& m) { EXPECT_EQ(m, full_record()); }},
        {"capped ratings default to zero", [](json& j) { j["black_measurement"].erase("middle_calibrated"); },
         [](const Measurement& m) { EXPECT_EQ(m.black_measurement.middle_calibrated, 0.0); }},
        {"missing lines are empty", [](json& j) { j["plies"][0].erase("legal_moves"); },
         [](const Measurement& m) { EXPECT_TRUE(m.plies[0].legal_moves.empty()); }},
        {"snapshot scores may be missing", [](json& j) { j["plies"][0]["legal_moves"][0].erase("eval_cp"); },
         [](const Measurement& m) { EXPECT_EQ(m.plies[0].legal_moves[0].eval_cp, std::nullopt); }},
        {"missing version reads as 2", [](json& j) { j.erase("schema_version"); },
         [](const Measurement& m) { EXPECT_EQ(m.schema_version, 2); }},
        {"an older version is kept", [](json& j) { j["schema_version"] = 1; },
         [](const Measurement& m) { EXPECT_EQ(m.schema_version, 1); }},
        {"whole reals read as reals", [](json& j) { j["plies"][0]["strength"] = 3800; },
         [](const Measurement& m) { EXPECT_EQ(m.plies[0].strength, 3800.0); }},
    };
    for (const Case& c : cases) {
        json j = base;
        c.change(j);
        const std::string text = j.dump();
        if (c.check) {
            Measurement m;
            ASSERT_NO_THROW(m = from_json(text)) << c.what;
            c.check(m);
        } else {
            EXPECT_THROW(from_json(text), ValueError) << c.what;
        }
    }
}

TEST(MeasurementJson, ANewerVersionAndBrokenTextAreRefusedWithClearTexts) {
    json j = as_json(full_record());
    j["schema_version"] = 3;
    j["plies"][0]["foo"] = 1;  // the version is what the reader reports
    EXPECT_EQ(error_of(j.dump()),
              "Measurement schema_version 3 exceeds supported 2; upgrade the analysis module.");
    for (const char* broken : {"", "{", "[1, 2]", "{\"white\": ", "null", "{\"white\": \"a\"} trailing"})
        EXPECT_THROW(from_json(broken), ValueError) << broken;
    EXPECT_NE(error_of("{\"plies\": []}").find("lacks \"white\""), std::string::npos);
}

TEST(JsonText, ColumnsEscapeNonAsciiAndBothFormsPrintShortestReals) {
    json counts = json::object();
    for (const auto& [name, n] : std::vector<std::pair<const char*, int>>{
             {"Best", 12}, {"Intriguing", 3}, {"Shaky", 0}, {"Fumble", 1}, {"Bad", 0}, {"Very Bad", 0}})
        counts[name] = n;
    EXPECT_EQ(json_text::dump_column(counts),
              R"({"Best": 12, "Intriguing": 3, "Shaky": 0, "Fumble": 1, "Bad": 0, "Very Bad": 0})");

    const json text = json::array({"Réti", "\xF0\x9F\x98\x80", "tab\there", "quote\"", 3800.0, 0.1, 1.0 / 3.0, -0.0,
                                   nullptr, true, json::object(), json::array()});
    EXPECT_EQ(json_text::dump_column(text),
              R"(["R\u00e9ti", "\ud83d\ude00", "tab\there", "quote\"", 3800.0, 0.1, 0.3333333333333333, -0.0, null, true, {}, []])");
    EXPECT_EQ(json_text::dump_document(text),
              "[\"Réti\", \"\xF0\x9F\x98\x80\", \"tab\\there\", \"quote\\\"\", 3800.0, 0.1, 0.3333333333333333, -0.0, "
              "null, true, {}, []]");
    EXPECT_EQ(json_text::dump_document(json::parse(R"({"a": [1, {"b": 2}]})"), 1), "{\n \"a\": [\n  1,\n  {\n   \"b\": 2\n  }\n ]\n}");
    // Text that is not UTF-8 is repaired, never refused.
    EXPECT_EQ(json_text::dump_column(json("caf\xE9")), R"("caf\ufffd")");
}

TEST(MeasurementTime, NowIsUtcToTheSecondWithTheOffsetWrittenOut) {
    const QRegularExpression form(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\+00:00$)"));
    EXPECT_TRUE(form.match(QString::fromStdString(now_iso())).hasMatch()) << now_iso();
}

TEST(MeasurementPgn, TagsAndMovesAreRebuiltFromTheRecord) {
    Measurement m = with_moves({"e4", "e5", "Qh5", "Nc6", "Bc4", "Nf6", "Qxf7#"});
    m.date = "?\?\?\?-?\?-?\?";
    m.event = "Casual";
    m.eco = "C20";
    EXPECT_EQ(measurement_to_pgn(m),
              "[Event \"Casual\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"?\"]\n[White \"Anderssen\"]\n"
              "[Black \"Kieseritzky\"]\n[Result \"1-0\"]\n[ECO \"C20\"]\n\n"
              "1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0");
}

TEST(MeasurementPgn, HeaderFieldsAndStopsFollowTheRecord) {
    struct Case {
        const char* what;
        Measurement m;
        const char* tag;       // a tag line the PGN must hold ("" for none)
        const char* moves;     // the whole movetext
    };
    Measurement dated = with_moves({"d4"});
    dated.date = "1958-?\?-?\?";
    Measurement undated = with_moves({"d4"});
    undated.date = "";
    Measurement nameless = with_moves({"d4"});
    nameless.white = "";
    nameless.black = "";
    nameless.result = "";
    Measurement illegal_first = with_moves({"Nf6", "e4"});
    Measurement play_gap = with_moves({"e4", "e5", "", "Nc6"});
    play_gap.plies[2].phase = "Play";
    Measurement play_with_move = with_moves({"e4", "e5", "Nf3"});
    play_with_move.plies[2].phase = "Play";
    Measurement unreadable = with_moves({"e4", "e5", "Kz9", "Nc6"});
    Measurement illegal_castle = with_moves({"e4", "e5", "O-O"});
    Measurement arena = with_moves({"e2-e4", "e7-e5", "Ng1-f3", "Nb8-c6", "Bf1-c4", "Bf8-c5", "0-0", "Ng8xf6"});
    Measurement checks = with_moves({"f3", "e5", "g4", "Qh4#"});
    checks.result = "0-1";

    const Case cases[] = {
        {"partial date", dated, "[Date \"1958.??.??\"]", "1. d4 1-0"},
        {"empty date", undated, "[Date \"????.??.??\"]", "1. d4 1-0"},
        {"empty names and result", nameless, "[White \"?\"]\n[Black \"?\"]\n[Result \"*\"]", "1. d4 *"},
        {"first move illegal", illegal_first, "", "1-0"},
        {"a Play ply without a move", play_gap, "", "1. e4 e5 1-0"},
        {"a Play ply with a move", play_with_move, "", "1. e4 e5 2. Nf3 1-0"},
        {"an unreadable move", unreadable, "", "1. e4 e5 1-0"},
        {"castling that is not legal", illegal_castle, "", "1. e4 e5 1-0"},
        {"from-to moves of a log (the capture mark is not checked)", arena, "", "1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. O-O Nf6 1-0"},
        {"checks and mate", checks, "", "1. f3 e5 2. g4 Qh4# 0-1"},
    };
    for (const Case& c : cases) {
        const std::string pgn = measurement_to_pgn(c.m);
        EXPECT_NE(pgn.find(c.tag), std::string::npos) << c.what << "\n" << pgn;
        EXPECT_EQ(movetext(pgn), c.moves) << c.what;
        EXPECT_EQ(pgn.find("SetUp"), std::string::npos) << c.what;
    }
}

TEST(MeasurementPgn, AGameFromASetUpPositionKeepsItsStart) {
    // A king-and-rook mate; the move is illegal from the standard start.
    const std::string fen = "4k3/8/4K3/8/8/8/8/R7 w - - 0 40";
    Measurement m = with_moves({"Ra8#"});
    m.result = "1-0";
    const std::string pgn = measurement_to_pgn(m, fen);
    EXPECT_NE(pgn.find("[SetUp \"1\"]\n[FEN \"" + fen + "\"]"), std::string::npos) << pgn;
    EXPECT_EQ(movetext(pgn), "40. Ra8# 1-0");
    EXPECT_EQ(movetext(measurement_to_pgn(m)), "1-0");
    EXPECT_EQ(movetext(measurement_to_pgn(m, std::string("not a fen"))), "1-0");
    EXPECT_EQ(measurement_to_pgn(with_moves({"e4"}), std::string(chess::STARTING_FEN)),
              measurement_to_pgn(with_moves({"e4"})));
}

namespace {
class MeasurementSender : public QObject {
    Q_OBJECT
signals:
    void finished(const analysis::Measurement& m);
};
}  // namespace

TEST(MeasurementSignal, AQueuedSignalCarriesTheRecord) {
    register_measurement_types();
    MeasurementSender sender;
    QObject receiver;
    std::optional<Measurement> received;
    QObject::connect(&sender, &MeasurementSender::finished, &receiver,
                     [&](const Measurement& m) { received = m; }, Qt::QueuedConnection);
    emit sender.finished(full_record());
    EXPECT_FALSE(received);  // queued: not delivered inside emit
    QDeadlineTimer deadline(5000);
    while (!received && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(received);
    EXPECT_EQ(*received, full_record());
}

#include "measurements_test.moc"
