/*
 * Parses voltarc-cli's global options left to right, checks that they fit together, loads a replay
 * trace when one is named, and passes the command and the arguments after it to RunCommand. The
 * help command and the global option table live here too, and the general help, `help simulate`
 * and the unknown-option suggestions all read that table. Under a strict replay, the command's
 * error output is held back until it is known whether the trace lacked a request.
 */
#include "cli/cli.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <iostream>

#include "cli/cli_settings.h"
#include "cli/command_docs.h"
#include "cli/commands.h"
#include "cli/runtime.h"
#include "core/config/paths.h"
#include "core/text/catalogue.h"

namespace voltarc::cli {

// Takes decimal, or hex after "0x"/"0X", and the whole string must be consumed. For example,
// "0x1F" with max 255 gives 31, while "256" or "12a" give false. A bare "0x" skips the hex branch
// and then fails at the 'x'.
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

// Separators may sit anywhere, and digits pair up across them: "0 A1B" gives 0x0A, 0x1B, the same
// as "0A:1B". An odd digit count returns false with bytes left untouched. Empty or separator-only
// text returns true with bytes empty.
bool ParseHexBytes(const std::string& text, std::vector<unsigned char>& bytes) {
  std::string digits;
  for (char c : text) {
    if (c == ' ' || c == ',' || c == ':') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    digits.push_back(c);
  }
  if (digits.size() % 2) return false;
  bytes.clear();
  // std::stoul cannot fail here, because every character was already checked to be a hex digit.
  for (std::size_t i = 0; i < digits.size(); i += 2) bytes.push_back((unsigned char)std::stoul(digits.substr(i, 2), nullptr, 16));
  return true;
}

namespace {

#ifndef VOLTARC_VERSION
// This is the version --version prints when the build does not define one.
#define VOLTARC_VERSION "0.0.0"
#endif

const char kUsage[] =
    "usage: voltarc-cli [GLOBAL OPTIONS] COMMAND [OPTIONS]\n"
    "       voltarc-cli help [COMMAND | simulate]\n"
    "\n"
    "The command-line companion of the VOLTARC USB-C power meter.\n"
    "\n";

// The global options, in the order the help lists them. The help, the man page and the
// shell completion are all made from this table.
const GlobalOptionSpec kGlobalOptions[] = {
    {"--simulate", "[=LIST]",
     "use the simulated meter instead of a real one; LIST is\n"
     "key=value,... with v, i, dp, dm (volts/amperes), t (°C),\n"
     "ripple (V), vscale and iscale (gains of the readings),\n"
     "fw, build, product, mfr, serial=TEXT|none, boot=1, rate=N,\n"
     "pd=1, pdrev=N, deny-open=1 (the meter may not be opened),\n"
     "pd=charger|monitor|emarker (a simulated PD partner),\n"
     "pd-script=STEPS (the charger's sink in Sniffer mode changes\n"
     "contract on a script: steps split by ';', each 9V:3s,\n"
     "9V@2A:3s (load current), pps 6500mV:2s or hardreset[:T];\n"
     "quote it for the shell),\n"
     "trigger=qc,fcp,scp,afc,sfcp (fast-charge protocols of the\n"
     "charger on the bus, any subset),\n"
     "silent-after, silent-live-after, unplug-at, replug-at,\n"
     "replug-path=same|new, zero-read-at, suspend-at, resume-at,\n"
     "late (times as 2s or 1500ms from program start),\n"
     "late-jitter=TIME (each reply a further random 0 to TIME\n"
     "later, the same every run, order kept);\n"
     "state=PATH keeps the meter's flash and memory in PATH;\n"
     "bootloader faults: boot-refuse-erase=N (the Nth erase\n"
     "request is refused; with boot-refuse-erase-times=K, K in\n"
     "a row from the Nth),\n"
     "boot-silent=PHASE (no reply from then on),\n"
     "boot-zero-read=PHASE, boot-unplug=PHASE[:N] (pulled out at\n"
     "the Nth request, back 1 s later), boot-rtt=TIME (reply\n"
     "delay); PHASE is start, erase, write, verify or info;\n"
     "meters=N presents N\n"
     "meters (paths sim:meter-2k, serials SIM000k), and a\n"
     "setting with an @k suffix is meter k's alone\n"
     "(unplug-at@1=5s)"},
    {"--trace-wire", " FILE",
     "append every report to FILE: elapsed ms, '>' sent or '<'\n"
     "received, then the bytes in hex (format: see the README)"},
    {"--replay", " TRACE",
     "play a --trace-wire file back as the meter: each request\n"
     "is answered with what the trace recorded after it; a\n"
     "request the trace does not have ends the run (exit\n"
     "status 1) with one line naming it and the trace line\n"
     "expected instead"},
    {"--replay-lenient", "",
     "with --replay: a request the trace does not have gets no\n"
     "answer and the run goes on (by default it ends the run\n"
     "with exit status 1, naming the request and the trace line)"},
    {"--replay-strict", "", "with --replay: the default; kept for scripts that name it"},
    {"--device", " PATH|SERIAL|N",
     "the meter to use when several are plugged in: its path,\n"
     "its serial string or its index, as devices lists them;\n"
     "a re-plug of that meter on another path is followed (by\n"
     "its serial); without it and with several meters present,\n"
     "a command lists them and ends with exit status 2"},
    {"--config", " FILE",
     "read the settings (data folder) from FILE, as the GUI's\n"
     "--config does, instead of config.ini"},
    {"--help", "", "show this help", "-h"},
    {"--version", "", "show the program version"},
};

const char kExitStatus[] =
    "\n"
    "Exit status: 0 success, 1 failure (no meter, file error...), 2 usage error.\n";

// Order of output: usage line, command list, global options, exit statuses.
void PrintUsage(std::ostream& out) {
  out << kUsage;
  PrintCommandList(out);
  out << "\n";
  PrintGlobalOptions(out, true);
  out << kExitStatus;
}

// `help simulate`: the settings of the simulated meter.
void PrintSimulatorSettings(std::ostream& out) {
  // Only the --simulate entry is printed, and it is looked up in the same table the general help
  // uses.
  for (const GlobalOptionSpec& option : GlobalOptionTable()) {
    if (option.name != "--simulate") continue;
    out << "usage: voltarc-cli --simulate[=LIST] COMMAND ...\n\n" << option.help << "\n";
  }
}

// The flags are checked before any positional: --bash-completion, then --man, then --commands. So
// `help --commands foo` lists the commands and ignores foo. With no name given, it prints the
// general usage. "simulate" is taken as a name before the command lookup.
int RunHelp(const CommandCall& c) {
  if (c.options.Has("--bash-completion")) {
    c.out << BashCompletion();
    return kExitOk;
  }
  if (c.options.Has("--man")) {
    const std::string& path = c.options.Get("--man");
    // The argument's bytes are taken as UTF-8 to build the path, and the file is read in binary so
    // its bytes reach UpdateManPage unchanged.
    std::ifstream in(std::filesystem::path(std::u8string(path.begin(), path.end())), std::ios::binary);
    std::ostringstream page;
    // An unopenable file and a failed read both end in the same Fail message.
    if (!(in && page << in.rdbuf())) return c.Fail(path + ": cannot be read");
    const auto updated = UpdateManPage(page.str());
    if (!updated) return c.Fail(path + ": " + updated.error().Message());
    c.out << updated.value();
    return kExitOk;
  }
  if (c.options.Has("--commands")) {
    for (const CommandSpec* spec : Commands()) c.out << spec->name << "\n";
    return kExitOk;
  }
  if (c.options.positional().empty()) {
    PrintUsage(c.out);
    return kExitOk;
  }
  const std::string& name = c.options.positional().front();
  if (name == "simulate") {
    PrintSimulatorSettings(c.out);
    return kExitOk;
  }
  const CommandSpec* spec = FindCommand(name);
  if (!spec) {
    std::vector<std::string> names;
    for (const CommandSpec* command : Commands()) names.emplace_back(command->name);
    // An unknown name is a usage error, and the suggestion is drawn from every command name.
    return c.Usage("unknown command " + name + DidYouMean(name, names) + " (see voltarc-cli --help)");
  }
  PrintCommandHelp(*spec, c.out);
  return kExitOk;
}

}  // namespace

// A span over the static table, so every caller sees the same entries in the same order.
std::span<const GlobalOptionSpec> GlobalOptionTable() { return kGlobalOptions; }

const CommandSpec kHelpCommand{
    "help",
    "show the general help, the options of one command, or the simulator's settings",
    "help [COMMAND | simulate]\n"
    "help --commands | --bash-completion | --man PAGE",
    "  --commands          list the command names, one per line (for shell completion)\n"
    "  --bash-completion   print the bash completion script of this program\n"
    "  --man PAGE          print the man page PAGE with its command and option sections\n"
    "                      made anew from this program (for packaging)",
    {"--man"}, {"--commands", "--bash-completion"}, 0, 1, RunHelp};

// Options are taken only before the command. The first argument not starting with "--" (other than
// "-h") ends the scan and becomes the command, so a lone "-x" is taken as a command name. Returns
// 0 for help and version, 2 for usage errors, and 1 for an unreadable trace; otherwise it returns
// the command's own status.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  GlobalOptions global;
  bool strictNamed = false, lenientNamed = false;  // --replay-strict, --replay-lenient
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Help and version act at once and skip checking the rest of the line. Only options before
    // them have been checked.
    if (a == "--help" || a == "-h") {
      PrintUsage(out);
      return kExitOk;
    } else if (a == "--version") {
      out << "voltarc-cli " << VOLTARC_VERSION << "\n";
      return kExitOk;
    } else if (a == "--simulate") {
      global.simulate = true;
    } else if (a.rfind("--simulate=", 0) == 0) {
      global.simulate = true;
      // substr(11) drops "--simulate=". An empty LIST still reaches ParseScenario.
      if (const auto parsed = sim::ParseScenario(a.substr(11), global.scenario); !parsed) {
        err << "voltarc-cli: " << parsed.error().Message(TextLanguage::English) << "\n";
        return 2;
      }
    } else if (a == "--trace-wire") {
      if (i + 1 >= args.size()) {
        err << "voltarc-cli: --trace-wire needs a file name\n";
        return 2;
      }
      global.traceWire = args[++i];
    } else if (a == "--replay" || a.rfind("--replay=", 0) == 0) {
      // "--replay=" is 9 characters. A separate value is taken even if it starts with "--". A
      // later --replay replaces an earlier one.
      if (a == "--replay" && i + 1 < args.size()) global.replay = args[++i];
      else if (a != "--replay") global.replay = a.substr(9);
      if (global.replay.empty()) {
        err << "voltarc-cli: --replay needs a trace file (one that --trace-wire wrote)\n";
        return 2;
      }
    } else if (a == "--replay-strict") {
      strictNamed = true;
    } else if (a == "--replay-lenient") {
      lenientNamed = true;
    } else if (a == "--device" || a.rfind("--device=", 0) == 0) {
      // Same two forms as --replay, since "--device=" is also 9 characters long.
      if (a == "--device" && i + 1 < args.size()) global.device = args[++i];
      else if (a != "--device") global.device = a.substr(9);
      if (global.device.empty()) {
        err << "voltarc-cli: --device needs a path, a serial or an index (see voltarc-cli devices)\n";
        return 2;
      }
    } else if (a == "--config") {
      // The file is checked before any command runs, so a bad --config is a usage error (status 2)
      // and not a command failure.
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        err << "voltarc-cli: --config needs a file name\n";
        return 2;
      }
      global.files.configFile = std::filesystem::path(args[++i]);
      if (const auto checked = CheckConfigFile(*global.files.configFile); !checked) {
        err << "voltarc-cli: --config: " << checked.error().what << "\n";
        return 2;
      }
    } else if (a.rfind("--", 0) == 0) {
      std::vector<std::string> names;
      for (const GlobalOptionSpec& option : GlobalOptionTable()) names.emplace_back(option.name);
      // Only the part before any '=' is compared with the option names, so "--simulat=v=5" can
      // still get a suggestion.
      err << "voltarc-cli: unknown option " << a << DidYouMean(a.substr(0, a.find('=')), names) << " (see --help)\n";
      return 2;
    } else {
      break;
    }
  }
  // This covers a line that has only options, or none at all.
  if (i >= args.size()) {
    err << "voltarc-cli: no command given (see --help)\n";
    return 2;
  }
  // These checks run after the whole scan, so the order of the options on the line does not
  // matter.
  if (!global.replay.empty() && global.simulate) {
    err << "voltarc-cli: --replay and --simulate exclude each other: the replayed trace is the meter\n";
    return 2;
  }
  if ((strictNamed || lenientNamed) && global.replay.empty()) {
    err << "voltarc-cli: " << (strictNamed ? "--replay-strict" : "--replay-lenient") << " goes with --replay TRACE\n";
    return 2;
  }
  if (strictNamed && lenientNamed) {
    err << "voltarc-cli: --replay-strict and --replay-lenient exclude each other\n";
    return 2;
  }
  // Strict is the default whenever a trace is named. --replay-strict only takes part in the checks
  // above.
  global.replayStrict = !global.replay.empty() && !lenientNamed;
  if (!global.replay.empty()) {
    // A trace that cannot be loaded ends the run with status 1 before the command starts.
    auto trace = LoadReplayTrace(global.replay);
    if (!trace) {
      err << "voltarc-cli: cannot replay " << trace.error().Message() << "\n";
      return 1;
    }
    global.replayTrace = std::make_shared<const ReplayTrace>(std::move(trace).value());
  }
  const std::string command = args[i];
  const std::vector<std::string> rest(args.begin() + long(i) + 1, args.end());
  // Without strict replay, err goes straight to the command, and the trace's mismatches are added
  // after everything the command printed.
  if (!global.replayStrict) {
    int status = RunCommand(command, rest, global, out, err);
    // What the trace lacked, once each, after what the command said.
    for (const ReplayMismatch& m : global.replayLog->all()) err << "voltarc-cli: " << m.Message() << "\n";
    return status;
  }
  // A strict replay: the first request the trace lacks ends the run, and what the command
  // then said (no answer, the meter gone) only follows from it, so it is left out.
  std::ostringstream said;
  // The command's error output is caught in said, and released only if the trace lacked nothing.
  int status = RunCommand(command, rest, global, out, said);
  const std::vector<ReplayMismatch> lacked = global.replayLog->all();
  if (lacked.empty()) {
    err << said.str();
    return status;
  }
  // Only the first mismatch is reported, and the status is 1 whatever the command returned.
  err << "voltarc-cli: " << lacked.front().Message() << "; the run stops there (--replay-lenient goes on)\n";
  return 1;
}

}  // namespace voltarc::cli
