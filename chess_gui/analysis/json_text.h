#pragma once
// JSON text in the two forms the analysis files and columns use. Both separate
// items with ", " and keys with ": " and keep the objects' key order; reals are
// the shortest text that reads back exactly, with ".0" on whole values.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace analysis::json_text {

// Documents: characters outside ASCII written as they are; without an indent
// the text is one line, with one it is indented by that many blanks a level.
std::string dump_document(const nlohmann::ordered_json& value, std::optional<int> indent = std::nullopt);
// Database columns: one line, characters outside ASCII as \uXXXX escapes
// (surrogate pairs above U+FFFF).
std::string dump_column(const nlohmann::ordered_json& value);

}  // namespace analysis::json_text
