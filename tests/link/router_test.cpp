/*
 * Exercises the reply side of the link. ReplyView::Parse turns a raw input report into a
 * bounds-checked view. ReplyRouter hands each parsed view to every registration whose command,
 * address and selector match. RecordingSender holds a single write until it is completed.
 */
#include <gtest/gtest.h>

#include "core/link/reply_builder.h"
#include "core/link/router.h"
#include "core/link/sender.h"
#include "tests/support/recording_sender.h"

namespace voltarc {
namespace {

// Returns the built reply as a plain proto::InReport so tests can set raw bytes before parsing;
// this relies on ReplyBuilder converting to InReport.
proto::InReport Reply(std::uint8_t cmdByte, std::uint16_t address, std::uint8_t index) {
  return ReplyBuilder(cmdByte, address, index);
}

TEST(ReplyView, ParsesOnlyApplicationRepliesAndClipsFields) {
  EXPECT_FALSE(ReplyView::Parse(BootReplyReport(0, 0)));

  // 0xA2 with its top two bits cleared is 0x22, which the expectations below read as BlockRead.
  proto::InReport r = Reply(0xA2, 0x0B05, 10);  // top two bits of the command ignored
  r[61] = 0x11;
  r[64] = 0x22;
  auto v = ReplyView::Parse(r);
  ASSERT_TRUE(v);
  EXPECT_TRUE(v->Is(proto::Cmd::BlockRead));
  EXPECT_EQ(v->address(), 0x0B05);
  EXPECT_EQ(v->index(), 10);
  EXPECT_EQ(v->U8(64), 0x22);
  // U32 reads little-endian from bytes 61..64: 0x11, 0, 0, 0x22 gives 0x22000011. Together with
  // the next three checks, this implies a 65-byte report: a word at 62, a byte at 65 and any bytes
  // past 64 fall outside and are clipped.
  EXPECT_EQ(v->U32(61), 0x22000011u);
  EXPECT_EQ(v->U32(62), 0u);  // would run past the report
  EXPECT_EQ(v->U8(65), 0);
  EXPECT_EQ(v->Bytes(60, 10).size(), 5u);
}

TEST(ReplyRouter, RoutesByCommandAddressAndSelectorInRegistrationOrder) {
  ReplyRouter router;
  std::vector<std::string> calls;
  // Each registration is a command, an optional address (nullopt matches any) and an inclusive
  // selector range. The returned handles must stay alive for their handlers to keep receiving.
  auto a = router.Register({proto::Cmd::BlockRead, proto::kAddrLive, 0, 0}, "live",
                           [&](const ReplyView&) { calls.push_back("live"); });
  auto b = router.Register({proto::Cmd::RegisterAccess, std::nullopt, 0, 255}, "trigger",
                           [&](const ReplyView&) { calls.push_back("trigger"); });
  auto c = router.Register({proto::Cmd::Identify, std::nullopt, 3, 3}, "ident3",
                           [&](const ReplyView&) { calls.push_back("ident3"); });

  const struct {
    proto::InReport report;
    std::vector<std::string> expected;
  } cases[] = {
      {Reply(0x22, 0x0B05, 0), {"live"}},
      {Reply(0x62, 0x0B05, 0), {"live"}},
      {Reply(0x22, 0x0B05, 1), {}},
      {Reply(0x22, 0xF180, 0), {}},
      {Reply(0x31, 0xB150, 1), {"trigger"}},
      {Reply(0x10, 0x0003, 9), {"ident3"}},  // identification selects on byte 3
  };
  for (const auto& c : cases) {
    calls.clear();
    // Parse is dereferenced unchecked, so every case must be an application reply.
    router.Route(*ReplyView::Parse(c.report));
    EXPECT_EQ(calls, c.expected);
  }

  // Resetting the handle ends that registration; Route then reports how many handlers it called,
  // here 0.
  b.Reset();  // a closed window gets nothing
  calls.clear();
  EXPECT_EQ(router.Route(*ReplyView::Parse(Reply(0x31, 0xB150, 1))), 0);
  EXPECT_TRUE(calls.empty());
}

TEST(RecordingSender, KeepsOneWriteOutstanding) {
  testing::RecordingSender s;
  s.autoComplete = false;
  int completions = 0;
  auto first = s.SendCommand(0x22, proto::kAddrLive, std::vector<std::uint8_t>{0},
                             [&](const LinkStatus& st) { completions += st.ok(); });
  ASSERT_TRUE(first);
  // With autoComplete off, the accepted write stays outstanding, so the next request finds the
  // single slot taken.
  EXPECT_EQ(first.value(), 9);
  auto second = RequestLiveBlock(s, proto::LiveIndex::Live);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().kind, LinkErrorKind::Busy);
  // CompleteWrites runs the pending callback with an ok status, freeing the slot for the request
  // two lines down.
  s.CompleteWrites();
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(RequestLiveBlock(s, proto::LiveIndex::Live));
  s.isConnected = false;
  EXPECT_EQ(RequestLiveBlock(s, proto::LiveIndex::Live).error().kind, LinkErrorKind::Closed);
}

}  // namespace
}  // namespace voltarc
