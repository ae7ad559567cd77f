/*
 * Converts calibration constants between the values the dialog edits and the meter's config-block
 * bytes, and checks edits against per-field rules. DecodeCalibrationBlock reads gains and zero
 * from a block reply, and reads temperature fields only from the backup area.
 * EncodeCalibrationWrite scales and truncates values through ToRaw into the write layout. kRules
 * supplies CheckCalEdit, SpinCalValue and FormatCalValue with each field's ranges, steps, decimals
 * and error text. OneKeyResult derives a new gain or zero from a reference value and a live
 * reading.
 */
#include "core/maint/calibration_block.h"
#include "core/base/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace voltarc::maint {

namespace {

// Non-finite input gives 0, and clamping to the int32 range keeps the cast defined. Truncation
// goes toward zero: 3.99 gives 3 and -3.99 gives -3.
std::int32_t Trunc32(double v) {
  if (!std::isfinite(v)) return 0;
  return std::int32_t(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

// Truncated to an integer, then kept as its low byte (a signed byte on the wire).
std::uint8_t TruncByte(double v) {
  if (!std::isfinite(v)) return 0;
  // -3.7 truncates to -3, which is kept as the byte 0xFD.
  return std::uint8_t(std::int64_t(std::clamp(std::trunc(v), -1e15, 1e15)) & 0xFF);
}

constexpr double kStep4Single = 9.999999747378752e-05;  // 1e-4f
constexpr double kStep5Single = 9.999999747378752e-06;  // 1e-5f

// The temperature rules have no spin range, so SpinCalValue does not clamp their values.
const CalFieldRule kRules[] = {
    {CalField::ReferenceVoltage, 4, 5, 20, 5, 20, kStep4Single, kStep4Single, VOLTARC_TEXT("CalibrationDialog", "基准电压输入格式错误。请重新输入。"), "5-20",
     nullptr},
    {CalField::ReferenceCurrent, 4, 1, 5, 1, 5, kStep4Single, kStep4Single, VOLTARC_TEXT("CalibrationDialog", "基准电流输入格式错误。请重新输入。"), "1-5",
     nullptr},
    {CalField::VoltageGain, 5, 0.5, 20, 0.5, 20, 1.0000099791795947e-05, kStep5Single,
     VOLTARC_TEXT("CalibrationDialog", "电压增益输入格式错误。请重新输入。"), "0.5-20", &CalibrationConstants::voltageGain},
    {CalField::CurrentGain, 5, 0.5, 20, 0.5, 10, 1.0000099791795947e-05, kStep5Single,
     VOLTARC_TEXT("CalibrationDialog", "电流增益输入格式错误。请重新输入。"), "0.5-20", &CalibrationConstants::currentGain},
    {CalField::CurrentZero, 4, -10, 10, -5, 5, 1.0000100155593827e-04, kStep4Single, VOLTARC_TEXT("CalibrationDialog", "电流零点输入格式错误。请重新输入。"),
     "-5-+5", &CalibrationConstants::currentZero},
    {CalField::TempReference, 1, 10, 40, std::nullopt, std::nullopt, 0, 0, VOLTARC_TEXT("CalibrationDialog", "温度基准格式错误。请重新输入。"), "",
     &CalibrationConstants::tempReference},
    {CalField::TempDrift, 1, -100, 100, std::nullopt, std::nullopt, 0, 0, VOLTARC_TEXT("CalibrationDialog", "温漂格式错误。请重新输入。"), "",
     &CalibrationConstants::tempDrift},
};

}  // namespace

CalibrationRaw ToRaw(const CalibrationConstants& c) {
  const auto& W = layout::kCalibrationWrite;
  return {Trunc32(c.voltageGain * W.gainMultiplier), Trunc32(c.currentGain * W.gainMultiplier),
          Trunc32(c.currentZero * W.zeroMultiplier)};
}

void DecodeCalibrationBlock(const ReplyView& r, CalibrationConstants& c) {
  const std::span<const std::uint8_t> b(r.raw().data(), r.raw().size());
  const auto& L = layout::kConfigBlock;
  c.voltageGain = layout::Value(b, L.gainV);
  c.currentGain = layout::Value(b, L.gainI);
  c.currentZero = layout::Value(b, L.zeroI);
  // Only the backup area carries temperature fields. For other areas tempOffset is zeroed, and
  // tempReference and tempDrift keep their previous values.
  if (r.index() == std::uint8_t(CalArea::Backup)) {
    c.tempOffset = layout::Value(b, L.tempOffset);
    c.tempReference = layout::Value(b, L.tempReference);
    c.tempDrift = layout::Value(b, L.tempDrift);
  } else {
    c.tempOffset = 0;
  }
}

std::array<std::uint8_t, proto::kConfigBlockDataSize> EncodeCalibrationWrite(const CalibrationConstants& c,
                                                                               bool withTemperature) {
  std::array<std::uint8_t, proto::kConfigBlockDataSize> d{};
  // Data byte k lands at report offset k + 6.
  const std::span<std::uint8_t> s(d);
  auto put = [&](const layout::Field& f, std::int64_t raw) {
    // The array begins at data byte 0, so field offsets are shifted back by the block's data
    // offset.
    layout::PutRaw(s, layout::Shifted(f, -layout::kBlockDataOffset), raw);
  };
  const auto& W = layout::kCalibrationWrite;
  const CalibrationRaw raw = ToRaw(c);
  put(W.gainV, raw.voltageGain);
  put(W.gainI, raw.currentGain);
  put(W.zeroI, raw.currentZeroUa);
  // Without temperature, those bytes stay zero from the value-initialised array.
  if (withTemperature) {
    put(W.tempOffset, TruncByte(c.tempOffset));
    put(W.tempReference, TruncByte(c.tempReference));
    put(W.tempDrift, TruncByte(c.tempDrift));
  }
  return d;
}

const CalFieldRule& RuleOf(CalField field) {
  for (const CalFieldRule& r : kRules)
    if (r.field == field) return r;
  // A field with no rule falls back to the first rule.
  return kRules[0];
}

double LeadingDecimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool neg = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) neg = text[i++] == '-';
  double v = 0;
  auto r = std::from_chars(text.data() + i, text.data() + text.size(), v, std::chars_format::general);
  // Text that does not parse, such as empty text or "abc", reads as 0, which is then checked
  // against the range like any other value.
  if (r.ec != std::errc() || !std::isfinite(v)) return 0;
  return neg ? -v : v;
}

std::string FormatCalValue(CalField field, double value) { return FormatFixed(value, RuleOf(field).decimals); }

CalEditCheck CheckCalEdit(CalField field, std::string_view text, std::optional<TextSource> errorText) {
  const CalFieldRule& rule = RuleOf(field);
  CalEditCheck out;
  const double v = LeadingDecimal(text);
  // Both bounds are inclusive.
  if (v >= rule.editMin && v <= rule.editMax) {
    out.accepted = true;
    out.value = v;
    out.shown = FormatFixed(v, rule.decimals);
    return out;
  }
  const bool above = v > rule.editMax;
  out.warning = Text::Verbatim("%1\n%2")
                    .Arg(errorText ? *errorText : rule.errorText)
                    .Arg(above ? Text(kMustBeBelow).Arg(FormatFixed(rule.editMax, 1))
                               : Text(kMustBeAbove).Arg(FormatFixed(rule.editMin, 2)));
  // Out of range, the shown text snaps to the nearer bound with at least three decimals. A
  // one-decimal field, for example, shows its bound with 3 decimals.
  out.shown = FormatFixed(above ? rule.editMax : rule.editMin, std::max(rule.decimals, 3));
  return out;
}

double SpinCalValue(CalField field, double value, bool up) {
  const CalFieldRule& rule = RuleOf(field);
  double v = up ? value + rule.stepUp : value - rule.stepDown;
  // Clamping applies only when the rule has both spin bounds.
  if (rule.spinMin && rule.spinMax) v = std::clamp(v, *rule.spinMin, *rule.spinMax);
  return v;
}

std::optional<double> OneKeyResult(OneKey kind, const CalibrationConstants& c, double reference, double live) {
  switch (kind) {
    case OneKey::Voltage: {
      // Live 0 makes x infinite, so the result is rejected. Reference 10, live 5 and gain 2 give
      // 10 / 2.5 = 4, times kOneKeyFactor.
      const double x = reference / (live / c.voltageGain) * kOneKeyFactor;
      if (std::isfinite(x) && x > 0.5 && x < 20) return x + kOneKeyNudge;
      return std::nullopt;
    }
    case OneKey::Current: {
      const double x = reference / (live / c.currentGain) * kOneKeyFactor;
      // The range check is exclusive at both ends. Unlike the voltage and zero cases, the current
      // gain gets no nudge.
      if (std::isfinite(x) && x > 0.5 && x < 20) return x;
      return std::nullopt;
    }
    case OneKey::Zero: {
      const double x = live / c.currentGain + c.currentZero;
      if (std::isfinite(x) && x > -10 && x < 10) return x + kOneKeyNudge;
      return std::nullopt;
    }
  }
  // Reached only for a value outside the three enumerators.
  return std::nullopt;
}

Text OneKeyErrorText(OneKey kind) {
  switch (kind) {
    case OneKey::Voltage:
      return VOLTARC_TEXT("CalibrationDialog", "电压一键校准错误!\n您是否在无电压时点击了校准按钮。");
    case OneKey::Current:
      return VOLTARC_TEXT("CalibrationDialog", "电流一键校准错误!\n您是否在无电流时点击了校准按钮。");
    case OneKey::Zero:
      return VOLTARC_TEXT("CalibrationDialog", "电流置零错误!\n您是否在有大电流时点击了电流置零按钮。");
  }
  return {};
}

}  // namespace voltarc::maint
