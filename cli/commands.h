// Subcommands of voltarc-cli.
#pragma once
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "cli/command_table.h"
#include "cli/runtime.h"

namespace voltarc {
class SeriesStore;
}

namespace voltarc::cli {

// Runs `command` from the command table; exit status 2 for an unknown one.
int RunCommand(const std::string& command, const std::vector<std::string>& args, const GlobalOptions& global,
               std::ostream& out, std::ostream& err);

// The commands (see command_table.h).
extern const CommandSpec kDevicesCommand;
extern const CommandSpec kFrameCommand;
extern const CommandSpec kSendCommand;
extern const CommandSpec kInfoCommand;
extern const CommandSpec kLiveCommand;
extern const CommandSpec kRecordCommand;
extern const CommandSpec kConvertCommand;
extern const CommandSpec kImportCommand;
extern const CommandSpec kCalibrateCommand;
extern const CommandSpec kSettingsCommand;
extern const CommandSpec kGroupsCommand;
extern const CommandSpec kHelpCommand;

// "--name value", "--name=value" and "--flag" options of one subcommand; after "--" every
// argument is positional.
class CommandOptions {
 public:
  // `valued`: options that take a value; `flags`: options without one. False with `error`
  // set on an unknown option or a missing value.
  bool Parse(const std::vector<std::string>& args, const std::set<std::string>& valued,
             const std::set<std::string>& flags, std::string& error);
  bool Has(const std::string& name) const { return values_.count(name) != 0; }
  const std::string& Get(const std::string& name) const { return values_.at(name); }
  const std::vector<std::string>& positional() const { return positional_; }

 private:
  std::map<std::string, std::string> values_;
  std::vector<std::string> positional_;
};

// "no meter found" with its hints, or why the meter that is there cannot be opened.
void ReportNoMeter(std::ostream& err, Runtime& rt);
// 0, or 1 with a message when the wire trace could not be written completely.
int FinishTrace(Runtime& rt, std::ostream& err);
int CmdDevices(const GlobalOptions& g, std::ostream& out, std::ostream& err);
int CmdFrame(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int CmdSend(const std::vector<std::string>& args, const GlobalOptions& g, std::ostream& out, std::ostream& err);
int CmdInfo(const GlobalOptions& g, std::ostream& out, std::ostream& err);
int CmdRecord(const std::vector<std::string>& args, const GlobalOptions& g, std::ostream& out, std::ostream& err);
// Writes a recording to .osc and/or CSV files (an empty path skips that file).
int WriteRecordingFiles(const SeriesStore& store, const std::string& oscPath, const std::string& csvPath,
                        std::ostream& err);
int CmdConvert(const std::vector<std::string>& args, std::ostream& err);
int CmdImport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int CmdLive(const std::vector<std::string>& args, const GlobalOptions& g, std::ostream& out, std::ostream& err);

}  // namespace voltarc::cli
