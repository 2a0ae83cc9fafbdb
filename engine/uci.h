// The UCI dialogue: the read loop, the dispatcher of protocol and debug
// commands, and the three commands that carry arguments.
#pragma once
#include <string>
#include <string_view>

#include "position.h"
#include "search.h"

// Runs the dialogue on standard input until "quit" or the end of input.
void uci_loop();
// Executes one command line (without its line end) against pos.
void uci_dispatch(const std::string& line, Position& pos);

void uci_position(const std::string& line, Position& pos);
void uci_go(const std::string& line, Position& pos);
void uci_setoption(const std::string& line);

// The limits of a "go" line; keywords are matched by prefix, other tokens skipped.
GoLimits parse_go(std::string_view line);

// Parsing rules shared by the commands: blanks are spaces only; a number is a
// decimal integer after optional white space, 0 when there is none, and
// saturates at the 32-bit range.
std::string_view skip_blanks(std::string_view text);
int read_number(std::string_view text);
int option_number(std::string_view value, int lo, int hi);  // read_number clamped to lo..hi

// A dispatcher row: the line equals `word` (exact) or begins with it.
struct UciCommand {
    const char* word;
    bool exact;
    void (*run)(const std::string& line, Position& pos);
};

// A "setoption" row: chosen when the text after "name" begins with `name`;
// `apply` gets the text after "value", blanks skipped when `skip_blanks`.
struct UciOption {
    const char* name;
    bool skip_blanks;
    void (*apply)(std::string_view value);
};
