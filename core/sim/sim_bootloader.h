// The simulated meter's bootloader: a flash model of the application area (from 0x08002000,
// 1 KiB pages, erased bytes 0xFF) kept in the non-volatile store, and the bootloader's side
// of the update protocol: check word, erase, unscramble and write, CRC verify, run.
//
// In application mode it takes only command 0x10 code 1 (restart into the bootloader); in
// bootloader mode it takes every report (application frames are ignored). Mode changes,
// unplug faults and zero-length reads are requests the transport plays out (Take*).
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/maint/bootloader_protocol.h"
#include "core/sim/scenario.h"
#include "core/sim/sim_nvstore.h"
#include "core/sim/sim_peer.h"

namespace voltarc::sim {

inline constexpr std::uint32_t kSimAppAreaBytes = boot::kAppAreaBytes;  // 256 KiB flash less the bootloader
inline constexpr char kSimBootVersion[] = "V1.03";
// How long the meter is off the bus when it restarts, and after an unplug fault.
inline constexpr std::int64_t kSimRestartMs = 300;
inline constexpr std::int64_t kSimFaultReplugMs = 1000;
// Non-volatile blobs of the bootloader.
inline constexpr char kNvFlash[] = "boot.flash";  // application area, trailing erased bytes cut
inline constexpr char kNvImage[] = "boot.image";  // "<valid 0|1> <size>": the last image written

// The application the flash holds: version and build found in its image as text
// "V<d>.<d>.<d> build <n>" (the firmware's own version string).
struct SimAppIdentity {
  std::uint32_t version = 0;  // 125 = V1.2.5
  std::uint32_t build = 0;
};

class SimBootloader final : public SimPeer {
 public:
  enum class Restart { None, ToBootloader, ToApplication };

  SimBootloader(SimNvStore& nv, SimBootFaults faults, std::uint32_t appAreaBytes = kSimAppAreaBytes);
  // Owns its store (shared with the meter's other peers).
  SimBootloader(std::shared_ptr<SimNvStore> nv, SimBootFaults faults, std::uint32_t appAreaBytes = kSimAppAreaBytes);
  ~SimBootloader() override;
  // Plays restarts and unplug faults on the simulated transport and reports the installed
  // application's version to the meter's identification.
  void Attach(SimWorld world);

  bool Handle(const proto::OutReport& request, std::int64_t nowMs, std::vector<proto::InReport>& out) override;
  void Poll(std::int64_t nowMs, std::vector<proto::InReport>& out) override;
  std::optional<std::int64_t> NextReportDueMs() const override;
  void OnPowerLoss() override;

  // True while the bootloader runs (manufacturer "BOOT").
  bool active() const { return active_; }
  // Held menu key at plug-in (or a scenario that starts in the bootloader).
  void SetActive(bool on) { active_ = on; }
  // The meter restarts (drops off the bus and comes back in the new mode); taken once.
  Restart TakeRestart();
  // A fault asks for the meter to be unplugged now; taken once.
  bool TakeUnplug();
  // A fault asks that the next read deliver no bytes; taken once.
  bool TakeZeroRead() override;

  // The installed application, when it is complete (written to the end) and carries a version.
  std::optional<SimAppIdentity> application() const;
  bool applicationValid() const { return valid_; }
  // Application-area bytes from `offset` (for tests).
  std::vector<std::uint8_t> Flash(std::uint32_t offset, std::uint32_t count) const;
  // Writes the flash model to the store (done at phase ends and on power loss too).
  void Persist();
  int eraseRequests() const { return eraseRequests_; }
  // Replies held back by the round-trip delay.
  bool hasPendingReplies() const { return !pending_.empty(); }

 private:
  struct Reply {
    std::int64_t dueMs;
    proto::InReport report;
  };
  void Answer(std::uint8_t type, std::uint8_t status, std::int64_t nowMs, std::vector<proto::InReport>& out,
              const proto::InReport* custom = nullptr);
  bool Faulted(BootPhase phase);
  void Load();
  void OnStart(const proto::OutReport& r, std::int64_t now, std::vector<proto::InReport>& out);
  void OnErase(const proto::OutReport& r, std::int64_t now, std::vector<proto::InReport>& out);
  void OnWrite(const proto::OutReport& r, std::int64_t now, std::vector<proto::InReport>& out);
  void OnVerify(const proto::OutReport& r, std::int64_t now, std::vector<proto::InReport>& out);
  void OnInfo(const proto::OutReport& r, std::int64_t now, std::vector<proto::InReport>& out);

  std::shared_ptr<SimNvStore> ownedNv_;
  SimNvStore& nv_;
  SimWorld world_;
  SimBootFaults faults_;
  std::uint32_t areaBytes_;
  std::vector<std::uint8_t> flash_;
  bool valid_ = false;      // non-volatile: the last image was written to its end
  std::uint32_t imageSize_ = 0;
  bool active_ = false;
  // Volatile: the session opened by a valid start command.
  bool unlocked_ = false;
  std::uint32_t pages_ = 0;
  std::uint32_t writePtr_ = 0;
  bool eraseDone_ = false;
  int eraseRequests_ = 0;
  int phaseRequests_[5] = {};
  bool silent_ = false;
  bool zeroReadPlayed_ = false, unplugPlayed_ = false;
  bool zeroRead_ = false, unplug_ = false;
  Restart restart_ = Restart::None;
  std::deque<Reply> pending_;
};

class SimTransport;
// One non-volatile store per simulated meter: the state file of state=PATH, or memory only.
std::shared_ptr<SimNvStore> OpenSimNvStore(const Scenario& scenario);
// Gives the simulated meter its bootloader: the meter comes up in it when the scenario says
// so or when its flash holds no complete application.
SimBootloader& InstallBootloader(SimTransport& transport, const Scenario& scenario, std::shared_ptr<SimNvStore> nv);

}  // namespace voltarc::sim
