/*
 * Loads the opening reference JSON into one process-wide State on first need, keeping the lines,
 * their split moves, an index from move text to line and the longest line's length. all_lines,
 * classify, continuations and search all read that one Reference. A failed load leaves it empty,
 * so the next caller reads the file again. The statistics database is a separate SQLite connection
 * opened once, guarded by its own mutex. forget_loaded_data clears both, so the next call loads
 * afresh from the current resource folder.
 */
#include "chess_gui/openings.h"

#include "chess_gui/json_table.h"
#include "chess_gui/paths.h"
#include "chesslib/polyglot.h"

#include <QFileInfo>
#include <QHash>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace openings {
namespace {

struct Reference {
    std::vector<OpeningLine> lines;
    std::vector<QStringList> moves;  // each line's moves, split once
    // QHash::insert replaces an existing entry, so of two lines with identical move text the later
    // one is found.
    QHash<QString, int> index;       // uci text -> line (a later line wins)
    // Bounds classify's search: no prefix longer than this can match.
    int longest = 0;
};

struct State {
    std::optional<Reference> reference;
    QString error;
};

State& state() {
    static State s;
    return s;
}

QString text_field(const nlohmann::json& record, const char* key) {
    const auto it = record.find(key);
    return it != record.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// A single record without string "uci" fails the whole file, and the error counts records from 1.
// A missing or non-string eco or opening becomes empty text, while a variation is set only when
// the record holds it as a string.
std::optional<Reference> parse(const nlohmann::json& json, QString& error) {
    const auto lines = json.is_object() ? json.find("lines") : json.end();
    if (!json.is_object() || lines == json.end() || !lines->is_array()) {
        error = "the opening reference has no list \"lines\"";
        return std::nullopt;
    }
    Reference ref;
    for (const nlohmann::json& record : *lines) {
        if (!record.is_object() || !record.contains("uci") || !record["uci"].is_string()) {
            error = QStringLiteral("line %1 of the opening reference has no moves").arg(ref.lines.size() + 1);
            return std::nullopt;
        }
        OpeningLine line;
        line.uci = text_field(record, "uci");
        line.eco = text_field(record, "eco");
        line.opening = text_field(record, "opening");
        if (record.contains("variation") && record["variation"].is_string())
            line.variation = text_field(record, "variation");
        const QStringList moves = line.uci.split(' ', Qt::SkipEmptyParts);
        ref.index.insert(line.uci, int(ref.lines.size()));
        ref.longest = std::max(ref.longest, int(moves.size()));
        ref.lines.push_back(std::move(line));
        ref.moves.push_back(moves);
    }
    return ref;
}

// While nothing is loaded, every call reads and parses the file again.
const Reference* loaded() {
    State& s = state();
    if (!s.reference) {
        QString error;
        const QString path = paths::resource_dir() + "/chess_gui/data/openings.json";
        if (const std::optional<nlohmann::json> json = json_table::read(path, error))
            s.reference = parse(*json, error);
        json_table::report("openings", s.error, error);
    }
    return s.reference ? &*s.reference : nullptr;
}

// The statistics connection: opened once, read-only, usable from any thread.
struct Stats {
    std::mutex mutex;
    bool tried = false;
    bool read_error_reported = false;
    std::unique_ptr<SQLite::Database> db;
};

Stats& stats() {
    static Stats s;
    return s;
}

}  // namespace

const std::vector<OpeningLine>& all_lines() {
    static const std::vector<OpeningLine> none;
    const Reference* ref = loaded();
    return ref ? ref->lines : none;
}

QString label(const OpeningLine& line) {
    const QString variation = line.variation.value_or(QString());
    return variation.isEmpty() ? line.opening : line.opening + ", " + variation;
}

// Returns as soon as the longest matching prefix is found. For a 10-ply game with longest 8 it
// tries the first 8 plies, then 7, and so on down to 1. An empty move stack or a non-standard root
// returns none without loading the file.
std::optional<OpeningLine> classify(const chess::Board& board) {
    const std::vector<chess::Move>& moves = board.move_stack();
    const Reference* ref = moves.empty() || !board.root_is_standard() ? nullptr : loaded();
    if (!ref)
        return std::nullopt;
    QStringList texts;
    for (const chess::Move& move : moves)
        texts << QString::fromStdString(move.uci());
    for (int n = std::min(int(texts.size()), ref->longest); n >= 1; --n) {
        const auto hit = ref->index.constFind(texts.mid(0, n).join(' '));
        if (hit != ref->index.constEnd())
            return ref->lines[*hit];
    }
    return std::nullopt;
}

// Takes every line strictly longer than `moves` that starts with them and keys it by its move at
// index d. The shortest line wins, and a tie keeps the earlier one because replacement needs a
// strictly longer stored line. After "e2e4", the lines "e2e4 e7e5 g1f3", "e2e4 e7e5" and "e2e4
// c7c5" give c7c5 and then e7e5, the latter with the two-move line.
std::vector<OpeningLine> continuations(const QStringList& moves) {
    const Reference* ref = loaded();
    if (!ref)
        return {};
    const int d = int(moves.size());
    std::map<QString, int> shortest;  // next move -> line; sorted by the move text
    for (int i = 0; i < int(ref->lines.size()); ++i) {
        const QStringList& line = ref->moves[i];
        // The size test comes first, so line holds at least d + 1 moves before std::equal reads d
        // of them.
        if (line.size() <= d || !std::equal(moves.begin(), moves.end(), line.begin()))
            continue;
        auto [it, added] = shortest.emplace(line[d], i);
        if (!added && ref->moves[it->second].size() > line.size())
            it->second = i;
    }
    std::vector<OpeningLine> result;
    for (const auto& [next, i] : shortest) {
        OpeningLine line = ref->lines[i];
        line.move = next;
        result.push_back(std::move(line));
    }
    return result;
}

// Starts from a default Board and stops at the first text parse_uci rejects, so a bad move drops
// it and every move after it.
chess::Board board_for(const OpeningLine& line) {
    chess::Board board;
    for (const QString& text : line.uci.split(' ', Qt::SkipEmptyParts)) {
        const std::optional<chess::Move> move = board.parse_uci(text.toStdString());
        if (!move)
            break;
        board.push_unchecked(*move);
    }
    return board;
}

// Replays the moves from the root so each SAN is taken in the position before its move. That is
// why san() runs before push_unchecked. A move by Black is numbered "n..." only when it comes
// first.
QString san_line(const OpeningLine& line) {
    const chess::Board played = board_for(line);
    chess::Board board = played.root();
    QStringList parts;
    for (const chess::Move& move : played.move_stack()) {
        const QString san = QString::fromStdString(board.san(move));
        if (board.turn() == chess::Color::White)
            parts << QStringLiteral("%1.%2").arg(board.fullmove_number()).arg(san);
        else if (parts.isEmpty())
            parts << QStringLiteral("%1...%2").arg(board.fullmove_number()).arg(san);
        else
            parts << san;
        board.push_unchecked(move);
    }
    return parts.join(' ');
}

// NFD splits "ü" into "u" and a combining diaeresis, the dropped non-spacing mark leaves "u", and
// then lowering turns "Grünfeld" into "grunfeld".
QString fold(const QString& text) {
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            out += c;
    return out.toLower();
}

// Blank text finds nothing, and a limit of 0 or less stops before the first line. ECO codes are
// only lowered, not folded.
std::vector<OpeningLine> search(const QString& text, int limit) {
    const QString needle = fold(text.trimmed());
    std::vector<OpeningLine> found;
    if (needle.isEmpty())
        return found;
    for (const OpeningLine& line : all_lines()) {
        if (int(found.size()) >= limit)
            break;
        if (fold(line.opening).contains(needle) || fold(line.variation.value_or(QString())).contains(needle) ||
            line.eco.toLower().contains(needle))
            found.push_back(line);
    }
    return found;
}

QString stats_path() {
    return paths::resource_dir() + "/chess_gui/data/" + STATS_FILENAME;
}

// The mutex is held through the whole query, so calls from different threads run one at a time.
std::vector<OpeningMoveStat> stats_for(const chess::Board& board) {
    Stats& s = stats();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.tried) {
        // A missing file or a failed open leaves db null, and later calls return empty until
        // forget_loaded_data resets tried.
        s.tried = true;  // a missing database stays missing for the run
        const QString path = stats_path();
        if (QFileInfo(path).isFile()) {
            try {
                s.db = std::make_unique<SQLite::Database>(path.toStdString(),
                                                          SQLite::OPEN_READONLY | SQLITE_OPEN_FULLMUTEX);
            } catch (const std::exception& e) {
                qWarning("[openings] cannot open %s: %s", qPrintable(path), e.what());
            }
        }
    }
    std::vector<OpeningMoveStat> result;
    if (!s.db)
        return result;
    try {
        SQLite::Statement query(*s.db,
                                "SELECT move_uci, games, white, draws, black FROM opening_moves "
                                "WHERE zobrist = ? ORDER BY games DESC, rowid");
        // The unsigned 64-bit key is bound through a signed 64-bit integer, SQLite's integer type.
        query.bind(1, static_cast<std::int64_t>(chess::polyglot_key(board)));
        const bool white_to_move = board.turn() == chess::Color::White;
        while (query.executeStep()) {
            // Rows whose move parse_uci rejects in this position are skipped.
            const std::optional<chess::Move> move = board.parse_uci(query.getColumn(0).getString());
            if (!move)
                continue;
            OpeningMoveStat stat;
            stat.uci = QString::fromStdString(query.getColumn(0).getString());
            stat.move = *move;
            stat.san = QString::fromStdString(board.san(*move));
            stat.games = query.getColumn(1).getInt64();
            stat.white = query.getColumn(2).getInt64();
            stat.draws = query.getColumn(3).getInt64();
            stat.black = query.getColumn(4).getInt64();
            // With games 0 the divisor becomes 1. With White to move, 100 games, 40 White wins and
            // 30 draws give (40 + 15) / 100 × 100 = 55.
            const double n = stat.games > 0 ? double(stat.games) : 1.0;
            const double wins = double(white_to_move ? stat.white : stat.black);
            stat.score = (wins + double(stat.draws) / 2.0) / n * 100.0;
            result.push_back(std::move(stat));
        }
    } catch (const std::exception& e) {
        // Warns once per connection and returns empty, dropping any rows already read.
        if (!s.read_error_reported)
            qWarning("[openings] cannot read the opening statistics: %s", e.what());
        s.read_error_reported = true;
        return {};
    }
    return result;
}

QString load_error() {
    return state().error;
}

// Resets both parts. The statistics are cleared under their mutex so a running stats_for finishes
// first.
void forget_loaded_data() {
    state() = State{};
    Stats& s = stats();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.db.reset();
    s.tried = false;
    s.read_error_reported = false;
}

}  // namespace openings
