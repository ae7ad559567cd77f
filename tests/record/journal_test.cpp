/*
 * Tests the recording journal. While a recording runs, points appended to a RecordingJournal are
 * written in the background to a .journal file laid out like an .osc file (header, then fixed-size
 * records), so ImportOsc reads it as it is. Begin opens the file and Append queues points. End
 * removes the file when the recording was kept, unless the owner opts out, and otherwise leaves it
 * for recovery. ListJournals, NewestLeftJournal and InspectJournal find and describe leftovers,
 * KeepJournalAsRecording turns one into an .osc, and ImportOsc with skipDamaged reads around
 * damaged records.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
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

// Points 10 ms apart (time kept in days), starting at firstTime. Voltage rises 1 mV per point, so
// no two points are equal.
std::vector<RecordingPoint> Points(std::size_t n, double firstTime = 0) {
  std::vector<RecordingPoint> p;
  for (std::size_t i = 0; i < n; ++i) {
    const double v = 5 + 0.001 * double(i);
    p.push_back({firstTime + double(i) * 0.01 / 86400, v, 0.5, v * 0.05, 0.001 * double(i), 0.002 * double(i), 2.5});
  }
  return p;
}

// Byte comparison, so a recovered point must match bit for bit.
bool SamePoint(const RecordingPoint& a, const RecordingPoint& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Returns a folder's file names, sorted, for comparing listings.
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
    ASSERT_TRUE(j.Begin(4));
    // Appends in chunks of 10; the last chunk holds 1234 - 1230 = 4 points.
    for (std::size_t i = 0; i < pts.size(); i += 10) j.Append(&pts[i], std::min<std::size_t>(10, pts.size() - i));
    // recordingKept=false leaves the journal on disk for the checks below.
    j.End(/*recordingKept=*/false);
    EXPECT_EQ(j.PointsWritten(), pts.size());
    ASSERT_TRUE(fs::exists(j.path()));
    // One header plus one record per point, the .osc layout.
    EXPECT_EQ(fs::file_size(j.path()), kOscHeaderBytes + pts.size() * kOscRecordBytes);
    EXPECT_EQ(j.path().extension(), ".journal");

    const ImportedPage page = ImportOsc(j.path());
    ASSERT_EQ(page.result.status, FileStatus::Ok) << page.result.message.Chinese();
    ASSERT_EQ(page.points.size(), pts.size());
    for (std::size_t i = 0; i < pts.size(); ++i) ASSERT_TRUE(SamePoint(page.points[i], pts[i])) << i;

    // InspectJournal reads back the point count, the rate index passed to Begin, the start text
    // and the last time stamp.
    const auto e = InspectJournal(j.path());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->points, pts.size());
    EXPECT_EQ(e->rateIndex, 4);
    EXPECT_EQ(e->started, "1900-01-00 12:00:00");  // the fixed clock's zeroed date
    EXPECT_DOUBLE_EQ(e->lastTimeDays, pts.back().time);
    // After End the journal is no longer reported as in use.
    EXPECT_FALSE(e->inUse);
  }
}

TEST(RecordingJournal, CleanEndRemovesItUnlessTheOwnerKeepsIt) {
  TempDir dir;
  test::FixedClock clock;
  const auto pts = Points(5);
  RecordingJournal gui({dir.Path()}, clock);
  ASSERT_TRUE(gui.Begin(1));
  gui.Append(pts.data(), pts.size());
  // By default, a kept recording removes its journal at End.
  gui.End(/*recordingKept=*/true);
  EXPECT_FALSE(fs::exists(gui.path()));

  // removeWhenKept=false keeps the file after End(true) until the owner calls Remove.
  RecordingJournal cli({dir.Path(), /*removeWhenKept=*/false}, clock);
  ASSERT_TRUE(cli.Begin(1));
  cli.Append(pts.data(), pts.size());
  cli.End(true);
  ASSERT_TRUE(fs::exists(cli.path()));  // until the files are saved
  EXPECT_TRUE(cli.Remove());
  EXPECT_TRUE(Files(dir.Path()).empty());
}

TEST(RecordingJournal, NameCarriesTheMeterWhenOneIsNamed) {
  TempDir dir;
  test::FixedClock clock;
  struct Case {
    std::string meter, ending;
  };
  // The meter name follows an underscore. Characters such as '/' and ':' become '_', '-' is kept,
  // and a 40-character name is cut to 32.
  for (const Case& c : {Case{"SIM0001", "_SIM0001.journal"}, Case{"/dev/hidraw3", "__dev_hidraw3.journal"},
                        Case{"sim:meter-3", "_sim_meter-3.journal"},
                        Case{std::string(40, 'A'), "_" + std::string(32, 'A') + ".journal"}}) {
    // Options in order: folder, removeWhenKept, flush and sync intervals, and a callback that
    // names the meter.
    RecordingJournal j({dir.Path(), false, kJournalFlushMs, kJournalSyncMs, [&] { return c.meter; }}, clock);
    ASSERT_TRUE(j.Begin(1).ok());
    const std::string name = j.path().filename().string();
    EXPECT_TRUE(name.size() > c.ending.size() && name.ends_with(c.ending)) << name;
    j.End(false);
  }
  RecordingJournal plain({dir.Path()}, clock);
  ASSERT_TRUE(plain.Begin(1).ok());
  // Without a meter, the name has no underscore after "recording_" and the 16 characters that
  // follow it.
  EXPECT_EQ(plain.path().filename().string().find('_', std::string("recording_").size() + 16), std::string::npos)
      << plain.path();
  plain.End(false);
  // Every one of them is a journal that recovery lists.
  EXPECT_EQ(ListJournals(dir.Path()).size(), 5u);
}

TEST(RecordingJournal, PointsReachTheFileWhileTheRecordingRuns) {
  TempDir dir;
  test::FixedClock clock;
  // Short flush and sync intervals let the background writer reach the file quickly.
  RecordingJournal j({dir.Path(), true, /*flushMs=*/5, /*syncMs=*/20}, clock);
  ASSERT_TRUE(j.Begin(3));
  const auto pts = Points(300);
  j.Append(pts.data(), pts.size());
  // No End: what a crash would leave is already in the file.
  ASSERT_TRUE(j.WaitForWritten(pts.size(), std::chrono::seconds(10)));
  const ImportedPage page = ImportOsc(j.path());
  EXPECT_EQ(page.points.size(), pts.size());
  const auto running = ListJournals(dir.Path());
  ASSERT_EQ(running.size(), 1u);
  // A journal held by a running recording is listed as in use, and NewestLeftJournal does not
  // offer it as a leftover.
  EXPECT_TRUE(running[0].inUse);
  EXPECT_FALSE(NewestLeftJournal(dir.Path()));
  j.End(false);
  EXPECT_FALSE(ListJournals(dir.Path())[0].inUse);
}

TEST(RecordingJournal, CrashLeftoversAreFoundNewestFirstAndTornRecordsIgnored) {
  TempDir dir;
  const auto pts = Points(3);
  // Builds a journal by hand: a header with a text prefix, whole records, a tail of stray bytes,
  // and a modification time ageS seconds in the past.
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
  // Only the two .journal files are listed, newest modification time first. The 20-byte torn tail
  // does not count as a point, and the rate comes from the header text.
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
  // The torn tail makes the import Truncated while the three whole records still load.
  EXPECT_EQ(page.result.status, FileStatus::Truncated);
  EXPECT_EQ(page.points.size(), 3u);
}

TEST(RecordingJournal, KeptAsRecordingNeverOverwritesAFile) {
  TempDir dir;
  test::WriteBytes(dir / "recording_a.osc", "keep me");
  test::WriteBytes(dir / "recording_a.journal", std::string(64, '\0'));
  // The journal becomes an .osc of the same stem. Because recording_a.osc already exists, the new
  // name gets "-1" and the existing file stays untouched.
  const auto r = KeepJournalAsRecording(dir / "recording_a.journal");
  ASSERT_TRUE(r) << r.error().Message();
  EXPECT_EQ(r.value().filename(), "recording_a-1.osc");
  EXPECT_EQ(test::ReadBytes(dir / "recording_a.osc"), "keep me");
  // The journal itself is gone after it is kept.
  EXPECT_EQ(Files(dir.Path()), (std::vector<fs::path>{"recording_a-1.osc", "recording_a.osc"}));
}

TEST(RecordingJournal, UnwritableFolderIsReportedAndTheRecordingGoesOn) {
  TempDir dir;
  test::WriteBytes(dir / "file", "x");
  test::Rig r;
  // The journal folder lies under a regular file, so Begin cannot create it.
  RecordingJournal j({dir / "file" / "data"}, r.clock);
  r.rec.SetJournal(&j);
  r.live.Set(5, 1);
  r.rec.Panel().rateIndex = 1;
  r.rec.RunPause();
  ASSERT_EQ(r.rec.State(), RecorderState::Running);
  // The recorder logs the journal failure with the system error text as its second line, and the
  // recording runs on without a journal.
  ASSERT_EQ(r.log.lines.size(), 2u);
  EXPECT_NE(r.log.lines[1].find("recording journal failed"), std::string::npos) << r.log.lines[1];
  EXPECT_NE(r.log.lines[1].find("Not a directory"), std::string::npos) << r.log.lines[1];
  r.rec.Tick();
  r.rec.EndRecording();
  // The single Tick still put one point on the page.
  EXPECT_EQ(r.rec.RecordingPage()->store->Count(), 1u);
}
#endif

// The journal holds exactly the points the page gets, and goes once the page holds them.
TEST(RecordingJournal, RecorderFeedsEveryPointAndRemovesItAtTheEnd) {
  TempDir dir;
  test::FixedClock clock;
  // Uses the default sync interval and a 5 ms flush.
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
  // The 35 fast blocks yield 350 points; waiting ensures all of them are in the file before it is
  // read.
  ASSERT_TRUE(j.WaitForWritten(350, std::chrono::seconds(10)));
  // The file is read before EndRecording, which removes the journal.
  const ImportedPage page = ImportOsc(path);
  r.rec.EndRecording();
  EXPECT_FALSE(fs::exists(path));
  const SeriesStore& st = *r.rec.RecordingPage()->store;
  ASSERT_EQ(st.Count(), 350u);
  ASSERT_EQ(page.points.size(), 350u);
  // The page's store and the journal must hold the same points in the same order.
  for (std::size_t i = 0; i < 350; ++i) {
    RecordingPoint p;
    st.Read(i, 1, &p);
    ASSERT_TRUE(SamePoint(p, page.points[i])) << i;
  }
}

// A journal a crash damaged: every whole plausible record around the damage comes back, and
// what was skipped is counted and located.
TEST(RecordingJournal, RecoveryReadsAroundDamagedRecords) {
  constexpr std::size_t kRecords = 252;
  const auto pts = Points(kRecords);
  using Damage = std::function<void(std::vector<unsigned char>&)>;
  const auto at = [](std::size_t record) { return kOscHeaderBytes + record * kOscRecordBytes; };
  struct Case {
    const char* name;
    Damage damage;
    std::size_t kept;
    std::vector<RecordRun> skipped;
  };
  // Each case damages a copy of a clean 252-record journal and states the points kept and the
  // skipped runs {first record, count}. With 64-byte header and records, bytes 8192–12287 are
  // records 127–190, and bytes 0–4095 cover the header plus records 0–62.
  const Case cases[] = {
      {"undamaged", [](auto&) {}, kRecords, {}},
      {"a zeroed 4 KiB block", [](auto& b) { std::fill(b.begin() + 8192, b.begin() + 12288, 0); }, kRecords - 64,
       {{127, 64}}},
      {"the sign of a time stamp", [&](auto& b) { b[at(100) + 7] ^= 0x80; }, kRecords - 1, {{100, 1}}},
      {"a time stamp an hour ahead",
       [&](auto& b) {
         const double hourAhead = pts[100].time + 1.0 / 24;
         // Writes a time one hour past the record's own into the first 8 bytes of record 100, so
         // it jumps ahead of its neighbours.
         std::memcpy(&b[at(100)], &hourAhead, 8);
       },
       kRecords - 1, {{100, 1}}},
      {"a voltage that is no number", [&](auto& b) { std::fill_n(b.begin() + long(at(5)) + 8, 8, 0xFF); },
       kRecords - 1, {{5, 1}}},
      {"the block that held the first records", [](auto& b) { std::fill(b.begin(), b.begin() + 4096, 0); },
       kRecords - 63, {{0, 63}}},
      {"the last record torn off", [](auto& b) { b.resize(b.size() - 20); }, kRecords - 1, {}},
      {"two places", [&](auto& b) { b[at(3) + 7] ^= 0x80; b[at(250) + 7] ^= 0x80; }, kRecords - 2, {{3, 1}, {250, 1}}},
  };
  TempDir dir;
  // The clean image has the header text, then every point encoded at its own offset.
  std::vector<unsigned char> clean(at(kRecords), 0);
  std::memcpy(clean.data(), "VOLTARC journal rate=4", 22);
  for (std::size_t i = 0; i < kRecords; ++i) EncodeOscRecord(clean.data() + at(i), pts[i]);
  for (const Case& c : cases) {
    std::vector<unsigned char> bytes = clean;
    c.damage(bytes);
    const fs::path path = dir.Path() / "recording_damaged.journal";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ImportOptions options;
    // Without skipDamaged, the import stops at the first implausible record.
    options.skipDamaged = true;
    const ImportedPage page = ImportOsc(path, options);
    ASSERT_TRUE(page.result.ok()) << c.name << ": " << page.result.message.Chinese();
    EXPECT_EQ(page.points.size(), c.kept) << c.name;
    EXPECT_EQ(page.skippedRuns, c.skipped) << c.name;
    std::uintmax_t skipped = 0;
    for (const RecordRun& run : c.skipped) skipped += run.count;
    EXPECT_EQ(page.skippedRecords, skipped) << c.name;
    EXPECT_EQ(page.result.status, skipped || bytes.size() != clean.size() ? FileStatus::Truncated : FileStatus::Ok)
        << c.name;
    // What comes back is the recording's own points, in order, none altered.
    std::size_t next = 0;
    for (const RecordingPoint& p : page.points) {
      while (next < kRecords && !SamePoint(p, pts[next])) ++next;
      ASSERT_LT(next, kRecords) << c.name << ": a point that was never recorded";
      ++next;
    }
  }
  // A one-record run prints its index and a longer run prints first-last, so {127, 64} becomes
  // 127-190.
  EXPECT_EQ(DescribeRecordRuns(std::vector<RecordRun>{{3, 1}, {127, 64}}), "3, 127-190");
  // With a limit of 2, the remaining runs are counted as "and 1 more".
  EXPECT_EQ(DescribeRecordRuns(std::vector<RecordRun>{{1, 1}, {3, 1}, {5, 2}}, 2), "1, 3 and 1 more");
}

TEST(RecordingJournal, ClosingDuringARecordingKeepsTheJournal) {
  TempDir dir;
  test::FixedClock clock;
  RecordingJournal j({dir.Path()}, clock);
  {
    // The rig is destroyed while the recording still runs; the journal must survive with its one
    // ticked point.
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
