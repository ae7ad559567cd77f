#include "cli/headless_pd.h"

#include "cli/runtime.h"
#include "core/link/reply.h"
#include "core/text/catalogue.h"

namespace voltarc::cli {

namespace {

// How long a request may wait for the link's write slot, and the pause between tries.
constexpr int kSendWaitMs = 2000;
constexpr int kSendRetryMs = 20;

// The capture's clock: the same steady clock as the replies' arrival times.
double SteadySeconds() { return double(SteadyMicrosNow()) / 1e6; }

}  // namespace

HeadlessPd::HeadlessPd(Runtime& rt, std::ostream& err, std::string prefix)
    : rt_(rt),
      err_(err),
      prefix_(std::move(prefix)),
      queued_(rt.link()),
      session_(pd::PdSession::Ports{rt.connection().sender(), queued_, rt.TimerFactory(),
                                    static_cast<pd::PdAnalyserView&>(*this), static_cast<pd::PdCommandsView&>(*this),
                                    rt.log(), rt.clock(), SteadySeconds}) {
  // The session hears the identification from its start.
  session_.Attach(rt.router(), rt.session());
}

void HeadlessPd::ShowMessage(const Text&, const Text& text) {
  err_ << prefix_ << Render(text, TextLanguage::English) << "\n";
}

HeadlessPd::Sent HeadlessPd::SendUntilTaken(const std::function<LinkResult<int>()>& send,
                                            const std::function<bool()>& stopped) {
  Sent sent;
  bool ok = false;
  const bool done = rt_.RunUntil(
      [&] {
        const LinkResult<int> r = send();
        if (r.ok()) return ok = true;
        sent.refused = r.error();
        if (sent.refused->kind != LinkErrorKind::Busy || (stopped && stopped())) return true;
        rt_.RunUntil([] { return false; }, kSendRetryMs);
        return false;
      },
      kSendWaitMs);
  // A refusal for another reason counts as taken while the meter stays: the analyser reports
  // what became of it.
  sent.taken = ok || (done && sent.refused && sent.refused->kind != LinkErrorKind::Busy && rt_.link().connected());
  return sent;
}

}  // namespace voltarc::cli
