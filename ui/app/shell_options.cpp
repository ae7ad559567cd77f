/*
 * Reads the GUI's arguments left to right into ShellOptions, taking the value of --config,
 * --device, --replay and --trace-wire from the next argument or from after '='. It stops at the
 * first unusable argument with a UsageError message, and checks that need the whole command line
 * run after the loop.
 */
#include "ui/app/shell_options.h"
#include "core/text/text.h"

namespace voltarc::ui {

Result<ShellOptions, UsageError> ParseShellArguments(const std::vector<std::string>& args) {
  ShellOptions out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      out.help = true;
    } else if (a == "--simulate") {
      out.simulate = true;
    } else if (a.rfind("--simulate=", 0) == 0) {
      out.simulate = true;
      // substr(11) drops the "--simulate=" prefix; a scenario error is rendered in English.
      if (const auto parsed = sim::ParseScenario(a.substr(11), out.scenario); !parsed) {
        return UsageError{parsed.error().Message(TextLanguage::English)};
      }
    } else if (a == "--config") {
      if (i + 1 >= args.size()) {
        return UsageError{"--config needs a file name"};
      }
      out.configFile = args[++i];
    } else if (a == "--device" || a.rfind("--device=", 0) == 0) {
      // A bare --device as the last argument leaves device empty and so fails just below.
      if (a == "--device" && i + 1 < args.size()) out.device = args[++i];
      else if (a != "--device") out.device = a.substr(9);
      if (out.device.empty()) {
        return UsageError{"--device needs a path, a serial or an index (see voltarc-cli devices)"};
      }
    } else if (a == "--trace-wire") {
      if (i + 1 >= args.size()) {
        return UsageError{"--trace-wire needs a file name"};
      }
      out.traceWire = args[++i];
    } else if (a.rfind("--config=", 0) == 0 && a.size() > 9) {
      // Reached only when "--config=" has something after it; a bare "--config=" fails the size
      // check and ends as an unknown argument.
      out.configFile = a.substr(9);
    } else if (a == "--replay" || a.rfind("--replay=", 0) == 0) {
      if (a == "--replay" && i + 1 < args.size()) out.replay = args[++i];
      else if (a != "--replay") out.replay = a.substr(9);
      if (out.replay.empty()) {
        return UsageError{"--replay needs a trace file (one that --trace-wire wrote)"};
      }
    } else if (a == "--replay-strict") {
      out.replayStrict = true;
    } else {
      return UsageError{"unknown argument " + a + " (see --help)"};
    }
  }
  // Checked after the loop, so these rules hold whatever order the options came in.
  if (!out.replay.empty() && out.simulate) {
    return UsageError{"--replay and --simulate exclude each other: the replayed trace is the meter"};
  }
  if (out.replayStrict && out.replay.empty()) {
    return UsageError{"--replay-strict goes with --replay TRACE"};
  }
  return out;
}

}  // namespace voltarc::ui
