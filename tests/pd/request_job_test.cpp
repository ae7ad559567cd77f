/*
 * Runs PdRequestJob, which asks PdCommands to request one PDO from a charger and then measures
 * VBUS. The job waits for source capabilities, asking for them if none come, and waits for the
 * charger to settle its own attach contract. It then sends the request, waits for Accept and
 * PS_RDY, and takes fresh VBUS readings on its tick timer, telling readings apart by serial
 * number. Each success reports an outcome and a note, and each failure ends the job with one
 * reason text. The job and PdCommands have separate ManualTimers, so a test advances each one on
 * its own.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/link/ports.h"
#include "core/pd/pd_request_job.h"
#include "tests/support/recording_sender.h"

namespace voltarc::pd {
namespace {

constexpr std::uint32_t kFixed5V = 0x0001912C;
constexpr std::uint32_t kFixed9V = 0x0002D12C;
constexpr std::uint32_t kFixed12V = 0x0003C12C;
constexpr std::uint32_t kPps33To210 = 0xC1A4213C;  // 3.3-21.0 V, 3 A
// Positions 1 to 4 in requests refer to this offer in order, with the programmable PDO last.
const std::vector<std::uint32_t> kOffer{kFixed5V, kFixed9V, kFixed12V, kPps33To210};

struct NoControls final : PdCommandsView {
  void ShowCommandControls(const PdCommandControls&) override {}
};
struct NullLog final : LogSink {
  void Append(const Text&) override {}
  void Clear() override {}
};

// Messages of the charger (source, SOP) and of the meter (sink).
PdCaptureRecord FromSource(int type, std::vector<std::uint32_t> objects = {}) {
  return MakePdRecord(RecordKind::Sop, MakeHeader(type, int(objects.size()), 0, true, true, 2), objects);
}
PdCaptureRecord FromSink(int type, std::vector<std::uint32_t> objects = {}) {
  return MakePdRecord(RecordKind::Sop, MakeHeader(type, int(objects.size()), 0, false, false, 2), objects);
}
PdCaptureRecord Control(ControlMsg m) { return FromSource(int(m)); }

class RequestJobTest : public ::testing::Test {
 public:
  RequestJobTest() {
    cmds.SetMode(CommandMode::Sniffer);
    cmdTimers.SetHandler([this](int id) { cmds.OnTimer(id); });
    // The job's timers and the commands' timers go to different handlers, so advancing jobTimers
    // never fires a PdCommands timer.
    jobTimers.SetHandler([this](int id) { job.OnTimer(id); });
  }
  // The charger offers, and settles the attach contract at 5 V.
  void Attach() {
    job.OnMessage(FromSource(int(DataMsg::Source_Capabilities), kOffer));
    // The sink's own request and the charger's answers form the attach contract, which the job
    // waits for before sending its request.
    job.OnMessage(FromSink(int(DataMsg::Request), {0x1304B12C}));
    job.OnMessage(Control(ControlMsg::Accept));
    job.OnMessage(Control(ControlMsg::PS_RDY));
  }
  // The charger takes the last request; the meter then measures `volts` twice.
  void Obey(double volts) {
    job.OnMessage(Control(ControlMsg::Accept));
    job.OnMessage(Control(ControlMsg::PS_RDY));
    // Each reading gets a new serial number, because the job only takes readings with a serial it
    // has not seen before.
    for (int i = 0; i < PdRequestJob::kFreshReadings; ++i) {
      reading = VbusReading{reading.serial + 1, volts};
      jobTimers.Advance(PdRequestJob::kTickMs);
    }
  }
  std::uint32_t LastRequestObject() const {
    const auto& f = sender.sent.back();
    // These checks are EXPECT rather than ASSERT so the helper can still return the object.
    EXPECT_EQ(proto::U16(f.data() + 3), kPdDataMessageReg);
    EXPECT_EQ(proto::U16(f.data() + 7), kHeaderRequest);
    return proto::U32(f.data() + 9);
  }

  testing::RecordingSender sender;
  ManualTimers cmdTimers, jobTimers;
  NoControls view;
  NullLog log;
  PdCommands cmds{sender, cmdTimers, view, log};
  VbusReading reading{1, 5.0};
  std::vector<PdRequestOutcome> outcomes;
  std::vector<std::string> notes;
  // The reading source always returns the current reading; outcomes and notes are collected for
  // the tests to compare.
  PdRequestJob job{cmds, jobTimers, [this] { return std::optional(reading); },
                   [this](const PdRequestOutcome& o) { outcomes.push_back(o); },
                   [this](const std::string& n) { notes.push_back(n); }};
};

TEST_F(RequestJobTest, FixedPdoIsRequestedAfterTheAttachContractAndMeasured) {
  job.Start(PdRequestPlan{.position = 3});
  Attach();
  ASSERT_EQ(sender.sent.size(), 1u);
  // The job's request is the only frame sent; the messages from Attach are captured, not sent.
  EXPECT_EQ(LastRequestObject(), 0x3804B12Cu);  // position 3, 3 A operating and maximum
  Obey(12.003);
  ASSERT_TRUE(job.done());
  EXPECT_FALSE(job.failed());
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].requestedMv, 12000);
  EXPECT_DOUBLE_EQ(outcomes[0].vbus, 12.003);
  EXPECT_EQ(notes, std::vector<std::string>{"PDO 3: 12.00 V fixed, 3.00 A"});
}

TEST_F(RequestJobTest, ReadingsFromBeforeTheBusMovedAreNotTaken) {
  job.Start(PdRequestPlan{.position = 3});
  Attach();
  job.OnMessage(Control(ControlMsg::Accept));
  job.OnMessage(Control(ControlMsg::PS_RDY));
  // This reading is the first one after PS_RDY and is not taken; the next one, 12.0, is taken and
  // reported.
  reading = VbusReading{reading.serial + 1, 5.0};  // requested before PS_RDY arrived
  jobTimers.Advance(PdRequestJob::kTickMs);
  EXPECT_TRUE(outcomes.empty());
  reading = VbusReading{reading.serial + 1, 12.0};
  jobTimers.Advance(PdRequestJob::kTickMs);
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_DOUBLE_EQ(outcomes[0].vbus, 12.0);
}

TEST_F(RequestJobTest, ProgrammablePdoAtTheGivenMillivolts) {
  job.Start(PdRequestPlan{.position = 4, .millivolts = 9000});
  Attach();
  // Position 4 at 9000 mV encodes as 0x4303843C, the same object as the 9 V case of the command
  // tests with the position nibble set to 4.
  ASSERT_EQ(sender.sent.size(), 1u);  // one request, at the given position, not at the slider's start
  EXPECT_EQ(LastRequestObject(), 0x4303843Cu);
  Obey(9.0);
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].requestedMv, 9000);
  EXPECT_TRUE(outcomes[0].programmable);
}

TEST_F(RequestJobTest, SweepWalksTheSliderOneRequestPerInterval) {
  // The sweep goes down from 5000 to 4940 in 20 mV steps, one request every 300 ms, so four
  // requests in all.
  job.Start(PdRequestPlan{.position = 4, .millivolts = 5000, .sweepToMv = 4940, .stepMv = 20, .intervalMs = 300});
  Attach();
  std::vector<int> requested;
  for (int step = 0; step < 4; ++step) {
    ASSERT_EQ(sender.sent.size(), std::size_t(step + 1)) << step;
    // Bits 9 and up hold the voltage in 20 mV units, so multiplying by 20 gives back the
    // millivolts.
    requested.push_back(int((LastRequestObject() >> 9) & 0x7FF) * 20);
    Obey(requested.back() / 1000.0);
    jobTimers.Advance(300);
  }
  EXPECT_EQ(requested, (std::vector<int>{5000, 4980, 4960, 4940}));
  ASSERT_EQ(outcomes.size(), 4u);
  EXPECT_EQ(outcomes.back().requestedMv, 4940);
  EXPECT_TRUE(job.done());
  EXPECT_EQ(sender.sent.size(), 4u);
}

TEST_F(RequestJobTest, AsksForCapabilitiesWhenNoneCome) {
  job.Start(PdRequestPlan{.position = 1});
  // After one capabilities wait with no capabilities, the job sends a Get_Source_Cap control
  // message.
  jobTimers.Advance(PdRequestJob::kCapabilitiesWaitMs);
  ASSERT_EQ(sender.sent.size(), 1u);
  EXPECT_EQ(proto::U16(sender.sent[0].data() + 3), kPdControlMessageReg);
  EXPECT_EQ(proto::U16(sender.sent[0].data() + 7), kHeaderGetSourceCap);
  job.OnMessage(FromSource(int(DataMsg::Source_Capabilities), kOffer));
  // The request goes out after the contract wait even without a contract, with 0x1804B12C for
  // position 1.
  jobTimers.Advance(PdRequestJob::kContractWaitMs);  // no contract follows: the request goes anyway
  EXPECT_EQ(LastRequestObject(), 0x1804B12Cu);
}

struct FailureCase {
  const char* name;
  PdRequestPlan plan;
  std::function<void(RequestJobTest&)> then;
  const char* error;
};

// A fresh rig per case.
struct FailureRig final : RequestJobTest {
  // An empty TestBody lets the fixture be built as a plain object, so each case gets its own
  // sender, timers and job.
  void TestBody() override {}
};

TEST_F(RequestJobTest, EveryFailureEndsWithOneReasonAndNoMeasurement) {
  const FailureCase cases[] = {
      {"silent charger", {.position = 1}, [](RequestJobTest& t) { t.jobTimers.Advance(2 * PdRequestJob::kCapabilitiesWaitMs); },
       "the charger sent no source capabilities"},
      {"position beyond the offer", {.position = 5}, [](RequestJobTest& t) { t.Attach(); },
       "PDO 5 is not offered: the charger offers 4 PDOs"},
      {"millivolts for a fixed supply", {.position = 2, .millivolts = 9000}, [](RequestJobTest& t) { t.Attach(); },
       "PDO 2 (9.00 V fixed, 3.00 A) is a fixed supply: millivolts and sweeps need a programmable one"},
      {"millivolts outside the range", {.position = 4, .millivolts = 21020}, [](RequestJobTest& t) { t.Attach(); },
       "21020 mV is outside the range of PDO 4 (3.30-21.00 V programmable, 3.00 A): 3300-21000 mV"},
      {"reject",  {.position = 3},
       [](RequestJobTest& t) {
         t.Attach();
         t.job.OnMessage(Control(ControlMsg::Reject));
       },
       "the charger refused the request (Reject)"},
      {"no answer", {.position = 3},
       [](RequestJobTest& t) {
         t.Attach();
         t.job.OnMessage(Control(ControlMsg::Accept));
         t.jobTimers.Advance(PdRequestJob::kAnswerWaitMs);
       },
       "the charger did not answer the request (no PS_RDY)"},
      {"hard reset", {.position = 3},
       [](RequestJobTest& t) {
         t.Attach();
         t.job.OnMessage(MakePdRecord(RecordKind::HardReset, kHardResetReceived));
       },
       "the charger answered with a Hard Reset"},
      {"no reading", {.position = 3},
       [](RequestJobTest& t) {
         t.Attach();
         t.job.OnMessage(Control(ControlMsg::Accept));
         t.job.OnMessage(Control(ControlMsg::PS_RDY));
         t.jobTimers.Advance(PdRequestJob::kReadingWaitMs);
       },
       "the meter sent no reading after PS_RDY"},
  };
  // Each case must end the job with exactly its reason, report no outcome and stop the tick timer.
  for (const auto& c : cases) {
    FailureRig t;
    t.job.Start(c.plan);
    c.then(t);
    EXPECT_TRUE(t.job.done()) << c.name;
    EXPECT_EQ(t.job.failure(), c.error) << c.name;
    EXPECT_TRUE(t.outcomes.empty()) << c.name;
    EXPECT_FALSE(t.jobTimers.IsRunning(PdRequestJob::kTickTimer)) << c.name;
  }
}

}  // namespace
}  // namespace voltarc::pd
