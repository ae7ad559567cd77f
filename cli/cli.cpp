#include "cli/cli.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <iostream>

#include "cli/cli_settings.h"
#include "cli/commands.h"
#include "cli/runtime.h"

namespace voltarc::cli {

bool ParseNumber(const std::string& text, unsigned long max, unsigned long& value) {
  int base = 10;
  std::string s = text;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s = s.substr(2);
  }
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), value, base);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && value <= max;
}

bool ParseHexBytes(const std::string& text, std::vector<unsigned char>& bytes) {
  std::string digits;
  for (char c : text) {
    if (c == ' ' || c == ',' || c == ':') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    digits.push_back(c);
  }
  if (digits.size() % 2) return false;
  bytes.clear();
  for (std::size_t i = 0; i < digits.size(); i += 2) bytes.push_back((unsigned char)std::stoul(digits.substr(i, 2), nullptr, 16));
  return true;
}

namespace {

const char kUsage[] =
    "usage: voltarc-cli [GLOBAL OPTIONS] COMMAND [OPTIONS]\n"
    "\n"
    "Global options:\n"
    "  --simulate[=LIST]   use the simulated meter instead of a real one; LIST is\n"
    "                      key=value,... with v, i, dp, dm (volts/amperes), t (°C),\n"
    "                      ripple (V), fw, build, product, boot=1, rate=N, pd=1, pdrev=N,\n"
    "                      silent-after, silent-live-after, unplug-at, replug-at,\n"
    "                      replug-path=same|new, zero-read-at, suspend-at, resume-at,\n"
    "                      late (times as 2s or 1500ms from program start)\n"
    "  --trace-wire FILE   append every report to FILE: elapsed ms, '>' sent or '<'\n"
    "                      received, then the bytes in hex\n"
    "  --config FILE       read the settings (data folder) from FILE, as the GUI's\n"
    "                      --config does, instead of config.ini\n"
    "  --help              show this help\n"
    "\n"
    "Commands:\n"
    "  devices                         list the meters found (exit 1 when none)\n"
    "  frame --cmd C [--addr A] [--payload HEX]\n"
    "                                  print the 64-byte application frame\n"
    "  frame --boot TYPE --payload HEX print a bootloader frame (random trailer)\n"
    "  send --cmd C [--addr A] [--payload HEX] [--wait-ms N]\n"
    "                                  send one frame, print the replies within N ms\n"
    "                                  (default 500)\n"
    "  info                            identify the meter, print its device line and\n"
    "                                  firmware mode (APP or BOOT)\n"
    "  live [--count N] [--json]       print live readings as they arrive\n";

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  GlobalOptions global;
  FileOptions files;
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      out << kUsage << ExtraUsage();
      return 0;
    } else if (a == "--simulate") {
      global.simulate = true;
    } else if (a.rfind("--simulate=", 0) == 0) {
      global.simulate = true;
      std::string error;
      if (!sim::ParseScenario(a.substr(11), global.scenario, error)) {
        err << "voltarc-cli: " << error << "\n";
        return 2;
      }
    } else if (a == "--trace-wire") {
      if (i + 1 >= args.size()) {
        err << "voltarc-cli: --trace-wire needs a file name\n";
        return 2;
      }
      global.traceWire = args[++i];
    } else if (a == "--config") {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        err << "voltarc-cli: --config needs a file name\n";
        return 2;
      }
      files.configFile = std::filesystem::path(args[++i]);
    } else if (a.rfind("--", 0) == 0) {
      err << "voltarc-cli: unknown option " << a << " (see --help)\n";
      return 2;
    } else {
      break;
    }
  }
  if (i >= args.size()) {
    err << "voltarc-cli: no command given (see --help)\n";
    return 2;
  }
  const std::string command = args[i];
  const std::vector<std::string> rest(args.begin() + long(i) + 1, args.end());
  return RunCommand(command, rest, global, files, out, err);
}

}  // namespace voltarc::cli
