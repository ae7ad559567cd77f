// Small builders for PD records and capture frames used across the pd tests.
#pragma once
#include <initializer_list>
#include <vector>

#include "core/link/protocol.h"
#include "core/link/reply_builder.h"
#include "core/pd/pd_capture.h"
#include "core/pd/pd_record.h"

namespace voltarc::pd::testing {

inline constexpr std::uint32_t kFixed5V3A = 0x0001912C;
inline constexpr std::uint32_t kFixed9V3A = 0x0002D12C;
inline constexpr std::uint32_t kPps3v3To21V3A = 0xC1A4213C;
inline constexpr std::uint32_t kBattery = 0x5901905A;  // battery 5-20 V, 22.5 W

// SOP message from the source (bit 8 set), PD 3.0, DFP.
inline PdCaptureRecord SrcMsg(int type, std::initializer_list<std::uint32_t> objects, int id = 0) {
  std::vector<std::uint32_t> o(objects);
  return MakePdRecord(RecordKind::Sop, MakeHeader(type, int(o.size()), id, true, true), o);
}
// SOP message from the sink (bit 8 clear), PD 3.0, UFP.
inline PdCaptureRecord SnkMsg(int type, std::initializer_list<std::uint32_t> objects, int id = 0) {
  std::vector<std::uint32_t> o(objects);
  return MakePdRecord(RecordKind::Sop, MakeHeader(type, int(o.size()), id, false, false), o);
}
inline PdCaptureRecord Vooc(std::uint8_t cmd, std::uint16_t word, std::uint8_t b4 = 0, std::uint8_t b5 = 0) {
  PdCaptureRecord r;
  r.bytes[0] = std::uint8_t(RecordKind::Vooc);
  r.bytes[1] = cmd;
  r.bytes[2] = std::uint8_t(word);
  r.bytes[3] = std::uint8_t(word >> 8);
  r.bytes[4] = b4;
  r.bytes[5] = b5;
  return r;
}
inline PdCaptureRecord HardReset(int type) {
  return MakePdRecord(RecordKind::HardReset, std::uint16_t(type));
}

// A capture reply (0xAA, 0x22, 0x0B05, index 5) holding `records` packed from byte 6.
inline proto::InReport CaptureReport(std::initializer_list<PdCaptureRecord> records, std::int16_t vraw = 4000,
                                     std::int16_t iraw = 3205) {
  proto::InReport r = ReplyBuilder::Live(proto::LiveIndex::PdCapture);
  std::vector<PdCaptureRecord> v(records);
  PackCaptureFrame(v, vraw, iraw, r);
  return r;
}

}  // namespace voltarc::pd::testing
