/*
 * Drives the curl HTTP client and the update code that fetches the version list and downloads
 * firmware against a real local server, checking both the reported result and what is left on
 * disk. The suite starts one server and one temporary root in SetUpTestSuite. Every test serves
 * its files from www/t below that root: the fixture's Url maps "/name" there, while "!/..."
 * reaches the server's own routes such as redirects, hops, big bodies, endless, trickle and stall.
 * Each test gets its own TempDir for the update folders and download targets, and TearDown empties
 * www/t so served files never reach the next test.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/maint/firmware_update.h"
#include "core/maint/http_client.h"
#include "core/maint/update_check.h"
#include "tests/config/temp_dir.h"
#include "tests/maint/fakes.h"
#include "tests/maint/http_server.h"
#include "tests/maint/sim_rig.h"

namespace voltarc {
namespace {

using testing::Zh;

// One server for the suite (starting Python costs more than most cases); each test gets its
// own served folder below it and its own cache.
class HttpTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The pointers live for the whole suite; the per-test member www reads root, so root must
    // exist before any fixture object is built.
    root = new test::TempDir;
    std::filesystem::create_directories(root->Path() / "www");
    // The served folder is www, whose parent is root's path, so the server's port file is created
    // inside this TempDir.
    server = new testing::LocalHttpServer(root->Path() / "www");
  }
  static void TearDownTestSuite() {
    // The server goes first: its destructor stops the Python process and removes the port file
    // from root's folder, which must still exist then.
    delete server;
    delete root;
    server = nullptr;
    root = nullptr;
  }
  void SetUp() override {
    // Each test fails at once instead of running against port 0 when the server never wrote its
    // port.
    ASSERT_NE(server->port(), 0) << "the test HTTP server did not start";
    std::filesystem::create_directories(www);
    // Both update folders sit under this test's own TempDir, so a file fetched in one test can
    // never satisfy a check in another.
    folders = {dir / "cache" / "tmp", dir / "cache" / "update"};
  }
  void TearDown() override {
    std::error_code ec;
    // Every test serves under the same folder name, so removing it here keeps one case's files out
    // of the next.
    std::filesystem::remove_all(www, ec);
  }
  void Serve(const std::string& name, const std::string& bytes) { test::WriteBytes(www / name, bytes); }
  void Serve(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    Serve(name, std::string(bytes.begin(), bytes.end()));
  }
  // A path under this test's served folder; a path starting with '!' is the server's own.
  std::string Url(const std::string& path = "") const {
    return path.rfind("!", 0) == 0 ? server->Url(path.substr(1)) : server->Url("/t" + path);
  }
  bool DownloadFolderEmpty() const {
    // A download folder that was never created counts as empty, so refusals pass whether or not
    // the code created the folder.
    return !std::filesystem::exists(folders.download) || std::filesystem::is_empty(folders.download);
  }

  static inline test::TempDir* root = nullptr;
  static inline testing::LocalHttpServer* server = nullptr;
  test::TempDir dir;
  std::filesystem::path www = root->Path() / "www" / "t";
  std::unique_ptr<HttpClient> http = MakeCurlHttpClient();
  UpdateFolders folders;
};

TEST_F(HttpTest, VersionListIsFetchedIntoTheTemporaryFolder) {
  // Two names under PRODUCT give two entries; FW_VER 121 is expected back as V1.2.1, followed by
  // the BUILD_DATE.
  Serve("version.ini", "[PRODUCT]\r\nPRODUCT=2\r\nNAME0=QX572\r\nNAME1=QX572C\r\n[QX572]\r\nFW_VER=121\r\nBUILD_DATE=180415\r\n");
  // Url() is only the folder URL, so FetchVersionList has to find version.ini below it; the
  // fetched copy lands in the temporary folder.
  const auto r = FetchVersionList(*http, Url(), folders);
  ASSERT_TRUE(r.http.ok()) << r.http.error().reason;
  EXPECT_EQ(r.file, folders.temp / "version.ini");
  ASSERT_EQ(r.entries.size(), 2u);
  EXPECT_EQ(ListLine(r.entries[0]), "QX572 V1.2.1 build 180415");
}

TEST_F(HttpTest, MissingListIsAFailure) {
  const auto r = FetchVersionList(*http, Url("/nothing-here"), folders);
  ASSERT_FALSE(r.http.ok());
  EXPECT_EQ(r.http.error().failure, HttpFailure::HttpStatus);
  EXPECT_NE(r.http.error().reason.find("404"), std::string::npos);
  // A failed fetch leaves no version.ini behind.
  EXPECT_FALSE(std::filesystem::exists(folders.temp / "version.ini"));
}

TEST_F(HttpTest, FirmwareDownloadReportsProgressAndIsDeletedAfterLoading) {
  const auto image = testing::MakeImage(30000);
  Serve("fw.bin", testing::MakeFirmwareFile(image));
  // Version 126 and build 180415 make up the file name checked below: QX572 V1.2.6 build
  // 180415.bin.
  VersionEntry e{"QX572", 126, 180415, Url("/fw.bin"), "0"};
  std::uint64_t lastDone = 0, lastTotal = 0;
  const auto r = DownloadFirmware(*http, e, folders, [&](std::uint64_t done, std::uint64_t total) {
    lastDone = done;
    lastTotal = total;
    return true;
  });
  ASSERT_TRUE(r.http.ok()) << r.http.error().reason;
  EXPECT_EQ(r.file, folders.download / "QX572 V1.2.6 build 180415.bin");
  EXPECT_EQ(lastDone, lastTotal);
  // The expected size is a 256-byte prefix plus the image padded up to a multiple of 16, with a
  // whole 16 added when already aligned. Worked: 30000 is 1875 × 16, so the total is 256 + 30000 +
  // 16 = 30272, and the last progress call reports done equal to it.
  EXPECT_EQ(lastTotal, 256u + 30000u + 16u - 30000u % 16u);

  testing::SimRig rig;
  rig.boot->SetActive(true);
  rig.update.SetMeter(rig.Identity());
  rig.update.InstallDownloaded(r.file);
  // Checked before Run, so the file is removed once it is loaded, not after programming.
  EXPECT_FALSE(std::filesystem::exists(r.file));
  rig.Run();
  EXPECT_EQ(rig.view.outcomes, std::vector<UpdateOutcome>{UpdateOutcome::Programmed});
  // The flashed bytes must equal the original image, so the download reached the meter unchanged.
  EXPECT_EQ(rig.boot->Flash(0, std::uint32_t(image.size())), image);
}

TEST_F(HttpTest, DownloadThatDoesNotDecryptIsDeletedAndSendsNothing) {
  auto file = testing::MakeFirmwareFile(testing::MakeImage(3000));
  // The transfer stays valid; only the file's content is damaged, so it fails to decrypt.
  file.back() ^= 0x5A;
  Serve("bad.bin", file);
  const auto r = DownloadFirmware(*http, {"QX572", 126, 1, Url("/bad.bin"), "0"}, folders);
  ASSERT_TRUE(r.http.ok());
  testing::SimRig rig;
  rig.boot->SetActive(true);
  rig.update.SetMeter(rig.Identity());
  rig.update.InstallDownloaded(r.file);
  rig.Run();
  EXPECT_FALSE(std::filesystem::exists(r.file));
  // A file that fails to load sends nothing to the meter, and the last message is the error
  // caption followed by the decrypt-failure text.
  EXPECT_TRUE(rig.sender.sent.empty());
  EXPECT_EQ(rig.view.messages.back(), Zh(fwtext::kErrorCaption) + ": " + Zh(fwtext::kDecryptFailed));
}

TEST_F(HttpTest, ServerModelNameCannotLeaveTheDownloadFolder) {
  Serve("fw.bin", testing::MakeFirmwareFile(testing::MakeImage(100)));
  // The model name from the server is part of the file name; "../../x" must leave the file in the
  // download folder, and nothing named x may appear in the test's root two levels above it.
  const auto r = DownloadFirmware(*http, {"../../x", 121, 180415, Url("/fw.bin"), "0"}, folders);
  ASSERT_TRUE(r.http.ok()) << r.http.error().reason;
  EXPECT_EQ(r.file.parent_path(), folders.download);
  EXPECT_FALSE(std::filesystem::exists(dir / "x V1.2.1 build 180415.bin"));
  EXPECT_FALSE(std::filesystem::exists(folders.download.parent_path().parent_path() / "x V1.2.1 build 180415.bin"));
}

struct RefusedCase {
  const char* name;
  std::string path;  // on the test server, or an absolute URL when it has a scheme
  HttpFailure failure;
};

class RefusedDownload : public HttpTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedDownload, NoFileIsLeft) {
  const auto& c = GetParam();
  Serve("fw.bin", testing::MakeFirmwareFile(testing::MakeImage(100)));
  const std::string url = c.path[0] == '/' || c.path[0] == '!' ? Url(c.path) : c.path;
  // Every case runs with the version list's size cap, not the firmware one.
  HttpLimits limits{kVersionListMaxBytes};
  limits.totalTimeoutMs = 1500;  // the trickle case; every other case ends at once
  const auto r = DownloadFirmware(*http, {"QX572", 121, 1, url, "0"}, folders, {}, limits);
  ASSERT_FALSE(r.http.ok());
  EXPECT_EQ(r.http.error().failure, c.failure) << r.http.error().reason;
  EXPECT_FALSE(r.http.error().reason.empty());
  // Every refusal, before the request or partway through the body, must leave the download folder
  // empty.
  EXPECT_TRUE(DownloadFolderEmpty());
  // rfind with start 0 checks that the user message starts with this prefix for every failure
  // kind.
  EXPECT_NE(DownloadFailedMessage(r.http.error()).rfind("Download failed.  Error = 0x", 0), std::string::npos);
}

// six_redirects together with FiveRedirectsAreFollowed places the redirect limit between 5 and 6
// hops; the two 20 MiB cases check the cap with and without a declared length.
INSTANTIATE_TEST_SUITE_P(
    Safety, RefusedDownload,
    ::testing::Values(RefusedCase{"file_url", "file:///etc/passwd", HttpFailure::BadUrl},
                      RefusedCase{"ftp_url", "ftp://127.0.0.1/fw.bin", HttpFailure::BadUrl},
                      RefusedCase{"no_host", "http://", HttpFailure::BadUrl},
                      RefusedCase{"redirect_to_file", "!/redirect?to=file:///etc/passwd", HttpFailure::Redirect},
                      RefusedCase{"six_redirects", "!/hops/6/t/fw.bin", HttpFailure::Redirect},
                      RefusedCase{"body_20MiB", "!/big?size=20971520", HttpFailure::TooLarge},
                      RefusedCase{"body_20MiB_no_length", "!/big?size=20971520&nolength=1", HttpFailure::TooLarge},
                      RefusedCase{"endless_body", "!/endless", HttpFailure::TooLarge},
                      RefusedCase{"trickle_past_the_limit", "!/trickle", HttpFailure::TimedOut},
                      RefusedCase{"not_found", "/missing.bin", HttpFailure::HttpStatus}),
    [](const auto& info) { return std::string(info.param.name); });

// A server that stalls or trickles is given up at the speed floor, long before the time limit
// (the floor here is 1 KiB/s over 1 s instead of 30 s).
TEST_F(HttpTest, AStalledOrTricklingServerIsGivenUpAtTheSpeedFloor) {
  HttpLimits limits{kFirmwareDownloadMaxBytes};
  limits.lowSpeedBytesPerSecond = 1024;
  limits.lowSpeedSeconds = 1;
  const auto trickle = DownloadFirmware(*http, {"QX572", 121, 1, Url("!/trickle"), "0"}, folders, {}, limits);
  ASSERT_FALSE(trickle.http.ok());
  EXPECT_EQ(trickle.http.error().failure, HttpFailure::TimedOut) << trickle.http.error().reason;
  EXPECT_TRUE(DownloadFolderEmpty());
  // The list fetch honours the same limits: a stalled server ends as TimedOut, its reason says too
  // slow, and the result as a whole is not ok.
  const auto list = FetchVersionList(*http, Url("!/stall"), folders, limits);
  ASSERT_FALSE(list.http.ok());
  EXPECT_EQ(list.http.error().failure, HttpFailure::TimedOut) << list.http.error().reason;
  EXPECT_NE(list.http.error().reason.find("too slow"), std::string::npos) << list.http.error().reason;
  EXPECT_FALSE(list.ok());
}

// An error page served in the list's place is no list, not a list of no models.
TEST_F(HttpTest, AnHtmlPageServedAsTheListIsNotAList) {
  Serve("version.ini", "<!DOCTYPE html>\n<html><head><title>Sign in</title></head><body></body></html>\n");
  const auto r = FetchVersionList(*http, Url(), folders);
  // The transfer succeeds and only the content check fails, so r.http is ok while r.ok() is false
  // and VersionListFailure gives kNotAList.
  EXPECT_TRUE(r.http.ok()) << r.http.error().reason;
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(r.entries.empty());
  EXPECT_EQ(VersionListFailure(r), updtext::kNotAList);
}

TEST_F(HttpTest, FiveRedirectsAreFollowed) {
  Serve("fw.bin", "abc");
  // A 3-byte body under a 1024-byte cap, reached after exactly five redirects, is accepted and
  // written whole.
  const auto r = http->Download(Url("!/hops/5/t/fw.bin"), dir / "out.bin", {1024});
  ASSERT_TRUE(r.ok()) << r.error().reason;
  EXPECT_EQ(test::ReadBytes(dir / "out.bin"), "abc");
}

TEST_F(HttpTest, FirmwareCapIs16MiB) {
  const auto r = DownloadFirmware(*http, {"QX572", 121, 1, Url("!/big?size=20971520"), "0"}, folders);
  ASSERT_FALSE(r.http.ok());
  EXPECT_EQ(r.http.error().failure, HttpFailure::TooLarge);
  // Exactly 16777216 bytes with no length header passes under the firmware cap, so the cap is
  // inclusive.
  const auto ok = http->Download(Url("!/big?size=16777216&nolength=1"), dir / "max.bin",
                                 {kFirmwareDownloadMaxBytes});
  EXPECT_TRUE(ok.ok()) << ok.error().reason;
}

TEST_F(HttpTest, ProgressCallbackCanStopTheDownload) {
  // The callback returns false once done reaches 100000, so the endless body stops as Aborted long
  // before the 1 GiB cap, and the partial file is removed.
  const auto r = http->Download(Url("!/endless"), dir / "stopped.bin", {1u << 30},
                                [](std::uint64_t done, std::uint64_t) { return done < 100000; });
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().failure, HttpFailure::Aborted);
  EXPECT_FALSE(std::filesystem::exists(dir / "stopped.bin"));
}

TEST_F(HttpTest, AFailedDownloadKeepsTheOldFile) {
  test::WriteBytes(dir / "keep.ini", "old");
  // A 100000-byte body against a 1000-byte cap fails, and the target keeps its old content, so it
  // is replaced only by a successful download.
  const auto r = http->Download(Url("!/big?size=100000"), dir / "keep.ini", {1000});
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(test::ReadBytes(dir / "keep.ini"), "old");
}

TEST(HttpUrl, OnlyHttpAndHttpsWithAHost) {
  // The scheme check ignores case and needs http or https plus a host; a bare host or an empty
  // string is refused.
  EXPECT_TRUE(IsHttpUrl("http://example.com/v.ini"));
  EXPECT_TRUE(IsHttpUrl("HTTPS://example.com"));
  EXPECT_FALSE(IsHttpUrl("file:///etc/passwd"));
  EXPECT_FALSE(IsHttpUrl("ftp://example.com/x"));
  EXPECT_FALSE(IsHttpUrl("gopher://example.com"));
  EXPECT_FALSE(IsHttpUrl("example.com/x"));
  EXPECT_FALSE(IsHttpUrl(""));
}

}  // namespace
}  // namespace voltarc
