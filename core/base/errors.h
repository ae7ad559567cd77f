// The error types of the domains that have no folder of their own: the text of a file or a
// reply that is not what it should be (ParseError), and command-line arguments a front end
// cannot use (UsageError). Both are English texts for developers and the command line; the
// windows show them inside a translated message ("时间线文件已损坏,已忽略:%1").
#pragma once
#include <string>
#include <utility>

#include "core/base/result.h"

namespace voltarc {

// What is wrong with a text and where ("line 3", "a.json"); `where` may be empty.
struct ParseError {
  std::string what;
  std::string where = {};
  // "where: what", or just `what`.
  std::string Message() const { return where.empty() ? what : where + ": " + what; }
  std::string Message(TextLanguage) const { return Message(); }
};

// Command-line arguments that cannot be used, with the reason ("--cmd is required").
struct UsageError {
  std::string what;
  std::string Message(TextLanguage) const { return what; }
};

}  // namespace voltarc
