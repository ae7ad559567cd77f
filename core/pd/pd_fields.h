// Table-driven fields: one descriptor per field of a data object, VDO or extended data block
// (its bits, its key in the structured decode, its label in the tree and how its count
// reads), and the two readings of a table: JSON members and tree lines "Label:[ value ]".
// The layouts themselves are in pd_layouts.h.
#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "core/pd/pd_json.h"
#include "core/pd/pd_protocol.h"
#include "core/pd/pd_tree.h"

namespace voltarc::pd {

inline constexpr double kNoNumber = std::numeric_limits<double>::quiet_NaN();

// One value of a coded field: its name in the structured decode (null: reserved), its text in
// the tree, and for a quantity its value in SI units (NaN: no value, JSON null).
struct CodeName {
  const char* json = nullptr;
  const char* tree = nullptr;
  double number = kNoNumber;
};

enum class FieldKind : std::uint8_t {
  Flag,        // bool, shown 0 or 1
  FlagClear,   // bool that holds when the bit is clear ("0 = supported")
  Count,       // integer, with `unit`
  Hex,         // "0x" and as many digits as the field has nibbles
  Scaled,      // count x `milli` thousandths of the SI unit, shown with `decimals`
  Code,        // a name of `codes`; others are reserved
  CodeNumber,  // a quantity of `codes` (`number`); others are reserved
  Text,        // the bytes from `offset` to the end of the block, up to a zero byte
};

struct FieldDesc {
  const char* key = "";
  const char* label = "";
  FieldKind kind = FieldKind::Count;
  Field bits{0, 32};
  std::uint8_t offset = 0;  // byte where the little-endian value starts
  std::uint8_t bytes = 4;   // its size: 1, 2 or 4
  double milli = 1;         // Scaled
  std::int8_t decimals = 0; // Scaled; Count: width of the number, padded with spaces
  const char* unit = "";
  std::span<const CodeName> codes{};
  std::int64_t none = -1;   // the count that means "not given": JSON null, tree "N/A"

  // The same field read from `count` bytes at byte `at` of a data block.
  constexpr FieldDesc At(int at, int count) const {
    FieldDesc f = *this;
    f.offset = std::uint8_t(at);
    f.bytes = std::uint8_t(count);
    return f;
  }
  constexpr FieldDesc NoneAt(std::int64_t count) const {
    FieldDesc f = *this;
    f.none = count;
    return f;
  }
  constexpr FieldDesc Width(int w) const {
    FieldDesc f = *this;
    f.decimals = std::int8_t(w);
    return f;
  }
  constexpr FieldDesc Unit(const char* u) const {
    FieldDesc f = *this;
    f.unit = u;
    return f;
  }
};

constexpr FieldDesc FlagField(const char* key, const char* label, int bit) {
  return FieldDesc{key, label, FieldKind::Flag, Field{bit, 1}};
}
constexpr FieldDesc ClearFlagField(const char* key, const char* label, int bit) {
  return FieldDesc{key, label, FieldKind::FlagClear, Field{bit, 1}};
}
// The same for a one-bit field named in the protocol's tables.
constexpr FieldDesc FlagField(const char* key, const char* label, Field bit) {
  return FieldDesc{key, label, FieldKind::Flag, bit};
}
constexpr FieldDesc ClearFlagField(const char* key, const char* label, Field bit) {
  return FieldDesc{key, label, FieldKind::FlagClear, bit};
}
constexpr FieldDesc CountField(const char* key, const char* label, Field bits, const char* unit = "") {
  FieldDesc f{key, label, FieldKind::Count, bits};
  f.unit = unit;
  return f;
}
constexpr FieldDesc HexField(const char* key, const char* label, Field bits) {
  return FieldDesc{key, label, FieldKind::Hex, bits};
}
constexpr FieldDesc ScaledField(const char* key, const char* label, Field bits, double milli, int decimals,
                                const char* unit) {
  FieldDesc f{key, label, FieldKind::Scaled, bits};
  f.milli = milli;
  f.decimals = std::int8_t(decimals);
  f.unit = unit;
  return f;
}
// A field whose descriptor carries its scale and unit.
constexpr FieldDesc ScaledField(const char* key, const char* label, Field bits, int decimals) {
  return ScaledField(key, label, bits, bits.scale * 1000, decimals, bits.unit);
}
constexpr FieldDesc CodeField(const char* key, const char* label, Field bits, std::span<const CodeName> codes) {
  FieldDesc f{key, label, FieldKind::Code, bits};
  f.codes = codes;
  return f;
}
constexpr FieldDesc NumberField(const char* key, const char* label, Field bits, std::span<const CodeName> codes) {
  FieldDesc f{key, label, FieldKind::CodeNumber, bits};
  f.codes = codes;
  return f;
}
constexpr FieldDesc TextField(const char* key, const char* label, int offset) {
  FieldDesc f{key, label, FieldKind::Text, Field{0, 32}};
  f.offset = std::uint8_t(offset);
  f.bytes = 0;
  return f;
}

// A layout: the fields of one kind of object, its name in the structured decode and its
// title in the tree ("Objects:[ k ][ 0x... ] Type:[ title ]").
struct FieldTable {
  const char* name;
  const char* title;
  std::span<const FieldDesc> fields;
  const FieldDesc* Find(std::string_view key) const {
    for (const auto& f : fields)
      if (key == f.key) return &f;
    return nullptr;
  }
};

// A field as read from a block.
struct FieldValue {
  bool present = false;  // the block holds the field
  Json json;
  std::string text;      // as the tree shows it
  int decimals = -1;     // of a number shown rounded
  std::uint32_t count = 0;
};

// The 32-bit word `w` as the little-endian block it was on the wire.
std::array<std::uint8_t, 4> WordBytes(std::uint32_t w);

FieldValue ReadField(const FieldDesc& f, std::span<const std::uint8_t> block);
inline FieldValue ReadField(const FieldDesc& f, std::uint32_t word) {
  const auto b = WordBytes(word);
  return ReadField(f, b);
}

// The name of a code of `codes` in the structured decode and in the tree.
std::string CodeJson(std::span<const CodeName> codes, std::uint32_t code);
std::string CodeTree(std::span<const CodeName> codes, std::uint32_t code);

// Every field of `fields` present in `block`, as members of the object `json`.
void AddFieldsJson(std::span<const FieldDesc> fields, std::span<const std::uint8_t> block, Json& json);
void AddFieldsJson(const FieldTable& table, std::uint32_t word, Json& json);

// The line "Label:[ value ]" of one field, showing `path` + "/" + key; nothing when the block
// does not hold it.
void AddFieldLine(const FieldDesc& f, std::span<const std::uint8_t> block, TreeItem& item, const std::string& path);
// Lines for every field of `fields` (in table order), or for the named keys in the order given.
void AddFieldLines(std::span<const FieldDesc> fields, std::span<const std::uint8_t> block, TreeItem& item,
                   const std::string& path);
void AddFieldLines(const FieldTable& table, std::uint32_t word, TreeItem& item, const std::string& path);
void AddFieldLines(const FieldTable& table, std::uint32_t word, std::initializer_list<const char*> keys, TreeItem& item,
                   const std::string& path);

// Tree line helpers: a child line, optionally showing values of the structured decode.
TreeItem& AddLine(TreeItem& parent, Text text);
TreeItem& AddLine(TreeItem& parent, std::string text);  // shown as it is
void Shows(TreeItem& item, std::string path, Json value, int decimals = -1);
// A value shown by a field's reading.
void Shows(TreeItem& item, const std::string& path, const FieldValue& v);

// Values in SI units from counts of thousandths (so 100 x 50 mV reads 5, not 5.000000001).
double Milli(std::uint32_t count, double milliPerCount);

}  // namespace voltarc::pd
