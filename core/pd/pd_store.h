// The capture store and the message list's rows.
//
// The store keeps every record it is given, GoodCRCs and repeated VOOC packets included, in
// arrival order; it grows without limit (64 bytes a record). Rows are a view over it: each
// row knows its record, so hiding GoodCRCs re-filters the rows without touching the store,
// and an export writes one record per row, as the list shows it (a folded GoodCRC or a
// repeated VOOC packet is not a row of its own). Row texts are formatted when asked for, so a
// list of a million rows costs a few bytes a row.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/pd/pd_record.h"
#include "core/text/text.h"

namespace voltarc::pd {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

enum class Column { Number = 0, Port, Type, Description, Power, Time, MsgId };
inline constexpr int kColumnCount = 7;

struct ColumnSpec {
  TextSource header;
  int widthDivisor;  // width = list client width / divisor
};
inline constexpr std::array<ColumnSpec, kColumnCount> kColumns{{
    {VOLTARC_TEXT("PdAnalyserWindow", "序号"), 16},
    {VOLTARC_TEXT("PdAnalyserWindow", "信息端口"), 6},
    {VOLTARC_TEXT("PdAnalyserWindow", "信息类型"), 8},
    {VOLTARC_TEXT("PdAnalyserWindow", "信息描述"), 3},
    {VOLTARC_TEXT("PdAnalyserWindow", "电源信息"), 9},
    {VOLTARC_TEXT("PdAnalyserWindow", "时间戳"), 8},
    {VOLTARC_TEXT("PdAnalyserWindow", "Msg ID"), 16},
}};
inline constexpr Rgb kListBackground{230, 230, 230};
inline constexpr Rgb kHeaderTop{180, 180, 200};
inline constexpr int kHeaderStepDarker = 5;

inline constexpr const char* kGoodCrcFoldMark = " √";

// The texts and cell colours of one list row (no colour: the list background).
struct RowTexts {
  std::array<Text, kColumnCount> text;
  std::array<std::optional<Rgb>, kColumnCount> colour;
};

// Source capabilities in force: the PDOs of the last Source Capabilities message.
struct SavedCapabilities {
  std::array<std::uint32_t, kMaxObjects> pdo{};
  int count = 0;
  // PDO at 1-based `position`; nothing when none are saved or the position is outside them.
  std::optional<std::uint32_t> At(int position) const {
    if (position < 1 || position > count) return std::nullopt;
    return pdo[std::size_t(position - 1)];
  }
};

// What a Request meant when it arrived: the saved PDO at its position, if there was one.
struct RequestContext {
  std::optional<std::uint32_t> pdo;
};

class PdCaptureStore {
 public:
  // Rows added or changed since the last TakeChanges, for a coalesced repaint.
  struct Changes {
    bool reset = false;          // everything changed (Clear, import, hiding toggled)
    std::size_t firstChanged = 0;  // first existing row whose texts changed (== rowsBefore: none)
    std::size_t rowsBefore = 0;  // row count at the last TakeChanges
    std::size_t rowsNow = 0;
    bool any() const { return reset || firstChanged < rowsBefore || rowsNow != rowsBefore; }
  };

  // Adds one captured record at `nowSeconds` (monotonic): the time base is taken when the
  // list is empty. VOOC records keep their six bytes only.
  void AddCaptured(PdCaptureRecord record, double nowSeconds);
  // Adds a record as stored (its own VBUS sample and time stamp), as an import does.
  void AddStored(const PdCaptureRecord& record);
  // Replaces everything with `records` (an import).
  void Load(std::span<const PdCaptureRecord> records);

  // Empties rows and store; saved capabilities stay (they describe the charger, not the list).
  void Clear();
  void SetHideGoodCrc(bool hide);
  bool hideGoodCrc() const { return hide_; }

  std::size_t rowCount() const { return rows_.size(); }
  std::size_t recordCount() const { return records_.size(); }
  const std::vector<PdCaptureRecord>& records() const { return records_; }
  // The records of rows [first, first + count) (count clipped to the rows there are), one per
  // row: what an export writes, and an import of it lists the same rows.
  std::vector<PdCaptureRecord> RowRecords(std::size_t first = 0, std::size_t count = SIZE_MAX) const;
  // Record index of a row.
  std::size_t RecordOfRow(std::size_t row) const { return rows_.at(row).record; }
  const PdCaptureRecord& RecordAt(std::size_t index) const { return records_.at(index); }
  RequestContext ContextOf(std::size_t recordIndex) const;
  RowTexts Row(std::size_t row) const;
  const SavedCapabilities& savedCapabilities() const { return caps_; }
  // The monotonic seconds the captured rows count from (nothing before the first capture or
  // after an import): what links the rows to a recording's clock.
  std::optional<double> timeBase() const { return timeBase_; }

  Changes TakeChanges();

 private:
  struct Info {
    std::uint32_t requestPdo = 0;
    bool hasRequestPdo = false;
  };
  struct RowRef {
    std::uint32_t record;
    std::uint32_t repeat;  // VOOC rows: packets shown; others: GoodCRCs folded in
  };
  void Append(const PdCaptureRecord& r);
  void Place(std::size_t recordIndex);
  void MarkChanged(std::size_t row);
  void Rebuild();

  std::vector<PdCaptureRecord> records_;
  std::vector<Info> info_;
  std::vector<RowRef> rows_;
  SavedCapabilities caps_;
  std::optional<double> timeBase_;
  bool hide_ = false;
  // Change tracking.
  bool reset_ = false;
  std::size_t rowsBefore_ = 0;
  std::size_t firstChanged_ = SIZE_MAX;
};

// Texts of a row made from `record` (without the row number).
RowTexts MakeRowTexts(const PdCaptureRecord& record, const RequestContext& context, std::uint32_t repeat);
// Column texts of the time stamp and VBUS sample.
std::string FormatElapsed(double seconds);
std::string FormatVbus(const PdCaptureRecord& record);
// The control and data message names of the list (neutral text for unnamed codes).
Text ControlName(int type);
Text DataName(int type);

}  // namespace voltarc::pd
