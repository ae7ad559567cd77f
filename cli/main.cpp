#include <clocale>
#include <csignal>
#include <iostream>

#include "cli/cli.h"

int main(int argc, char** argv) {
  std::setlocale(LC_CTYPE, "");  // device strings arrive as wide characters
  // A closed pipe is a write error the commands handle, not a reason to die.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  return voltarc::cli::Run(args, std::cout, std::cerr);
}
