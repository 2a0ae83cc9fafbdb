#pragma once
// Reading the shipped JSON tables: one place for the file and parse errors
// and for telling the user about them without repeating the same complaint
// on every board change.
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace json_table {

// The parsed UTF-8 file, or nothing with `error` set ("cannot open ...",
// "... is not valid JSON: ...").
std::optional<nlohmann::json> read(const QString& path, QString& error);

// Keeps `error` as the table's last error and logs it once when it is new.
void report(const char* table, QString& last_error, const QString& error);

}  // namespace json_table
