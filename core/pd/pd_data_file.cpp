/*
 * Writes and reads the analyser's .data capture files. ExportData checks and creates the target
 * folder, names the file from the local time and hands the records to WriteDataFile, which goes
 * through AtomicFile's Open, Write and Commit in that order. ImportData reads the whole file under
 * a size cap, refuses one shorter than a record, and lets ParseDataBytes cut the bytes into
 * records, keeping any short tail as a warning. Every failure passes through Fail, which pairs the
 * status with its user message and errno.
 */
#include "core/pd/pd_data_file.h"
#include "core/base/number_format.h"

#include <cerrno>
#include <cstdio>
#include <new>

#include "core/base/atomic_file.h"
#include "core/base/read_file.h"
#include "core/pd/pd_text.h"

namespace voltarc::pd {
namespace {

// Builds a failed result: the status picks the message, and only WriteFailed and ReadFailed put
// the errno into the text; Ok leaves the message empty.
DataFileResult Fail(DataFileStatus s, int code = 0) {
  DataFileResult r;
  r.status = s;
  r.errorCode = code;
  switch (s) {
    case DataFileStatus::CannotCreate: r.message = kMsgExportCannotCreate; break;
    case DataFileStatus::WriteFailed: r.message = Text(kMsgWriteFailedFormat).Arg(code); break;
    case DataFileStatus::CannotOpen: r.message = kMsgNoFile; break;
    case DataFileStatus::TooShort: r.message = kMsgInvalidFile; break;
    case DataFileStatus::ReadFailed: r.message = Text(kMsgReadFailedFormat).Arg(code); break;
    case DataFileStatus::Ok: break;
  }
  return r;
}

}  // namespace

// tm_year counts from 1900, so % 100 keeps the last two digits; tm_mon is 0-based, so January (0)
// becomes "01".
std::string DataFileName(const std::tm& t) {
  return "PD-" + Dec(t.tm_year % 100, 2) + "-" + Dec(t.tm_mon + 1, 2) + "-" + Dec(t.tm_mday, 2) + "-" + Dec(t.tm_hour, 2) +
         "-" + Dec(t.tm_min, 2) + "-" + Dec(t.tm_sec, 2) + ".data";
}

DataFileResult WriteDataFile(const std::filesystem::path& path, std::span<const PdCaptureRecord> records, bool durable) {
  AtomicFile file(path);
  // A failure to open the temporary file is reported as CannotCreate, not WriteFailed, so the user
  // sees the folder hint rather than a write error.
  if (auto opened = file.Open(); !opened) return Fail(DataFileStatus::CannotCreate, opened.error().code);
  // PdCaptureRecord is exactly its 64 bytes, so the store is written as one block.
  if (!records.empty())
    if (auto written = file.Write(records.data(), records.size() * sizeof(PdCaptureRecord)); !written)
      return Fail(DataFileStatus::WriteFailed, written.error().code);
  // A failed commit is also WriteFailed; durable is passed on so the caller chooses whether the
  // commit is flushed.
  if (auto committed = file.Commit(durable); !committed) return Fail(DataFileStatus::WriteFailed, committed.error().code);
  return {};
}

ExportedData ExportData(const std::filesystem::path& folder, const std::tm& localTime,
                        std::span<const PdCaptureRecord> records, bool durable) {
  ExportedData out;
  // An empty folder setting is refused with code 0 before anything touches the disk.
  if (folder.empty()) {
    out.result = Fail(DataFileStatus::CannotCreate);
    return out;
  }
  if (auto made = EnsureFolder(folder); !made) {
    out.result = Fail(DataFileStatus::CannotCreate, made.error().code);
    return out;
  }
  out.path = folder / DataFileName(localTime);
  out.result = WriteDataFile(out.path, records, durable);
  // The saved-at lines are produced only on success, so a failed export logs just the result's
  // message.
  if (out.result.ok()) out.logLines = {kMsgSavedAt, Text::Verbatim(out.path.string())};
  return out;
}

ImportedData ParseDataBytes(std::span<const std::uint8_t> bytes) {
  ImportedData d;
  d.fileBytes = bytes.size();
  // Integer division drops a partial record: 130 bytes with 64-byte records give 2 records and 2
  // ignored bytes.
  const std::size_t count = bytes.size() / kRecordBytes;
  d.records.resize(count);
  for (std::size_t i = 0; i < count; ++i)
    d.records[i] = PdCaptureRecord::FromBytes(bytes.subspan(i * kRecordBytes, kRecordBytes));
  d.ignoredBytes = bytes.size() % kRecordBytes;
  if (d.ignoredBytes)
    d.tailMessage = Text(kMsgTrailingBytes).Arg(static_cast<unsigned long long>(d.ignoredBytes));
  return d;
}

DataFileResult OutOfMemoryResult() {
  // The ReadFailed text gets the ENOMEM reason appended after it, the same "%1 %2" shape as other
  // read failures.
  DataFileResult r = Fail(DataFileStatus::ReadFailed, ENOMEM);
  r.message = Text::Verbatim("%1 %2").Arg(r.message).Arg(FileError{ENOMEM, {}}.Reason());
  return r;
}

ImportedData ImportData(const std::filesystem::path& path) {
  ImportedData d;
  // The cap is handed to the reader, so an oversized file ends as a read error instead of being
  // loaded.
  const FileBytes file = ReadWholeFile(path, kMaxDataFileBytes);
  if (!file.opened) {
    d.result = Fail(DataFileStatus::CannotOpen, file.error);
    return d;
  }
  if (file.error) {
    d.result = Fail(DataFileStatus::ReadFailed, file.error);
    d.result.message = Text::Verbatim("%1 %2").Arg(d.result.message).Arg(file.problem.Reason());
    return d;
  }
  // A file below one record gets TooShort with fileBytes kept, so the size can still be reported;
  // no records are parsed.
  if (file.bytes.size() < kMinDataFileBytes) {
    d.fileBytes = file.bytes.size();
    d.result = Fail(DataFileStatus::TooShort);
    return d;
  }
  // resize in ParseDataBytes may throw bad_alloc; d is then reset so no partly filled record list
  // escapes.
  try {
    d = ParseDataBytes(file.bytes);
  } catch (const std::bad_alloc&) {
    d = {};
    d.result = OutOfMemoryResult();
    return d;
  }
  // The size is shown in KB to three decimals: 2048 bytes give "2.000".
  d.logText = Text(kFileNameAndSize).Arg(path.string()).Arg(FormatFixed(double(file.bytes.size()) / 1024.0, 3));
  return d;
}

}  // namespace voltarc::pd
