#include "core/link/reply.h"

#include <algorithm>

namespace voltarc {

std::optional<ReplyView> ReplyView::Parse(const proto::InReport& report) {
  if (report[0] != proto::kAppReply) return std::nullopt;
  return ReplyView(report);
}

std::span<const std::uint8_t> ReplyView::Bytes(int offset, int count) const {
  if (offset < 0 || offset >= proto::kInReportSize || count <= 0) return {};
  const int n = std::min(count, proto::kInReportSize - offset);
  return {r_.data() + offset, std::size_t(n)};
}

}  // namespace voltarc
