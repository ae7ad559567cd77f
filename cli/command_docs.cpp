/*
 * Generates the man page's option and command sections and the bash completion script from
 * Commands() and GlobalOptionTable(). Each command's usage text is split into synopses, whose
 * continuation lines begin with a blank. Each synopsis is split into words and parsed into a
 * CommandForm: an optional subcommand, options with their value placeholders, and positional
 * arguments. UpdateManPage copies a page line by line and regenerates the text between marker
 * comment lines. BashCompletion gathers the forms into case branches keyed "command/sub" and
 * "command/sub/option" and splices them into a fixed bash function.
 */
#include "cli/command_docs.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>

namespace voltarc::cli {
namespace {

// roff comment lines: a generated part starts at a line beginning with this prefix plus the part
// name, and ends at a line exactly equal to kEndMark.
constexpr std::string_view kGeneratedMark = ".\\\" generated: ";
constexpr std::string_view kEndMark = ".\\\" end of generated text";

// Views into `text`, which must outlive them; a final newline adds no empty line, so "a\n\nb\n"
// gives "a", "", "b".
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Splits on any run of whitespace, so the result never holds an empty word.
std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::istringstream in{std::string(line)};
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// A lower-case letter followed only by lower-case letters, digits or hyphens: "capture" passes,
// while "FILE", "--out" and "N" fail.
bool IsSubcommandWord(std::string_view w) {
  if (w.empty() || !std::islower(static_cast<unsigned char>(w.front()))) return false;
  return std::all_of(w.begin(), w.end(), [](char c) {
    return std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '-';
  });
}

// "[--key" -> "--key", "K]" -> "K"; `closed` tells whether a bracket ended the word.
std::string Bare(std::string_view w, bool* closed = nullptr) {
  while (!w.empty() && (w.front() == '[' || w.front() == '(')) w.remove_prefix(1);
  // Every trailing bracket is removed, so "K])" gives "K" with `closed` true, and "[--key" gives
  // "--key" with `closed` false.
  bool close = false;
  while (!w.empty() && (w.back() == ']' || w.back() == ')')) {
    w.remove_suffix(1);
    close = true;
  }
  if (closed) *closed = close;
  return std::string(w);
}

// Synopsis lines, each continuation joined to the line it continues.
std::vector<std::string> Synopses(std::string_view usage) {
  // A continuation line is appended to the synopsis before it with one blank; a leading
  // continuation with nothing before it becomes a synopsis of its own.
  std::vector<std::string> out;
  for (std::string_view line : Lines(usage)) {
    if (!line.empty() && line.front() == ' ' && !out.empty())
      out.back() += " " + std::string(line);
    else
      out.emplace_back(line);
  }
  return out;
}

// Text for roff: backslashes and hyphens escaped, a leading control character defused.
std::string Roff(std::string_view text) {
  std::string out;
  // Handles one byte at a time; the degree sign's two bytes in a UTF-8 literal become roff's \(de,
  // and i += 1 together with the loop's ++i skips both of them.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') out += "\\e";
    else if (c == '-') out += "\\-";
    else if (text.substr(i).starts_with("\u00B0")) {
      out += "\\(de";
      i += 1;
    } else
      out += c;
  }
  // roff would read a line starting with '.' or '\'' as a request; the zero-width \& in front
  // keeps it as text.
  if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
  return out;
}

// Each line through Roff, one output line each.
std::string RoffLines(std::string_view text) {
  std::string out;
  for (std::string_view line : Lines(text)) out += Roff(line) + "\n";
  return out;
}

// Upper-cases the first letter and adds a missing full stop: "list meters" becomes "List meters.".
std::string Sentence(std::string_view summary) {
  std::string s(summary);
  if (!s.empty()) s.front() = char(std::toupper(static_cast<unsigned char>(s.front())));
  if (!s.empty() && s.back() != '.') s += '.';
  return s;
}

// One .TP entry per global option. A value that takes an argument starts with a blank, and
// substr(1) drops that blank before the value is set in italics. Any other value, such as
// "[=LIST]", follows the name in plain text.
std::string GlobalOptionsSection() {
  std::string out;
  for (const GlobalOptionSpec& option : GlobalOptionTable()) {
    out += ".TP\n\\fB" + Roff(option.name) + "\\fR";
    if (option.takesValue())
      out += " \\fI" + Roff(option.value.substr(1)) + "\\fR";
    else
      out += Roff(option.value);
    if (!option.alias.empty()) out += ", \\fB" + Roff(option.alias) + "\\fR";
    out += "\n" + RoffLines(Sentence(option.help));
  }
  return out;
}

std::string CommandsSection() {
  std::string out;
  for (const CommandSpec* spec : Commands()) {
    // .nf turns off filling, so each synopsis keeps its own line until the .fi after the loop.
    out += ".SS " + Roff(spec->name) + "\n.nf\n";
    for (std::string_view line : Lines(spec->usage)) {
      // Continuation lines are written as they are, without the bold program name.
      const bool continued = !line.empty() && line.front() == ' ';
      if (continued) {
        out += Roff(line) + "\n";
        continue;
      }
      // The command and its subcommand in bold.
      const std::vector<std::string> words = Words(line);
      // Bold covers the name, and also the subcommand when there is one: for "pd capture -o FILE",
      // find("capture", 2) is 3, and adding 7 gives 10, so "pd capture" is bold.
      std::size_t boldEnd = spec->name.size();
      if (words.size() > 1 && IsSubcommandWord(words[1])) boldEnd = line.find(words[1], boldEnd) + words[1].size();
      out += "\\fBvoltarc\\-cli " + Roff(line.substr(0, boldEnd)) + "\\fR" + Roff(line.substr(boldEnd)) + "\n";
    }
    out += ".fi\n" + RoffLines(Sentence(spec->summary));
    // The details block is indented by 4 and left unfilled, so its two-space indented lines keep
    // their layout.
    if (!spec->details.empty()) out += ".PP\n.RS 4\n.nf\n" + RoffLines(spec->details) + ".fi\n.RE\n";
  }
  return out;
}

// Words for bash, joined by blanks.
std::string Joined(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

// What the completion knows of one form of a command ("pd/capture", "record/").
struct CompletionForm {
  // Every option name seen in any synopsis of this form, in first-seen order.
  std::vector<std::string> options;
  // The options that take a value, so the script offers nothing after them unless it has choices
  // or a file list.
  std::vector<std::string> valued;
  // Option name to the fixed words its value may be.
  std::map<std::string, std::vector<std::string>> valueChoices;
  std::set<std::string> fileValues;
  // Fixed words for positional arguments; fileArguments adds file names, either alone or alongside
  // these words.
  std::vector<std::string> argumentChoices;
  bool fileArguments = false;
};

// A linear search keeps first-seen order, which is also the order the script offers the words in.
void AddUnique(std::vector<std::string>& words, const std::string& w) {
  if (std::find(words.begin(), words.end(), w) == words.end()) words.push_back(w);
}

}  // namespace

// words[0] is the command name and is skipped; i starts at 1, or at 2 when the second word is a
// subcommand.
std::vector<CommandForm> CommandForms(const CommandSpec& spec) {
  std::vector<CommandForm> forms;
  for (const std::string& line : Synopses(spec.usage)) {
    const std::vector<std::string> words = Words(line);
    CommandForm form;
    std::size_t i = 1;
    if (words.size() > 1 && IsSubcommandWord(words[1])) form.subcommand = words[i++];
    for (; i < words.size(); ++i) {
      bool closed = false;
      const std::string word = Bare(words[i], &closed);
      // Separators and repetition marks are not options or arguments.
      if (word.empty() || word == "|" || word == "...") continue;
      // A lone "-" is kept as an argument; only a dash followed by more text is an option.
      if (word.size() > 1 && word.front() == '-') {
        OptionUse use{word, {}};
        // "[--out FILE]" gives --out the value FILE, because its word has no closing bracket.
        // "[--verbose]" closes on itself and stays a flag. A following option, bracket or bar is
        // not taken as a value.
        if (!closed && i + 1 < words.size()) {
          const char next = words[i + 1].front();
          if (next != '-' && next != '[' && next != '|') use.value = Bare(words[++i]);
        }
        form.options.push_back(std::move(use));
      } else {
        // Anything else is positional, for example "FILE.data" or "idle|sniffer".
        form.arguments.push_back(word);
      }
    }
    forms.push_back(std::move(form));
  }
  return forms;
}

// Only the pieces that look like lower-case words are kept: "on|off" gives on and off, "N|all"
// gives just all, and a value with no bar gives none.
std::vector<std::string> ValueChoices(std::string_view value) {
  std::vector<std::string> choices;
  if (value.find('|') == std::string_view::npos) return choices;
  for (std::string_view rest = value; !rest.empty();) {
    const std::size_t bar = rest.find('|');
    const std::string_view choice = rest.substr(0, bar);
    if (IsSubcommandWord(choice)) choices.emplace_back(choice);
    if (bar == std::string_view::npos) break;
    rest.remove_prefix(bar + 1);
  }
  return choices;
}

// A substring match, so "IN.osc" and "FILE.data" count as files.
bool NamesFile(std::string_view value) {
  for (std::string_view word : {"FILE", "TRACE", "IMAGE", ".osc", ".csv", ".bin", ".data"})
    if (value.find(word) != std::string_view::npos) return true;
  return false;
}

// Every input line is copied, the opening marker included. A missing final newline is added. Error
// messages number lines from 1.
Result<std::string, ParseError> UpdateManPage(std::string_view page) {
  std::string out;
  const std::vector<std::string_view> lines = Lines(page);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out += std::string(lines[i]) + "\n";
    if (!lines[i].starts_with(kGeneratedMark)) continue;
    const std::string_view part = lines[i].substr(kGeneratedMark.size());
    if (part == "global options")
      out += GlobalOptionsSection();
    else if (part == "commands")
      out += CommandsSection();
    else
      return ParseError{"unknown generated part '" + std::string(part) + "' on line " + std::to_string(i + 1)};
    // The old generated text up to the end marker is dropped. Setting i = end makes the loop
    // resume after the marker, which is written here again.
    std::size_t end = i + 1;
    while (end < lines.size() && lines[end] != kEndMark) ++end;
    if (end == lines.size())
      return ParseError{"the generated part on line " + std::to_string(i + 1) + " has no end line"};
    out += std::string(kEndMark) + "\n";
    i = end;
  }
  return out;
}

std::string BashCompletion() {
  std::vector<std::string> commands, globals, globalValued, globalFiles;
  for (const CommandSpec* spec : Commands()) commands.emplace_back(spec->name);
  for (const GlobalOptionSpec& option : GlobalOptionTable()) {
    globals.emplace_back(option.name);
    // Only options that take a value can have their next word completed as a value or a file name.
    if (!option.takesValue()) continue;
    globalValued.emplace_back(option.name);
    if (NamesFile(option.value)) globalFiles.emplace_back(option.name);
  }

  // Per command, its subcommands and what each form takes.
  std::string subcommandCases, formCases, valueCases, argumentCases;
  for (const CommandSpec* spec : Commands()) {
    // help gets no case branch; the script completes command names after it instead.
    if (spec->name == "help") continue;
    const std::string name(spec->name);
    std::map<std::string, CompletionForm> forms;
    std::vector<std::string> subcommands;
    const std::vector<CommandForm> parsed = CommandForms(*spec);
    for (const CommandForm& form : parsed) {
      if (!form.subcommand.empty()) AddUnique(subcommands, form.subcommand);
      // Keyed by subcommand, with "" for none; several synopses of the same subcommand merge into
      // one entry.
      CompletionForm& f = forms[form.subcommand];
      for (const OptionUse& use : form.options) {
        AddUnique(f.options, use.name);
        if (use.value.empty()) continue;
        AddUnique(f.valued, use.name);
        if (NamesFile(use.value)) f.fileValues.insert(use.name);
        for (const auto& c : ValueChoices(use.value)) AddUnique(f.valueChoices[use.name], c);
      }
      for (const std::string& argument : form.arguments) {
        for (const auto& c : ValueChoices(argument)) AddUnique(f.argumentChoices, c);
        if (NamesFile(argument)) f.fileArguments = true;
      }
    }
    // A command that parses its options with the table takes exactly those.
    if (!spec->ownParser && subcommands.empty()) {
      CompletionForm& f = forms[""];
      for (const auto& o : spec->valued) AddUnique(f.options, o), AddUnique(f.valued, o);
      for (const auto& o : spec->flags) AddUnique(f.options, o);
    }
    if (!subcommands.empty()) subcommandCases += "    " + name + ") subcommands=\"" + Joined(subcommands) + "\" ;;\n";
    for (auto& [sub, f] : forms) {
      // Once a command has subcommands, the script always reads the next word as the subcommand,
      // so a "" form would never be matched.
      if (!subcommands.empty() && sub.empty()) continue;
      const std::string key = name + "/" + sub;
      // The dispatcher answers --help for every form, so every form offers it.
      AddUnique(f.options, "--help");
      // The key is "command/sub", for example "pd/capture" or "record/" for a command without
      // subcommands.
      formCases += "    " + key + ") options=\"" + Joined(f.options) + "\" valued=\"" + Joined(f.valued) + "\" ;;\n";
      for (const auto& [option, choices] : f.valueChoices)
        valueCases += "    " + key + "/" + option + ") COMPREPLY=($(compgen -W \"" + Joined(choices) +
                      "\" -- \"$cur\")); return ;;\n";
      // Options whose placeholder names a file complete file names and stop there.
      for (const auto& option : f.fileValues) valueCases += "    " + key + "/" + option + ") _voltarc_cli_files; return ;;\n";
      // When an argument takes both fixed words and files, the file names are appended with the
      // helper's "add" mode.
      if (!f.argumentChoices.empty())
        argumentCases += "    " + key + ") COMPREPLY=($(compgen -W \"" + Joined(f.argumentChoices) + "\" -- \"$cur\"))" +
                         (f.fileArguments ? "; _voltarc_cli_files add" : "") + " ;;\n";
      else if (f.fileArguments)
        argumentCases += "    " + key + ") _voltarc_cli_files ;;\n";
    }
  }

  // Joins words with bars to form a bash case pattern such as "--config|--replay".
  auto alternatives = [](const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : "|") + w;
    return out;
  };

  std::string s;
  s += "# bash completion for voltarc-cli\n"
       "# Made by 'voltarc-cli help --bash-completion' from the program's command table: do not\n"
       "# edit; run 'cmake --build build --target voltarc_update_docs' after changing a command.\n"
       "\n"
       "# File names for $cur (added to COMPREPLY with \"add\").\n"
       "_voltarc_cli_files() {\n"
       "  local IFS=$'\\n'\n"
       "  compopt -o filenames 2>/dev/null\n"
       "  if [[ $1 == add ]]; then COMPREPLY+=($(compgen -f -- \"$cur\")); else COMPREPLY=($(compgen -f -- \"$cur\")); fi\n"
       "}\n"
       "\n"
       "_voltarc_cli() {\n"
       "  local cur=${COMP_WORDS[COMP_CWORD]} prev=\n"
       "  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
       "  # bash splits \"--option=value\" into \"--option\" \"=\" \"value\".\n"
       "  if [[ $cur == = ]]; then\n"
       "    cur=\n"
       "  elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then\n"
       "    prev=${COMP_WORDS[COMP_CWORD - 2]}\n"
       "  fi\n"
       "  COMPREPLY=()\n"
       "\n"
       "  # The command is the first word that is neither a global option nor its value.\n"
       "  local i=1 word command= at=0\n"
       "  while ((i < COMP_CWORD)); do\n"
       "    word=${COMP_WORDS[i]}\n"
       "    case $word in\n"
       "      =) ((i += 2)) ;;\n";
  // A valued global option skips its value as well, three words when written "--opt = value"
  // because bash splits at the '='.
  if (!globalValued.empty())
    s += "      " + alternatives(globalValued) +
         ")\n"
         "        if [[ ${COMP_WORDS[i + 1]} == = ]]; then ((i += 3)); else ((i += 2)); fi ;;\n";
  // Any other dash word is a flag. The first plain word is the command, and `at` records its
  // index.
  s += "      -*) ((i++)) ;;\n"
       "      *) command=$word at=$i; break ;;\n"
       "    esac\n"
       "  done\n"
       "\n"
       "  if [[ -z $command ]]; then\n"
       "    case $prev in\n";
  // While no command has been typed, the value of a global option completes to file names or to
  // nothing.
  if (!globalFiles.empty()) s += "      " + alternatives(globalFiles) + ") _voltarc_cli_files; return ;;\n";
  if (!globalValued.empty()) s += "      " + alternatives(globalValued) + ") return ;;\n";
  // After the command: help completes command names; a subcommand is completed at at+1; then come
  // value choices, then options for "-", then positional arguments.
  s += "    esac\n"
       "    if [[ $cur == -* ]]; then\n"
       "      COMPREPLY=($(compgen -W \"" + Joined(globals) + "\" -- \"$cur\"))\n"
       "    else\n"
       "      COMPREPLY=($(compgen -W \"" + Joined(commands) + "\" -- \"$cur\"))\n"
       "    fi\n"
       "    return\n"
       "  fi\n"
       "\n"
       "  if [[ $command == help ]]; then\n"
       "    ((COMP_CWORD == at + 1)) && COMPREPLY=($(compgen -W \"" + Joined(commands) + "\" -- \"$cur\"))\n"
       "    return\n"
       "  fi\n"
       "\n"
       "  local subcommands= sub=\n"
       "  case $command in\n" +
       subcommandCases +
       "  esac\n"
       "  if [[ -n $subcommands ]]; then\n"
       "    if ((COMP_CWORD == at + 1)); then\n"
       "      COMPREPLY=($(compgen -W \"$subcommands --help\" -- \"$cur\"))\n"
       "      return\n"
       "    fi\n"
       "    sub=${COMP_WORDS[at + 1]}\n"
       "  fi\n"
       "\n"
       "  local options= valued=\n"
       "  case $command/$sub in\n" +
       formCases +
       "    *) return ;;\n"
       "  esac\n"
       "  case $command/$sub/$prev in\n" +
       valueCases +
       "  esac\n"
       "  # A value the table gives no choices for.\n"
       "  [[ \" $valued \" == *\" $prev \"* ]] && return\n"
       "  if [[ $cur == -* ]]; then\n"
       "    COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
       "    return\n"
       "  fi\n"
       "  case $command/$sub in\n" +
       argumentCases +
       "  esac\n"
       "}\n"
       "complete -F _voltarc_cli voltarc-cli\n";
  return s;
}

}  // namespace voltarc::cli
