// The meter's settings record and offline recording groups as they lie in its configuration
// memory: record fields and their units, the write layout, the group entries of blocks 4 to
// 6, the offline record packets, the group and reset registers, and the texts the settings
// dialog derives from them (value labels, group list lines). Shared by the dialog logic,
// the offline readout, the simulated meter and the CLI.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/link/layouts.h"
#include "core/link/protocol.h"
#include "core/link/reply.h"
#include "core/text/text.h"

namespace voltarc::maint {

// ---- settings record: report offsets 10 to 39 of block read 0xF180 index 0 ----

// Offsets from the settings block's layout (core/link/layouts.h).
inline constexpr int kRecFirst = layout::kSettingsBlock.first;
inline constexpr int kRecSize = layout::kSettingsBlock.size;  // offsets 10 to 39
enum RecOffset : int {
  kRecCurrentGroup = layout::kSettingsBlock.currentGroup.offset,  // group 0 to 4 the meter records into
  kRecKept11 = layout::kSettingsBlock.kept11.offset,              // carried along unchanged
  kRecStartCurrent = layout::kSettingsBlock.startCurrent.offset,  // u16, mA
  kRecStopCurrent = layout::kSettingsBlock.stopCurrent.offset,    // u16, mA
  kRecStopTime = layout::kSettingsBlock.stopTime.offset,          // u16, units of 10 minutes, 0 to 60
  kRecInterval = layout::kSettingsBlock.interval.offset,          // u16, 0.1 s, 36 to 720 in steps of 36
  kRecKept20 = layout::kSettingsBlock.kept20.offset,              // carried along unchanged
  kRecFlags = layout::kSettingsBlock.flags.offset,                // RuleFlag bits; bits 5 to 7 kept
  kRecCalibration = layout::kSettingsBlock.calibration.offset,    // 12 bytes: gains and zero
  kRecRefresh = layout::kSettingsBlock.refresh.offset,            // main-screen refresh rate 0 to 3
  kRecCurveRefresh = layout::kSettingsBlock.curveRefresh.offset,  // 0 to 3
  kRecWave = layout::kSettingsBlock.wave.offset,                  // waveform type 0 to 3
  kRecSleep = layout::kSettingsBlock.sleep.offset,                // 0 to 7
  kRecBrightness = layout::kSettingsBlock.brightness.offset,      // %, 0 to 100
  kRecSaver = layout::kSettingsBlock.saver.offset,                // 0 off, 1 on
};
enum RuleFlag : std::uint8_t {
  kFlagAutoStart = 1 << 0,  // start recording above the start current
  kFlagAutoStop = 1 << 1,   // stop recording below the stop current
  kFlagTimedStop = 1 << 2,  // stop after the stop time
  kFlagMerge = 1 << 3,      // the five groups form one channel
  kFlagEMarker = 1 << 4,    // emulate a 5 A E-Marker plug
};

inline constexpr int kIntervalUnit = 36;  // 0.1 s per slider step
inline constexpr int kCurrentUnitMa = 10; // mA per slider step

struct SettingsRecord {
  std::array<std::uint8_t, kRecSize> bytes{};

  std::uint8_t U8(int offset) const { return bytes[std::size_t(offset - kRecFirst)]; }
  void SetU8(int offset, std::uint8_t v) { bytes[std::size_t(offset - kRecFirst)] = v; }
  std::uint16_t U16(int offset) const { return proto::U16(bytes.data() + (offset - kRecFirst)); }
  void SetU16(int offset, std::uint16_t v) { proto::PutU16(bytes.data() + (offset - kRecFirst), v); }
  bool Flag(RuleFlag f) const { return (U8(kRecFlags) & f) != 0; }
  void SetFlag(RuleFlag f, bool on) { SetU8(kRecFlags, std::uint8_t(on ? U8(kRecFlags) | f : U8(kRecFlags) & ~f)); }

  int currentGroup() const { return U8(kRecCurrentGroup); }
  int interval() const { return U16(kRecInterval); }  // 0.1 s
  int startCurrent() const { return U16(kRecStartCurrent); }
  int stopCurrent() const { return U16(kRecStopCurrent); }
  int stopTime() const { return U16(kRecStopTime); }
  int brightness() const { return U8(kRecBrightness); }
  friend bool operator==(const SettingsRecord&, const SettingsRecord&) = default;
};

// Offsets 10 to 39 of a block read reply of index 0.
SettingsRecord DecodeSettingsRecord(const ReplyView& reply);
// The 58 data bytes (report offsets 6 to 63) of the settings write; the index byte is the
// dialog's read step.
std::array<std::uint8_t, proto::kConfigBlockDataSize> EncodeSettingsWrite(const SettingsRecord& record);
// The record a settings write carries (the meter's side of EncodeSettingsWrite).
SettingsRecord DecodeSettingsWrite(std::span<const std::uint8_t> data58);

// Registers of the settings dialog (register write, one value byte).
inline constexpr proto::Reg kRegRecordGroup = proto::Reg::RecordGroup;  // start/stop into a group
inline constexpr proto::Reg kRegDeleteGroup = proto::Reg::DeleteGroup;
inline constexpr proto::Reg kRegDeleteAll = proto::Reg::DeleteAllGroups;
inline constexpr proto::Reg kRegFactoryReset = proto::Reg::FactoryReset;
inline constexpr proto::Reg kRegStoreSettings = proto::Reg::StoreSettings;
// Acknowledgement values (the value byte of the register reply, layout::kRegisterReply).
inline constexpr std::uint8_t kAckRecordingStarted = 3;  // 0xB140
inline constexpr std::uint8_t kAckDone = 1;              // 0xB141, 0xB142, 0xB116, 0xB11D
inline constexpr std::uint8_t kAckFailed = 0;

// ---- offline groups ----

inline constexpr int kGroupCount = 5;
inline constexpr int kRecordsPerGroup = 2560;
inline constexpr int kMergedRecords = kGroupCount * kRecordsPerGroup;  // 12800
inline constexpr std::uint32_t kGroupCapacityLimit = 100000;  // an entry is valid below this
inline constexpr double kRemainderPerUnit = layout::kRemainderPerWhole;  // mA*ms per mAh, mW*ms per mWh
inline constexpr int kGroupEntrySize = layout::kGroupEntrySize;
// Group blocks (block read 0xF180): index 4 holds groups 0 and 1, 5 holds 2 and 3, 6 holds 4.
inline constexpr std::uint8_t kGroupBlockFirst = 4;
inline constexpr std::uint8_t kGroupBlockLast = 6;

struct GroupEntry {
  std::uint32_t capacityMah = 0;  // whole mAh
  std::uint32_t energyMwh = 0;    // whole mWh
  std::uint32_t duration = 0;     // 0.1 s
  std::uint16_t records = 0;
  std::uint16_t unused = 0;       // carried along
  std::int32_t capacityRest = 0;  // mA*ms
  std::int32_t energyRest = 0;    // mW*ms

  bool valid() const { return capacityMah < kGroupCapacityLimit; }
  double capacity() const { return capacityMah + capacityRest / kRemainderPerUnit; }  // mAh
  double energy() const { return energyMwh + energyRest / kRemainderPerUnit; }        // mWh
  friend bool operator==(const GroupEntry&, const GroupEntry&) = default;
};
GroupEntry DecodeGroupEntry(std::span<const std::uint8_t> bytes24);
std::array<std::uint8_t, kGroupEntrySize> EncodeGroupEntry(const GroupEntry& e);
// First group of a group block, and how many it holds (0 for other indices).
int FirstGroupOfBlock(int index);
int GroupsInBlock(int index);

// One offline record: voltage mV in the low half, current mA in the high half (signed).
struct OfflineRecord {
  std::int16_t millivolts = 0;
  std::int16_t milliamps = 0;
  friend bool operator==(const OfflineRecord&, const OfflineRecord&) = default;
};
OfflineRecord DecodeOfflineRecord(std::uint32_t v);
std::uint32_t EncodeOfflineRecord(OfflineRecord r);
inline constexpr int kRecordsPerPacket = layout::kRecordPacket.records;
inline constexpr int kPacketRequestSize = 8;    // index, group, packet (u16), four zero bytes
// Payload of the record packet request (block read 0x22 / 0x0B05).
std::array<std::uint8_t, kPacketRequestSize> RecordPacketRequest(int group, std::uint16_t packet);
inline int PacketsFor(int records) { return (records + kRecordsPerPacket - 1) / kRecordsPerPacket; }

// What the settings dialog hands to the main window to read a group out.
struct ReadoutRequest {
  std::uint16_t group = 0;     // 0-based
  std::uint16_t records = 0;   // record total
  std::uint16_t packets = 0;   // packet total
  std::uint16_t interval = 0;  // 0.1 s between two records
};

// ---- texts of the settings dialog ----

std::string IntervalLabel(int interval);                   // "%0.1fSec"
Text MaxRecordLabel(int interval, bool merged);            // "最大可记录%0.1f小时"
std::string CurrentLabel(int milliamps);                   // "%dmA"
std::string StopTimeLabel(int stopTime);                   // "%02d:%02d"
std::string BrightnessLabel(int percent);                  // "%3d%%"
// One line of the group list.
std::string GroupLine(const GroupEntry& e, bool current, bool merged);
// "%0.4f Ah" above 9999 mAh, "%0.3f mAh" above 999, else "%0.4f mAh" (energy alike).
std::string GroupCapacityText(double mah);
std::string GroupEnergyText(double mwh);

// ---- controls of the settings dialog ----

enum class SettingsSlider { Interval, StartCurrent, StopCurrent, StopTime, Brightness };
struct SliderRule {
  SettingsSlider slider;
  int min, max, tick;
};
const SliderRule& RuleOf(SettingsSlider slider);
inline constexpr std::array<SettingsSlider, 5> kSettingsSliders{SettingsSlider::Interval, SettingsSlider::StartCurrent,
                                                                SettingsSlider::StopCurrent, SettingsSlider::StopTime,
                                                                SettingsSlider::Brightness};
// Slider position the record gives.
int SliderPosition(const SettingsRecord& r, SettingsSlider slider);
// Moves a slider: the record takes the new value; the start and stop sliders push each other
// so that stop stays below start. Returns the other slider when it moved.
std::optional<SettingsSlider> MoveSlider(SettingsRecord& r, SettingsSlider slider, int position);

enum class SettingsCheck { AutoStart, AutoStop, TimedStop, Merge, EMarker, Saver };
bool CheckState(const SettingsRecord& r, SettingsCheck check);
void SetCheckState(SettingsRecord& r, SettingsCheck check, bool on);

enum class SettingsList { Refresh, CurveRefresh, Wave, Sleep };
// Items of a list, in value order.
std::span<const TextSource> ListItems(SettingsList list);
int ListOffset(SettingsList list);
int ListSelection(const SettingsRecord& r, SettingsList list);
// Takes a selection, bounded to the list's items.
void SetListSelection(SettingsRecord& r, SettingsList list, int index);

// Everything the settings dialog shows of the record (step "show the values").
struct SettingsDisplay {
  std::array<bool, 6> checks{};  // in SettingsCheck order
  std::array<int, 5> positions{};  // in kSettingsSliders order
  std::array<bool, 5> sliderEnabled{};
  std::string intervalLabel, startLabel, stopLabel, stopTimeLabel, brightnessLabel;
  Text maxRecordLabel;
  std::array<int, 4> lists{};
};
SettingsDisplay MakeSettingsDisplay(const SettingsRecord& r);

// ---- named fields (CLI) ----

// The record's fields by name, with the unit and range in the text of an error.
struct SettingsFieldInfo {
  const char* name;
  const char* unit;
  const char* range;  // for messages, e.g. "3.6 to 72.0 in steps of 3.6"
};
std::span<const SettingsFieldInfo> SettingsFields();

// A named setting that cannot be set: no such name, or a value outside its range.
struct SettingsFieldError {
  std::string name;
  std::string value;
  const SettingsFieldInfo* field = nullptr;  // none: the name is unknown
  // One line in English (the command line's), e.g. "brightness=101 is out of range: 0 to 100 %".
  std::string Message(TextLanguage language) const;
};

// Sets field `name` from `text` (the sliders' rules apply); refused with the range when the
// value is outside it. The record is unchanged then.
Result<Done, SettingsFieldError> SetSettingsField(SettingsRecord& r, std::string_view name, std::string_view text);
// The field's value as the CLI shows it (numbers locale-independent).
std::string SettingsFieldValue(const SettingsRecord& r, std::string_view name);

// Factory settings of the meter (the calibration bytes stay zero here).
SettingsRecord FactorySettings();

}  // namespace voltarc::maint
