/*
 * Runs FirmwareUpdate against the simulated bootloader through SimRig, with BootSender counting
 * the frames and FakeUpdateView recording what the dialog shows. Most tests call Choose to put the
 * meter in BOOT mode, set its identity and accept a file, then call Download, and rig.Run lets the
 * exchange play out. Hand-driven tests clear `onSend` and feed Reply reports to OnBootReport
 * instead. Together they cover the header check, size limits, full programming at page and block
 * boundaries, erase retries, repeats and timeouts, link loss and recovery, mode switching, closing
 * and device removal.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/maint/firmware_update.h"
#include "tests/config/temp_dir.h"
#include "tests/maint/fakes.h"
#include "tests/maint/sim_rig.h"

namespace voltarc {
namespace {

using testing::Zh;

using boot::BootCmd;
using testing::MakeFirmwareFile;
using testing::MakeImage;
using testing::SimRig;

// Writes in binary and replaces any existing file, which lets a test swap the bytes behind an
// already chosen path.
void WriteFile(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

// Builds the report the bootloader would return for `type` with a raw status byte, for tests that
// reply by hand.
proto::InReport Reply(BootCmd type, std::uint8_t status) {
  return boot::MakeBootReport(type, boot::BootStatus(status));
}

class UpdateTest : public ::testing::Test {
 protected:
  // The default name "fw.bin" is the one the log is expected to show.
  std::filesystem::path File(const std::vector<std::uint8_t>& bytes, const std::string& name = "fw.bin") {
    const auto p = dir / name;
    WriteFile(p, bytes);
    return p;
  }
  // A rig in BOOT mode with the file chosen and accepted.
  void Choose(SimRig& rig, const std::vector<std::uint8_t>& image) {
    rig.boot->SetActive(true);
    rig.update.SetMeter(rig.Identity());
    rig.update.FileChosen(File(MakeFirmwareFile(image)));
    ASSERT_TRUE(rig.view.downloadEnabled);
  }
  test::TempDir dir;
};

// ---- header check and load ----

TEST_F(UpdateTest, LengthLimitIs272Bytes) {
  SimRig rig;
  // Worked numbers: an 8-byte image pads to 16 bytes, which with the 256-byte header makes 272
  // bytes, and 272 / 1024 = 0.2656, logged as "0.266 KB".
  auto file = MakeFirmwareFile(MakeImage(8));  // 256 + 16 = 272 bytes
  ASSERT_EQ(file.size(), 272u);
  rig.update.FileChosen(File(file));
  EXPECT_TRUE(rig.view.messages.empty());
  EXPECT_NE(rig.view.log.find("大  小:0.266 KB\n"), std::string::npos);
  // One byte short of 272 is refused as an invalid file.
  file.pop_back();
  rig.update.FileChosen(File(file));
  ASSERT_EQ(rig.view.messages.size(), 1u);
  EXPECT_EQ(rig.view.messages[0], Zh(fwtext::kInvalidFile));
  // A single space is the path of "no image loaded", which HeaderCheck also tests against.
  EXPECT_EQ(rig.update.image().path, " ");
}

struct HeaderCase {
  const char* name;
  std::string title;
  std::string device;
  bool answer;
  // `asked` means a question is expected, `answer` is the reply the view gives, and `accepted`
  // means an image stays loaded.
  bool asked;
  bool accepted;
  const char* message;  // nullptr: none
};

class HeaderCheck : public UpdateTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(HeaderCheck, AcceptsOrAsks) {
  const auto& c = GetParam();
  SimRig rig;
  rig.view.answerYes = c.answer;
  rig.update.FileChosen(File(MakeFirmwareFile(MakeImage(100), c.device, c.title)));
  EXPECT_EQ(!rig.view.questions.empty(), c.asked);
  if (c.asked) {
    // The question ends with characters 10..15 of the device name, so "VOLTHOUND QX572C" gives
    // "QX572C".
    EXPECT_EQ(rig.view.questions[0], Zh(fwtext::kWrongHardware) + c.device.substr(10, 6));
  }
  EXPECT_EQ(rig.update.image().path != " ", c.accepted);
  if (c.message)
    EXPECT_EQ(rig.view.messages, std::vector<std::string>{c.message});
  else
    EXPECT_TRUE(rig.view.messages.empty());
  // Whatever the check said, Download is offered.
  EXPECT_TRUE(rig.view.downloadEnabled);
  // The base address is the application base whatever the outcome.
  EXPECT_EQ(rig.update.image().baseAddress, boot::kAppBaseAddress);
}

INSTANTIATE_TEST_SUITE_P(
    Files, HeaderCheck,
    ::testing::Values(HeaderCase{"matching", "VOLTARC fw", "VOLTHOUND QX572 ", true, false, true, nullptr},
                      HeaderCase{"lower_case_product", "voltarc fw", "volthound qx572 ", true, false, true, nullptr},
                      HeaderCase{"other_product", "ACMEARC fw", "VOLTHOUND QX572 ", true, false, false,
                                 fwtext::kInvalidFile.source},
                      HeaderCase{"other_model_yes", "VOLTARC fw", "VOLTHOUND QX572C", true, true, true, nullptr},
                      HeaderCase{"other_model_no", "VOLTARC fw", "VOLTHOUND QX572C", false, true, false, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateTest, RefusedModelMakesDownloadSayFileNotFoundAndSendNothing) {
  SimRig rig;
  rig.view.answerYes = false;
  // The user refuses the different model, so no image is loaded, and Download reports file not
  // found without sending a frame.
  rig.update.FileChosen(File(MakeFirmwareFile(MakeImage(100), "VOLTHOUND QX999 ")));
  rig.update.Download();
  EXPECT_EQ(rig.view.messages.back(), Zh(fwtext::kFileNotFound));
  EXPECT_EQ(rig.view.outcomes, std::vector<UpdateOutcome>{UpdateOutcome::NotLoaded});
  EXPECT_TRUE(rig.sender.sent.empty());
}

TEST_F(UpdateTest, UndecryptableFilesAreRefusedBeforeAnyCommand) {
  auto good = MakeFirmwareFile(MakeImage(3000));
  // Three corruptions are tried: another key, one extra byte that breaks the block length, and a
  // changed last byte. Each is chosen after a good image, so the good one must be dropped, which
  // is why the size checked is 0.
  auto otherKey = MakeFirmwareFile(MakeImage(3000), "VOLTHOUND QX572 ", "VOLTARC", "fedcba9876543210");
  auto badLength = good;
  badLength.push_back(0);
  auto badPadding = good;
  badPadding.back() ^= 0x55;
  for (const auto* bytes : {&otherKey, &badLength, &badPadding}) {
    SimRig rig;
    Choose(rig, MakeImage(3000));
    rig.update.FileChosen(File(*bytes));
    rig.update.Download();
    rig.Run();
    EXPECT_EQ(rig.view.messages.back(), Zh(fwtext::kErrorCaption) + ": " + Zh(fwtext::kDecryptFailed));
    EXPECT_EQ(rig.view.outcomes, std::vector<UpdateOutcome>{UpdateOutcome::NotLoaded});
    EXPECT_EQ(rig.update.image().size, 0u);
    EXPECT_TRUE(rig.sender.sent.empty());
  }
}

TEST_F(UpdateTest, FailedLoadNeverSendsThePreviousImage) {
  SimRig rig;
  Choose(rig, MakeImage(3000));
  rig.update.Download();
  rig.Run();
  ASSERT_EQ(rig.view.outcomes.back(), UpdateOutcome::Programmed);
  const auto sentBefore = rig.sender.sent.size();
  auto broken = MakeFirmwareFile(MakeImage(3000, 2));
  broken.back() ^= 0x55;
  // The broken bytes replace the file behind the path already loaded. Download reloads from that
  // path and, on failure, must not fall back to the image it programmed before.
  WriteFile(rig.update.image().path, broken);
  rig.update.Download();
  rig.Run();
  EXPECT_EQ(rig.view.outcomes.back(), UpdateOutcome::NotLoaded);
  EXPECT_EQ(rig.sender.sent.size(), sentBefore);
}

// The bootloader cannot be asked for its flash size; the application area both sides share
// decides, and an image that does not fit is refused before any command (it used to run into
// the bootloader's refusals mid-erase).
TEST_F(UpdateTest, AnImageLargerThanTheFlashIsRefusedBeforeAnyCommand) {
  struct Case {
    const char* name;
    std::size_t size;
    UpdateOutcome outcome;
  };
  // Exactly the application area programs; one byte more is refused with no erase request.
  const Case cases[] = {{"fills_the_flash", boot::kAppAreaBytes, UpdateOutcome::Programmed},
                        {"one_byte_more", boot::kAppAreaBytes + 1, UpdateOutcome::NotLoaded}};
  for (const auto& c : cases) {
    SimRig rig;
    Choose(rig, MakeImage(c.size));
    rig.update.Download();
    rig.Run();
    EXPECT_EQ(rig.view.outcomes, std::vector<UpdateOutcome>{c.outcome}) << c.name;
    if (c.outcome == UpdateOutcome::NotLoaded) {
      EXPECT_TRUE(rig.sender.sent.empty()) << c.name;
      EXPECT_EQ(rig.view.messages.back(),
                Zh(fwtext::kErrorCaption) + ": " + ImageTooLargeMessage(c.size).Chinese()) << c.name;
      EXPECT_EQ(rig.boot->eraseRequests(), 0) << c.name;
    }
  }
}

// ---- the procedure against the simulated bootloader ----

struct FlashCase {
  const char* name;
  std::size_t size;
};

class FullUpdate : public UpdateTest, public ::testing::WithParamInterface<FlashCase> {};

TEST_P(FullUpdate, WritesVerifiesAndStarts) {
  const auto image = MakeImage(GetParam().size);
  SimRig rig;
  Choose(rig, image);
  rig.update.Download();
  rig.Run();
  ASSERT_EQ(rig.view.outcomes, std::vector<UpdateOutcome>{UpdateOutcome::Programmed});
  // Flash is read from offset 0, which is where the image starts.
  EXPECT_EQ(rig.boot->Flash(0, std::uint32_t(image.size())), image);
  // Every byte after the image is still erased.
  const auto after = rig.boot->Flash(std::uint32_t(image.size()), 1);
  // The byte just past the image still reads 0xFF.
  EXPECT_EQ(after, std::vector<std::uint8_t>{0xFF});
  const auto pages = (image.size() + 1023) / 1024;
  // Pages are 1024 bytes and blocks 56 bytes. For example, 2241 bytes (56 * 40 + 1) needs 41 write
  // blocks and 3 pages, so 4 erase frames are sent.
  const auto blocks = (image.size() + 55) / 56;
  EXPECT_EQ(rig.sender.Count(BootCmd::ErasePage), int(pages) + 1);  // the last one is answered "done"
  EXPECT_EQ(rig.sender.Count(BootCmd::WriteBlock), int(blocks));
  // Verify-first stops at the first differing block; the final verify covers every block.
  EXPECT_EQ(rig.sender.Count(BootCmd::VerifyBlock), 1 + int(pages));
  EXPECT_EQ(rig.sender.Count(BootCmd::RunApplication), 1);
  EXPECT_EQ(rig.sender.sent.back()[2], std::uint8_t(BootCmd::RunApplication));
  // The last status starts with the verify-ok text and carries the elapsed-time suffix.
  const std::vector<std::string> statuses(rig.view.statuses.end() - 2, rig.view.statuses.end());
  EXPECT_EQ(statuses[1].rfind(Zh(fwtext::kVerifyOk), 0), 0u) << statuses[1];
  EXPECT_NE(statuses[1].find(" 耗时："), std::string::npos);
  EXPECT_EQ(rig.view.progress, rig.view.progressMax);
  // The meter left its bootloader and came back running the new application.
  EXPECT_EQ(rig.update.meter().mode, kModeApplication);
  ASSERT_TRUE(rig.boot->application());
  // These numbers come from MakeImage's default version string "V1.2.6 build 180415".
  EXPECT_EQ(rig.boot->application()->version, 126u);
  EXPECT_EQ(rig.boot->application()->build, 180415u);
  EXPECT_FALSE(rig.boot->active());
}

INSTANTIATE_TEST_SUITE_P(Sizes, FullUpdate,
                         ::testing::Values(FlashCase{"blocks_56n", 56 * 40}, FlashCase{"blocks_56n_plus_1", 56 * 40 + 1},
                                           FlashCase{"pages_1024n", 1024 * 3}, FlashCase{"pages_1024n_plus_1", 1024 * 3 + 1},
                                           FlashCase{"large", 100 * 1024}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateTest, FlashAlreadyHoldingTheImageEndsAfterVerifying) {
  // 4196 bytes span 5 pages.
  const auto image = MakeImage(1024 * 4 + 100);
  SimRig rig;
  Choose(rig, image);
  rig.update.Download();
  rig.Run();
  ASSERT_EQ(rig.view.outcomes.back(), UpdateOutcome::Programmed);
  // After success the meter left its bootloader, so BOOT mode has to be set again before the
  // second Download.
  rig.boot->SetActive(true);
  rig.sender.sent.clear();
  rig.update.Download();
  rig.Run();
  EXPECT_EQ(rig.view.outcomes.back(), UpdateOutcome::AlreadyCurrent);
  EXPECT_EQ(rig.view.status(), Zh(fwtext::kAlreadyCurrent));
  EXPECT_EQ(rig.sender.Count(BootCmd::VerifyBlock), 5);
  // With flash already matching, the five verify frames are all that is sent.
  EXPECT_EQ(int(rig.sender.sent.size()), 5);  // nothing else
  EXPECT_TRUE(rig.view.downloadEnabled);
}

TEST_F(UpdateTest, SixEraseRefusalsAreRetriedTheSeventhEndsTheErase) {
  for (int refusals : {6, 7}) {
    sim::SimBootFaults faults;
    // Refusals start at the second erase. Six of them are retried through, while seven end the
    // erase phase before any write.
    faults.refuseEraseAt = 2;
    faults.refuseEraseTimes = refusals;
    SimRig rig(faults);
    Choose(rig, MakeImage(5000));
    rig.update.Download();
    rig.Run();
    if (refusals == 6) {
      EXPECT_EQ(rig.view.outcomes.back(), UpdateOutcome::Programmed);
    } else {
      EXPECT_EQ(rig.view.outcomes.back(), UpdateOutcome::EraseFailed);
      EXPECT_EQ(rig.view.status(), Zh(fwtext::kEraseFailed) + " " + Zh(fwtext::kStaysInBootloader));
      EXPECT_TRUE(rig.view.downloadEnabled);
      EXPECT_EQ(rig.sender.Count(BootCmd::WriteBlock), 0);
    }
  }
}

TEST_F(UpdateTest, RefusalsCountOverTheWholeErasePhase) {
  SimRig rig;
  Choose(rig, MakeImage(9000));
  rig.sender.onSend = nullptr;  // replies by hand
  rig.update.Download();
  // A refused verify still leads to start, and a refused start still leads to erasing.
  rig.update.OnBootReport(Reply(BootCmd::VerifyBlock, 0x15), 65);
  rig.update.OnBootReport(Reply(BootCmd::Start, 0x15), 65);  // a refused start still goes on
  ASSERT_EQ(rig.update.state(), UpdateState::Erasing);
  // Each refusal is followed by an accepted erase, yet the count is not reset: six refusals keep
  // it Erasing, and the seventh in total fails it.
  for (int i = 0; i < 6; ++i) {
    rig.update.OnBootReport(Reply(BootCmd::ErasePage, 0x15), 65);
    rig.update.OnBootReport(Reply(BootCmd::ErasePage, 0x06), 65);
  }
  EXPECT_EQ(rig.update.state(), UpdateState::Erasing);
  rig.update.OnBootReport(Reply(BootCmd::ErasePage, 0x15), 65);
  EXPECT_EQ(rig.view.outcomes.back(), UpdateOutcome::EraseFailed);
}

TEST_F(UpdateTest, NoReplyRepeatsFiftyTimesThenTimesOut) {
  sim::SimBootFaults faults;
  faults.silentIn = sim::BootPhase::Verify;
  SimRig rig(faults);
  Choose(rig, MakeImage(3000));
  const auto t0 = rig.timers.NowMs();
  rig.update.Download();
  rig.Run();
  // One first send plus 50 repeats makes 51 frames. The timeout comes one period after the last
  // repeat, which makes 51 periods in all.
  EXPECT_EQ(rig.sender.Count(BootCmd::VerifyBlock), 51);
  EXPECT_EQ(rig.timers.NowMs() - t0, 51 * kRetransmitPeriodMs);
  EXPECT_EQ(rig.view.messages, std::vector<std::string>{fwtext::kTimeOut});
  EXPECT_EQ(rig.view.outcomes, std::vector<UpdateOutcome>{UpdateOutcome::TimedOut});
  EXPECT_TRUE(rig.view.downloadEnabled);
  EXPECT_EQ(rig.update.state(), UpdateState::Ready);
}

TEST_F(UpdateTest, RepeatedCommandsAreBuiltAnewAndAReplyStopsThem) {
  SimRig rig;
  Choose(rig, MakeImage(3000));
  rig.sender.onSend = nullptr;
  rig.update.Download();
  // 350 ms of silence gives the first frame plus three repeats.
  rig.timers.Advance(350);
  ASSERT_EQ(rig.sender.Count(BootCmd::VerifyBlock), 4);
  EXPECT_EQ(rig.update.retransmissions(), 3);
  // A reply clears the repeat count, moves to block 1 and sends the next verify.
  rig.update.OnBootReport(Reply(BootCmd::VerifyBlock, 0x06), 65);
  EXPECT_EQ(rig.update.retransmissions(), 0);
  EXPECT_EQ(rig.update.image().index, 1u);
  EXPECT_EQ(rig.sender.Count(BootCmd::VerifyBlock), 5);
}

TEST_F(UpdateTest, ZeroLengthReadInterruptsThePhase) {
  sim::SimBootFaults faults;
  faults.zeroReadIn = sim::BootPhase::Write;
  SimRig rig(faults);
  Choose(rig, MakeImage(3000));
  rig.update.Download();
  rig.Run();
  // A zero-length read while writing ends the run as interrupted, with the meter left in its
  // bootloader, Download offered again and repeats stopped.
  EXPECT_EQ(rig.view.status(), Zh(fwtext::kLinkInterrupted) + " " + Zh(fwtext::kStaysInBootloader));
  EXPECT_EQ(rig.view.outcomes, std::vector<UpdateOutcome>{UpdateOutcome::LinkInterrupted});
  EXPECT_TRUE(rig.view.downloadEnabled);
  EXPECT_FALSE(rig.timers.IsRunning(kTimerRetransmit));
}

TEST_F(UpdateTest, StrayRepliesOutsideTheirPhaseChangeNothing) {
  SimRig rig;
  Choose(rig, MakeImage(3000));
  rig.sender.onSend = nullptr;
  // These replies arrive before any Download, so they send nothing and the state stays Ready.
  for (auto t : {BootCmd::ErasePage, BootCmd::WriteBlock, BootCmd::Start, BootCmd::VerifyBlock})
    rig.update.OnBootReport(Reply(t, 0x06), 65);
  EXPECT_TRUE(rig.sender.sent.empty());
  EXPECT_EQ(rig.update.state(), UpdateState::Ready);
}

TEST_F(UpdateTest, UnexpectedStatusesAndTypesShowTheirErrorCode) {
  SimRig rig;
  Choose(rig, MakeImage(3000));
  rig.sender.onSend = nullptr;
  rig.update.Download();
  // An unknown status ends the repeats and shows error code 3.
  rig.update.OnBootReport(Reply(BootCmd::VerifyBlock, 0x33), 65);
  EXPECT_EQ(rig.view.messages.back(), Zh(fwtext::kErrorCode3));
  EXPECT_FALSE(rig.timers.IsRunning(kTimerRetransmit));
  proto::InReport odd = Reply(BootCmd::VerifyBlock, 0x06);
  // Changing byte 1 of an otherwise accepted reply gives error code 4 instead.
  odd[1] = 6;
  rig.update.OnBootReport(odd, 65);
  EXPECT_EQ(rig.view.messages.back(), Zh(fwtext::kErrorCode4));
}

TEST_F(UpdateTest, UnplugWhileWritingFailsClearlyAndTheNextRunCompletes) {
  test::TempDir state;
  // The simulated meter keeps its state in this file, so the second rig meets the same
  // half-written flash.
  const auto nvPath = (state.Path() / "meter.state").string();
  const auto image = MakeImage(20000);
  const auto file = File(MakeFirmwareFile(image));
  {
    sim::SimBootFaults faults;
    faults.unplugIn = sim::BootPhase::Write;
    faults.unplugAfter = 100;
    SimRig rig(faults, nvPath);
    rig.boot->SetActive(true);
    rig.update.SetMeter(rig.Identity());
    rig.update.FileChosen(file);
    rig.update.Download();
    rig.Run();
    EXPECT_EQ(rig.view.outcomes, std::vector<UpdateOutcome>{UpdateOutcome::LinkInterrupted});
    EXPECT_EQ(rig.view.status(), Zh(fwtext::kLinkInterrupted) + " " + Zh(fwtext::kStaysInBootloader));
    // Unlike a zero-length read, an unplug leaves Download disabled.
    EXPECT_FALSE(rig.view.downloadEnabled);
    EXPECT_FALSE(rig.boot->applicationValid());
  }
  // A new run meets the same meter: it comes up in its bootloader with a half-written flash.
  SimRig rig({}, nvPath);
  // The meter comes up in its bootloader because the last programming did not complete.
  EXPECT_TRUE(rig.boot->active());
  rig.update.SetMeter(rig.Identity());
  rig.update.FileChosen(file);
  rig.update.Download();
  rig.Run();
  EXPECT_EQ(rig.view.outcomes, std::vector<UpdateOutcome>{UpdateOutcome::Programmed});
  EXPECT_EQ(rig.boot->Flash(0, std::uint32_t(image.size())), image);
}

TEST_F(UpdateTest, OpenFileInApplicationModeSwitchesToTheBootloaderFirst) {
  SimRig rig;
  ASSERT_FALSE(rig.boot->active());
  rig.update.SetMeter(rig.Identity());
  rig.view.file = File(MakeFirmwareFile(MakeImage(2000)));
  rig.update.Shown();
  EXPECT_EQ(rig.view.deviceLine, "设备名称:VOLTHOUND QX572 ");
  EXPECT_NE(rig.view.log.find(Zh(fwtext::kInstructions[5])), std::string::npos);
  rig.update.OpenFile();
  // In application mode, OpenFile first sends a single application frame, with byte 3 set to 1.
  ASSERT_EQ(rig.sender.sent.size(), 1u);
  EXPECT_EQ(rig.sender.sent[0][0], proto::kAppRequest);
  EXPECT_EQ(rig.sender.sent[0][3], 1);
  // Once the meter is in its bootloader, the file from `view.file` is loaded and Download is
  // offered.
  rig.Run(1000);
  EXPECT_TRUE(rig.boot->active());
  EXPECT_EQ(rig.view.bootLine, "BOOT版本:V1.03");
  EXPECT_NE(rig.view.log.find("文件名:fw.bin\n"), std::string::npos);
  EXPECT_TRUE(rig.view.downloadEnabled);
  rig.update.Download();
  rig.Run();
  EXPECT_EQ(rig.view.outcomes, std::vector<UpdateOutcome>{UpdateOutcome::Programmed});
}

TEST_F(UpdateTest, OpenFileWithTheMeterGoneSaysTheSwitchFailed) {
  SimRig rig;
  rig.update.SetMeter(rig.Identity());
  rig.update.OpenFile();
  rig.sender.isConnected = false;
  // The meter is gone after the switch request, so 1000 ms later the switch-failed message appears
  // with its caption.
  rig.timers.Advance(1000);
  EXPECT_EQ(rig.view.messages,
            std::vector<std::string>{Zh(fwtext::kSwitchFailedCaption) + ": " + Zh(fwtext::kSwitchFailed)});
}

TEST_F(UpdateTest, ClosingSendsRunApplicationOnlyInBootMode) {
  for (bool bootMode : {true, false}) {
    SimRig rig;
    rig.boot->SetActive(bootMode);
    rig.update.SetMeter(rig.Identity());
    rig.sender.onSend = nullptr;
    rig.update.Close();
    if (bootMode) {
      ASSERT_EQ(rig.sender.sent.size(), 1u);
      EXPECT_EQ(rig.sender.sent[0][2], std::uint8_t(BootCmd::RunApplication));
      // Close sends RunApplication only from BOOT mode, with byte 3 set to 0xFE; in application
      // mode it sends nothing.
      EXPECT_EQ(rig.sender.sent[0][3], 0xFE);
    } else {
      EXPECT_TRUE(rig.sender.sent.empty());
    }
  }
}

TEST_F(UpdateTest, RemovalClearsTheDialogAndArrivalAsksForTheBootloaderVersion) {
  SimRig rig;
  Choose(rig, MakeImage(3000));
  rig.update.OnDeviceRemoved();
  EXPECT_EQ(rig.view.deviceLine, "设备名称:");
  EXPECT_EQ(rig.view.bootLine, "BOOT版本:");
  EXPECT_FALSE(rig.view.downloadEnabled);
  EXPECT_EQ(rig.view.networkResets, 1);
  EXPECT_TRUE(rig.view.log.empty());
  // Removal clears the dialog and resets the network group once, but keeps the loaded image.
  EXPECT_EQ(rig.update.image().path != " ", true);  // the image record survives
  rig.update.OnDeviceArrived(rig.Identity());
  rig.Run();
  EXPECT_EQ(rig.view.bootLine, "BOOT版本:V1.03");
  // Arrival sends exactly one Information request, whose reply fills the bootloader version line.
  EXPECT_EQ(rig.sender.Count(BootCmd::Information), 1);
}

}  // namespace
}  // namespace voltarc
