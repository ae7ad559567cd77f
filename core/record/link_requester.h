// The recorder's requests to the meter, sent over the one link.
#pragma once
#include "core/link/commands.h"
#include "core/record/recorder.h"

namespace voltarc {

class LinkRequester final : public MeterRequester {
 public:
  explicit LinkRequester(CHidDevice& link) : link_(link) {}
  // Safe on the sampling thread: SendCommand claims the write slot atomically.
  bool RequestLive(int index) override {
    return RequestLiveBlock(link_, proto::LiveIndex(index)) != kSendRefused;
  }
  bool WriteRateIndex(int rateIndex) override {
    const std::uint8_t v[] = {std::uint8_t(rateIndex)};
    return WriteRegister(link_, proto::Reg::SampleRate, v) != kSendRefused;
  }

 private:
  CHidDevice& link_;
};

}  // namespace voltarc
