// The error family of the program: every operation that can fail returns a Result<T, E>,
// a value or the error of its domain. Each domain has one error type (LinkError,
// FileError, FirmwareFileError, HttpError, SettingsFieldError, ...) and every
// such type can say what went wrong in the user's language:
//
//   std::string Message(TextLanguage language) const;
//
// Each type renders its message in that one function, so the way texts are translated
// can change in one place per domain.
#pragma once
#include <concepts>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace voltarc {

enum class TextLanguage;  // core/text/text.h

template <class E>
concept DomainError = std::copy_constructible<E> && requires(const E& e, TextLanguage language) {
  { e.Message(language) } -> std::convertible_to<std::string>;
};

struct Done {};  // the value of a Result that carries nothing else

// A value or an error. Small on purpose: ok(), value(), error(), value_or().
template <class T, class E>
class [[nodiscard]] Result {
  static_assert(!std::is_same_v<std::remove_cv_t<T>, std::remove_cv_t<E>>, "a value and its error need two types");

 public:
  using value_type = T;
  using error_type = E;

  Result() requires std::same_as<T, Done> : v_(std::in_place_index<0>) {}
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  Result(E error) : v_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  const T& value() const& { return std::get<0>(v_); }
  T& value() & { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  const E& error() const& { return std::get<1>(v_); }
  E& error() & { return std::get<1>(v_); }
  T value_or(T fallback) const { return ok() ? value() : std::move(fallback); }

 private:
  std::variant<T, E> v_;
};

// A Result that carries nothing but success or its error.
template <class E>
using Status = Result<Done, E>;

}  // namespace voltarc
