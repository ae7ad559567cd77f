// MeterSettings: the logic of the meter-settings dialog (MeterSettingsDialog)
// without its widgets. It reads the settings record and the five group entries (blocks 0,
// 4, 5, 6), writes every change at once, follows the meter's offline recording from the
// live reports, drives the group and reset registers and starts the readout of a group.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "core/link/ports.h"
#include "core/link/router.h"
#include "core/link/sender.h"
#include "core/maint/calibration_block.h"
#include "core/maint/meter_settings_record.h"

namespace voltarc::maint {

// Timers of the settings logic (its own TimerService).
inline constexpr int kSetTimerRead = 0;
inline constexpr int kSetTimerWrite = 1;
inline constexpr int kSetTimerStore = 2;       // store command waiting for the write slot
inline constexpr int kSetTimerRecording = 10;  // refreshes the current group's line
inline constexpr int kSetReadFirstPeriodMs = 13;
inline constexpr int kSetReadAgainPeriodMs = 32;
inline constexpr int kSetWritePeriodMs = 6;
inline constexpr int kSetRecordingPeriodMs = 1000;
// A group block that keeps arriving invalid is read at most this often, then given up.
inline constexpr int kGroupReReadLimit = 50;

inline constexpr TextSource kSettingsTitle = VOLTARC_TEXT("MeterSettingsDialog", "仪表参数设置");
inline constexpr TextSource kNoticeCaption = kMessageNotice;
inline constexpr TextSource kTextStartRecording = VOLTARC_TEXT("MeterSettingsDialog", "开始记录");
inline constexpr TextSource kTextStopRecording = VOLTARC_TEXT("MeterSettingsDialog", "停止记录");
inline constexpr TextSource kResetDone = VOLTARC_TEXT("MeterSettingsDialog", "VOLTHOUND已经恢复到出厂状态!");
inline constexpr TextSource kResetFailed = VOLTARC_TEXT("MeterSettingsDialog", "失败");
inline constexpr TextSource kResetPending = VOLTARC_TEXT("MeterSettingsDialog", "正在恢复...");
inline constexpr TextSource kMsgMeterRecording =
    VOLTARC_TEXT("MeterSettingsDialog", "仪表正在记录曲线数据,为了不破坏数据的完整性,请停止后再读取.");
inline constexpr TextSource kMsgGroupEmpty = VOLTARC_TEXT("MeterSettingsDialog", "数据为空,数据请换一个通道试试.");
// Our own: the group blocks never became valid.
inline constexpr TextSource kMsgGroupsUnreadable =
    VOLTARC_TEXT("MeterSettingsDialog", "无法读取仪表的分组数据 (the meter's group data could not be read)");

// The five read steps: 0 (settings record), then the group blocks 4, 5, 6.
inline constexpr int kReadStepSettings = 0;

class MeterSettingsView {
 public:
  virtual ~MeterSettingsView() = default;
  virtual void ShowSettings(const SettingsDisplay& display) = 0;
  virtual void SetGroupLines(const std::array<std::string, kGroupCount>& lines) = 0;
  // Replaces one line and selects it.
  virtual void SetGroupLine(int group, const std::string& line) = 0;
  virtual void SetRecordButtonText(const Text& /*text*/) {}
  virtual void SetResetStatus(const Text& /*text*/, Rgb /*colour*/) {}
  virtual void EnableReset(bool /*enabled*/) {}
  virtual void ShowBox(const Text& text, const Text& caption) = 0;
  // Readout progress: range 0..packets, step 1, position 0; then one step per packet.
  virtual void SetProgressRange(int /*packets*/) {}
  virtual void StepProgress() {}
  // Hands a readout to the main window (the offline readout).
  virtual void StartReadout(const ReadoutRequest& /*request*/) {}
  virtual void Close() {}
  // The read sequence 0, 4, 5, 6 completed (or was given up).
  virtual void SequenceDone(bool /*complete*/) {}
  virtual void WriteAcknowledged(int /*index*/) {}
  virtual void RegisterAcknowledged(std::uint16_t /*reg*/, int /*value*/) {}
};

class MeterSettings {
 public:
  MeterSettings(MeterSender& sender, TimerService& timers, MeterSettingsView& view);

  // Opening: show the values and start the read sequence.
  void Open();
  // Starts reading everything again (read step 0).
  void Reread();

  // Edits. A slider that is being dragged only updates the values and labels; the write
  // starts when it is released, or at once for a change that is not a drag (keyboard).
  void MoveSlider(SettingsSlider slider, int position, bool dragging);
  void ReleaseSlider(SettingsSlider slider);
  void SetCheck(SettingsCheck check, bool on);
  void SelectList(SettingsList list, int index);
  // Replaces the kept record (CLI: several named fields at once) and writes it.
  void SetRecord(const SettingsRecord& record);

  // Group and reset buttons; false when the command could not be sent.
  bool ToggleRecording(int group);
  bool DeleteGroup(int group);
  bool DeleteAll();
  bool FactoryReset();
  void ReadGroup(int group);        // double-click in the group list
  void Save();                      // 1: store (0xB11D), then close
  void Cancel();                    // 2

  void OnTimer(int id);
  // The replies this dialog takes, each from its own row of the routing table.
  void OnLiveReport(const ReplyView& reply);             // the current group's entry, the recording bit
  void OnRecordPacket(const ReplyView& reply);           // a readout packet: progress
  void OnSettingsRecord(const ReplyView& reply);         // block 0 read
  void OnGroupBlock(const ReplyView& reply);             // group blocks 4 to 6 read
  void OnSettingsRecordWritten(const ReplyView& reply);  // block 0 written
  void OnLastGroupBlockWritten(const ReplyView& reply);  // block 6, the last of a write, written
  void OnRecordingAcknowledged(const ReplyView& reply);
  void OnDeleteAcknowledged(const ReplyView& reply);     // one group or all
  void OnFactoryResetAcknowledged(const ReplyView& reply);
  [[nodiscard]] std::vector<ReplyRouter::Registration> RegisterReplies(ReplyRouter& router);

  const SettingsRecord& record() const { return record_; }
  const std::array<GroupEntry, kGroupCount>& groups() const { return groups_; }
  int readStep() const { return readStep_; }
  bool recording() const { return recording_; }
  bool recordRead() const { return recordRead_; }
  bool groupsRead() const { return groupsRead_; }
  int currentGroup() const;
  std::array<std::string, kGroupCount> GroupLines() const;

 private:
  void ShowValues();
  void RebuildGroupList();
  void RefreshCurrentLine();
  void StartWrite();
  void StartRead(int step, int periodMs);
  void SetRecording(bool on);
  void TakeGroupBlock(const ReplyView& r);
  bool SendRegister(proto::Reg reg, int value);
  void SendStore();

  MeterSender& sender_;
  TimerService& timers_;
  MeterSettingsView& view_;
  SettingsRecord record_;
  std::array<GroupEntry, kGroupCount> groups_{};
  int readStep_ = kReadStepSettings;
  int reReads_ = 0;
  int storeRetries_ = 0;
  bool recording_ = false;
  bool recordRead_ = false, groupsRead_ = false;
};

}  // namespace voltarc::maint
