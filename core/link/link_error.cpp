#include "core/link/link_error.h"

#include "core/link/udev_rule.h"

namespace voltarc {

const char* LinkErrorKindName(LinkErrorKind kind) {
  switch (kind) {
    case LinkErrorKind::NotFound: return "not found";
    case LinkErrorKind::PermissionDenied: return "permission denied";
    case LinkErrorKind::Busy: return "busy";
    case LinkErrorKind::Closed: return "closed";
    case LinkErrorKind::WriteFailed: return "write failed";
    case LinkErrorKind::ReadFailed: return "read failed";
    case LinkErrorKind::TimedOut: return "time-out";
    case LinkErrorKind::Protocol: return "protocol error";
  }
  return "?";
}

std::string LinkError::Message() const { return Message(TextLanguage{}); }

std::string LinkError::Message(TextLanguage /*language*/) const {
  switch (kind) {
    case LinkErrorKind::NotFound:
      return "no meter found";
    case LinkErrorKind::PermissionDenied:
      if (const auto rule = InstalledUdevRule())
        return "the meter at " + path + " cannot be opened: permission denied although " + rule->string() +
               " is installed; re-plug the meter (or run 'sudo udevadm trigger') from a session at the seat";
      return "the meter at " + path +
             " cannot be opened: permission denied; install packaging/99-voltarc.rules (see README)";
    case LinkErrorKind::Busy:
      return "the meter is busy with another write";
    case LinkErrorKind::Closed:
      return "There is no VOLTHOUND connected to a USB port.";
    default:
      break;
  }
  std::string m = path.empty() ? std::string("the meter") : "the meter at " + path;
  m += ": ";
  m += LinkErrorKindName(kind);
  if (!detail.empty()) m += " (" + detail + ")";
  return m;
}

}  // namespace voltarc
static_assert(voltarc::DomainError<voltarc::LinkError>);
