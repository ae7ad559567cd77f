// The command line as users expect it: help for every command, refusal of what a command
// does not take, and exit statuses 0 / 1 / 2.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/cli.h"
#include "tests/cli/run_cli.h"
#include "cli/command_table.h"

namespace voltarc::cli {
namespace {

using Result = CliOutcome;

bool HasCjk(const std::string& s) {
  // The loop stops two bytes short of the end, so a lead byte counts only when there is room for
  // its two continuation bytes; continuation bytes lie in 0x80..0xBF and never match.
  for (std::size_t i = 0; i + 2 < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0xE3 && c <= 0xE9) return true;  // lead bytes of U+3000..U+9FFF
  }
  return false;
}

TEST(CommandTable, EveryCommandHasHelpThatNamesItsOptions) {
  // Guards against an empty table letting the loop pass with no checks.
  ASSERT_GE(Commands().size(), 9u);
  for (const CommandSpec* spec : Commands()) {
    const std::string name(spec->name);
    SCOPED_TRACE(name);
    const auto viaHelp = RunCli({"help", name});
    const auto viaFlag = RunCli({name, "--help"});
    // The three ways of asking for help must print identical text; the short form behind
    // --simulate shows that a global option before the command changes nothing.
    const auto viaShort = RunCli({"--simulate", name, "-h"});
    EXPECT_EQ(viaHelp.status, 0);
    EXPECT_EQ(viaFlag.status, 0);
    EXPECT_EQ(viaHelp.out, viaFlag.out);
    EXPECT_EQ(viaHelp.out, viaShort.out);
    // rfind at position 0 is a prefix test: the help must start with this usage line.
    EXPECT_EQ(viaHelp.out.rfind("usage: voltarc-cli [GLOBAL OPTIONS] " + name, 0), 0u) << viaHelp.out;
    EXPECT_NE(viaHelp.out.find(std::string(spec->summary)), std::string::npos);
    // Every option the command table gives the command must appear in its help.
    for (const auto& option : spec->valued) EXPECT_NE(viaHelp.out.find(option), std::string::npos) << option;
    for (const auto& option : spec->flags) EXPECT_NE(viaHelp.out.find(option), std::string::npos) << option;
    EXPECT_FALSE(HasCjk(viaHelp.out));
    // The general help lists it with its summary.
    EXPECT_NE(RunCli({"--help"}).out.find(std::string(spec->summary)), std::string::npos);
  }
}

TEST(CommandTable, HelpWinsOverOtherMistakes) {
  // --bogus alone would be a usage error with status 2; the later --help still prints the
  // command's help and exits 0.
  const auto r = RunCli({"frame", "--bogus", "--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("usage: voltarc-cli [GLOBAL OPTIONS] frame", 0), 0u);
}

TEST(CommandTable, UsageErrorsExitTwoAndNameTheCulprit) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // Covers stray arguments (one or several, each quoted), missing arguments, unknown commands and
  // options with a suggestion only for a near miss, a missing value, a value on a flag, and global
  // options placed after the command.
  const Case cases[] = {
      {{"frame", "--cmd", "0x22", "junk"},
       "voltarc-cli frame: unexpected argument 'junk' (see voltarc-cli help frame)\n"},
      {{"frame", "--cmd", "0x22", "extra", "junk"},
       "voltarc-cli frame: unexpected arguments 'extra' 'junk' (see voltarc-cli help frame)\n"},
      {{"devices", "now"}, "voltarc-cli devices: unexpected argument 'now' (see voltarc-cli help devices)\n"},
      {{"import", "a.osc", "b.osc"}, "voltarc-cli import: unexpected argument 'b.osc' (see voltarc-cli help import)\n"},
      {{"convert", "a.osc"}, "voltarc-cli convert: missing arguments (see voltarc-cli help convert)\n"},
      // A near miss is named: one edit, or two neighbours swapped.
      {{"live", "--cuont", "3"}, "voltarc-cli live: unknown option --cuont (did you mean --count?) (see voltarc-cli help live)\n"},
      {{"live", "--colour"}, "voltarc-cli live: unknown option --colour (see voltarc-cli help live)\n"},
      {{"recrod", "--rate", "10"}, "voltarc-cli: unknown command recrod (did you mean record?) (see --help)\n"},
      {{"--simulte", "info"}, "voltarc-cli: unknown option --simulte (did you mean --simulate?) (see --help)\n"},
      {{"help", "firmwre"}, "voltarc-cli help: unknown command firmwre (did you mean firmware?) (see voltarc-cli --help)\n"},
      {{"live", "--count"}, "voltarc-cli live: --count needs a value (see voltarc-cli help live)\n"},
      {{"live", "--json=yes"}, "voltarc-cli live: unknown option --json (see voltarc-cli help live)\n"},
      // A global option after the command says where it goes.
      {{"info", "--simulate"},
       "voltarc-cli info: --simulate is a global option: put it before the command (voltarc-cli --simulate ... COMMAND) "
       "(see voltarc-cli help info)\n"},
      {{"live", "--device=1"},
       "voltarc-cli live: --device is a global option: put it before the command (voltarc-cli --device ... COMMAND) "
       "(see voltarc-cli help live)\n"},
      {{"record", "--rate", "10", "--seconds", "1", "--osc"},
       "voltarc-cli record: --osc needs a value (see voltarc-cli help record)\n"},
      {{"help", "bogus"}, "voltarc-cli help: unknown command bogus (see voltarc-cli --help)\n"},
      {{"help", "record", "live"}, "voltarc-cli help: unexpected argument 'live' (see voltarc-cli help help)\n"},
      {{"--bogus"}, "voltarc-cli: unknown option --bogus (see --help)\n"},
      // A sent identify must name its code: the default code 01 restarts a real meter
      // into its bootloader.
      {{"--simulate", "send", "--cmd", "0x10"},
       "voltarc-cli send: --cmd 0x10 needs --payload with the code byte (01 restarts the meter into its "
       "bootloader, 02 to 04 are identification steps)\n"},
  };
  // Each case must exit 2, print exactly the expected message on standard error and nothing on
  // standard output.
  for (const auto& c : cases) {
    const auto r = RunCli(c.args);
    EXPECT_EQ(r.status, 2) << c.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
}

// The general help leads with the commands; the simulator's settings have their own page.
TEST(CommandTable, HelpListsCommandsFirstAndTheSimulatorSettingsApart) {
  const auto help = RunCli({"--help"});
  ASSERT_EQ(help.status, 0);
  const std::size_t commands = help.out.find("Commands:"), options = help.out.find("Global options:");
  // Both headings must be present before their order is compared.
  ASSERT_NE(commands, std::string::npos);
  ASSERT_NE(options, std::string::npos);
  EXPECT_LT(commands, options);
  EXPECT_NE(help.out.find("help simulate"), std::string::npos);
  // The simulator's settings stay out of the general help, which only points to "help simulate".
  EXPECT_EQ(help.out.find("boot-refuse-erase"), std::string::npos) << help.out;
  const auto simulate = RunCli({"help", "simulate"});
  EXPECT_EQ(simulate.status, 0);
  for (const char* key : {"pd=charger|monitor|emarker", "boot-refuse-erase-times", "late-jitter", "meters=N"})
    EXPECT_NE(simulate.out.find(key), std::string::npos) << key;
}

TEST(CommandTable, OptionsTakeEqualsAndDoubleDash) {
  auto r = RunCli({"frame", "--cmd=0x22", "--addr=0x0B05", "--payload=00"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The "=" form must act exactly like the value given as the next argument.
  EXPECT_EQ(r.out, RunCli({"frame", "--cmd", "0x22", "--addr", "0x0B05", "--payload", "00"}).out);
  // After "--" the argument is a file name even though it starts with "--": status 1 and a
  // cannot-open message, rather than usage status 2, show it reached the file open.
  r = RunCli({"import", "--", "--not-an-option.osc"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("--not-an-option.osc: cannot open the file"), std::string::npos) << r.err;
}

TEST(CommandTable, VersionAndCommandNames) {
  auto r = RunCli({"--version"});
  EXPECT_EQ(r.status, 0);
  // The version line starts with the program name and contains a dot.
  EXPECT_EQ(r.out.rfind("voltarc-cli ", 0), 0u);
  EXPECT_NE(r.out.find('.'), std::string::npos);
  // help --commands prints the command names one per line in table order, matching Commands().
  r = RunCli({"help", "--commands"});
  EXPECT_EQ(r.status, 0);
  std::string expected;
  for (const CommandSpec* spec : Commands()) expected += std::string(spec->name) + "\n";
  EXPECT_EQ(r.out, expected);
  // Bare "help" prints the general help.
  EXPECT_EQ(RunCli({"help"}).out, RunCli({"--help"}).out);
}

TEST(CommandTable, SendWithAnExplicitIdentifyCodeRuns) {
  // With --payload 03 the identify is sent instead of being refused as in the usage-error case.
  const auto r = RunCli({"--simulate", "send", "--cmd", "0x10", "--payload", "03", "--wait-ms", "100"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("AA "), std::string::npos) << r.out;
}

TEST(CommandTable, NoMeterNamesTheWaysOut) {
  std::ostringstream err;
  // ReportNoMeter writes into the given stream; its first line must be "no meter found", followed
  // by hints that include each of these ways out.
  ReportNoMeter(err);
  EXPECT_EQ(err.str().rfind("no meter found\n", 0), 0u);
  for (const char* hint : {"--simulate", "99-voltarc.rules", "voltarc-cli devices"})
    EXPECT_NE(err.str().find(hint), std::string::npos) << hint;
}

}  // namespace
}  // namespace voltarc::cli
