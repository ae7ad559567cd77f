/*
 * Drives a MeterConnection end to end on a scripted or simulated bus, draining it on the test
 * thread. The tests check that bootloader replies reach a receiver registered by name, with a read
 * of zero bytes reported as status 255. They check that write completions come back in send order
 * on the draining thread. They check that a refused open leaves the meter disconnected and keeps a
 * permission error whose message reads in Chinese in the log and in English or Traditional Chinese
 * on request. The last test points the udev rule lookup at a temporary folder to reach the re-plug
 * advice.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "core/link/meter_connection.h"
#include "core/link/reply_builder.h"
#include "core/link/udev_rule.h"
#include "core/sim/sim_meter.h"
#include "tests/link/connection_rig.h"
#include "tests/link/fakes.h"

namespace voltarc {
namespace {

using namespace voltarc::testing;

TEST(MeterConnection, BootRepliesReachTheirReceiverWithZeroReadsAs255) {
  auto t = std::make_unique<ScriptedTransport>();
  ScriptedTransport* bus = t.get();
  Host host;
  MeterConnection c(std::move(t), host.Make());
  std::vector<std::pair<int, int>> got;
  // The registration handle stays in reg for the whole test; the routing tests show that dropping
  // registrations stops delivery.
  auto reg = c.router().RegisterBoot("update", [&](const BootReply& r) { got.emplace_back(r.code, r.status); });
  c.Start();
  // The scripted bus names its interface BOOT, so the session is in bootloader mode before any
  // report arrives.
  EXPECT_TRUE(c.session().bootloaderMode());
  const proto::InReport r = BootReplyReport(0x21, 0);
  // The same report is pushed twice; the full 65-byte read keeps its own status 0, and the empty
  // read keeps code 0x21 but gets status 255.
  bus->Push(r, 65);
  bus->Push(r, 0);  // a read that delivered nothing, with the bootloader marker in place
  ASSERT_TRUE(DrainUntil(c, [&] { return got.size() == 2; }));
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{0x21, 0}, {0x21, 255}}));
  c.Stop();
}

TEST(MeterConnection, WriteCompletionsRunOnTheControlThreadInOrder) {
  auto t = std::make_unique<ScriptedTransport>();
  Host host;
  MeterConnection c(std::move(t), host.Make());
  c.Start();
  const auto self = std::this_thread::get_id();
  std::vector<int> done;
  const std::uint8_t payload[] = {0x00};
  for (int i = 0; i < 5; ++i) {
    // Each send waits until the previous write is no longer pending, so the five commands go out
    // one at a time and done records the order they completed in.
    ASSERT_TRUE(DrainUntil(c, [&] { return !c.sender().writePending(); }));
    auto sent = c.sender().SendBootCommand(0x21, payload, [&, i](const LinkStatus& s) {
      // Completions must run inside Drain on this thread, not on a thread of the connection's own.
      EXPECT_EQ(std::this_thread::get_id(), self);
      EXPECT_TRUE(s.ok());
      done.push_back(i);
    });
    ASSERT_TRUE(sent) << sent.error().Message();
  }
  ASSERT_TRUE(DrainUntil(c, [&] { return done.size() == 5; }));
  EXPECT_EQ(done, (std::vector<int>{0, 1, 2, 3, 4}));
  c.Stop();
}

TEST(MeterConnection, RefusedOpenIsNotConnectedAndSaysWhy) {
  sim::Scenario sc;
  sc.denyOpen = true;
  Host host;
  // denyOpen makes the simulated transport refuse the open; Start still returns, leaving the view
  // and the device disconnected and the error stored on the session.
  MeterConnection c(std::make_unique<sim::SimTransport>(sc), host.Make());
  c.Start();
  EXPECT_FALSE(host.view.connected);
  EXPECT_FALSE(c.device().connected());
  ASSERT_TRUE(c.session().openError());
  EXPECT_EQ(c.session().openError()->kind, LinkErrorKind::PermissionDenied);
  ASSERT_FALSE(host.log.lines.empty());
  // The log line is in the user's language; the error says the same in English.
  EXPECT_EQ(host.log.lines.back(),
            "13:45:07 无法打开 sim:meter-0 上的仪表: 没有权限; 请安装 packaging/99-voltarc.rules (见 README)");
  EXPECT_EQ(c.session().openError()->Message(TextLanguage::English),
            "the meter at sim:meter-0 cannot be opened: permission denied; install "
            "packaging/99-voltarc.rules (see README)");
  EXPECT_EQ(c.session().openError()->Message(TextLanguage::TraditionalChinese),
            "無法打開 sim:meter-0 上的儀表: 沒有權限; 請安裝 packaging/99-voltarc.rules (見 README)");
  c.Stop();
}

// With the udev rule installed (the package), the advice is to re-plug, not to install it.
TEST(MeterConnection, RefusedOpenWithTheRuleInstalledSaysWhereItIs) {
  // The rule file goes into a temporary folder listed after a folder that does not exist, so the
  // lookup has to skip the missing one and name the path where the rule was found.
  const auto folder = std::filesystem::path(::testing::TempDir()) / "udev-rules";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / kUdevRuleName) << "# rule\n";
  SetUdevRuleFoldersForTesting({"/nonexistent/udev/rules.d", folder});
  const LinkError e{LinkErrorKind::PermissionDenied, "/dev/hidraw3", {}};
  const std::string m = e.Message();
  // The folder list is reset as soon as the message is built, so this setting does not reach later
  // tests.
  SetUdevRuleFoldersForTesting({});
  EXPECT_EQ(m, "the meter at /dev/hidraw3 cannot be opened: permission denied although " +
                   (folder / kUdevRuleName).string() +
                   " is installed; re-plug the meter (or run 'sudo udevadm trigger') from a session at the seat");
}

}  // namespace
}  // namespace voltarc
