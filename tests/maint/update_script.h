// Plays an arbitrary sequence of bootloader replies, link events and passing time against the
// update procedure and checks that it always ends: while a phase runs its timer runs, once the
// replies stop the Download ends (exactly once) within the reply wait, and the application is
// started only after a complete, verified write. Shared by a test (seeded sequences) and a fuzz
// target (libFuzzer's). No gtest here: a broken rule comes back as text.
#pragma once
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/base/atomic_file.h"
#include "core/link/frame.h"
#include "core/link/ports.h"
#include "core/maint/bootloader_protocol.h"
#include "core/maint/firmware_file.h"
#include "core/maint/firmware_update.h"

namespace voltarc::testing {

inline constexpr char kScriptKey[] = "0123456789abcdef";
inline constexpr char kScriptDevice[] = "VOLTHOUND QX572 ";

// A firmware file of a 3000-byte image (3 pages, 54 write blocks) for PlayUpdateScript.
inline bool WriteScriptFirmware(const std::filesystem::path& path) {
  std::vector<std::uint8_t> image(3000);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = std::uint8_t(i * 31 + 7);
  const auto file = BuildFirmwareFile(image, "VOLTARC script", std::string(kScriptDevice) + "V1.0.0", kScriptKey, false);
  if (!file) return false;
  return WriteFileAtomically(path, file.value(), false).ok();
}

class ScriptPlayer final : public MeterSender, public boot::BootReportWriter, public FirmwareUpdateView {
 public:
  explicit ScriptPlayer(const std::filesystem::path& firmware) : firmware_(firmware) {
    timers_.SetHandler([this](int id) { update_.OnTimer(id); });
  }

  // Empty when every rule held.
  std::string Play(std::span<const std::uint8_t> script) {
    update_.SetMeter({kScriptDevice, kModeBootloader});
    update_.FileChosen(firmware_);
    update_.Download();
    if (outcomes_ != 0 || !InPhase()) return "the Download did not start";
    std::size_t at = 0;
    auto next = [&]() -> std::uint8_t { return at < script.size() ? script[at++] : 0; };
    while (at < script.size()) {
      const std::uint8_t op = next();
      const std::uint8_t a = next();
      const std::uint8_t b = next();
      switch (op % 8) {
        case 0:
        case 1:
        case 2: Answer(a, b); break;  // an answer to what was asked last
        case 3: Reply(kTypes[a % std::size(kTypes)], Status(b)); break;
        case 4: timers_.Advance(std::int64_t(a) * 4 + b % 4); break;
        case 5: {
          proto::InReport raw = boot::MakeBootReport(boot::BootCmd::Start, boot::BootStatus::Accepted);
          raw[1] = a;
          raw[2] = b;
          raw[3] = op;
          update_.OnBootReport(raw, proto::kInReportSize);
          break;
        }
        case 6:
          if (a % 8 == 0) update_.OnBootReport({}, 0);  // a read that delivered nothing
          break;
        case 7:
          if (a % 4 == 0) {
            connected_ = false;
            update_.OnDeviceRemoved();
            connected_ = true;
            update_.OnDeviceArrived({kScriptDevice, kModeBootloader});
          }
          break;
      }
      statesSeen_ |= 1u << unsigned(update_.state());
      if (std::string f = CheckRunning(); !f.empty()) return f;
    }
    // No more answers: the Download ends within the reply wait at the longest repetition period.
    const std::int64_t limit = kReplyWaitLimitMs + 2 * kRetransmitPeriodMaxMs;
    for (std::int64_t t = 0; t < limit && InPhase(); t += 10) timers_.Advance(10);
    if (InPhase()) return std::string("still in phase ") + UpdateStateName(update_.state()) + " without answers";
    if (outcomes_ != 1) return "the Download ended " + std::to_string(outcomes_) + " times";
    if (runs_ != programmed_) return "the application was started without a complete, verified write";
    const bool failed = !UpdateSucceeded(last_);
    if (failed && update_.applicationMayBeErased() && status_.find(fwtext::kStaysInBootloader.source) == std::string::npos)
      return "a failure after erasing does not say the meter stays in its bootloader: " + status_;
    const int before = runs_;
    update_.Close();
    if (update_.applicationMayBeErased() && runs_ != before) return "closing started an erased application";
    return {};
  }

  // How far the sequence took the procedure (for a test to see that sequences reach every phase).
  bool Reached(UpdateState s) const { return (statesSeen_ >> unsigned(s)) & 1u; }
  UpdateOutcome outcome() const { return last_; }

  // MeterSender / BootReportWriter: frames are kept as sent, nothing answers on its own.
  bool connected() const override { return connected_; }
  bool writePending() const override { return false; }
  LinkResult<int> SendCommand(std::uint8_t, std::uint16_t, std::span<const std::uint8_t>, WriteDone) override {
    return connected_ ? LinkResult<int>(5) : LinkResult<int>(MakeLinkError(LinkErrorKind::Closed));
  }
  LinkResult<int> SendBootCommand(std::uint8_t, std::span<const std::uint8_t>, WriteDone) override {
    return MakeLinkError(LinkErrorKind::Protocol, {}, "not used");
  }
  LinkResult<int> WriteBootReport(const BuiltFrame& frame, WriteDone) override {
    if (!connected_) return MakeLinkError(LinkErrorKind::Closed);
    lastType_ = frame.report[2];
    if (lastType_ == std::uint8_t(boot::BootCmd::RunApplication)) ++runs_;
    return frame.len + 6;
  }

  // FirmwareUpdateView: only what the rules need.
  void AppendLog(const Text&) override {}
  void ClearLog() override {}
  void SetStatus(const Text& line) override { status_ = line.Chinese(); }
  void SetDeviceLine(const Text&) override {}
  void SetBootVersionLine(const Text&) override {}
  void EnableDownload(bool) override {}
  void SetProgressRange(int) override {}
  void SetProgressPos(int) override {}
  void StepProgress() override {}
  void ShowMessage(const Text&, const Text&) override {}
  bool AskYesNo(const Text&, const Text&) override { return true; }
  std::optional<std::filesystem::path> ChooseFile() override { return firmware_; }
  void Finished(UpdateOutcome o) override {
    ++outcomes_;
    last_ = o;
    if (o == UpdateOutcome::Programmed) ++programmed_;
  }

 private:
  static constexpr std::uint8_t kTypes[] = {0x00, 0x01, 0x02, 0x04, 0x05, 0x08, 0x03, 0x7F};
  static std::uint8_t Status(std::uint8_t b) {
    constexpr std::uint8_t kKnown[] = {0x06, 0x06, 0x06, 0x04, 0x15};
    return b < 200 ? kKnown[b % std::size(kKnown)] : b;
  }
  bool InPhase() const { return update_.state() != UpdateState::NoFile && update_.state() != UpdateState::Ready; }
  void Reply(std::uint8_t type, std::uint8_t status) {
    proto::InReport r = boot::MakeBootReport(boot::BootCmd(type), boot::BootStatus(status));
    if (type == std::uint8_t(boot::BootCmd::Information))
      layout::PutRaw(std::span<std::uint8_t>(r.data(), r.size()), layout::kBootReply.record, status % 6);
    update_.OnBootReport(r, proto::kInReportSize);
  }
  void Answer(std::uint8_t status, std::uint8_t copies) {
    for (int i = 0; i <= copies % 3; ++i) Reply(lastType_, Status(status));
  }
  std::string CheckRunning() const {
    if (InPhase() && !timers_.IsRunning(kTimerRetransmit))
      return std::string("phase ") + UpdateStateName(update_.state()) + " runs without its timer";
    if (outcomes_ > 1) return "the Download ended twice";
    if (runs_ != programmed_) return "the application was started without a complete, verified write";
    return {};
  }

  std::filesystem::path firmware_;
  ManualTimers timers_;
  FirmwareUpdate update_{*this, *this, timers_, *this, kScriptKey, [] { return std::uint8_t(0x42); },
                         [this] { return double(timers_.NowMs()); }};
  bool connected_ = true;
  std::uint8_t lastType_ = 0;
  int outcomes_ = 0, programmed_ = 0, runs_ = 0;
  unsigned statesSeen_ = 0;
  UpdateOutcome last_ = UpdateOutcome::NotLoaded;
  std::string status_;
};

}  // namespace voltarc::testing
