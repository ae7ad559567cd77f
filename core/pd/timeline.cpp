/*
 * Decides which capture records become markers on a recording's curve, gives each marker a short
 * label, and turns a whole capture store into events. BuildTimeline walks the store's rows in
 * display order and keeps only the records that TimelineKindOf marks. It labels each one through
 * TimelineLabel, using the request context the store holds for that record. kKinds is built from
 * the same list macro as the enum, and both the id lookup and the parse use it.
 */
#include "core/pd/timeline.h"

#include <cmath>

#include "core/base/number_format.h"

namespace voltarc::pd {

namespace {

struct KindEntry {
  TimelineKind kind;
  const char* id;
};
// The entries follow the enum's declaration order, so TimelineKindId can index this array directly
// with a kind's underlying value.
constexpr KindEntry kKinds[] = {
#define VOLTARC_TIMELINE_KIND_ENTRY(name, id) {TimelineKind::name, id},
    VOLTARC_TIMELINE_KINDS(VOLTARC_TIMELINE_KIND_ENTRY)
#undef VOLTARC_TIMELINE_KIND_ENTRY
};
// Keeps the hand-written count in step with the list macro.
static_assert(std::size(kKinds) == kTimelineKindCount);

// "9V", "6.5V", "20V": volts with the digits they need, at most two decimals.
std::string Volts(double v) { return FormatTrimmed(std::round(v * 100) / 100, 2) + "V"; }

}  // namespace

const char* TimelineKindId(TimelineKind kind) { return kKinds[std::size_t(kind)].id; }

std::optional<TimelineKind> ParseTimelineKind(const std::string& id) {
  for (const auto& k : kKinds)
    if (id == k.id) return k.kind;
  return std::nullopt;
}

std::optional<TimelineKind> TimelineKindOf(const PdCaptureRecord& r) {
  if (r.isHardReset()) return TimelineKind::HardReset;
  // A hard reset is checked first and is always marked. Extended messages and records that are not
  // PD messages are never marked.
  if (!IsPdMessageKind(r.kind()) || r.extended()) return std::nullopt;
  const bool sop = r.kind() == std::uint8_t(RecordKind::Sop);
  // A record with no data objects is a control message, and it is marked only on SOP. The VDM case
  // below is marked on any SOP kind.
  if (r.objectCount() == 0) {
    if (!sop) return std::nullopt;
    switch (ControlMsg(r.type())) {
      case ControlMsg::Accept: return TimelineKind::Accept;
      case ControlMsg::Reject: return TimelineKind::Reject;
      case ControlMsg::PS_RDY: return TimelineKind::PsRdy;
      case ControlMsg::Soft_Reset: return TimelineKind::SoftReset;
      default: return std::nullopt;
    }
  }
  switch (DataMsg(r.type())) {
    case DataMsg::Source_Capabilities: return sop ? std::optional(TimelineKind::SourceCaps) : std::nullopt;
    case DataMsg::Request: return sop ? std::optional(TimelineKind::Request) : std::nullopt;
    case DataMsg::Vendor_Defined: return TimelineKind::Vdm;
    default: return std::nullopt;
  }
}

std::string TimelineLabel(const PdCaptureRecord& r, const RequestContext& context) {
  const auto kind = TimelineKindOf(r);
  if (!kind) return {};
  switch (*kind) {
    case TimelineKind::SourceCaps: return "Caps";
    case TimelineKind::Accept: return "Accept";
    case TimelineKind::Reject: return "Reject";
    case TimelineKind::PsRdy: return "PS_RDY";
    case TimelineKind::HardReset: return "HRST";
    case TimelineKind::SoftReset: return "SRST";
    case TimelineKind::Vdm: return "VDM";
    case TimelineKind::Request: break;
  }
  // The RDO's fields cannot be read as a voltage without the PDO it requests, so the label stays a
  // bare "Req".
  if (!context.pdo) return "Req";
  const std::uint32_t pdo = *context.pdo;
  const std::uint32_t rdo = r.object(0);
  // The kind of the requested PDO decides where the voltage comes from. A fixed supply takes it
  // from the PDO itself, and an augmented one from the RDO's PPS or AVS voltage field. Any other
  // kind gives no voltage.
  switch (PdoKind(kPdoKind.Of(pdo))) {
    case PdoKind::Fixed: return "Req " + Volts(fixed_pdo::kVoltage.Value(pdo));
    case PdoKind::Augmented:
      if (ApdoKind(kApdoKind.Of(pdo)) == ApdoKind::SprPps) return "Req " + Volts(rdo::kPpsVoltage.Value(rdo));
      return "Req " + Volts(rdo::kAvsVoltage.Value(rdo));
    default: return "Req";
  }
}

std::vector<TimelineEvent> BuildTimeline(const PdCaptureStore& store, double offsetSeconds) {
  std::vector<TimelineEvent> events;
  for (std::size_t row = 0; row < store.rowCount(); ++row) {
    const std::size_t index = store.RecordOfRow(row);
    const PdCaptureRecord& r = store.RecordAt(index);
    const auto kind = TimelineKindOf(r);
    if (!kind) continue;
    const RowTexts texts = store.Row(row);
    TimelineEvent e;
    e.seconds = TimelineSeconds(r, offsetSeconds);
    e.kind = *kind;
    e.label = TimelineLabel(r, store.ContextOf(index));
    e.summary = Text::Verbatim("%1: %2")
                    .Arg(texts.text[std::size_t(Column::Type)])
                    .Arg(texts.text[std::size_t(Column::Description)]);
    e.row = row;
    events.push_back(std::move(e));
  }
  return events;
}

}  // namespace voltarc::pd
