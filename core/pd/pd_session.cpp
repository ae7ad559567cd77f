/*
 * Builds the analyser and the commands, each on its own timer service, and stands between the
 * analyser and the front end as its view. Every view call passes on to the front end, and the
 * calls also keep the commands in step: the mode, each captured record in store order, a decoded
 * offer, and the programmable PDO that the slider follows. Attach connects both machines to
 * replies and the analyser to the meter's session. Close and the destructor undo this.
 */
#include "core/pd/pd_session.h"

namespace voltarc::pd {

PdSession::PdSession(Ports ports) : view_(ports.view) {
  // The callbacks reach the machines through the member pointers, so the timer services can exist
  // before the machines that take them by reference.
  analyserTimers_ = ports.timers([this](int id) { analyser_->OnTimer(id); });
  commandTimers_ = ports.timers([this](int id) { commands_->OnTimer(id); });
  analyser_ = std::make_unique<PdAnalyser>(ports.sender, *analyserTimers_, static_cast<PdAnalyserView&>(*this),
                                           ports.log, ports.clock, std::move(ports.monotonic));
  commands_ = std::make_unique<PdCommands>(ports.commandSender, *commandTimers_, ports.commandsView, ports.log);
}

PdSession::~PdSession() {
  // The session holds the analyser as a listener, so it is removed before the unique_ptr frees the
  // analyser.
  if (session_) session_->RemoveListener(analyser_.get());
  registrations_.clear();
  // Timers stop before the machines they call go.
  analyserTimers_.reset();
  commandTimers_.reset();
}

void PdSession::Attach(ReplyRouter& router, MeterSession& session) {
  registrations_ = analyser_->RegisterReplies(router);
  commands_->RegisterReplies(router);
  session_ = &session;
  session.AddListener(analyser_.get());
}

LinkResult<int> PdSession::ChooseMode(PdMode mode) {
  commands_->SetMode(CommandMode(int(mode)));
  return analyser_->ChooseMode(mode);
}

void PdSession::Close() {
  commands_->Stop();
  analyser_->Close();
}

void PdSession::CheckModeRadio(PdMode mode) {
  commands_->SetMode(CommandMode(int(mode)));
  view_.CheckModeRadio(mode);
}

void PdSession::RecordsCaptured(std::size_t first, std::size_t count) {
  const PdCaptureStore& store = analyser_->store();
  // The records [first, first + count) are indices into the analyser's store. The commands see
  // each one, in order, before the front end is told.
  for (std::size_t i = first; i < first + count; ++i) commands_->OnCapturedMessage(CapturedMessageOf(store.RecordAt(i)));
  view_.RecordsCaptured(first, count);
}

void PdSession::ShowDecode(const DecodedRecord& d) {
  view_.ShowDecode(d);
  if (d.capabilities) commands_->OnCapabilitiesDecoded();
  if (d.slider) {
    // The slider follows the last programmable supply of the list.
    for (auto e = d.pdoList.rbegin(); e != d.pdoList.rend(); ++e) {
      // Only augmented PDOs reach the slider. The reverse walk stops at the last one in the list.
      if (PdoKindOf(e->pdo) != kPdoAugmented) continue;
      commands_->OnProgrammablePdoDecoded(e->pdo);
      break;
    }
  }
}

}  // namespace voltarc::pd
