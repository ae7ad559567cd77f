/*
 * Converts the meter's settings record, group entries and offline samples to and from their byte
 * layouts, and turns the record into the dialog's slider positions, check states, list choices and
 * labels. Sliders, checks and lists are each mapped onto record offsets or flag bits by a switch,
 * so reading and writing one control use the same offset. Slider moves are clamped to the rule
 * table, and the start and stop currents are kept apart. Named fields parse text into the same
 * setters the dialog uses and format values back in the units they accept.
 */
#include "core/maint/meter_settings_record.h"
#include "core/base/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace voltarc::maint {

namespace {

// Each slider's minimum and maximum position; MoveSlider clamps to them and SetSettingsField
// refuses values outside them.
constexpr SliderRule kSliderRules[] = {
    {SettingsSlider::Interval, 1, 20, 1},      {SettingsSlider::StartCurrent, 1, 100, 10},
    {SettingsSlider::StopCurrent, 0, 99, 10},  {SettingsSlider::StopTime, 0, 60, 6},
    {SettingsSlider::Brightness, 0, 100, 10},
};

// The English items are the meter's own names, shown as written (no context).
constexpr TextSource kRefreshItems[] = {{nullptr, "Low"}, {nullptr, "Medium"}, {nullptr, "High"}, {nullptr, "Extreme"}};
// The size of each item table sets the range of its list, both for SetListSelection's clamp and
// for the index a named field accepts.
constexpr TextSource kCurveRefreshItems[] = {{nullptr, "1FPS"}, {nullptr, "10FPS"}, {nullptr, "50FPS"}, {nullptr, "100FPS"}};
constexpr TextSource kWaveItems[] = {
    VOLTARC_TEXT("MeterSettingsDialog", "只显示电压"), VOLTARC_TEXT("MeterSettingsDialog", "只显示电流"),
    VOLTARC_TEXT("MeterSettingsDialog", "电压+电流"), VOLTARC_TEXT("MeterSettingsDialog", "降低滚动频率")};
constexpr TextSource kSleepItems[] = {{nullptr, "1Minute"},  {nullptr, "2Minute"},  {nullptr, "5Minute"},
                                      {nullptr, "10Minute"}, {nullptr, "15Minute"}, {nullptr, "30Minute"},
                                      {nullptr, "1hour"},    {nullptr, "Never"}};

// The order here is the index order of SettingsDisplay::checks.
constexpr std::array<SettingsCheck, 6> kChecks{SettingsCheck::AutoStart, SettingsCheck::AutoStop,
                                               SettingsCheck::TimedStop, SettingsCheck::Merge,
                                               SettingsCheck::EMarker,   SettingsCheck::Saver};
// The order here is the index order of SettingsDisplay::lists.
constexpr std::array<SettingsList, 4> kLists{SettingsList::Refresh, SettingsList::CurveRefresh, SettingsList::Wave,
                                             SettingsList::Sleep};

std::string TotalText(double milli, const char* big, const char* small) {
  if (milli > 9999) return FormatFixed(milli / 1000, 4) + " " + big;
  if (milli > 999) return FormatFixed(milli, 3) + " " + small;
  return FormatFixed(milli, 4) + " " + small;
}

}  // namespace

// Record byte 0 is reply byte kRecFirst; exactly kRecSize bytes are taken.
SettingsRecord DecodeSettingsRecord(const ReplyView& reply) {
  SettingsRecord r;
  const auto b = reply.Bytes(kRecFirst, kRecSize);
  std::copy(b.begin(), b.end(), r.bytes.begin());
  return r;
}

// Each span copies one run of record bytes to its place in the block data. Bytes that no span
// covers stay zero.
std::array<std::uint8_t, proto::kConfigBlockDataSize> EncodeSettingsWrite(const SettingsRecord& r) {
  std::array<std::uint8_t, proto::kConfigBlockDataSize> d{};
  for (const auto& s : layout::kSettingsWriteSpans)
    std::copy_n(r.bytes.begin() + (s.recordOffset - kRecFirst), s.length,
                d.begin() + (s.writeOffset - layout::kBlockDataOffset));
  return d;
}

// A buffer shorter than the block data yields a default record. Only the spans marked readBack are
// copied back.
SettingsRecord DecodeSettingsWrite(std::span<const std::uint8_t> data58) {
  SettingsRecord r;
  if (data58.size() < std::size_t(proto::kConfigBlockDataSize)) return r;
  // The spans the meter reads back cover every record byte once.
  for (const auto& s : layout::kSettingsWriteSpans) {
    if (!s.readBack) continue;
    std::copy_n(data58.begin() + (s.writeOffset - layout::kBlockDataOffset), s.length,
                r.bytes.begin() + (s.recordOffset - kRecFirst));
  }
  return r;
}

// A span shorter than one entry yields a default entry; each raw field is cast to the width of its
// member.
GroupEntry DecodeGroupEntry(std::span<const std::uint8_t> b) {
  GroupEntry e;
  if (b.size() < std::size_t(kGroupEntrySize)) return e;
  const auto& L = layout::kGroupEntry;
  e.capacityMah = std::uint32_t(layout::Raw(b, L.capacityMah));
  e.energyMwh = std::uint32_t(layout::Raw(b, L.energyMwh));
  e.duration = std::uint32_t(layout::Raw(b, L.duration));
  e.records = std::uint16_t(layout::Raw(b, L.records));
  e.unused = std::uint16_t(layout::Raw(b, L.further));
  e.capacityRest = std::int32_t(layout::Raw(b, L.capacityRest));
  e.energyRest = std::int32_t(layout::Raw(b, L.energyRest));
  return e;
}

// Mirrors DecodeGroupEntry field by field, so an entry survives a decode of its own encoding; the
// stored further field comes from unused.
std::array<std::uint8_t, kGroupEntrySize> EncodeGroupEntry(const GroupEntry& e) {
  std::array<std::uint8_t, kGroupEntrySize> b{};
  const std::span<std::uint8_t> s(b);
  const auto& L = layout::kGroupEntry;
  layout::PutRaw(s, L.capacityMah, e.capacityMah);
  layout::PutRaw(s, L.energyMwh, e.energyMwh);
  layout::PutRaw(s, L.duration, e.duration);
  layout::PutRaw(s, L.records, e.records);
  layout::PutRaw(s, L.further, e.unused);
  layout::PutRaw(s, L.capacityRest, e.capacityRest);
  layout::PutRaw(s, L.energyRest, e.energyRest);
  return b;
}

// The packed value goes through the same PutU32 and U32 byte order as EncodeOfflineRecord, so the
// two functions mirror each other.
OfflineRecord DecodeOfflineRecord(std::uint32_t v) {
  std::array<std::uint8_t, 4> b{};
  proto::PutU32(b.data(), v);
  return {std::int16_t(layout::Raw(b, layout::kRecordPacket.voltage)),
          std::int16_t(layout::Raw(b, layout::kRecordPacket.current))};
}

std::uint32_t EncodeOfflineRecord(OfflineRecord r) {
  std::array<std::uint8_t, 4> b{};
  layout::PutRaw(b, layout::kRecordPacket.voltage, r.millivolts);
  layout::PutRaw(b, layout::kRecordPacket.current, r.milliamps);
  return proto::U32(b.data());
}

// Each group block holds two groups: the first block starts at group 0, the next at 2, the next at
// 4. An index outside the block range also gives 0, so callers must check it with GroupsInBlock.
int FirstGroupOfBlock(int index) {
  return index >= kGroupBlockFirst && index <= kGroupBlockLast ? (index - kGroupBlockFirst) * 2 : 0;
}
// The last block may be only partly used; with kGroupCount 5, the third block starts at group 4
// and holds min(2, 1) = 1 group.
int GroupsInBlock(int index) {
  if (index < kGroupBlockFirst || index > kGroupBlockLast) return 0;
  return std::min(2, kGroupCount - FirstGroupOfBlock(index));
}

// Byte 0 is the live index, byte 1 the group and bytes 2 and 3 the packet number; any further
// bytes stay zero.
std::array<std::uint8_t, kPacketRequestSize> RecordPacketRequest(int group, std::uint16_t packet) {
  std::array<std::uint8_t, kPacketRequestSize> p{};
  p[0] = std::uint8_t(proto::LiveIndex::RecordPacket);
  p[1] = std::uint8_t(group);
  proto::PutU16(&p[2], packet);
  return p;
}

// The interval is kept in tenths of a second: 36 gives "3.6Sec".
std::string IntervalLabel(int interval) { return FormatFixed(interval / 10.0, 1) + "Sec"; }

// Hours per interval unit are 0.072, or 0.36 when merged; interval 36 gives 2.592, shown as "2.6",
// or 12.96, shown as "13.0", when merged.
Text MaxRecordLabel(int interval, bool merged) {
  return Text(VOLTARC_TEXT("MeterSettingsDialog", "最大可记录%1小时")).Arg(FormatFixed(interval * (merged ? 0.36 : 0.072), 1));
}

std::string CurrentLabel(int milliamps) { return std::to_string(milliamps) + "mA"; }

// A stop-time step is ten minutes: 13 gives (13/6)%60 = 2 and 130%60 = 10, so "02:10".
std::string StopTimeLabel(int stopTime) {
  char b[32];
  std::snprintf(b, sizeof b, "%02d:%02d", (stopTime / 6) % 60, (stopTime * 10) % 60);
  return b;
}

// Padded to three digits, so 80 gives " 80%".
std::string BrightnessLabel(int percent) {
  char b[16];
  std::snprintf(b, sizeof b, "%3d%%", percent);
  return b;
}

std::string GroupCapacityText(double mah) { return TotalText(mah, "Ah", "mAh"); }
std::string GroupEnergyText(double mwh) { return TotalText(mwh, "Wh", "mWh"); }

// The duration is in tenths of a second: 45000 gives 1 hour, 75%60 = 15 minutes and 0 seconds, so
// 01:15:00. Hours wrap at 60. Merged groups other than the current one hide their record count.
std::string GroupLine(const GroupEntry& e, bool current, bool merged) {
  std::string line = (current ? "√ " : "   ") + GroupCapacityText(e.capacity()) + "   " + GroupEnergyText(e.energy());
  const unsigned d = e.duration;
  char tail[64];
  const unsigned h = (d / 36000) % 60, m = (d / 600) % 60, s = (d / 10) % 60;
  if (!merged)
    std::snprintf(tail, sizeof tail, "  %4d/2560  %02u:%02u:%02u", int(e.records), h, m, s);
  else if (current)
    std::snprintf(tail, sizeof tail, "  %5d/12800  %02u:%02u:%02u", int(e.records), h, m, s);
  else
    std::snprintf(tail, sizeof tail, "  -----/-----  %02u:%02u:%02u", h, m, s);
  return line + tail;
}

// A slider without a rule falls back to the first rule.
const SliderRule& RuleOf(SettingsSlider slider) {
  for (const SliderRule& r : kSliderRules)
    if (r.slider == slider) return r;
  return kSliderRules[0];
}

// Currents and the interval are divided by their units, truncating any remainder; stop time and
// brightness are stored as positions.
int SliderPosition(const SettingsRecord& r, SettingsSlider slider) {
  switch (slider) {
    case SettingsSlider::Interval: return r.interval() / kIntervalUnit;
    case SettingsSlider::StartCurrent: return r.startCurrent() / kCurrentUnitMa;
    case SettingsSlider::StopCurrent: return r.stopCurrent() / kCurrentUnitMa;
    case SettingsSlider::StopTime: return r.stopTime();
    case SettingsSlider::Brightness: return r.brightness();
  }
  return 0;
}

// The start current must stay above the stop current. If one move breaks that, the other current
// is pushed one step away, and its slider is returned so the caller can redraw it. Example: stop
// at 50, start moved to 5, so stop becomes 4. The minimum start position of 1 and the maximum stop
// position of 99 keep the pushed value within 0..100.
std::optional<SettingsSlider> MoveSlider(SettingsRecord& r, SettingsSlider slider, int position) {
  const SliderRule& rule = RuleOf(slider);
  const int pos = std::clamp(position, rule.min, rule.max);
  switch (slider) {
    case SettingsSlider::Interval: r.SetU16(kRecInterval, std::uint16_t(pos * kIntervalUnit)); break;
    case SettingsSlider::StartCurrent:
      r.SetU16(kRecStartCurrent, std::uint16_t(pos * kCurrentUnitMa));
      if (SliderPosition(r, SettingsSlider::StopCurrent) >= pos) {
        r.SetU16(kRecStopCurrent, std::uint16_t((pos - 1) * kCurrentUnitMa));
        return SettingsSlider::StopCurrent;
      }
      break;
    case SettingsSlider::StopCurrent:
      r.SetU16(kRecStopCurrent, std::uint16_t(pos * kCurrentUnitMa));
      if (pos >= SliderPosition(r, SettingsSlider::StartCurrent)) {
        r.SetU16(kRecStartCurrent, std::uint16_t((pos + 1) * kCurrentUnitMa));
        return SettingsSlider::StartCurrent;
      }
      break;
    case SettingsSlider::StopTime: r.SetU16(kRecStopTime, std::uint16_t(pos)); break;
    case SettingsSlider::Brightness: r.SetU8(kRecBrightness, std::uint8_t(pos)); break;
  }
  return std::nullopt;
}

// Saver is a whole byte that counts as on when it is nonzero; every other check is a flag bit.
bool CheckState(const SettingsRecord& r, SettingsCheck check) {
  switch (check) {
    case SettingsCheck::AutoStart: return r.Flag(kFlagAutoStart);
    case SettingsCheck::AutoStop: return r.Flag(kFlagAutoStop);
    case SettingsCheck::TimedStop: return r.Flag(kFlagTimedStop);
    case SettingsCheck::Merge: return r.Flag(kFlagMerge);
    case SettingsCheck::EMarker: return r.Flag(kFlagEMarker);
    case SettingsCheck::Saver: return r.U8(kRecSaver) != 0;
  }
  return false;
}

void SetCheckState(SettingsRecord& r, SettingsCheck check, bool on) {
  switch (check) {
    case SettingsCheck::AutoStart: r.SetFlag(kFlagAutoStart, on); break;
    case SettingsCheck::AutoStop: r.SetFlag(kFlagAutoStop, on); break;
    case SettingsCheck::TimedStop: r.SetFlag(kFlagTimedStop, on); break;
    case SettingsCheck::Merge: r.SetFlag(kFlagMerge, on); break;
    case SettingsCheck::EMarker: r.SetFlag(kFlagEMarker, on); break;
    case SettingsCheck::Saver: r.SetU8(kRecSaver, on ? 1 : 0); break;
  }
}

// Unlisted kinds get an empty span.
std::span<const TextSource> ListItems(SettingsList list) {
  switch (list) {
    case SettingsList::Refresh: return kRefreshItems;
    case SettingsList::CurveRefresh: return kCurveRefreshItems;
    case SettingsList::Wave: return kWaveItems;
    case SettingsList::Sleep: return kSleepItems;
  }
  return {};
}

// Unlisted kinds fall back to the refresh offset.
int ListOffset(SettingsList list) {
  switch (list) {
    case SettingsList::Refresh: return kRecRefresh;
    case SettingsList::CurveRefresh: return kRecCurveRefresh;
    case SettingsList::Wave: return kRecWave;
    case SettingsList::Sleep: return kRecSleep;
  }
  return kRecRefresh;
}

// Reads the raw byte without clamping, so a value out of range from the meter passes through.
int ListSelection(const SettingsRecord& r, SettingsList list) { return r.U8(ListOffset(list)); }

void SetListSelection(SettingsRecord& r, SettingsList list, int index) {
  const int last = int(ListItems(list).size()) - 1;
  r.SetU8(ListOffset(list), std::uint8_t(std::clamp(index, 0, last)));
}

// Of the five enabled flags, the second to fourth follow auto-start, auto-stop and timed-stop, and
// the first and last are always on.
SettingsDisplay MakeSettingsDisplay(const SettingsRecord& r) {
  SettingsDisplay d;
  for (std::size_t i = 0; i < kChecks.size(); ++i) d.checks[i] = CheckState(r, kChecks[i]);
  for (std::size_t i = 0; i < kSettingsSliders.size(); ++i) d.positions[i] = SliderPosition(r, kSettingsSliders[i]);
  d.sliderEnabled = {true, r.Flag(kFlagAutoStart), r.Flag(kFlagAutoStop), r.Flag(kFlagTimedStop), true};
  d.intervalLabel = IntervalLabel(r.interval());
  d.maxRecordLabel = MaxRecordLabel(r.interval(), r.Flag(kFlagMerge));
  d.startLabel = CurrentLabel(r.startCurrent());
  d.stopLabel = CurrentLabel(r.stopCurrent());
  d.stopTimeLabel = StopTimeLabel(r.stopTime());
  d.brightnessLabel = BrightnessLabel(r.brightness());
  for (std::size_t i = 0; i < kLists.size(); ++i) d.lists[i] = ListSelection(r, kLists[i]);
  return d;
}

// ---- named fields ----

namespace {

// Chooses how SetSettingsField parses a value and how SettingsFieldValue formats it.
enum class FieldKind { Interval, Slider, Flag, List };
// Only the members that match kind are read; the others keep their defaults.
struct FieldDef {
  SettingsFieldInfo info;
  FieldKind kind;
  SettingsSlider slider = SettingsSlider::Interval;  // Slider
  int scale = 1;                                     // Slider: value = position x scale
  SettingsCheck check = SettingsCheck::AutoStart;    // Flag
  SettingsList list = SettingsList::Refresh;         // List
};

// The table order is the order SettingsFields reports; scale turns a slider position into the unit
// the user types.
const FieldDef kFieldDefs[] = {
    {{"interval", "s", "3.6 to 72.0 in steps of 3.6"}, FieldKind::Interval},
    {{"start-current", "mA", "10 to 1000 in steps of 10"}, FieldKind::Slider, SettingsSlider::StartCurrent, 10},
    {{"stop-current", "mA", "0 to 990 in steps of 10"}, FieldKind::Slider, SettingsSlider::StopCurrent, 10},
    {{"stop-time", "min", "0 to 600 in steps of 10"}, FieldKind::Slider, SettingsSlider::StopTime, 10},
    {{"auto-start", "", "0 or 1"}, FieldKind::Flag, {}, 1, SettingsCheck::AutoStart},
    {{"auto-stop", "", "0 or 1"}, FieldKind::Flag, {}, 1, SettingsCheck::AutoStop},
    {{"timed-stop", "", "0 or 1"}, FieldKind::Flag, {}, 1, SettingsCheck::TimedStop},
    {{"merge", "", "0 or 1"}, FieldKind::Flag, {}, 1, SettingsCheck::Merge},
    {{"emarker", "", "0 or 1"}, FieldKind::Flag, {}, 1, SettingsCheck::EMarker},
    {{"refresh", "", "0 to 3 (Low, Medium, High, Extreme)"}, FieldKind::List, {}, 1, {}, SettingsList::Refresh},
    {{"curve-refresh", "", "0 to 3 (1FPS, 10FPS, 50FPS, 100FPS)"}, FieldKind::List, {}, 1, {}, SettingsList::CurveRefresh},
    {{"wave", "", "0 to 3 (voltage, current, both, slow)"}, FieldKind::List, {}, 1, {}, SettingsList::Wave},
    {{"sleep", "", "0 to 7 (1Minute, 2Minute, 5Minute, 10Minute, 15Minute, 30Minute, 1hour, Never)"},
     FieldKind::List, {}, 1, {}, SettingsList::Sleep},
    {{"brightness", "%", "0 to 100"}, FieldKind::Slider, SettingsSlider::Brightness, 1},
    {{"saver", "", "0 or 1"}, FieldKind::Flag, {}, 1, SettingsCheck::Saver},
};

// Built once, at static initialisation, so SettingsFields can return a span over plain info
// entries.
const std::array<SettingsFieldInfo, std::size(kFieldDefs)> kFieldInfos = [] {
  std::array<SettingsFieldInfo, std::size(kFieldDefs)> a{};
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = kFieldDefs[i].info;
  return a;
}();

// Names match exactly and case-sensitively; an unknown name gives nullptr.
const FieldDef* FindField(std::string_view name) {
  for (const FieldDef& f : kFieldDefs)
    if (name == f.info.name) return &f;
  return nullptr;
}

// One leading '+' is dropped, and from_chars itself takes a '-'. The whole text must parse, so
// empty text, a lone "+", trailing characters or overflow all fail.
bool ParseInt(std::string_view s, long& v) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Folds only the ASCII letters A to Z, so other bytes must match exactly.
bool SameAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::span<const SettingsFieldInfo> SettingsFields() { return kFieldInfos; }

// A null field means the name was unknown; otherwise the range text is quoted, with the unit if it
// has one.
std::string SettingsFieldError::Message(TextLanguage /*language*/) const {
  if (!field) return "unknown setting: " + name;
  return name + "=" + value + " is out of range: " + field->range +
         (*field->unit ? std::string(" ") + field->unit : std::string());
}
static_assert(DomainError<SettingsFieldError>);

// Every refusal leaves the record unchanged. An unknown name carries a null field, and an
// out-of-range value carries the field's info.
Result<Done, SettingsFieldError> SetSettingsField(SettingsRecord& r, std::string_view name, std::string_view text) {
  const FieldDef* f = FindField(name);
  if (!f) return SettingsFieldError{std::string(name), std::string(text), nullptr};
  auto refuse = [&] { return SettingsFieldError{std::string(name), std::string(text), &f->info}; };
  long v = 0;
  switch (f->kind) {
    case FieldKind::Interval: {
      double s = 0;
      auto res = std::from_chars(text.data(), text.data() + text.size(), s);
      if (text.empty() || res.ec != std::errc() || res.ptr != text.data() + text.size() || !std::isfinite(s))
        return refuse();
      // Seconds become tenths and must be whole tenths within 1e-6. With the stated step of 3.6 s,
      // "7.2" gives 72 tenths and position 2, while "7.0" is refused.
      const double tenths = s * 10;
      const long t = std::lround(tenths);
      if (std::fabs(tenths - double(t)) > 1e-6 || t % kIntervalUnit != 0 || t < kIntervalUnit ||
          t > RuleOf(SettingsSlider::Interval).max * kIntervalUnit)
        return refuse();
      MoveSlider(r, SettingsSlider::Interval, int(t / kIntervalUnit));
      return Done{};
    }
    // The value must be a multiple of scale and its position must lie within the rule. MoveSlider
    // may then shift the paired current: start-current "50" with stop at 990 mA gives position 5
    // and pulls stop down to 40 mA.
    case FieldKind::Slider: {
      const SliderRule& rule = RuleOf(f->slider);
      if (!ParseInt(text, v) || v % f->scale != 0 || v / f->scale < rule.min || v / f->scale > rule.max)
        return refuse();
      MoveSlider(r, f->slider, int(v / f->scale));
      return Done{};
    }
    case FieldKind::Flag:
      if (!ParseInt(text, v) || (v != 0 && v != 1)) return refuse();
      SetCheckState(r, f->check, v == 1);
      return Done{};
    // An item name is tried first, ignoring case; failing that, a numeric index below the item
    // count.
    case FieldKind::List: {
      const auto items = ListItems(f->list);
      for (std::size_t i = 0; i < items.size(); ++i)
        if (SameAscii(text, items[i].source)) {
          SetListSelection(r, f->list, int(i));
          return Done{};
        }
      if (!ParseInt(text, v) || v < 0 || v >= long(items.size())) return refuse();
      SetListSelection(r, f->list, int(v));
      return Done{};
    }
  }
  return refuse();
}

// Gives the value in the same units SetSettingsField takes, so a value read here can be written
// back unchanged; an unknown name gives an empty string.
std::string SettingsFieldValue(const SettingsRecord& r, std::string_view name) {
  const FieldDef* f = FindField(name);
  if (!f) return {};
  switch (f->kind) {
    case FieldKind::Interval: return FormatFixed(r.interval() / 10.0, 1);
    case FieldKind::Slider: return std::to_string(SliderPosition(r, f->slider) * f->scale);
    case FieldKind::Flag: return CheckState(r, f->check) ? "1" : "0";
    case FieldKind::List: return std::to_string(ListSelection(r, f->list));
  }
  return {};
}

// The flag bits are not set here, so they keep the record's defaults. The list bytes pick Medium,
// 10FPS, voltage and current together, and Never; the interval of 36 tenths is 3.6 s.
SettingsRecord FactorySettings() {
  SettingsRecord r;
  r.SetU16(kRecStartCurrent, 100);
  r.SetU16(kRecStopCurrent, 50);
  r.SetU16(kRecStopTime, 6);
  r.SetU16(kRecInterval, 36);
  r.SetU8(kRecRefresh, 1);
  r.SetU8(kRecCurveRefresh, 1);
  r.SetU8(kRecWave, 2);
  r.SetU8(kRecSleep, 7);
  r.SetU8(kRecBrightness, 80);
  r.SetU8(kRecSaver, 0);
  return r;
}

}  // namespace voltarc::maint
