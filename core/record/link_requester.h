// The recorder's requests to the meter, sent over the one link.
#pragma once
#include "core/link/sender.h"
#include "core/record/recorder.h"

namespace voltarc {

class LinkRequester final : public MeterRequester {
 public:
  explicit LinkRequester(MeterSender& link) : link_(link) {}
  // Safe on the sampling thread: SendCommand claims the write slot atomically.
  // Queued behind a write in progress (the live poll, say): a sampling request is never lost
  // to a busy link.
  bool RequestLive(int index) override {
    const std::uint8_t p[] = {std::uint8_t(index)};
    return link_.SendCommandQueued(std::uint8_t(proto::Cmd::BlockRead), proto::kAddrLive, p).ok();
  }
  bool WriteRateIndex(int rateIndex) override {
    const std::uint8_t v[] = {std::uint8_t(rateIndex)};
    return WriteRegister(link_, proto::Reg::SampleRate, v).ok();
  }

 private:
  MeterSender& link_;
};

}  // namespace voltarc
