#include "chess_gui/analysis/arena_log_importer.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>

#include "chess_gui/analysis/analysis_errors.h"
#include "chess_gui/analysis/mate_conversion.h"
#include "chess_gui/analysis/move_assessor.h"
#include "chess_gui/analysis/phase_classifier.h"
#include "chess_gui/analysis/text_file.h"
#include "chess_gui/analysis/text_trim.h"

namespace analysis {

namespace {

constexpr int HEADER_LINES = 10;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view right_trimmed(std::string_view s) {
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

std::size_t skip_blanks(std::string_view s, std::size_t i) {
    while (i < s.size() && is_blank(s[i])) ++i;
    return i;
}

std::size_t skip_digits(std::string_view s, std::size_t i) {
    while (i < s.size() && is_digit(s[i])) ++i;
    return i;
}

// Lines split at CR LF, LF or CR, each right-trimmed.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        lines.push_back(right_trimmed(text.substr(start, i - start)));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(right_trimmed(text.substr(start)));
    return lines;
}

bool iequals_at(std::string_view s, std::size_t i, std::string_view word) {
    if (i + word.size() > s.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(s[i + k])) != word[k]) return false;
    return true;
}

// "1958.??.??" -> "1958-??-??"; anything but three dot parts is unknown.
std::string normalised_date(std::string_view date) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t dot = date.find('.'); dot != std::string_view::npos; dot = date.find('.', start)) {
        parts.push_back(date.substr(start, dot - start));
        start = dot + 1;
    }
    parts.push_back(date.substr(start));
    if (parts.size() != 3) return ParsedHeader{}.date;
    return std::string(parts[0]) + "-" + std::string(parts[1]) + "-" + std::string(parts[2]);
}

// The trailer "{names}, {event} {YYYY.x.y} ({ECO})": the date is four digits, ".",
// a non-blank run, ".", a non-blank run; the ECO a letter A-E and two digits.
bool read_trailer(std::string_view line, ParsedHeader& header) {
    const std::size_t n = line.size();
    if (n < 5 || line[n - 1] != ')' || !is_digit(line[n - 2]) || !is_digit(line[n - 3]) || line[n - 4] < 'A' ||
        line[n - 4] > 'E' || line[n - 5] != '(')
        return false;
    const std::size_t paren = n - 5;
    std::size_t token_end = paren;
    while (token_end > 0 && is_blank(line[token_end - 1])) --token_end;
    if (token_end == paren) return false;  // the date and "(" need a blank between them
    std::size_t token_start = token_end;
    while (token_start > 0 && !is_blank(line[token_start - 1])) --token_start;

    // The date is the longest tail of the token that reads as one: it starts at
    // the leftmost "dddd." whose rest holds a dot with a character on each side.
    std::size_t last_inner_dot = std::string_view::npos;  // the last dot before the token's last character
    for (std::size_t i = token_start; i + 1 < token_end; ++i)
        if (line[i] == '.') last_inner_dot = i;
    if (last_inner_dot == std::string_view::npos) return false;
    std::size_t date_start = std::string_view::npos;
    for (std::size_t i = token_start; i + 6 <= last_inner_dot; ++i) {
        if (is_digit(line[i]) && is_digit(line[i + 1]) && is_digit(line[i + 2]) && is_digit(line[i + 3]) &&
            line[i + 4] == '.') {
            date_start = i;
            break;
        }
    }
    if (date_start == std::string_view::npos) return false;

    header.date = normalised_date(line.substr(date_start, token_end - date_start));
    header.eco = std::string(line.substr(n - 4, 3));

    std::string_view before = right_trimmed(line.substr(0, date_start));
    while (!before.empty() && before.back() == ',') before.remove_suffix(1);
    before = right_trimmed(before);
    std::string_view names = before;
    const std::size_t comma = before.rfind(',');
    if (comma != std::string_view::npos) {
        header.event = std::string(trimmed(before.substr(comma + 1)));
        header.site = header.event;
        names = before.substr(0, comma);
    } else {
        header.event.clear();
        header.site.clear();
    }
    const std::size_t dash = names.find(" - ");
    header.white = std::string(trimmed(names.substr(0, dash)));
    header.black = dash == std::string_view::npos ? std::string() : std::string(trimmed(names.substr(dash + 3)));
    return true;
}

// "Level:" (any case), blanks, a number, blanks, "Ply" (any case), anywhere in the line.
bool read_level(std::string_view line, ParsedHeader& header) {
    for (std::size_t at = 0; at < line.size(); ++at) {
        if (!iequals_at(line, at, "level:")) continue;
        const std::size_t digits = skip_blanks(line, at + 6);
        const std::size_t digits_end = skip_digits(line, digits);
        if (digits_end == digits) continue;
        if (!iequals_at(line, skip_blanks(line, digits_end), "ply")) continue;
        const std::string_view number = line.substr(digits, digits_end - digits);
        header.depth = number.size() > 9 ? 0 : std::atoi(std::string(number).c_str());
        return true;
    }
    return false;
}

bool read_engine(std::string_view line, ParsedHeader& header) {
    constexpr std::string_view prefix = "Analyzing engine:";
    if (line.substr(0, prefix.size()) != prefix) return false;
    header.engine_id = std::string(trimmed(line.substr(prefix.size())));
    return true;
}

ParsedHeader read_header(const std::vector<std::string_view>& lines) {
    ParsedHeader header;
    const std::size_t count = std::min<std::size_t>(lines.size(), HEADER_LINES);
    for (std::size_t i = 0; i < count; ++i) {
        if (lines[i].empty()) continue;
        read_trailer(lines[i], header);
        read_level(lines[i], header);
        read_engine(lines[i], header);
    }
    return header;
}

struct MoveLine {
    std::string side;
    std::string move;
};

// "12. Nf3" (White: a blank after the dot, then no dot) or "12... Nc6" (Black:
// optional blanks, two or more dots, optional blanks). "12.Nf3" is no move line.
std::optional<MoveLine> read_move_line(std::string_view line) {
    const std::size_t number_end = skip_digits(line, 0);
    if (number_end == 0 || number_end >= line.size() || line[number_end] != '.') return std::nullopt;
    const std::size_t after_dot = number_end + 1;
    const std::size_t white_move = skip_blanks(line, after_dot);
    if (white_move > after_dot && white_move < line.size() && line[white_move] != '.')
        return MoveLine{"white", std::string(line.substr(white_move))};
    std::size_t dots = white_move;
    while (dots < line.size() && line[dots] == '.') ++dots;
    if (dots - white_move < 2) return std::nullopt;
    const std::size_t black_move = skip_blanks(line, dots);
    if (black_move >= line.size()) return std::nullopt;
    return MoveLine{"black", std::string(line.substr(black_move))};
}

// "Best move (engine): e4": the move is the non-blank run after "):".
std::optional<std::string> read_best_move(std::string_view line) {
    constexpr std::string_view words = "Best move (";
    std::size_t from = 0;
    while (true) {
        const std::size_t at = line.find(words, from);
        if (at == std::string_view::npos) return std::nullopt;
        const std::size_t close = line.find(')', at + words.size());
        if (close == std::string_view::npos) return std::nullopt;
        if (close + 1 < line.size() && line[close + 1] == ':') {
            const std::size_t move = skip_blanks(line, close + 2);
            std::size_t move_end = move;
            while (move_end < line.size() && !is_blank(line[move_end])) ++move_end;
            if (move_end > move) return std::string(line.substr(move, move_end - move));
        }
        // Every later "Best move (" before this ")" would meet the same ")".
        from = close + 1;
    }
}

// The blank-separated fields of a line, at most `limit` of them.
std::vector<std::string_view> leading_fields(std::string_view line, std::size_t limit) {
    std::vector<std::string_view> fields;
    std::size_t i = skip_blanks(line, 0);
    while (i < line.size() && fields.size() < limit) {
        std::size_t end = i;
        while (end < line.size() && !is_blank(line[end])) ++end;
        fields.push_back(line.substr(i, end - i));
        i = skip_blanks(line, end);
    }
    return fields;
}

// "12/18  0:01.20  1,530k  1,275k  +0.31  e2e4 e7e5": depth/seldepth (a "+" or
// "-" may follow), time, node count, speed, evaluation, principal variation.
std::optional<std::string_view> read_evaluation_field(std::string_view line) {
    const auto fields = leading_fields(line, 5);
    if (fields.size() < 5) return std::nullopt;
    const std::string_view depth = fields[0];
    const std::size_t slash = skip_digits(depth, 0);
    if (slash == 0 || slash >= depth.size() || depth[slash] != '/') return std::nullopt;
    std::size_t rest = skip_digits(depth, slash + 1);
    if (rest == slash + 1) return std::nullopt;
    if (rest < depth.size() && (depth[rest] == '+' || depth[rest] == '-')) ++rest;
    if (rest != depth.size()) return std::nullopt;
    std::string_view nodes = fields[2];
    if (nodes.back() == 'k') nodes.remove_suffix(1);
    if (nodes.empty() || !std::all_of(nodes.begin(), nodes.end(), [](char c) { return is_digit(c) || c == ','; }))
        return std::nullopt;
    return fields[4];
}

struct Evaluation {
    std::optional<double> pawns;
    std::optional<long long> mate;
};

bool is_decimal(std::string_view s) {
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
    const std::size_t int_end = skip_digits(s, 0);
    if (int_end == 0) return false;
    if (int_end == s.size()) return true;
    return s[int_end] == '.' && int_end + 1 < s.size() && skip_digits(s, int_end + 1) == s.size();
}

// Pawns ("+0.19", "-0.23", "0.0") or a mate ("+M5", "-M3", "M5", "M-3"): a sign
// before the "M" decides, else the sign after it.
std::optional<Evaluation> read_evaluation(std::string_view field) {
    if (is_decimal(field)) {
        // from_chars reads the C locale's numbers whatever the process locale is.
        const std::string_view unsigned_part = field.front() == '+' ? field.substr(1) : field;
        double pawns = 0.0;
        std::from_chars(unsigned_part.data(), unsigned_part.data() + unsigned_part.size(), pawns);
        return Evaluation{pawns, std::nullopt};
    }
    std::size_t i = 0;
    const char outer = i < field.size() && (field[i] == '+' || field[i] == '-') ? field[i++] : 0;
    if (i >= field.size() || field[i] != 'M') return std::nullopt;
    ++i;
    const char inner = i < field.size() && (field[i] == '+' || field[i] == '-') ? field[i++] : 0;
    const std::string_view digits = field.substr(i);
    if (digits.empty() || skip_digits(digits, 0) != digits.size()) return std::nullopt;
    // Beyond the mate scale's cap every distance rates the same.
    const long long moves = digits.size() > 9 ? 999999999LL : std::atoll(std::string(digits).c_str());
    const char sign = outer ? outer : inner;
    return Evaluation{std::nullopt, sign == '-' ? -moves : moves};
}

double eval_pawns(const ParsedPly& ply) {
    return ply.root_eval_mate ? mate_to_pawns(*ply.root_eval_mate) : ply.root_eval_pawns.value_or(0.0);
}

PlyMeasurement play_ply(const ParsedPly& ply, double best_eval) {
    PlyMeasurement p;
    p.ply = ply.ply_index;
    p.side = ply.side;
    p.played_san = ply.played_move;
    p.best_san = ply.best_move;
    p.best_eval_pawns = best_eval;
    p.phase = PHASE_PLAY;
    return p;
}

}  // namespace

ParsedGame parse_arena_log(std::string_view text) {
    if (text.empty()) throw ValueError("Empty log");
    const std::vector<std::string_view> lines = split_lines(text);
    ParsedGame game;
    game.header = read_header(lines);

    int running_number = 0;
    std::optional<ParsedPly> open;  // the ply whose block is being read
    std::optional<std::string_view> open_eval;
    const auto close_block = [&] {
        if (!open || open->best_move.empty() || !open_eval) return;
        const auto eval = read_evaluation(*open_eval);
        if (!eval) return;
        open->root_eval_pawns = eval->pawns;
        open->root_eval_mate = eval->mate;
        game.plies.push_back(std::move(*open));
    };
    for (std::string_view line : lines) {
        if (auto move = read_move_line(line)) {
            close_block();
            open = ParsedPly{++running_number, std::move(move->side), std::move(move->move), {}, {}, {}};
            open_eval.reset();
            continue;
        }
        if (!open) continue;
        if (auto best = read_best_move(line)) {
            open->best_move = std::move(*best);
        } else if (auto field = read_evaluation_field(line)) {
            open_eval = field;
        }
    }
    close_block();
    return game;
}

std::vector<DerivedEval> derive_played_evals(const std::vector<ParsedPly>& plies) {
    std::vector<DerivedEval> evals;
    evals.reserve(plies.size());
    for (std::size_t i = 0; i < plies.size(); ++i) {
        DerivedEval e;
        e.best_eval_pawns = eval_pawns(plies[i]);
        if (i + 1 < plies.size()) {
            const ParsedPly& reply = plies[i + 1];
            e.derivable = reply.side != plies[i].side && reply.ply_index == plies[i].ply_index + 1;
            if (e.derivable) e.played_eval_pawns = -eval_pawns(reply);
        }
        evals.push_back(e);
    }
    return evals;
}

Measurement build_measurement_from_arena_log(std::string_view text, double engine_rating,
                                             const std::string& result) {
    const ParsedGame game = parse_arena_log(text);
    const std::vector<DerivedEval> evals = derive_played_evals(game.plies);
    std::vector<std::optional<std::string>> moves;
    for (const ParsedPly& ply : game.plies) moves.emplace_back(ply.played_move);
    const std::vector<std::string> phases = classify_game(moves);

    Measurement m;
    for (std::size_t i = 0; i < game.plies.size(); ++i) {
        const ParsedPly& ply = game.plies[i];
        const DerivedEval& e = evals[i];
        if (!e.derivable) {
            m.plies.push_back(play_ply(ply, e.best_eval_pawns));
            continue;
        }
        PlyMeasurement p = play_ply(ply, e.best_eval_pawns);
        p.played_eval_pawns = *e.played_eval_pawns;
        p.eval_loss_pawns = p.best_eval_pawns - p.played_eval_pawns;
        p.strength = per_move_strength(p.best_eval_pawns, p.played_eval_pawns, engine_rating);
        p.phase = to_public_phase(phases[i]);
        p.assessment = phases[i] == PHASE_PLAY ? "" : assess_move(p.eval_loss_pawns);
        m.plies.push_back(std::move(p));
    }

    const ParsedHeader& h = game.header;
    m.white = h.white;
    m.black = h.black;
    m.white_measurement = build_player_measurement(m.plies, "white", m.white);
    m.black_measurement = build_player_measurement(m.plies, "black", m.black);
    m.date = h.date;
    m.event = h.event;
    m.site = h.site;
    m.eco = h.eco;
    m.result = result;
    m.engine_id = h.engine_id;
    m.engine_depth = h.depth;
    m.engine_multipv = 1;
    m.n_plies = static_cast<int>(m.plies.size());
    m.analyzed_at = now_iso();
    m.source = "arena_log";
    m.schema_version = SCHEMA_VERSION;
    return m;
}

Measurement read_arena_log_file(const QString& path, double engine_rating) {
    Measurement m = build_measurement_from_arena_log(read_utf8_file(path), engine_rating);
    if (m.plies.empty()) throw ValueError("No analysed moves in " + path.toStdString());
    return m;
}

}  // namespace analysis
