/*
 * Turns a LinkError into text for users and logs: LinkErrorKindName gives a fixed English word per
 * kind, Describe builds a Text for the kind, and both Message overloads render that Text, the
 * argument-less one in English.
 */
#include "core/link/link_error.h"

#include "core/link/udev_rule.h"
#include "core/text/catalogue.h"

namespace voltarc {

namespace {

// A meter that is there but may not be opened (hidraw rights): %1 its device path, %2 the
// installed udev rule.
constexpr TextSource kMsgOpenDeniedRuleInstalled =
    VOLTARC_TEXT("MeterLink",
                 "无法打开 %1 上的仪表: 没有权限, 虽然已安装 %2; 请重新插拔仪表 (或运行 "
                 "'sudo udevadm trigger')");
// Used when InstalledUdevRule finds no rule; only the device path fills %1.
constexpr TextSource kMsgOpenDenied =
    VOLTARC_TEXT("MeterLink", "无法打开 %1 上的仪表: 没有权限; 请安装 packaging/99-voltarc.rules (见 README)");

}  // namespace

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
  // Reached only if kind holds a value outside the enumerators; leaving out a default lets
  // compilers warn when a kind gains no case.
  return "?";
}

std::string LinkError::Message() const { return Message(TextLanguage::English); }

std::string LinkError::Message(TextLanguage language) const { return Render(Describe(), language); }

Text LinkError::Describe() const {
  switch (kind) {
    case LinkErrorKind::NotFound:
      return Text::Verbatim("no meter found");
    case LinkErrorKind::PermissionDenied:
      // With a rule found, its path fills %2, so the message can say where it is.
      if (const auto rule = InstalledUdevRule()) return Text(kMsgOpenDeniedRuleInstalled).Arg(path).Arg(rule->string());
      return Text(kMsgOpenDenied).Arg(path);
    case LinkErrorKind::Busy:
      return Text::Verbatim("the meter is busy with another write");
    case LinkErrorKind::Closed:
      return Text::Verbatim("There is no VOLTHOUND connected to a USB port.");
    default:
      break;
  }
  // For example TimedOut with path "/dev/hidraw3" and detail "EIO" gives "the meter at
  // /dev/hidraw3: time-out (EIO)"; with no path it starts "the meter: ".
  std::string m = path.empty() ? std::string("the meter") : "the meter at " + path;
  m += ": ";
  m += LinkErrorKindName(kind);
  if (!detail.empty()) m += " (" + detail + ")";
  return Text::Verbatim(std::move(m));
}

}  // namespace voltarc
// Compilation stops here if LinkError no longer meets DomainError.
static_assert(voltarc::DomainError<voltarc::LinkError>);
