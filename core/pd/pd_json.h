// A small JSON value for the structured decode: objects keep their keys in insertion order,
// numbers are written locale-independently in their shortest round-trip form.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace voltarc::pd {

class Json {
 public:
  using Array = std::vector<Json>;
  using Object = std::vector<std::pair<std::string, Json>>;

  Json() : v_(nullptr) {}
  Json(std::nullptr_t) : v_(nullptr) {}
  Json(bool b) : v_(b) {}
  Json(int i) : v_(std::int64_t(i)) {}
  Json(unsigned i) : v_(std::int64_t(i)) {}
  Json(long i) : v_(std::int64_t(i)) {}
  Json(long long i) : v_(std::int64_t(i)) {}
  Json(unsigned long i) : v_(std::int64_t(i)) {}
  Json(unsigned long long i) : v_(std::int64_t(i)) {}
  Json(double d) : v_(d) {}
  Json(const char* s) : v_(std::string(s)) {}
  Json(std::string s) : v_(std::move(s)) {}
  Json(Array a) : v_(std::move(a)) {}
  Json(Object o) : v_(std::move(o)) {}
  static Json MakeObject() { return Json(Object{}); }
  static Json MakeArray() { return Json(Array{}); }

  // Object: appends a member (keys are not checked for repeats).
  Json& Set(std::string key, Json value);
  // Array: appends an element.
  Json& Push(Json value);
  // Object member or nullptr.
  const Json* Find(const std::string& key) const;

  // Parses one JSON text (RFC 8259; surrounding white space allowed); nothing when it is
  // not one, or nests deeper than kMaxParseDepth.
  static std::optional<Json> Parse(std::string_view text);
  static constexpr int kMaxParseDepth = 64;

  bool isNull() const { return std::holds_alternative<std::nullptr_t>(v_); }
  bool isBool() const { return std::holds_alternative<bool>(v_); }
  bool boolean() const { return std::get<bool>(v_); }
  bool isObject() const { return std::holds_alternative<Object>(v_); }
  bool isArray() const { return std::holds_alternative<Array>(v_); }
  bool isString() const { return std::holds_alternative<std::string>(v_); }
  bool isNumber() const { return std::holds_alternative<double>(v_) || std::holds_alternative<std::int64_t>(v_); }
  double number() const;
  const std::string& string() const { return std::get<std::string>(v_); }
  const Array& array() const { return std::get<Array>(v_); }
  const Object& object() const { return std::get<Object>(v_); }

  std::string Dump() const;
  // Scalar as short text (for tree lines).
  std::string ScalarText() const;

 private:
  void DumpTo(std::string& out) const;
  std::variant<std::nullptr_t, bool, std::int64_t, double, std::string, Array, Object> v_;
};

// JSON string literal with escapes.
std::string JsonQuote(const std::string& s);

}  // namespace voltarc::pd
