/*
 * Reads UCI command lines, taking lines already waiting in input_queue before reading standard
 * input, and passes each to a dispatcher table whose first matching row runs, by exact text or by
 * prefix. The argument-carrying commands parse their text by hand with string_view: blanks are
 * spaces only, numbers saturate, and move tokens are matched against freshly generated legal
 * moves. "position" resets the one static position from the start or a FEN and then plays the
 * listed moves, compacting the undo history as it nears capacity. "go" may answer from the opening
 * book before any search runs, and "setoption" picks its row by name prefix. The debug commands
 * print diagnostics about that same position, and the log is closed once the loop ends.
 */
#include "uci.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

#include "attacks.h"
#include "bench.h"
#include "book.h"
#include "eval.h"
#include "input.h"
#include "movegen.h"
#include "movepick.h"
#include "perft.h"
#include "platform.h"
#include "pst.h"
#include "syzygy.h"
#include "tt.h"
#include "uci_log.h"

namespace {

// Leaves room for the deepest search line above the moves of a game.
constexpr int UNDO_COMPACT_AT = UNDO_CAPACITY - 130;
// The count passed to compact_undo whenever play_moves finds pos.hist at or past UNDO_COMPACT_AT,
// before the next move of the list is made.
constexpr int UNDO_KEEP = 100;

// substr(0, n) never throws even when text is shorter than prefix; the comparison just fails, e.g.
// starts_with("go", "gone") compares "go" with "gone" and gives false.
bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Flushed at once because standard output to a pipe is fully buffered, and the host would
// otherwise go on waiting for answers such as uciok or readyok.
void print_text(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// Threads is advertised with min and max 1, and it has no row in UCI_OPTIONS, so setting it
// changes nothing.
void uci_identify(const std::string&, Position&) {
    print_text(
        "id name Marovant v37\n"
        "id author You\n"
        "option name Hash type spin default 256 min 1 max 2048\n"
        "option name Threads type spin default 1 min 1 max 1\n"
        "option name MultiPV type spin default 1 min 1 max 256\n"
        "option name OwnBook type check default false\n"
        "option name BookFile type string default champions.bin\n"
        "option name Style type combo default PeSTO var PeSTO var Linear\n"
        "option name SyzygyPath type string default <empty>\n"
        "uciok\n");
}

void uci_isready(const std::string&, Position&) { print_text("readyok\n"); }

// The tables are cleared and the start position set even when no position command follows, so a
// "go" after this searches the initial position.
void uci_newgame(const std::string&, Position& pos) {
    tt_clear();
    clear_ordering_tables();
    parse_fen(pos, START_FEN);
}

// Only raises the flag and returns; the row is exact, so "stop" followed by any other text is
// ignored.
void uci_stop(const std::string&, Position&) { search_state.stop = 1; }

void uci_show_board(const std::string&, Position& pos) { print_board(pos); }
void uci_eval(const std::string&, Position& pos) { eval_trace(pos); }

void uci_perft_suite(const std::string&, Position&) { perft_suite(); }

// The row matches by prefix, so line holds at least "perft" and substr(5) is in range; "perft"
// alone reads 0 and runs depth 1. "perfttest" is an earlier exact row, so that word reaches the
// suite instead.
void uci_perft(const std::string& line, Position& pos) {
    const int depth = read_number(std::string_view(line).substr(5));
    perft_divide(pos, depth < 1 ? 1 : depth);
}

// Same parsing as perft, but a missing or non-positive depth gives 10: "bench" and "bench 0" both
// run depth 10.
void uci_bench(const std::string& line, Position&) {
    const int depth = read_number(std::string_view(line).substr(5));
    run_bench(depth < 1 ? 10 : depth);
}

void uci_dupcheck(const std::string&, Position& pos) {
    Move moves[MAX_MOVES];
    const int count = static_cast<int>(gen_pseudo_legal(pos, moves) - moves);
    int duplicates = 0;
    // Every pair is compared, so a move generated three times is reported three times: pairs
    // (i,j), (i,k) and (j,k).
    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j)
            if (moves[i] == moves[j]) {
                std::printf("DUPLICATE: %s (indices %d and %d)\n", move_to_uci(moves[i]).c_str(), i, j);
                ++duplicates;
            }
    std::printf("Total pseudo-legal: %d, Duplicates: %d\n", count, duplicates);
    std::fflush(stdout);
}

// Cross-checks the make-and-test legality against attackers found directly.
void uci_illegalcheck(const std::string&, Position& pos) {
    Move moves[MAX_MOVES];
    const Move* end = gen_pseudo_legal(pos, moves);
    int illegal = 0;
    for (const Move* m = moves; m != end; ++m) {
        // Only moves that move_is_legal accepts are examined, so each line printed is a move it
        // passed that still leaves the mover's king attacked.
        if (!move_is_legal(pos, *m)) continue;
        // Overwritten from pos on each iteration before the move is made, so every check starts
        // from the position before that move.
        static Position after;
        after = pos;
        make_move(after, *m);
        // Read from pos, the position before the move, so us is the side that moved and king is
        // that side's king.
        const int us = pos.side, them = us ^ 1;
        const int king = lsb(after.bb[make_piece(us, KING)]);
        const Bitboard* enemy = after.bb + them * 6;
        // Attacks of our own colour's pawn from the king square are exactly the squares from which
        // an enemy pawn would hit the king.
        const bool pawn = pawn_attacks[us][king] & enemy[PAWN];
        const bool knight = knight_attacks[king] & enemy[KNIGHT];
        const bool king_hit = king_attacks[king] & enemy[KING];
        // Sliders use after.all as blockers, so a piece that moved or was captured changes which
        // lines are open.
        const bool diag = bishop_attacks(king, after.all) & (enemy[BISHOP] | enemy[QUEEN]);
        const bool orth = rook_attacks(king, after.all) & (enemy[ROOK] | enemy[QUEEN]);
        if (pawn || knight || king_hit || diag || orth) {
            std::printf("ILLEGAL (king in check): %s  pawn=%d knight=%d king=%d diag=%d orth=%d\n",
                        move_to_uci(*m).c_str(), pawn, knight, king_hit, diag, orth);
            ++illegal;
        }
    }
    if (illegal == 0) std::fputs("No illegal moves found among move_is_legal=true set.\n", stdout);
    std::fflush(stdout);
}

void uci_position_command(const std::string& line, Position& pos) { uci_position(line, pos); }
void uci_go_command(const std::string& line, Position& pos) { uci_go(line, pos); }
void uci_setoption_command(const std::string& line, Position&) { uci_setoption(line); }

// Tested in this order; the first row that matches runs.
const UciCommand UCI_COMMANDS[] = {
    {"uci", true, uci_identify},
    {"isready", true, uci_isready},
    {"ucinewgame", true, uci_newgame},
    {"position", false, uci_position_command},
    {"go", false, uci_go_command},
    {"stop", true, uci_stop},
    {"setoption", false, uci_setoption_command},
    {"d", true, uci_show_board},
    {"perfttest", true, uci_perft_suite},
    {"perft", false, uci_perft},
    {"bench", false, uci_bench},
    {"eval", true, uci_eval},
    {"dupcheck", true, uci_dupcheck},
    {"illegalcheck", true, uci_illegalcheck},
};

// The host waits for "readyok" after setting the size, so the new table's pages
// are taken now rather than by the first search, on its clock.
void set_hash(std::string_view value) {
    // Clamped to 1..2048: "value 0" gives 1 and "value 4096" gives 2048. read_number skips the
    // leading blank itself, so this row needs no skip_blanks.
    tt_resize(option_number(value, 1, 2048));
    tt_clear();
}
// A value that is not a number reads as 0 and so becomes 1.
void set_multi_pv(std::string_view value) { multi_pv = option_number(value, 1, 256); }
// Only text beginning with lower-case "true" turns the book on; "True", "false" or an empty value
// turn it off.
void set_own_book(std::string_view value) { own_book = starts_with(value, "true"); }
void set_book_file(std::string_view value) { book_load(std::string(value)); }
void set_style(std::string_view value) {
    eval_style = style_from_option(std::string(value).c_str());
    // Rebuilt right after the style changes, so the next evaluation uses the tables of the chosen
    // style.
    init_style_tables();
}

void set_syzygy_path(std::string_view value) { uci_set_syzygy_path(std::string(value)); }

// Chosen by the first name prefix that matches, in this order.
const UciOption UCI_OPTIONS[] = {
    {"Hash", false, set_hash},
    {"MultiPV", false, set_multi_pv},
    {"OwnBook", true, set_own_book},
    {"BookFile", true, set_book_file},
    {"Style", true, set_style},
    {"SyzygyPath", true, set_syzygy_path},
};

// True when the line text at `at` is the UCI text of m followed by a blank or
// the end of the line (a promotion: followed by its lower-case piece letter).
bool token_matches(std::string_view at, Move m) {
    // The compare below reads four characters, the from and to squares.
    if (at.size() < 4) return false;
    const MoveText text = move_to_uci(m);
    if (at.compare(0, 4, text.text, 4) != 0) return false;
    // A promotion also needs its piece letter, so "e7e8q" matches only the queen promotion and a
    // bare "e7e8" matches none of the four.
    if (is_promotion(m)) return at.size() > 4 && at[4] == text.text[4];
    // Otherwise the token must end here, so "e2e4x" matches nothing.
    return at.size() == 4 || at[4] == ' ';
}

void play_moves(Position& pos, std::string_view moves) {
    MoveList legal;
    while (!moves.empty()) {
        // Regenerated for every token, so each move is matched in the position the previous ones
        // produced; a token matching no legal move is skipped and the next one is tried on the
        // unchanged position.
        gen_legal_moves(pos, legal);
        for (int i = 0; i < legal.count; ++i)
            if (token_matches(moves, legal.moves[i])) {
                // Checked before every move, not once per command, because one position command
                // can carry a whole game.
                if (pos.hist >= UNDO_COMPACT_AT) compact_undo(pos, UNDO_KEEP);
                make_move(pos, legal.moves[i]);
                break;
            }
        // The loop advances past this token whether or not it matched, and moves becomes empty
        // after the last token.
        const std::size_t blank = moves.find(' ');
        moves = blank == std::string_view::npos ? std::string_view() : skip_blanks(moves.substr(blank));
    }
}

}  // namespace

// Only spaces count; a tab stays, unlike the isspace skip in read_number.
std::string_view skip_blanks(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    return text.substr(i);
}

int read_number(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (value <= INT_MAX) value = value * 10 + (text[i] - '0');
    if (negative) value = -value;
    // "-2147483648" accumulates 2147483648, is negated to exactly INT_MIN and returned as it is;
    // "99999999999" stops growing past INT_MAX and returns INT_MAX.
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

int option_number(std::string_view value, int lo, int hi) {
    const int n = read_number(value);
    return n < lo ? lo : n > hi ? hi : n;
}

void uci_position(const std::string& line, Position& pos) {
    // Skips the eight letters of "position"; min keeps substr in range on a shorter line.
    std::string_view text = skip_blanks(std::string_view(line).substr(std::min<std::size_t>(8, line.size())));
    std::string_view rest;
    if (starts_with(text, "startpos")) {
        parse_fen(pos, START_FEN);
        rest = text.substr(8);
    } else if (starts_with(text, "fen")) {
        // The FEN ends where "moves" begins, so shorter FEN text still takes its moves.
        const std::string_view fen = skip_blanks(text.substr(3));
        const std::size_t moves_at = fen.find("moves");
        // parse_fen gets the text up to "moves", possibly with a trailing blank; when there is no
        // "moves", npos makes substr take the whole FEN.
        parse_fen(pos, fen.substr(0, moves_at));
        // rest starts at "moves" itself, so the find below returns 0.
        rest = moves_at == std::string_view::npos ? std::string_view() : fen.substr(moves_at);
    } else {
        // Any other argument leaves pos as it was.
        return;
    }
    const std::size_t moves_at = rest.find("moves");
    if (moves_at == std::string_view::npos) return;
    // The 5 skips the word "moves".
    play_moves(pos, skip_blanks(rest.substr(moves_at + 5)));
}

GoLimits parse_go(std::string_view line) {
    struct Field {
        const char* word;
        std::int32_t GoLimits::*value;
    };
    static const Field fields[] = {
        {"wtime", &GoLimits::wtime}, {"btime", &GoLimits::btime},         {"winc", &GoLimits::winc},
        {"binc", &GoLimits::binc},   {"movestogo", &GoLimits::movestogo}, {"movetime", &GoLimits::movetime},
        {"depth", &GoLimits::depth}, {"nodes", &GoLimits::nodes},
    };
    GoLimits limits;
    std::string_view text = line.substr(std::min<std::size_t>(2, line.size()));
    while (!(text = skip_blanks(text)).empty()) {
        bool matched = false;
        for (const Field& f : fields)
            if (starts_with(text, f.word)) {
                // read_number skips the blank after the keyword; a missing number gives 0, so "go
                // depth" sets depth 0.
                limits.*f.value = read_number(text.substr(std::strlen(f.word)));
                matched = true;
                break;
            }
        if (!matched && starts_with(text, "infinite")) limits.infinite = true;
        const std::size_t blank = text.find(' ');
        // Moves on to the next blank only, so after "wtime" the next round sees its number,
        // matches no keyword and is skipped; "searchmoves" and its moves are passed over the same
        // way.
        text = blank == std::string_view::npos ? std::string_view() : text.substr(blank);
    }
    return limits;
}

void uci_go(const std::string& line, Position& pos) {
    GoLimits limits = parse_go(line);
    // Deeper iterations than the search's tables cover are never asked for.
    if (limits.depth > MAX_PLY - 1) limits.depth = MAX_PLY - 1;
    // A probe result of NO_MOVE (0) is false here, so the search runs when the book has no move;
    // infinite analysis never consults the book.
    if (own_book && !limits.infinite) {
        if (const Move m = book_probe(pos)) {
            // A book hit prints only a bestmove line and returns before input_search_begins or
            // search_root is called.
            std::printf("bestmove %s\n", move_to_uci(m).c_str());
            std::fflush(stdout);
            return;
        }
    }
    input_search_begins();
    search_root(pos, limits);
    input_search_ends();
}

void uci_setoption(const std::string& line) {
    // Both words are found anywhere in the line, first occurrence each; a line without "name"
    // changes nothing.
    const std::size_t name_at = line.find("name");
    if (name_at == std::string::npos) return;
    const std::size_t value_at = line.find("value");
    const std::string_view name = skip_blanks(std::string_view(line).substr(name_at + 4));
    for (const UciOption& option : UCI_OPTIONS) {
        // Matched by prefix, so a name such as "Hashsize" also picks the Hash row; a name with no
        // row changes nothing.
        if (!starts_with(name, option.name)) continue;
        // A known option without "value" changes nothing.
        if (value_at == std::string::npos) return;
        // Starts right after the word "value", so the text still begins with a blank unless the
        // row skips blanks.
        std::string_view value = std::string_view(line).substr(value_at + 5);
        option.apply(option.skip_blanks ? skip_blanks(value) : value);
        return;
    }
}

void uci_dispatch(const std::string& line, Position& pos) {
    for (const UciCommand& command : UCI_COMMANDS) {
        // The first matching row runs; a line matching none, an empty line included, is ignored.
        if (command.exact ? line == command.word : starts_with(line, command.word)) {
            command.run(line, pos);
            return;
        }
    }
}

void uci_loop() {
    // Static, so it lives for the whole run; it is set to the start position before the first
    // command.
    static Position pos;
    parse_fen(pos, START_FEN);
    std::string line;
    // Nobody reads our answers once the host has gone, so nothing more runs.
    while (!host_gone()) {
        if (!input_queue.empty()) {
            line = input_queue.pop();
            log_input_line("[queue <<<]", line);
        } else {
            if (!stdin_reader().read_line(line)) break;
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            log_input_line("<<<", line);
        }
        // Checked before dispatch because it ends the loop rather than running a row.
        if (line == "quit") break;
        uci_dispatch(line, pos);
    }
    // Reached on quit, at end of input or when host_gone, so each way out closes the log.
    log_close();
}
