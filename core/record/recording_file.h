// Recording files: the binary .osc page file (save and load) and the CSV export.
//
// Point values are the curve series' own values (see recording_point.h): time in days since
// the first point, voltage V, current A, power in units of 10 W (V x I / 10), capacity Ah,
// energy Wh, temperature in units of 10 degC. The .osc file holds exactly these doubles;
// the CSV shows power and temperature multiplied by 10.
//
// Nothing here throws or talks to the UI: every operation returns a FileResult whose message
// is the text the user is shown.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/base/file_report.h"
#include "core/record/recording_point.h"

namespace voltarc {

// User-facing texts of the export and import.
inline constexpr TextSource kMsgCurveNotCreated = VOLTARC_TEXT("RecordingFiles", "曲线未创建");
inline constexpr TextSource kMsgCannotCreateFile =
    VOLTARC_TEXT("RecordingFiles", "保存路径为空!请检查[设置]对话框中的文件保存路径是否设置了");
// A file or folder the system refused to create: the reason and the path follow, as for a
// failed write (the text above is for a save folder left empty, where there is no reason).
inline constexpr TextSource kMsgCannotCreateFormat = VOLTARC_TEXT("RecordingFiles", "无法创建文件的原因是:%1");
inline constexpr TextSource kMsgWriteFailedFormat = VOLTARC_TEXT("RecordingFiles", "写入失败的原因是:%1");  // then the reason text
inline constexpr TextSource kMsgSaved = VOLTARC_TEXT("RecordingFiles", "保存成功");
inline constexpr TextSource kMsgImportWhileRecording = VOLTARC_TEXT("RecordingFiles", "正在执行在线曲线录制,不能同时运行!");
inline constexpr TextSource kMsgCannotOpenFile = VOLTARC_TEXT("RecordingFiles", "打开文件出错!");
inline constexpr TextSource kMsgNoPageLeft = VOLTARC_TEXT("RecordingFiles", "创建曲线失败,超过了最大值,请推出软件再重新开始!");
inline constexpr TextSource kMsgReadFailedFormat = VOLTARC_TEXT("RecordingFiles", "读取数据失败的原因是:%1");
inline constexpr TextSource kMsgImported = VOLTARC_TEXT("RecordingFiles", "导入完成");
// Our own warning when a file ends inside a record; %1 is the number of bytes ignored.
inline constexpr TextSource kMsgTrailingBytesFormat =
    VOLTARC_TEXT("RecordingFiles", "文件末尾有%1字节不足一条记录,已忽略 (incomplete record at the end of the file ignored)");
// Our own texts for files that are not recordings (or stop being one part-way).
inline constexpr TextSource kMsgNotARecording = VOLTARC_TEXT("RecordingFiles", "不是曲线记录文件 (not a recording file)");
inline constexpr TextSource kMsgNotARegularFile = VOLTARC_TEXT("RecordingFiles", "不是普通文件 (not a regular file)");
// %1: number of the first implausible record (counted from 0).
inline constexpr TextSource kMsgImplausibleRecordFormat =
    VOLTARC_TEXT("RecordingFiles", "第%1条记录不合理,导入到此为止 (record %1 is not a plausible point; the import ends there)");
// Reading a journal that skips damaged records: %1 is their number.
inline constexpr TextSource kMsgDamagedRecordsSkippedFormat = VOLTARC_TEXT("RecordingFiles", "跳过%1条损坏的记录 (damaged records skipped)");
// The log box's lines about an imported file: its name and its size in KB ("%0.3f").
inline constexpr TextSource kFileNameAndSize = VOLTARC_TEXT("RecordingFiles", "文件名:%1\n大  小:%2 KB");
// Two names for one file (a command's input and output, or two outputs).
inline constexpr TextSource kMsgSameFile = VOLTARC_TEXT("RecordingFiles", "两个文件名指向同一个文件 (both names lead to the same file)");

// A recording's time runs from 0 and never backwards, and no recording runs longer than
// the longest end time the panel accepts (200 h) plus the last refresh before the check.
inline constexpr double kMaxPlausibleRecordingHours = 201;

inline constexpr std::size_t kOscHeaderBytes = 64;
inline constexpr std::size_t kOscRecordBytes = 64;

enum class FileStatus {
    Ok,
    Truncated,             // loaded every whole (plausible) record; the rest of the file was ignored
    NoCurve,               // export: the active page has no curve
    EmptyPage,             // export: nothing to write, no message
    CannotCreate,          // a file or the folder could not be created
    WriteFailed,           // errorCode holds the cause; the earlier file is untouched
    ImportWhileRecording,
    CannotOpen,            // errorCode holds the cause when there is one
    ReadFailed,            // errorCode holds the cause
    NoPageLeft,            // for the caller that creates the page
    NotARecording,         // the first record is no recorded point
};

// A truncated file still loaded every whole record.
constexpr bool IsSuccess(FileStatus status) { return status == FileStatus::Ok || status == FileStatus::Truncated; }

// The message is empty for EmptyPage.
using FileResult = FileReport<FileStatus>;

// Message text of a status: the two "%d" texts get the reason text after the number, and
// the file on a line of its own when `path` is given.
FileResult MakeFileResult(FileStatus status, int errorCode = 0, const std::filesystem::path& path = {});

// Refusal of an export whose two files `a` and `b` are one (CannotCreate, both named).
FileResult SameFileResult(const std::filesystem::path& a, const std::filesystem::path& b);

using ProgressFn = std::function<void(std::size_t done, std::size_t total)>;

// A consumer of a page's point stream. Each file is written to a temporary file beside the
// target and renamed into place by Finish, so a failed or abandoned export leaves an earlier
// file of the same name intact. Destroying an exporter before Finish discards its temporary.
class PointExporter {
public:
    virtual ~PointExporter() = default;
    virtual FileResult Begin() = 0;
    virtual FileResult Append(std::span<const RecordingPoint> points) = 0;
    virtual FileResult Finish() = 0;
};

struct ExportFileOptions {
    bool durable = true;   // fsync the temporary before the rename
};

// .osc: 64 zero bytes, then one 64-byte record per point (temperature written twice).
std::unique_ptr<PointExporter> MakeOscExporter(std::filesystem::path target, ExportFileOptions = {});

// CSV: banner, header, one line per point; UTF-8, CR LF. Sums voltage and current as it goes.
class CsvExporter final : public PointExporter {
public:
    explicit CsvExporter(std::filesystem::path target, ExportFileOptions = {});
    ~CsvExporter() override;
    FileResult Begin() override;
    FileResult Append(std::span<const RecordingPoint> points) override;
    FileResult Finish() override;
    double VoltageSum() const { return voltageSum_; }
    double CurrentSum() const { return currentSum_; }
    std::size_t Points() const { return points_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    double voltageSum_ = 0, currentSum_ = 0;
    std::size_t points_ = 0;
};

// One .osc record (64 bytes, temperature written twice) and back.
void EncodeOscRecord(unsigned char* out, const RecordingPoint& p);
RecordingPoint DecodeOscRecord(const unsigned char* in);

inline constexpr const char* kCsvBanner = "--------VOLTHOUND--------\r\n";
inline constexpr const char* kCsvHeader =
    "time,voltage(V),current(A),power(W),capacity(Ah),energy(Wh),temperature(℃)\r\n";

// Appends the CSV line of one point (with CR LF) to out; returns the end. out needs
// kMaxCsvLineChars bytes.
inline constexpr std::size_t kMaxCsvLineChars = 16 + 6 * 321 + 2;
char* WriteCsvLine(char* out, const RecordingPoint& p);

// "<stem><page>_<yy-mm-dd  HH-MM>" (no extension), e.g. "Graph1_24-05-01  13-45".
// stem is string 103 in the UI language: "曲线图", "曲線圖" or "Graph" (UTF-8).
std::string ExportFileStem(const std::string& stem, int pageNumber, const std::tm& localTime);

// UTF-8 strings and paths, the same on every platform.
std::filesystem::path PathFromUtf8(const std::string& utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

struct ExportRequest {
    const PointSource* source = nullptr;  // null: the active page has no curve
    std::filesystem::path folder;         // STRING/Path; created (all levels) when missing
    std::string stem;                     // string 103, UTF-8
    int pageNumber = 0;                   // active tab id - 1
    std::tm localTime{};                  // taken once by the caller when the export starts
    int samplesPerSecond = 1;             // of the recorder's rateIndex, for the summary
    double capacityMah = 0;               // recorder totals, for the summary
    double energyMwh = 0;
    ProgressFn progress;                  // (points done, total), about once per block
    ExportFileOptions fileOptions;
    std::string meter;                    // with several meters about: the one recorded, after the time
};

struct ExportResult {
    FileResult result;                    // Ok carries kMsgSaved
    std::filesystem::path oscPath, csvPath;
    std::size_t points = 0;
    std::vector<Text> logLines;           // summary, for LogMessage without time stamp
};

// Writes <folder>/<stem>.osc and .csv from one pass over the source, reading it in blocks.
ExportResult ExportPage(const ExportRequest& request);

struct ValueRange {
    double lower = 0, upper = 0;
};

// Readout strip (slots 0..9) and axis ranges of an imported page.
struct ImportReadouts {
    std::array<Text, 10> texts;
    ValueRange voltageAxis, currentAxis;   // set only when there are points
    bool hasRanges = false;
};

ImportReadouts MakeImportReadouts(std::span<const RecordingPoint> points, double elapsedMs);

struct ImportOptions {
    bool recorderIdle = true;             // false: refuse (a recording is running)
    // A journal left by a crash: a damaged record (see ImportOsc) is skipped and counted and
    // the reading goes on with the next plausible one, instead of ending there.
    bool skipDamaged = false;
    ProgressFn progress;
    std::function<std::chrono::steady_clock::time_point()> now;  // stopwatch; steady_clock when empty
};

// Consecutive records of a file, by number counted from 0.
struct RecordRun {
    std::uintmax_t first = 0, count = 0;
    friend bool operator==(const RecordRun&, const RecordRun&) = default;
};
// "100, 4033-4096" (at most `shown` runs, then "and N more").
std::string DescribeRecordRuns(std::span<const RecordRun> runs, std::size_t shown = 8);

struct ImportedPage {
    FileResult result;                    // Ok carries kMsgImported; Truncated says what was ignored
    std::vector<RecordingPoint> points;
    std::uintmax_t fileBytes = 0;
    std::uintmax_t ignoredBytes = 0;      // tail shorter than a record, or from an implausible record on
    std::optional<std::uintmax_t> stoppedAtRecord;  // the first implausible record, when one ended the import
    std::uintmax_t skippedRecords = 0;    // skipDamaged: the damaged records left out
    std::vector<RecordRun> skippedRuns;   // where they were
    Text logText;                         // "文件名:<path>\n大  小:%0.3f KB"
    double elapsedMs = 0;
    ImportReadouts readouts;
};

// Reads a .osc file: floor((length - 64) / 64) records, header ignored, temperature from
// offset 56. Regular files only. A first record that is no recorded point (non-finite, time
// not 0) refuses the file; a later implausible record (non-finite, time going backwards or
// beyond kMaxPlausibleRecordingHours) ends the import there with a warning.
// With skipDamaged (a journal, written only by our recorder, whose time always moves on) a
// record is damaged when it is all zero bytes, not finite, outside the time range, not later
// than the last record kept, or later than the record after it while that one follows the
// last record kept (one bad time stamp must not make the rest of the file look old).
ImportedPage ImportOsc(const std::filesystem::path& path, const ImportOptions& options = {});

// The readout strip as two text lines (upper and lower slots, columns separated by tabs).
Text FormatReadoutStrip(const ImportReadouts& readouts);

// Asked between blocks of a long operation: true ends it with nothing written.
using StopFn = std::function<bool()>;

// Streams a .osc file into a CSV identical to the one the export writes for the same points.
// The two paths must be two files (else SameFileResult). A stop leaves no file and no
// temporary behind: the result is WriteFailed with EINTR.
FileResult ConvertOscToCsv(const std::filesystem::path& inPath, const std::filesystem::path& outPath,
                           const ProgressFn& progress = {}, ExportFileOptions options = {},
                           const StopFn& stop = {});

}  // namespace voltarc
