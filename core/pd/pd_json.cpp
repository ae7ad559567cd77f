/*
 * Implements the ordered JSON value declared in pd_json.h: Set and Push build it, Find looks
 * members up, Dump writes it and a recursive-descent Parser reads it. Dump and ScalarText both
 * append into one string through DumpTo. DumpTo recurses into arrays and objects and quotes every
 * string with JsonQuote. Parse builds a Parser over the text and calls Document once. Value
 * dispatches on the first non-space character and fills containers through the same Set and Push a
 * caller would use, so parsed objects keep their keys in text order, repeats included.
 */
#include "core/pd/pd_json.h"

#include <charconv>
#include <cmath>

#include "core/base/number_format.h"

namespace voltarc::pd {

Json& Json::Set(std::string key, Json value) {
  // std::get throws std::bad_variant_access unless this value is an object, so start from
  // MakeObject. A repeated key is appended again, and Find only ever returns the first one.
  std::get<Object>(v_).emplace_back(std::move(key), std::move(value));
  return *this;
}

Json& Json::Push(Json value) {
  std::get<Array>(v_).push_back(std::move(value));
  return *this;
}

// A linear scan in insertion order. A value that is not an object gives nullptr instead of
// throwing, so lookups can be chained without a type check.
const Json* Json::Find(const std::string& key) const {
  if (!isObject()) return nullptr;
  for (const auto& [k, v] : object())
    if (k == key) return &v;
  return nullptr;
}

double Json::number() const {
  // Integers widen to double, which is exact only up to 2^53 in magnitude. Any value that is not a
  // number throws from std::get.
  if (auto* i = std::get_if<std::int64_t>(&v_)) return double(*i);
  return std::get<double>(v_);
}

std::string JsonQuote(const std::string& s) {
  std::string o = "\"";
  // Reading as unsigned char keeps bytes of 0x80 and up positive, so the < 0x20 test never catches
  // them.
  for (unsigned char c : s) {
    switch (c) {
      case '"': o += "\\\""; break;
      case '\\': o += "\\\\"; break;
      case '\n': o += "\\n"; break;
      case '\r': o += "\\r"; break;
      case '\t': o += "\\t"; break;
      default:
        if (c < 0x20) {
          static const char* hex = "0123456789abcdef";
          o += "\\u00";
          o += hex[c >> 4];
          o += hex[c & 15];
        } else {
          o += char(c);
        }
    }
  }
  return o + "\"";
}

std::string Json::ScalarText() const {
  // Strings come back without quotes or escapes. Other kinds give their JSON text, such as true,
  // 42 or [1,2].
  if (isString()) return string();
  std::string s;
  DumpTo(s);
  return s;
}

std::string Json::Dump() const {
  std::string s;
  DumpTo(s);
  return s;
}

void Json::DumpTo(std::string& out) const {
  if (std::holds_alternative<std::nullptr_t>(v_)) {
    out += "null";
  } else if (auto* b = std::get_if<bool>(&v_)) {
    out += *b ? "true" : "false";
  } else if (auto* i = std::get_if<std::int64_t>(&v_)) {
    char buf[32];
    // 32 bytes holds any int64 (at most 19 digits and a sign), so to_chars cannot run out of room.
    auto r = std::to_chars(buf, buf + sizeof buf, *i);
    out.append(buf, r.ptr);
  } else if (auto* d = std::get_if<double>(&v_)) {
    // JSON has no NaN or infinity, so writing them as null keeps the output parseable.
    if (!std::isfinite(*d)) {
      out += "null";
    } else {
      out += FormatShortest(*d);
    }
  } else if (auto* s = std::get_if<std::string>(&v_)) {
    out += JsonQuote(*s);
  } else if (auto* a = std::get_if<Array>(&v_)) {
    out += '[';
    for (std::size_t k = 0; k < a->size(); ++k) {
      if (k) out += ',';
      (*a)[k].DumpTo(out);
    }
    out += ']';
  } else {
    const auto& o = std::get<Object>(v_);
    out += '{';
    for (std::size_t k = 0; k < o.size(); ++k) {
      if (k) out += ',';
      out += JsonQuote(o[k].first);
      out += ':';
      o[k].second.DumpTo(out);
    }
    out += '}';
  }
}

namespace {

// Recursive descent over the text; `depth` bounds the nesting.
class Parser {
 public:
  explicit Parser(std::string_view t) : t_(t) {}
  std::optional<Json> Document() {
    auto v = Value(0);
    Space();
    // Text left over after the value rejects the whole input, so "1 2" yields nothing.
    if (!v || p_ != t_.size()) return std::nullopt;
    return v;
  }

 private:
  void Space() {
    while (p_ < t_.size() && (t_[p_] == ' ' || t_[p_] == '\t' || t_[p_] == '\n' || t_[p_] == '\r')) ++p_;
  }
  bool Take(char c) {
    Space();
    if (p_ < t_.size() && t_[p_] == c) {
      ++p_;
      return true;
    }
    return false;
  }
  // Matches at the cursor without skipping space or checking the next character. "truex" matches
  // true, then fails on the leftover x.
  bool Word(std::string_view w) {
    if (t_.substr(p_, w.size()) != w) return false;
    p_ += w.size();
    return true;
  }
  std::optional<Json> Value(int depth) {
    // The top value is at depth 0 and each container adds one. A value inside more than
    // kMaxParseDepth containers is rejected, which bounds the recursion.
    if (depth > Json::kMaxParseDepth) return std::nullopt;
    Space();
    if (p_ >= t_.size()) return std::nullopt;
    const char c = t_[p_];
    if (c == '{') {
      ++p_;
      Json o = Json::MakeObject();
      if (Take('}')) return o;
      do {
        Space();
        auto key = String();
        if (!key || !Take(':')) return std::nullopt;
        auto v = Value(depth + 1);
        if (!v) return std::nullopt;
        o.Set(std::move(*key), std::move(*v));
      } while (Take(','));
      if (!Take('}')) return std::nullopt;
      return o;
    }
    if (c == '[') {
      ++p_;
      Json a = Json::MakeArray();
      if (Take(']')) return a;
      do {
        auto v = Value(depth + 1);
        if (!v) return std::nullopt;
        a.Push(std::move(*v));
      } while (Take(','));
      if (!Take(']')) return std::nullopt;
      return a;
    }
    if (c == '"') {
      auto s = String();
      if (!s) return std::nullopt;
      return Json(std::move(*s));
    }
    if (Word("true")) return Json(true);
    if (Word("false")) return Json(false);
    if (Word("null")) return Json(nullptr);
    return Number();
  }
  std::optional<Json> Number() {
    const std::size_t start = p_;
    if (p_ < t_.size() && t_[p_] == '-') ++p_;
    const std::size_t digits = p_;
    while (p_ < t_.size() && t_[p_] >= '0' && t_[p_] <= '9') ++p_;
    // At least one digit is needed, and a leading zero may not be followed by more digits: "0" and
    // "-0" pass, while "01" and "-" fail. The p_ == digits test runs first, so t_[digits] is never
    // read past the end.
    if (p_ == digits || (t_[digits] == '0' && p_ - digits > 1)) return std::nullopt;
    bool integral = true;
    if (p_ < t_.size() && t_[p_] == '.') {
      integral = false;
      const std::size_t f = ++p_;
      while (p_ < t_.size() && t_[p_] >= '0' && t_[p_] <= '9') ++p_;
      // A dot needs a digit after it, so "1." fails; likewise "1e" fails at the exponent check.
      if (p_ == f) return std::nullopt;
    }
    if (p_ < t_.size() && (t_[p_] == 'e' || t_[p_] == 'E')) {
      integral = false;
      ++p_;
      if (p_ < t_.size() && (t_[p_] == '+' || t_[p_] == '-')) ++p_;
      const std::size_t e = p_;
      while (p_ < t_.size() && t_[p_] >= '0' && t_[p_] <= '9') ++p_;
      if (p_ == e) return std::nullopt;
    }
    const char* b = t_.data() + start;
    const char* e = t_.data() + p_;
    // Text with no fraction or exponent is tried as an integer first. A value too large for long
    // long, such as 9223372036854775808, falls through to double. "-0" is stored as integer 0.
    if (integral) {
      long long i = 0;
      if (auto r = std::from_chars(b, e, i); r.ec == std::errc() && r.ptr == e) return Json(i);
    }
    double d = 0;
    // from_chars reports text such as 1e999 as out of range, and that text is rejected rather than
    // stored as infinity.
    if (auto r = std::from_chars(b, e, d); r.ec != std::errc() || r.ptr != e || !std::isfinite(d)) return std::nullopt;
    return Json(d);
  }
  // Writes one to four UTF-8 bytes by range. U+00E9 becomes 0xC3 0xA9.
  static void Utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
      out += char(cp);
    } else if (cp < 0x800) {
      out += char(0xC0 | cp >> 6);
      out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += char(0xE0 | cp >> 12);
      out += char(0x80 | (cp >> 6 & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    } else {
      out += char(0xF0 | cp >> 18);
      out += char(0x80 | (cp >> 12 & 0x3F));
      out += char(0x80 | (cp >> 6 & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    }
  }
  // Needs exactly four hex digits, in either case. Fewer digits, or any other character, fail
  // because the parse must end four characters on.
  std::optional<std::uint32_t> Hex4() {
    if (p_ + 4 > t_.size()) return std::nullopt;
    std::uint32_t v = 0;
    auto r = std::from_chars(t_.data() + p_, t_.data() + p_ + 4, v, 16);
    if (r.ec != std::errc() || r.ptr != t_.data() + p_ + 4) return std::nullopt;
    p_ += 4;
    return v;
  }
  // Expects the cursor on the opening quote and leaves it just past the closing quote.
  std::optional<std::string> String() {
    if (p_ >= t_.size() || t_[p_] != '"') return std::nullopt;
    ++p_;
    std::string s;
    while (p_ < t_.size()) {
      const char c = t_[p_++];
      if (c == '"') return s;
      // JSON forbids raw control characters inside strings. Bytes from 0x80 up are copied
      // unchecked.
      if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
      if (c != '\\') {
        s += c;
        continue;
      }
      if (p_ >= t_.size()) return std::nullopt;
      const char e = t_[p_++];
      switch (e) {
        case '"': s += '"'; break;
        case '\\': s += '\\'; break;
        case '/': s += '/'; break;
        case 'b': s += '\b'; break;
        case 'f': s += '\f'; break;
        case 'n': s += '\n'; break;
        case 'r': s += '\r'; break;
        case 't': s += '\t'; break;
        case 'u': {
          auto cp = Hex4();
          if (!cp) return std::nullopt;
          if (*cp >= 0xD800 && *cp < 0xDC00) {
            if (!Word("\\u")) return std::nullopt;
            auto low = Hex4();
            if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
            *cp = 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00);
          } else if (*cp >= 0xDC00 && *cp <= 0xDFFF) {
            return std::nullopt;
          }
          Utf8(s, *cp);
          break;
        }
        default: return std::nullopt;
      }
    }
    return std::nullopt;
  }

  // The view and the cursor are the whole parse state. Any failure abandons the parse, so a
  // half-advanced p_ is never reused.
  std::string_view t_;
  std::size_t p_ = 0;
};

}  // namespace

std::optional<Json> Json::Parse(std::string_view text) { return Parser(text).Document(); }

}  // namespace voltarc::pd
