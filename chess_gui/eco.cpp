#include "chess_gui/eco.h"

#include "chess_gui/json_table.h"
#include "chess_gui/paths.h"

#include <optional>
#include <string>
#include <unordered_map>

namespace eco {
namespace {

struct Entry {
    QString code;
    QString name;
};
using Table = std::unordered_map<std::string, Entry>;

struct State {
    std::optional<Table> table;
    QString error;
};

State& state() {
    static State s;
    return s;
}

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
        table[moves] = {QString::fromStdString(value[0].get<std::string>()),
                        QString::fromStdString(value[1].get<std::string>())};
    }
    return table;
}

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
    const std::vector<chess::Move>& moves = board.move_stack();
    if (moves.empty() || !board.root_is_standard())
        return {};
    const Table* table = loaded_table();
    if (!table)
        return {};
    std::vector<std::string> prefixes;
    prefixes.reserve(moves.size());
    std::string text;
    for (const chess::Move& move : moves) {
        text += (text.empty() ? "" : " ") + move.uci();
        prefixes.push_back(text);
    }
    for (auto it = prefixes.rbegin(); it != prefixes.rend(); ++it) {
        const auto hit = table->find(*it);
        if (hit != table->end())
            return {hit->second.code, hit->second.name};
    }
    return {};
}

QString load_error() {
    return state().error;
}

QString table_path() {
    return paths::resource_dir() + "/chess_gui/eco_db.json";
}

void forget_table() {
    state() = State{};
}

}  // namespace eco
