// Fakes for the update procedure: a sender that keeps every bootloader frame, a view that
// keeps what it was told, and a loop that plays the frames to the simulated bootloader.
#pragma once
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/link/frame.h"
#include "core/maint/bootloader_protocol.h"
#include "core/maint/firmware_file.h"
#include "core/maint/firmware_update.h"
#include "core/sim/sim_bootloader.h"

namespace voltarc::testing {

// Key used by every build and decrypt in these tests unless a case passes another. It has 16
// characters, while the payload test shows the five-character "short" is refused with BadKey and
// the build test refuses "bad key".
inline constexpr char kTestKey[] = "0123456789abcdef";

// Implements both sender interfaces without a link. Each frame built is kept in `sent` and handed
// to `onSend`, so a rig can hook `onSend` to play the frames to the simulated bootloader. Tests
// that clear `onSend` reply by hand.
class BootSender final : public MeterSender, public boot::BootReportWriter {
 public:
  bool connected() const override { return isConnected; }
  // No write is ever in flight, because every send is recorded at once.
  bool writePending() const override { return false; }
  LinkResult<int> SendCommand(std::uint8_t cmd, std::uint16_t address, std::span<const std::uint8_t> payload,
                          WriteDone) override {
    // A closed link records nothing, so `sent` and `Count` stay as they were; tests set
    // `isConnected` false to make the meter vanish.
    if (!isConnected) return MakeLinkError(LinkErrorKind::Closed);
    BuiltFrame f;
    BuildAppFrame(cmd, address, payload, f);
    Take(f.report);
    // The returned count is the frame length plus a fixed 4 here, against 6 for bootloader frames.
    return f.len + 4;
  }
  LinkResult<int> SendBootCommand(std::uint8_t type, std::span<const std::uint8_t> payload, WriteDone) override {
    if (!isConnected) return MakeLinkError(LinkErrorKind::Closed);
    BuiltFrame f;
    // The generator always yields the same byte, so two runs build byte-identical frames.
    BuildBootFrame(type, payload, [] { return std::uint8_t(0x5A); }, f);
    Take(f.report);
    return f.len + 6;
  }
  LinkResult<int> WriteBootReport(const BuiltFrame& frame, WriteDone) override {
    if (!isConnected) return MakeLinkError(LinkErrorKind::Closed);
    Take(frame.report);
    return frame.len + 6;
  }
  // Frames of one bootloader type sent so far.
  int Count(boot::BootCmd type) const {
    // Only reports whose byte 0 is the bootloader request marker count, so application frames sent
    // by SendCommand are never included. Byte 2 holds the command type, and each match adds the
    // bool as 1.
    int n = 0;
    for (const auto& r : sent) n += r[0] == proto::kBootRequest && r[2] == std::uint8_t(type);
    return n;
  }
  bool isConnected = true;
  std::vector<proto::OutReport> sent;
  // Called after the frame is stored, so a handler that replies synchronously already sees it in
  // `sent`.
  std::function<void(const proto::OutReport&)> onSend;

 private:
  void Take(const proto::OutReport& r) {
    sent.push_back(r);
    if (onSend) onSend(r);
  }
};

// What the core writes for a marked text, in Simplified Chinese.
inline std::string Zh(TextSource text) { return text.source; }

// Records everything the procedure shows, as Chinese strings, so tests compare against `Zh` of the
// source texts.
class FakeUpdateView final : public FirmwareUpdateView {
 public:
  void AppendLog(const Text& line) override { log += line.Chinese() + "\n"; }  // as the dialog ends lines
  void ClearLog() override { log.clear(); }
  void SetStatus(const Text& line) override { statuses.push_back(line.Chinese()); }
  void SetDeviceLine(const Text& line) override { deviceLine = line.Chinese(); }
  void SetBootVersionLine(const Text& line) override { bootLine = line.Chinese(); }
  void EnableDownload(bool on) override { downloadEnabled = on; }
  void SetProgressRange(int max) override { progressMax = max; }
  void SetProgressPos(int pos) override { progress = pos; }
  void StepProgress() override { ++progress; }
  // A message with a caption is kept as "caption: text", and one without a caption as the text
  // alone. Tests build both forms, such as the switch-failed caption plus text, or kInvalidFile
  // alone.
  void ShowMessage(const Text& message, const Text& heading) override {
    const std::string text = message.Chinese(), caption = heading.Chinese();
    messages.push_back(caption.empty() ? text : caption + ": " + text);
  }
  // Every question is logged and answered with `answerYes`, which defaults to yes; the heading is
  // dropped.
  bool AskYesNo(const Text& text, const Text&) override {
    questions.push_back(text.Chinese());
    return answerYes;
  }
  // Empty unless a test sets `file`, so OpenFile sees no choice by default.
  std::optional<std::filesystem::path> ChooseFile() override { return file; }
  void ResetNetworkGroup() override { ++networkResets; }
  void Finished(UpdateOutcome o) override { outcomes.push_back(o); }

  // Latest status, or an empty string before any status is set.
  std::string status() const { return statuses.empty() ? std::string() : statuses.back(); }

  std::string log, deviceLine, bootLine;
  std::vector<std::string> statuses, messages, questions;
  std::vector<UpdateOutcome> outcomes;
  bool downloadEnabled = false, answerYes = true;
  int progressMax = 0, progress = 0, networkResets = 0;
  std::optional<std::filesystem::path> file;
};

// Bytes of an image with a version string the simulated application reports.
inline std::vector<std::uint8_t> MakeImage(std::size_t size, std::uint32_t seed = 1,
                                           const std::string& version = "V1.2.6 build 180415") {
  std::vector<std::uint8_t> img(size);
  // Each seed starts the generator at a different state, so MakeImage(n, 2) differs from
  // MakeImage(n, 1); tests use this for a second, different image.
  std::uint32_t x = seed * 2654435761u + 12345;
  for (auto& b : img) {
    x = x * 1103515245u + 12345u;
    // Each byte comes from bits 16..23 of the state.
    b = std::uint8_t(x >> 16);
  }
  // The version is written only when it fits after byte 16. The default version has 19 characters,
  // so it needs at least 35 bytes: MakeImage(100) carries it at bytes 16..34, and MakeImage(8) has
  // none.
  if (size >= version.size() + 16) std::copy(version.begin(), version.end(), img.begin() + 16);
  return img;
}

inline std::vector<std::uint8_t> MakeFirmwareFile(const std::vector<std::uint8_t>& image,
                                                  const std::string& device = "VOLTHOUND QX572 ",
                                                  const std::string& title = "VOLTARC firmware",
                                                  const std::string& key = kTestKey) {
  // The second header text is the device name followed by the version. The default device has 16
  // characters, which is exactly what ParseFirmwareHeader keeps as deviceName. A refused build
  // yields an empty vector.
  return BuildFirmwareFile(image, title, device + "V1.2.6 build 180415", key, false).value_or({});
}

}  // namespace voltarc::testing
