// voltarc-cli: a scriptable front end over the same core as the GUI.
#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace voltarc::cli {

// Runs the command line `args` (without the program name); returns the exit status.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Parses "0x1F", "31" or "0b..."-free decimal into [0, max]; false on bad input.
bool ParseNumber(const std::string& text, unsigned long max, unsigned long& value);
// Parses hex bytes: "01 02 0A", "01020A" or "01,02"; false on bad input.
bool ParseHexBytes(const std::string& text, std::vector<unsigned char>& bytes);

}  // namespace voltarc::cli
