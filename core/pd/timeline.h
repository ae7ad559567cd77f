// PD messages placed on a recording's time axis.
//
// Two clocks meet here. A recording's axis starts at its first sample (RecordingPoint::time,
// days from 0); a capture's rows carry seconds since the capture's time base (the arrival of
// its first record). Both are read off the host's steady clock, so one number links them:
// the offset, in seconds, that turns a record's own seconds into seconds on the recording's
// axis (capture time base minus recording start, both on the steady clock). The meter's
// capture frames carry no time stamps of their own, so a row's time is its report's arrival:
// it lags the message on the line by the frame's gathering in the meter and the USB read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/pd/pd_store.h"
#include "core/text/text.h"

namespace voltarc::pd {

// The message kinds the curve marks; the list names each once (id for files, for the
// kind's show/hide switch).
#define VOLTARC_TIMELINE_KINDS(X) \
  X(SourceCaps, "source-caps")    \
  X(Request, "request")           \
  X(Accept, "accept")             \
  X(Reject, "reject")             \
  X(PsRdy, "ps-rdy")              \
  X(HardReset, "hard-reset")      \
  X(SoftReset, "soft-reset")      \
  X(Vdm, "vdm")

enum class TimelineKind : std::uint8_t {
#define VOLTARC_TIMELINE_KIND_ENUM(name, id) name,
  VOLTARC_TIMELINE_KINDS(VOLTARC_TIMELINE_KIND_ENUM)
#undef VOLTARC_TIMELINE_KIND_ENUM
};
inline constexpr int kTimelineKindCount = 8;
const char* TimelineKindId(TimelineKind kind);  // "source-caps", "ps-rdy", ...
std::optional<TimelineKind> ParseTimelineKind(const std::string& id);

struct TimelineEvent {
  double seconds = 0;       // on the recording's axis (seconds since its first sample)
  TimelineKind kind = TimelineKind::SourceCaps;
  std::string label;        // short marker text: "Caps", "Req 9V", "PS_RDY", "HRST"
  Text summary;             // the row's type and description, as the message list shows them
  std::size_t row = 0;      // the message list's row

  friend bool operator==(const TimelineEvent& a, const TimelineEvent& b) {
    return a.seconds == b.seconds && a.kind == b.kind && a.label == b.label && a.row == b.row;
  }
};

// The kind a record is marked as, if any (GoodCRC and the rest are not).
std::optional<TimelineKind> TimelineKindOf(const PdCaptureRecord& record);
// The marker label of a record of that kind; a Request names the voltage it asks for
// ("Req 9V", "Req 6.5V") when the saved capabilities tell it.
std::string TimelineLabel(const PdCaptureRecord& record, const RequestContext& context);

// Seconds to add to a record's own seconds to place it on the recording's axis.
// Both arguments are seconds on the steady clock.
inline double CaptureOffsetSeconds(double captureBaseSteady, double recordingStartSteady) {
  return captureBaseSteady - recordingStartSteady;
}

// The offset of a live capture on a running (or finished) recording: nothing until the
// capture has its time base and the recording its first sample (Recorder::StartSteadySeconds).
inline std::optional<double> LiveCaptureOffset(const PdCaptureStore& store, std::optional<double> recordingStartSteady) {
  if (!store.timeBase() || !recordingStartSteady) return std::nullopt;
  return CaptureOffsetSeconds(*store.timeBase(), *recordingStartSteady);
}

// One event per marked row of `store`, in row order.
std::vector<TimelineEvent> BuildTimeline(const PdCaptureStore& store, double offsetSeconds);

// Seconds on the recording's axis of a record.
inline double TimelineSeconds(const PdCaptureRecord& record, double offsetSeconds) {
  return record.seconds() + offsetSeconds;
}

}  // namespace voltarc::pd
