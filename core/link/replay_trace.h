// A wire trace read back (the format of wire_trace.h), and the rules that match what the
// program writes to what the trace recorded. No clock here: ReplayTransport adds the timing.
//
// Matching: a request the program writes is matched to the next recorded request ('>' or
// "> !" line) not yet matched that has the same key (marker, command, address and index;
// see RequestKey), and must then equal it in the bytes that carry its meaning (see
// RequestBytes). What the trace holds after a recorded request, up to the next
// one, is that request's follow-up: its replies, reports the meter sent on its own and the
// host events of the time, each to come at its recorded distance from the request. When the
// program passes a recorded request by (it sends a later one, the trace's earlier one never),
// what the meter said on its own after the one passed by still comes, at once.
#pragma once
#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/link/protocol.h"

namespace voltarc {

enum class TraceEntryKind {
  Sent,           // "> HEX"
  Refused,        // "> ! HEX": the system refused the write
  Received,       // "< HEX"
  ReceivedEmpty,  // "< ! HEX": a read of no bytes that left a bootloader marker in place
  Opened,         // open "MANUFACTURER" "PRODUCT"
  Removal,
  Arrival,
  Suspend,
  Resume,
};

struct TraceEntry {
  int line = 0;  // in the file, from 1
  std::int64_t ms = 0;
  TraceEntryKind kind = TraceEntryKind::Sent;
  std::vector<std::uint8_t> bytes;    // reports: as recorded
  std::string manufacturer, product;  // Opened

  bool isRequest() const { return kind == TraceEntryKind::Sent || kind == TraceEntryKind::Refused; }
};

struct ReplayTrace {
  std::string file;
  int format = 0;       // 0: written before traces had a header
  std::string program;  // the program that wrote it, as the header names it ("voltarc 1.0.0")
  std::vector<TraceEntry> entries;
};

struct TraceError {
  std::string file;
  int line = 0;  // 0: the file as a whole
  std::string reason;
  std::string Message() const;  // "FILE:LINE: reason" or "FILE: reason"
  std::string Message(TextLanguage) const { return Message(); }
};

Result<ReplayTrace, TraceError> ParseReplayTrace(std::string_view text, const std::string& file);
Result<ReplayTrace, TraceError> LoadReplayTrace(const std::string& path);

// What pairs a request with its recorded counterpart. Application frames: command (offset
// 2) with, for 0x10, the code byte (offset 3), else address (offsets 3-4) and index or
// operation (offset 5). Bootloader frames: the command type (offset 2).
struct RequestKey {
  std::uint8_t marker = 0;
  std::uint8_t cmd = 0;
  std::uint16_t address = 0;
  std::uint8_t index = 0;
  auto operator<=>(const RequestKey&) const = default;
};
RequestKey KeyOfRequest(const proto::OutReport& report);
// The bytes of a request that carry its meaning. Application frames: up to the CRC (the
// whole report when bytes other than zeros follow). Bootloader frames: up to the last payload
// byte, the information command's random byte as 0; their trailers and fillers are random.
std::vector<std::uint8_t> RequestBytes(const proto::OutReport& report);

// A report the meter sent without being asked (a captured PD message): it comes whether or
// not the program sends the request the trace recorded before it.
bool IsOwnAccordReport(const TraceEntry& e);

// A request written that the trace does not have.
struct ReplayMismatch {
  std::string request;  // its meaningful bytes in hex
  int nextLine = 0;     // line of the recorded request the trace expected instead; 0: none left
  std::string Message() const;  // "replay: request ... not in the trace (next recorded request at line N)"
};

// Matches written requests against a trace, one at a time, in the order written.
class ReplayScript {
 public:
  explicit ReplayScript(std::shared_ptr<const ReplayTrace> trace);

  enum class Verdict {
    Matched,    // a recorded request: its follow-up is to be played
    Absorbed,   // a repetition the trace need not hold (see Take); nothing comes of it
    Unmatched,  // not in the trace: nothing comes of it, and it is reported
  };
  struct Outcome {
    Verdict verdict = Verdict::Unmatched;
    const TraceEntry* request = nullptr;      // Matched: the recorded request
    std::vector<const TraceEntry*> followUp;  // Matched: what came after it, in order
    // Matched: what the meter said on its own (see IsOwnAccordReport) after recorded requests
    // before this one that the program has not sent: it comes now, ahead of the follow-up.
    std::vector<const TraceEntry*> passedBy;
    std::optional<ReplayMismatch> mismatch;   // Unmatched, the first time this request is seen
  };
  // `stillAnswering(line)` says whether the follow-up of the request recorded at `line` has
  // reports yet to come. A request is Absorbed when it repeats the last one matched with its
  // key while that one is still being answered (a re-send the recording had no time for),
  // or when it repeats the last recorded request of its key after the trace ran out of them
  // (the program outlives the recording).
  Outcome Take(const proto::OutReport& request, const std::function<bool(int line)>& stillAnswering = {});

  // Entries before the first recorded request (they come at their recorded times).
  std::vector<const TraceEntry*> Prologue() const;
  // The strings of the next recorded opening, taken by each open (the last stays).
  const TraceEntry* TakeOpening();
  const TraceEntry* PeekOpening() const;
  const ReplayTrace& trace() const { return *trace_; }

 private:
  // Each entry is played once: FollowUp leaves out what OwnAccordPassedBy already gave.
  std::vector<const TraceEntry*> FollowUp(std::size_t requestIndex);
  std::vector<const TraceEntry*> OwnAccordPassedBy(std::size_t requestIndex);
  int FirstUnmatchedLine();

  std::shared_ptr<const ReplayTrace> trace_;
  std::map<RequestKey, std::vector<std::size_t>> byKey_;  // entry indices of recorded requests
  std::map<RequestKey, std::size_t> nextOfKey_;           // position in byKey_[key]
  std::map<RequestKey, std::size_t> lastMatched_;         // entry index
  std::vector<bool> matched_;                             // by entry index
  std::vector<bool> played_;                              // by entry index: given out to be played
  std::size_t passedScan_ = 0;                            // see OwnAccordPassedBy
  std::size_t firstUnmatched_ = 0;                        // no unmatched request before it
  std::set<std::vector<std::uint8_t>> reported_;
  std::vector<std::size_t> openings_;
  std::size_t nextOpening_ = 0;
};

}  // namespace voltarc
