// A MeterSender for tests: builds every frame exactly as the link would and keeps it.
// Writes complete when the test says so (CompleteWrites), so the one-write rule and the
// completions can be driven step by step; with autoComplete they finish at once.
#pragma once
#include <deque>
#include <optional>
#include <vector>

#include "core/link/frame.h"
#include "core/link/sender.h"

namespace voltarc::testing {

class RecordingSender final : public MeterSender {
 public:
  bool connected() const override { return isConnected; }
  bool writePending() const override { return !pending_.empty(); }

  LinkResult<int> SendCommand(std::uint8_t cmd, std::uint16_t address, std::span<const std::uint8_t> payload,
                          WriteDone done = {}) override {
    BuiltFrame f;
    if (auto e = Refusal()) return *e;
    if (!BuildAppFrame(cmd, address, payload, f)) return MakeLinkError(LinkErrorKind::Protocol, {}, "frame too long");
    Accept(f.report, std::move(done));
    return f.len + 4;
  }
  LinkResult<int> SendBootCommand(std::uint8_t type, std::span<const std::uint8_t> payload,
                              WriteDone done = {}) override {
    BuiltFrame f;
    if (auto e = Refusal()) return *e;
    if (!BuildBootFrame(type, payload, [] { return std::uint8_t(0); }, f))
      return MakeLinkError(LinkErrorKind::Protocol, {}, "frame too long");
    Accept(f.report, std::move(done));
    return f.len + 6;
  }

  // Finishes every outstanding write with `result`.
  void CompleteWrites(const LinkStatus& result = Done{}) {
    while (!pending_.empty()) {
      WriteDone d = std::move(pending_.front());
      pending_.pop_front();
      if (d) d(result);
    }
  }

  bool isConnected = true;
  bool autoComplete = true;  // writes finish at once
  std::vector<proto::OutReport> sent;

 private:
  std::optional<LinkError> Refusal() const {
    if (!isConnected) return MakeLinkError(LinkErrorKind::Closed);
    if (!pending_.empty()) return MakeLinkError(LinkErrorKind::Busy);
    return std::nullopt;
  }
  void Accept(const proto::OutReport& r, WriteDone done) {
    sent.push_back(r);
    pending_.push_back(std::move(done));
    if (autoComplete) CompleteWrites();
  }
  std::deque<WriteDone> pending_;
};

}  // namespace voltarc::testing
