// The recording session: the recorder with its sampling thread, its refresh timer, its
// requests over the link, its pages and its crash-safe journal, registered with the
// connection lifecycle for as long as it lives. The window and the CLI build this one
// type; they show its pages and pass the user's input to its recorder.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/link/live.h"
#include "core/link/ports.h"
#include "core/link/sender.h"
#include "core/link/session.h"
#include "core/record/link_requester.h"
#include "core/record/recorder.h"
#include "core/record/recording_journal.h"
#include "core/record/sampling_thread.h"

namespace voltarc {

class RecordingSession {
 public:
  struct Ports {
    MeterSender& link;
    LiveStore& live;
    MeterSession& session;  // the lifecycle: poll period, pause on loss, resume on return
    RecorderView& view;
    LogSink& log;
    const WallClock& clock;
    TimerFactory timers;
    RecordingJournal::Options journal;
    Text graphTitle = kGraphTitle;  // page 0's title; later pages are numbered after it
    // The sampling clock; null: a real sampling thread (tests hand in a manual one, whose
    // ticks call recorder().Tick()).
    std::unique_ptr<SamplingTimer> sampling;
    // Called after each refresh of the readouts (the CLI flushes its point stream there).
    std::function<void()> afterRefresh;
  };

  explicit RecordingSession(Ports ports);
  // Ends the lifecycle's hold on the recorder and stops sampling; a recording still running
  // keeps its journal for the next start.
  ~RecordingSession();
  RecordingSession(const RecordingSession&) = delete;
  RecordingSession& operator=(const RecordingSession&) = delete;

  // The lifecycle lets go of the recorder (before the link stops); the pages stay.
  void Detach();

  Recorder& recorder() { return *recorder_; }
  CurvePageBook& pages() { return pages_; }
  RecordingJournal& journal() { return *journal_; }
  MeterRequester& requester() { return requester_; }
  SamplingTimer& sampling() { return *sampling_; }

 private:
  MeterSession& session_;
  std::function<void()> afterRefresh_;
  CurvePageBook pages_;
  LinkRequester requester_;
  LiveStoreSource live_;
  std::unique_ptr<TimerService> timers_;
  std::unique_ptr<SamplingTimer> sampling_;
  std::unique_ptr<RecordingJournal> journal_;  // outlives the recorder, which ends it
  std::unique_ptr<Recorder> recorder_;
};

}  // namespace voltarc
