/*
 * Lays out application and bootloader request frames in an output report and reads application
 * frames back through AppRequest. Both builders fill an oversized scratch buffer and append the
 * sum and CRC with PutTrailer. They then copy only the report's size, so trailer bytes past the
 * report end are dropped. AppRequest reads each header field through the same
 * layout::kRequestHeader table the builder writes with.
 */
#include "core/link/frame.h"

#include "core/link/layouts.h"

namespace voltarc {

std::uint16_t Crc16(const std::uint8_t* bytes, std::size_t count) {
  std::uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i < count; ++i) {
    crc ^= bytes[i];
    for (int b = 0; b < 8; ++b) crc = (crc & 1) ? std::uint16_t((crc >> 1) ^ 0xA001) : std::uint16_t(crc >> 1);
  }
  return crc;
}

namespace {

// Sum and CRC follow the last payload byte; trailer bytes past offset 63 are not sent.
void PutTrailer(std::uint8_t* work, int len) {
  unsigned sum = 0;
  // The sum covers the marker through the last payload byte, len + 1 bytes, and only its low byte
  // is kept; the CRC is stored low byte first.
  for (int i = 0; i <= len; ++i) sum += work[i];
  work[len + 1] = std::uint8_t(sum);
  const std::uint16_t crc = Crc16(work, std::size_t(len) + 1);
  work[len + 2] = std::uint8_t(crc);
  work[len + 3] = std::uint8_t(crc >> 8);
}

}  // namespace

bool BuildAppFrame(std::uint8_t cmd, std::uint16_t address, std::span<const std::uint8_t> payload,
                   BuiltFrame& out) {
  std::uint8_t work[proto::kOutReportSize + 8] = {};
  const auto& H = layout::kRequestHeader;
  const std::span<std::uint8_t> bytes(work, proto::kOutReportSize);
  layout::PutRaw(bytes, H.marker, proto::kAppRequest);
  layout::PutRaw(bytes, H.command, cmd);
  int len;
  if (cmd == std::uint8_t(proto::Cmd::Identify)) {
    layout::PutRaw(bytes, H.code, payload.empty() ? 1 : payload[0]);
    // Identification frames end at the code byte, so LEN is that byte's offset.
    len = H.code.offset;
  } else {
    if (payload.size() > std::size_t(proto::kOutReportSize - H.payload)) return false;
    layout::PutRaw(bytes, H.address, address);
    for (std::size_t i = 0; i < payload.size(); ++i) work[std::size_t(H.payload) + i] = payload[i];
    // The last payload byte sits at H.payload + n - 1 and LEN counts from offset 1, which gives
    // H.payload - 1 + n; an empty payload ends just before H.payload.
    len = H.payload - 1 + int(payload.size());
  }
  layout::PutRaw(bytes, H.length, len);
  PutTrailer(work, len);
  for (int i = 0; i < proto::kOutReportSize; ++i) out.report[i] = work[i];
  out.len = len;
  return true;
}

bool BuildBootFrame(std::uint8_t type, std::span<const std::uint8_t> payload,
                    const std::function<std::uint8_t()>& random, BuiltFrame& out) {
  std::uint8_t work[proto::kOutReportSize + 8] = {};
  if (payload.size() > 61) return false;  // LEN 63 at most; trailer past byte 63 is dropped
  work[0] = proto::kBootRequest;
  work[2] = type;
  for (std::size_t i = 0; i < payload.size(); ++i) work[3 + i] = payload[i];
  // LEN covers the LEN byte, the type and the payload, so 61 payload bytes give 63.
  const int len = 2 + int(payload.size());
  work[1] = std::uint8_t(len);
  PutTrailer(work, len);
  work[len + 4] = random();
  work[len + 5] = random();
  for (int i = 0; i < proto::kOutReportSize; ++i) out.report[i] = work[i];
  out.len = len;
  return true;
}

std::optional<AppRequest> AppRequest::Parse(const proto::OutReport& report) {
  if (report[std::size_t(layout::kRequestHeader.marker.offset)] != proto::kAppRequest) return std::nullopt;
  // Only the marker is checked. The AppRequest keeps a reference to report, so report must outlive
  // it.
  return AppRequest(report);
}

namespace {
std::span<const std::uint8_t> Bytes(const proto::OutReport& r) { return {r.data(), r.size()}; }
}  // namespace

std::uint8_t AppRequest::length() const { return std::uint8_t(layout::Raw(Bytes(r_), layout::kRequestHeader.length)); }
std::uint8_t AppRequest::cmd() const { return std::uint8_t(layout::Raw(Bytes(r_), layout::kRequestHeader.command)); }
std::uint8_t AppRequest::code() const { return std::uint8_t(layout::Raw(Bytes(r_), layout::kRequestHeader.code)); }
std::uint16_t AppRequest::address() const {
  return std::uint16_t(layout::Raw(Bytes(r_), layout::kRequestHeader.address));
}
std::uint8_t AppRequest::index() const { return std::uint8_t(layout::Raw(Bytes(r_), layout::kRequestHeader.index)); }
const std::uint8_t* AppRequest::data() const { return r_.data() + layout::kRequestHeader.index.offset + 1; }
std::uint8_t AppRequest::Data(int i) const {
  const int o = layout::kRequestHeader.index.offset + 1 + i;
  // Offsets outside the report give 0 instead of reading past it.
  return o >= 0 && o < proto::kOutReportSize ? r_[std::size_t(o)] : 0;
}
// Little-endian: data bytes 0x34 then 0x12 give 0x1234.
std::uint16_t AppRequest::DataU16(int i) const { return std::uint16_t(Data(i) | Data(i + 1) << 8); }

}  // namespace voltarc
