// The outcome of reading or writing one of the user's files, as the windows and the CLI
// report it. Each kind of file has its own status enum (FileStatus of the recordings,
// pd::DataFileStatus of the PD captures) and a FileReport over it:
//
//   status     what happened (Ok, CannotCreate, WriteFailed, ...)
//   errorCode  the errno-style cause, 0 when none
//   message    the text of the message box; success may have one too ("导入完成")
//   path       the file or folder concerned, UTF-8; empty when none
//
// ok() asks the status enum's IsSuccess (found beside the enum), so a load that kept every
// whole record of a damaged file can count as done.
#pragma once
#include <string>

#include "core/base/atomic_file.h"
#include "core/base/result.h"
#include "core/text/catalogue.h"
#include "core/text/text.h"

namespace voltarc {

template <class Status>
struct FileReport {
  Status status = Status::Ok;
  int errorCode = 0;
  Text message;
  std::string path;

  bool ok() const { return IsSuccess(status); }
  // The system's reason text in English ("No such file or directory"); empty without a cause.
  std::string Reason() const { return errorCode != 0 ? FileError{errorCode, path}.Reason() : std::string(); }
  // "<path>: <reason>" (or the message when there is no cause), for one-line reports.
  std::string Describe(TextLanguage language) const {
    const std::string what = errorCode != 0 ? Reason() : Render(message, language);
    return path.empty() ? what : path + ": " + what;
  }
  // The message box text in `language`.
  std::string Message(TextLanguage language) const { return Render(message, language); }
};

}  // namespace voltarc
