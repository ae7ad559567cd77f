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
    } else {
      error = "unknown argument " + a + " (see --help)";
      return false;
    }
  }
  return true;
}

}  // namespace voltarc::ui
