/*
 * Keeps the meter's settings record and recording-group table and drives the settings dialog
 * through periodic timers. A read timer re-requests the block at readStep_ each period until a
 * reply advances it, from the settings record through the group blocks. User edits change the
 * record and start a write timer that resends until the meter acknowledges. Save waits for a
 * pending write before sending the store register, and live reports keep the current group and
 * recording state in step. Nothing progresses unless RegisterReplies has bound the reply handlers.
 */
#include "core/maint/meter_settings_logic.h"

#include <algorithm>

#include "core/link/routes.h"
#include "core/maint/calibration_logic.h"

namespace voltarc::maint {

MeterSettings::MeterSettings(MeterSender& sender, TimerService& timers, MeterSettingsView& view)
    : sender_(sender), timers_(timers), view_(view) {}

// The record's group number comes from the meter, so it is clamped into 0..kGroupCount-1 before
// indexing groups_.
int MeterSettings::currentGroup() const { return std::clamp(record_.currentGroup(), 0, kGroupCount - 1); }

std::array<std::string, kGroupCount> MeterSettings::GroupLines() const {
  std::array<std::string, kGroupCount> lines;
  const bool merged = record_.Flag(kFlagMerge);
  for (int i = 0; i < kGroupCount; ++i) lines[std::size_t(i)] = GroupLine(groups_[std::size_t(i)], i == currentGroup(), merged);
  return lines;
}

void MeterSettings::ShowValues() {
  view_.ShowSettings(MakeSettingsDisplay(record_));
  view_.EnableReset(true);
}

void MeterSettings::RebuildGroupList() { view_.SetGroupLines(GroupLines()); }

void MeterSettings::RefreshCurrentLine() {
  const int g = currentGroup();
  view_.SetGroupLine(g, GroupLine(groups_[std::size_t(g)], true, record_.Flag(kFlagMerge)));
}

void MeterSettings::Open() {
  ShowValues();
  StartRead(kReadStepSettings, kSetReadFirstPeriodMs);
}

void MeterSettings::Reread() { StartRead(kReadStepSettings, kSetReadAgainPeriodMs); }

// reReads_ restarts so a fresh read gets the full allowance of re-reads for unreadable group
// blocks.
void MeterSettings::StartRead(int step, int periodMs) {
  readStep_ = step;
  reReads_ = 0;
  timers_.Start(kSetTimerRead, periodMs);
}

void MeterSettings::StartWrite() {
  // Before the record has been read the kept bytes are not the meter's: writing them would
  // zero its settings and calibration constants.
  if (!recordRead_) return;
  // readStep_ is also the block index the write timer sends, so the write targets the settings
  // record.
  readStep_ = kReadStepSettings;
  timers_.Start(kSetTimerWrite, kSetWritePeriodMs);
}

// While dragging only the display follows; the write starts on release or on a move that is not a
// drag.
void MeterSettings::MoveSlider(SettingsSlider slider, int position, bool dragging) {
  maint::MoveSlider(record_, slider, position);
  ShowValues();
  if (!dragging) StartWrite();
}

void MeterSettings::ReleaseSlider(SettingsSlider) { StartWrite(); }

void MeterSettings::SetCheck(SettingsCheck check, bool on) {
  SetCheckState(record_, check, on);
  // Each group line depends on the merge flag, so the whole list is redrawn when it changes.
  if (check == SettingsCheck::Merge) RebuildGroupList();
  if (check != SettingsCheck::EMarker && check != SettingsCheck::Saver) ShowValues();
  StartWrite();
}

void MeterSettings::SelectList(SettingsList list, int index) {
  SetListSelection(record_, list, index);
  StartWrite();
}

void MeterSettings::SetRecord(const SettingsRecord& record) {
  // Compared before the assignment, since afterwards both sides would be the new record.
  const bool mergeChanged = record.Flag(kFlagMerge) != record_.Flag(kFlagMerge);
  record_ = record;
  if (mergeChanged) RebuildGroupList();
  ShowValues();
  StartWrite();
}

void MeterSettings::SetRecording(bool on) {
  recording_ = on;
  if (on) {
    timers_.Start(kSetTimerRecording, kSetRecordingPeriodMs);
    view_.SetRecordButtonText(kTextStopRecording);
  } else {
    timers_.Stop(kSetTimerRecording);
    view_.SetRecordButtonText(kTextStartRecording);
  }
}

bool MeterSettings::SendRegister(proto::Reg reg, int value) {
  const std::uint8_t v[] = {std::uint8_t(value)};
  return WriteRegister(sender_, reg, v).ok();
}

bool MeterSettings::ToggleRecording(int group) {
  if (group < 0 || group >= kGroupCount) return false;
  return SendRegister(kRegRecordGroup, group);
}
bool MeterSettings::DeleteGroup(int group) {
  if (group < 0 || group >= kGroupCount) return false;
  return SendRegister(kRegDeleteGroup, group);
}
bool MeterSettings::DeleteAll() { return SendRegister(kRegDeleteAll, 1); }
bool MeterSettings::FactoryReset() { return SendRegister(kRegFactoryReset, 1); }

void MeterSettings::ReadGroup(int group) {
  if (group < 0 || group >= kGroupCount) return;
  if (recording_) {
    view_.ShowBox(kMsgMeterRecording, kNoticeCaption);
    return;
  }
  const int n = groups_[std::size_t(group)].records;
  // A count of 0 or 1 is treated as an empty group and nothing is read.
  if (n <= 1) {
    view_.ShowBox(kMsgGroupEmpty, kNoticeCaption);
    return;
  }
  const ReadoutRequest req{std::uint16_t(group), std::uint16_t(n), std::uint16_t(PacketsFor(n)),
                           std::uint16_t(record_.interval())};
  view_.SetProgressRange(req.packets);
  view_.StartReadout(req);
}

void MeterSettings::SendStore() {
  const std::uint8_t one[] = {1};
  const auto sent = WriteRegister(sender_, kRegStoreSettings, one);
  if (sent.ok()) {
    timers_.Stop(kSetTimerStore);
    view_.Close();
    return;
  }
  // A closed link is not retried; other failures use up storeRetries_, and once they reach zero
  // the notice is shown instead of another try.
  if (sent.error().kind == LinkErrorKind::Closed || --storeRetries_ <= 0) {
    timers_.Stop(kSetTimerStore);
    view_.ShowBox(kMsgStoreNotSent, kNoticeCaption);
    return;
  }
  timers_.Start(kSetTimerStore, kStoreRetryPeriodMs);
}

void MeterSettings::Save() {
  storeRetries_ = kStoreRetries;
  // An unacknowledged settings write goes first, or the store would keep the old values.
  if (timers_.IsRunning(kSetTimerWrite)) {
    timers_.Start(kSetTimerStore, kStoreRetryPeriodMs);
    return;
  }
  SendStore();
}

void MeterSettings::Cancel() {
  for (int id : {kSetTimerRead, kSetTimerWrite, kSetTimerStore, kSetTimerRecording}) timers_.Stop(id);
  view_.Close();
}

void MeterSettings::OnTimer(int id) {
  switch (id) {
    // The timer keeps running, so this request repeats every period until a reply moves readStep_
    // on or stops the timer.
    case kSetTimerRead: (void)RequestConfigBlock(sender_, std::uint8_t(readStep_)); break;
    case kSetTimerWrite:
      // Sent only when no earlier write is in flight; the write repeats each period until an
      // acknowledgement stops the timer.
      if (sender_.connected() && !sender_.writePending())
        (void)WriteConfigBlock(sender_, std::uint8_t(readStep_), EncodeSettingsWrite(record_));
      break;
    case kSetTimerStore:
      // While a write is still unacknowledged the store waits another period per remaining retry;
      // when the retries run out it sends anyway.
      if (timers_.IsRunning(kSetTimerWrite) && --storeRetries_ > 0) return;
      SendStore();
      break;
    case kSetTimerRecording: RefreshCurrentLine(); break;
    default: break;
  }
}

void MeterSettings::TakeGroupBlock(const ReplyView& r) {
  // The block index gives the first group it covers and how many entries it holds, each at a fixed
  // offset.
  const int first = FirstGroupOfBlock(r.index()), count = GroupsInBlock(r.index());
  bool anyValid = false;
  for (int k = 0; k < count; ++k) {
    groups_[std::size_t(first + k)] = DecodeGroupEntry(r.Bytes(layout::kGroupBlockEntryOffsets[k], kGroupEntrySize));
    anyValid = anyValid || groups_[std::size_t(first + k)].valid();
  }
  // A block with no valid entry is read again; reReads_ counts such replies in a row, and the one
  // that takes it past kGroupReReadLimit stops the read and ends the sequence as failed.
  if (!anyValid) {
    if (++reReads_ > kGroupReReadLimit) {
      timers_.Stop(kSetTimerRead);
      readStep_ = kReadStepSettings;
      RebuildGroupList();
      view_.ShowBox(kMsgGroupsUnreadable, kNoticeCaption);
      view_.SequenceDone(false);
    }
    return;  // the same index is read again
  }
  reReads_ = 0;
  // Not the last block yet: the next period's read asks for the following index.
  if (r.index() < kGroupBlockLast) {
    readStep_ = r.index() + 1;
    return;
  }
  readStep_ = kReadStepSettings;
  timers_.Stop(kSetTimerRead);
  groupsRead_ = true;
  RebuildGroupList();
  RefreshCurrentLine();
  ShowValues();
  view_.SequenceDone(true);
}

void MeterSettings::OnLiveReport(const ReplyView& r) {
  const GroupEntry e = DecodeGroupEntry(r.Bytes(layout::kGroupEntryOffset, kGroupEntrySize));
  // An invalid entry leaves the stored one in place, and only the current group is updated.
  if (e.valid()) groups_[std::size_t(currentGroup())] = e;
  const bool on = (r.U8(layout::kLiveFull.status.offset) & layout::kRecordingBit) != 0;
  // The meter's recording bit wins over the local state, switching the refresh timer and button
  // text to match.
  if (on != recording_) SetRecording(on);
}

void MeterSettings::OnRecordPacket(const ReplyView&) { view_.StepProgress(); }

void MeterSettings::OnSettingsRecord(const ReplyView& r) {
  // The record is in, so the running read moves on to the first group block.
  readStep_ = kGroupBlockFirst;
  reReads_ = 0;
  record_ = DecodeSettingsRecord(r);
  recordRead_ = true;
  ShowValues();
}

void MeterSettings::OnGroupBlock(const ReplyView& r) { TakeGroupBlock(r); }

void MeterSettings::OnSettingsRecordWritten(const ReplyView& r) {
  timers_.Stop(kSetTimerWrite);
  // After a settings write is acknowledged, any read still running continues with the group blocks
  // rather than the record.
  readStep_ = kGroupBlockFirst;
  view_.WriteAcknowledged(r.index());
}

void MeterSettings::OnLastGroupBlockWritten(const ReplyView& r) {
  timers_.Stop(kSetTimerWrite);
  view_.WriteAcknowledged(r.index());
}

void MeterSettings::OnRecordingAcknowledged(const ReplyView& r) {
  const int value = r.U8(layout::kRegisterReply.value.offset);
  SetRecording(value == kAckRecordingStarted);
  if (value == kAckRecordingStarted) StartRead(kReadStepSettings, kSetReadAgainPeriodMs);
  view_.RegisterAcknowledged(r.address(), value);
}

void MeterSettings::OnDeleteAcknowledged(const ReplyView& r) {
  const int value = r.U8(layout::kRegisterReply.value.offset);
  // After a confirmed delete the read begins at the first group block, skipping the settings
  // record.
  if (value == kAckDone) StartRead(kGroupBlockFirst, kSetReadAgainPeriodMs);
  view_.RegisterAcknowledged(r.address(), value);
}

void MeterSettings::OnFactoryResetAcknowledged(const ReplyView& r) {
  const int value = r.U8(layout::kRegisterReply.value.offset);
  if (value == kAckDone) {
    view_.SetResetStatus(kResetDone, kStatusGreen);
    // The meter's values are the factory ones now: a write still pending would put the
    // old ones back, so it is dropped and the record read again.
    timers_.Stop(kSetTimerWrite);
    StartRead(kReadStepSettings, kSetReadAgainPeriodMs);
  } else if (value == kAckFailed) {
    view_.SetResetStatus(kResetFailed, kStatusRed);
  } else {
    view_.SetResetStatus(kResetPending, kStatusPending);
  }
  view_.RegisterAcknowledged(r.address(), value);
}

std::vector<ReplyRouter::Registration> MeterSettings::RegisterReplies(ReplyRouter& router) {
  std::vector<ReplyRouter::Registration> regs;
  // Each registration calls the member handler on this object; the caller keeps the returned
  // registrations, and the sessions clear them before the logic is destroyed.
  const auto add = [&](const ReplyKey& key, const char* name, void (MeterSettings::*handler)(const ReplyView&)) {
    regs.push_back(router.Register(key, name, [this, handler](const ReplyView& r) { (this->*handler)(r); }));
  };
  add(routes::kLiveData, "settings.live", &MeterSettings::OnLiveReport);
  add(routes::kRecordPacket, "settings.record-packet", &MeterSettings::OnRecordPacket);
  add(routes::kSettingsRecord, "settings.record", &MeterSettings::OnSettingsRecord);
  add(routes::kSettingsBlocks, "settings.groups", &MeterSettings::OnGroupBlock);
  add(routes::kSettingsRecordWritten, "settings.write-ack", &MeterSettings::OnSettingsRecordWritten);
  add(routes::kLastGroupBlockWritten, "settings.write-ack-groups", &MeterSettings::OnLastGroupBlockWritten);
  add(routes::RegisterWritten(kRegRecordGroup), "settings.recording-ack", &MeterSettings::OnRecordingAcknowledged);
  add(routes::RegisterWritten(kRegDeleteGroup), "settings.delete-ack", &MeterSettings::OnDeleteAcknowledged);
  add(routes::RegisterWritten(kRegDeleteAll), "settings.delete-all-ack", &MeterSettings::OnDeleteAcknowledged);
  add(routes::RegisterWritten(kRegFactoryReset), "settings.reset-ack", &MeterSettings::OnFactoryResetAcknowledged);
  return regs;
}

}  // namespace voltarc::maint
