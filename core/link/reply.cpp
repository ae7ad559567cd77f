/*
 * Parses application replies into views with clipped byte access, and stamps arrivals on the
 * steady clock in microseconds.
 */
#include "core/link/reply.h"

#include <algorithm>
#include <chrono>

namespace voltarc {

std::int64_t SteadyMicrosNow() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

std::optional<ReplyView> ReplyView::Parse(const proto::InReport& report, std::int64_t arrivalUs) {
  // Only the marker is checked before the view is made.
  if (report[0] != proto::kAppReply) return std::nullopt;
  return ReplyView(report, arrivalUs);
}

std::span<const std::uint8_t> ReplyView::Bytes(int offset, int count) const {
  if (offset < 0 || offset >= proto::kInReportSize || count <= 0) return {};
  // A range past the end is shortened: offset kInReportSize - 2 with count 5 yields 2 bytes.
  const int n = std::min(count, proto::kInReportSize - offset);
  return {r_.data() + offset, std::size_t(n)};
}

}  // namespace voltarc
