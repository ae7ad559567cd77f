// The simulated meter's configuration memory and offline recorder: the main and backup
// calibration areas (applied to what the meter measures), the settings record, the store
// commands, factory reset, and five offline recording groups filled as the meter fills them
// while it records on its own, read out packet by packet.
//
// Memory model:
//  - Working memory (RAM) holds the settings record, the main calibration constants the
//    measurement uses and the backup area. Writes change only working memory.
//  - Stored memory (SimNvStore "config.*" blobs) is what the meter starts with. 0xB11D
//    stores the settings, 0xB11B the main area, 0xB117 the backup area; a power loss or a
//    new run forgets every unstored write. Factory reset restores the factory settings in
//    both (the calibration is kept).
//  - A calibration write (index 1) sets the working constants and the backup area's copy
//    (with its temperature constants); a settings write (index 0, 4, 5 or 6) sets the record
//    and the main constants it carries. The current group (record byte 10) is the meter's
//    own state and is never taken from a write.
//  - The offline groups live in flash ("offline.groups"): kept across power loss and runs.
//    A recording stops when the meter loses power.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/maint/meter_settings_record.h"
#include "core/sim/scenario.h"
#include "core/sim/sim_nvstore.h"
#include "core/sim/sim_peer.h"

namespace voltarc::sim {

// One calibration area as the meter keeps it.
struct SimCalibration {
  std::int32_t gainV = layout::kUnityGainRaw;  // layout::kConfigBlock.gainV
  std::int32_t gainI = layout::kUnityGainRaw;
  std::int32_t zeroUa = 0;      // uA
  std::int8_t tempOffset = 0;   // degC
  std::int8_t tempReference = 25;
  std::int8_t tempDrift = 0;
  friend bool operator==(const SimCalibration&, const SimCalibration&) = default;
};

struct SimGroup {
  std::vector<std::uint32_t> records;  // offline records (mV low, mA high)
  double chargeMaMs = 0;               // mA*ms
  double energyMwMs = 0;               // mW*ms
  std::uint32_t duration = 0;          // 0.1 s
  maint::GroupEntry Entry() const;
};

class SimConfigMemory final : public SimPeer {
 public:
  // `nv` may be shared with other peers; it outlives this object.
  SimConfigMemory(const Scenario& scenario, SimWorld world, SimNvStore& nv);
  // Keeps `nv` alive as long as this peer.
  SimConfigMemory(const Scenario& scenario, SimWorld world, std::shared_ptr<SimNvStore> nv);

  bool Handle(const proto::OutReport& request, std::int64_t nowMs, std::vector<proto::InReport>& out) override;
  void Poll(std::int64_t nowMs, std::vector<proto::InReport>& out) override;
  void OnPowerLoss() override;

  // The meter's measurement path: an uncalibrated reading is scale x the truth (scenario
  // vscale, iscale); the working constants then give voltage = gainV x raw and
  // current = gainI x (raw - zero).
  double RawVoltage(double trueVolts) const { return vscale_ * trueVolts; }
  double RawCurrent(double trueAmps) const { return iscale_ * trueAmps; }
  double MeasuredVoltage(double trueVolts) const;
  double MeasuredCurrent(double trueAmps) const;
  double MeasuredTemperature(double trueCelsius) const;
  // Writes the live report's offline fields at `nowMs`: the current group's entry
  // (offsets 6 to 29) and the recording bit (bit 0 of offset 61).
  void FillLiveReport(proto::InReport& report, std::int64_t nowMs);
  // Turns a live reply built from the true load (index 0, 1 or the fast block 10, as the
  // meter's application answers it) into what this meter measures: calibrated voltage,
  // current, power and temperature, the offline fields, and fast samples that convert
  // with the gains this memory reports.
  void ApplyToLiveReply(proto::InReport& report, std::int64_t nowMs);
  void AdjustReply(proto::InReport& reply, std::int64_t nowMs) override { ApplyToLiveReply(reply, nowMs); }

  // Recording control (what register 0xB140 and the run rules do).
  void StartRecording(int group, std::int64_t nowMs);
  void StopRecording();
  // Brings the recorder up to `nowMs` (records due, run rules).
  void Advance(std::int64_t nowMs);

  const maint::SettingsRecord& settings() const { return settings_; }
  const SimCalibration& working() const { return working_; }
  const SimCalibration& backup() const { return backup_; }
  bool recording() const { return recording_; }
  int currentGroup() const { return currentGroup_; }
  const SimGroup& group(int g) const { return groups_[std::size_t(g)]; }
  // Capacity of the channel a group records into (12800 merged, else 2560).
  int ChannelCapacity() const;

 private:
  // Sets the recording bit of a live report's status byte from this memory's state.
  void SetRecordingBit(proto::InReport& r, const layout::LiveLayout& L) const;
  proto::InReport ConfigBlock(int index) const;
  proto::InReport RecordPacket(int group, int packet) const;
  std::uint8_t RegisterWrite(std::uint16_t reg, std::uint8_t value, std::int64_t nowMs);
  void AppendRecord();
  void LoadStored();
  void StoreSettings();
  void StoreCalibration(const char* name, const SimCalibration& c);
  void StoreGroups();
  void DeleteGroup(int g);

  Scenario sc_;
  SimWorld world_;
  std::shared_ptr<SimNvStore> nvOwner_;
  SimNvStore& nv_;
  double vscale_ = 1.0, iscale_ = 1.0;
  maint::SettingsRecord settings_;
  SimCalibration working_, backup_;
  std::array<SimGroup, maint::kGroupCount> groups_;
  int currentGroup_ = 2;
  bool recording_ = false;
  std::int64_t nextRecordMs_ = 0;
  std::int64_t lastMs_ = 0;
  bool autoStartArmed_ = true;  // cleared by a time-limit stop until the current drops
};

// Factory contents of the offline groups: groups 0 and 1 hold a charge each.
std::array<SimGroup, maint::kGroupCount> FactoryGroups();

}  // namespace voltarc::sim
