#include "ui/app/shell_options.h"
#include "core/text/text.h"

namespace voltarc::ui {

bool ParseShellArguments(const std::vector<std::string>& args, ShellOptions& out, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      out.help = true;
    } else if (a == "--simulate") {
      out.simulate = true;
    } else if (a.rfind("--simulate=", 0) == 0) {
      out.simulate = true;
      if (const auto parsed = sim::ParseScenario(a.substr(11), out.scenario); !parsed) {
        error = parsed.error().Message(TextLanguage::English);
        return false;
      }
    } else if (a == "--config") {
      if (i + 1 >= args.size()) {
        error = "--config needs a file name";
        return false;
      }
      out.configFile = args[++i];
    } else if (a == "--device" || a.rfind("--device=", 0) == 0) {
      if (a == "--device" && i + 1 < args.size()) out.device = args[++i];
      else if (a != "--device") out.device = a.substr(9);
      if (out.device.empty()) {
        error = "--device needs a path, a serial or an index (see voltarc-cli devices)";
        return false;
      }
    } else if (a == "--trace-wire") {
      if (i + 1 >= args.size()) {
        error = "--trace-wire needs a file name";
        return false;
      }
      out.traceWire = args[++i];
    } else if (a.rfind("--config=", 0) == 0 && a.size() > 9) {
      out.configFile = a.substr(9);
    } else if (a == "--replay" || a.rfind("--replay=", 0) == 0) {
      if (a == "--replay" && i + 1 < args.size()) out.replay = args[++i];
      else if (a != "--replay") out.replay = a.substr(9);
      if (out.replay.empty()) {
        error = "--replay needs a trace file (one that --trace-wire wrote)";
        return false;
      }
    } else if (a == "--replay-strict") {
      out.replayStrict = true;
    } else {
      error = "unknown argument " + a + " (see --help)";
      return false;
    }
  }
  if (!out.replay.empty() && out.simulate) {
    error = "--replay and --simulate exclude each other: the replayed trace is the meter";
    return false;
  }
  if (out.replayStrict && out.replay.empty()) {
    error = "--replay-strict goes with --replay TRACE";
    return false;
  }
  return true;
}

}  // namespace voltarc::ui
