// LiveMeasurement: the latest live values decoded from the meter's replies, and the
// store that publishes them from the reader thread to every other thread untorn.
#pragma once
#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "core/link/protocol.h"
#include "core/link/router.h"

namespace voltarc {

// The six values shown live, in this order (dashboard and calibration take them as a block).
struct LiveValues {
  double voltage = 0;      // V
  double current = 0;      // A, negative for reverse current
  double power = 0;        // W, as measured by the meter
  double temperature = 0;  // °C
  double dPlus = 0;        // V
  double dMinus = 0;       // V
};

inline constexpr int kFastBlockSamples = 14;
inline constexpr int kFastSamplesUsed = 10;  // samples 10 to 13 of a block are not used

struct LiveMeasurement {
  std::array<std::uint8_t, 24> groupEntry{};  // offline group being filled (offsets 6 to 29)
  std::int32_t rawVoltage = 0;                // µV
  std::int32_t rawCurrent = 0;                // µA
  std::int32_t rawPower = 0;                  // µW
  std::int32_t rawDPlus = 0;                  // mV
  std::int32_t rawDMinus = 0;                 // mV
  std::int16_t rawTemperature = 0;            // 0.1 °C
  std::uint8_t meterRateIndex = 0;            // 0 to 4
  std::uint8_t statusBits = 0;                // bit 0: recording offline
  LiveValues values;
  std::array<std::int16_t, kFastBlockSamples> fastBlockA{};  // voltage samples
  std::array<std::int16_t, kFastBlockSamples> fastBlockB{};  // current samples
  std::uint8_t fastBlockState = 0;  // 1 after each fast block; advanced by the recorder
  std::uint64_t fastBlockSerial = 0;  // counts fast blocks received, so a reader sees new ones
  std::int32_t fastGainV = 0;
  std::int32_t fastGainI = 0;
  std::int32_t fastOffsetI = 0;  // µA
  std::uint64_t liveSerial = 0;  // counts index-0 and index-1 decodes
  std::int64_t liveAtMs = 0;     // steady-clock time of the last live decode (LiveStore)
};

// One fast-sample block as it arrived, with the gains in force then.
struct FastBlock {
  std::array<std::int16_t, kFastBlockSamples> a{};  // voltage samples
  std::array<std::int16_t, kFastBlockSamples> b{};  // current samples
  std::int32_t gainV = 0, gainI = 0, offsetI = 0;
  std::uint64_t serial = 0;  // fastBlockSerial after this block
};

// Decodes a live-data reply (index 0 or the short form index 1) into `m`. Returns false
// for any other index. The short form keeps temperature, D+ and D- as they were.
bool DecodeLive(const proto::InReport& report, int index, LiveMeasurement& m);
// Copies a fast-sample block (index 10) into `m`.
void DecodeFastBlock(const proto::InReport& report, LiveMeasurement& m);
// Takes the fast-sample gains and current offset from a configuration block reply.
void DecodeFastGains(const proto::InReport& report, LiveMeasurement& m);

struct FastSample {
  double voltage;  // V
  double current;  // A
};
// Converts sample i (0 to 9) of a queued block with the gains it came with.
FastSample ConvertFastSample(const FastBlock& block, int i);
// Converts sample i (0 to 9) of the fast blocks with the gains of `m`.
FastSample ConvertFastSample(const LiveMeasurement& m, int i);

// Publishes LiveMeasurement from the reader thread; readers get consistent copies. Every
// fast block is also queued, so a reader that falls behind loses none of them.
class LiveStore {
 public:
  static constexpr std::size_t kMaxQueuedBlocks = 65536;  // about a minute at 1000 SPS

  LiveStore();
  LiveStore(const LiveStore&) = delete;
  LiveStore& operator=(const LiveStore&) = delete;

  // Takes a reply on the reader thread, through the rows of the routing table the store
  // registers on a router of its own: live data (full and short), the fast block, and the
  // configuration blocks that carry the fast-sample gains. Other replies pass by.
  void OnReply(const ReplyView& reply);
  // The same for a report as read (tests and benches).
  void OnReport(const proto::InReport& report);
  LiveMeasurement Snapshot() const;
  // Moves every queued fast block (oldest first) into `out`; returns how many.
  std::size_t TakeFastBlocks(std::vector<FastBlock>& out);
  // Blocks dropped because nobody took them for kMaxQueuedBlocks blocks.
  std::uint64_t droppedBlocks() const;
  static std::int64_t NowMs();
  // Lets the recorder mark the fast block as taken.
  void SetFastBlockState(std::uint8_t state);
  // Waits up to `timeoutMs` for a fast block newer than `afterSerial`; true if one came.
  bool WaitForFastBlock(std::uint64_t afterSerial, int timeoutMs) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable fastBlockCv_;
  LiveMeasurement m_;
  std::deque<FastBlock> blocks_;
  std::uint64_t dropped_ = 0;
  // The reader thread's own: only OnReply routes through it, so it needs no lock.
  ReplyRouter router_;
  std::vector<ReplyRouter::Registration> rows_;
  void TakeLive(const ReplyView& reply);
  void TakeFastBlock(const ReplyView& reply);
  void TakeGains(const ReplyView& reply);
};

}  // namespace voltarc
