// The table of voltarc-cli's commands: each command is one CommandSpec (name, one-line
// summary, usage, option descriptions, the options and arguments it takes, handler). The
// dispatcher gives every command the same `COMMAND --help`, `help COMMAND`, refusal of
// unknown options and stray arguments, and exit statuses.
//
// Adding a command: define `const CommandSpec kFooCommand{...}` beside its handler, declare
// it in commands.h, and add `&kFooCommand,` to kCommandTable in commands.cpp.
#pragma once
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/runtime.h"

namespace voltarc::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // the command ran and failed (no meter, file error...)
inline constexpr int kExitUsage = 2;    // the command line was wrong; nothing was done

class CommandOptions;
struct CommandSpec;

// What a handler gets: its options already checked against its spec.
struct CommandCall {
  const CommandSpec& spec;
  const CommandOptions& options;
  const std::vector<std::string>& args;  // as typed, for handlers that parse themselves
  const GlobalOptions& global;
  std::ostream& out;
  std::ostream& err;

  // "voltarc-cli NAME: message" on err; returns kExitUsage.
  int Usage(const std::string& message) const;
  // "voltarc-cli NAME: message" on err; returns kExitFailure.
  int Fail(const std::string& message) const;
};

struct CommandSpec {
  std::string_view name;
  std::string_view summary;  // one line, lower case, no full stop
  std::string_view usage;    // one synopsis per line, each starting with the name
  std::string_view details;  // option descriptions, two-space indented lines; may be empty
  std::set<std::string> valued;  // options followed by a value
  std::set<std::string> flags;   // options without a value
  int minArgs = 0;               // positional arguments
  int maxArgs = 0;
  int (*run)(const CommandCall& call) = nullptr;
  // A family of subcommands ("firmware flash ...") that parses its own arguments: the
  // dispatcher only answers --help and -h (anywhere before "--").
  bool ownParser = false;
};

// The registered commands, in the order `--help` lists them.
std::span<const CommandSpec* const> Commands();
const CommandSpec* FindCommand(std::string_view name);

// A global option: given before the command, it applies to every command.
struct GlobalOptionSpec {
  std::string_view name;    // "--trace-wire"
  std::string_view value;   // what follows the name: " FILE", "[=LIST]"; empty for none
  std::string_view help;    // lines of description
  std::string_view alias{};  // "-h"
  bool takesValue() const { return value.starts_with(' '); }
};
std::span<const GlobalOptionSpec> GlobalOptionTable();
// The "Global options:" part of `voltarc-cli --help`.
// `brief`: --simulate's settings left to `help simulate`.
inline constexpr std::string_view kSimulateBrief =
    "use the simulated meter instead of a real one; its LIST of\n"
    "settings: voltarc-cli help simulate";
void PrintGlobalOptions(std::ostream& out, bool brief = false);

// `voltarc-cli help COMMAND` and `COMMAND --help`.
void PrintCommandHelp(const CommandSpec& spec, std::ostream& out);
// The "Commands:" part of `voltarc-cli --help`.
void PrintCommandList(std::ostream& out);

// Runs `spec` on `args` (what follows the command name): help, option and argument checks,
// then the handler.
int Dispatch(const CommandSpec& spec, const std::vector<std::string>& args, const GlobalOptions& global,
             std::ostream& out, std::ostream& err);

// "no meter found" and what the user can do about it.
void ReportNoMeter(std::ostream& err);

}  // namespace voltarc::cli
