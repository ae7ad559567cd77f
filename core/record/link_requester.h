// The recorder's requests to the meter, sent over the one link.
#pragma once
#include "core/link/sender.h"
#include "core/record/recorder.h"

namespace voltarc {

class LinkRequester final : public MeterRequester {
 public:
  explicit LinkRequester(MeterSender& link) : link_(link) {}
  // Safe on the sampling thread: SendCommand claims the write slot atomically.
  bool RequestLive(int index) override { return RequestLiveBlock(link_, proto::LiveIndex(index)).ok(); }
  bool WriteRateIndex(int rateIndex) override {
    const std::uint8_t v[] = {std::uint8_t(rateIndex)};
    return WriteRegister(link_, proto::Reg::SampleRate, v).ok();
  }

 private:
  MeterSender& link_;
};

}  // namespace voltarc
