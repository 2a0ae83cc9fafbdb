// Output of a shell command, for the tests that check against outside programs.
#pragma once

#include <string>

std::string command_output(const std::string& command);
