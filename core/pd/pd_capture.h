// Capture frames: the meter reports captured PD messages in block-read replies at index 5.
// Records are packed from frame byte 6 up to byte 59; bytes 60-63 carry the VBUS sample
// that applies to every record of the frame. A frame whose byte 6 is 0x0B carries one VOOC
// packet in bytes 6-11 instead.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/pd/pd_record.h"
#include "core/text/text.h"

namespace voltarc::pd {

// The frame's layout: ::voltarc::layout::kCaptureFrame (core/link/layouts.h).
inline constexpr int kFrameRecordsOffset = ::voltarc::layout::kCaptureFrame.recordsOffset;
inline constexpr int kFrameRecordsEnd = ::voltarc::layout::kCaptureFrame.recordsEnd;  // one past the last record byte
inline constexpr int kFrameVbusOffset = ::voltarc::layout::kCaptureFrame.vbusVoltage.offset;
inline constexpr int kFrameBytes = ::voltarc::layout::kCaptureFrame.bytes;  // bytes of the reply the parser reads

// Why the parsing of a frame ended.
enum class FrameEnd {
  Complete,        // an unknown kind (padding) or the end of the record area
  Vooc,            // one VOOC packet
  RecordOverruns,  // a record would run past byte 59; the records before it are kept
  LateVooc,        // a VOOC kind after byte 6; the records before it are kept
  ShortFrame,      // fewer than 64 bytes given
};

struct CaptureFrame {
  std::vector<PdCaptureRecord> records;  // with the VBUS sample; seconds not yet set
  bool vooc = false;                     // records holds the one VOOC packet
  FrameEnd end = FrameEnd::Complete;
  int endOffset = 0;                     // frame offset where parsing ended
};

// Parses the records of one capture reply, `frame` starting at the reply marker.
CaptureFrame ParseCaptureFrame(std::span<const std::uint8_t> frame);

// The log line for an abnormal end, or empty.
Text FrameEndMessage(const CaptureFrame& f);

// Packs records as the meter does: consecutive from byte 6, VBUS sample at 60-63. Returns
// how many of `records` fitted (at least one when the first fits).
int PackCaptureFrame(std::span<const PdCaptureRecord> records, std::int16_t vbusRaw, std::int16_t ibusRaw,
                     std::span<std::uint8_t> frame);
// Length of a record on the wire: 6 for VOOC, 3 + 4n for PD messages and hard resets.
int WireLength(const PdCaptureRecord& r);

}  // namespace voltarc::pd
