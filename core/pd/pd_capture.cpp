/*
 * Turns one capture reply into PD capture records and packs records back into a frame in the same
 * layout. Parsing walks the record area from its start, one record at a time, and stops at
 * padding, a VOOC kind or a record that would overrun the area; it reports why it stopped and
 * where. Each record gets the frame's single VBUS sample.
 */
#include "core/pd/pd_capture.h"

#include <cstdio>
#include <cstring>

namespace voltarc::pd {

CaptureFrame ParseCaptureFrame(std::span<const std::uint8_t> frame) {
  CaptureFrame f;
  // A short frame keeps this offset, since nothing is parsed.
  f.endOffset = kFrameRecordsOffset;
  if (frame.size() < std::size_t(kFrameBytes)) {
    f.end = FrameEnd::ShortFrame;
    return f;
  }
  // The size check above keeps these sample bytes inside the frame.
  const std::span<const std::uint8_t, kVbusSampleBytes> vbus(frame.data() + kFrameVbusOffset, kVbusSampleBytes);
  // A VOOC packet is taken only in the first position and gets no VBUS sample.
  if (frame[kFrameRecordsOffset] == std::uint8_t(RecordKind::Vooc)) {
    f.records.push_back(PdCaptureRecord::FromBytes(frame.subspan(kFrameRecordsOffset, kVoocRecordBytes)));
    f.vooc = true;
    f.end = FrameEnd::Vooc;
    f.endOffset = kFrameRecordsOffset + kVoocRecordBytes;
    return f;
  }
  int p = kFrameRecordsOffset;
  // A header needs p + 2 < 60; a record that starts at 58 or 59 cannot be whole.
  while (p < kFrameRecordsEnd) {
    const std::uint8_t k = frame[p];
    if (k == std::uint8_t(RecordKind::Vooc)) {
      f.end = FrameEnd::LateVooc;
      break;
    }
    // Any other unknown kind ends the walk as Complete, treated as padding.
    if (!IsCaptureKind(k)) break;
    if (p + 3 > kFrameRecordsEnd) {
      f.end = FrameEnd::RecordOverruns;
      break;
    }
    const std::uint16_t h = HeaderOf(frame.subspan(std::size_t(p)));
    // This is the 3 + 4n length that WireLength also uses. For example, a two-object record at
    // byte 50 is 11 bytes long and ends at 61, which is past 60, so it is RecordOverruns.
    const int len = kObjectsOffset + 4 * int(header::kObjectCount.Of(h));
    if (p + len > kFrameRecordsEnd) {
      f.end = FrameEnd::RecordOverruns;
      break;
    }
    PdCaptureRecord r = PdCaptureRecord::FromBytes(frame.subspan(std::size_t(p), std::size_t(len)));
    r.setVbusSample(vbus);
    f.records.push_back(r);
    p += len;
  }
  // This is where the next record would have started, or the start of the record that was
  // rejected.
  f.endOffset = p;
  return f;
}

Text FrameEndMessage(const CaptureFrame& f) {
  switch (f.end) {
    case FrameEnd::RecordOverruns:
      return Text(VOLTARC_TEXT("PdAnalyser", "捕获帧第%1字节的记录超出数据区,已丢弃 (record at frame byte %1 runs past byte 59, dropped)"))
          .Arg(f.endOffset);
    case FrameEnd::LateVooc:
      return Text(VOLTARC_TEXT("PdAnalyser", "捕获帧第%1字节出现VOOC记录,已丢弃 (VOOC record at frame byte %1, dropped)"))
          .Arg(f.endOffset);
    case FrameEnd::ShortFrame:
      return VOLTARC_TEXT("PdAnalyser", "捕获帧过短,已丢弃 (capture frame too short, dropped)");
    default:
      return {};
  }
}

int WireLength(const PdCaptureRecord& r) { return r.isVooc() ? kVoocRecordBytes : 3 + 4 * r.objectCount(); }

int PackCaptureFrame(std::span<const PdCaptureRecord> records, std::int16_t vbusRaw, std::int16_t ibusRaw,
                     std::span<std::uint8_t> frame) {
  // A frame buffer that is too small gets nothing written and 0 returned.
  if (frame.size() < std::size_t(kFrameBytes)) return 0;
  // The record area is zeroed so that bytes after the last record do not keep what the buffer held
  // before.
  std::memset(frame.data() + kFrameRecordsOffset, 0, std::size_t(kFrameRecordsEnd - kFrameRecordsOffset));
  int p = kFrameRecordsOffset, taken = 0;
  for (const auto& r : records) {
    if (r.isVooc()) {
      if (taken == 0) {  // a VOOC packet travels alone
        std::memcpy(frame.data() + p, r.bytes.data(), kVoocRecordBytes);
        taken = 1;
      }
      // A VOOC packet after PD records ends this frame without being taken, so it leads the next
      // frame.
      break;
    }
    const int len = WireLength(r);
    // Packing stops at the first record that does not fit, which keeps the order; the caller
    // passes the rest again.
    if (p + len > kFrameRecordsEnd) break;
    std::memcpy(frame.data() + p, r.bytes.data(), std::size_t(len));
    p += len;
    ++taken;
  }
  ::voltarc::layout::PutRaw(frame, ::voltarc::layout::kCaptureFrame.vbusVoltage, vbusRaw);
  ::voltarc::layout::PutRaw(frame, ::voltarc::layout::kCaptureFrame.vbusCurrent, ibusRaw);
  return taken;
}

}  // namespace voltarc::pd
