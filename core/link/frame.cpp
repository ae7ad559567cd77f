#include "core/link/frame.h"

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
  work[0] = proto::kAppRequest;
  work[2] = cmd;
  int len;
  if (cmd == std::uint8_t(proto::Cmd::Identify)) {
    work[3] = payload.empty() ? 1 : payload[0];
    len = 3;
  } else {
    if (payload.size() > 59) return false;
    proto::PutU16(work + 3, address);
    for (std::size_t i = 0; i < payload.size(); ++i) work[5 + i] = payload[i];
    len = 4 + int(payload.size());
  }
  work[1] = std::uint8_t(len);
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
  const int len = 2 + int(payload.size());
  work[1] = std::uint8_t(len);
  PutTrailer(work, len);
  work[len + 4] = random();
  work[len + 5] = random();
  for (int i = 0; i < proto::kOutReportSize; ++i) out.report[i] = work[i];
  out.len = len;
  return true;
}

}  // namespace voltarc
