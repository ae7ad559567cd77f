/*
 * Keeps every record in a store and derives the list's rows from it, then formats a row's texts
 * only when asked. AddCaptured stamps a record relative to a time base, and AddStored and Load
 * take records as they are. All of them go through Append, which remembers the PDO a Request
 * named, and then through Place, which decides whether the record makes a new row or is counted on
 * the last one. Row and RowRecords read through the rows. TakeChanges reports what a repaint must
 * redraw since its last call and then resets that tracking.
 */
#include "core/pd/pd_store.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/base/number_format.h"
#include "core/pd/pd_text.h"

namespace voltarc::pd {
namespace {

struct Direction {
  TextSource text;
  Rgb colour;
};
// Chosen by DirectionOf from the record kind and the power-role header flag.
constexpr Direction kSourceToSink{VOLTARC_TEXT("PdRows", "SRC|电源→SNK|终端"), {200, 200, 230}};
constexpr Direction kSinkToSource{VOLTARC_TEXT("PdRows", "SRC|电源←SNK|终端"), {230, 200, 200}};
constexpr Direction kFromCable{VOLTARC_TEXT("PdRows", "线缆插头→SRC|SNK"), {80, 180, 200}};
constexpr Direction kToCable{VOLTARC_TEXT("PdRows", "线缆插头←SRC|SNK"), {180, 180, 200}};

constexpr Rgb kHardResetColour{200, 55, 0};
constexpr const char* kHardResetPort = " N/A";
constexpr const char* kHardResetName = "Hard Reset";
constexpr TextSource kHardResetReceivedText = VOLTARC_TEXT("PdRows", "收到一个硬件复位信息");
constexpr TextSource kHardResetSentText = VOLTARC_TEXT("PdRows", "发送一个硬件复位信息");

struct Description {
  int type;
  TextSource text;
  std::optional<Rgb> colour;
};
// Control messages with a description or colour of their own.
constexpr Description kControlDescriptions[] = {
    {int(ControlMsg::GoodCRC), VOLTARC_TEXT("PdRows", "接收端收到正确的数据并返回Good CRC"), Rgb{220, 255, 150}},
    {int(ControlMsg::Accept), VOLTARC_TEXT("PdRows", "供电端接受请求"), Rgb{255, 200, 150}},
    {int(ControlMsg::Reject), VOLTARC_TEXT("PdRows", "被拒绝"), Rgb{220, 255, 100}},
    {int(ControlMsg::PS_RDY), VOLTARC_TEXT("PdRows", "供电端已调整到请求的供电能力规格上"), Rgb{255, 200, 100}},
    {int(ControlMsg::Get_Source_Cap), VOLTARC_TEXT("PdRows", "获取SRC供电数据"), std::nullopt},
    {int(ControlMsg::Get_Sink_Cap), VOLTARC_TEXT("PdRows", "获取SNK供电数据"), std::nullopt},
};
constexpr Rgb kSourceCapColour{150, 255, 50};
constexpr Rgb kRequestColour{255, 200, 200};
constexpr Rgb kSinkCapColour{180, 255, 255};
constexpr Rgb kVdmSopColour{0, 160, 0};
constexpr Rgb kVdmFromCableColour{20, 160, 60};
constexpr Rgb kVdmToCableColour{80, 160, 20};

struct VoocRowText {
  std::uint8_t command;
  TextSource name;
  TextSource description;
  Rgb colour;
};
constexpr VoocRowText kVoocRows[] = {
    {0xA2, VOLTARC_TEXT("PdRows", "询问当前终端电池电压"), VOLTARC_TEXT("PdRows", "VOOC询问当前终端电池电压"), {255, 200, 100}},
    {0xAC, VOLTARC_TEXT("PdRows", "询问当前终端电池电压"), VOLTARC_TEXT("PdRows", "VOOC询问当前终端电池电压"), {255, 200, 100}},
    {0xA4, VOLTARC_TEXT("PdRows", "询问适配器输出电压是否合适"), VOLTARC_TEXT("PdRows", "VOOC询问适配器输出电压是否合适"),
     {220, 255, 150}},
    {0xA6, VOLTARC_TEXT("PdRows", "询问终端当前支持的最大充电电流"), VOLTARC_TEXT("PdRows", "VOOC询问终端当前支持的最大充电电流"),
     {255, 200, 150}},
    {0xA8, VOLTARC_TEXT("PdRows", "请求快充"), VOLTARC_TEXT("PdRows", "VOOC请求终端快充标志"), {200, 55, 0}},
    {0xB2, VOLTARC_TEXT("PdRows", "通知终端USB 接触不良，快充复位"), VOLTARC_TEXT("PdRows", "VOOC通知终端USB 接触不良，快充复位"),
     {255, 50, 50}},
};
constexpr Rgb kVoocPortColour{200, 200, 230};

// Records of any kind other than SOP, SOP' and SOP'' get no direction, so their Port cell keeps no
// text or colour unless a caller fills it.
const Direction* DirectionOf(const PdCaptureRecord& r) {
  const bool bit8 = header::kPowerRole.Flag(r.header());
  if (r.kind() == std::uint8_t(RecordKind::Sop)) return bit8 ? &kSourceToSink : &kSinkToSource;
  if (r.kind() == std::uint8_t(RecordKind::SopPrime) || r.kind() == std::uint8_t(RecordKind::SopDoublePrime))
    return bit8 ? &kFromCable : &kToCable;
  return nullptr;
}

std::string Reserved(int type) { return "Reserved (" + Dec(type) + ")"; }

void SetColour(RowTexts& t, Column c, std::optional<Rgb> colour) { t.colour[std::size_t(c)] = colour; }
Text& Cell(RowTexts& t, Column c) { return t.text[std::size_t(c)]; }

// The colour is returned through `colour`. A non-SOP VDM gets one of the two cable colours and its
// object count. A structured VDM, or one whose SVID is not Apple's, gets the generic text. An
// unstructured Apple VDM is named by matching its second object against the info packets, and with
// no match the name after "Apple Inc" stays empty.
Text VdmDescription(const PdCaptureRecord& r, std::optional<Rgb>& colour) {
  const int n = r.objectCount();
  const bool bit8 = header::kPowerRole.Flag(r.header());
  if (r.kind() != std::uint8_t(RecordKind::Sop)) {
    colour = bit8 ? kVdmFromCableColour : kVdmToCableColour;
    return Text(bit8 ? VOLTARC_TEXT("PdRows", "E-Marker数据线发来%1个自定义数据包")
                     : VOLTARC_TEXT("PdRows", "向E-Marker数据线发送请求%1个数据包"))
        .Arg(Dec(n));
  }
  colour = kVdmSopColour;
  const std::uint32_t v = r.object(0);
  if (vdm::kStructured.Flag(v) || vdm::kSvid.Of(v) != kAppleVid) return VOLTARC_TEXT("PdRows", "厂商自定义数据包");
  Text packet;
  if (vdm::kVendorUse.Of(v) == kAppleInfoVendorUse)
    for (const auto& p : kAppleInfoPackets)
      if (r.object(1) == p.selector) packet = p.name;
  return Text::Verbatim("Apple Inc %1").Arg(std::move(packet));
}

// The request's position comes from the RDO. Without a saved PDO only that position is shown. A
// fixed PDO shows the PDO's voltage with the RDO's operating current. An augmented PDO picks the
// AVS or PPS voltage field, and any other kind gives empty text.
Text RequestDescription(const PdCaptureRecord& r, const RequestContext& ctx) {
  const std::uint32_t rdo = r.object(0);
  const int pos = int(rdo::kPositionList.Of(rdo));
  if (!ctx.pdo) return Text(VOLTARC_TEXT("PdRows", "请求第%1个供电能力数据包")).Arg(Dec(pos));
  const std::uint32_t p = *ctx.pdo;
  const auto kind = PdoKind(kPdoKind.Of(p));
  if (kind == PdoKind::Fixed)
    return Text(VOLTARC_TEXT("PdRows", "请求 %1V/%2A"))
        .Arg(FormatFixed(fixed_pdo::kVoltage.Value(p), 3))
        .Arg(FormatFixed(rdo::kFixedOperating.Value(rdo), 3));
  if (kind == PdoKind::Augmented) {
    // An adjustable supply's request counts its voltage in 25 mV, a programmable one's in 20 mV.
    const auto apdo = ApdoKind(kApdoKind.Of(p));
    const Field& voltage = apdo == ApdoKind::EprAvs || apdo == ApdoKind::SprAvs ? rdo::kAvsVoltage : rdo::kPpsVoltage;
    return Text(VOLTARC_TEXT("PdRows", "请求 %1V %2A"))
        .Arg(FormatFixed(voltage.Value(rdo), 3))
        .Arg(FormatFixed(rdo::kPpsCurrent.Value(rdo), 3));
  }
  return {};
}

}  // namespace

Text ControlName(int type) {
  // A type outside [0, kMessageTypes) or an entry with no display name becomes "Reserved (n)".
  const char* d = type >= 0 && type < kMessageTypes ? kControlNames[std::size_t(type)].display : nullptr;
  return Text::Verbatim(d ? std::string(d) : Reserved(type));
}

Text DataName(int type) {
  if (type == int(DataMsg::Vendor_Defined)) return VOLTARC_TEXT("PdRows", "厂商定义 VDM");
  const char* d = type >= 0 && type < kMessageTypes ? kDataNames[std::size_t(type)].display : nullptr;
  return Text::Verbatim(d ? std::string(d) : Reserved(type));
}

// Writing the test as !(s >= 0) also rejects NaN. For example, s = 3725.5 gives whole = 3725 and
// ms = 500, which prints as "01:02:05.500".
std::string FormatElapsed(double s) {
  // A corrupted file may carry any bit pattern here.
  if (!(s >= 0) || s > 1e12) return "--:--:--.---";
  const auto whole = static_cast<long long>(std::floor(s));
  const long long ms = static_cast<long long>(std::floor(s * 1000)) % 1000;
  return Dec((whole / 3600) % 60, 2) + ":" + Dec((whole / 60) % 60, 2) + ":" + Dec(whole % 60, 2) + "." + Dec(ms, 3);
}

std::string FormatVbus(const PdCaptureRecord& r) {
  return FormatFixed(r.vbusVolts(), 2) + "V/" + FormatFixed(r.vbusAmps(), 2) + "A";
}

// A VOOC row fills only Port, with its packet count, and Type and Description when its command is
// in kVoocRows. A PD row also fills Power, Time and MsgId. Only the two known hard-reset types get
// texts. Messages with no objects are control messages, and all others are data messages.
RowTexts MakeRowTexts(const PdCaptureRecord& r, const RequestContext& ctx, std::uint32_t repeat) {
  RowTexts t;
  if (r.isVooc()) {
    Cell(t, Column::Port) = Text::Verbatim("VOOC(" + Dec(repeat) + ")");
    SetColour(t, Column::Port, kVoocPortColour);
    for (const auto& v : kVoocRows)
      if (v.command == r.voocCommand()) {
        Cell(t, Column::Type) = v.name;
        Cell(t, Column::Description) = v.description;
        SetColour(t, Column::Type, v.colour);
        SetColour(t, Column::Description, v.colour);
      }
    return t;
  }
  Cell(t, Column::Power) = Text::Verbatim(FormatVbus(r));
  Cell(t, Column::Time) = Text::Verbatim(FormatElapsed(r.seconds()));
  Cell(t, Column::MsgId) = Text::Verbatim(Dec(r.messageId()));
  if (const Direction* d = DirectionOf(r)) {
    Cell(t, Column::Port) = d->text;
    SetColour(t, Column::Port, d->colour);
  }
  const int n = r.objectCount(), type = r.type();
  std::optional<Rgb> colour;
  if (r.isHardReset()) {
    if (type == kHardResetReceived || type == kHardResetSent) {
      Cell(t, Column::Port) = Text::Verbatim(kHardResetPort);
      Cell(t, Column::Type) = Text::Verbatim(kHardResetName);
      Cell(t, Column::Description) = type == kHardResetSent ? kHardResetSentText : kHardResetReceivedText;
      colour = kHardResetColour;
    }
  } else if (n == 0) {
    Cell(t, Column::Type) = ControlName(type);
    for (const auto& d : kControlDescriptions)
      if (d.type == type) {
        Cell(t, Column::Description) = d.text;
        colour = d.colour;
      }
  } else {
    Cell(t, Column::Type) = DataName(type);
    switch (DataMsg(type)) {
      case DataMsg::Source_Capabilities:
        Cell(t, Column::Description) = Text(VOLTARC_TEXT("PdRows", "收到%1个SOURCE_CAP供电能力数据包")).Arg(Dec(n));
        colour = kSourceCapColour;
        break;
      case DataMsg::Request:
        Cell(t, Column::Description) = RequestDescription(r, ctx);
        colour = kRequestColour;
        break;
      case DataMsg::Sink_Capabilities:
        Cell(t, Column::Description) = Text(VOLTARC_TEXT("PdRows", "%1个SINK_CAP供电能力数据包")).Arg(Dec(n));
        colour = kSinkCapColour;
        break;
      case DataMsg::Vendor_Defined:
        Cell(t, Column::Description) = VdmDescription(r, colour);
        break;
      default:
        break;
    }
  }
  // A null colour here leaves the list background on both cells.
  SetColour(t, Column::Type, colour);
  SetColour(t, Column::Description, colour);
  // Folded GoodCRCs: the row keeps its own direction; each acknowledgement adds a mark.
  if (repeat > 0 && !r.isVooc()) {
    std::string marks;
    for (std::uint32_t i = 0; i < repeat; ++i) marks += kGoodCrcFoldMark;
    // For example, an Accept with two folded GoodCRCs gets the mark twice after its name.
    Cell(t, Column::Type) = Text::Verbatim("%1%2").Arg(std::move(Cell(t, Column::Type))).Arg(std::move(marks));
  }
  return t;
}

// The record index is checked by at(), which throws on an index out of range.
RequestContext PdCaptureStore::ContextOf(std::size_t recordIndex) const {
  const Info& i = info_.at(recordIndex);
  return RequestContext{i.hasRequestPdo ? std::optional<std::uint32_t>(i.requestPdo) : std::nullopt};
}

// The count is clipped to the rows there are, so first + count cannot overflow. For example, with
// 10 rows, first = 8 and the default count give rows 8 and 9.
std::vector<PdCaptureRecord> PdCaptureStore::RowRecords(std::size_t first, std::size_t count) const {
  std::vector<PdCaptureRecord> out;
  if (first >= rows_.size()) return out;
  const std::size_t end = first + std::min(count, rows_.size() - first);
  out.reserve(end - first);
  for (std::size_t i = first; i < end; ++i) out.push_back(records_[rows_[i].record]);
  return out;
}

RowTexts PdCaptureStore::Row(std::size_t row) const {
  const RowRef& ref = rows_.at(row);
  RowTexts t = MakeRowTexts(records_[ref.record], ContextOf(ref.record), ref.repeat);
  // The first column shows the 1-based row number.
  t.text[0] = Text::Verbatim(Dec(static_cast<long long>(row) + 1, 2));
  return t;
}

// VOOC records keep their seconds as given and never set the time base.
void PdCaptureStore::AddCaptured(PdCaptureRecord r, double nowSeconds) {
  if (r.isVooc()) {
    std::memset(r.bytes.data() + kVoocRecordBytes, 0, r.bytes.size() - kVoocRecordBytes);
  } else {
    // A hidden GoodCRC on an empty list makes no row, so it does not start the time base.
    const bool makesRow = !(hide_ && r.isGoodCrc());
    // The time base is set again when the list is empty, for example after Clear. Suppose the base
    // is 100.0 and a record arrives at 102.5: it is stamped 2.5 s.
    if (!timeBase_ || (rows_.empty() && makesRow)) timeBase_ = nowSeconds;
    r.setSeconds(nowSeconds - *timeBase_);
  }
  Append(r);
}

void PdCaptureStore::AddStored(const PdCaptureRecord& r) { Append(r); }

// Clear keeps the saved capabilities. A Request that comes before any Source_Capabilities in
// `records` is therefore read against the capabilities saved earlier.
void PdCaptureStore::Load(std::span<const PdCaptureRecord> records) {
  Clear();
  records_.reserve(records.size());
  info_.reserve(records.size());
  rows_.reserve(records.size());
  for (const auto& r : records) Append(r);
  reset_ = true;
}

// The Request's PDO is looked up before a later Source_Capabilities can replace caps_, so each
// Request is described by the offer in force when it arrived. info_ stays parallel to records_,
// index for index.
void PdCaptureStore::Append(const PdCaptureRecord& r) {
  Info info;
  if (IsPdMessageKind(r.kind()) && !r.extended() && r.objectCount() > 0) {
    if (r.type() == int(DataMsg::Request)) {
      if (auto p = caps_.At(int(rdo::kPositionList.Of(r.object(0))))) {
        info.hasRequestPdo = true;
        info.requestPdo = *p;
      }
    } else if (r.type() == int(DataMsg::Source_Capabilities)) {
      caps_.count = r.objectCount();
      // Slots past the new count are zeroed, and At rejects positions beyond that count.
      for (int i = 0; i < kMaxObjects; ++i) caps_.pdo[std::size_t(i)] = i < caps_.count ? r.object(i) : 0;
    }
  }
  records_.push_back(r);
  info_.push_back(info);
  Place(records_.size() - 1);
}

// The record stays in the store whatever happens here. Only the rows change.
void PdCaptureStore::Place(std::size_t index) {
  const PdCaptureRecord& r = records_[index];
  // A VOOC packet the same as the last row's counts on that row; the packet is compared by
  // its first four bytes.
  if (r.isVooc() && !rows_.empty()) {
    const PdCaptureRecord& last = records_[rows_.back().record];
    if (last.isVooc() && std::memcmp(last.bytes.data(), r.bytes.data(), 4) == 0) {
      ++rows_.back().repeat;
      MarkChanged(rows_.size() - 1);
      return;
    }
  }
  if (hide_ && r.isGoodCrc()) {
    // A VOOC row counts its packets, not acknowledgements of PD messages.
    if (!rows_.empty() && !records_[rows_.back().record].isVooc()) {
      ++rows_.back().repeat;
      MarkChanged(rows_.size() - 1);
    }
    // A hidden GoodCRC on an empty list or after a VOOC row makes no row and is counted nowhere.
    return;
  }
  // A VOOC row starts at 1 because its count is the number of packets it shows, while a PD row
  // counts folded GoodCRCs from 0.
  rows_.push_back(RowRef{std::uint32_t(index), r.isVooc() ? 1u : 0u});
}

// Only rows that existed at the last TakeChanges are tracked here. Newer rows show up as the
// growth from rowsBefore to rowsNow.
void PdCaptureStore::MarkChanged(std::size_t row) {
  if (row < rowsBefore_) firstChanged_ = std::min(firstChanged_, row);
}

// Every row and repeat count is recomputed under the current hide setting, so the whole list is
// flagged as reset.
void PdCaptureStore::Rebuild() {
  rows_.clear();
  for (std::size_t i = 0; i < records_.size(); ++i) Place(i);
  reset_ = true;
}

void PdCaptureStore::Clear() {
  records_.clear();
  info_.clear();
  rows_.clear();
  timeBase_.reset();
  reset_ = true;
}

void PdCaptureStore::SetHideGoodCrc(bool hide) {
  if (hide == hide_) return;
  hide_ = hide;
  Rebuild();
}

// firstChanged is clamped, so a value equal to rowsBefore means no existing row changed. For
// example, with 5 rows before, one GoodCRC folded into row 4 and three new rows, the result is
// firstChanged 4 and rowsNow 8. The next call then counts from 8.
PdCaptureStore::Changes PdCaptureStore::TakeChanges() {
  Changes c;
  c.reset = reset_;
  c.rowsBefore = rowsBefore_;
  c.rowsNow = rows_.size();
  c.firstChanged = std::min(firstChanged_, rowsBefore_);
  reset_ = false;
  rowsBefore_ = rows_.size();
  firstChanged_ = SIZE_MAX;
  return c;
}

}  // namespace voltarc::pd
