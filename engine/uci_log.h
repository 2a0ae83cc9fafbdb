// The plain-text record of the UCI dialogue, marovant_uci.log in the folder the
// environment variable MAROVANT_UCI_LOG_DIR names (the GUI names its data folder),
// else in the working folder. It never changes the dialogue: when it cannot be
// opened the engine runs without it.
#pragma once
#include <string>
#include <string_view>

constexpr const char* UCI_LOG_FILE = "marovant_uci.log";
constexpr const char* UCI_LOG_DIR_VARIABLE = "MAROVANT_UCI_LOG_DIR";

// Where the log is written: UCI_LOG_FILE inside `folder` (the variable's value, or null),
// else in the working folder.
std::string log_path(const char* folder);

// Opens the log once per run, on the first write; later calls do nothing.
void log_open();
// An input line with its tag ("<<<", "[queue <<<]", "[poll <<<]", ">>>"), whole.
void log_input_line(const char* tag, std::string_view text);
// An output line, cut to 1023 characters and without trailing line ends; null is ignored.
void log_output_line(const char* text);
// Writes the closing line and closes the file; nothing is logged afterwards.
void log_close();
