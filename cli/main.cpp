#include <clocale>
#include <iostream>

#include "cli/cli.h"

int main(int argc, char** argv) {
  std::setlocale(LC_CTYPE, "");  // device strings arrive as wide characters
  std::vector<std::string> args(argv + 1, argv + argc);
  return voltarc::cli::Run(args, std::cout, std::cerr);
}
