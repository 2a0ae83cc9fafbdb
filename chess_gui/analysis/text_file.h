#pragma once
// Whole text files read for the analysis windows (a PGN file to analyse, an
// analysis log).
#include <QString>

#include <string>

namespace analysis {

// The file as UTF-8 text, bytes that are not UTF-8 replaced by U+FFFD.
// FileNotFoundError "Cannot read {path}" when it cannot be opened or read.
std::string read_utf8_file(const QString& path);

}  // namespace analysis
