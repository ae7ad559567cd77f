// The update procedure with a bootloader that answers late, twice, otherwise or not at all.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <set>

#include "core/maint/firmware_update.h"
#include "tests/config/temp_dir.h"
#include "tests/maint/fakes.h"
#include "tests/maint/sim_rig.h"
#include "tests/maint/update_script.h"

namespace voltarc {
namespace {

using testing::Zh;

using boot::BootCmd;
using testing::MakeFirmwareFile;
using testing::MakeImage;
using testing::SimRig;

proto::InReport Reply(BootCmd type, std::uint8_t status) { return boot::MakeBootReport(type, boot::BootStatus(status)); }

class BootRepliesTest : public ::testing::Test {
 protected:
  // A rig in BOOT mode with a file of `image` chosen and accepted.
  void Choose(SimRig& rig, const std::vector<std::uint8_t>& image) {
    rig.boot->SetActive(true);
    rig.update.SetMeter(rig.Identity());
    const auto path = dir / "fw.bin";
    const auto bytes = MakeFirmwareFile(image);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    rig.update.FileChosen(path);
    ASSERT_TRUE(rig.view.downloadEnabled);
  }
  test::TempDir dir;
};

// ---- a slow bootloader only makes the flash slower ----

struct SlowCase {
  const char* name;
  std::int64_t roundTripMs;                 // boot-rtt
  std::function<std::int64_t()> linkDelay;  // late= (and jitter) on every reply
};
void PrintTo(const SlowCase& c, std::ostream* os) { *os << c.name; }

class SlowBootloader : public BootRepliesTest, public ::testing::WithParamInterface<SlowCase> {};

TEST_P(SlowBootloader, FlashesTheImageWithoutWritingABlockTwice) {
  const auto image = MakeImage(5000);
  sim::SimBootFaults faults;
  faults.roundTripMs = GetParam().roundTripMs;
  SimRig rig(faults);
  rig.replyDelay = GetParam().linkDelay;
  Choose(rig, image);
  rig.update.Download();
  rig.Run();
  ASSERT_EQ(rig.view.outcomes, std::vector<UpdateOutcome>{UpdateOutcome::Programmed});
  EXPECT_EQ(rig.boot->Flash(0, std::uint32_t(image.size())), image);
  EXPECT_EQ(rig.sender.Count(BootCmd::WriteBlock), int((image.size() + 55) / 56));
  EXPECT_EQ(rig.sender.Count(BootCmd::RunApplication), 1);
  EXPECT_EQ(rig.update.meter().mode, kModeApplication);
}

std::function<std::int64_t()> Jitter(std::int64_t maxMs) {
  auto engine = std::make_shared<std::mt19937>(7);
  return [engine, maxMs] { return std::int64_t((*engine)() % std::uint32_t(maxMs + 1)); };
}

INSTANTIATE_TEST_SUITE_P(
    Delays, SlowBootloader,
    ::testing::Values(SlowCase{"boot_rtt_150ms", 150, {}}, SlowCase{"boot_rtt_300ms", 300, {}},
                      SlowCase{"late_200ms", 0, [] { return std::int64_t(200); }},
                      SlowCase{"late_200ms_boot_rtt_150ms", 150, [] { return std::int64_t(200); }},
                      SlowCase{"random_0_to_250ms", 0, Jitter(250)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BootRepliesTest, AnswersToRepeatedCopiesAreNotCountedForTheNextBlock) {
  SimRig rig;
  Choose(rig, MakeImage(5000));
  rig.sender.onSend = nullptr;  // replies by hand
  rig.update.Download();
  rig.timers.Advance(100);  // verify block 0 repeated
  ASSERT_EQ(rig.sender.Count(BootCmd::VerifyBlock), 2);
  rig.update.OnBootReport(Reply(BootCmd::VerifyBlock, 0x06), 65);
  EXPECT_EQ(rig.update.image().index, 1u);
  rig.update.OnBootReport(Reply(BootCmd::VerifyBlock, 0x06), 65);  // the copy's answer
  EXPECT_EQ(rig.update.image().index, 1u);
  EXPECT_EQ(rig.sender.Count(BootCmd::VerifyBlock), 3);
  EXPECT_TRUE(rig.timers.IsRunning(kTimerRetransmit));  // block 1 is still awaited
  // That answer came 100 ms after its request: the next repetition waits twice as long.
  EXPECT_EQ(rig.update.retransmitPeriodMs(), 200);
}

// ---- after a failure the application is never started ----

struct FailCase {
  const char* name;
  sim::SimBootFaults faults;
  // Turns the n-th reply of its type (from 1) into something else; 0 = not used.
  BootCmd type;
  int nth;
  std::uint8_t status;
  UpdateOutcome outcome;
  const char* statusLine;
};
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

sim::SimBootFaults RefuseErase(int at, int times) {
  sim::SimBootFaults f;
  f.refuseEraseAt = at;
  f.refuseEraseTimes = times;
  return f;
}

class FailedFlash : public BootRepliesTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(FailedFlash, LeavesTheMeterInItsBootloaderAndTheNextFlashCompletes) {
  const auto& c = GetParam();
  const auto image = MakeImage(5000);
  SimRig rig(c.faults);
  int seen = 0;
  if (c.nth > 0)
    rig.alterReply = [&](proto::InReport& r) {
      if (r[1] == std::uint8_t(c.type) && r[2] == 0x06 && ++seen == c.nth) r[2] = c.status;
    };
  Choose(rig, image);
  rig.update.Download();
  rig.Run();
  ASSERT_EQ(rig.view.outcomes, std::vector<UpdateOutcome>{c.outcome});
  const std::string line = c.statusLine;
  EXPECT_EQ(rig.view.status(), (line == Zh(fwtext::kStatus) ? line : line + " ") + Zh(fwtext::kStaysInBootloader));
  EXPECT_TRUE(rig.update.applicationMayBeErased());
  EXPECT_TRUE(rig.view.downloadEnabled);
  rig.update.Close();  // closing the dialog, as the CLI does after a failure
  EXPECT_EQ(rig.sender.Count(BootCmd::RunApplication), 0);
  EXPECT_TRUE(rig.boot->active());

  // The next flash completes (a flash that was in fact written whole is found current).
  rig.alterReply = nullptr;
  rig.update.Download();
  rig.Run();
  EXPECT_TRUE(UpdateSucceeded(rig.view.outcomes.back())) << UpdateOutcomeName(rig.view.outcomes.back());
  EXPECT_EQ(rig.boot->Flash(0, std::uint32_t(image.size())), image);
  EXPECT_FALSE(rig.update.applicationMayBeErased());
  rig.update.Close();
  EXPECT_EQ(rig.sender.Count(BootCmd::RunApplication), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FailedFlash,
    ::testing::Values(FailCase{"erase_refused", RefuseErase(1, 7), BootCmd::ErasePage, 0, 0, UpdateOutcome::EraseFailed,
                               fwtext::kEraseFailed.source},
                      FailCase{"write_refused", {}, BootCmd::WriteBlock, 20, 0x15, UpdateOutcome::WriteFailed,
                               fwtext::kDownloadFailed.source},
                      FailCase{"verify_refused", {}, BootCmd::VerifyBlock, 2, 0x15, UpdateOutcome::VerifyFailed,
                               fwtext::kVerifyFailed.source},
                      FailCase{"unknown_write_status", {}, BootCmd::WriteBlock, 3, 0x33,
                               UpdateOutcome::UnexpectedReply, fwtext::kStatus.source}),
    [](const auto& info) { return std::string(info.param.name); });

// One write block answered later than its repetition: the bootloader wrote the copy too.
TEST_F(BootRepliesTest, AWriteBlockTakenTwiceFailsTheWriteAtOnce) {
  const auto image = MakeImage(5000);
  SimRig rig;
  int replies = 0;
  rig.replyDelay = [&] { return ++replies == 30 ? std::int64_t(150) : std::int64_t(0); };
  Choose(rig, image);
  rig.update.Download();
  rig.Run();
  ASSERT_EQ(rig.view.outcomes, std::vector<UpdateOutcome>{UpdateOutcome::WriteFailed});
  rig.update.Close();
  EXPECT_EQ(rig.sender.Count(BootCmd::RunApplication), 0);
}

// ---- every phase ends in success, a repetition or a failure ----

struct StallCase {
  const char* name;
  // Replies by hand after Download; the procedure must still be waiting with its timer.
  std::vector<std::pair<BootCmd, std::uint8_t>> replies;
  UpdateState state;
};
void PrintTo(const StallCase& c, std::ostream* os) { *os << c.name; }

class NoStall : public BootRepliesTest, public ::testing::WithParamInterface<StallCase> {};

TEST_P(NoStall, ThePhaseGoesOnOrEnds) {
  SimRig rig;
  Choose(rig, MakeImage(100));  // one page, two write blocks
  rig.sender.onSend = nullptr;
  rig.update.OnDeviceArrived(rig.Identity());  // asks for the bootloader's version
  rig.update.Download();
  for (auto [type, status] : GetParam().replies) {
    proto::InReport r = Reply(type, status);
    if (type == BootCmd::Information) r[4] = 'V';
    rig.update.OnBootReport(r, 65);
  }
  ASSERT_EQ(rig.update.state(), GetParam().state);
  EXPECT_TRUE(rig.timers.IsRunning(kTimerRetransmit));
  const auto sent = rig.sender.sent.size();
  rig.timers.Advance(kRetransmitPeriodMaxMs);
  if (rig.update.state() != UpdateState::Writing) {
    EXPECT_GT(rig.sender.sent.size(), sent);  // asked again
  }
  rig.timers.Advance(kReplyWaitLimitMs + kRetransmitPeriodMaxMs);
  EXPECT_EQ(rig.view.outcomes, std::vector<UpdateOutcome>{UpdateOutcome::TimedOut});
  EXPECT_EQ(rig.update.state(), UpdateState::Ready);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, NoStall,
    ::testing::Values(
        StallCase{"information_mid_phase", {{BootCmd::Information, 0x06}}, UpdateState::Verifying},
        StallCase{"information_refused_mid_phase", {{BootCmd::Information, 0x15}}, UpdateState::Verifying},
        StallCase{"start_unknown_status", {{BootCmd::VerifyBlock, 0x15}, {BootCmd::Start, 0x33}}, UpdateState::Starting},
        StallCase{"verify_phase_done", {{BootCmd::VerifyBlock, 0x04}}, UpdateState::Verifying},
        StallCase{"no_end_after_the_last_block",
                  {{BootCmd::VerifyBlock, 0x15},
                   {BootCmd::Start, 0x06},
                   {BootCmd::ErasePage, 0x06},
                   {BootCmd::ErasePage, 0x04},
                   {BootCmd::WriteBlock, 0x06},
                   {BootCmd::WriteBlock, 0x06}},
                  UpdateState::Writing}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BootRepliesTest, InformationMidPhaseStillShowsTheVersion) {
  SimRig rig;
  Choose(rig, MakeImage(100));
  rig.sender.onSend = nullptr;
  rig.update.Download();
  proto::InReport info = Reply(BootCmd::Information, 0x06);
  info[4] = 'V';
  info[5] = '2';
  rig.update.OnBootReport(info, 65);
  EXPECT_EQ(rig.view.bootLine, "BOOT版本:V2");
  EXPECT_FALSE(rig.view.downloadEnabled);  // not offered again in the middle of a phase
}

// Arbitrary answers, link events and passing time: the procedure always ends.
TEST_F(BootRepliesTest, ArbitraryReplySequencesAlwaysEnd) {
  const auto firmware = dir / "script.bin";
  ASSERT_TRUE(testing::WriteScriptFirmware(firmware));
  std::mt19937 engine(2024);
  std::set<UpdateState> reached;
  std::set<UpdateOutcome> outcomes;
  for (int round = 0; round < 400; ++round) {
    std::vector<std::uint8_t> script(std::size_t(engine() % 900));
    for (auto& b : script) b = std::uint8_t(engine());
    testing::ScriptPlayer player(firmware);
    const std::string fault = player.Play(script);
    ASSERT_TRUE(fault.empty()) << "round " << round << ": " << fault;
    for (UpdateState s : {UpdateState::Starting, UpdateState::Erasing, UpdateState::Writing,
                          UpdateState::VerifyingAfterWrite})
      if (player.Reached(s)) reached.insert(s);
    outcomes.insert(player.outcome());
  }
  // The sequences went through every phase and ended in many ways.
  EXPECT_EQ(reached.size(), 4u);
  EXPECT_GE(outcomes.size(), 5u);
}

}  // namespace
}  // namespace voltarc
