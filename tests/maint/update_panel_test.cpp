/*
 * Tests the update panel: it checks a version list over a fake HTTP client, shows the models,
 * downloads firmware and hands it to the update procedure of a SimRig, and makes the startup
 * offer. The fixture wires one rig's procedure, view, sender and timers into the panel. Each timer
 * tick goes to both the procedure and the panel, so their timers share one manual clock.
 * InlineRunner runs each fetch at once but holds its posted results, so tests call Drain to apply
 * them and rig.Run to let the simulated bootloader answer.
 */
#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "core/maint/update_panel.h"
#include "tests/config/temp_dir.h"
#include "tests/maint/fakes.h"
#include "tests/maint/sim_rig.h"
#include "tests/maint/update_fakes.h"

namespace voltarc {
namespace {

using testing::FakeHttp;
using testing::FakePanelView;
using testing::InlineRunner;
using testing::Zh;

constexpr char kServer[] = "http://updates.test";

class PanelTest : public ::testing::Test {
 protected:
  // The members are built in declaration order: dir and rig come before settings and panel, which
  // take paths and references from them.
  PanelTest()
      : settings(dir / "config.ini", dir / "data"),
        panel(rig.update, rig.view, view, rig.sender, rig.timers, http, runner, settings, kServer,
              {dir / "tmp", dir / "update"}) {
    rig.timers.SetHandler([this](int id) {
      rig.update.OnTimer(id);
      panel.OnTimer(id);
    });
    // The bootloader starts active, so a check can fetch at once without first switching the
    // meter.
    rig.boot->SetActive(true);
    rig.update.SetMeter(rig.Identity());
  }
  void ServeList(const std::string& text) { http.bodies[std::string(kServer) + "/version.ini"] = text; }

  test::TempDir dir;
  testing::SimRig rig;
  FakeHttp http;
  InlineRunner runner;
  FakePanelView view;
  AppSettings settings;
  UpdatePanel panel;
};

// busy stays set between Check and Drain because the result is only posted. QX572C has no section,
// so it shows the defaults V0.0.0 build 0. Selection 0 is the model of the rig's meter.
TEST_F(PanelTest, CheckListsModelsSelectsTheMetersAndLogsItsNote) {
  ServeList("[PRODUCT]\nPRODUCT=2\nNAME0=QX572\nNAME1=QX572C\n[QX572]\nFW_VER=121\nBUILD_DATE=180415\nLOG=notes\n");
  panel.Check();
  EXPECT_TRUE(view.busy);
  runner.Drain();
  EXPECT_FALSE(view.busy);
  EXPECT_EQ(rig.view.status(), "状态:检测到最新固件.");
  EXPECT_EQ(view.lines, (std::vector<std::string>{"QX572 V1.2.1 build 180415", "QX572C V0.0.0 build 0"}));
  EXPECT_EQ(view.selected, 0);
  EXPECT_EQ(rig.view.log, "notes\n");
  EXPECT_TRUE(view.upgrade);
}

// The HTML body downloads without error, yet it is reported as a communication error and Upgrade
// stays disabled.
TEST_F(PanelTest, AnErrorPageServedAsTheListIsACommunicationError) {
  ServeList("<html><body>502 Bad Gateway</body></html>\n");
  panel.Check();
  runner.Drain();
  EXPECT_EQ(rig.view.status(), "状态:通讯异常.");
  EXPECT_NE(rig.view.log.find("not a version list"), std::string::npos) << rig.view.log;
  EXPECT_FALSE(view.upgrade);
}

// Every fetch has the speed floor (1 KiB/s over 30 s); the list's also ends after 60 s.
TEST_F(PanelTest, FetchesCarryTheSpeedFloorAndTheListItsTimeLimit) {
  ServeList("[PRODUCT]\nPRODUCT=1\nNAME0=QX572\n[QX572]\nFW_VER=121\nBUILD_DATE=1\nURL=http://files.test/fw.bin\n");
  http.bodies["http://files.test/fw.bin"] = "not firmware";
  panel.Check();
  runner.Drain();
  panel.Upgrade(0);
  runner.Drain();
  // Two fetches are expected, the list first and then the firmware; only their total time limits
  // differ.
  ASSERT_EQ(http.limitsSeen.size(), 2u);
  for (const HttpLimits& l : http.limitsSeen) {
    EXPECT_EQ(l.lowSpeedBytesPerSecond, 1024);
    EXPECT_EQ(l.lowSpeedSeconds, 30);
  }
  EXPECT_EQ(http.limitsSeen[0].totalTimeoutMs, 60 * 1000);
  EXPECT_EQ(http.limitsSeen[1].totalTimeoutMs, 1000 * 1000);
}

// With nothing served, the first check fails on the 404. A list with no entries still enables
// Upgrade, and Upgrade(-1) asks the user to check first.
TEST_F(PanelTest, CheckFailureAndEmptyList) {
  panel.Check();
  runner.Drain();
  EXPECT_EQ(rig.view.status(), "状态:通讯异常.");
  EXPECT_FALSE(view.upgrade);
  ServeList("[PRODUCT]\nPRODUCT=0\n");
  panel.Check();
  runner.Drain();
  EXPECT_TRUE(view.lines.empty());
  EXPECT_TRUE(view.upgrade);
  EXPECT_EQ(rig.view.log, "0\n");
  panel.Upgrade(-1);
  EXPECT_EQ(rig.view.messages.back(), "Please Check for update.");
}

// In application mode, Check first sends a switch frame (byte 2 is 0x10) and holds the fetch. The
// list is fetched only on the next boot-wait tick after the meter comes back, not on its arrival.
TEST_F(PanelTest, CheckInApplicationModeWaitsForTheBootloader) {
  rig.boot->SetActive(false);
  rig.update.SetMeter(rig.Identity());
  ServeList("[PRODUCT]\nPRODUCT=1\nNAME0=QX572\n");
  panel.Check();
  ASSERT_EQ(rig.sender.sent.size(), 1u);  // 0x10 code 1
  EXPECT_EQ(rig.sender.sent[0][2], 0x10);
  rig.Run();  // the meter comes back in BOOT
  EXPECT_TRUE(view.lines.empty());
  rig.timers.Advance(kNetworkBootWaitPeriodMs);  // the next tick checks again
  runner.Drain();
  EXPECT_EQ(rig.view.status(), "状态:检测到最新固件.");
  EXPECT_EQ(view.lines.size(), 1u);
}

// With no meter and no link nothing is sent. At 200 ms per tick, 2000 ms shows nothing and the
// eleventh tick at 2200 ms shows the switch failure, enables Download and stops the timer.
TEST_F(PanelTest, NoBootloaderAfterElevenTicksIsTheSwitchFailure) {
  rig.boot->SetActive(false);
  rig.update.SetMeter({});  // no meter: nothing is sent
  rig.sender.isConnected = false;
  panel.Check();
  EXPECT_TRUE(rig.sender.sent.empty());
  rig.timers.Advance(200 * 10);
  EXPECT_TRUE(rig.view.messages.empty());
  rig.timers.Advance(200);
  EXPECT_EQ(rig.view.messages,
            std::vector<std::string>{Zh(fwtext::kSwitchFailedCaption) + ": " + Zh(fwtext::kSwitchFailed)});
  EXPECT_TRUE(rig.view.downloadEnabled);
  EXPECT_FALSE(rig.timers.IsRunning(kTimerNetworkBootWait));
}

// The firmware file built from a 5000-byte image is 5264 bytes, so the half-way report is 2632
// bytes, which shows as 2.57 KB of 5.14 KB. Open File and Check are off during the download and
// come back afterwards. The file is gone from the update folder before rig.Run programs the image.
TEST_F(PanelTest, UpgradeDownloadsInstallsAndDeletesTheFile) {
  const auto image = testing::MakeImage(5000);
  const auto file = testing::MakeFirmwareFile(image);
  http.bodies["http://cdn.test/qx572.bin"] = std::string(file.begin(), file.end());
  ServeList("[PRODUCT]\nPRODUCT=1\nNAME0=QX572\n[QX572]\nFW_VER=126\nBUILD_DATE=180415\nURL=http://cdn.test/qx572.bin\n");
  panel.Check();
  runner.Drain();
  panel.Upgrade(0);
  EXPECT_FALSE(view.openFile);
  EXPECT_FALSE(view.check);
  runner.Drain();
  EXPECT_TRUE(view.openFile);
  EXPECT_TRUE(view.check);
  EXPECT_FALSE(view.upgrade);  // until the next check
  EXPECT_TRUE(std::filesystem::is_empty(dir / "update"));
  const std::string half = "Downloaded 2.57 KB of 5.14 KB";  // 5264 bytes, half-way
  EXPECT_NE(std::find(rig.view.statuses.begin(), rig.view.statuses.end(), half), rig.view.statuses.end());
  EXPECT_EQ(file.size(), 5264u);
  rig.Run();
  EXPECT_EQ(rig.view.outcomes, std::vector<UpdateOutcome>{UpdateOutcome::Programmed});
  EXPECT_EQ(rig.boot->Flash(0, 5000), image);
}

// Upgrading an entry for another model asks first, and a no fetches nothing. Entry 0 has no URL,
// so it is refused with the check prompt. A runner that refuses to start gives the worker thread
// message.
TEST_F(PanelTest, UpgradeOfAnotherModelAsksAndAnEntryWithoutUrlIsRefused) {
  ServeList("[PRODUCT]\nPRODUCT=2\nNAME0=QX572\nNAME1=QX572C\n[QX572C]\nURL=http://cdn.test/c.bin\n");
  panel.Check();
  runner.Drain();
  rig.view.answerYes = false;
  panel.Upgrade(1);
  EXPECT_EQ(rig.view.questions.back(), Zh(fwtext::kWrongHardware) + "QX572C");
  EXPECT_EQ(http.urls.size(), 1u);  // the list only
  panel.Upgrade(0);
  EXPECT_EQ(rig.view.messages.back(), "Please Check for update.");
  runner.refuse = true;
  rig.view.answerYes = true;
  panel.Upgrade(1);
  EXPECT_EQ(rig.view.messages.back(), "Couldn't create worker thread!");
}

// The 404 shows as code 0x00000016 (22) with the server's text, and no frame is sent to the meter.
TEST_F(PanelTest, FailedDownloadShowsTheReason) {
  ServeList("[PRODUCT]\nPRODUCT=1\nNAME0=QX572\n[QX572]\nURL=http://cdn.test/missing.bin\n");
  panel.Check();
  runner.Drain();
  panel.Upgrade(0);
  runner.Drain();
  EXPECT_EQ(rig.view.messages.back(), "Download failed.  Error = 0x00000016\n\nthe server answered HTTP 404");
  EXPECT_TRUE(rig.sender.sent.empty());
}

// Results still run when drained after Cancel, but they leave the view untouched.
TEST_F(PanelTest, ClosedDialogIgnoresLateResults) {
  ServeList("[PRODUCT]\nPRODUCT=1\nNAME0=QX572\n");
  panel.Check();
  panel.Cancel();
  runner.Drain();
  EXPECT_TRUE(view.lines.empty());
}

// A missing setting reads as off, and each click writes the config file at once.
TEST_F(PanelTest, AutomaticCheckBoxReadsMissingAsOffAndWritesEachClick) {
  panel.Init();
  EXPECT_FALSE(view.autoCheck);
  panel.OnAutoCheckClicked(true);
  EXPECT_EQ(test::ReadBytes(dir / "config.ini"), "[DATA]\r\nATUOUPDATE=1\r\n");
  panel.OnAutoCheckClicked(false);
  EXPECT_EQ(settings.AutoUpdateAtStartup(), false);
}

class FakeOffer final : public StartupOfferView {
 public:
  // The caption and text are kept in Chinese, joined by '|', so a test can check both with one
  // prefix match.
  bool AskOffer(const Text& text, const Text& caption) override {
    asked.push_back(caption.Chinese() + "|" + text.Chinese());
    return yes;
  }
  void OpenUpdateDialog() override { ++opened; }
  bool yes = true;
  int opened = 0;
  std::vector<std::string> asked;
};

// Only the entry matching the device's model with a newer build is asked about. Yes opens the
// update dialog and keeps the flag; no clears the flag and opens nothing. A meter already at the
// list's build is not asked anything.
TEST(StartupOffer, AsksForNewerBuildsAndNoClearsTheFlag) {
  const std::vector<VersionEntry> list{{"QX572", 125, 180415, "u", "0"}, {"QX572C", 130, 190101, "u", "0"}};
  FakeOffer view;
  bool autoUpdate = true;
  OfferUpdates(list, "VOLTHOUND QX572 ", 125, 180101, autoUpdate, view);
  ASSERT_EQ(view.asked.size(), 1u);
  EXPECT_EQ(view.asked[0].rfind("Firmware upgrade message|发现新固件 是否更新?", 0), 0u);
  EXPECT_EQ(view.opened, 1);
  EXPECT_TRUE(autoUpdate);
  view.yes = false;
  OfferUpdates(list, "VOLTHOUND QX572 ", 125, 180101, autoUpdate, view);
  EXPECT_FALSE(autoUpdate);
  EXPECT_EQ(view.opened, 1);
  FakeOffer none;
  bool flag = true;
  OfferUpdates(list, "VOLTHOUND QX572 ", 125, 180415, flag, none);  // same build: nothing
  EXPECT_TRUE(none.asked.empty());
}

}  // namespace
}  // namespace voltarc
