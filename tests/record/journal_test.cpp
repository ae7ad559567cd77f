#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "../config/temp_dir.h"
#include "core/record/recording_file.h"
#include "core/record/recording_journal.h"
#include "fakes.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace voltarc {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::vector<RecordingPoint> Points(std::size_t n, double firstTime = 0) {
  std::vector<RecordingPoint> p;
  for (std::size_t i = 0; i < n; ++i) {
    const double v = 5 + 0.001 * double(i);
    p.push_back({firstTime + double(i) * 0.01 / 86400, v, 0.5, v * 0.05, 0.001 * double(i), 0.002 * double(i), 2.5});
  }
  return p;
}

bool SamePoint(const RecordingPoint& a, const RecordingPoint& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::vector<fs::path> Files(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

#ifndef _WIN32
TEST(RecordingJournal, KeptJournalImportsAsTheRecordingAndItsHeaderIsIgnored) {
  TempDir dir;
  test::FixedClock clock;
  const auto pts = Points(1234);
  {
    RecordingJournal j({dir.Path() / "data" / "deep"}, clock);  // missing folders are created
    ASSERT_FALSE(j.Begin(4));
    for (std::size_t i = 0; i < pts.size(); i += 10) j.Append(&pts[i], std::min<std::size_t>(10, pts.size() - i));
    j.End(/*recordingKept=*/false);
    EXPECT_EQ(j.PointsWritten(), pts.size());
    ASSERT_TRUE(fs::exists(j.path()));
    EXPECT_EQ(fs::file_size(j.path()), kOscHeaderBytes + pts.size() * kOscRecordBytes);
    EXPECT_EQ(j.path().extension(), ".journal");

    const ImportedPage page = ImportOsc(j.path());
    ASSERT_EQ(page.result.status, FileStatus::Ok) << page.result.message;
    ASSERT_EQ(page.points.size(), pts.size());
    for (std::size_t i = 0; i < pts.size(); ++i) ASSERT_TRUE(SamePoint(page.points[i], pts[i])) << i;

    const auto e = InspectJournal(j.path());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->points, pts.size());
    EXPECT_EQ(e->rateIndex, 4);
    EXPECT_EQ(e->started, "1900-01-00 12:00:00");  // the fixed clock's zeroed date
    EXPECT_DOUBLE_EQ(e->lastTimeDays, pts.back().time);
    EXPECT_FALSE(e->inUse);
  }
}

TEST(RecordingJournal, CleanEndRemovesItUnlessTheOwnerKeepsIt) {
  TempDir dir;
  test::FixedClock clock;
  const auto pts = Points(5);
  RecordingJournal gui({dir.Path()}, clock);
  ASSERT_FALSE(gui.Begin(1));
  gui.Append(pts.data(), pts.size());
  gui.End(/*recordingKept=*/true);
  EXPECT_FALSE(fs::exists(gui.path()));

  RecordingJournal cli({dir.Path(), /*removeWhenKept=*/false}, clock);
  ASSERT_FALSE(cli.Begin(1));
  cli.Append(pts.data(), pts.size());
  cli.End(true);
  ASSERT_TRUE(fs::exists(cli.path()));  // until the files are saved
  EXPECT_FALSE(cli.Remove());
  EXPECT_TRUE(Files(dir.Path()).empty());
}

TEST(RecordingJournal, PointsReachTheFileWhileTheRecordingRuns) {
  TempDir dir;
  test::FixedClock clock;
  RecordingJournal j({dir.Path(), true, /*flushMs=*/5, /*syncMs=*/20}, clock);
  ASSERT_FALSE(j.Begin(3));
  const auto pts = Points(300);
  j.Append(pts.data(), pts.size());
  // No End: what a crash would leave is already in the file.
  ASSERT_TRUE(j.WaitForWritten(pts.size(), std::chrono::seconds(10)));
  const ImportedPage page = ImportOsc(j.path());
  EXPECT_EQ(page.points.size(), pts.size());
  const auto running = ListJournals(dir.Path());
  ASSERT_EQ(running.size(), 1u);
  EXPECT_TRUE(running[0].inUse);
  EXPECT_FALSE(NewestLeftJournal(dir.Path()));
  j.End(false);
  EXPECT_FALSE(ListJournals(dir.Path())[0].inUse);
}

TEST(RecordingJournal, CrashLeftoversAreFoundNewestFirstAndTornRecordsIgnored) {
  TempDir dir;
  const auto pts = Points(3);
  auto write = [&](const std::string& name, std::size_t records, std::size_t tail, int ageS) {
    std::string bytes(kOscHeaderBytes, '\0');
    bytes.replace(0, 30, "VOLTARC journal rate=2 start=X");
    for (std::size_t i = 0; i < records; ++i) {
      unsigned char rec[kOscRecordBytes];
      EncodeOscRecord(rec, pts[i]);
      bytes.append(reinterpret_cast<char*>(rec), sizeof rec);
    }
    bytes.append(tail, '\x7F');
    test::WriteBytes(dir / name, bytes);
    fs::last_write_time(dir / name, fs::file_time_type::clock::now() - std::chrono::seconds(ageS));
  };
  write("recording_old.journal", 1, 0, 100);
  write("recording_new.journal", 3, 20, 10);  // killed in the middle of a record
  test::WriteBytes(dir / "other.osc", std::string(128, '\0'));
  const auto list = ListJournals(dir.Path());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].path.filename(), "recording_new.journal");
  EXPECT_EQ(list[0].points, 3u);
  EXPECT_EQ(list[0].rateIndex, 2);
  EXPECT_EQ(list[1].points, 1u);
  const auto left = NewestLeftJournal(dir.Path());
  ASSERT_TRUE(left);
  EXPECT_EQ(left->path.filename(), "recording_new.journal");
  const ImportedPage page = ImportOsc(left->path);
  EXPECT_EQ(page.result.status, FileStatus::Truncated);
  EXPECT_EQ(page.points.size(), 3u);
}

TEST(RecordingJournal, KeptAsRecordingNeverOverwritesAFile) {
  TempDir dir;
  test::WriteBytes(dir / "recording_a.osc", "keep me");
  test::WriteBytes(dir / "recording_a.journal", std::string(64, '\0'));
  const RecoveredFile r = KeepJournalAsRecording(dir / "recording_a.journal");
  ASSERT_FALSE(r.error) << r.error.Message();
  EXPECT_EQ(r.path.filename(), "recording_a-1.osc");
  EXPECT_EQ(test::ReadBytes(dir / "recording_a.osc"), "keep me");
  EXPECT_EQ(Files(dir.Path()), (std::vector<fs::path>{"recording_a-1.osc", "recording_a.osc"}));
}

TEST(RecordingJournal, UnwritableFolderIsReportedAndTheRecordingGoesOn) {
  TempDir dir;
  test::WriteBytes(dir / "file", "x");
  test::Rig r;
  RecordingJournal j({dir / "file" / "data"}, r.clock);
  r.rec.SetJournal(&j);
  r.live.Set(5, 1);
  r.rec.Panel().rateIndex = 1;
  r.rec.RunPause();
  ASSERT_EQ(r.rec.State(), RecorderState::Running);
  ASSERT_EQ(r.log.lines.size(), 2u);
  EXPECT_NE(r.log.lines[1].find("recording journal failed"), std::string::npos) << r.log.lines[1];
  EXPECT_NE(r.log.lines[1].find("Not a directory"), std::string::npos) << r.log.lines[1];
  r.rec.Tick();
  r.rec.EndRecording();
  EXPECT_EQ(r.rec.RecordingPage()->store->Count(), 1u);
}
#endif

// The journal holds exactly the points the page gets, and goes once the page holds them.
TEST(RecordingJournal, RecorderFeedsEveryPointAndRemovesItAtTheEnd) {
  TempDir dir;
  test::FixedClock clock;
  RecordingJournal j({dir.Path(), true, /*flushMs=*/5}, clock);
  test::Rig r;
  r.rec.SetJournal(&j);
  r.rec.Panel().rateIndex = 4;
  r.rec.RunPause();
  const fs::path path = j.path();
  ASSERT_TRUE(fs::exists(path));
  for (int k = 0; k < 30; ++k) {
    r.live.NewFastBlock(std::int16_t(4000 + k), 2000);
    r.rec.Tick();
  }
  r.rec.HandOver();
  r.rec.RunPause();  // a pause does not end the journal
  r.rec.RunPause();
  for (int k = 0; k < 5; ++k) {
    r.live.NewFastBlock(4100, 2000);
    r.rec.Tick();
  }
  ASSERT_TRUE(j.WaitForWritten(350, std::chrono::seconds(10)));
  const ImportedPage page = ImportOsc(path);
  r.rec.EndRecording();
  EXPECT_FALSE(fs::exists(path));
  const SeriesStore& st = *r.rec.RecordingPage()->store;
  ASSERT_EQ(st.Count(), 350u);
  ASSERT_EQ(page.points.size(), 350u);
  for (std::size_t i = 0; i < 350; ++i) {
    RecordingPoint p;
    st.Read(i, 1, &p);
    ASSERT_TRUE(SamePoint(p, page.points[i])) << i;
  }
}

TEST(RecordingJournal, ClosingDuringARecordingKeepsTheJournal) {
  TempDir dir;
  test::FixedClock clock;
  RecordingJournal j({dir.Path()}, clock);
  {
    test::Rig r;
    r.rec.SetJournal(&j);
    r.live.Set(5, 1);
    r.rec.Panel().rateIndex = 0;
    r.rec.RunPause();
    r.rec.Tick();
  }
  ASSERT_TRUE(fs::exists(j.path()));
  EXPECT_EQ(ImportOsc(j.path()).points.size(), 1u);
}

}  // namespace
}  // namespace voltarc
