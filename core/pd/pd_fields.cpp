/*
 * Reads fields described by tables out of little-endian byte blocks, giving each one a JSON value
 * and a text for the tree. ReadField does the core work: it builds the value from the block,
 * extracts the field's bits, checks for the "not given" count and then formats by kind.
 * AddFieldsJson and AddFieldLines loop over a table and skip fields the block does not hold. Their
 * word overloads first split a 32-bit word into its four wire bytes. Each tree line records the
 * path of its JSON member through Shows.
 */
#include "core/pd/pd_fields.h"
#include "core/base/number_format.h"

#include <algorithm>
#include <cmath>

#include "core/pd/pd_text.h"

namespace voltarc::pd {

// Rounding the product to whole thousandths before dividing drops float noise: 100 counts x 50
// gives 5000, which reads as 5.
double Milli(std::uint32_t count, double milliPerCount) { return std::round(count * milliPerCount) / 1000.0; }

std::array<std::uint8_t, 4> WordBytes(std::uint32_t w) {
  return {std::uint8_t(w), std::uint8_t(w >> 8), std::uint8_t(w >> 16), std::uint8_t(w >> 24)};
}

namespace {

std::string ReservedText(std::uint32_t code) { return "Reserved (" + Dec(code) + ")"; }

// A code counts as known only if it indexes the table and its entry has a JSON name. Codes past
// the end and gaps in the table read as reserved.
const CodeName* Known(std::span<const CodeName> codes, std::uint32_t code) {
  if (code >= codes.size() || !codes[code].json) return nullptr;
  return &codes[code];
}

// Pads on the left with spaces and never cuts a longer number: 7 at width 3 reads "  7".
std::string Spaced(long long v, int width) {
  std::string s = Dec(v);
  if (int(s.size()) < width) s.insert(0, std::size_t(width) - s.size(), ' ');
  return s;
}

// Printable ASCII of a zero-terminated text; anything else reads as '?'.
std::string AsciiText(std::span<const std::uint8_t> bytes) {
  std::string s;
  for (std::uint8_t c : bytes) {
    if (c == 0) break;
    s.push_back(c >= 0x20 && c < 0x7F ? char(c) : '?');
  }
  return s;
}

}  // namespace

std::string CodeJson(std::span<const CodeName> codes, std::uint32_t code) {
  const CodeName* c = Known(codes, code);
  return c ? std::string(c->json) : std::string("reserved");
}

std::string CodeTree(std::span<const CodeName> codes, std::uint32_t code) {
  const CodeName* c = Known(codes, code);
  return c ? std::string(c->tree) : ReservedText(code);
}

FieldValue ReadField(const FieldDesc& f, std::span<const std::uint8_t> block) {
  FieldValue v;
  if (f.kind == FieldKind::Text) {
    // An offset equal to the block size still counts as present and gives an empty text.
    if (f.offset > block.size()) return v;
    v.present = true;
    v.text = AsciiText(block.subspan(f.offset));
    v.json = v.text;
    return v;
  }
  // A field that runs past the block's end is absent, so callers add neither a member nor a line
  // for it.
  if (std::size_t(f.offset) + f.bytes > block.size()) return v;
  std::uint32_t word = 0;
  // The byte at `offset` is the least significant, so bytes 0x34 0x12 read as 0x1234.
  for (int i = f.bytes - 1; i >= 0; --i) word = word << 8 | block[std::size_t(f.offset + i)];
  const std::uint32_t count = f.bits.Of(word);
  v.present = true;
  v.count = count;
  // A negative `none` turns this check off.
  if (f.none >= 0 && std::int64_t(count) == f.none) {
    v.json = nullptr;
    v.text = "N/A";
    return v;
  }
  switch (f.kind) {
    case FieldKind::Flag:
    case FieldKind::FlagClear: {
      // FlagClear inverts the reading, so a clear bit reads as on.
      const bool on = (count != 0) == (f.kind == FieldKind::Flag);
      v.json = on;
      v.text = on ? "1" : "0";
      break;
    }
    case FieldKind::Count:
      v.json = count;
      v.text = Spaced(count, f.decimals) + f.unit;
      break;
    case FieldKind::Hex:
      // The nibble count rounds up: a 5-bit field shows two hex digits.
      v.json = Hex0x(count, (std::min(f.bits.bits, 32) + 3) / 4);
      v.text = v.json.string();
      break;
    case FieldKind::Scaled: {
      const double x = Milli(count, f.milli);
      v.json = x;
      v.text = FormatFixed(x, f.decimals) + f.unit;
      v.decimals = f.decimals;
      break;
    }
    case FieldKind::Code:
      v.json = CodeJson(f.codes, count);
      v.text = CodeTree(f.codes, count);
      break;
    case FieldKind::CodeNumber: {
      const CodeName* c = Known(f.codes, count);
      // The JSON value is null when the code is unknown or its number is NaN.
      v.json = c && !std::isnan(c->number) ? Json(c->number) : Json();
      v.text = c ? std::string(c->tree) : ReservedText(count);
      break;
    }
    case FieldKind::Text:
      break;
  }
  return v;
}

void AddFieldsJson(std::span<const FieldDesc> fields, std::span<const std::uint8_t> block, Json& json) {
  for (const auto& f : fields) {
    FieldValue v = ReadField(f, block);
    if (v.present) json.Set(f.key, std::move(v.json));
  }
}

void AddFieldsJson(const FieldTable& table, std::uint32_t word, Json& json) {
  const auto b = WordBytes(word);
  AddFieldsJson(table.fields, b, json);
}

TreeItem& AddLine(TreeItem& parent, Text text) {
  parent.children.push_back(TreeItem{std::move(text), false, {}, {}});
  return parent.children.back();
}

TreeItem& AddLine(TreeItem& parent, std::string text) { return AddLine(parent, Text::Verbatim(std::move(text))); }

void Shows(TreeItem& item, std::string path, Json value, int decimals) {
  item.shows.push_back(ShownValue{std::move(path), std::move(value), decimals});
}

void Shows(TreeItem& item, const std::string& path, const FieldValue& v) {
  if (v.present) Shows(item, path, v.json, v.decimals);
}

void AddFieldLine(const FieldDesc& f, std::span<const std::uint8_t> block, TreeItem& item, const std::string& path) {
  const FieldValue v = ReadField(f, block);
  if (!v.present) return;
  TreeItem& line = AddLine(item, std::string(f.label) + ":[ " + v.text + " ]");
  Shows(line, path + "/" + f.key, v);
}

void AddFieldLines(std::span<const FieldDesc> fields, std::span<const std::uint8_t> block, TreeItem& item,
                   const std::string& path) {
  for (const auto& f : fields) AddFieldLine(f, block, item, path);
}

void AddFieldLines(const FieldTable& table, std::uint32_t word, TreeItem& item, const std::string& path) {
  const auto b = WordBytes(word);
  AddFieldLines(table.fields, b, item, path);
}

void AddFieldLines(const FieldTable& table, std::uint32_t word, std::initializer_list<const char*> keys, TreeItem& item,
                   const std::string& path) {
  const auto b = WordBytes(word);
  // Keys the table lacks are skipped. Lines follow the order of `keys`, not the table's order.
  for (const char* k : keys)
    if (const FieldDesc* f = table.Find(k)) AddFieldLine(*f, b, item, path);
}

}  // namespace voltarc::pd
