/*
 * Parses a recorded wire trace and plays it back against the requests the program writes.
 * ParseReplayTrace checks the trace line by line (headers, times, report bytes, open strings and
 * device events), and LoadReplayTrace feeds it a file. ReplayScript queues the recorded requests
 * by RequestKey in trace order. Take compares each written request with its key's next recorded
 * one, by the bytes RequestBytes keeps, and returns the entries recorded after it. Its cursors and
 * played marks only move forward.
 */
#include "core/link/replay_trace.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "core/base/errors.h"
#include "core/base/read_file.h"
#include "core/link/frame.h"
#include "core/link/layouts.h"
#include "core/link/reply.h"
#include "core/link/routes.h"
#include "core/link/wire_trace.h"
// Only the bootloader's command types and offsets (constants; no code of that library).

namespace voltarc {
namespace {

// A trace of an hour at 1000 samples per second stays well below this.
constexpr std::uintmax_t kMaxTraceBytes = std::uintmax_t(1) << 30;

// Trims blanks and tabs at both ends and a carriage return at the end, so CRLF traces parse like
// LF ones.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The next blank-separated word of `s`, taken off it.
std::string_view Word(std::string_view& s) {
  s = Trim(s);
  // Only a blank ends a word; npos from find becomes the whole rest through the min.
  const std::size_t end = std::min(s.find(' '), s.size());
  const std::string_view w = s.substr(0, end);
  s.remove_prefix(end);
  s = Trim(s);
  return w;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "HH HH ...": the bytes, or what is wrong.
Result<std::vector<std::uint8_t>, ParseError> ParseHex(std::string_view s) {
  std::vector<std::uint8_t> out;
  // Each word must be exactly two hex digits of either case: "55 aa" gives 0x55, 0xAA, while "5"
  // or "055" fails.
  while (!(s = Trim(s)).empty()) {
    const std::string_view w = Word(s);
    if (w.size() != 2 || HexDigit(w[0]) < 0 || HexDigit(w[1]) < 0)
      return ParseError{"'" + std::string(w) + "' is not a byte in hex"};
    out.push_back(std::uint8_t(HexDigit(w[0]) << 4 | HexDigit(w[1])));
  }
  if (out.empty()) return ParseError{"the report has no bytes"};
  return out;
}

// A double-quoted text as QuoteTraceText writes it, taken off the front of `s`.
Result<std::string, ParseError> ParseQuoted(std::string_view& s) {
  s = Trim(s);
  std::string out;
  if (s.empty() || s.front() != '"') return ParseError{"a text in double quotes was expected"};
  std::size_t i = 1;
  // A backslash makes the next character literal, so an escaped quote does not end the text; \xHH
  // gives the byte of its two digits.
  for (; i < s.size() && s[i] != '"'; ++i) {
    if (s[i] != '\\') {
      out.push_back(s[i]);
      continue;
    }
    if (++i >= s.size()) break;
    if (s[i] == 'x') {
      if (i + 2 >= s.size() || HexDigit(s[i + 1]) < 0 || HexDigit(s[i + 2]) < 0)
        return ParseError{"bad \\x escape in a quoted text"};
      out.push_back(char(HexDigit(s[i + 1]) << 4 | HexDigit(s[i + 2])));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  if (i >= s.size()) return ParseError{"a quoted text does not end"};
  s.remove_prefix(i + 1);
  return out;
}

// Carries the trace being built and the 1-based number of the line being read, which every error
// cites; sawHeader keeps the first header's values.
struct Parser {
  ReplayTrace trace;
  int line = 0;
  bool sawHeader = false;

  TraceError Error(std::string reason) const { return TraceError{trace.file, line, std::move(reason)}; }

  std::optional<TraceError> Header(std::string_view text) {
    std::string_view rest = text.substr(1);
    // After #, a first word other than the trace magic makes the line a comment, which is skipped.
    if (Word(rest) != kWireTraceMagic) return std::nullopt;  // a comment
    // Headers count only before the first entry; repeats there keep the first one's format and
    // program.
    if (!trace.entries.empty())
      return Error("a second recording starts here (the trace was appended to); replay one recording at a time");
    const std::string_view version = Word(rest);
    int format = 0;
    const auto r = std::from_chars(version.data(), version.data() + version.size(), format);
    // from_chars must take the whole word, so "2x" and an empty word fail just as 0 does.
    if (r.ec != std::errc() || r.ptr != version.data() + version.size() || format < 1)
      return Error("bad format number '" + std::string(version) + "' in the header");
    if (format > kWireTraceFormat)
      return Error("trace format " + std::to_string(format) + " is newer than this program reads (" +
                   std::to_string(kWireTraceFormat) + ")");
    if (!sawHeader) {
      trace.format = format;
      trace.program = std::string(rest);
    }
    sawHeader = true;
    return std::nullopt;
  }

  std::optional<TraceError> Entry(std::string_view text) {
    TraceEntry e;
    e.line = line;
    const std::string_view stamp = Word(text);
    const auto r = std::from_chars(stamp.data(), stamp.data() + stamp.size(), e.ms);
    // Times are whole non-negative milliseconds that may repeat but never decrease.
    if (stamp.empty() || r.ec != std::errc() || r.ptr != stamp.data() + stamp.size() || e.ms < 0)
      return Error("a line starts with its time in milliseconds, not '" + std::string(stamp) + "'");
    if (!trace.entries.empty() && e.ms < trace.entries.back().ms)
      return Error("the time goes back from " + std::to_string(trace.entries.back().ms) + " to " +
                   std::to_string(e.ms) + " ms");
    const std::string_view what = Word(text);
    if (what == ">" || what == "<") {
      const bool out = what == ">";
      bool flagged = false;
      // A '!' before the first byte flags the report: "> !55 01" is a refused send of 55 01, and a
      // flagged receive is ReceivedEmpty.
      if (text.size() >= 1 && text.front() == '!') {
        flagged = true;
        text.remove_prefix(1);
      }
      auto bytes = ParseHex(text);
      if (!bytes) return Error(bytes.error().what);
      e.bytes = std::move(bytes).value();
      // Shorter reports are kept as given; more than 64 bytes sent or 65 received fails.
      const std::size_t max = out ? proto::kOutReportSize : proto::kInReportSize;
      if (e.bytes.size() > max)
        return Error(std::string(out ? "a sent" : "a received") + " report has " + std::to_string(e.bytes.size()) +
                     " bytes, more than " + std::to_string(max));
      e.kind = out ? (flagged ? TraceEntryKind::Refused : TraceEntryKind::Sent)
                   : (flagged ? TraceEntryKind::ReceivedEmpty : TraceEntryKind::Received);
    } else if (what == "open") {
      e.kind = TraceEntryKind::Opened;
      auto manufacturer = ParseQuoted(text);
      if (!manufacturer) return Error(manufacturer.error().what);
      auto product = ParseQuoted(text);
      if (!product) return Error(product.error().what);
      e.manufacturer = std::move(manufacturer).value();
      e.product = std::move(product).value();
      if (!Trim(text).empty()) return Error("unexpected '" + std::string(Trim(text)) + "' after the open strings");
    } else if (what == "removal" || what == "arrival" || what == "suspend" || what == "resume") {
      e.kind = what == "removal"   ? TraceEntryKind::Removal
               : what == "arrival" ? TraceEntryKind::Arrival
               : what == "suspend" ? TraceEntryKind::Suspend
                                   : TraceEntryKind::Resume;
      if (!text.empty()) return Error("unexpected '" + std::string(text) + "' after " + std::string(what));
    } else {
      return Error("'" + std::string(what) + "' is none of >, <, open, removal, arrival, suspend, resume");
    }
    trace.entries.push_back(std::move(e));
    return std::nullopt;
  }
};

}  // namespace

std::string TraceError::Message() const {
  return file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + reason;
}

Result<ReplayTrace, TraceError> ParseReplayTrace(std::string_view text, const std::string& file) {
  Parser p;
  p.trace.file = file;
  while (!text.empty()) {
    // Lines are numbered from 1 with blank ones counted, so errors name the line an editor shows.
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view raw = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    ++p.line;
    const std::string_view s = Trim(raw);
    if (s.empty()) continue;
    const std::optional<TraceError> e = s.front() == '#' ? p.Header(s) : p.Entry(s);
    if (e) return *e;
  }
  // Refused only when there is neither a request nor a received report, such as a trace of
  // openings and device events alone.
  if (std::none_of(p.trace.entries.begin(), p.trace.entries.end(), [](const TraceEntry& e) { return e.isRequest(); }) &&
      std::none_of(p.trace.entries.begin(), p.trace.entries.end(),
                   [](const TraceEntry& e) { return e.kind == TraceEntryKind::Received; }))
    return TraceError{file, 0, "the trace holds no report"};
  return std::move(p.trace);
}

Result<ReplayTrace, TraceError> LoadReplayTrace(const std::string& path) {
  const FileBytes f = ReadWholeFile(path, kMaxTraceBytes);
  if (f.error != 0 || !f.opened) return TraceError{path, 0, f.problem.Reason()};
  return ParseReplayTrace(std::string_view(reinterpret_cast<const char*>(f.bytes.data()), f.bytes.size()), path);
}

RequestKey KeyOfRequest(const proto::OutReport& r) {
  RequestKey k;
  k.marker = r[0];
  // An application request adds address and index, an identify request its code as the index; a
  // frame AppRequest::Parse refuses keeps only marker and command byte.
  k.cmd = r[2];  // a bootloader frame's command type sits where an application frame's command does
  if (const std::optional<AppRequest> app = AppRequest::Parse(r)) {
    if (app->Is(proto::Cmd::Identify)) {
      k.index = app->code();
    } else {
      k.address = app->address();
      k.index = app->index();
    }
  }
  return k;
}

std::vector<std::uint8_t> RequestBytes(const proto::OutReport& r) {
  const int len = r[1];
  if (r[0] == proto::kBootRequest && len >= 2) {
    // Up to the last payload byte: the sum and CRC follow from it, and what comes after
    // them (two random bytes; the start command's random filler) is random.
    std::vector<std::uint8_t> bytes(r.begin(), r.begin() + std::min(len + 1, proto::kOutReportSize));
    // The Information command's random byte lies inside that range and is zeroed, on both sides of
    // Take's comparison.
    const int random = layout::kBootInfo.random.offset;
    if (r[2] == std::uint8_t(proto::BootCmd::Information) && int(bytes.size()) > random) bytes[std::size_t(random)] = 0;
    return bytes;
  }
  if (r[0] == proto::kAppRequest && len >= 3) {
    // A length of 5 keeps bytes 0 to 8; with anything nonzero past that, all 64 bytes are
    // compared.
    const int end = std::min(len + 4, proto::kOutReportSize);  // through the CRC
    // Past the CRC an application frame has zeros: any other byte there was sent as well.
    if (std::all_of(r.begin() + end, r.end(), [](std::uint8_t b) { return b == 0; }))
      return std::vector<std::uint8_t>(r.begin(), r.begin() + end);
  }
  return std::vector<std::uint8_t>(r.begin(), r.end());
}

std::string ReplayMismatch::Message() const {
  return "replay: request " + request + " not in the trace (" +
         (nextLine > 0 ? "next recorded request at line " + std::to_string(nextLine) : std::string("end of trace")) +
         ")";
}

ReplayScript::ReplayScript(std::shared_ptr<const ReplayTrace> trace) : trace_(std::move(trace)) {
  const auto& entries = trace_->entries;
  matched_.assign(entries.size(), false);
  played_.assign(entries.size(), false);
  // Recorded requests are zero-padded to a full report and queued under their key in trace order;
  // openings are listed apart for the opening calls.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].isRequest()) {
      proto::OutReport r{};
      std::copy(entries[i].bytes.begin(), entries[i].bytes.end(), r.begin());
      byKey_[KeyOfRequest(r)].push_back(i);
    } else if (entries[i].kind == TraceEntryKind::Opened) {
      openings_.push_back(i);
    }
  }
}

bool IsOwnAccordReport(const TraceEntry& e) {
  // The meter sends the PD messages it captures without being asked; everything else it says
  // answers a request.
  if (e.kind != TraceEntryKind::Received) return false;
  // A shorter recorded report is padded with zeros before it is parsed as a reply.
  proto::InReport r{};
  std::copy_n(e.bytes.begin(), std::min(e.bytes.size(), r.size()), r.begin());
  const std::optional<ReplyView> reply = ReplyView::Parse(r);
  return reply && routes::kPdCapture.Matches(*reply);
}

std::vector<const TraceEntry*> ReplayScript::FollowUp(std::size_t requestIndex) {
  std::vector<const TraceEntry*> out;
  const auto& entries = trace_->entries;
  // Gives each unplayed entry between this request and the next recorded one, openings excepted,
  // and marks it so it is never given twice.
  for (std::size_t i = requestIndex + 1; i < entries.size() && !entries[i].isRequest(); ++i)
    if (entries[i].kind != TraceEntryKind::Opened && !played_[i]) {
      played_[i] = true;
      out.push_back(&entries[i]);
    }
  return out;
}

std::vector<const TraceEntry*> ReplayScript::OwnAccordPassedBy(std::size_t requestIndex) {
  std::vector<const TraceEntry*> out;
  const auto& entries = trace_->entries;
  bool inUnmatchedFollowUp = false;
  // Each entry is looked at once: what lies before passedScan_ has been given out or answers
  // a request.
  for (std::size_t i = passedScan_; i < requestIndex; ++i) {
    // The flag says the nearest request behind the entry was never matched: of such a request's
    // entries only PD captures are given, while a matched request's entries are left to FollowUp.
    if (entries[i].isRequest()) {
      inUnmatchedFollowUp = !matched_[i];
    } else if (inUnmatchedFollowUp && !played_[i] && IsOwnAccordReport(entries[i])) {
      played_[i] = true;
      out.push_back(&entries[i]);
    }
  }
  passedScan_ = std::max(passedScan_, requestIndex);
  return out;
}

std::vector<const TraceEntry*> ReplayScript::Prologue() const {
  std::vector<const TraceEntry*> out;
  for (const TraceEntry& e : trace_->entries) {
    // Marks nothing played, so it gives the same entries each time it is called.
    if (e.isRequest()) break;
    if (e.kind != TraceEntryKind::Opened) out.push_back(&e);
  }
  return out;
}

int ReplayScript::FirstUnmatchedLine() {
  const auto& entries = trace_->entries;
  // The cursor only moves forward, since matched marks never clear; a result of 0 means no
  // unmatched request remains.
  while (firstUnmatched_ < entries.size() && (matched_[firstUnmatched_] || !entries[firstUnmatched_].isRequest()))
    ++firstUnmatched_;
  return firstUnmatched_ < entries.size() ? entries[firstUnmatched_].line : 0;
}

ReplayScript::Outcome ReplayScript::Take(const proto::OutReport& request,
                                         const std::function<bool(int line)>& stillAnswering) {
  const auto& entries = trace_->entries;
  const RequestKey key = KeyOfRequest(request);
  const std::vector<std::uint8_t> written = RequestBytes(request);
  auto recordedBytes = [&](std::size_t i) {
    proto::OutReport r{};
    std::copy(entries[i].bytes.begin(), entries[i].bytes.end(), r.begin());
    return RequestBytes(r);
  };
  // Only the key's next unmatched recorded request is tried, so writes of one key must come in
  // recorded order; a later equal one of the same key is not searched for.
  const auto queue = byKey_.find(key);
  std::optional<std::size_t> head;
  if (queue != byKey_.end() && nextOfKey_[key] < queue->second.size()) head = queue->second[nextOfKey_[key]];

  Outcome o;
  if (head && recordedBytes(*head) == written) {
    ++nextOfKey_[key];
    matched_[*head] = true;
    lastMatched_[key] = *head;
    o.verdict = Verdict::Matched;
    o.request = &entries[*head];
    // With it go the own-accord reports left behind by skipped requests, then everything recorded
    // after it up to the next request.
    o.passedBy = OwnAccordPassedBy(*head);
    o.followUp = FollowUp(*head);
    return o;
  }
  // A write equal to the key's last matched request is absorbed with no output while
  // stillAnswering says that request's line is still being answered, or when the key has no
  // recorded request left.
  if (const auto last = lastMatched_.find(key); last != lastMatched_.end() && recordedBytes(last->second) == written) {
    const bool answering = stillAnswering && stillAnswering(entries[last->second].line);
    if (answering || !head) {
      o.verdict = Verdict::Absorbed;
      return o;
    }
  }
  o.verdict = Verdict::Unmatched;
  // Each distinct written request is reported once, naming the key's next recorded request, else
  // the first unmatched request of any key, else the end of the trace.
  if (reported_.insert(written).second)
    o.mismatch = ReplayMismatch{HexBytes(written.data(), int(written.size())), head ? entries[*head].line : FirstUnmatchedLine()};
  return o;
}

const TraceEntry* ReplayScript::PeekOpening() const {
  if (openings_.empty()) return nullptr;
  // Once every opening was taken, the last one is given again, so later opens still get its
  // strings.
  return &trace_->entries[openings_[std::min(nextOpening_, openings_.size() - 1)]];
}

const TraceEntry* ReplayScript::TakeOpening() {
  const TraceEntry* e = PeekOpening();
  if (nextOpening_ < openings_.size()) ++nextOpening_;
  return e;
}

}  // namespace voltarc
