// The man page's command and option sections and the bash completion, made from the command
// table and the global options, so that neither can say something the program does not do.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_table.h"
#include "core/base/errors.h"

namespace voltarc::cli {

// One option on a synopsis line.
struct OptionUse {
  std::string name;   // "--abs-current", "-o"
  std::string value;  // what follows it: "FILE", "on|off"; empty for a flag
};

// One way to call a command, as one synopsis line of its usage writes it.
struct CommandForm {
  std::string subcommand;  // "capture" in "pd capture ..."; empty for a command without
  std::vector<OptionUse> options;
  std::vector<std::string> arguments;  // "FILE.data", "idle|sniffer|monitor|emarker", "HEX..."
};

// The forms of `spec`, one per synopsis (a line starting with a blank continues the one above).
std::vector<CommandForm> CommandForms(const CommandSpec& spec);
// The words a value may be ("on|off" -> on, off); none for a placeholder such as FILE or N|all's N.
std::vector<std::string> ValueChoices(std::string_view value);
// True for a placeholder that names a file ("FILE", "IN.osc", "TRACE", "IMAGE").
bool NamesFile(std::string_view value);

// `page` (a man page) with each generated part, between the lines
//   .\" generated: PART
//   .\" end of generated text
// replaced by what the tables give now. PART is "global options" or "commands".
// An unknown part or a part without its end is a ParseError that names its line.
Result<std::string, ParseError> UpdateManPage(std::string_view page);

// The bash completion script of voltarc-cli.
std::string BashCompletion();

}  // namespace voltarc::cli
