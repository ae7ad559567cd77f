// The meter's calibration constants: the block layouts of configuration memory areas 0
// (main) and 1 (backup) as read and as written, the store registers, and the input rules
// of the calibration dialog's fields (edit range, spin range, steps, decimals).
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/link/layouts.h"
#include "core/link/protocol.h"
#include "core/link/reply.h"
#include "core/text/text.h"

namespace voltarc::maint {

// Areas of the calibration block (index of block read 0x22 / 0xF180).
enum class CalArea : std::uint8_t { Main = 0, Backup = 1 };

// The blocks as read and as written: layout::kConfigBlock and layout::kCalibrationWrite
// (core/link/layouts.h). Index byte of every calibration write, whichever area was read:
inline constexpr std::uint8_t kCalWriteIndex = layout::kCalibrationWrite.indexValue;

// Store commands (register write, value 1); acknowledged in the register reply's value byte.
inline constexpr proto::Reg kStoreMainArea = proto::Reg::ApplyCalibration;          // 0xB11B
inline constexpr proto::Reg kStoreBackupArea = proto::Reg::ApplyCalibrationBackup;  // 0xB117
enum class StoreAck : std::uint8_t { Failed = 0, Saved = 1 };  // any other value: still saving

// Colour of a status label.
struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
inline constexpr Rgb kStatusGreen{0, 200, 0};
inline constexpr Rgb kStatusRed{255, 0, 0};
inline constexpr Rgb kStatusPending{125, 125, 0};

struct CalibrationConstants {
  double voltageGain = 1.0;    // factor
  double currentGain = 1.0;    // factor
  double currentZero = 0.0;    // A
  double tempOffset = 0.0;     // degC, backup area only
  double tempReference = 25.0; // degC, backup area only
  double tempDrift = 0.0;      // backup area only
};

// Raw integers of the three constants as the meter keeps them.
struct CalibrationRaw {
  std::int32_t voltageGain = layout::kUnityGainRaw;
  std::int32_t currentGain = layout::kUnityGainRaw;
  std::int32_t currentZeroUa = 0;
};
CalibrationRaw ToRaw(const CalibrationConstants& c);  // the write truncations

// Takes a block read reply of area 0 or 1 into `c`: the three constants, and for the
// backup area the temperature constants (the main area sets the offset to 0).
void DecodeCalibrationBlock(const ReplyView& reply, CalibrationConstants& c);

// The 58 data bytes (report offsets 6 to 63) of the calibration write; the temperature
// bytes are written only `withTemperature`, zero otherwise.
std::array<std::uint8_t, proto::kConfigBlockDataSize> EncodeCalibrationWrite(const CalibrationConstants& c,
                                                                               bool withTemperature);

// ---- fields of the calibration dialog ----

enum class CalField : int {
  ReferenceVoltage,
  ReferenceCurrent,
  VoltageGain,
  CurrentGain,
  CurrentZero,
  TempReference,
  TempDrift,
};

struct CalFieldRule {
  CalField field;
  int decimals;
  double editMin, editMax;
  std::optional<double> spinMin, spinMax;  // none: the field has no spin button
  double stepUp, stepDown;                 // single-precision constants widened to double
  TextSource errorText;
  const char* rangeLabel;                  // text beside the edit; empty for hidden edits
  double CalibrationConstants::*value;     // null for the two references
};
const CalFieldRule& RuleOf(CalField field);
inline constexpr std::array<CalField, 7> kCalFields{
    CalField::ReferenceVoltage, CalField::ReferenceCurrent, CalField::VoltageGain, CalField::CurrentGain,
    CalField::CurrentZero,      CalField::TempReference,    CalField::TempDrift};
// The voltage-reference spin reports its own text.
inline constexpr TextSource kRefVoltageSpinError = VOLTARC_TEXT("CalibrationDialog", "基准电输入格式错误。请重新输入。");
inline constexpr TextSource kInputErrorCaption = VOLTARC_TEXT("CalibrationDialog", "输入错误提示");
// The second line of a refused value's warning, with the limit.
inline constexpr TextSource kMustBeBelow = VOLTARC_TEXT("Input", "应小于%1");
inline constexpr TextSource kMustBeAbove = VOLTARC_TEXT("Input", "应大于%1");
inline constexpr int kCalEditMaxChars = 7;

// Leading decimal number of an edit's text like atof, independent of the locale (none: 0).
double LeadingDecimal(std::string_view text);
// The value with the field's decimals, locale-independent.
std::string FormatCalValue(CalField field, double value);

struct CalEditCheck {
  bool accepted = false;
  double value = 0;     // accepted: the new value
  std::string shown;    // the edit's new text
  Text warning;         // refused: body of the box captioned kInputErrorCaption
};
// The check run when an edit loses the focus (or before a spin). `errorText` replaces the
// field's own text when given.
CalEditCheck CheckCalEdit(CalField field, std::string_view text, std::optional<TextSource> errorText = std::nullopt);

// One spin step from `value`: up adds the up step, down subtracts the down step, then the
// result is clamped to the spin range.
double SpinCalValue(CalField field, double value, bool up);

// ---- one-key calibration ----

inline constexpr double kOneKeyFactor = 1.0000001192092896;
inline constexpr double kOneKeyNudge = 0.000001;
enum class OneKey { Voltage, Current, Zero };
// New constant from the live reading, or nothing when it falls outside its range (a live
// reading of 0 has no finite result and counts as outside).
std::optional<double> OneKeyResult(OneKey kind, const CalibrationConstants& c, double reference, double live);
Text OneKeyErrorText(OneKey kind);
inline constexpr TextSource kOneKeyErrorCaption = kMessageError;

}  // namespace voltarc::maint
