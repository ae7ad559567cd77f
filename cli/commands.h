// Subcommands of voltarc-cli.
#pragma once
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "cli/runtime.h"

namespace voltarc {
class SeriesStore;
}

namespace voltarc::cli {

int RunCommand(const std::string& command, const std::vector<std::string>& args, const GlobalOptions& global,
               std::ostream& out, std::ostream& err);
// Help text of the commands beyond the link ones (recording, files).
std::string ExtraUsage();

// "--name value" and "--flag" options of one subcommand.
class CommandOptions {
 public:
  // `valued`: options that take a value; `flags`: options without one.
  bool Parse(const std::vector<std::string>& args, const std::set<std::string>& valued,
             const std::set<std::string>& flags, std::string& error);
  bool Has(const std::string& name) const { return values_.count(name) != 0; }
  const std::string& Get(const std::string& name) const { return values_.at(name); }
  const std::vector<std::string>& positional() const { return positional_; }

 private:
  std::map<std::string, std::string> values_;
  std::vector<std::string> positional_;
};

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
int CmdTrigger(const std::vector<std::string>& args, const GlobalOptions& g, std::ostream& out, std::ostream& err);

}  // namespace voltarc::cli
