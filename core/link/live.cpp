/*
 * Decodes the meter's live, fast-sample and gain replies into a LiveMeasurement and publishes it
 * through LiveStore. The constructor registers three rows on the store's own router; OnReply, or
 * OnReport after parsing, routes each reply on the reader thread to TakeLive, TakeFastBlock or
 * TakeGains, and each decodes under mutex_. Readers take whole copies with Snapshot, drain the
 * bounded fast-block queue with TakeFastBlocks, or wait on a newer fastBlockSerial with
 * WaitForFastBlock. Each queued block carries the gains in force when it arrived, so converting it
 * later ignores gains that came after.
 */
#include "core/link/live.h"

#include "core/link/layouts.h"
#include "core/link/reply.h"
#include "core/link/routes.h"

#include <chrono>
#include <cstring>

namespace voltarc {

using namespace proto;

namespace {

std::span<const std::uint8_t> Bytes(const InReport& r) { return {r.data(), r.size()}; }

}  // namespace

bool DecodeLive(const InReport& report, int index, LiveMeasurement& m) {
  const layout::LiveLayout* L = layout::LiveLayoutFor(index);
  // No layout means the index is no live form: m stays untouched and liveSerial does not advance.
  if (!L) return false;
  const auto b = Bytes(report);
  // The 24 bytes of groupEntry are copied only when the layout has a group capacity field.
  if (L->groupCapacityMah.present())
    std::memcpy(m.groupEntry.data(), report.data() + layout::kGroupEntryOffset, m.groupEntry.size());
  // Raw fields are taken for both forms; the casts narrow each to its member's width.
  m.rawVoltage = std::int32_t(layout::Raw(b, L->voltage));
  m.rawCurrent = std::int32_t(layout::Raw(b, L->current));
  m.rawPower = std::int32_t(layout::Raw(b, L->power));
  m.rawDPlus = std::int32_t(layout::Raw(b, L->dPlus));
  m.rawDMinus = std::int32_t(layout::Raw(b, L->dMinus));
  m.rawTemperature = std::int16_t(layout::Raw(b, L->temperature));
  m.meterRateIndex = std::uint8_t(layout::Raw(b, L->rateIndex));
  m.statusBits = std::uint8_t(layout::Raw(b, L->status));
  m.values.voltage = layout::Value(b, L->voltage);
  m.values.current = layout::Value(b, L->current);
  m.values.power = layout::Value(b, L->power);
  // The short form leaves temperature, D+ and D- as they were.
  if (index == int(LiveIndex::Live)) {
    m.values.temperature = layout::Value(b, L->temperature);
    m.values.dPlus = layout::Value(b, L->dPlus);
    m.values.dMinus = layout::Value(b, L->dMinus);
  }
  // Counts every accepted decode, full or short, so a reader comparing serials sees a new decode
  // even when the values repeat.
  ++m.liveSerial;
  return true;
}

void DecodeFastBlock(const InReport& report, LiveMeasurement& m) {
  const auto b = Bytes(report);
  // FastSampleAt derives the field of sample i from the first sample's field; all 14 of each kind
  // are copied, though only 10 are converted.
  for (int i = 0; i < kFastBlockSamples; ++i) {
    m.fastBlockA[i] = std::int16_t(layout::Raw(b, layout::FastSampleAt(layout::kFastBlock.voltageSample, i)));
    m.fastBlockB[i] = std::int16_t(layout::Raw(b, layout::FastSampleAt(layout::kFastBlock.currentSample, i)));
  }
  m.fastBlockState = 1;
  ++m.fastBlockSerial;
}

void DecodeFastGains(const InReport& report, LiveMeasurement& m) {
  const auto b = Bytes(report);
  // Gains stay raw here; their scales are applied only when a sample is converted.
  m.fastGainV = std::int32_t(layout::Raw(b, layout::kConfigBlock.gainV));
  m.fastGainI = std::int32_t(layout::Raw(b, layout::kConfigBlock.gainI));
  m.fastOffsetI = std::int32_t(layout::Raw(b, layout::kConfigBlock.zeroI));
}

namespace {

// sample x its scale x gain (the gain's scale applied last), less the current zero.
FastSample Convert(std::int16_t a, std::int16_t b, std::int32_t gainV, std::int32_t gainI, std::int32_t offsetI) {
  const auto& F = layout::kFastBlock;
  const auto& C = layout::kConfigBlock;
  FastSample s;
  // The sample is scaled first, multiplied by the raw gain, and the gain's own scale is applied to
  // the product.
  s.voltage = layout::Scale(layout::Scale(a, F.voltageSample.scale) * gainV, C.gainV.scale);
  // The zero is scaled on its own and subtracted after the gain, so gainI never multiplies it.
  s.current = layout::Scale(layout::Scale(b, F.currentSample.scale) * gainI, C.gainI.scale) -
              layout::Scale(offsetI, C.zeroI.scale);
  return s;
}

}  // namespace

FastSample ConvertFastSample(const LiveMeasurement& m, int i) {
  // i indexes the 14-entry arrays unchecked, so it must stay below kFastBlockSamples.
  return Convert(m.fastBlockA[std::size_t(i)], m.fastBlockB[std::size_t(i)], m.fastGainV, m.fastGainI, m.fastOffsetI);
}

FastSample ConvertFastSample(const FastBlock& b, int i) {
  return Convert(b.a[std::size_t(i)], b.b[std::size_t(i)], b.gainV, b.gainI, b.offsetI);
}

std::int64_t LiveStore::NowMs() {
  using namespace std::chrono;
  // Steady clock: stamps compare only with each other and do not jump when the wall clock is set.
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::size_t LiveStore::TakeFastBlocks(std::vector<FastBlock>& out) {
  out.clear();
  std::lock_guard lk(mutex_);
  // Copying then clearing under one lock hands each block out exactly once, oldest first.
  out.assign(blocks_.begin(), blocks_.end());
  blocks_.clear();
  return out.size();
}

std::uint64_t LiveStore::droppedBlocks() const {
  std::lock_guard lk(mutex_);
  return dropped_;
}

LiveStore::LiveStore() {
  // Each lambda captures this, which is why the store cannot be copied; the registrations stay in
  // rows_ for the store's lifetime.
  rows_.push_back(router_.Register(routes::kLiveAny, "live values", [this](const ReplyView& r) { TakeLive(r); }));
  rows_.push_back(router_.Register(routes::kFastBlock, "fast samples", [this](const ReplyView& r) { TakeFastBlock(r); }));
  rows_.push_back(
      router_.Register(routes::kCalibrationBlocks, "fast-sample gains", [this](const ReplyView& r) { TakeGains(r); }));
}

void LiveStore::OnReply(const ReplyView& reply) { router_.Route(reply); }

void LiveStore::OnReport(const InReport& report) {
  // A report that does not parse is dropped without notice.
  if (const auto reply = ReplyView::Parse(report)) OnReply(*reply);
}

void LiveStore::TakeLive(const ReplyView& reply) {
  std::lock_guard lk(mutex_);
  // liveAtMs is stamped only when DecodeLive accepted the index.
  if (DecodeLive(reply.raw(), reply.index(), m_)) m_.liveAtMs = NowMs();
}

void LiveStore::TakeFastBlock(const ReplyView& reply) {
  {
    std::lock_guard lk(mutex_);
    DecodeFastBlock(reply.raw(), m_);
    FastBlock b;
    // Copies the samples and the gains current now, so a later gains reply cannot change how this
    // block converts.
    b.a = m_.fastBlockA;
    b.b = m_.fastBlockB;
    b.gainV = m_.fastGainV;
    b.gainI = m_.fastGainI;
    b.offsetI = m_.fastOffsetI;
    b.serial = m_.fastBlockSerial;
    // At 65536 queued blocks the oldest is dropped and counted, keeping the queue bounded when
    // nobody takes blocks.
    if (blocks_.size() == kMaxQueuedBlocks) {
      blocks_.pop_front();
      ++dropped_;
    }
    blocks_.push_back(b);
  }
  // Notified after the lock is released, so a woken waiter need not block on mutex_ at once.
  fastBlockCv_.notify_all();
}

void LiveStore::TakeGains(const ReplyView& reply) {
  std::lock_guard lk(mutex_);
  DecodeFastGains(reply.raw(), m_);
}

LiveMeasurement LiveStore::Snapshot() const {
  std::lock_guard lk(mutex_);
  return m_;
}

bool LiveStore::WaitForFastBlock(std::uint64_t afterSerial, int timeoutMs) const {
  std::unique_lock lk(mutex_);
  // The predicate covers spurious wake-ups and returns true at once if a newer block already came;
  // false means the time ran out.
  return fastBlockCv_.wait_for(lk, std::chrono::milliseconds(timeoutMs),
                               [&] { return m_.fastBlockSerial > afterSerial; });
}

void LiveStore::SetFastBlockState(std::uint8_t state) {
  std::lock_guard lk(mutex_);
  m_.fastBlockState = state;
}

}  // namespace voltarc
