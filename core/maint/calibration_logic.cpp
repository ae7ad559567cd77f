/*
 * Drives the calibration dialog's exchange with the meter through three numbered timers: the read
 * timer sends block read requests, the write timer resends the encoded constants, and the store
 * timer sends the store register command. Accepted edits, spins and one-key results land in c_ (or
 * in the two references), are shown, and then start a write. A store waits while the write timer
 * still runs, so the meter stores the constants just written. Replies arrive through the routes
 * set up in RegisterReplies and stop the matching timer. Open resets the defaults and starts the
 * first read.
 */
#include "core/maint/calibration_logic.h"

#include "core/link/routes.h"

namespace voltarc::maint {

Calibration::Calibration(Deps deps, bool backupOption)
    : d_(std::move(deps)), backupOption_(backupOption), backupChecked_(backupOption) {}

// The two references have no member pointer in their rule, so they come from refV_ and refI_.
// Every other field reads c_ through RuleOf(field).value.
double Calibration::Value(CalField field) const {
  switch (field) {
    case CalField::ReferenceVoltage: return refV_;
    case CalField::ReferenceCurrent: return refI_;
    default: return c_.*RuleOf(field).value;
  }
}

// Same split as Value: the references have their own members, and the constants are written
// through the rule's member pointer.
void Calibration::Store(CalField field, double value) {
  switch (field) {
    case CalField::ReferenceVoltage: refV_ = value; break;
    case CalField::ReferenceCurrent: refI_ = value; break;
    default: c_.*RuleOf(field).value = value; break;
  }
}

void Calibration::ShowAll() {
  for (CalField f : kCalFields) d_.view.ShowValue(f, FormatCalValue(f, Value(f)));
}

void Calibration::EnableButtons(bool on) {
  buttonsEnabled_ = on;
  d_.view.EnableCalibrationButtons(on);
}

// The defaults are shown before any reply arrives. The calibration buttons stay off until
// OnBlockRead enables them with the meter's values.
void Calibration::Open() {
  c_ = CalibrationConstants{};
  refV_ = 10.0;
  refI_ = 2.5;
  ShowAll();
  EnableButtons(false);
  Read();
  applyEnabled_ = false;
  d_.view.EnableApply(false);
  d_.view.SetStatus({}, {});
  d_.view.ShowBackupOption(backupOption_);
}

void Calibration::Read() {
  // Only the timer is started, so the first request waits one period. With kCalAttempts at 3,
  // OnTimer sends when the count drops to 2 and to 1 and stops at 0, so at most two requests go
  // out, 32 ms apart.
  readAttempts_ = kCalAttempts;
  d_.timers.Start(kCalTimerRead, kCalAttemptPeriodMs);
}

// The box counts only when the option is on. readArea() and the store register chosen in SendStore
// both follow backupChecked_.
void Calibration::SetBackupChecked(bool checked) { backupChecked_ = backupOption_ && checked; }

// A refused text is still shown as the check rewrote it, and the edit gets the focus back. An
// accepted reference is stored without a write, because its rule has no member pointer.
bool Calibration::CommitEdit(CalField field, std::string_view text) {
  const CalEditCheck check = CheckCalEdit(field, text);
  d_.view.ShowValue(field, check.shown);
  if (!check.accepted) {
    d_.view.ShowBox(check.warning, kInputErrorCaption);
    d_.view.FocusEdit(field);
    return false;
  }
  Store(field, check.value);
  // An accepted voltage gain leaves the status label as it is; every other constant clears it.
  if (RuleOf(field).value) StartWrite(field != CalField::VoltageGain);
  return true;
}

void Calibration::SetConstant(CalField field, double value) {
  Store(field, value);
  d_.view.ShowValue(field, FormatCalValue(field, value));
  if (RuleOf(field).value) StartWrite(true);
}

// Fields without a spin range return at once, before any check. A refused voltage reference warns
// with its own spin text.
void Calibration::Spin(CalField field, std::string_view text, bool up) {
  const CalFieldRule& rule = RuleOf(field);
  if (!rule.spinMin) return;
  const CalEditCheck check =
      CheckCalEdit(field, text, field == CalField::ReferenceVoltage ? std::optional<TextSource>(kRefVoltageSpinError) : std::nullopt);
  if (!check.accepted) {
    d_.view.ShowValue(field, check.shown);
    d_.view.ShowBox(check.warning, kInputErrorCaption);
    d_.view.FocusEdit(field);
    return;
  }
  const double v = SpinCalValue(field, check.value, up);
  Store(field, v);
  d_.view.ShowValue(field, FormatCalValue(field, v));
  if (rule.value) StartWrite(true);
}

// For voltage and current, the temperature edits are committed first, and each accepted one starts
// a write of its own. Their results are ignored: a refused text shows its warning box, but the
// one-key run still goes on.
bool Calibration::RunOneKey(maint::OneKey kind, std::string_view tempRefText, std::string_view tempDriftText) {
  if (kind != OneKey::Zero) {
    CommitEdit(CalField::TempReference, tempRefText);
    CommitEdit(CalField::TempDrift, tempDriftText);
  }
  // Without a live callback, a default-constructed LiveValues is used.
  const LiveValues live = d_.live ? d_.live() : LiveValues{};
  const double reference = kind == OneKey::Voltage ? refV_ : refI_;
  const double reading = kind == OneKey::Voltage ? live.voltage : live.current;
  const auto x = OneKeyResult(kind, c_, reference, reading);
  // When the result is out of range, the box is shown and c_ is left as it was.
  if (!x) {
    d_.view.ShowBox(OneKeyErrorText(kind), kOneKeyErrorCaption);
    return false;
  }
  switch (kind) {
    case OneKey::Voltage: c_.voltageGain = *x; break;
    case OneKey::Current: c_.currentGain = *x; break;
    case OneKey::Zero: c_.currentZero = *x; break;
  }
  ShowAll();
  StartWrite(true);
  return true;
}

bool Calibration::CalibrateVoltage(std::string_view tempRefText, std::string_view tempDriftText) {
  return RunOneKey(OneKey::Voltage, tempRefText, tempDriftText);
}
bool Calibration::CalibrateCurrent(std::string_view tempRefText, std::string_view tempDriftText) {
  return RunOneKey(OneKey::Current, tempRefText, tempDriftText);
}
bool Calibration::ZeroCurrent() { return RunOneKey(OneKey::Zero, {}, {}); }

void Calibration::StartWrite(bool clearStatus) {
  if (clearStatus) d_.view.SetStatus({}, {});
  // The uncorrected temperature is taken once after each read: every later write (and each
  // attempt of one) then gives the same offset instead of applying the correction again to
  // a live reading that may already carry it.
  if (backupOption_) {
    // Example: a live 30.0 with a read offset of 2.0 gives a raw 28.0. A reference of 25.0 then
    // gives an offset of -3.0, and a second write again gives -3.0, even though c_ now holds -3.0.
    if (!rawTemperature_) rawTemperature_ = (d_.live ? d_.live().temperature : 0.0) - c_.tempOffset;
    c_.tempOffset = c_.tempReference - *rawTemperature_;
  }
  // The temperature bytes go in only with the backup option. Each write tick in OnTimer resends
  // this snapshot until the next StartWrite encodes a new one.
  writeBlock_ = EncodeCalibrationWrite(c_, backupOption_);
  writeAttempts_ = kCalAttempts;
  d_.timers.Start(kCalTimerWrite, kCalAttemptPeriodMs);
}

void Calibration::SendStore() {
  const std::uint8_t one[] = {1};
  const auto sent = WriteRegister(d_.sender, backupChecked_ ? kStoreBackupArea : kStoreMainArea, one);
  if (sent.ok()) {
    d_.timers.Stop(kCalTimerStore);
    if (closeAfterStore_) d_.view.Close();
    return;
  }
  // A closed link gives up at once. Other failures retry every 10 ms while storeRetries_ lasts,
  // which is 100 tries, or about one second, and then a warning box is shown. OnTimer's wait for
  // the write uses up the same counter.
  if (sent.error().kind == LinkErrorKind::Closed || --storeRetries_ <= 0) {
    d_.timers.Stop(kCalTimerStore);
    d_.view.ShowBox(kMsgStoreNotSent, kOneKeyErrorCaption);
    return;
  }
  d_.timers.Start(kCalTimerStore, kStoreRetryPeriodMs);
}

void Calibration::StartStore(bool closeAfter) {
  d_.view.SetStatus({}, {});
  closeAfterStore_ = closeAfter;
  storeRetries_ = kStoreRetries;
  // A write still being attempted goes first, so the store takes the new constants.
  if (d_.timers.IsRunning(kCalTimerWrite)) {
    d_.timers.Start(kCalTimerStore, kStoreRetryPeriodMs);
    return;
  }
  SendStore();
}

void Calibration::Apply() { StartStore(false); }
void Calibration::Ok() { StartStore(true); }

// All three timers are stopped, so nothing is sent after the close.
void Calibration::Cancel() {
  for (int id : {kCalTimerRead, kCalTimerWrite, kCalTimerStore}) d_.timers.Stop(id);
  d_.view.Close();
}

void Calibration::OnTimer(int id) {
  if (id == kCalTimerRead) {
    if (--readAttempts_ <= 0) {
      d_.timers.Stop(kCalTimerRead);
      return;
    }
    (void)RequestConfigBlock(d_.sender, std::uint8_t(readArea()));
  } else if (id == kCalTimerWrite) {
    // Apply becomes available on the first write tick, before any acknowledgement has come.
    applyEnabled_ = true;
    d_.view.EnableApply(true);
    if (--writeAttempts_ <= 0) {
      d_.timers.Stop(kCalTimerWrite);
      return;
    }
    (void)WriteConfigBlock(d_.sender, kCalWriteIndex, writeBlock_);
  } else if (id == kCalTimerStore) {
    // While the write timer runs, a store tick only counts down storeRetries_. Once the write has
    // ended, or the count runs out, the store is sent.
    if (d_.timers.IsRunning(kCalTimerWrite) && --storeRetries_ > 0) return;
    SendStore();
  }
}

void Calibration::OnBlockRead(const ReplyView& r) {
  d_.timers.Stop(kCalTimerRead);
  DecodeCalibrationBlock(r, c_);
  // Dropping the cached temperature makes the next write take a fresh uncorrected temperature
  // against the offset just read.
  rawTemperature_.reset();
  ShowAll();
  EnableButtons(true);
  d_.view.BlockRead(CalArea(r.index()));
}

void Calibration::OnBlockWritten(const ReplyView&) {
  d_.timers.Stop(kCalTimerWrite);
  d_.view.WriteAcknowledged();
}

// Value byte 1 means saved and turns Apply off, 0 means failed, and any other value is shown as
// still saving. The view gets the raw value in each case.
void Calibration::OnStoreAcknowledged(const ReplyView& r) {
  const int ack = r.U8(layout::kRegisterReply.value.offset);
  if (ack == int(StoreAck::Saved)) {
    d_.view.SetStatus(kCalStatusSaved, kStatusGreen);
    applyEnabled_ = false;
    d_.view.EnableApply(false);
  } else if (ack == int(StoreAck::Failed)) {
    d_.view.SetStatus(kCalStatusFailed, kStatusRed);
  } else {
    d_.view.SetStatus(kCalStatusSaving, kStatusPending);
  }
  d_.view.StoreAcknowledged(ack);
}

void Calibration::OnMeterDisconnected() { EnableButtons(false); }

std::vector<ReplyRouter::Registration> Calibration::RegisterReplies(ReplyRouter& router) {
  std::vector<ReplyRouter::Registration> regs;
  regs.push_back(router.Register(routes::kCalibrationBlocks, "calibration.block",
                                 [this](const ReplyView& r) { OnBlockRead(r); }));
  regs.push_back(router.Register(routes::kCalibrationWritten, "calibration.write-ack",
                                 [this](const ReplyView& r) { OnBlockWritten(r); }));
  const auto stored = [this](const ReplyView& r) { OnStoreAcknowledged(r); };
  // Both store registers share one handler, because both acknowledgements are read from the same
  // value byte.
  regs.push_back(router.Register(routes::RegisterWritten(kStoreMainArea), "calibration.store-main-ack", stored));
  regs.push_back(router.Register(routes::RegisterWritten(kStoreBackupArea), "calibration.store-backup-ack", stored));
  return regs;
}

}  // namespace voltarc::maint
