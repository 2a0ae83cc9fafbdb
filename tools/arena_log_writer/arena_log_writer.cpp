/*
 * Writes an engine's analysis of one PGN game as a text log. Before any engine starts, the game
 * must begin from the standard position and carry an ECO code of the form A00 to E99. Its header
 * line must also parse back through the importer's own parse_arena_log. Then one synchronous UCI
 * engine analyses each main-line position before its move. For each move the log gets the move,
 * the engine's best move and one row per kept depth, formatted by the helpers in the unnamed
 * namespace.
 */
#include "arena_log_writer.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <map>

#include "chess_gui/analysis/analysis_errors.h"
#include "chess_gui/analysis/arena_log_importer.h"
#include "chess_gui/analysis/text_trim.h"

namespace arena_log {

namespace {

// 1234567 -> "1,234,567".
std::string with_thousands(long long n) {
    std::string digits = std::to_string(n < 0 ? -n : n);
    // 1234567 gives seven digits; commas go in at index 4 ("1234,567") and then at index 1
    // ("1,234,567"). Working from the right keeps the earlier indices valid.
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<std::size_t>(i), ",");
    return n < 0 ? "-" + digits : digits;
}

// Integer division truncates, so 12345 nodes read "12k". A missing count reads "0k".
std::string thousands_k(std::optional<qint64> n) { return with_thousands(n.value_or(0) / 1000) + "k"; }

// Milliseconds as "m:ss.cc".
std::string clock_text(std::optional<qint64> ms) {
    const long long t = ms.value_or(0);
    char buffer[32];
    // 83456 ms gives 1 minute, 83 % 60 = 23 seconds and 456 / 10 = 45 hundredths: "1:23.45".
    std::snprintf(buffer, sizeof buffer, "%lld:%02lld.%02lld", t / 60000, (t / 1000) % 60, (t % 1000) / 10);
    return buffer;
}

// "+0.31", "-0.28", "0.00", "+M5", "-M3": from the side to move's view.
std::string score_text(const EngineInfo& info) {
    // A mate score takes precedence over any centipawn score.
    if (info.score_mate) {
        const long long n = *info.score_mate;
        return (n < 0 ? "-M" : "+M") + std::to_string(n < 0 ? -n : n);
    }
    const long long cp = info.score_cp.value_or(0);
    char buffer[32];
    // The sign is written apart from the digits, so -28 gives "-0.28" rather than "0.-28"; 0 gets
    // no sign.
    std::snprintf(buffer, sizeof buffer, "%s%lld.%02lld", cp > 0 ? "+" : cp < 0 ? "-" : "", std::llabs(cp) / 100,
                  std::llabs(cp) % 100);
    return buffer;
}

// The line's moves in SAN, as far as they read on the board.
std::string pv_san(chess::Board board, const QStringList& pv) {
    std::string text;
    for (const QString& uci : pv) {
        const auto move = board.parse_uci(uci.toStdString());
        if (!move || !board.is_legal(*move)) break;
        if (!text.empty()) text += ' ';
        text += board.san(*move);
        board.push(*move);
    }
    return text;
}

std::string header_value(const chess::Game& game, const char* tag) {
    const std::string value = game.headers.value(tag);
    // A "?" tag counts as absent, so write_log falls back to the ECO given in the settings.
    return value == "?" ? std::string() : value;
}

}  // namespace

std::string trailer_line(const chess::Game& game, const std::string& eco) {
    // The event is written even when unknown ("?"): the reader takes the text
    // after the line's last comma for it, which would otherwise be part of a
    // "Surname, First name".
    return game.headers.value("White", "?") + " - " + game.headers.value("Black", "?") + ", " +
           game.headers.value("Event", "?") + " " + game.headers.value("Date", "????.??.??") + " (" + eco + ")";
}

void check_trailer_reads_back(const chess::Game& game, const std::string& line) {
    const analysis::ParsedHeader read = analysis::parse_arena_log(line).header;
    std::string date = game.headers.value("Date", "????.??.??");
    std::replace(date.begin(), date.end(), '.', '-');
    // An empty ECO in the read header means the line was not read as a header at all.
    if (read.eco.empty() || read.date != date)
        throw analysis::ValueError("The log's header line needs a date with a four-digit year (like 1958.?\?.?\?); "
                                   "the game's Date tag is \"" + game.headers.value("Date") + "\"");
    // The game's values are trimmed before comparison, so spaces around a tag do not count as a
    // mismatch.
    const auto tag = [&](const char* name) { return std::string(analysis::trimmed(game.headers.value(name, "?"))); };
    if (read.white != tag("White") || read.black != tag("Black") || read.event != tag("Event"))
        throw analysis::ValueError("The game's names and event would read back otherwise from the log's header line \"" +
                                   line + "\" (a \" - \" in a name or a comma in the event is misread)");
}

std::string write_log(const chess::Game& game, const WriterSettings& settings) {
    // Both tests are required: the root must be standard and its FEN that of a new board.
    if (!game.start_board().root_is_standard() || game.start_board().fen() != chess::Board().fen())
        throw analysis::ValueError("The log format has no start position: the game must start from the standard one");
    std::string eco = header_value(game, "ECO");
    if (eco.empty()) eco = settings.eco;
    // "B12" passes. "F00", "B1" and "b12" throw.
    if (eco.size() != 3 || eco[0] < 'A' || eco[0] > 'E' || !std::isdigit(static_cast<unsigned char>(eco[1])) ||
        !std::isdigit(static_cast<unsigned char>(eco[2])))
        throw analysis::ValueError("No ECO code (A00 to E99) for the game: give one with --eco");
    const std::string trailer = trailer_line(game, eco);
    // This runs before the engine starts, so a game whose log could not be imported costs no
    // analysis.
    check_trailer_reads_back(game, trailer);

    analysis::SyncUCIEngine engine(settings.engine_path);
    engine.start();
    engine.set_option("Threads", "1");
    engine.new_game();
    const std::string engine_name = engine.engine_id().empty() ? "Engine" : engine.engine_id();

    std::string log = trailer + "\n";
    log += "Analyzing engine: " + engine_name + "\n";
    log += "Level: " + std::to_string(settings.depth) + " Ply\n\n";

    chess::Board board = game.start_board();
    for (const chess::Move& move : game.mainline_moves()) {
        // The number comes from the board before the move: "12. e4" for White, "12... e5" for
        // Black.
        const std::string number = std::to_string(board.fullmove_number());
        log += number + (board.turn() == chess::Color::White ? ". " : "... ") + board.san(move) + "\n";

        const auto [lines, best_word] = engine.analyze_position(board.fen(), settings.depth, 1);
        const auto best = board.parse_uci(best_word);
        // A best move that does not parse or is not legal is written as the engine's own word.
        const std::string best_san = best && board.is_legal(*best) ? board.san(*best) : best_word;
        log += "  Best move (" + engine_name + "): " + best_san + "\n";

        // The principal line's last record of each of the deepest depths.
        std::map<qint64, EngineInfo> by_depth;
        for (const EngineInfo& info : engine.last_infos()) {
            if (info.multipv != 1 || !info.depth || !info.pv || info.pv->isEmpty()) continue;
            if (!info.score_cp && !info.score_mate) continue;
            // With depth 12 and lines_shown 5, depths 8 to 12 pass. A later record of the same
            // depth overwrites an earlier one, and the map lists the rows from shallow to deep.
            if (*info.depth > settings.depth - settings.lines_shown) by_depth[*info.depth] = info;
        }
        for (const auto& [depth, info] : by_depth) {
            log += "  " + std::to_string(depth) + "/" + std::to_string(info.seldepth.value_or(depth)) + "  " +
                   clock_text(info.time) + "  " + thousands_k(info.nodes) + "  " + thousands_k(info.nps) + "  " +
                   score_text(info) + "  " + pv_san(board, *info.pv) + "\n";
        }
        // The push comes after the analysis, so each row describes the position before its move.
        board.push(move);
    }
    engine.quit();
    return log;
}

}  // namespace arena_log
