// Subcommands of voltarc-cli.
#pragma once
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_table.h"
#include "cli/cli_settings.h"
#include "cli/runtime.h"

#include "core/base/errors.h"
#include "core/record/recording_point.h"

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
extern const CommandSpec kContractsCommand;
extern const CommandSpec kConvertCommand;
extern const CommandSpec kImportCommand;
extern const CommandSpec kRecoverCommand;
extern const CommandSpec kFirmwareCommand;
extern const CommandSpec kPdCommand;
extern const CommandSpec kTriggerCommand;
extern const CommandSpec kCalibrateCommand;
extern const CommandSpec kSettingsCommand;
extern const CommandSpec kGroupsCommand;
extern const CommandSpec kHelpCommand;

// "--name value", "--name=value" and "--flag" options of one subcommand; after "--" every
// argument is positional.
class CommandOptions {
 public:
  // `valued`: options that take a value; `flags`: options without one. An unknown option or
  // a missing value is a UsageError.
  Status<UsageError> Parse(const std::vector<std::string>& args, const std::set<std::string>& valued,
                           const std::set<std::string>& flags);
  bool Has(const std::string& name) const { return values_.count(name) != 0; }
  const std::string& Get(const std::string& name) const { return values_.at(name); }
  const std::vector<std::string>& positional() const { return positional_; }

 private:
  std::map<std::string, std::string> values_;
  std::vector<std::string> positional_;
};

// " (did you mean X?)" for the one candidate closest to a mistyped `word` (at most two
// edits, a third of its length), else "".
std::string DidYouMean(std::string_view word, const std::vector<std::string>& candidates);

// "no meter found" with its hints, or why the meter that is there cannot be opened.
void ReportNoMeter(std::ostream& err, Runtime& rt);
// 0, or 1 with a message when the wire trace could not be written completely.
int FinishTrace(Runtime& rt, std::ostream& err);
// A device-supplied string as `devices` prints it: control characters (C0, DEL, C1) as
// \xNN, quote and backslash with a backslash; everything else (UTF-8) unchanged.
std::string EscapeDeviceText(const std::string& text);
int CmdDevices(const GlobalOptions& g, bool json, std::ostream& out, std::ostream& err);
// The meters as `devices` lists them (one line each, or one JSON array).
void PrintMeters(std::ostream& out, const std::vector<HidInterfaceInfo>& meters, bool json);
int CmdFrame(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int CmdSend(const std::vector<std::string>& args, const GlobalOptions& g, std::ostream& out, std::ostream& err);
int CmdInfo(const GlobalOptions& g, std::ostream& out, std::ostream& err);
int CmdRecord(const std::vector<std::string>& args, const GlobalOptions& g, const FileOptions& files,
              std::ostream& out, std::ostream& err);
int CmdRecover(const std::vector<std::string>& args, const FileOptions& files, std::ostream& out, std::ostream& err);
int CmdConvert(const std::vector<std::string>& args, std::ostream& err);
int CmdImport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// voltarc-cli firmware pack|info|check|download (cli/firmware_commands.cpp).
int CmdFirmware(const std::vector<std::string>& args, const GlobalOptions& g, std::ostream& out, std::ostream& err);
std::string FirmwareUsage();

// The output files of a recording, each opened (its temporary created) before the first
// point and finished on its own: one failing file never costs another.
class RecordingOutputs {
 public:
  // `command` prefixes the messages ("voltarc-cli record"). Paths are UTF-8; an empty one
  // skips that file. Folders are created only inside `dataFolder`.
  RecordingOutputs(std::string command, std::filesystem::path dataFolder);
  ~RecordingOutputs();
  void Add(const std::string& path, bool osc);
  // False, with one line on err naming both, when two outputs or an output and `input` (a
  // path as the user gave it, or none) are one file. Checked before anything is written.
  bool Distinct(std::ostream& err, const std::string& input = {}) const;
  // Opens every file; false (and a line per failure on err) when any cannot be written.
  bool Open(std::ostream& err);
  // Writes the points to every open file and finishes each; false when any failed.
  bool Write(const PointSource& points, std::ostream& err);
  bool empty() const { return files_.empty(); }
  bool anyOsc() const;

 private:
  struct File;
  std::string command_;
  std::filesystem::path dataFolder_;
  std::vector<std::unique_ptr<File>> files_;
};

// Appends the stdout line of a point: seconds, V, A, W, Ah, Wh, degC.
void AppendPointLine(std::string& text, const RecordingPoint& p);
int CmdLive(const std::vector<std::string>& args, const GlobalOptions& g, std::ostream& out, std::ostream& err);
int CmdTrigger(const std::vector<std::string>& args, const GlobalOptions& g, std::ostream& out, std::ostream& err);

}  // namespace voltarc::cli
