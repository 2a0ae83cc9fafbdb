#pragma once
// Turns a PGN file of named opening lines (ECO code, opening and variation
// tags over the moves of each line) into the two tables the GUI ships: the
// ECO table (UCI moves -> [code, name]) and the opening reference
// ({"lines": [...]}). Every line is replayed with the rules library; one that
// is illegal or badly tagged is reported and left out.
#include "chesslib/types.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace opening_import {

struct SourceLine {
    std::string eco;
    std::string opening;
    std::string variation;  // empty when the line has none
    std::string uci;        // the moves from the standard start, single blanks between
};

struct ImportResult {
    std::vector<SourceLine> lines;      // in file order
    std::vector<std::string> problems;  // one text per line left out
};

ImportResult read_opening_pgn(std::string_view text);

// "A00".."E99".
bool is_eco_code(std::string_view code);
// Restores the accents that ASCII sources drop from a few well-known names
// ("Gruenfeld" -> "Grünfeld", "Reti" -> "Réti"), so that the folded search
// means something.
std::string proper_spelling(const std::string& name);

// "{opening}, {variation}", or the opening alone.
std::string label(const SourceLine& line);
// UCI text -> [code, label]; a later line with the same moves replaces an
// earlier one.
nlohmann::ordered_json eco_table(const std::vector<SourceLine>& lines);
// {"lines": [{"uci", "eco", "opening", "variation"}...]} in file order.
nlohmann::ordered_json opening_reference(const std::vector<SourceLine>& lines);

// Writes UTF-8 JSON through a temporary file, so a failed write keeps the
// old file. False (and `error`) on failure.
bool write_json(const QString& path, const nlohmann::ordered_json& json, QString* error);

}  // namespace opening_import
