// voltarc-cli pd: the PD analyser from the command line.
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "cli/runtime.h"

namespace voltarc::cli {

// "pd decode", "pd rows", "pd mode", "pd capture".
int CmdPd(const std::vector<std::string>& args, const GlobalOptions& global, std::ostream& out, std::ostream& err);
// Help lines of the pd commands.
std::string PdUsage();

}  // namespace voltarc::cli
