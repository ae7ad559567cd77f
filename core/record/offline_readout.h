// The readout of one offline recording group from the meter into a new curve page: one
// record packet request at a time, re-sent every 50 ms until its packet arrives, the
// records of each packet put on the page at once, and the page's readout strip and axes
// kept as the points arrive. A readout that stops arriving ends after 2 s of silence and
// keeps every point read so far.
//
// A record packet does not say which packet it is, and the meter answers every request it
// gets, in order. So when a request had to be re-sent, the replies to its extra copies are
// still on their way after its packet was taken: they are counted and passed over, never
// taken for the next packet.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/link/ports.h"
#include "core/link/receivers.h"
#include "core/link/router.h"
#include "core/link/sender.h"
#include "core/maint/meter_settings_record.h"
#include "core/record/recorder.h"

namespace voltarc {

// Timer of the readout (its own TimerService): the retransmission of the current request.
inline constexpr int kOfflineTimerPacing = 3;
inline constexpr int kOfflinePacingMs = 50;
inline constexpr int kOfflineSilenceMs = 2000;
inline constexpr double kOfflineVoltageAxisMax = 2.0;  // V, until the first points arrive
inline constexpr double kOfflineCurrentAxisMax = 1.0;  // A

inline constexpr TextSource kOfflineNoticeCaption = kMessageNotice;
// Our own log line when the meter stops sending (unplug, silence).
inline constexpr TextSource kLogReadoutStalled = VOLTARC_TEXT("Offline",
    "离线数据读取中断,已保留读到的数据 (offline readout stopped: no data from the meter for 2 s; the points read are kept)");

// "Off-line Data: Group %1d" with group + 1.
std::string OfflineTitle(int group);
// The chart title with its first line replaced by OfflineTitle (unchanged when empty).
std::string OfflineChartTitle(const std::string& chartTitle, int group);

// User-facing effects of a readout.
class OfflineReadoutView {
 public:
  virtual ~OfflineReadoutView() = default;
  virtual void ShowMessage(const Text& text, const Text& caption) = 0;
  virtual void PageCreated(CurvePage& /*page*/) {}
  // The chart title's first line becomes `firstLine` (see OfflineChartTitle).
  virtual void SetChartTitle(CurvePage& /*page*/, int /*group*/) {}
  virtual void PointsAppended(CurvePage& /*page*/, std::size_t /*first*/, std::size_t /*count*/) {}
  virtual void AxesChanged(CurvePage& /*page*/) {}
  virtual void ReadoutsChanged(CurvePage& /*page*/) {}
  virtual void Progress(int /*packets*/, int /*total*/) {}
  // The readout ended: every packet arrived (`complete`), or it was cut short.
  virtual void Finished(CurvePage* /*page*/, bool /*complete*/) {}
};

// What the readout needs of the main window.
class OfflineReadoutHost {
 public:
  virtual ~OfflineReadoutHost() = default;
  virtual RecorderState RecorderStateNow() const = 0;
  // Stops the 200 ms communication timer for the readout.
  virtual void SuspendPolling() = 0;
  // Restarts the recorder timing for the control panel's rate index.
  virtual void ResumePolling() = 0;
  // The recorder's absolute-current flag (off until a recording starts or the box is toggled).
  virtual bool AbsoluteCurrent() const = 0;
};

class OfflineReadout {
 public:
  struct Deps {
    MeterSender& sender;
    TimerService& timers;  // kOfflineTimerPacing
    CurvePageBook& pages;
    OfflineReadoutView& view;
    OfflineReadoutHost& host;
    LogSink& log;
    const WallClock& clock;
  };
  explicit OfflineReadout(Deps deps);

  // Code 5: accepted only while the recorder is idle and no readout runs.
  bool Start(const maint::ReadoutRequest& request);
  void OnRecordPacket(const proto::InReport& report);
  void OnReply(const ReplyView& reply);
  void OnTimer(int id);
  void OnMeterDisconnected();
  [[nodiscard]] ReplyRouter::Registration RegisterReplies(ReplyRouter& router);

  bool active() const { return active_; }
  // Header of the last readout; the offline export uses it, even for an older page.
  const maint::ReadoutRequest& lastRequest() const { return header_; }
  int packetsReceived() const { return counter_; }
  // Replies still due to copies of requests whose packet was already taken.
  int repliesToPassOver() const { return staleReplies_; }
  std::size_t recordsReceived() const { return received_; }
  CurvePage* page();

 private:
  void NextPacket();
  void FlushRecords();
  void Finish(bool complete);
  void Stall();

  Deps d_;
  maint::ReadoutRequest header_{};
  bool active_ = false;
  int pageNumber_ = -1;
  std::uint16_t counter_ = 0;
  int sendsOfPacket_ = 0;  // copies of the current packet's request that went out
  // Kept from one readout to the next: a new readout may start before the last one's
  // extra replies are in.
  int staleReplies_ = 0;
  int silentMs_ = 0;
  std::size_t received_ = 0;
  std::vector<std::uint32_t> pending_;  // records not yet on the page
};

}  // namespace voltarc
