// The man page and the bash completion say what the command table says: the copies in
// packaging/ are what the program makes, the page lists every command of --help, and the
// completion, run by bash itself, offers each command's own subcommands and options.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <unistd.h>

#include "cli/command_docs.h"
#include "cli/command_table.h"
#include "tests/cli/run_cli.h"
#include "ui/app/shell_options.h"

namespace voltarc::cli {
namespace {

namespace fs = std::filesystem;

// The committed copies are read from the source tree, so these tests check what is checked in; the
// build's own copies are looked up under VOLTARC_BINARY_DIR.
const fs::path kPackaging = fs::path(VOLTARC_SOURCE_DIR) / "packaging";
// Appended to every mismatch message so a failing run says how to bring the committed copies back
// in line with the command table.
constexpr char kRegenerate[] = "run 'cmake --build build --target voltarc_update_docs' and commit packaging/";

// Binary mode compares line endings byte for byte; a missing file yields an empty string, which is
// why the tests assert non-empty text before comparing.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Standard output of a shell command line.
std::string Capture(const std::string& command) {
  std::string out;
  // popen runs the line through the shell and only its standard output is read, so callers add
  // 2>&1 where warnings matter; a failure to start gives an empty string, and the exit status is
  // dropped.
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// Splitting on whitespace into a set drops order and repeats, so completion results compare as
// sets of candidates.
std::set<std::string> SplitWords(const std::string& text) {
  std::istringstream in(text);
  std::set<std::string> words;
  for (std::string w; in >> w;) words.insert(w);
  return words;
}

// The command names of `voltarc-cli --help`: the first word of each synopsis line under "Commands:".
std::vector<std::string> HelpCommandNames() {
  const std::string help = RunCli({"--help"}).out;
  std::istringstream in(help.substr(help.find("Commands:\n")));
  std::vector<std::string> names;
  for (std::string line; std::getline(in, line);) {
    if (line == "Global options:") break;  // the commands come first
    // Keeps only lines indented by exactly two spaces: deeper-indented description and
    // continuation lines are skipped, as are short ones.
    if (line.size() < 3 || line.compare(0, 2, "  ") != 0 || line[2] == ' ') continue;
    // The name runs from column 2 to the next space, e.g. "  record --rate HZ" gives "record";
    // with no space after the name the whole rest is taken.
    const std::string name = line.substr(2, line.find(' ', 2) - 2);
    // A command with several synopsis lines, one per subcommand, is listed once, in the order of
    // its first line.
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

TEST(CommandDocs, PackagingCopiesAreWhatTheCommandTableMakes) {
  const std::string page = ReadFile(kPackaging / "voltarc-cli.1");
  ASSERT_FALSE(page.empty());
  // UpdateManPage rewrites the generated sections of the given page; the checked-in page must come
  // back unchanged, meaning it is already what the command table makes.
  const auto made = UpdateManPage(page);
  ASSERT_TRUE(made) << made.error().Message();
  EXPECT_EQ(made.value(), page) << "packaging/voltarc-cli.1 differs from the command table: " << kRegenerate;
  EXPECT_EQ(BashCompletion(), ReadFile(kPackaging / "voltarc-cli.bash"))
      << "packaging/voltarc-cli.bash differs from the command table: " << kRegenerate;
}

// What the build installs: the source page with the program's version filled in, and the
// same completion.
TEST(CommandDocs, BuiltCopiesCarryTheVersion) {
  const fs::path built = fs::path(VOLTARC_BINARY_DIR) / "packaging";
  std::string page = ReadFile(kPackaging / "voltarc-cli.1");
  const std::string installed = ReadFile(built / "voltarc-cli.1");
  ASSERT_FALSE(installed.empty());
  EXPECT_EQ(installed.find("@VERSION@"), std::string::npos);
  // Strips the "voltarc-cli " prefix and then everything from the first newline, so "voltarc-cli
  // X.Y\n" gives "X.Y"; 9 is the length of "@VERSION@", and only its first occurrence is replaced.
  const std::string version = RunCli({"--version"}).out.substr(std::string("voltarc-cli ").size());
  page.replace(page.find("@VERSION@"), 9, version.substr(0, version.find('\n')));
  EXPECT_EQ(installed, page);
  EXPECT_EQ(ReadFile(built / "voltarc-cli.bash"), ReadFile(kPackaging / "voltarc-cli.bash"));
}

TEST(CommandDocs, ManPageRefusesABrokenTemplate) {
  // A start marker with no closing marker must be refused, and the message must say so.
  const auto noEnd = UpdateManPage(".TH X 1\n.\\\" generated: commands\n.SH MORE\n");
  ASSERT_FALSE(noEnd);
  EXPECT_NE(noEnd.error().Message().find("no end line"), std::string::npos) << noEnd.error().Message();
  // A marker naming a section the generator does not know is refused, and the message names that
  // section.
  const auto unknown = UpdateManPage(".\\\" generated: examples\n.\\\" end of generated text\n");
  ASSERT_FALSE(unknown);
  EXPECT_NE(unknown.error().Message().find("examples"), std::string::npos) << unknown.error().Message();
}

TEST(CommandDocs, RenderedManPageListsEveryCommandAndGlobalOptionOfTheHelp) {
  // command -v prints a path only when groff is found, so empty output means it is absent.
  if (Capture("command -v groff").empty()) GTEST_SKIP() << "groff is not installed";
  const auto updated = UpdateManPage(ReadFile(kPackaging / "voltarc-cli.1"));
  ASSERT_TRUE(updated) << updated.error().Message();
  const std::string& made = updated.value();
  const fs::path page = fs::temp_directory_path() / ("voltarc-cli-docs-test-" + std::to_string(getpid()) + ".1");
  std::ofstream(page, std::ios::binary) << made;
  // -P-cbou keeps grotty from adding overstrike or escape sequences that would split words, the
  // 200-en line length keeps each synopsis line unwrapped so "voltarc-cli NAME" stays findable,
  // and 2>&1 brings groff's warnings into the text checked below.
  const std::string text = Capture("groff -man -Tutf8 -P-cbou -rLL=200n " + page.string() + " 2>&1");
  fs::remove(page);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.find("troff:"), std::string::npos) << text;  // groff's warnings
  const std::vector<std::string> names = HelpCommandNames();
  // Guards against the help parser finding nothing, which would let the loop below pass with no
  // checks.
  ASSERT_GE(names.size(), 16u);
  for (const std::string& name : names)
    EXPECT_NE(text.find("voltarc-cli " + name), std::string::npos) << name << " is not in the man page";
  for (const GlobalOptionSpec& option : GlobalOptionTable())
    EXPECT_NE(text.find(std::string(option.name)), std::string::npos) << option.name;
  // Simulator setting keys, which the general help leaves to "help simulate", must still appear in
  // the page.
  for (const char* key : {"vscale", "iscale", "deny-open", "boot-refuse-erase-times", "meters=N", "state=PATH"})
    EXPECT_NE(text.find(key), std::string::npos) << key;
  EXPECT_NE(text.find("FW_VER"), std::string::npos);
}

// voltarc(1) describes every option of the window's own --help.
TEST(CommandDocs, WindowManPageNamesEveryOptionOfTheWindowsHelp) {
  const std::string page = ReadFile(kPackaging / "voltarc.1");
  const std::string usage = ui::kShellUsage;
  std::set<std::string> options;
  // Each "--" starts an option name that runs over letters, digits and hyphens, so
  // "--log-file=PATH" yields "--log-file".
  for (std::size_t at = usage.find("--"); at != std::string::npos; at = usage.find("--", at + 2)) {
    std::size_t end = at + 2;
    while (end < usage.size() && (std::isalnum(static_cast<unsigned char>(usage[end])) || usage[end] == '-')) ++end;
    options.insert(usage.substr(at, end - at));
  }
  ASSERT_GE(options.size(), 8u);
  // The item headers: the line after each .TP.
  std::vector<std::string> headers;
  std::istringstream lines(page);
  // The loop's step assigns previous after each body, so previous is the line before the current
  // one; the appended blank keeps the index just past a match at the header's end inside the
  // string.
  for (std::string line, previous; std::getline(lines, line); previous = line)
    if (previous == ".TP") headers.push_back(line + " ");
  for (const std::string& option : options) {
    std::string roff;
    // roff writes a hyphen as "\-", so "--log" is searched as "\-\-log".
    for (char c : option) roff += c == '-' ? std::string("\\-") : std::string(1, c);
    const bool described = std::any_of(headers.begin(), headers.end(), [&](const std::string& h) {
      const std::size_t at = h.find(roff);
      // The match must end there: "--log" is not described by a header "\-\-log\-file", since
      // another "\-" follows, nor by "\-\-logger", since a letter follows.
      return at != std::string::npos && !std::isalnum(static_cast<unsigned char>(h[at + roff.size()])) &&
             h.compare(at + roff.size(), 2, "\\-") != 0;
    });
    EXPECT_TRUE(described) << option << " is not described in packaging/voltarc.1";
  }
}

// The synopsis lines agree with what the parser takes: a command that parses its options with
// the table lists each of them, valued ones with a value, and no other.
TEST(CommandDocs, SynopsesNameExactlyTheOptionsTheParserTakes) {
  for (const CommandSpec* spec : Commands()) {
    // A command with its own parser does not take its options from the table, so its spec sets do
    // not describe it.
    if (spec->ownParser) continue;
    SCOPED_TRACE(std::string(spec->name));
    std::set<std::string> valued, flags;
    for (const CommandForm& form : CommandForms(*spec))
      for (const OptionUse& use : form.options) (use.value.empty() ? flags : valued).insert(use.name);
    // Set equality fails both for an option the synopses leave out and for one they list that the
    // table does not give the command.
    EXPECT_EQ(valued, spec->valued);
    EXPECT_EQ(flags, spec->flags);
  }
}

// Every subcommand answers --help with its command's help instead of refusing the option.
TEST(CommandDocs, EverySubcommandTakesHelp) {
  int subcommands = 0;
  for (const CommandSpec* spec : Commands()) {
    std::set<std::string> seen;
    for (const CommandForm& form : CommandForms(*spec)) {
      // A subcommand that appears in several forms is run once; forms without a subcommand are
      // skipped.
      if (form.subcommand.empty() || !seen.insert(form.subcommand).second) continue;
      ++subcommands;
      const std::string name(spec->name);
      SCOPED_TRACE(name + " " + form.subcommand);
      const CliOutcome r = RunCli({name, form.subcommand, "--help"});
      EXPECT_EQ(r.status, 0) << r.err;
      // The reply is the command's whole help, the same as "help NAME", not a page for the
      // subcommand alone.
      EXPECT_EQ(r.out, RunCli({"help", name}).out);
    }
  }
  // At least 20 distinct subcommands must have been tried, so a table that yields none cannot
  // pass.
  EXPECT_GE(subcommands, 20);
}

// Runs the completion function under bash for the command line `line` (the word being
// completed is the last one; a trailing blank completes an empty word) and returns COMPREPLY.
std::set<std::string> Complete(const fs::path& script, const fs::path& folder, const std::string& line) {
  std::vector<std::string> words;
  {
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    // A trailing blank adds an empty last word, e.g. "voltarc-cli pd " gives "voltarc-cli", "pd",
    // "" and COMP_CWORD 2, so a new word is completed instead of "pd".
    if (line.empty() || line.back() == ' ') words.emplace_back();
  }
  std::string array;
  for (const auto& w : words) array += " '" + w + "'";
  // The script path becomes $0 and the words $@: bash sources the script, sets COMP_WORDS and
  // COMP_CWORD to the last index, calls _voltarc_cli and prints COMPREPLY one per line; cd makes
  // file completion list the test folder, and --norc --noprofile keep the user's shell setup out.
  const std::string command = "cd '" + folder.string() + "' && bash --norc --noprofile -c '. \"$0\"; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); _voltarc_cli; printf \"%s\\n\" \"${COMPREPLY[@]}\"' '" +
                              script.string() + "'" + array;
  // With an empty COMPREPLY printf still prints one blank line, which splits into an empty set.
  return SplitWords(Capture(command));
}

TEST(CommandDocs, BashCompletesCommandsSubcommandsOptionsAndValues) {
  if (Capture("command -v bash").empty()) GTEST_SKIP() << "bash is not installed";
  const fs::path folder = fs::temp_directory_path() / ("voltarc-cli-completion-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const fs::path script = folder / "completion.bash";
  // The folder holds exactly these three files, so file-completing cases can expect the full
  // listing.
  std::ofstream(script, std::ios::binary) << BashCompletion();
  std::ofstream(folder / "run.trace") << "";
  std::ofstream(folder / "r.osc") << "";

  using Words = std::set<std::string>;
  struct Case {
    std::string line;
    Words expected;
    bool exact;  // else: these at least
  };
  const Case cases[] = {
      // Commands, after any global options and their values.
      {"voltarc-cli ", {"devices", "record", "pd", "trigger", "firmware", "calibrate", "settings", "groups", "recover", "help"}, false},
      {"voltarc-cli --simulate p", {"pd"}, true},
      {"voltarc-cli --config my.ini --device 1 re", {"record", "recover"}, true},
      {"voltarc-cli --config = my.ini gr", {"groups"}, true},
      {"voltarc-cli --simulate = v = 5 --replay-strict tr", {"trigger"}, true},
      // Global options only before the command.
      {"voltarc-cli --", {"--simulate", "--config", "--device", "--trace-wire", "--replay", "--replay-lenient", "--replay-strict", "--help", "--version"}, true},
      {"voltarc-cli --trace-wire ", {"run.trace", "r.osc", "completion.bash"}, true},
      {"voltarc-cli --device ", {}, true},
      {"voltarc-cli help fi", {"firmware"}, true},
      // Each command's subcommands, and each subcommand's own options.
      {"voltarc-cli pd ", {"decode", "rows", "mode", "capture", "send", "request", "sweep", "--help"}, true},
      {"voltarc-cli trigger ", {"detect", "set", "auto", "exit", "--help"}, true},
      {"voltarc-cli --simulate firmware p", {"pack"}, true},
      {"voltarc-cli pd capture --", {"--mode", "--seconds", "--count", "--hide-goodcrc", "--json", "--data", "--help"}, true},
      {"voltarc-cli pd request 1 --", {"--mv", "--json", "--help"}, true},
      {"voltarc-cli calibrate auto --", {"--ref-voltage", "--ref-current", "--zero", "--backup", "--store", "--help"}, true},
      {"voltarc-cli firmware download --", {"--model", "--server", "--key", "--help"}, true},
      {"voltarc-cli info --", {"--help"}, true},
      {"voltarc-cli live --", {"--count", "--json", "--help"}, true},
      {"voltarc-cli --simulate record --rate 10 --", {"--seconds", "--osc", "--csv", "--third", "--abs-current"}, false},
      // Values: choices, files, or nothing to guess.
      {"voltarc-cli pd mode ", {"idle", "sniffer", "monitor", "emarker"}, true},
      {"voltarc-cli record --third ", {"power", "capacity", "energy", "temperature"}, true},
      {"voltarc-cli groups read 1 --abs-current o", {"on", "off"}, true},
      {"voltarc-cli record --osc r", {"r.osc", "run.trace"}, true},
      {"voltarc-cli convert r", {"r.osc", "run.trace"}, true},
      {"voltarc-cli live --count ", {}, true},
      {"voltarc-cli groups delete ", {"all"}, true},
  };
  // Exact cases compare the whole candidate set; the others only require each listed word and
  // allow more.
  for (const Case& c : cases) {
    const Words got = Complete(script, folder, c.line);
    if (c.exact) {
      EXPECT_EQ(got, c.expected) << "'" << c.line << "'";
    } else {
      for (const auto& w : c.expected) EXPECT_TRUE(got.count(w)) << "'" << c.line << "' lacks " << w;
    }
  }
  // EXPECT failures do not stop the test, so the folder is removed once every case has run.
  fs::remove_all(folder);
}

}  // namespace
}  // namespace voltarc::cli
