// voltarc-cli commands on recording files: writing a recording, convert and import.
#include <iostream>

#include "cli/commands.h"
#include "core/record/recording_file.h"
#include "core/record/series_store.h"

namespace voltarc::cli {
namespace {

constexpr std::size_t kExportChunkPoints = 65536;

// Streams the store through one exporter per requested file.
FileResult ExportTo(const SeriesStore& store, std::vector<std::unique_ptr<PointExporter>>& exporters) {
  for (auto& e : exporters)
    if (auto r = e->Begin(); !r.ok()) return r;
  std::vector<RecordingPoint> chunk(kExportChunkPoints);
  const std::size_t n = store.Count();
  for (std::size_t first = 0; first < n; first += chunk.size()) {
    const std::size_t count = std::min(chunk.size(), n - first);
    store.Read(first, count, chunk.data());
    for (auto& e : exporters)
      if (auto r = e->Append({chunk.data(), count}); !r.ok()) return r;
  }
  for (auto& e : exporters)
    if (auto r = e->Finish(); !r.ok()) return r;
  return MakeFileResult(FileStatus::Ok);
}

}  // namespace

int WriteRecordingFiles(const SeriesStore& store, const std::string& oscPath, const std::string& csvPath,
                        std::ostream& err) {
  std::vector<std::unique_ptr<PointExporter>> exporters;
  if (!oscPath.empty()) exporters.push_back(MakeOscExporter(PathFromUtf8(oscPath)));
  if (!csvPath.empty()) exporters.push_back(std::make_unique<CsvExporter>(PathFromUtf8(csvPath)));
  const FileResult r = ExportTo(store, exporters);
  if (!r.ok()) {
    err << "voltarc-cli record: " << r.message << "\n";
    return 1;
  }
  return 0;
}

int CmdConvert(const std::vector<std::string>& args, std::ostream& err) {
  if (args.size() != 2) {
    err << "voltarc-cli convert: usage: convert IN.osc OUT.csv\n";
    return 2;
  }
  const FileResult r = ConvertOscToCsv(PathFromUtf8(args[0]), PathFromUtf8(args[1]));
  if (!r.ok()) {
    err << "voltarc-cli convert: " << args[0] << ": " << r.message << "\n";
    return 1;
  }
  if (r.status == FileStatus::Truncated) err << "voltarc-cli convert: " << r.message << "\n";
  return 0;
}

int CmdImport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) {
    err << "voltarc-cli import: usage: import IN.osc\n";
    return 2;
  }
  const ImportedPage page = ImportOsc(PathFromUtf8(args[0]));
  if (!page.result.ok()) {
    err << "voltarc-cli import: " << args[0] << ": " << page.result.message << "\n";
    return 1;
  }
  if (page.result.status == FileStatus::Truncated) err << "voltarc-cli import: " << page.result.message << "\n";
  std::string log = page.logText;
  for (std::size_t pos; (pos = log.find("\r\n")) != std::string::npos;) log.replace(pos, 2, "\n");
  out << log << "\n" << FormatReadoutStrip(page.readouts);
  if (!FormatReadoutStrip(page.readouts).empty() && FormatReadoutStrip(page.readouts).back() != '\n') out << "\n";
  return 0;
}

}  // namespace voltarc::cli
