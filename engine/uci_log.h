// The plain-text record of the UCI dialogue, marovant_uci.log in the working
// folder. It never changes the dialogue: when it cannot be opened the engine
// runs without it.
#pragma once
#include <string_view>

constexpr const char* UCI_LOG_FILE = "marovant_uci.log";

// Opens the log once per run, on the first write; later calls do nothing.
void log_open();
// An input line with its tag ("<<<", "[queue <<<]", "[poll <<<]", ">>>"), whole.
void log_input_line(const char* tag, std::string_view text);
// An output line, cut to 1023 characters and without trailing line ends; null is ignored.
void log_output_line(const char* text);
// Writes the closing line and closes the file; nothing is logged afterwards.
void log_close();
