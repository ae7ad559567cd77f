/*
 * Drives SimBootloader with framed boot commands and checks the status byte of each reply as the
 * host would see it. Small helpers build frames with a repeatable filler sequence, collect reply
 * statuses, make a patterned image and run the start, erase and write sequence. The tests cover
 * entering and leaving bootloader mode, programming and CRC verification, and refusal of
 * out-of-order or malformed requests. They also cover persistence of flash and validity through
 * SimNvStore's state file across power loss, and scripted faults. In these replies 0x06 is
 * acceptance, 0x15 is refusal and 0x04 ends a phase.
 */
#include <gtest/gtest.h>

#include "core/link/frame.h"
#include "core/maint/bootloader_protocol.h"
#include "core/sim/scenario.h"
#include "core/sim/sim_bootloader.h"
#include "tests/config/temp_dir.h"
#include "core/text/text.h"

namespace voltarc::sim {
namespace {

using boot::BootCmd;

// Fills the frames' random fields with a repeatable sequence: from 7 it goes 7*73+11=522, which
// wraps to 10, then 741, which wraps to 229. Because n is static, the sequence carries on across
// tests in the same run.
std::uint8_t Random() {
  static std::uint8_t n = 7;
  return n = std::uint8_t(n * 73 + 11);
}

// A failed build fails the test, but the report is still returned so the test can go on.
proto::OutReport Boot(BootCmd type, const std::vector<std::uint8_t>& payload) {
  BuiltFrame f;
  EXPECT_TRUE(BuildBootFrame(std::uint8_t(type), payload, Random, f));
  return f.report;
}

// Status of each reply to one request (empty: no reply).
std::vector<int> Ask(SimBootloader& b, const proto::OutReport& r, std::int64_t now = 0) {
  std::vector<proto::InReport> out;
  // Every frame sent here is expected to be taken, even one the bootloader drops, so a drop shows
  // up as an empty list rather than false.
  EXPECT_TRUE(b.Handle(r, now, out));
  std::vector<int> statuses;
  // Byte 2 of each reply holds its status.
  for (const auto& rep : out) statuses.push_back(rep[2]);
  return statuses;
}

// Byte i is (i*13+5) mod 256, for example 5, 18, 31, so a block written to the wrong place shows
// up in a comparison.
std::vector<std::uint8_t> Image(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = std::uint8_t(i * 13 + 5);
  return v;
}

// Start, erase and write `image` as the host does.
void Program(SimBootloader& b, const std::vector<std::uint8_t>& image) {
  // The start frame announces the image size and base address. The bootloader must answer 0x06
  // before it accepts any erase.
  ASSERT_EQ(Ask(b, boot::BuildStartFrame(std::uint32_t(image.size()), boot::kAppBaseAddress, Random).report),
            std::vector<int>{0x06});
  // Pages are erased from 0 upward until the bootloader answers 0x04, meaning enough pages are
  // erased for the announced size. Any status other than 0x06 or 0x04 fails the test.
  for (std::uint16_t page = 0;; ++page) {
    const auto s = Ask(b, Boot(BootCmd::ErasePage, boot::ErasePayload(page)));
    ASSERT_EQ(s.size(), 1u);
    if (s[0] == 0x04) break;
    ASSERT_EQ(s[0], 0x06);
  }
  // Block i's payload comes from WritePayload, and the block count comes from PlanBlocks with the
  // same block size.
  const auto plan = boot::PlanBlocks(std::uint32_t(image.size()), boot::kWriteBlockSize);
  for (std::uint32_t i = 0; i < plan.count; ++i) {
    const auto s = Ask(b, Boot(BootCmd::WriteBlock, boot::WritePayload(image, i)));
    if (i + 1 < plan.count)
      ASSERT_EQ(s, std::vector<int>{0x06});
    else
      ASSERT_EQ(s, (std::vector<int>{0x06, 0x04}));  // the phase ends after the last block
  }
}

TEST(SimBootloader, EntersOnCommand0x10Code1AndLeavesOnRunApplication) {
  SimNvStore nv;
  SimBootloader b(nv, {});
  EXPECT_FALSE(b.active());  // a factory meter runs its application
  BuiltFrame live;
  BuildAppFrame(0x22, 0x0B05, std::vector<std::uint8_t>{0}, live);
  std::vector<proto::InReport> out;
  // False means the frame is left for the application to answer.
  EXPECT_FALSE(b.Handle(live.report, 0, out));  // the application answers that, not the bootloader
  BuiltFrame enter;
  BuildAppFrame(0x10, 0, std::vector<std::uint8_t>{1}, enter);
  EXPECT_TRUE(b.Handle(enter.report, 0, out));
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(b.active());
  // TakeRestart reports the pending restart once and then reads None until the next mode change.
  EXPECT_EQ(b.TakeRestart(), SimBootloader::Restart::ToBootloader);
  EXPECT_EQ(b.TakeRestart(), SimBootloader::Restart::None);
  // In bootloader mode an application frame is taken (true) but gets no reply.
  EXPECT_TRUE(b.Handle(live.report, 0, out));  // taken and ignored in bootloader mode
  EXPECT_TRUE(out.empty());
  Ask(b, Boot(BootCmd::RunApplication, boot::RunPayload()));
  EXPECT_FALSE(b.active());
  EXPECT_EQ(b.TakeRestart(), SimBootloader::Restart::ToApplication);
}

TEST(SimBootloader, ProgramsUnscrambledBlocksAndVerifiesByCrc) {
  SimNvStore nv;
  SimBootloader b(nv, {});
  b.SetActive(true);
  auto image = Image(56 * 30);  // the last block is full and plain
  const std::string version = "V1.3.0 build 200202";
  // The version text sits at offset 100 of the image, and the bootloader reads it as version 130
  // and build 200202.
  std::copy(version.begin(), version.end(), image.begin() + 100);
  Program(b, image);
  EXPECT_EQ(b.Flash(0, std::uint32_t(image.size())), image);
  // Flash past the end of the image reads 0xFF, the erased value.
  EXPECT_EQ(b.Flash(std::uint32_t(image.size()), 4), std::vector<std::uint8_t>(4, 0xFF));
  EXPECT_TRUE(b.applicationValid());
  ASSERT_TRUE(b.application());
  EXPECT_EQ(b.application()->version, 130u);
  EXPECT_EQ(b.application()->build, 200202u);
  EXPECT_EQ(Ask(b, Boot(BootCmd::VerifyBlock, boot::VerifyPayload(image, 1, boot::kAppBaseAddress))),
            std::vector<int>{0x06});
  auto other = image;
  // One flipped bit in block 1 makes the bootloader's CRC differ from the host's, so verify
  // answers 0x15.
  other[1024 + 5] ^= 1;
  EXPECT_EQ(Ask(b, Boot(BootCmd::VerifyBlock, boot::VerifyPayload(other, 1, boot::kAppBaseAddress))),
            std::vector<int>{0x15});
}

TEST(SimBootloader, RefusesWhatIsWrong) {
  SimNvStore nv;
  SimBootloader b(nv, {});
  b.SetActive(true);
  // Erase and write without a start.
  EXPECT_EQ(Ask(b, Boot(BootCmd::ErasePage, boot::ErasePayload(0))), std::vector<int>{0x15});
  EXPECT_EQ(Ask(b, Boot(BootCmd::WriteBlock, std::vector<std::uint8_t>(56, 1))), std::vector<int>{0x15});
  // A start whose check word is wrong opens nothing.
  auto start = boot::BuildStartFrame(2000, boot::kAppBaseAddress, Random);
  // One changed bit in a check word is enough to refuse the start.
  start.report[boot::kCheckWordOffsets[2]] ^= 0x40;
  EXPECT_EQ(Ask(b, start.report), std::vector<int>{0x15});
  EXPECT_EQ(Ask(b, Boot(BootCmd::ErasePage, boot::ErasePayload(0))), std::vector<int>{0x15});
  // A frame with a bad CRC is not answered at all.
  auto broken = Boot(BootCmd::Information, boot::InfoPayload(0, 1));
  // Corrupting one byte breaks the frame's CRC. The bootloader then gives no reply at all, unlike
  // the 0x15 refusals.
  broken[7] ^= 1;
  EXPECT_TRUE(Ask(b, broken).empty());
  // An image larger than the application area.
  EXPECT_EQ(Ask(b, boot::BuildStartFrame(kSimAppAreaBytes + 1, boot::kAppBaseAddress, Random).report),
            std::vector<int>{0x15});
  // Writing before erasing.
  ASSERT_EQ(Ask(b, boot::BuildStartFrame(2000, boot::kAppBaseAddress, Random).report), std::vector<int>{0x06});
  // A started session still refuses a write to pages that have not been erased.
  EXPECT_EQ(Ask(b, Boot(BootCmd::WriteBlock, std::vector<std::uint8_t>(56, 1))), std::vector<int>{0x15});
  // A verify outside the application area.
  std::vector<std::uint8_t> v{0x08, 0x00, 0x00, 0x00, 0x04, 0x00, 0, 0, 0};
  EXPECT_EQ(Ask(b, Boot(BootCmd::VerifyBlock, v)), std::vector<int>{0x15});
  // Information records above 4.
  EXPECT_EQ(Ask(b, Boot(BootCmd::Information, boot::InfoPayload(5, 0))), std::vector<int>{0x15});
}

TEST(SimBootloader, InformationRecord0CarriesTheVersion) {
  SimNvStore nv;
  SimBootloader b(nv, {});
  b.SetActive(true);
  std::vector<proto::InReport> out;
  // Information record 0 answers with reply type 8, status 0x06 and the bootloader's version text.
  b.Handle(Boot(BootCmd::Information, boot::InfoPayload(0, 0x42)), 0, out);
  ASSERT_EQ(out.size(), 1u);
  const auto r = boot::ParseBootReport(out[0], proto::kInReportSize);
  EXPECT_EQ(r->type, 8);
  EXPECT_EQ(r->status, 0x06);
  EXPECT_EQ(r->record, 0);
  EXPECT_EQ(r->text, kSimBootVersion);
}

TEST(SimBootloader, FlashAndValidityOutliveTheProcessInTheStateFile) {
  test::TempDir dir;
  const auto path = (dir / "meter.state").string();
  const auto image = Image(3000);
  {
    SimNvStore nv(path);
    SimBootloader b(nv, {});
    b.SetActive(true);
    Program(b, image);
  }
  {
    SimNvStore nv(path);
    SimBootloader b(nv, {});
    // The stored application is complete, so a new instance on the same file starts outside
    // bootloader mode.
    EXPECT_FALSE(b.active());  // a complete application starts
    EXPECT_EQ(b.Flash(0, 3000), image);
    b.SetActive(true);
    // An erase that is never followed by a write leaves an application that cannot run.
    ASSERT_EQ(Ask(b, boot::BuildStartFrame(3000, boot::kAppBaseAddress, Random).report), std::vector<int>{0x06});
    ASSERT_EQ(Ask(b, Boot(BootCmd::ErasePage, boot::ErasePayload(0))), std::vector<int>{0x06});
    // Power is lost after only page 0 was erased following a start, so the stored application is
    // no longer valid.
    b.OnPowerLoss();
    EXPECT_TRUE(b.active());
  }
  SimNvStore nv(path);
  SimBootloader b(nv, {});
  EXPECT_TRUE(b.active());
  EXPECT_FALSE(b.applicationValid());
  // Bytes 0 to 3 were erased to 0xFF, while bytes 1024 to 1027 still hold the old image.
  EXPECT_EQ(b.Flash(0, 4), std::vector<std::uint8_t>(4, 0xFF));
  EXPECT_EQ(b.Flash(1024, 4), std::vector<std::uint8_t>(image.begin() + 1024, image.begin() + 1028));
}

TEST(SimBootloader, FaultsPlayOnce) {
  SimNvStore nv;
  SimBootFaults f;
  // With refuseEraseAt 2 and refuseEraseTimes 2, the second and third erase are refused, so the
  // statuses below read 0x06, 0x15, 0x15, 0x06.
  f.refuseEraseAt = 2;
  f.refuseEraseTimes = 2;
  f.zeroReadIn = BootPhase::Info;
  f.unplugIn = BootPhase::Write;
  f.unplugAfter = 2;
  f.roundTripMs = 5;
  SimBootloader b(nv, f);
  b.SetActive(true);
  // zeroReadIn Info makes the information request go unanswered. TakeZeroRead reports this once.
  EXPECT_TRUE(Ask(b, Boot(BootCmd::Information, boot::InfoPayload(0, 0)), 0).empty());
  EXPECT_TRUE(b.TakeZeroRead());
  EXPECT_FALSE(b.TakeZeroRead());
  Ask(b, boot::BuildStartFrame(5000, boot::kAppBaseAddress, Random).report, 10);
  std::vector<proto::InReport> out;
  // With a 5 ms round trip, a request at 10 is answered at 15, so a Poll at 14 yields nothing.
  b.Poll(14, out);
  EXPECT_TRUE(out.empty());  // due 5 ms after the request
  b.Poll(15, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0][2], 0x06);
  std::vector<int> erase;
  for (int i = 0; i < 4; ++i) {
    std::vector<proto::InReport> o;
    b.Handle(Boot(BootCmd::ErasePage, boot::ErasePayload(0)), 20, o);
    // The Poll at 100 releases the reply delayed by roundTripMs.
    b.Poll(100, o);
    erase.push_back(o.at(0)[2]);
  }
  EXPECT_EQ(erase, (std::vector<int>{0x06, 0x15, 0x15, 0x06}));
}

TEST(Scenario, BootloaderFaultKeys) {
  Scenario s;
  const auto parsed =
      ParseScenario("state=/tmp/m.state,boot-refuse-erase=3,boot-refuse-erase-times=7,boot-silent=verify,"
                    "boot-zero-read=write,boot-unplug=write:40,boot-rtt=2ms",
                    s);
  ASSERT_TRUE(parsed) << parsed.error().Message(TextLanguage::English);
  EXPECT_EQ(s.statePath, "/tmp/m.state");
  EXPECT_EQ(*s.boot.refuseEraseAt, 3);
  EXPECT_EQ(s.boot.refuseEraseTimes, 7);
  EXPECT_EQ(*s.boot.silentIn, BootPhase::Verify);
  EXPECT_EQ(*s.boot.zeroReadIn, BootPhase::Write);
  EXPECT_EQ(*s.boot.unplugIn, BootPhase::Write);
  EXPECT_EQ(s.boot.unplugAfter, 40);
  EXPECT_EQ(s.boot.roundTripMs, 2);
  // These are refused: an unknown phase name, an unplug count of 0, a refusal position of 0 and an
  // empty state path.
  for (const char* bad : {"boot-silent=flash", "boot-unplug=write:0", "boot-refuse-erase=0", "state="}) {
    Scenario t;
    EXPECT_FALSE(ParseScenario(bad, t)) << bad;
  }
}

}  // namespace
}  // namespace voltarc::sim
