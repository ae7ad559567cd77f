/*
 * Holds the help printers and Dispatch, which every command goes through. Commands with ownParser
 * only get a --help/-h scan before their handler runs. Every other command has its arguments
 * parsed against the spec's valued options plus its flags and the help flags. A request for help
 * is then answered, the positional count is checked against minArgs and maxArgs, and finally the
 * handler runs. Usage and Fail prefix their message with the program and command name and return
 * kExitUsage or kExitFailure.
 */
#include "cli/command_table.h"

#include "cli/commands.h"

namespace voltarc::cli {
namespace {

constexpr std::string_view kProgram = "voltarc-cli";

// Each line of `text` with `indent` in front.
void PrintIndented(std::ostream& out, std::string_view text, std::string_view indent) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    out << indent << text.substr(0, end) << "\n";
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

// Each word in single quotes, separated by blanks: {"b", "c"} gives "'b' 'c'".
std::string Quoted(const std::vector<std::string>& words) {
  std::string s;
  for (const auto& w : words) s += (s.empty() ? "'" : " '") + w + "'";
  return s;
}

}  // namespace

int CommandCall::Usage(const std::string& message) const {
  err << kProgram << " " << spec.name << ": " << message << "\n";
  return kExitUsage;
}

int CommandCall::Fail(const std::string& message) const {
  err << kProgram << " " << spec.name << ": " << message << "\n";
  return kExitFailure;
}

// The first synopsis gets "usage: ", and later ones are aligned under it by seven blanks.
// Continuation lines are also indented by the width of `head`, so they line up under the command's
// words.
void PrintCommandHelp(const CommandSpec& spec, std::ostream& out) {
  const std::string head = std::string(kProgram) + " [GLOBAL OPTIONS] ";
  std::string_view usage = spec.usage;
  bool first = true;
  while (!usage.empty()) {
    const std::size_t end = usage.find('\n');
    const std::string_view line = usage.substr(0, end);
    // A line that starts with a blank continues the synopsis above it.
    if (!line.empty() && line.front() == ' ')
      out << "       " << std::string(head.size(), ' ') << line << "\n";
    else
      out << (first ? "usage: " : "       ") << head << line << "\n";
    first = false;
    if (end == std::string_view::npos) break;
    usage.remove_prefix(end + 1);
  }
  out << "\n" << spec.summary << "\n";
  if (!spec.details.empty()) {
    out << "\n";
    PrintIndented(out, spec.details, "");
  }
  out << "\nGlobal options (--simulate, --replay, --trace-wire): see " << kProgram << " --help\n";
}

void PrintGlobalOptions(std::ostream& out, bool brief) {
  constexpr std::size_t kColumn = 22;
  out << "Global options:\n";
  for (const GlobalOptionSpec& option : GlobalOptionTable()) {
    // value is appended directly, so it carries its own leading blank or bracket.
    std::string label = "  " + std::string(option.name) + std::string(option.value);
    if (!option.alias.empty()) label += ", " + std::string(option.alias);
    std::string_view help = option.help;
    // The simulator's settings would bury the commands: the general help points to them.
    if (brief && option.name == "--simulate") help = kSimulateBrief;
    // A label too long for its column gets the description on the lines below.
    if (label.size() + 2 > kColumn) {
      out << label << "\n";
      label.clear();
    }
    label.resize(kColumn, ' ');
    const std::size_t end = help.find('\n');
    out << label << help.substr(0, end) << "\n";
    // Further help lines are indented to the same column as the first.
    if (end != std::string_view::npos) PrintIndented(out, help.substr(end + 1), std::string(kColumn, ' '));
  }
}

void PrintCommandList(std::ostream& out) {
  out << "Commands:\n";
  for (const CommandSpec* spec : Commands()) {
    PrintIndented(out, spec->usage, "  ");
    out << "      " << spec->summary << "\n";
  }
  out << "\nRun '" << kProgram << " help COMMAND' or '" << kProgram << " COMMAND --help' for a command's options.\n";
}

int Dispatch(const CommandSpec& spec, const std::vector<std::string>& args, const GlobalOptions& global,
             std::ostream& out, std::ostream& err) {
  CommandOptions options;
  // A copy of the flags, so the help flags can be added without changing the shared spec.
  std::set<std::string> flags = spec.flags;
  flags.insert({"--help", "-h"});
  const CommandCall call{spec, options, args, global, out, err};
  const std::string seeHelp = " (see " + std::string(kProgram) + " help " + std::string(spec.name) + ")";
  // Help is scanned for only up to "--", since later words are meant for the handler as they
  // stand.
  if (spec.ownParser) {
    // "firmware pack --help" as well as "firmware --help": every form answers it.
    for (const auto& a : args) {
      if (a == "--") break;
      if (a == "--help" || a == "-h") {
        PrintCommandHelp(spec, out);
        return kExitOk;
      }
    }
    return spec.run(call);
  }
  // A parse error still yields to a help request anywhere on the line, with no "--" cut-off here.
  if (const auto parsed = options.Parse(args, spec.valued, flags); !parsed) {
    // A request for help wins over whatever else is wrong on the line.
    for (const auto& a : args) {
      if (a == "--help" || a == "-h") {
        PrintCommandHelp(spec, out);
        return kExitOk;
      }
    }
    return call.Usage(parsed.error().what + seeHelp);
  }
  if (options.Has("--help") || options.Has("-h")) {
    PrintCommandHelp(spec, out);
    return kExitOk;
  }
  const auto& positional = options.positional();
  // Extra positional arguments are named: with maxArgs 1 and "a b c", the message is "unexpected
  // arguments 'b' 'c'".
  if (int(positional.size()) > spec.maxArgs) {
    const std::vector<std::string> stray(positional.begin() + spec.maxArgs, positional.end());
    return call.Usage(std::string(stray.size() == 1 ? "unexpected argument " : "unexpected arguments ") +
                      Quoted(stray) + seeHelp);
  }
  if (int(positional.size()) < spec.minArgs) return call.Usage("missing arguments" + seeHelp);
  // The handler's return value becomes the exit status.
  return spec.run(call);
}

// The hints follow the order of checks: connection first, then permission on the hidraw node, then
// the simulator.
void ReportNoMeter(std::ostream& err) {
  err << "no meter found\n"
         "  Is it plugged in? '"
      << kProgram
      << " devices' lists the meters this user can open.\n"
         "  Plugged in but not listed: this user may not open its hidraw node; install the udev rule\n"
         "  99-voltarc.rules (the package installs it) and re-plug the meter.\n"
         "  No meter at hand: add --simulate to use the simulated one, e.g. '"
      << kProgram << " --simulate info'.\n";
}

}  // namespace voltarc::cli
