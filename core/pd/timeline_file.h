// The timeline file: what links a saved recording to its PD capture, kept beside the
// recording under the same base name ("run.osc" -> "run.timeline.json"), so the .osc and
// .data formats stay as other readers know them.
//
//   {"format": "voltarc-timeline", "version": 1,
//    "capture_offset_s": 0.532,       // add to a .data row's seconds: seconds on the recording
//    "data_file": "run.data",          // the capture saved with it, from this file's folder, or ""
//    "events": [{"t": 0.54, "kind": "ps-rdy", "label": "PS_RDY", "summary": "...", "row": 3}, ...],
//    "tolerance": {...}, "contracts": [{...}, ...]}   // as ContractsJson writes them
//
// The events are there for a recording whose capture was not saved; with the capture at
// hand, BuildTimeline from it and the offset gives the same events.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/base/errors.h"
#include "core/base/atomic_file.h"
#include "core/pd/contracts.h"
#include "core/pd/timeline.h"
#include "core/text/text.h"

namespace voltarc::pd {

inline constexpr const char* kTimelineFileSuffix = ".timeline.json";
inline constexpr const char* kTimelineFormat = "voltarc-timeline";
inline constexpr int kTimelineFileVersion = 1;
// A timeline file is small; anything larger is not one of ours.
inline constexpr std::uintmax_t kMaxTimelineFileBytes = 64u << 20;

// %1: the file and what is wrong with it.
inline constexpr TextSource kMsgTimelineDamaged = VOLTARC_TEXT("Timeline", "时间线文件已损坏,已忽略:%1");
inline constexpr TextSource kMsgTimelineWriteFailed = VOLTARC_TEXT("Timeline", "时间线文件写入失败:%1");

struct TimelineFile {
  double captureOffsetSeconds = 0;
  std::string dataFile;
  std::vector<TimelineEvent> events;  // summaries in English, as written
  std::vector<Contract> contracts;
};

// "dir/run.osc" -> "dir/run.timeline.json".
std::filesystem::path TimelineFilePath(const std::filesystem::path& recording);

std::string TimelineFileText(const TimelineFile& file);
// The file, or what is wrong when `text` is not a timeline file.
Result<TimelineFile, ParseError> ParseTimelineFile(const std::string& text);

// Writes the timeline file of `recording` atomically (a failed write leaves an older one).
Status<FileError> WriteTimelineFile(const std::filesystem::path& recording, const TimelineFile& file);

// What an import finds beside a recording: no file (nothing, no warning: the import goes on
// as before), a good one, or a damaged one (nothing, and the warning to show; the import
// still succeeds).
struct TimelineFileRead {
  std::optional<TimelineFile> file;
  Text warning;
};
TimelineFileRead ReadTimelineFile(const std::filesystem::path& recording);

}  // namespace voltarc::pd
