/*
 * Tests the recording file layer. It exports a page of points into a binary .osc file and a CSV,
 * imports .osc files back, converts .osc to CSV, and checks the fixed-point and clock text that
 * the CSV and the readouts use. Each fixture test works in its own temporary folder and builds an
 * ExportRequest with a fixed stem, page number and minute, feeding points through an in-memory
 * PointSource. The binary layout checked throughout is a 64-byte header followed by one 64-byte
 * record per point, so a file of n points is 64 + 64·n bytes. Number formatting is checked against
 * snprintf output on hand-picked and random values.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/base/number_format.h"
#include "core/record/record_text_format.h"
#include "core/record/recording_file.h"

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace voltarc {
namespace {

namespace fs = std::filesystem;

// In-memory PointSource over a vector. Read copies n points starting at index first, so export and
// convert can pull the series in blocks.
class VectorSource : public PointSource {
public:
    explicit VectorSource(std::vector<RecordingPoint> points) : points_(std::move(points)) {}
    std::size_t Count() const override { return points_.size(); }
    void Read(std::size_t first, std::size_t n, RecordingPoint* out) const override {
        std::copy_n(points_.begin() + static_cast<std::ptrdiff_t>(first), n, out);
    }
    // Lets tests compare imported points with the ones that were exported.
    const std::vector<RecordingPoint>& points() const { return points_; }

private:
    std::vector<RecordingPoint> points_;
};

// One second as a fraction of a day, the unit RecordingPoint::time is kept in; for example,
// 3723.004 * kSecond prints as 01:02:03.004.
constexpr double kSecond = 1.0 / 86400;

// Points as the recorder stores them: time from summed intervals, power and temperature in
// units of ten.
std::vector<RecordingPoint> MakePoints(std::size_t n) {
    std::vector<RecordingPoint> pts;
    // t, capacity and energy are running sums, so each point depends on all earlier steps, as in a
    // live recording.
    double t = 0, capacity = 0, energy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double v = 5.0 + 0.013 * std::sin(static_cast<double>(i) * 0.1);
        // Current drifts down with i % 97 and drops by 2 A on every 50th point, so the series also
        // holds negative currents.
        const double a = 1.5 - 0.0007 * static_cast<double>(i % 97) - (i % 50 == 0 ? 2.0 : 0.0);
        // Each step lasts 0.1 s, so a·0.1/3.6/1000 equals a·0.1/3600, the step's charge in
        // ampere-hours.
        capacity += a * 0.1 / 3.6 / 1000;
        energy += v * a * 0.1 / 3.6 / 1000;
        pts.push_back({t, v, a, v * a / 10, capacity, energy, 25.3 / 10 + static_cast<double>(i % 7) * 0.01});
        // Time is summed step by step rather than multiplied, so rounding error accumulates just
        // as it does in a recording.
        t += 0.1 / 86400;
    }
    return pts;
}

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty string.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the file with exactly these bytes; used to plant truncated or damaged inputs.
void WriteAll(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Fills a std::tm with the C library's offsets: years since 1900 and months counted from 0. Unset
// fields stay zero.
std::tm MakeTm(int year, int month, int day, int hour, int minute) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    return t;
}

class RecordingFileTest : public ::testing::Test {
protected:
    // Each test gets a folder named after the process id and the test name, so parallel runs and
    // reruns do not share files. Leftovers from an earlier run are removed first.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("voltarc_files_" + std::to_string(::getpid()) + "_" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    // Uses the error_code overload so that a failing cleanup cannot throw out of TearDown.
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // The request is fixed to page 1 at 2024-05-01 13:45 with 10 samples per second. Every export
    // in a test therefore targets Graph1_24-05-01  13-45.osc and .csv in dir_/data.
    ExportRequest Request(const PointSource* src) const {
        ExportRequest r;
        r.source = src;
        // The data folder is not created here; the export itself must create it.
        r.folder = dir_ / "data";
        r.stem = "Graph";
        r.pageNumber = 1;
        r.localTime = MakeTm(2024, 5, 1, 13, 45);
        r.samplesPerSecond = 10;
        r.fileOptions.durable = false;
        return r;
    }

    // Returns bare file names, sorted, so listings compare equal whatever the iteration order and
    // any leftover temporary file shows up.
    std::vector<fs::path> FilesIn(const fs::path& d) const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(d)) out.push_back(e.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    }

    fs::path dir_;
};

// Byte comparison tells -0.0 from 0.0 and compares NaNs by their bits, which == on doubles cannot
// do.
bool BitEqual(const RecordingPoint& a, const RecordingPoint& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Exports 70000 points and imports them back. The clock injected through ImportOptions makes the
// elapsed-time readout exactly 1.5000mS.
TEST_F(RecordingFileTest, ExportThenImportGivesBitIdenticalSeries) {
    auto pts = MakePoints(70000);  // more than one I/O block
    // Values a text round trip would spoil.
    pts[1].voltage = -0.0;
    pts[2].current = std::numeric_limits<double>::denorm_min();
    pts[3].power = 1e300;
    pts[4].energy = -123456.789012345678;
    VectorSource src(pts);

    std::vector<std::pair<std::size_t, std::size_t>> progress;
    ExportRequest req = Request(&src);
    // Records every progress call so the test can check that the last one reports all points done.
    req.progress = [&](std::size_t done, std::size_t total) { progress.emplace_back(done, total); };
    const ExportResult ex = ExportPage(req);
    ASSERT_EQ(ex.result.status, FileStatus::Ok) << ex.result.message.Chinese();
    EXPECT_EQ(ex.result.message, "保存成功");
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), std::make_pair(pts.size(), pts.size()));

    const std::string bytes = ReadAll(ex.oscPath);
    // A 64-byte header plus one 64-byte record per point gives 64 + 64·70000 = 4480064 bytes.
    ASSERT_EQ(bytes.size(), 64 + 64 * pts.size());
    // The export writes the header as all zero bytes.
    EXPECT_EQ(bytes.substr(0, 64), std::string(64, '\0'));
    for (std::size_t k : {std::size_t{0}, std::size_t{12345}, pts.size() - 1}) {
        // In each sampled record, bytes 48–55 must equal bytes 56–63: the record's last eight
        // bytes repeat the eight before them.
        EXPECT_EQ(bytes.compare(64 + 64 * k + 48, 8, bytes, 64 + 64 * k + 56, 8), 0) << k;
    }

    int clockCalls = 0;
    ImportOptions opt;
    // The first call marks the start at 0 µs and every later call reads 1500 µs, which gives the
    // 1.5 ms shown in texts[5].
    opt.now = [&] {
        ++clockCalls;
        return std::chrono::steady_clock::time_point(std::chrono::microseconds(clockCalls == 1 ? 0 : 1500));
    };
    std::vector<std::pair<std::size_t, std::size_t>> importProgress;
    opt.progress = [&](std::size_t done, std::size_t total) { importProgress.emplace_back(done, total); };
    const ImportedPage page = ImportOsc(ex.oscPath, opt);
    ASSERT_FALSE(importProgress.empty());
    EXPECT_EQ(importProgress.front(), std::make_pair(std::size_t{0}, pts.size()));  // the total is known at once
    EXPECT_EQ(importProgress.back(), std::make_pair(pts.size(), pts.size()));
    ASSERT_EQ(page.result.status, FileStatus::Ok) << page.result.message.Chinese();
    EXPECT_EQ(page.result.message, "导入完成");
    ASSERT_EQ(page.points.size(), pts.size());
    // ASSERT stops at the first differing point, so a broken series reports one index instead of
    // 70000 failures.
    for (std::size_t i = 0; i < pts.size(); ++i) ASSERT_TRUE(BitEqual(page.points[i], pts[i])) << i;
    EXPECT_EQ(page.readouts.texts[5], "耗时:1.5000mS");
}

TEST_F(RecordingFileTest, ImportOfShortAndRaggedFiles) {
    struct Case {
        const char* name;
        std::size_t length;
        std::size_t points;
        std::size_t ignored;
        FileStatus status;
    };
    // Each case is a prefix of the same file. It gives the length, the whole records that must
    // load, the trailing bytes counted as ignored, and the status. A partial header or partial
    // record makes the import Truncated, while empty and header-only files are Ok with no points.
    const Case cases[] = {
        {"empty", 0, 0, 0, FileStatus::Ok},
        {"shorter than the header", 40, 0, 40, FileStatus::Truncated},
        {"header only", 64, 0, 0, FileStatus::Ok},
        {"three records and a tail", 64 + 64 * 3 + 17, 3, 17, FileStatus::Truncated},
        {"three whole records", 64 + 64 * 3, 3, 0, FileStatus::Ok},
    };
    // Header of 0xEE bytes: its content must not matter.
    VectorSource src(MakePoints(3));
    const ExportResult ex = ExportPage(Request(&src));
    ASSERT_TRUE(ex.result.ok());
    std::string full = ReadAll(ex.oscPath);
    std::fill_n(full.begin(), 64, '\xEE');
    // Adds 64 extra bytes past the three records, so the case of length 64 + 192 + 17 has a tail
    // to cut from.
    full += std::string(64, '\x5A');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path p = dir_ / "case.osc";
        WriteAll(p, full.substr(0, c.length));
        const ImportedPage page = ImportOsc(p);
        EXPECT_EQ(page.result.status, c.status);
        EXPECT_EQ(page.points.size(), c.points);
        EXPECT_EQ(page.ignoredBytes, c.ignored);
        EXPECT_EQ(page.fileBytes, c.length);
        for (std::size_t i = 0; i < page.points.size(); ++i) EXPECT_TRUE(BitEqual(page.points[i], src.points()[i]));
        // The Truncated message must quote the number of ignored bytes, for example 17.
        if (c.status == FileStatus::Truncated) {
            EXPECT_NE(page.result.message.Chinese().find(std::to_string(c.ignored)), std::string::npos) << page.result.message.Chinese();
        }
        // The count is padded to six digits; every case has a one-digit count, so five zeros
        // precede it.
        EXPECT_EQ(page.readouts.texts[2], "数据:00000" + std::to_string(c.points) + "个");
    }
}

TEST_F(RecordingFileTest, ImportRefusalsAndOpenFailure) {
    // With the recorder busy, the import is refused before the path is looked at, so even a
    // nonexistent file gets the busy message.
    ImportOptions busy;
    busy.recorderIdle = false;
    EXPECT_EQ(ImportOsc(dir_ / "x.osc", busy).result.message, "正在执行在线曲线录制,不能同时运行!");
    const ImportedPage missing = ImportOsc(dir_ / "missing.osc");
    EXPECT_EQ(missing.result.status, FileStatus::CannotOpen);
    EXPECT_EQ(missing.result.message, "打开文件出错!");
    // Describe in English joins the path and the system error text of the stored error code.
    EXPECT_EQ(missing.result.Describe(TextLanguage::English), Utf8FromPath(dir_ / "missing.osc") + ": No such file or directory");
    // MakeFileResult appends the error number and its system text to the status message; a path,
    // when given, goes on a new line.
    EXPECT_EQ(MakeFileResult(FileStatus::ReadFailed, 5).message, "读取数据失败的原因是:5 Input/output error");
    EXPECT_EQ(MakeFileResult(FileStatus::WriteFailed, 28, "/d/x.osc").message,
              "写入失败的原因是:28 No space left on device\n/d/x.osc");
    EXPECT_EQ(MakeFileResult(FileStatus::NoPageLeft).message, "创建曲线失败,超过了最大值,请推出软件再重新开始!");
}

TEST_F(RecordingFileTest, ImportReadoutsAndAxisRanges) {
    std::vector<RecordingPoint> pts = {
        {0, 5.0, 1.0, 0, 0, 0, 0},
        {(3723.004) * kSecond, 5.5, 3.0, 0, 0, 0, 0},
        {1 * kSecond, 4.5, 2.0, 0, 0, 0, 0},  // out of order: the largest time counts
    };
    // The elapsed time of 12.345678 ms is printed with four decimals: 12.3457.
    const ImportReadouts r = MakeImportReadouts(pts, 12.345678);
    EXPECT_EQ(r.texts[0], "max:5.5000V");
    EXPECT_EQ(r.texts[1], "min:4.5000V");
    EXPECT_EQ(r.texts[2], "数据:000003个");
    EXPECT_EQ(r.texts[3], "");
    // Uses the largest time stamp, 3723.004 s, not the last one.
    EXPECT_EQ(r.texts[4], "时间(Time) 01:02:03.004");
    EXPECT_EQ(r.texts[5], "耗时:12.3457mS");
    EXPECT_EQ(r.texts[8], "max:3.0000A");
    EXPECT_EQ(r.texts[9], "min:1.0000A ");
    ASSERT_TRUE(r.hasRanges);
    // The voltage axis widens by 0.6 below the minimum and 0.1 above the maximum; the current axis
    // widens by 0.2 below and 1.2 above.
    EXPECT_DOUBLE_EQ(r.voltageAxis.lower, 4.5 - 0.6);
    EXPECT_DOUBLE_EQ(r.voltageAxis.upper, 5.5 + 0.1);
    EXPECT_DOUBLE_EQ(r.currentAxis.lower, 1.0 - 0.2);
    EXPECT_DOUBLE_EQ(r.currentAxis.upper, 3.0 + 1.2);
    // The strip puts the even-indexed texts on the first row and the odd-indexed texts on the
    // second, separated by tabs. The empty texts 3, 6 and 7 leave adjacent tabs, and texts[9]
    // keeps its trailing space.
    EXPECT_EQ(FormatReadoutStrip(r),
              "max:5.5000V\t数据:000003个\t时间(Time) 01:02:03.004\t\tmax:3.0000A\n"
              "min:4.5000V\t\t耗时:12.3457mS\t\tmin:1.0000A \n");
}

TEST(RecordClockTest, TimeFieldsOfEdgeStamps) {
    // 160 steps of 0.1 s (10 samples per second) sum to a hair below 16 s; truncating the
    // seconds apart from the milliseconds would show 00:00:15.000.
    double summed = 0;
    for (int i = 0; i < 160; ++i) summed += 0.1 / 86400;
    // Guards the premise: the sum must really fall short of 16 s, or the case tests nothing.
    ASSERT_LT(summed * 86400, 16.0);
    struct Case {
        double days;
        const char* text;
    };
    // Each stamp is given in days. Negative and NaN inputs show as zero. A value within a hair of
    // the next millisecond shows that millisecond, while 0.998 ms still shows .000, and 59.9999 s
    // stays at 59.999 instead of rolling into the next minute.
    const Case cases[] = {
        {0, "00:00:00.000"},
        {3723.004 * kSecond, "01:02:03.004"},
        {0.999999 / 86400000, "00:00:00.001"},   // just under a millisecond
        {0.998 / 86400000, "00:00:00.000"},      // well under it stays truncated
        {summed, "00:00:16.000"},
        {(61 * 3600 + 120) * kSecond, "01:02:00.000"},  // hours wrap at 60
        {59.9999 * kSecond, "00:00:59.999"},
        {-1 * kSecond, "00:00:00.000"},
        {std::numeric_limits<double>::quiet_NaN(), "00:00:00.000"},
    };
    // SplitDays splits days into hour, minute, second and millisecond fields, and FormatClock
    // prints them as HH:MM:SS.mmm.
    for (const Case& c : cases) EXPECT_EQ(FormatClock(SplitDays(c.days)), c.text) << c.days;
}

// The CSV writer must give printf's digits exactly, but without printf's cost or locale.
TEST(RecordNumberFormatTest, Fixed4EqualsPrintf) {
    // Hand-picked values cover exact binary ties at the fifth decimal (1.03125, 1.09375) and
    // decimal ties binary cannot hold exactly (0.00005, 2.675). They also cover the edge near
    // 100000, huge and tiny magnitudes, signed zeros, infinities and NaNs.
    std::vector<double> values = {
        0.0, -0.0, 1.0, -1.0, 0.00005, 0.00015, 0.00025, -0.00005, 0.000049999, 1.00005, 2.5e-5,
        1.03125, 1.09375, -1.03125, 0.5, 123456.78945, 9999.99995, 99999.99999, 5.00004999, 1e15,
        99999.99995, 99999.99994999, 100000.0, -100000.0, 99999.999949999, 1e300, DBL_MAX, -DBL_MAX, DBL_MIN, std::numeric_limits<double>::denorm_min(), 4.35,
        0.1 + 0.2, 2.675, 1.00015, 25.3, 253.0 / 10 * 10,
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
    };
    // A fixed seed makes any failure repeat with the same values.
    std::mt19937_64 rng(20240501);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-8, 12);
    // A random count of ten-thousandths up to ±200000.0000, reaching well past the fast range.
    std::uniform_int_distribution<long long> tenThousandths(-2'000'000'000LL, 2'000'000'000LL);
    for (int i = 0; i < 200000; ++i) {
        values.push_back(unit(rng) * std::pow(10.0, exponent(rng)));
        values.push_back(unit(rng) * 100000.5);  // around the end of the fast range
        // Near-ties: k/10000 + 0.00005 and its neighbours.
        const double tie = static_cast<double>(tenThousandths(rng)) / 10000 + 0.00005;
        values.push_back(tie);
        // The neighbouring doubles on each side of a near-tie, where a wrong rounding direction
        // shows first.
        values.push_back(std::nextafter(tie, 0.0));
        values.push_back(std::nextafter(tie, 1e9));
    }
    char ref[400];
    for (double v : values) {
        std::snprintf(ref, sizeof ref, "%0.4f", v);
        // On failure the value is printed in hexfloat so its exact bits can be reproduced.
        ASSERT_EQ(FormatFixed4(v), ref) << "value bits " << std::hexfloat << v;
        std::snprintf(ref, sizeof ref, "%0.3f", v);
        // FormatFixed with 3 decimals is checked against %0.3f on the same values.
        ASSERT_EQ(FormatFixed(v, 3), ref) << "value bits " << std::hexfloat << v;
    }
}

TEST(RecordNumberFormatTest, CsvLineEqualsPrintfFormats) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> val(-50, 50);
    // Up to 8.5 days, about 204 hours, so stamps beyond the hour wrap are covered.
    std::uniform_real_distribution<double> days(0, 8.5);
    char line[kMaxCsvLineChars];
    char ref[2048];
    for (int i = 0; i < 20000; ++i) {
        // Seven random fields in RecordingPoint order: time in days, then voltage, current, power,
        // capacity, energy and temperature.
        const RecordingPoint p{days(rng), val(rng), val(rng), val(rng), val(rng), val(rng), val(rng)};
        const ClockFields f = SplitDays(p.time);
        // The reference line has the SplitDays clock fields, then six %0.4f fields with power and
        // temperature multiplied by 10, and ends in CR LF.
        const int n = std::snprintf(ref, sizeof ref, "%02d:%02d:%02d.%03d,%0.4f,%0.4f,", f.hours, f.minutes,
                                    f.seconds, f.millis, p.voltage, p.current);
        std::snprintf(ref + n, sizeof ref - n, "%0.4f,%0.4f,%0.4f,%0.4f\r\n", p.power * 10, p.capacity, p.energy,
                      p.temperature * 10);
        // WriteCsvLine fills the kMaxCsvLineChars buffer without a terminator and returns how many
        // characters it wrote.
        ASSERT_EQ(std::string(line, WriteCsvLine(line, p)), ref);
    }
}

TEST_F(RecordingFileTest, CsvGoldenLines) {
    // The points are chosen for rounding. 1.00005 becomes 1.0001, and power stored in tens becomes
    // 5.1237 after ×10. Temperature 2.53 becomes 25.3000, a 0.999999 ms stamp shows .001, and a
    // tiny negative capacity keeps its sign as -0.0000.
    VectorSource src({
        {0, 5.12345, 1.00005, 0.512345 * 1.00005, 0, 0, 2.53},
        {3723.004 * kSecond, 20.0, -0.25, -0.5, 0.0123456, 0.06, 3.0},
        {0.999999 / 86400000, 4.99995, 0, 0, -0.00001, -1.5, 0.0},
    });
    const ExportResult ex = ExportPage(Request(&src));
    ASSERT_EQ(ex.result.status, FileStatus::Ok);
    // The CSV starts with a banner line and a column header, and every line ends in CR LF.
    EXPECT_EQ(ReadAll(ex.csvPath),
              "--------VOLTHOUND--------\r\n"
              "time,voltage(V),current(A),power(W),capacity(Ah),energy(Wh),temperature(℃)\r\n"
              "00:00:00.000,5.1235,1.0001,5.1237,0.0000,0.0000,25.3000\r\n"
              "01:02:03.004,20.0000,-0.2500,-5.0000,0.0123,0.0600,30.0000\r\n"
              "00:00:00.001,5.0000,0.0000,0.0000,-0.0000,-1.5000,0.0000\r\n");
}

TEST_F(RecordingFileTest, FileNamesSummaryAndOverwriteWithinTheMinute) {
    VectorSource first({{0, 5, 1, 0.5, 0, 0, 2.5}, {1.5 * kSecond, 7, 3, 2.1, 0.001, 0.005, 2.5}});
    ExportRequest req = Request(&first);
    // The summary's capacity and energy come from these request fields, not from the points.
    req.capacityMah = 1.25;
    req.energyMwh = 6.5;
    ASSERT_FALSE(fs::exists(req.folder));  // created on the way
    const ExportResult a = ExportPage(req);
    ASSERT_EQ(a.result.status, FileStatus::Ok);
    // The name pattern is stem, page number, underscore, yy-mm-dd, two spaces, then HH-MM.
    EXPECT_EQ(a.csvPath, dir_ / "data" / "Graph1_24-05-01  13-45.csv");
    EXPECT_EQ(a.oscPath, dir_ / "data" / "Graph1_24-05-01  13-45.osc");
    std::vector<std::string> lines;
    for (const Text& t : a.logLines) lines.push_back(t.Chinese());
    // The summary gives the 1.500 s span of the time stamps, the rate, the count and the request's
    // totals. It also gives averages over the points, (5+7)/2 = 6 V and (1+3)/2 = 2 A, then the
    // CSV path.
    EXPECT_EQ(lines, (std::vector<std::string>{
                              "本次记录用时:00:00:01.500",
                              "每秒采样10个数据样本",
                              "共收集到2个数据样本",
                              "累计容量:1.2500mAh",
                              "累计能量:6.5000mWh",
                              "平均电压:6.0000V",
                              "平均电流:2.0000A",
                              "文件已保存在下面位置",
                              a.csvPath.string(),
                          }));

    VectorSource second(MakePoints(5));
    req.source = &second;
    // A second export in the same minute reuses both names: the .osc now holds 5 records and no
    // extra file appears.
    const ExportResult b = ExportPage(req);
    ASSERT_EQ(b.result.status, FileStatus::Ok);
    EXPECT_EQ(ReadAll(b.oscPath).size(), 64u + 64 * 5);
    EXPECT_EQ(FilesIn(req.folder),
              (std::vector<fs::path>{"Graph1_24-05-01  13-45.csv", "Graph1_24-05-01  13-45.osc"}));

    // Page 12 and single-digit month parts show the zero padding: 09-12-31  07-05.
    EXPECT_EQ(ExportFileStem("曲线图", 12, MakeTm(2009, 12, 31, 7, 5)), "曲线图12_09-12-31  07-05");

    // Another process on another meter, in the same minute: its own files.
    req.meter = "SIM0001";
    const ExportResult other = ExportPage(req);
    ASSERT_EQ(other.result.status, FileStatus::Ok);
    EXPECT_EQ(other.csvPath, dir_ / "data" / "Graph1_24-05-01  13-45_SIM0001.csv");
    // The two files from before plus this meter's pair.
    EXPECT_EQ(FilesIn(req.folder).size(), 4u);
}

TEST_F(RecordingFileTest, ExportRefusals) {
    // A null source is refused with NoCurve.
    const ExportResult none = ExportPage(Request(nullptr));
    EXPECT_EQ(none.result.status, FileStatus::NoCurve);
    EXPECT_EQ(none.result.message, "曲线未创建");

    VectorSource empty({});
    const ExportResult e = ExportPage(Request(&empty));
    EXPECT_EQ(e.result.status, FileStatus::EmptyPage);
    // An empty page is refused with an empty message and no CSV.
    EXPECT_EQ(e.result.message, "");
    EXPECT_FALSE(fs::exists(e.csvPath));

    VectorSource one(MakePoints(1));
    ExportRequest deep = Request(&one);
    deep.folder = dir_ / "no" / "such";  // created whole
    EXPECT_EQ(ExportPage(deep).result.status, FileStatus::Ok);

    ExportRequest blank = Request(&one);
    // An empty folder path is refused as CannotCreate with its own message.
    blank.folder.clear();
    const ExportResult b = ExportPage(blank);
    EXPECT_EQ(b.result.status, FileStatus::CannotCreate);
    EXPECT_EQ(b.result.message, "保存路径为空!请检查[设置]对话框中的文件保存路径是否设置了");

    WriteAll(dir_ / "plain", "x");
    ExportRequest blocked = Request(&one);
    blocked.folder = dir_ / "plain" / "data";  // a file where a folder should be
    const ExportResult f = ExportPage(blocked);
    EXPECT_EQ(f.result.status, FileStatus::WriteFailed);
    // Creating the folder under a regular file fails with ENOTDIR; the message gives the code, its
    // text and the folder on a new line.
    EXPECT_EQ(f.result.message, "写入失败的原因是:" + std::to_string(ENOTDIR) + " Not a directory\n" +
                                    Utf8FromPath(blocked.folder));
}

#ifndef _WIN32
// The export's two names are one file when a link makes them so: nothing is written, and
// the message names both.
TEST_F(RecordingFileTest, ExportWhoseTwoFilesAreOneIsRefusedBeforeWriting) {
    VectorSource src(MakePoints(10));
    ExportRequest req = Request(&src);
    fs::create_directories(req.folder);
    const fs::path osc = req.folder / "Graph1_24-05-01  13-45.osc", csv = req.folder / "Graph1_24-05-01  13-45.csv";
    WriteAll(osc, "an earlier recording");
    // The csv name is a relative symlink to the .osc, so both target names resolve to one file.
    fs::create_symlink(osc.filename(), csv);
    const ExportResult r = ExportPage(req);
    EXPECT_EQ(r.result.status, FileStatus::CannotCreate);
    // The message is the same-file text followed by both paths; the checks after it show nothing
    // was written or replaced.
    EXPECT_EQ(r.result.message, Text(kMsgSameFile).Chinese() + "\n" + Utf8FromPath(osc) + "\n" + Utf8FromPath(csv));
    EXPECT_EQ(ReadAll(osc), "an earlier recording");
    EXPECT_TRUE(fs::is_symlink(csv));
    EXPECT_EQ(FilesIn(req.folder), (std::vector<fs::path>{csv.filename(), osc.filename()}));
}
#endif

TEST_F(RecordingFileTest, TargetThatIsADirectoryFailsWithoutLeavingTemporaries) {
    VectorSource src(MakePoints(10));
    ExportRequest req = Request(&src);
    // A directory stands where the .osc file should go.
    fs::create_directories(req.folder / "Graph1_24-05-01  13-45.osc");
    const ExportResult r = ExportPage(req);
    EXPECT_EQ(r.result.status, FileStatus::WriteFailed);
    EXPECT_EQ(r.result.errorCode, EISDIR);
    // The error names the .osc path with EISDIR's system text.
    EXPECT_EQ(r.result.Describe(TextLanguage::English), Utf8FromPath(req.folder / "Graph1_24-05-01  13-45.osc") + ": Is a directory");
    EXPECT_TRUE(fs::is_directory(req.folder / "Graph1_24-05-01  13-45.osc"));
    // Only that directory remains, so neither a temporary nor a CSV was left behind.
    EXPECT_EQ(FilesIn(req.folder), (std::vector<fs::path>{"Graph1_24-05-01  13-45.osc"}));
}

#ifndef _WIN32
// A write that fails half-way (file size limit, like a full disk) keeps the earlier export.
TEST_F(RecordingFileTest, FailedWriteLeavesEarlierFilesIntact) {
    VectorSource small(MakePoints(3));
    ExportRequest req = Request(&small);
    const ExportResult good = ExportPage(req);
    ASSERT_TRUE(good.result.ok());
    const std::string oldOsc = ReadAll(good.oscPath), oldCsv = ReadAll(good.csvPath);

    VectorSource big(MakePoints(100000));  // 6.4 MB of records
    req.source = &big;
    // The file-size limit drops to 1 MiB, far below the 6.4 MB export. SIGXFSZ is ignored so the
    // oversized write fails with EFBIG instead of ending the process.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = 1 << 20;
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const ExportResult bad = ExportPage(req);
    // The limit and the handler are restored right after the export, before any assertion can
    // return early.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(bad.result.status, FileStatus::WriteFailed);
    EXPECT_EQ(bad.result.errorCode, EFBIG);
    EXPECT_EQ(bad.result.message, "写入失败的原因是:" + std::to_string(EFBIG) + " File too large\n" +
                                      Utf8FromPath(bad.oscPath));
    // The earlier pair stays byte-identical, and the folder holds nothing else.
    EXPECT_EQ(ReadAll(good.oscPath), oldOsc);
    EXPECT_EQ(ReadAll(good.csvPath), oldCsv);
    EXPECT_EQ(FilesIn(req.folder),
              (std::vector<fs::path>{"Graph1_24-05-01  13-45.csv", "Graph1_24-05-01  13-45.osc"}));
}
#endif

// What import and convert accept as a recording: the first record must be one; a later
// implausible record ends the import there.
TEST_F(RecordingFileTest, ImplausibleRecordsAreRefusedOrEndTheImport) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    constexpr double kHour = 1.0 / 24;
    struct Case {
        const char* name;
        std::size_t record;  // which of 5 records to spoil
        int field;           // RecordingPoint field index (0 = time)
        double value;
        FileStatus status;
        std::size_t points;
    };
    // Each case spoils one field of one of 5 records. A first record without time 0 or with a
    // non-finite field makes the file NotARecording with no points. A later bad record stops the
    // import just before it, so its index becomes the point count. Repeated times pass, and 200
    // hours is accepted while 202 is not.
    const Case cases[] = {
        {"first time not 0", 0, 0, 1e-9, FileStatus::NotARecording, 0},
        {"first voltage NaN", 0, 1, nan, FileStatus::NotARecording, 0},
        {"first temperature infinite", 0, 6, -inf, FileStatus::NotARecording, 0},
        {"time going backwards", 3, 0, 0.0, FileStatus::Truncated, 3},
        {"current NaN later", 2, 2, nan, FileStatus::Truncated, 2},
        {"time beyond the longest recording", 4, 0, 202 * kHour, FileStatus::Truncated, 4},
        {"200 hours is a recording", 4, 0, 200 * kHour, FileStatus::Ok, 5},
        {"repeated time is fine", 2, 0, 0.1 / 86400, FileStatus::Ok, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pts = MakePoints(5);
        // Treats the RecordingPoint's doubles as an array starting at time, so field indexes
        // follow the declaration order.
        double* fields = &pts[c.record].time;
        fields[c.field] = c.value;
        VectorSource src(pts);
        // Writes a zeroed 64-byte header, then each point encoded as a 64-byte record.
        std::string bytes(64, '\0');
        for (const auto& p : pts) {
            unsigned char rec[64];
            EncodeOscRecord(rec, p);
            bytes.append(reinterpret_cast<char*>(rec), 64);
        }
        const fs::path file = dir_ / "case.osc";
        WriteAll(file, bytes);
        const ImportedPage page = ImportOsc(file);
        EXPECT_EQ(page.result.status, c.status) << page.result.message.Chinese();
        EXPECT_EQ(page.points.size(), c.points);
        if (c.status == FileStatus::NotARecording) {
            EXPECT_EQ(page.result.message, "不是曲线记录文件 (not a recording file)");
        }
        if (c.status == FileStatus::Truncated) {
            ASSERT_TRUE(page.stoppedAtRecord);
            // The stop is reported as the spoiled record's index and named in the message as
            // "record N".
            EXPECT_EQ(*page.stoppedAtRecord, c.record);
            EXPECT_NE(page.result.message.Chinese().find("record " + std::to_string(c.record)), std::string::npos)
                << page.result.message.Chinese();
        }
        // Convert applies the same acceptance: it returns the same status and writes a CSV unless
        // the file is NotARecording.
        const FileResult conv = ConvertOscToCsv(file, dir_ / "case.csv");
        EXPECT_EQ(conv.status, c.status);
        EXPECT_EQ(fs::exists(dir_ / "case.csv"), c.status != FileStatus::NotARecording);
        fs::remove(dir_ / "case.csv");
    }
}

#ifndef _WIN32
TEST_F(RecordingFileTest, OnlyRegularFilesAreRead) {
    const fs::path fifo = dir_ / "pipe.osc";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Both a FIFO and a directory must be refused as not regular files; opening a FIFO for reading
    // would otherwise wait for a writer.
    for (const fs::path& p : {fifo, dir_}) {
        const ImportedPage page = ImportOsc(p);  // must not block on the FIFO
        EXPECT_EQ(page.result.status, FileStatus::CannotOpen);
        EXPECT_NE(page.result.message.Chinese().find("not a regular file"), std::string::npos) << page.result.message.Chinese();
        EXPECT_EQ(ConvertOscToCsv(p, dir_ / "out.csv").status, FileStatus::CannotOpen);
    }
    // Neither refusal created the convert output.
    EXPECT_FALSE(fs::exists(dir_ / "out.csv"));
}
#endif

TEST_F(RecordingFileTest, ConvertReproducesTheExportCsv) {
    VectorSource src(MakePoints(70000));
    const ExportResult ex = ExportPage(Request(&src));
    ASSERT_TRUE(ex.result.ok());
    const fs::path out = dir_ / "converted.csv";
    std::size_t lastDone = 0;
    // The progress callback keeps the last done count, which must reach all 70000 points.
    const FileResult r = ConvertOscToCsv(ex.oscPath, out, [&](std::size_t d, std::size_t) { lastDone = d; });
    ASSERT_EQ(r.status, FileStatus::Ok) << r.message.Chinese();
    EXPECT_EQ(lastDone, 70000u);
    // The converted CSV must match the export's own CSV byte for byte.
    EXPECT_EQ(ReadAll(out), ReadAll(ex.csvPath));

    EXPECT_EQ(ConvertOscToCsv(dir_ / "missing.osc", out).status, FileStatus::CannotOpen);

    // Asked to stop after its first block: no file, no temporary.
    const fs::path stopped = dir_ / "stopped.csv";
    int asked = 0;
    // The fifth argument is asked whether to stop. Answering true at the first ask ends the
    // convert with EINTR and leaves no output.
    const FileResult s = ConvertOscToCsv(ex.oscPath, stopped, {}, {}, [&] { return ++asked == 1; });
    EXPECT_EQ(s.status, FileStatus::WriteFailed);
    EXPECT_EQ(s.errorCode, EINTR);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(fs::exists(stopped));
    // Into itself: refused before the input is touched.
    const std::string before = ReadAll(ex.oscPath);
    // rfind(x, 0) == 0 checks that the message starts with the same-file text.
    EXPECT_EQ(ConvertOscToCsv(ex.oscPath, ex.oscPath).message.Chinese().rfind(Text(kMsgSameFile).Chinese(), 0), 0u);
    EXPECT_EQ(ReadAll(ex.oscPath), before);
    // Only converted.csv and the export folder remain, so the stopped and refused converts left no
    // temporaries.
    EXPECT_EQ(FilesIn(dir_), (std::vector<fs::path>{"converted.csv", "data"}));
}

}  // namespace
}  // namespace voltarc
