// One error type for the link, carried by Result<T> from the transport up to the
// messages a user reads.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <variant>

namespace voltarc {

enum class LinkErrorKind {
  NotFound,          // no meter on the bus
  PermissionDenied,  // the meter is there but may not be opened (hidraw rights)
  Busy,              // a write is still outstanding
  Closed,            // no meter open
  WriteFailed,       // the system refused or failed the write
  TimedOut,          // no answer in time
  Protocol,          // the meter answered something that makes no sense
};

const char* LinkErrorKindName(LinkErrorKind kind);

struct LinkError {
  LinkErrorKind kind = LinkErrorKind::Closed;
  std::string path;    // device path, where one is known
  std::string detail;  // the system's reason, in English, where one is known

  // One line in English, e.g. "the meter at /dev/hidraw3 cannot be opened: permission
  // denied; install packaging/99-voltarc.rules (see README)".
  std::string Message() const;
};

// A value or a LinkError. Small on purpose: ok(), value(), error().
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}  // NOLINT: implicit by design
  Result(LinkError error) : v_(std::move(error)) {}  // NOLINT
  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  const T& value() const { return std::get<0>(v_); }
  T& value() { return std::get<0>(v_); }
  const LinkError& error() const { return std::get<1>(v_); }
  T value_or(T fallback) const { return ok() ? value() : fallback; }

 private:
  std::variant<T, LinkError> v_;
};

struct Done {};  // the value of a Result that carries nothing else
using Status = Result<Done>;

inline LinkError MakeLinkError(LinkErrorKind kind, std::string path = {}, std::string detail = {}) {
  return LinkError{kind, std::move(path), std::move(detail)};
}

}  // namespace voltarc
