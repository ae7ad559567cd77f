/*
 * Simulates the meter's bootloader as a transport peer. Handle routes each request: in application
 * mode it only acts on the enter-bootloader identify command, and in bootloader mode it checks the
 * frame, counts it against the scenario's phase faults and hands it to one handler per command.
 * Start opens a session, Erase wipes pages until it gets a page index past the last one, Write
 * fills the image block by block, and Verify compares a CRC. Replies pass through Answer, which
 * emits them at once or queues them for Poll. Flash and the valid flag are loaded from the
 * non-volatile store and written back at phase ends, power loss and destruction.
 */
#include "core/sim/sim_bootloader.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <utility>
#include <string>

#include "core/link/frame.h"
#include "core/maint/bootloader_protocol.h"
#include "core/sim/sim_meter.h"

namespace voltarc::sim {

using boot::BootCmd;
using boot::BootStatus;

namespace {

// Maps a command byte to the phase its faults count under; RunApplication and unknown commands get
// no phase, so no fault ever applies to them.
std::optional<BootPhase> PhaseOf(std::uint8_t type) {
  switch (BootCmd(type)) {
    case BootCmd::Start: return BootPhase::Start;
    case BootCmd::ErasePage: return BootPhase::Erase;
    case BootCmd::WriteBlock: return BootPhase::Write;
    case BootCmd::VerifyBlock: return BootPhase::Verify;
    case BootCmd::Information: return BootPhase::Info;
    default: return std::nullopt;
  }
}

}  // namespace

SimBootloader::SimBootloader(SimNvStore& nv, SimBootFaults faults, std::uint32_t appAreaBytes)
    : nv_(nv), faults_(faults), areaBytes_(appAreaBytes), flash_(appAreaBytes, 0xFF) {
  // Load must run first, because it sets valid_, which decides the starting mode.
  Load();
  // A meter without a complete application stays in its bootloader.
  active_ = !valid_;
}

// Delegates with *nv before nv is moved into ownedNv_, so the store lives as long as this peer.
SimBootloader::SimBootloader(std::shared_ptr<SimNvStore> nv, SimBootFaults faults, std::uint32_t appAreaBytes)
    : SimBootloader(*nv, faults, appAreaBytes) {
  ownedNv_ = std::move(nv);
}

// Writing back on destruction keeps a session's last state even when no phase ended.
SimBootloader::~SimBootloader() { Persist(); }

void SimBootloader::Attach(SimWorld world) {
  world_ = std::move(world);
  if (auto app = application(); app && world_.setFirmwareIdentity) world_.setFirmwareIdentity(app->version, app->build);
}

void SimBootloader::Load() {
  // Only the overlapping bytes are copied: a stored blob of 3000 bytes fills the first 3000, and
  // the rest of the area stays erased 0xFF.
  if (auto f = nv_.Get(kNvFlash)) std::copy_n(f->begin(), std::min<std::size_t>(f->size(), flash_.size()), flash_.begin());
  if (auto m = nv_.Get(kNvImage)) {
    const std::string text(m->begin(), m->end());
    unsigned v = 0, size = 0;
    // An unreadable record leaves valid_ false and imageSize_ 0, so the meter comes up in its
    // bootloader.
    if (std::sscanf(text.c_str(), "%u %u", &v, &size) == 2) {
      valid_ = v == 1;
      imageSize_ = std::min<std::uint32_t>(size, areaBytes_);
    }
  } else {
    // A factory meter: its application is there and valid.
    valid_ = true;
  }
}

void SimBootloader::Persist() {
  // Trailing erased bytes are cut before storing; Load refills them as 0xFF, so nothing is lost.
  std::size_t used = flash_.size();
  while (used > 0 && flash_[used - 1] == 0xFF) --used;
  nv_.Put(kNvFlash, std::vector<std::uint8_t>(flash_.begin(), flash_.begin() + long(used)));
  const std::string meta = std::to_string(valid_ ? 1 : 0) + " " + std::to_string(imageSize_);
  nv_.Put(kNvImage, std::vector<std::uint8_t>(meta.begin(), meta.end()));
}

// Flash, valid_, imageSize_, the fault counters and the played flags survive; the session and
// queued replies do not, and the meter returns in its bootloader only without a valid image.
void SimBootloader::OnPowerLoss() {
  Persist();
  unlocked_ = false;
  eraseDone_ = false;
  writePtr_ = pages_ = 0;
  silent_ = false;
  pending_.clear();
  active_ = !valid_;
}

// Each Take returns its flag and clears it, so the transport plays it out once.
SimBootloader::Restart SimBootloader::TakeRestart() { return std::exchange(restart_, Restart::None); }
bool SimBootloader::TakeUnplug() { return std::exchange(unplug_, false); }
bool SimBootloader::TakeZeroRead() { return std::exchange(zeroRead_, false); }

std::vector<std::uint8_t> SimBootloader::Flash(std::uint32_t offset, std::uint32_t count) const {
  if (offset >= flash_.size()) return {};
  count = std::min<std::uint32_t>(count, std::uint32_t(flash_.size()) - offset);
  return {flash_.begin() + offset, flash_.begin() + offset + count};
}

std::optional<SimAppIdentity> SimBootloader::application() const {
  if (!valid_) return std::nullopt;
  // The first "V<d>.<d>.<d> build <n>" in the image.
  static constexpr char kBuild[] = " build ";
  // Only the written image is searched, so leftover bytes past imageSize_ cannot supply a version.
  const std::string_view text(reinterpret_cast<const char*>(flash_.data()), imageSize_);
  auto digit = [&](std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
  for (std::size_t at = text.find('V'); at != std::string_view::npos; at = text.find('V', at + 1)) {
    // Each version part must be one digit: "V1.2.5 build 170101" matches, but "V10.2.5" does not,
    // and the search moves on to the next 'V'.
    if (!digit(at + 1) || text.substr(at + 2, 1) != "." || !digit(at + 3) || text.substr(at + 4, 1) != "." ||
        !digit(at + 5) || text.substr(at + 6, sizeof kBuild - 1) != kBuild)
      continue;
    std::size_t i = at + 6 + sizeof kBuild - 1;
    std::uint64_t build = 0;
    int digits = 0;
    // At most nine digits are read, so the build fits in 32 bits; a longer run is cut to its first
    // nine.
    for (; digit(i) && digits < 9; ++i, ++digits) build = build * 10 + std::uint64_t(text[i] - '0');
    if (digits == 0) continue;
    SimAppIdentity id;
    // The digits become hundreds, tens and ones: V1.2.5 gives 125.
    id.version = std::uint32_t((text[at + 1] - '0') * 100 + (text[at + 3] - '0') * 10 + (text[at + 5] - '0'));
    id.build = std::uint32_t(build);
    return id;
  }
  return std::nullopt;
}

void SimBootloader::Answer(std::uint8_t type, std::uint8_t status, std::int64_t nowMs,
                           std::vector<proto::InReport>& out, const proto::InReport* custom) {
  // A silent bootloader drops replies outright rather than queueing them.
  if (silent_) return;
  proto::InReport r = custom ? *custom : boot::MakeBootReport(BootCmd(type), BootStatus(status));
  // The delay is constant, so due times never decrease and Poll can release the queue from its
  // front in request order.
  if (faults_.roundTripMs > 0)
    pending_.push_back({nowMs + faults_.roundTripMs, r});
  else
    out.push_back(r);
}

void SimBootloader::Poll(std::int64_t nowMs, std::vector<proto::InReport>& out) {
  // With a 50 ms delay, replies to requests at 0 and 10 ms come out at 50 and 60 ms; a Poll at 55
  // ms releases only the first.
  while (!pending_.empty() && pending_.front().dueMs <= nowMs) {
    out.push_back(pending_.front().report);
    pending_.pop_front();
  }
}

std::optional<std::int64_t> SimBootloader::NextReportDueMs() const {
  if (pending_.empty()) return std::nullopt;
  return pending_.front().dueMs;
}

// Counts the request against its phase's faults; true when the request goes unanswered.
bool SimBootloader::Faulted(BootPhase phase) {
  // Counts run per phase from 1: boot-unplug=write:3 fires on the third write request.
  const int n = ++phaseRequests_[int(phase)];
  // Silence also covers this request, through the final return.
  if (faults_.silentIn == phase) silent_ = true;
  if (faults_.unplugIn == phase && !unplugPlayed_ && n >= faults_.unplugAfter) {
    unplugPlayed_ = unplug_ = true;
    // Pulled out mid-phase; plugged in again later, when the bootloader starts (no valid image).
    if (world_.restart) world_.restart(true, kSimFaultReplugMs);
    return true;
  }
  // The zero-length read stands in for this request's reply, once per lifetime.
  if (faults_.zeroReadIn == phase && !zeroReadPlayed_) {
    zeroReadPlayed_ = zeroRead_ = true;
    return true;
  }
  return silent_;
}

bool SimBootloader::Handle(const proto::OutReport& request, std::int64_t nowMs, std::vector<proto::InReport>& out) {
  // When the world reports the mode, it overrides the local flag on each request, keeping both in
  // step.
  if (world_.inBootloader) active_ = world_.inBootloader();
  if (!active_) {
    const std::optional<AppRequest> app = AppRequest::Parse(request);
    const bool enterBoot = app && app->Is(proto::Cmd::Identify) &&
                           app->code() == std::uint8_t(proto::IdentifyCode::EnterBootloader);
    // Returning false leaves every other application request to the meter's other peers.
    if (!enterBoot) return false;
    if (world_.restart) world_.restart(true, kSimRestartMs);
    active_ = true;
    restart_ = Restart::ToBootloader;
    return true;
  }
  // The bootloader takes every report; it does not speak the application's frames.
  if (request[0] != proto::kBootRequest || !boot::BootFrameIntact(request)) return true;
  const std::uint8_t type = request[2];
  // Faults are checked before dispatch, so a faulted request changes no flash or session state and
  // is not counted by OnErase.
  if (auto phase = PhaseOf(type); phase && Faulted(*phase)) return true;
  switch (BootCmd(type)) {
    case BootCmd::Start: OnStart(request, nowMs, out); break;
    case BootCmd::ErasePage: OnErase(request, nowMs, out); break;
    case BootCmd::WriteBlock: OnWrite(request, nowMs, out); break;
    case BootCmd::VerifyBlock: OnVerify(request, nowMs, out); break;
    case BootCmd::Information: OnInfo(request, nowMs, out); break;
    case BootCmd::RunApplication:
      // Never answered: the bootloader jumps to a complete application, else stays.
      if (boot::ReadRunCode(request) == boot::kRunApplicationCode && valid_) {
        Persist();
        if (auto app = application(); app && world_.setFirmwareIdentity)
          world_.setFirmwareIdentity(app->version, app->build);
        if (world_.restart) world_.restart(false, kSimRestartMs);
        active_ = false;
        unlocked_ = false;
        restart_ = Restart::ToApplication;
      }
      break;
    default: break;
  }
  return true;
}

void SimBootloader::OnStart(const proto::OutReport& r, std::int64_t now, std::vector<proto::InReport>& out) {
  const auto type = std::uint8_t(BootCmd::Start);
  const auto start = boot::ReadStart(r);
  const std::uint32_t pages = start ? start->pages : 0, size = start ? start->size : 0;
  // For example, with 1 KiB pages a size of 5000 must come with 5 pages; a wrong tag or check
  // word, or a size of zero or larger than the area, is refused.
  const bool ok = start && start->tag == boot::kStartTag && boot::StartCheckWordValid(r, boot::kAppBaseAddress) &&
                  size > 0 && size <= areaBytes_ && pages == (size + boot::kPageSize - 1) / boot::kPageSize;
  if (!ok) {
    // A refused start also closes any open session.
    unlocked_ = false;
    Answer(type, std::uint8_t(BootStatus::Refused), now, out);
    return;
  }
  unlocked_ = true;
  pages_ = pages;
  imageSize_ = size;
  writePtr_ = 0;
  // Clearing eraseDone_ makes writes wait for a fresh erase phase.
  eraseDone_ = false;
  Answer(type, std::uint8_t(BootStatus::Accepted), now, out);
}

void SimBootloader::OnErase(const proto::OutReport& r, std::int64_t now, std::vector<proto::InReport>& out) {
  const auto type = std::uint8_t(BootCmd::ErasePage);
  // Every erase reaching the handler counts, refused ones included: with refuseEraseAt 3 and times
  // 2, requests 3 and 4 are refused and 5 goes on.
  const int n = ++eraseRequests_;
  const bool refused = faults_.refuseEraseAt && n >= *faults_.refuseEraseAt &&
                       n < *faults_.refuseEraseAt + faults_.refuseEraseTimes;
  const auto erase = boot::ReadErasePage(r);
  if (!unlocked_ || !erase || refused) {
    Answer(type, std::uint8_t(BootStatus::Refused), now, out);
    return;
  }
  const std::uint32_t page = *erase;
  // A page index at or past the start's page count ends erasing: with pages_ 5, page 5 answers
  // PhaseDone and permits writes.
  if (page >= pages_) {
    eraseDone_ = true;
    Persist();
    Answer(type, std::uint8_t(BootStatus::PhaseDone), now, out);
    return;
  }
  // The image is broken from the first erased page on.
  valid_ = false;
  std::fill_n(flash_.begin() + long(page) * boot::kPageSize, boot::kPageSize, 0xFF);
  Answer(type, std::uint8_t(BootStatus::Accepted), now, out);
}

void SimBootloader::OnWrite(const proto::OutReport& r, std::int64_t now, std::vector<proto::InReport>& out) {
  const auto type = std::uint8_t(BootCmd::WriteBlock);
  const auto data = boot::ReadWriteData(r);
  const int n = int(data.size());
  // Only the block that reaches imageSize_ may be short. With writePtr_ 4900 and imageSize_ 5000,
  // a 100-byte block is last and fits, while a 120-byte one overruns and is refused.
  const bool last = writePtr_ + std::uint32_t(n) >= imageSize_;
  const bool fits = n > 0 && writePtr_ + std::uint32_t(n) <= imageSize_ && (last || n == int(boot::kWriteBlockSize));
  if (!unlocked_ || !eraseDone_ || !fits) {
    Answer(type, std::uint8_t(BootStatus::Refused), now, out);
    return;
  }
  std::array<std::uint8_t, boot::kWriteBlockSize> block{};
  std::copy(data.begin(), data.end(), block.begin());
  // The final block is stored as sent, without unscrambling.
  if (!last) boot::UnscrambleBlock(block);
  // Flash programming only clears bits: writing over unerased bytes corrupts them, as on the chip.
  for (int i = 0; i < n; ++i) flash_[writePtr_ + std::uint32_t(i)] &= block[std::size_t(i)];
  writePtr_ += std::uint32_t(n);
  Answer(type, std::uint8_t(BootStatus::Accepted), now, out);
  // The last block gets two replies, Accepted then PhaseDone. It closes the session and marks the
  // image valid, so application() can read its identity.
  if (last) {
    valid_ = true;
    unlocked_ = false;
    Persist();
    Answer(type, std::uint8_t(BootStatus::PhaseDone), now, out);
  }
}

void SimBootloader::OnVerify(const proto::OutReport& r, std::int64_t now, std::vector<proto::InReport>& out) {
  const auto type = std::uint8_t(BootCmd::VerifyBlock);
  const auto verify = boot::ReadVerify(r);
  const std::uint32_t address = verify ? verify->address : 0, length = verify ? verify->length : 0;
  const std::uint16_t crc = verify ? verify->crc : 0;
  // The range must start in the area, span one page at most, and end within areaBytes_ measured
  // from the base address.
  const bool inArea = verify && address >= boot::kAppBaseAddress && length > 0 && length <= boot::kPageSize &&
                      address - boot::kAppBaseAddress + length <= areaBytes_;
  if (!inArea) {
    Answer(type, std::uint8_t(BootStatus::Refused), now, out);
    return;
  }
  const std::uint16_t mine = Crc16(flash_.data() + (address - boot::kAppBaseAddress), length);
  // A mismatch only changes the status to Refused; flash and session are untouched.
  Answer(type, std::uint8_t(mine == crc ? BootStatus::Accepted : BootStatus::Refused), now, out);
}

void SimBootloader::OnInfo(const proto::OutReport& r, std::int64_t now, std::vector<proto::InReport>& out) {
  const auto type = std::uint8_t(BootCmd::Information);
  const std::uint8_t record = boot::ReadInfoRecord(r);
  if (record > boot::kInfoLastRecord) {
    Answer(type, std::uint8_t(BootStatus::Refused), now, out);
    return;
  }
  const proto::InReport rep =
      boot::MakeInfoReport(record, record == boot::kInfoBootVersion ? std::string_view(kSimBootVersion) : "");
  // The status byte is ignored here, since the custom report is sent as built.
  Answer(type, 0, now, out, &rep);
}

std::shared_ptr<SimNvStore> OpenSimNvStore(const Scenario& scenario) {
  // An empty path gives a memory-only store, so each run starts with a fresh meter.
  return scenario.statePath.empty() ? std::make_shared<SimNvStore>() : std::make_shared<SimNvStore>(scenario.statePath);
}

SimBootloader& InstallBootloader(SimTransport& transport, const Scenario& scenario, std::shared_ptr<SimNvStore> nv) {
  auto peer = std::make_unique<SimBootloader>(std::move(nv), scenario.boot);
  SimBootloader& b = *peer;
  // The scenario's mode is set before Attach and EnterBootloader, so the transport starts in it;
  // the returned reference stays valid because moving the unique_ptr does not move the object.
  if (scenario.bootloader) b.SetActive(true);
  b.Attach(transport.World());
  transport.EnterBootloader(b.active());
  transport.AddPeer(std::move(peer));
  return b;
}

}  // namespace voltarc::sim
