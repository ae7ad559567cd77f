// The link's error type, carried by LinkResult<T> from the transport up to the messages a
// user reads.
#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "core/base/result.h"
#include "core/text/text.h"

namespace voltarc {

enum class LinkErrorKind {
  NotFound,          // no meter on the bus
  PermissionDenied,  // the meter is there but may not be opened (hidraw rights)
  Busy,              // a write is still outstanding
  Closed,            // no meter open
  WriteFailed,       // the system refused or failed the write
  ReadFailed,        // the system failed a read (the meter is gone)
  TimedOut,          // no answer in time
  Protocol,          // the meter answered something that makes no sense
};

const char* LinkErrorKindName(LinkErrorKind kind);

struct LinkError {
  LinkErrorKind kind = LinkErrorKind::Closed;
  std::string path;    // device path, where one is known
  std::string detail;  // the system's reason, in English, where one is known

  // One line, e.g. "the meter at /dev/hidraw3 cannot be opened: permission denied;
  // install packaging/99-voltarc.rules (see README)", or with the udev rule installed (see
  // udev_rule.h) where it is and to re-plug the meter. A refused open is translated; the
  // other kinds name the system's own reason and stay in English.
  Text Describe() const;
  std::string Message(TextLanguage language) const;
  std::string Message() const;  // in English, for the command line and logs
};

template <class T>
using LinkResult = Result<T, LinkError>;
using LinkStatus = Result<Done, LinkError>;

inline LinkError MakeLinkError(LinkErrorKind kind, std::string path = {}, std::string detail = {}) {
  return LinkError{kind, std::move(path), std::move(detail)};
}

}  // namespace voltarc
