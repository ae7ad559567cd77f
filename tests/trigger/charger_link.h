// A link to a simulated peer for trigger tests: every frame goes to the peer at once, and
// its answers wait until Deliver() routes them, as the control loop would a moment later.
#pragma once
#include <deque>
#include <vector>

#include "core/link/frame.h"
#include "core/link/router.h"
#include "core/link/sender.h"
#include "core/sim/sim_peer.h"

namespace voltarc::testing {

// A world whose bus voltage is `vbus`.
inline sim::SimWorld BusWorld(double& vbus) {
  sim::SimWorld w;
  w.vbus = [&vbus] { return vbus; };
  w.setVbus = [&vbus](double v) { vbus = v; };
  return w;
}

class PeerLink final : public MeterSender {
 public:
  explicit PeerLink(sim::SimPeer& peer) : peer_(peer) {}
  bool connected() const override { return true; }
  bool writePending() const override { return false; }
  LinkResult<int> SendCommand(std::uint8_t cmd, std::uint16_t address, std::span<const std::uint8_t> payload,
                          WriteDone done = {}) override {
    BuiltFrame f;
    if (!BuildAppFrame(cmd, address, payload, f)) return MakeLinkError(LinkErrorKind::Protocol);
    sent.push_back(f.report);
    std::vector<proto::InReport> out;
    if (answering) peer_.Handle(f.report, 0, out);
    replies_.insert(replies_.end(), out.begin(), out.end());
    if (done) done(Done{});
    return f.len + 4;
  }
  LinkResult<int> SendBootCommand(std::uint8_t, std::span<const std::uint8_t>, WriteDone = {}) override {
    return MakeLinkError(LinkErrorKind::Protocol);
  }
  void Deliver(ReplyRouter& router) {
    while (!replies_.empty()) {
      const auto r = replies_.front();
      replies_.pop_front();
      router.Route(*ReplyView::Parse(r));
    }
  }
  bool answering = true;  // false: the meter stays silent
  std::vector<proto::OutReport> sent;

 private:
  sim::SimPeer& peer_;
  std::deque<proto::InReport> replies_;
};

}  // namespace voltarc::testing
