/*
 * Simulates the meter's configuration memory and offline recorder: working settings and
 * calibration live in members, and the store registers copy them into named blobs in the NV store,
 * from which LoadStored rebuilds them at construction and after a power loss. Measured values go
 * through the working constants (gain times the scenario-scaled reading, minus a zero for
 * current). Advance is the one clock: most entry points call it first, so that auto-start, due
 * records, the capacity and time limits and auto-stop are applied before a reply is built. Offline
 * groups are written back to their blob whenever records are appended or recording starts or
 * stops.
 */
#include "core/sim/sim_config_memory.h"

#include <algorithm>
#include <cmath>

#include "core/link/frame.h"
#include "core/link/layouts.h"
#include "core/link/reply_builder.h"
#include "core/maint/calibration_block.h"

namespace voltarc::sim {

using namespace proto;
namespace m = voltarc::maint;

namespace {

constexpr char kNvSettings[] = "config.settings";
constexpr char kNvMainCal[] = "config.main-cal";
constexpr char kNvBackupCal[] = "config.backup-cal";
constexpr char kNvGroups[] = "offline.groups";
constexpr int kCalBlobSize = 15;
// Intervals count in tenths of a second, so one tenth is 100 ms.
constexpr int kMsPerTenth = 100;
// Ten minutes is 600 s, which is 6000 tenths; the stop time is compared in these units.
constexpr double kTenthsPer10Min = 6000;

// Clamps to the int16 range before rounding, so 40.0 V as 40000 mV is stored as 32767 instead of
// wrapping.
std::int16_t Clamp16(double v) { return std::int16_t(std::lround(std::clamp(v, -32768.0, 32767.0))); }

// Packs a calibration area into 15 bytes: the three 32-bit constants at offsets 0, 4 and 8, then
// one byte each for the temperature offset, reference and drift.
std::vector<std::uint8_t> CalBlob(const SimCalibration& c) {
  std::vector<std::uint8_t> b(kCalBlobSize);
  PutU32(&b[0], std::uint32_t(c.gainV));
  PutU32(&b[4], std::uint32_t(c.gainI));
  PutU32(&b[8], std::uint32_t(c.zeroUa));
  b[12] = std::uint8_t(c.tempOffset);
  b[13] = std::uint8_t(c.tempReference);
  b[14] = std::uint8_t(c.tempDrift);
  return b;
}

std::optional<SimCalibration> CalFromBlob(const std::optional<std::vector<std::uint8_t>>& b) {
  // A missing blob or one of the wrong length yields nullopt, and the caller falls back to default
  // (unity) constants.
  if (!b || b->size() != std::size_t(kCalBlobSize)) return std::nullopt;
  SimCalibration c;
  c.gainV = I32(&(*b)[0]);
  c.gainI = I32(&(*b)[4]);
  c.zeroUa = I32(&(*b)[8]);
  c.tempOffset = std::int8_t((*b)[12]);
  c.tempReference = std::int8_t((*b)[13]);
  c.tempDrift = std::int8_t((*b)[14]);
  return c;
}

// A plausible charge, recorded every 3.6 s: constant current, then a taper.
SimGroup MakeCharge(int records, double volts, double sag, double amps, double ccFraction, double endAmps,
                    std::uint32_t seed) {
  SimGroup g;
  const double dtMs = 3600;
  for (int k = 0; k < records; ++k) {
    // A linear congruential step; the top 24 bits scaled by 2^24 give noise in [-0.5, 0.5).
    seed = seed * 1664525u + 1013904223u;
    const double noise = (double(seed >> 8) / double(1u << 24) - 0.5);
    const double t = double(k) / records;
    double i = amps;
    // The first three records ramp up to full current: k = 0, 1, 2 give 1/4, 1/2 and 3/4 of
    // `amps`.
    if (k < 3) i = amps * (k + 1) / 4.0;
    else if (t > ccFraction) i = endAmps + (amps - endAmps) * std::exp(-(t - ccFraction) * 9.0);
    i += noise * 0.02;
    const double v = volts - sag * i + noise * 0.01;
    const m::OfflineRecord r{Clamp16(v * 1000), Clamp16(i * 1000)};
    g.records.push_back(m::EncodeOfflineRecord(r));
    // Each record spans 3600 ms, so the group sums mA·ms and mW·ms, and its duration grows by 36
    // tenths; 320 records make 11520 tenths.
    g.chargeMaMs += r.milliamps * dtMs;
    g.energyMwMs += r.milliamps * r.millivolts / 1000.0 * dtMs;
    g.duration += 36;
  }
  return g;
}

}  // namespace

m::GroupEntry SimGroup::Entry() const {
  m::GroupEntry e;
  // Splits the accumulated totals into whole units and a remainder; a negative total gives 0 whole
  // units and leaves everything in the rest.
  const double whole = std::max(0.0, std::floor(chargeMaMs / m::kRemainderPerUnit));
  const double wholeE = std::max(0.0, std::floor(energyMwMs / m::kRemainderPerUnit));
  e.capacityMah = std::uint32_t(whole);
  e.energyMwh = std::uint32_t(wholeE);
  e.capacityRest = std::int32_t(std::lround(chargeMaMs - whole * m::kRemainderPerUnit));
  e.energyRest = std::int32_t(std::lround(energyMwMs - wholeE * m::kRemainderPerUnit));
  e.duration = duration;
  // The record count is narrowed to 16 bits, the same width the group blob uses for it.
  e.records = std::uint16_t(records.size());
  return e;
}

std::array<SimGroup, m::kGroupCount> FactoryGroups() {
  std::array<SimGroup, m::kGroupCount> g;
  // Only groups 0 and 1 are filled; every other group stays empty.
  g[0] = MakeCharge(320, 9.06, 0.08, 2.0, 0.55, 0.35, 7);   // a phone on a 9 V PD charger
  g[1] = MakeCharge(240, 5.12, 0.10, 1.5, 0.70, 0.20, 11);  // a power bank on 5 V
  return g;
}

SimConfigMemory::SimConfigMemory(const Scenario& scenario, SimWorld world, SimNvStore& nv)
    : sc_(scenario), world_(std::move(world)), nv_(nv), vscale_(scenario.vscale), iscale_(scenario.iscale) {
  // Both constructors end by loading the stored memory, so a new object starts with what was last
  // stored.
  LoadStored();
}

SimConfigMemory::SimConfigMemory(const Scenario& scenario, SimWorld world, std::shared_ptr<SimNvStore> nv)
    : sc_(scenario),
      world_(std::move(world)),
      nvOwner_(std::move(nv)),
      nv_(*nvOwner_),
      vscale_(scenario.vscale),
      iscale_(scenario.iscale) {
  LoadStored();
}

void SimConfigMemory::LoadStored() {
  settings_ = m::FactorySettings();
  // A settings blob is accepted only at exactly the record size; otherwise factory settings stay.
  if (auto s = nv_.Get(kNvSettings); s && s->size() == std::size_t(m::kRecSize))
    std::copy(s->begin(), s->end(), settings_.bytes.begin());
  working_ = CalFromBlob(nv_.Get(kNvMainCal)).value_or(SimCalibration{});
  backup_ = CalFromBlob(nv_.Get(kNvBackupCal)).value_or(SimCalibration{});
  // Offline groups: "current group, then per group: entry, record count (u16), records".
  const auto blob = nv_.Get(kNvGroups);
  bool loaded = false;
  if (blob && !blob->empty()) {
    const auto& b = *blob;
    // Byte 0 holds the current group; each group then takes an encoded entry, a 16-bit record
    // count (low byte first) and four bytes per record.
    std::size_t at = 1;
    std::array<SimGroup, m::kGroupCount> groups;
    loaded = true;
    for (auto& g : groups) {
      // A blob truncated anywhere discards all groups, not just the damaged one, and factory
      // groups are used instead.
      if (at + m::kGroupEntrySize + 2 > b.size()) {
        loaded = false;
        break;
      }
      const m::GroupEntry e = m::DecodeGroupEntry({b.data() + at, std::size_t(m::kGroupEntrySize)});
      at += m::kGroupEntrySize;
      const std::size_t n = U16(&b[at]);
      at += 2;
      if (at + 4 * n > b.size()) {
        loaded = false;
        break;
      }
      for (std::size_t k = 0; k < n; ++k, at += 4) g.records.push_back(U32(&b[at]));
      // Totals are rebuilt from the entry's whole units and remainder, the reverse of
      // SimGroup::Entry; the entry's record count is not used, the real record list gives it.
      g.chargeMaMs = e.capacityMah * m::kRemainderPerUnit + e.capacityRest;
      g.energyMwMs = e.energyMwh * m::kRemainderPerUnit + e.energyRest;
      g.duration = e.duration;
    }
    if (loaded) {
      groups_ = std::move(groups);
      // A stored current group beyond the last group is clamped to the last one.
      currentGroup_ = std::min<int>(b[0], m::kGroupCount - 1);
    }
  }
  if (!loaded) {
    groups_ = FactoryGroups();
    // Group 2 is the first group the factory contents leave empty.
    currentGroup_ = 2;
  }
  // The record's current-group byte always mirrors currentGroup_, whatever the stored settings
  // held.
  settings_.SetU8(m::kRecCurrentGroup, std::uint8_t(currentGroup_));
}

void SimConfigMemory::StoreSettings() {
  nv_.Put(kNvSettings, std::vector<std::uint8_t>(settings_.bytes.begin(), settings_.bytes.end()));
}

void SimConfigMemory::StoreCalibration(const char* name, const SimCalibration& c) { nv_.Put(name, CalBlob(c)); }

void SimConfigMemory::StoreGroups() {
  // Written in the layout LoadStored reads; counts and records go out low byte first.
  std::vector<std::uint8_t> b{std::uint8_t(currentGroup_)};
  for (const SimGroup& g : groups_) {
    const auto e = m::EncodeGroupEntry(g.Entry());
    b.insert(b.end(), e.begin(), e.end());
    b.push_back(std::uint8_t(g.records.size()));
    b.push_back(std::uint8_t(g.records.size() >> 8));
    for (std::uint32_t r : g.records)
      for (int k = 0; k < 4; ++k) b.push_back(std::uint8_t(r >> (8 * k)));
  }
  nv_.Put(kNvGroups, std::move(b));
}

void SimConfigMemory::OnPowerLoss() {
  // Stopping first stores the groups, so records taken before the loss survive; reloading then
  // drops every unstored settings or calibration write.
  if (recording_) StopRecording();
  LoadStored();
}

namespace {

// The calibration constants as factors and amperes.
double Gain(std::int32_t raw) { return layout::Scale(raw, layout::kConfigBlock.gainV.scale); }
double Zero(std::int32_t raw) { return layout::Scale(raw, layout::kConfigBlock.zeroI.scale); }

}  // namespace

double SimConfigMemory::MeasuredVoltage(double trueVolts) const {
  return Gain(working_.gainV) * RawVoltage(trueVolts);
}

double SimConfigMemory::MeasuredCurrent(double trueAmps) const {
  // The zero is subtracted before the gain is applied, in amperes.
  return Gain(working_.gainI) * (RawCurrent(trueAmps) - Zero(working_.zeroUa));
}

double SimConfigMemory::MeasuredTemperature(double trueCelsius) const { return trueCelsius + working_.tempOffset; }

int SimConfigMemory::ChannelCapacity() const {
  // The merge flag switches the limit between the merged and per-group record counts.
  return settings_.Flag(m::kFlagMerge) ? m::kMergedRecords : m::kRecordsPerGroup;
}

void SimConfigMemory::StartRecording(int group, std::int64_t nowMs) {
  if (group < 0 || group >= m::kGroupCount) return;
  // The current group changes even when the start is refused because that group is full.
  currentGroup_ = group;
  settings_.SetU8(m::kRecCurrentGroup, std::uint8_t(group));
  if (int(groups_[std::size_t(group)].records.size()) >= ChannelCapacity()) return;  // full
  recording_ = true;
  // An interval of zero is treated as one tenth, so the next record is never due immediately;
  // interval 10 puts the first record 1000 ms after the start.
  const int interval = std::max(1, settings_.interval());
  nextRecordMs_ = nowMs + std::int64_t(interval) * kMsPerTenth;
  StoreGroups();
}

void SimConfigMemory::StopRecording() {
  recording_ = false;
  StoreGroups();
}

void SimConfigMemory::AppendRecord() {
  SimGroup& g = groups_[std::size_t(currentGroup_)];
  // A world without a voltage or current source records zero for it.
  const double v = world_.vbus ? MeasuredVoltage(world_.vbus()) : 0.0;
  const double i = world_.current ? MeasuredCurrent(world_.current()) : 0.0;
  const m::OfflineRecord r{Clamp16(v * 1000), Clamp16(i * 1000)};
  const int interval = std::max(1, settings_.interval());
  const double dtMs = double(interval) * kMsPerTenth;
  g.records.push_back(m::EncodeOfflineRecord(r));
  // With interval 10 (1000 ms), 2000 mA at 9000 mV adds 2,000,000 mA·ms and 18,000,000 mW·ms, and
  // 10 tenths of duration.
  g.chargeMaMs += r.milliamps * dtMs;
  g.energyMwMs += r.milliamps * (r.millivolts / 1000.0) * dtMs;
  g.duration += std::uint32_t(interval);
}

void SimConfigMemory::Advance(std::int64_t nowMs) {
  // Time never runs backwards; an earlier `nowMs` is treated as the last one seen.
  if (nowMs < lastMs_) nowMs = lastMs_;
  lastMs_ = nowMs;
  const double ma = world_.current ? MeasuredCurrent(world_.current()) * 1000 : 0.0;
  // Auto-start is re-armed only once the current has fallen below the stop threshold.
  if (!autoStartArmed_ && ma < settings_.stopCurrent()) autoStartArmed_ = true;
  if (!recording_ && autoStartArmed_ && settings_.Flag(m::kFlagAutoStart) && ma > settings_.startCurrent())
    StartRecording(currentGroup_, nowMs);
  bool appended = false;
  // A loop rather than a single step, so a late call catches up on every record that fell due;
  // interval 5 and a call 1.2 s late append two records.
  while (recording_ && nowMs >= nextRecordMs_) {
    AppendRecord();
    appended = true;
    nextRecordMs_ += std::int64_t(std::max(1, settings_.interval())) * kMsPerTenth;
    const SimGroup& g = groups_[std::size_t(currentGroup_)];
    const bool full = int(g.records.size()) >= ChannelCapacity();
    // A stop time of 3 ends the recording once the duration reaches 18000 tenths, thirty minutes.
    const bool timeUp = settings_.Flag(m::kFlagTimedStop) && settings_.stopTime() > 0 &&
                        g.duration >= settings_.stopTime() * kTenthsPer10Min;
    if (full || timeUp) {
      // A time-limit stop disarms auto-start, so a load still drawing current does not start a new
      // recording at once; a full group does not disarm it.
      if (timeUp) autoStartArmed_ = false;
      recording_ = false;
    }
  }
  // Auto-stop is checked after the records due have been taken.
  if (recording_ && settings_.Flag(m::kFlagAutoStop) && ma < settings_.stopCurrent()) recording_ = false;
  // The blob is rewritten only when records were appended.
  if (appended) StoreGroups();
}

void SimConfigMemory::Poll(std::int64_t nowMs, std::vector<InReport>&) { Advance(nowMs); }

void SimConfigMemory::FillLiveReport(InReport& r, std::int64_t nowMs) {
  // Advancing first makes the entry and recording bit reflect `nowMs`.
  Advance(nowMs);
  const auto e = m::EncodeGroupEntry(groups_[std::size_t(currentGroup_)].Entry());
  std::copy(e.begin(), e.end(), r.begin() + layout::kGroupEntryOffset);
  SetRecordingBit(r, layout::kLiveFull);
}

void SimConfigMemory::SetRecordingBit(InReport& r, const layout::LiveLayout& L) const {
  const std::span<std::uint8_t> b(r.data(), r.size());
  const auto status = std::uint8_t(layout::Raw(b, L.status));
  // Only the recording bit changes; the other status bits stay as the reply had them.
  layout::PutRaw(b, L.status, (status & ~layout::kRecordingBit) | (recording_ ? layout::kRecordingBit : 0));
}

void SimConfigMemory::ApplyToLiveReply(InReport& r, std::int64_t nowMs) {
  const auto reply = ReplyView::Parse(r);
  // Only block reads of the live address are rewritten; every other reply passes through
  // unchanged.
  if (!reply || !reply->Is(Cmd::BlockRead) || reply->address() != kAddrLive) return;
  std::span<std::uint8_t> b(r.data(), r.size());
  const int index = reply->index();
  if (const layout::LiveLayout* L = layout::LiveLayoutFor(index)) {
    const double v = MeasuredVoltage(layout::Value(b, L->voltage));
    const double i = MeasuredCurrent(layout::Value(b, L->current));
    layout::PutValue(b, L->voltage, v);
    layout::PutValue(b, L->current, i);
    // Power is the product of the calibrated voltage and current, not the calibrated true power.
    layout::PutValue(b, L->power, v * i);
    layout::PutValue(b, L->temperature, MeasuredTemperature(layout::Value(b, L->temperature)));
    // The full live report also carries the offline fields; other layouts only get the recording
    // bit.
    if (index == int(LiveIndex::Live)) {
      FillLiveReport(r, nowMs);
    } else {
      Advance(nowMs);
      SetRecordingBit(r, *L);
    }
    return;
  }
  if (index == int(LiveIndex::FastBlock)) {
    // The samples arrive as if taken with unity constants; the host converts them with the
    // constants this memory reports: v = sample x gV, i = sample x gI - zero.
    const double gI = Gain(working_.gainI), zero = Zero(working_.zeroUa);
    for (int k = 0; k < layout::kFastBlock.samples; ++k) {
      const layout::Field fa = layout::FastSampleAt(layout::kFastBlock.voltageSample, k);
      const layout::Field fb = layout::FastSampleAt(layout::kFastBlock.currentSample, k);
      // Voltage samples carry only the scenario scale, since the host's multiplication by gV
      // supplies the gain.
      layout::PutValue(b, fa, layout::Value(b, fa) * vscale_);
      const double want = MeasuredCurrent(layout::Value(b, fb));
      // Solves sample × gI − zero = want for the sample; with gI 1.0, zero 0.01 A and want 1.99 A
      // the sample is 2.00. A zero gain gives 0 instead of dividing.
      layout::PutValue(b, fb, gI == 0 ? 0.0 : (want + zero) / gI);
    }
  }
}

InReport SimConfigMemory::ConfigBlock(int index) const {
  ReplyBuilder r(Cmd::BlockRead, kAddrConfig, std::uint8_t(index));
  const auto& L = layout::kConfigBlock;
  auto putCal = [&](const SimCalibration& c) { r.Raw(L.gainV, c.gainV).Raw(L.gainI, c.gainI).Raw(L.zeroI, c.zeroUa); };
  // The main area reports the working constants, so a block read shows unstored writes too.
  if (index == int(m::CalArea::Main)) {
    r.Bytes(m::kRecFirst, settings_.bytes).Raw(layout::kSettingsBlock.currentGroup, currentGroup_);
    putCal(working_);
  } else if (index == int(m::CalArea::Backup)) {
    putCal(backup_);
    r.Raw(L.tempOffset, backup_.tempOffset).Raw(L.tempReference, backup_.tempReference).Raw(L.tempDrift, backup_.tempDrift);
  } else if (const int count = m::GroupsInBlock(index); count > 0) {
    for (int k = 0; k < count; ++k)
      r.Bytes(layout::kGroupBlockEntryOffsets[k],
              m::EncodeGroupEntry(groups_[std::size_t(m::FirstGroupOfBlock(index) + k)].Entry()));
  }
  return r.report();
}

InReport SimConfigMemory::RecordPacket(int group, int packet) const {
  ReplyBuilder r = ReplyBuilder::Live(LiveIndex::RecordPacket);
  if (group < 0 || group >= m::kGroupCount) return r.report();
  const auto& recs = groups_[std::size_t(group)].records;
  for (int k = 0; k < m::kRecordsPerPacket; ++k) {
    // Packet p covers records p × kRecordsPerPacket onward; the last packet of a group stops where
    // its records end.
    const std::size_t at = std::size_t(packet) * m::kRecordsPerPacket + std::size_t(k);
    if (at >= recs.size()) break;
    r.Raw(layout::PacketRecordAt(k), recs[at]);
  }
  return r.report();
}

void SimConfigMemory::DeleteGroup(int g) {
  // Deleting the group being recorded stops the recording; callers store the groups afterwards.
  if (recording_ && g == currentGroup_) recording_ = false;
  groups_[std::size_t(g)] = SimGroup{};
}

std::uint8_t SimConfigMemory::RegisterWrite(std::uint16_t reg, std::uint8_t value, std::int64_t nowMs) {
  switch (Reg(reg)) {
    case m::kRegFactoryReset: {
      settings_ = m::FactorySettings();
      // Factory reset replaces the settings only; calibration areas and the current group are
      // kept.
      settings_.SetU8(m::kRecCurrentGroup, std::uint8_t(currentGroup_));
      StoreSettings();
      return m::kAckDone;
    }
    case m::kStoreMainArea: {
      // Only the working constants the meter measures with are merged into the stored area; its
      // stored temperature reference and drift stay.
      SimCalibration stored = CalFromBlob(nv_.Get(kNvMainCal)).value_or(SimCalibration{});
      stored.gainV = working_.gainV;
      stored.gainI = working_.gainI;
      stored.zeroUa = working_.zeroUa;
      stored.tempOffset = working_.tempOffset;
      StoreCalibration(kNvMainCal, stored);
      return m::kAckDone;
    }
    case m::kStoreBackupArea: StoreCalibration(kNvBackupCal, backup_); return m::kAckDone;
    case m::kRegStoreSettings: StoreSettings(); return m::kAckDone;
    case m::kRegRecordGroup:
      if (value >= m::kGroupCount) return m::kAckFailed;
      // The same register toggles: while recording, any valid group value stops the recording.
      if (recording_) {
        StopRecording();
        return 2;  // stopped
      }
      StartRecording(value, nowMs);
      // A full group leaves recording off, which is reported as a failure.
      return recording_ ? m::kAckRecordingStarted : m::kAckFailed;
    case m::kRegDeleteGroup:
      if (value >= m::kGroupCount) return m::kAckFailed;
      DeleteGroup(value);
      StoreGroups();
      return m::kAckDone;
    case m::kRegDeleteAll:
      for (int g = 0; g < m::kGroupCount; ++g) DeleteGroup(g);
      StoreGroups();
      return m::kAckDone;
    default: return m::kAckFailed;
  }
}

bool SimConfigMemory::Handle(const OutReport& q, std::int64_t nowMs, std::vector<InReport>& out) {
  const std::optional<AppRequest> req = AppRequest::Parse(q);
  // Unparsable requests and Identify are left for other peers.
  if (!req || req->Is(Cmd::Identify)) return false;
  const std::uint8_t cmd = req->cmd();
  const std::uint16_t address = req->address();
  const std::uint8_t index = req->index();
  if (cmd == std::uint8_t(Cmd::BlockRead) && address == kAddrLive && index == std::uint8_t(LiveIndex::RecordPacket)) {
    Advance(nowMs);
    // The request's data byte 0 selects the group and its 16-bit value at byte 1 the packet.
    out.push_back(RecordPacket(req->Data(0), req->DataU16(1)));
    return true;
  }
  if (address == kAddrConfig && (cmd == std::uint8_t(Cmd::BlockRead) || cmd == std::uint8_t(Cmd::BlockWrite))) {
    Advance(nowMs);
    constexpr int kBlocks = m::kGroupBlockLast + 1;
    // The request counts as handled, so no other peer answers it either.
    if (index >= kBlocks) return true;  // no such block: no answer
    if (cmd == std::uint8_t(Cmd::BlockRead)) {
      out.push_back(ConfigBlock(index));
      return true;
    }
    const std::span<const std::uint8_t> data(q.data() + layout::kBlockDataOffset, std::size_t(kConfigBlockDataSize));
    if (index == m::kCalWriteIndex) {
      const std::span<const std::uint8_t> w(q.data(), q.size());
      const auto& W = layout::kCalibrationWrite;
      // A calibration write sets the working constants and the backup copy together; the
      // temperature reference and drift go only to the backup.
      working_.gainV = backup_.gainV = std::int32_t(layout::Raw(w, W.gainV));
      working_.gainI = backup_.gainI = std::int32_t(layout::Raw(w, W.gainI));
      working_.zeroUa = backup_.zeroUa = std::int32_t(layout::Raw(w, W.zeroI));
      working_.tempOffset = backup_.tempOffset = std::int8_t(layout::Raw(w, W.tempOffset));
      backup_.tempReference = std::int8_t(layout::Raw(w, W.tempReference));
      backup_.tempDrift = std::int8_t(layout::Raw(w, W.tempDrift));
    } else if (index == 0 || index >= m::kGroupBlockFirst) {
      const m::SettingsRecord rec = m::DecodeSettingsWrite(data);
      // The record's calibration bytes sit where the configuration block has them.
      const std::span<const std::uint8_t> cal(rec.bytes);
      const auto& L = layout::kConfigBlock;
      // The record starts at kRecFirst within the block, so each field offset is shifted back by
      // that much.
      working_.gainV = std::int32_t(layout::Raw(cal, layout::Shifted(L.gainV, -m::kRecFirst)));
      working_.gainI = std::int32_t(layout::Raw(cal, layout::Shifted(L.gainI, -m::kRecFirst)));
      working_.zeroUa = std::int32_t(layout::Raw(cal, layout::Shifted(L.zeroI, -m::kRecFirst)));
      settings_ = rec;
      // The written record's current-group byte is overwritten with the meter's own value.
      settings_.SetU8(m::kRecCurrentGroup, std::uint8_t(currentGroup_));
    }
    // Writes to other indices are acknowledged without changing anything.
    out.push_back(ReplyBuilder(cmd, address, index));
    return true;
  }
  if (cmd == std::uint8_t(Cmd::RegisterAccess) && index == kRegWrite) {
    switch (Reg(address)) {
      case m::kRegFactoryReset:
      case m::kStoreMainArea:
      case m::kStoreBackupArea:
      case m::kRegStoreSettings:
      case m::kRegRecordGroup:
      case m::kRegDeleteGroup:
      case m::kRegDeleteAll: {
        // Only these registers are answered here; other register writes fall through to other
        // peers.
        Advance(nowMs);
        out.push_back(RegisterReply(address, index, RegisterWrite(address, req->Data(0), nowMs)));
        return true;
      }
      default: break;
    }
  }
  return false;
}

}  // namespace voltarc::sim
