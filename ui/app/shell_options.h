// Command line of the GUI: the simulated meter (as in voltarc-cli) and the config file.
#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/errors.h"
#include "core/link/replay_trace.h"
#include "core/sim/scenario.h"

namespace voltarc::ui {

struct ShellOptions {
  bool simulate = false;
  sim::Scenario scenario;
  std::optional<std::filesystem::path> configFile;  // --config FILE
  std::string traceWire;                            // --trace-wire FILE
  std::string device;                               // --device PATH|SERIAL|N
  std::string replay;                               // --replay TRACE
  bool replayStrict = false;                        // --replay-strict
  std::shared_ptr<const ReplayTrace> replayTrace;   // the trace of --replay, read before the window opens
  bool help = false;
};

inline constexpr char kShellUsage[] =
    "usage: voltarc [--simulate[=LIST] | --replay TRACE [--replay-strict]]\n"
    "               [--device PATH|SERIAL|N] [--config FILE] [--trace-wire FILE]\n"
    "  --simulate[=LIST]  use the simulated meter instead of a real one; LIST is\n"
    "                     key=value,... as for voltarc-cli (see voltarc-cli --help)\n"
    "  --device PATH|SERIAL|N\n"
    "                     the meter to use when several are plugged in (its path, serial\n"
    "                     or index, as voltarc-cli devices lists them); without it the\n"
    "                     window takes the first and names it in its title\n"
    "  --config FILE      read and write the settings in FILE instead of config.ini\n"
    "  --trace-wire FILE  append every report to FILE: elapsed ms, '>' sent or '<'\n"
    "                     received, then the bytes in hex (format: see the README)\n"
    "  --replay TRACE     play a --trace-wire file back as the meter; a request the\n"
    "                     trace does not have gets no answer and is reported on stderr\n"
    "  --replay-strict    with --replay: such a request ends the program, exit status 1\n"
    "  --help, -h         show this help (needs no display)\n"
    "  --version          show the program version\n";

// `args` without the program name (Qt's own options already removed): the options the
// program starts with, or what is wrong with an argument.
Result<ShellOptions, UsageError> ParseShellArguments(const std::vector<std::string>& args);

}  // namespace voltarc::ui
