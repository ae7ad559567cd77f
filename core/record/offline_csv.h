// The CSV export of an offline page (a group read from the meter): a banner line, then one
// "hh:mm:ss,V,A" line per point, no header and no milliseconds, written atomically.
#pragma once
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "core/record/recording_file.h"
#include "core/record/series_store.h"

namespace voltarc {

inline constexpr const char* kOfflineCsvBanner = "--------VOLTHOUND--------\r\n";
inline constexpr TextSource kLogOfflineTooManyPoints = VOLTARC_TEXT("Offline", "文件读取出错,请重新读取");
inline constexpr TextSource kLogSavedAt = VOLTARC_TEXT("RecordingFiles", "文件已保存在下面位置");

// "Group%d-%y-%m-%d-%H-%M-%S.csv" with group + 1, e.g. Group3-24-05-01-13-45-07.csv for group 2;
// with a meter's name, its tag before the extension (Group3-24-05-01-13-45-07_SN42.csv), so
// exports from several meters into one folder say whose they are.
std::string OfflineCsvName(int group, const std::tm& localTime, const std::string& meter = {});
// One point's line with CR LF: "%02d:%02d:%02d,%0.3f,%0.3f", hours wrapping at 60.
std::string OfflineCsvLine(double days, double volts, double amps);

struct OfflineExportRequest {
  const SeriesStore* page = nullptr;  // the offline page's series; null: no curve
  std::filesystem::path folder;       // STRING/Path; created when missing
  std::filesystem::path target;       // a file chosen by name instead (CLI); empty: folder + OfflineCsvName
  int group = 0;                      // header of the last readout
  int recordTotal = 0;
  int interval = 0;                   // 0.1 s
  std::tm localTime{};
  std::string meter;                  // the bound meter's name for the file name; empty: none
  ExportFileOptions fileOptions;
};

struct OfflineExportResult {
  FileResult result;                  // Ok carries kMsgSaved
  std::filesystem::path path;
  std::size_t points = 0;
  bool tooManyPoints = false;         // more points than the group holds: nothing written
  std::vector<Text> logLines;         // for LogMessage without time stamp
};

// Writes the offline CSV of `page`. Summary: "%0.1fmAh/%0.1fmWh/均压%03d" with capacity,
// energy and the average voltage in mV, then the saved-at line and the path.
OfflineExportResult ExportOfflineGroup(const OfflineExportRequest& request);

}  // namespace voltarc
