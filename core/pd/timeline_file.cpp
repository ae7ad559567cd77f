/*
 * Locates, writes and parses the timeline file kept beside a recording. TimelineFileText puts the
 * events and contracts into one JSON object. ParseTimelineFile checks the format and version
 * before reading anything else, and fails the whole file on the first damaged event or contract.
 * WriteTimelineFile and ReadTimelineFile both derive the path from the recording, writing
 * atomically and reading with a size cap. A read never fails the caller: a missing file gives
 * nothing, and a damaged one gives a warning.
 */
#include "core/pd/timeline_file.h"

#include <cerrno>
#include <cmath>

#include "core/base/read_file.h"
#include "core/text/catalogue.h"

namespace voltarc::pd {

std::filesystem::path TimelineFilePath(const std::filesystem::path& recording) {
  std::filesystem::path p = recording;
  // replace_extension with no argument drops only the last extension, so "a.b.osc" becomes
  // "a.b.timeline.json".
  p.replace_extension();
  p += kTimelineFileSuffix;
  return p;
}

std::string TimelineFileText(const TimelineFile& f) {
  Json events = Json::MakeArray();
  for (const TimelineEvent& e : f.events)
    events.Push(Json::MakeObject()
                    .Set("t", e.seconds)
                    .Set("kind", TimelineKindId(e.kind))
                    .Set("label", e.label)
                    .Set("summary", Render(e.summary, TextLanguage::English))
                    .Set("row", e.row));
  const Json contracts = ContractsJson(f.contracts);
  Json doc = Json::MakeObject()
                 .Set("format", kTimelineFormat)
                 .Set("version", kTimelineFileVersion)
                 .Set("capture_offset_s", f.captureOffsetSeconds)
                 .Set("data_file", f.dataFile)
                 .Set("events", std::move(events));
  // The top-level members of ContractsJson are copied into this document rather than nested under
  // a key, so the parser finds "contracts" at the top level.
  for (const auto& [key, value] : contracts.object()) doc.Set(key, value);
  return doc.Dump() + "\n";
}

Result<TimelineFile, ParseError> ParseTimelineFile(const std::string& text) {
  const auto doc = Json::Parse(text);
  if (!doc || !doc->isObject()) return ParseError{"not JSON"};
  const Json* format = doc->Find("format");
  const Json* version = doc->Find("version");
  if (!format || !format->isString() || format->string() != kTimelineFormat) return ParseError{"not a timeline file"};
  // The version is compared as a number: 1.0 passes, while 2 or the string "1" does not.
  if (!version || !version->isNumber() || version->number() != kTimelineFileVersion)
    return ParseError{"unknown version"};
  TimelineFile f;
  const Json* offset = doc->Find("capture_offset_s");
  const Json* data = doc->Find("data_file");
  const Json* events = doc->Find("events");
  const Json* contracts = doc->Find("contracts");
  if (!offset || !offset->isNumber() || !std::isfinite(offset->number()) || !data || !data->isString() || !events ||
      !events->isArray() || !contracts || !contracts->isArray())
    return ParseError{"a field is missing or of the wrong kind"};
  f.captureOffsetSeconds = offset->number();
  f.dataFile = data->string();
  for (const Json& e : events->array()) {
    const Json* t = e.Find("t");
    const Json* kind = e.Find("kind");
    const Json* label = e.Find("label");
    const Json* summary = e.Find("summary");
    const Json* row = e.Find("row");
    std::optional<TimelineKind> k;
    if (kind && kind->isString()) k = ParseTimelineKind(kind->string());
    // The row must be checked as non-negative before it is converted to size_t. A fractional row
    // is truncated.
    if (!t || !t->isNumber() || !k || !label || !label->isString() || !summary || !summary->isString() || !row ||
        !row->isNumber() || row->number() < 0)
      return ParseError{"a damaged event"};
    f.events.push_back({t->number(), *k, label->string(), Text::Verbatim(summary->string()), std::size_t(row->number())});
  }
  for (const Json& c : contracts->array()) {
    auto contract = ContractFromJson(c);
    if (!contract) return ParseError{"a damaged contract"};
    f.contracts.push_back(std::move(*contract));
  }
  return f;
}

Status<FileError> WriteTimelineFile(const std::filesystem::path& recording, const TimelineFile& file) {
  const std::string text = TimelineFileText(file);
  return WriteFileAtomically(TimelineFilePath(recording),
                             std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

TimelineFileRead ReadTimelineFile(const std::filesystem::path& recording) {
  TimelineFileRead out;
  const std::filesystem::path path = TimelineFilePath(recording);
  std::error_code ec;
  // If the file is missing, or exists() fails and sets ec, both members stay empty and the import
  // carries on without a warning.
  if (!std::filesystem::exists(path, ec)) return out;
  const FileBytes bytes = ReadWholeFile(path, kMaxTimelineFileBytes);
  if (!bytes.opened || bytes.error != 0) {
    out.warning = Text(kMsgTimelineDamaged).Arg(bytes.problem.Message());
    return out;
  }
  auto parsed = ParseTimelineFile(std::string(bytes.bytes.begin(), bytes.bytes.end()));
  if (parsed)
    out.file = std::move(parsed).value();
  else
    out.warning = Text(kMsgTimelineDamaged).Arg(ParseError{parsed.error().what, path.string()}.Message());
  return out;
}

}  // namespace voltarc::pd
