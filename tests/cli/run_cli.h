// Runs voltarc-cli in this process and keeps what it printed.
#pragma once
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"

namespace voltarc::cli {

struct CliOutcome {
  int status;
  std::string out, err;
};

inline CliOutcome RunCli(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = Run(args, out, err);
  return {status, out.str(), err.str()};
}

}  // namespace voltarc::cli
