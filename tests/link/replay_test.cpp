// Reading wire traces back, matching what the program writes to what they recorded, and
// playing their reports out in time.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/link/frame.h"
#include "core/link/replay_trace.h"
#include "core/link/replay_transport.h"
#include "core/link/reply_builder.h"
#include "core/link/wire_trace.h"

namespace voltarc {
namespace {

proto::OutReport App(std::uint8_t cmd, std::uint16_t addr, std::vector<std::uint8_t> payload) {
  BuiltFrame f;
  EXPECT_TRUE(BuildAppFrame(cmd, addr, payload, f));
  return f.report;
}

proto::OutReport Boot(std::uint8_t type, std::vector<std::uint8_t> payload, std::uint8_t random) {
  BuiltFrame f;
  EXPECT_TRUE(BuildBootFrame(type, payload, [&] { return random++; }, f));
  return f.report;
}

const proto::OutReport kPoll = App(0x22, proto::kAddrLive, {0});
const proto::OutReport kModeSniffer = App(0x31, 0xB130, {proto::kRegWrite, 1});
const proto::OutReport kModeMonitor = App(0x31, 0xB130, {proto::kRegWrite, 2});
const proto::OutReport kHello = App(0x10, 0, {2});
const proto::OutReport kVersion = App(0x10, 0, {3});

std::string Sent(int ms, const proto::OutReport& r, bool refused = false) {
  return std::to_string(ms) + (refused ? " > ! " : " > ") + HexBytes(r.data(), int(r.size())) + "\n";
}

// A reply line: marker, length, command, address, index, then `tag` to tell replies apart.
std::string Reply(int ms, std::uint8_t cmd, std::uint16_t addr, std::uint8_t index, std::uint8_t tag) {
  const proto::InReport r = ReplyBuilder(cmd, addr, index).Bytes(6, {tag}).report();
  return std::to_string(ms) + " < " + HexBytes(r.data(), int(r.size())) + "\n";
}

std::shared_ptr<const ReplayTrace> Parse(const std::string& text) {
  auto t = ParseReplayTrace(text, "t.trace");
  EXPECT_TRUE(t.ok()) << (t.ok() ? "" : t.error().Message());
  return std::make_shared<const ReplayTrace>(t.ok() ? t.value() : ReplayTrace{});
}

std::vector<int> Lines(const std::vector<const TraceEntry*>& entries) {
  std::vector<int> out;
  for (const TraceEntry* e : entries) out.push_back(e->line);
  return out;
}

// ---- reading ----

TEST(ReplayTraceFile, HeaderNamesFormatAndProgram) {
  EXPECT_EQ(WireTraceHeader().rfind("# voltarc-wire-trace 1 voltarc ", 0), 0u) << WireTraceHeader();
  const auto t = Parse(WireTraceHeader() + "\n0 open \"APP\" \"VOLTHOUND QX572 \"\n" + Sent(3, kPoll) +
                       Reply(4, 0x22, proto::kAddrLive, 0, 1) + "5 < ! 02 01\n9 removal\n");
  EXPECT_EQ(t->format, 1);
  EXPECT_EQ(t->program.rfind("voltarc ", 0), 0u);
  ASSERT_EQ(t->entries.size(), 5u);
  EXPECT_EQ(t->entries[0].product, "VOLTHOUND QX572 ");  // the trailing blank survives
  EXPECT_EQ(t->entries[1].kind, TraceEntryKind::Sent);
  EXPECT_EQ(t->entries[1].line, 3);
  EXPECT_EQ(t->entries[3].kind, TraceEntryKind::ReceivedEmpty);
  EXPECT_EQ(t->entries[4].kind, TraceEntryKind::Removal);
}

TEST(ReplayTraceFile, OlderTracesWithoutHeaderAreRead) {
  const auto t = Parse(Sent(0, kPoll) + Reply(1, 0x22, proto::kAddrLive, 0, 1));
  EXPECT_EQ(t->format, 0);
  EXPECT_EQ(t->entries.size(), 2u);
}

TEST(ReplayTraceFile, QuotedStringsComeBackAsWritten) {
  const std::string odd = "say \"hi\"\\\x01 end";
  const auto t = Parse("0 open " + QuoteTraceText(odd) + " " + QuoteTraceText("") + "\n" + Sent(1, kPoll));
  EXPECT_EQ(t->entries[0].manufacturer, odd);
  EXPECT_EQ(t->entries[0].product, "");
}

struct BadTrace {
  const char* name;
  std::string text;
  int line;
  const char* says;
};

class MalformedTrace : public ::testing::TestWithParam<BadTrace> {};

TEST_P(MalformedTrace, NamesFileAndLine) {
  const BadTrace& c = GetParam();
  const auto t = ParseReplayTrace(c.text, "dir/t.trace");
  ASSERT_FALSE(t.ok());
  EXPECT_EQ(t.error().line, c.line);
  const std::string where = c.line ? "dir/t.trace:" + std::to_string(c.line) + ": " : "dir/t.trace: ";
  EXPECT_EQ(t.error().Message().rfind(where, 0), 0u) << t.error().Message();
  EXPECT_NE(t.error().Message().find(c.says), std::string::npos) << t.error().Message();
}

const std::string kHead = "# voltarc-wire-trace 1 voltarc 1.0.0\n";
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedTrace,
    ::testing::Values(BadTrace{"NoTime", kHead + Sent(0, kPoll) + "\nabc > 55\n", 4, "time in milliseconds"},
                      BadTrace{"BadByte", kHead + "5 < AA 3G 22\n", 2, "'3G' is not a byte"},
                      BadTrace{"UnknownDirection", kHead + "5 = AA\n", 2, "'=' is none of"},
                      BadTrace{"NoBytes", kHead + "5 >\n", 2, "no bytes"},
                      BadTrace{"TooManyBytes", kHead + "5 < " + [] {
                                 std::string s;
                                 for (int i = 0; i < 66; ++i) s += "AA ";
                                 return s;
                               }() + "\n", 2, "66 bytes, more than 65"},
                      BadTrace{"TimeGoesBack", kHead + Sent(50, kPoll) + Sent(20, kPoll), 3, "time goes back"},
                      BadTrace{"AppendedRun", kHead + Sent(0, kPoll) + kHead + Sent(0, kPoll), 3, "second recording"},
                      BadTrace{"NewerFormat", "# voltarc-wire-trace 2 voltarc 9.0\n" + Sent(0, kPoll), 1, "newer"},
                      BadTrace{"OpenWithoutQuotes", kHead + "0 open APP VOLTHOUND\n", 2, "double quotes"},
                      BadTrace{"WordAfterEvent", kHead + "0 removal now\n", 2, "after removal"},
                      BadTrace{"Empty", kHead, 0, "no report"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReplayTraceFile, MissingFileSaysWhy) {
  const auto t = LoadReplayTrace("/nonexistent/voltarc/t.trace");
  ASSERT_FALSE(t.ok());
  EXPECT_EQ(t.error().Message(), "/nonexistent/voltarc/t.trace: No such file or directory");
}

// ---- matching ----

TEST(RequestKeys, ComeFromTheBytesThatNameTheRequest) {
  EXPECT_EQ(KeyOfRequest(kModeSniffer), KeyOfRequest(kModeMonitor));  // same register, same operation
  EXPECT_NE(KeyOfRequest(kHello), KeyOfRequest(kVersion));            // 0x10: the code byte
  EXPECT_NE(KeyOfRequest(kPoll), KeyOfRequest(App(0x22, proto::kAddrLive, {10})));
  EXPECT_NE(KeyOfRequest(kPoll), KeyOfRequest(App(0x22, proto::kAddrConfig, {0})));
  // The bootloader's random trailer is no part of the request.
  EXPECT_EQ(RequestBytes(Boot(0x01, {0, 0}, 7)), RequestBytes(Boot(0x01, {0, 0}, 99)));
  EXPECT_NE(RequestBytes(Boot(0x01, {0, 0}, 7)), RequestBytes(Boot(0x01, {1, 0}, 7)));
  // Nor the information command's random byte; its record number is.
  EXPECT_EQ(RequestBytes(Boot(0x08, {0, 0x5A}, 7)), RequestBytes(Boot(0x08, {0, 0xC3}, 8)));
  EXPECT_NE(RequestBytes(Boot(0x08, {0, 0x5A}, 7)), RequestBytes(Boot(0x08, {1, 0x5A}, 7)));
  // A start command's random filler after its trailer.
  proto::OutReport start = Boot(0x00, {8, 0, 0x30, 0}, 1), other = start;
  for (std::size_t i = 12; i < other.size(); ++i) other[i] = std::uint8_t(i * 7);
  EXPECT_EQ(RequestBytes(start), RequestBytes(other));
  // An application frame with more than zeros after its CRC is compared whole.
  proto::OutReport poll = kPoll;
  poll[40] = 1;
  EXPECT_NE(RequestBytes(poll), RequestBytes(kPoll));
}

// One step of a matching case: what the program writes, and what should come of it.
struct Step {
  proto::OutReport request;
  ReplayScript::Verdict verdict;
  std::vector<int> followUp = {};  // Matched: trace lines played after it
  int reportedLine = -1;           // -1: no report; 0: "end of trace"; else the line named
  bool stillAnswering = false;     // the previous request of its key still has reports coming
  std::vector<int> passedBy = {};  // Matched: lines played first, the meter's own after requests passed by
};

struct MatchCase {
  const char* name;
  std::string trace;
  std::vector<Step> steps;
};

class Matching : public ::testing::TestWithParam<MatchCase> {};

TEST_P(Matching, FollowsTheTrace) {
  ReplayScript script(Parse(GetParam().trace));
  int k = 0;
  for (const Step& s : GetParam().steps) {
    SCOPED_TRACE("step " + std::to_string(k++));
    const auto o = script.Take(s.request, [&](int) { return s.stillAnswering; });
    EXPECT_EQ(o.verdict, s.verdict);
    EXPECT_EQ(Lines(o.followUp), s.followUp);
    EXPECT_EQ(Lines(o.passedBy), s.passedBy);
    ASSERT_EQ(o.mismatch.has_value(), s.reportedLine >= 0);
    if (o.mismatch) {
      EXPECT_EQ(o.mismatch->nextLine, s.reportedLine);
      const std::vector<std::uint8_t> meaning = RequestBytes(s.request);
      const std::string hex = HexBytes(meaning.data(), int(meaning.size()));
      EXPECT_EQ(o.mismatch->request, hex);
      EXPECT_NE(o.mismatch->Message().find("replay: request " + hex + " not in the trace ("), std::string::npos);
    }
  }
}

using V = ReplayScript::Verdict;
// Lines: 1 header, then one entry per line.
const std::string kPdTrace = kHead +                                  //
                             Sent(0, kPoll) +                         // 2
                             Reply(1, 0x22, proto::kAddrLive, 0, 1) + // 3
                             Sent(10, kModeSniffer) +                 // 4
                             Reply(11, 0x31, 0xB130, 1, 2) +          // 5
                             Reply(40, 0x22, proto::kAddrLive, 5, 3) +// 6: a capture the meter sent itself
                             Sent(137, kPoll) +                       // 7
                             Reply(138, 0x22, proto::kAddrLive, 0, 4);// 8

INSTANTIATE_TEST_SUITE_P(
    Cases, Matching,
    ::testing::Values(
        MatchCase{"InOrder", kPdTrace,
                  {{kPoll, V::Matched, {3}}, {kModeSniffer, V::Matched, {5, 6}}, {kPoll, V::Matched, {8}}}},
        // Another command may come first: each request takes the next recorded one of its key.
        MatchCase{"OtherCommandFirst", kPdTrace,
                  {{kModeSniffer, V::Matched, {5, 6}}, {kPoll, V::Matched, {3}}, {kPoll, V::Matched, {8}}}},
        // Same register, other value: the line of the recorded one is named, once.
        MatchCase{"OtherValueNamesItsLine", kPdTrace,
                  {{kPoll, V::Matched, {3}},
                   {kModeMonitor, V::Unmatched, {}, 4},
                   {kModeMonitor, V::Unmatched, {}, -1},
                   {kModeSniffer, V::Matched, {5, 6}}}},
        // The program never sets the mode the trace recorded: the capture the meter sent on
        // its own after it still comes (ahead of the next poll's reply), the mode's reply
        // does not; were the mode set later, the capture would not come twice.
        MatchCase{"CaptureAfterARequestPassedBy", kPdTrace,
                  {{kPoll, V::Matched, {3}},
                   {kPoll, V::Matched, {8}, -1, false, {6}},
                   {kModeSniffer, V::Matched, {5}}}},
        // A request of a key the trace never had: the next request the trace expects.
        MatchCase{"UnknownRequestNamesTheNextRecorded", kPdTrace,
                  {{kPoll, V::Matched, {3}}, {kHello, V::Unmatched, {}, 4}}},
        MatchCase{"AfterTheLastRequestEndOfTrace", kPdTrace,
                  {{kPoll, V::Matched, {3}},
                   {kModeSniffer, V::Matched, {5, 6}},
                   {kPoll, V::Matched, {8}},
                   {kHello, V::Unmatched, {}, 0}}},
        // The program polls on after the recording ended: nothing comes, nothing is reported.
        MatchCase{"PollsPastTheEnd", kPdTrace,
                  {{kPoll, V::Matched, {3}},
                   {kPoll, V::Matched, {8}, -1, false, {6}},
                   {kPoll, V::Absorbed},
                   {kPoll, V::Absorbed}}},
        // A re-send while the first is still being answered is no new request...
        MatchCase{"ResendWhileAnswered", kHead + Sent(0, kModeSniffer) + Reply(30, 0x31, 0xB130, 1, 2) +
                                             Sent(40, kModeMonitor) + Reply(41, 0x31, 0xB130, 1, 3),
                  {{kModeSniffer, V::Matched, {3}},
                   {kModeSniffer, V::Absorbed, {}, -1, true},
                   {kModeMonitor, V::Matched, {5}}}},
        // ...but once answered, repeating it is a request the trace does not have.
        MatchCase{"ResendAfterAnswer", kHead + Sent(0, kModeSniffer) + Reply(30, 0x31, 0xB130, 1, 2) +
                                           Sent(40, kModeMonitor) + Reply(41, 0x31, 0xB130, 1, 3),
                  {{kModeSniffer, V::Matched, {3}}, {kModeSniffer, V::Unmatched, {}, 4}}},
        // Bootloader frames match by type and content, whatever their random trailer.
        MatchCase{"BootFrames", kHead + Sent(0, Boot(0x01, {0, 0}, 1)) + "1 < 02 01 15\n" +
                                    Sent(200, Boot(0x01, {0, 0}, 50)) + "201 < 02 01 06\n" +
                                    Sent(210, Boot(0x01, {1, 0}, 9)) + "211 < 02 01 06\n",
                  {{Boot(0x01, {0, 0}, 77), V::Matched, {3}},
                   {Boot(0x01, {0, 0}, 78), V::Matched, {5}},
                   {Boot(0x01, {2, 0}, 79), V::Unmatched, {}, 6}}},
        // Host events belong to the request before them; openings are not played.
        MatchCase{"EventsFollowTheirRequest",
                  kHead + "0 open \"APP\" \"V\"\n" + Sent(5, App(0x10, 0, {1})) + "300 removal\n1300 arrival\n" +
                      "1350 open \"BOOT\" \"V\"\n" + Sent(1400, Boot(0x08, {0}, 0)),
                  {{App(0x10, 0, {1}), V::Matched, {4, 5}}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReplayScriptOpenings, EachOpenTakesTheNextAndTheLastStays) {
  ReplayScript s(Parse(kHead + "0 open \"APP\" \"A\"\n" + Sent(1, kPoll) + "9 open \"BOOT\" \"B\"\n"));
  EXPECT_EQ(s.PeekOpening()->manufacturer, "APP");
  EXPECT_EQ(s.TakeOpening()->manufacturer, "APP");
  EXPECT_EQ(s.TakeOpening()->manufacturer, "BOOT");
  EXPECT_EQ(s.TakeOpening()->manufacturer, "BOOT");
}

// ---- playing in time ----

class ReplayPlay : public ::testing::Test {
 protected:
  void Make(const std::string& text, double scale = 1.0) {
    transport = std::make_unique<ReplayTransport>(Parse(text), ReplayOptions{scale});
    transport->SetMismatchSink([this](const ReplayMismatch& m) { reported.push_back(m.Message()); });
  }
  void OpenIt() {
    const auto meters = transport->Enumerate();
    ASSERT_EQ(meters.size(), 1u);
    EXPECT_EQ(meters[0].path, "replay:t.trace");
    ASSERT_TRUE(transport->Open(meters[0].path).ok());
  }
  // The tag byte of the next report read within `ms`, or -1.
  int ReadTag(int ms) {
    proto::InReport r{};
    const auto n = transport->Read(r, ms);
    if (!n.ok() || n.value() == 0) return -1;
    return r[6];
  }
  std::unique_ptr<ReplayTransport> transport;
  std::vector<std::string> reported;
};

TEST_F(ReplayPlay, RepliesComeOnlyAfterTheirRequestAtTheRecordedDistance) {
  Make(kHead + "0 open \"APP\" \"VOLTHOUND\"\n" + Sent(100, kPoll) + Reply(180, 0x22, proto::kAddrLive, 0, 7));
  OpenIt();
  EXPECT_EQ(transport->ManufacturerString(), "APP");
  EXPECT_EQ(ReadTag(120), -1);  // nothing before the request, however long
  const auto written = std::chrono::steady_clock::now();
  ASSERT_TRUE(transport->Write(kPoll).ok());
  EXPECT_EQ(ReadTag(2000), 7);
  EXPECT_GE(std::chrono::steady_clock::now() - written, std::chrono::milliseconds(80));
  EXPECT_TRUE(reported.empty());
}

TEST_F(ReplayPlay, ReportsTheMeterSentFirstComeWithoutARequest) {
  Make(kHead + "0 open \"APP\" \"VOLTHOUND\"\n" + Reply(5, 0x22, proto::kAddrLive, 5, 9) + Sent(10, kPoll));
  OpenIt();
  EXPECT_EQ(ReadTag(2000), 9);
}

// A report the meter sent on its own after one request, and the reply to the next: written
// closer together than recorded, the reply still comes second, as the program saw it then.
TEST_F(ReplayPlay, ReportsKeepTheirRecordedOrderAcrossRequests) {
  Make(kHead + Sent(0, kModeSniffer) + Reply(60, 0x22, proto::kAddrLive, 5, 1) + Sent(100, kPoll) +
       Reply(101, 0x22, proto::kAddrLive, 0, 2));
  OpenIt();
  ASSERT_TRUE(transport->Write(kModeSniffer).ok());
  ASSERT_TRUE(transport->Write(kPoll).ok());
  EXPECT_EQ(ReadTag(2000), 1);
  EXPECT_EQ(ReadTag(2000), 2);
}

TEST_F(ReplayPlay, UnmatchedRequestIsReportedOnceAndAnsweredByNothing) {
  Make(kHead + Sent(0, kModeSniffer) + Reply(1, 0x31, 0xB130, 1, 2), 0.0);
  OpenIt();
  ASSERT_TRUE(transport->Write(kModeMonitor).ok());
  ASSERT_TRUE(transport->Write(kModeMonitor).ok());
  EXPECT_EQ(ReadTag(50), -1);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_NE(reported[0].find("(next recorded request at line 2)"), std::string::npos) << reported[0];
  EXPECT_EQ(transport->mismatches().size(), 1u);
}

TEST_F(ReplayPlay, AWriteRefusedInTheTraceIsRefusedAgain) {
  Make(kHead + Sent(0, kPoll, /*refused=*/true) + Sent(5, kPoll) + Reply(6, 0x22, proto::kAddrLive, 0, 3), 0.0);
  OpenIt();
  EXPECT_FALSE(transport->Write(kPoll).ok());
  EXPECT_TRUE(transport->Write(kPoll).ok());
  EXPECT_EQ(ReadTag(1000), 3);
}

// The meter restarting into its bootloader: it goes, comes back, and names itself BOOT.
TEST_F(ReplayPlay, RestartPlaysRemovalAndArrivalWithTheNewStrings) {
  Make(kHead + "0 open \"APP\" \"VOLTHOUND\"\n" + Sent(5, App(0x10, 0, {1})) + "20 removal\n40 arrival\n" +
       "45 open \"BOOT\" \"VOLTHOUND\"\n" + Sent(50, Boot(0x08, {0}, 0)) + "51 < 02 08 06\n");
  OpenIt();
  ASSERT_TRUE(transport->Write(App(0x10, 0, {1})).ok());
  proto::InReport r{};
  const auto gone = transport->Read(r, 2000);  // the removal ends the read
  EXPECT_FALSE(gone.ok());
  std::vector<HostEvent> events;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (events.size() < 2 && std::chrono::steady_clock::now() < until) {
    for (auto& e : transport->TakeHostEvents()) events.push_back(e);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, HostEventKind::Removal);
  EXPECT_EQ(events[1].kind, HostEventKind::Arrival);
  transport->Close();
  OpenIt();
  EXPECT_EQ(transport->ManufacturerString(), "BOOT");
  ASSERT_TRUE(transport->Write(Boot(0x08, {0}, 42)).ok());
  proto::InReport boot{};
  const auto n = transport->Read(boot, 2000);
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(boot[0], proto::kBootReply);
  EXPECT_EQ(boot[2], 0x06);
}

TEST_F(ReplayPlay, EmptyReadKeepsItsBootloaderMarker) {
  Make(kHead + "0 open \"BOOT\" \"VOLTHOUND\"\n" + Sent(5, Boot(0x01, {0, 0}, 0)) + "6 < ! 02 01 06\n", 0.0);
  OpenIt();
  ASSERT_TRUE(transport->Write(Boot(0x01, {0, 0}, 1)).ok());
  proto::InReport r{};
  const auto n = transport->Read(r, 1000);
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(n.value(), 0);
  EXPECT_EQ(r[0], proto::kBootReply);
}

}  // namespace
}  // namespace voltarc
