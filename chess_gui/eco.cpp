/*
 * Loads the ECO table on first use from a JSON object that maps space-separated UCI move lines to
 * [code, name] pairs, and finds the longest listed prefix of a move list. One process-wide State
 * holds the table and the last load error. Every entry point that reads or changes that state
 * takes its mutex, and loaded_table relies on the caller holding it. A failed load leaves no
 * table, so the next call tries again; forget_table drops a loaded table so that the file is read
 * anew.
 */
#include "chess_gui/eco.h"

#include "chess_gui/json_table.h"
#include "chess_gui/paths.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace eco {
namespace {

struct Entry {
    QString code;
    QString name;
};
struct Table {
    std::unordered_map<std::string, Entry> lines;
    std::size_t longest = 0;  // moves of the longest line: no longer prefix can match
};

// Imports and database upgrades classify games too, on whichever thread opened
// the database.
struct State {
    std::mutex mutex;
    std::optional<Table> table;
    QString error;
};

State& state() {
    static State s;
    return s;
}

// The first malformed entry rejects the whole table and puts its key into error; a document that
// is not an object fails the same way.
std::optional<Table> parse(const nlohmann::json& json, QString& error) {
    if (!json.is_object()) {
        error = "the ECO table is not a JSON object";
        return std::nullopt;
    }
    Table table;
    for (const auto& [moves, value] : json.items()) {
        if (!value.is_array() || value.size() != 2 || !value[0].is_string() || !value[1].is_string()) {
            error = QStringLiteral("the ECO table's entry \"%1\" is not a pair of texts").arg(QString::fromStdString(moves));
            return std::nullopt;
        }
        table.lines[moves] = {QString::fromStdString(value[0].get<std::string>()),
                              QString::fromStdString(value[1].get<std::string>())};
        // A key's moves are counted as its spaces plus one: "e2e4 e7e5 g1f3" counts 3.
        table.longest = std::max(table.longest, static_cast<std::size_t>(std::count(moves.begin(), moves.end(), ' ')) + 1);
    }
    return table;
}

// The caller must hold state().mutex. The file is read only while no table is loaded, and
// json_table::report gets both the stored error and this attempt's error, which is empty on
// success.
const Table* loaded_table() {
    State& s = state();
    if (!s.table) {
        QString error;
        if (const std::optional<nlohmann::json> json = json_table::read(table_path(), error))
            s.table = parse(*json, error);
        json_table::report("eco", s.error, error);
    }
    return s.table ? &*s.table : nullptr;
}

}  // namespace

QPair<QString, QString> classify(const chess::Board& board) {
    if (!board.root_is_standard())
        return {};
    return classify_moves(board.move_stack());
}

QPair<QString, QString> classify_moves(const std::vector<chess::Move>& moves) {
    if (moves.empty())
        return {};
    // The lock covers both the possible load and the lookups that follow.
    std::lock_guard<std::mutex> lock(state().mutex);
    const Table* table = loaded_table();
    if (!table)
        return {};
    // Only as many moves as the longest line holds, so a long game costs no more.
    const std::size_t n = std::min(moves.size(), table->longest);
    std::vector<std::string> prefixes;
    prefixes.reserve(n);
    std::string text;
    // Builds each prefix in turn: for the moves e2e4 and e7e5 the prefixes are "e2e4" and "e2e4
    // e7e5".
    for (std::size_t i = 0; i < n; ++i) {
        text += (text.empty() ? "" : " ") + moves[i].uci();
        prefixes.push_back(text);
    }
    // The search runs from the longest prefix down, so the deepest listed line wins.
    for (auto it = prefixes.rbegin(); it != prefixes.rend(); ++it) {
        const auto hit = table->lines.find(*it);
        if (hit != table->lines.end())
            return {hit->second.code, hit->second.name};
    }
    return {};
}

bool table_ready() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return loaded_table() != nullptr;
}

QString load_error() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().error;
}

QString table_path() {
    return paths::resource_dir() + "/chess_gui/eco_db.json";
}

void forget_table() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The error is cleared along with the table, so load_error stays empty until the next attempt
    // fails.
    s.table.reset();
    s.error.clear();
}

}  // namespace eco
