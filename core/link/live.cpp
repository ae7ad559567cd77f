#include "core/link/live.h"

#include <chrono>
#include <cstring>

namespace voltarc {

using namespace proto;

namespace {

void Recompute(LiveMeasurement& m, bool all) {
  m.values.voltage = double(m.rawVoltage) / 1000000.0;
  m.values.current = double(m.rawCurrent) / 1000000.0;
  m.values.power = double(m.rawPower) / 1000000.0;
  if (all) {
    m.values.temperature = double(m.rawTemperature) / 10.0;
    m.values.dPlus = double(m.rawDPlus) / 1000.0;
    m.values.dMinus = double(m.rawDMinus) / 1000.0;
  }
}

// Reads the run voltage..D- and temperature..status from their offsets in the reply.
void ReadCore(const std::uint8_t* r, int vOff, int tOff, LiveMeasurement& m) {
  m.rawVoltage = I32(r + vOff);
  m.rawCurrent = I32(r + vOff + 4);
  m.rawPower = I32(r + vOff + 8);
  m.rawDPlus = I32(r + vOff + 12);
  m.rawDMinus = I32(r + vOff + 16);
  m.rawTemperature = I16(r + tOff);
  m.meterRateIndex = r[tOff + 2];
  m.statusBits = r[tOff + 3];
}

}  // namespace

bool DecodeLive(const InReport& report, int index, LiveMeasurement& m) {
  const std::uint8_t* r = report.data();
  if (index == int(LiveIndex::Live)) {
    std::memcpy(m.groupEntry.data(), r + 6, m.groupEntry.size());
    ReadCore(r, 30, 58, m);
    Recompute(m, true);
  } else if (index == int(LiveIndex::LiveShort)) {
    // Offsets 6..25 carry voltage..D-, 34..37 temperature..status. Temperature, D+ and
    // D- are not recomputed from the short form.
    ReadCore(r, 6, 34, m);
    Recompute(m, false);
  } else {
    return false;
  }
  ++m.liveSerial;
  return true;
}

void DecodeFastBlock(const InReport& report, LiveMeasurement& m) {
  for (int i = 0; i < kFastBlockSamples; ++i) {
    m.fastBlockA[i] = I16(report.data() + 6 + 2 * i);
    m.fastBlockB[i] = I16(report.data() + 34 + 2 * i);
  }
  m.fastBlockState = 1;
  ++m.fastBlockSerial;
}

void DecodeFastGains(const InReport& report, LiveMeasurement& m) {
  m.fastGainV = I32(report.data() + kFastGainVOffset);
  m.fastGainI = I32(report.data() + kFastGainIOffset);
  m.fastOffsetI = I32(report.data() + kFastOffsetIOffset);
}

FastSample ConvertFastSample(const LiveMeasurement& m, int i) {
  FastSample s;
  s.voltage = m.fastBlockA[i] * 1.25 / 1000.0 * m.fastGainV / 100000.0;
  s.current = m.fastBlockB[i] * 0.25 / 1000.0 * m.fastGainI / 100000.0 - m.fastOffsetI / 1000000.0;
  return s;
}

void LiveStore::OnReport(const InReport& report) {
  if (report[0] != kAppReply) return;
  const int cmd = report[kReplyCmdOffset] & kReplyCmdMask;
  if (cmd != int(Cmd::BlockRead)) return;
  const std::uint16_t addr = U16(report.data() + kReplyAddrOffset);
  const int index = report[kReplyIndexOffset];
  std::unique_lock lk(mutex_);
  if (addr == kAddrLive) {
    if (index == int(LiveIndex::FastBlock)) {
      DecodeFastBlock(report, m_);
      lk.unlock();
      fastBlockCv_.notify_all();
      return;
    }
    DecodeLive(report, index, m_);
  } else if (addr == kAddrConfig && (index == 0 || index == 1)) {
    DecodeFastGains(report, m_);
  }
}

LiveMeasurement LiveStore::Snapshot() const {
  std::lock_guard lk(mutex_);
  return m_;
}

bool LiveStore::WaitForFastBlock(std::uint64_t afterSerial, int timeoutMs) const {
  std::unique_lock lk(mutex_);
  return fastBlockCv_.wait_for(lk, std::chrono::milliseconds(timeoutMs),
                               [&] { return m_.fastBlockSerial > afterSerial; });
}

void LiveStore::SetFastBlockState(std::uint8_t state) {
  std::lock_guard lk(mutex_);
  m_.fastBlockState = state;
}

}  // namespace voltarc
