// .data capture files: the capture store written out, one 64-byte PdCaptureRecord after
// another, no header. Writing goes through a temporary file renamed over the target, so a
// failed export never clobbers an earlier file.
#pragma once
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "core/base/file_report.h"
#include "core/pd/pd_record.h"

namespace voltarc::pd {

// User-facing texts.
inline constexpr TextSource kMsgExportCannotCreate =
    VOLTARC_TEXT("PdAnalyserWindow", "保存路径为空!请检查[设置]对话框中的文件保存路径是否设置了");
inline constexpr TextSource kMsgWriteFailedFormat = VOLTARC_TEXT("PdFiles", "写入失败的原因是:%1");
inline constexpr TextSource kMsgSavedAt = VOLTARC_TEXT("PdAnalyserWindow", "文件已保存在下面位置");
inline constexpr TextSource kMsgNoFile = VOLTARC_TEXT("PdAnalyserWindow", "没有文件!");
inline constexpr TextSource kMsgInvalidFile = VOLTARC_TEXT("PdAnalyserWindow", "无效文件!");
inline constexpr TextSource kMsgReadFailedFormat = VOLTARC_TEXT("PdFiles", "读取数据失败的原因是:%1");
// Our own warning when a file ends inside a record; %1 is the number of bytes ignored.
inline constexpr TextSource kMsgTrailingBytes =
    VOLTARC_TEXT("PdFiles", "文件末尾有%1字节不足一条记录,已忽略 (incomplete record at the end of the file ignored)");
// The log box's lines about an imported file: its name and its size in KB ("%0.3f").
inline constexpr TextSource kFileNameAndSize = VOLTARC_TEXT("PdFiles", "文件名:%1\n大  小:%2 KB");
inline constexpr const char* kDataFileExtension = "data";

// Any whole number of records from one is a capture; a shorter file holds none.
inline constexpr std::uintmax_t kMinDataFileBytes = kRecordBytes;
// A million records (the analyser lists a million rows at a few bytes a row): a larger
// file is refused before it is read.
inline constexpr std::uintmax_t kMaxDataFileBytes = std::uintmax_t{kRecordBytes} << 20;

enum class DataFileStatus { Ok, CannotCreate, WriteFailed, CannotOpen, TooShort, ReadFailed };

constexpr bool IsSuccess(DataFileStatus status) { return status == DataFileStatus::Ok; }

// The message is empty when Ok; errorCode is the errno of a failed read or write.
using DataFileResult = FileReport<DataFileStatus>;

// "PD-%y-%m-%d-%H-%M-%S.data"
std::string DataFileName(const std::tm& localTime);

struct ExportedData {
  DataFileResult result;
  std::filesystem::path path;
  std::vector<Text> logLines;         // "文件已保存在下面位置", the full name
};

// Writes every record to <folder>/PD-....data (the folder is created when missing).
ExportedData ExportData(const std::filesystem::path& folder, const std::tm& localTime,
                        std::span<const PdCaptureRecord> records, bool durable = true);
// Writes `records` to `path`.
DataFileResult WriteDataFile(const std::filesystem::path& path, std::span<const PdCaptureRecord> records,
                             bool durable = true);

struct ImportedData {
  DataFileResult result;
  std::vector<PdCaptureRecord> records;  // every whole record of the file
  std::uintmax_t fileBytes = 0;
  std::uintmax_t ignoredBytes = 0;       // a tail shorter than a record
  Text logText;                          // "文件名:<name>\n大  小:%0.3f KB"
  Text tailMessage;                      // one line when a tail was ignored
};

// Regular files only, at most kMaxDataFileBytes; a special file, a larger file or one that
// does not fit in memory is a ReadFailed with the reason after the code.
ImportedData ImportData(const std::filesystem::path& path);
// The ReadFailed result of an import that found no memory for the records.
DataFileResult OutOfMemoryResult();
// The records of a file's contents (every whole record, any count).
ImportedData ParseDataBytes(std::span<const std::uint8_t> bytes);

}  // namespace voltarc::pd
