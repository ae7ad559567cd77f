/*
 * Writes one offline page as a CSV file. ExportOfflineGroup first rejects a missing page, a point
 * count above the group's record total and an empty page. It then picks the path (the given
 * target, or the folder plus OfflineCsvName) and creates its folder. Time, voltage and current are
 * read in blocks of kBlockPoints, one OfflineCsvLine is appended per point, and each block's text
 * is written before the next block is read. The capacity, energy and voltage sum for the summary
 * log lines are added up in the same pass, and the file is committed only after every block was
 * written.
 */
#include "core/record/offline_csv.h"

#include <cmath>
#include <cstdio>

#include "core/base/atomic_file.h"
#include "core/record/readouts.h"
#include "core/record/recording_journal.h"
#include "core/record/record_text_format.h"

namespace voltarc {

namespace {
// Points read per pass; the three column buffers and one block of text are sized by this.
constexpr std::size_t kBlockPoints = 4096;
}

std::string OfflineCsvName(int group, const std::tm& t, const std::string& meter) {
  char b[64];
  // tm_year % 100 gives a two-digit year, tm_mon is zero-based so it gets + 1, and the group is
  // shown one-based.
  std::snprintf(b, sizeof b, "Group%d-%02d-%02d-%02d-%02d-%02d-%02d", group + 1, t.tm_year % 100, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return b + MeterFileTag(meter) + ".csv";
}

std::string OfflineCsvLine(double days, double volts, double amps) {
  // Only hours, minutes and seconds of the split are printed; the milliseconds are dropped.
  const ClockFields f = SplitDays(days);
  char b[32];
  std::snprintf(b, sizeof b, "%02u:%02u:%02u,", f.hours, f.minutes, f.seconds);
  return b + FormatFixed(volts, 3) + "," + FormatFixed(amps, 3) + "\r\n";
}

OfflineExportResult ExportOfflineGroup(const OfflineExportRequest& rq) {
  OfflineExportResult out;
  if (!rq.page) {
    out.result = MakeFileResult(FileStatus::NoCurve);
    return out;
  }
  const std::size_t n = rq.page->Count();
  out.points = n;
  // A negative record total, or fewer records than points, is reported as EmptyPage with the
  // too-many-points flag and a log line, before any file is opened.
  if (rq.recordTotal < 0 || std::size_t(rq.recordTotal) < n) {
    out.tooManyPoints = true;
    out.logLines.push_back(kLogOfflineTooManyPoints);
    out.result = MakeFileResult(FileStatus::EmptyPage);
    return out;
  }
  if (n == 0) {
    out.result = MakeFileResult(FileStatus::EmptyPage);
    return out;
  }
  out.path = rq.target.empty() ? rq.folder / OfflineCsvName(rq.group, rq.localTime, rq.meter) : rq.target;
  // A bare file name has an empty parent path, so the current directory "." is checked instead.
  if (auto made = EnsureFolder(out.path.parent_path().empty() ? "." : out.path.parent_path()); !made) {
    out.result = MakeFileResult(FileStatus::CannotCreate, made.error().code, made.error().path);
    return out;
  }
  AtomicFile file(out.path);
  auto fail = [&](const FileError& e) {
    out.result = MakeFileResult(FileStatus::WriteFailed, e.code, out.path);
    return out;
  };
  if (auto opened = file.Open(); !opened) {
    out.result = MakeFileResult(FileStatus::CannotCreate, opened.error().code, out.path);
    return out;
  }
  // The banner starts the text buffer, so it goes out with the first block.
  std::string text = kOfflineCsvBanner;
  double capacity = 0, energy = 0, voltageSum = 0;
  std::vector<double> t(kBlockPoints), v(kBlockPoints), i(kBlockPoints);
  for (std::size_t at = 0; at < n; at += kBlockPoints) {
    const std::size_t k = std::min(kBlockPoints, n - at);
    rq.page->ReadTime(at, k, t.data());
    rq.page->ReadSeries(Series::Voltage, at, k, v.data());
    rq.page->ReadSeries(Series::Current, at, k, i.data());
    for (std::size_t j = 0; j < k; ++j) {
      text += OfflineCsvLine(t[j], v[j], i[j]);
      // interval is in tenths of a second, so I·interval/36 equals I(A)·t(s)/3.6 in mAh; 1 A over
      // interval 10 (1 s) adds 10/36 ≈ 0.278 mAh.
      capacity += i[j] * rq.interval / 36.0;
      energy += v[j] * i[j] * rq.interval / 36.0;
      voltageSum += v[j];
    }
    if (auto written = file.Write(text.data(), text.size()); !written) return fail(written.error());
    text.clear();
  }
  if (auto committed = file.Commit(rq.fileOptions.durable); !committed) return fail(committed.error());
  char average[32];
  // n is at least 1 here, so the division is defined; the average is rounded to mV and zero-padded
  // to three digits, e.g. 3.7 V gives 3700.
  std::snprintf(average, sizeof average, "%03d", int(std::lround(voltageSum / double(n) * 1000.0)));
  out.logLines = {Text(VOLTARC_TEXT("Offline", "%1mAh/%2mWh/均压%3"))
                      .Arg(FormatFixed(capacity, 1))
                      .Arg(FormatFixed(energy, 1))
                      .Arg(average),
                  kLogSavedAt, Text::Verbatim(Utf8FromPath(out.path))};
  out.result = MakeFileResult(FileStatus::Ok);
  return out;
}

}  // namespace voltarc
