/*
 * Turns recorded values into the readout strip texts. AccumulateSample adds each sample to the
 * totals, the Format helpers render the totals and the elapsed time, and UpdateRecordingReadouts
 * fills a live recording's slots. For imported and offline pages, ComputePageExtents scans every
 * point once in blocks, and PageCommon writes the slots these pages share from the result.
 */
#include "core/record/readouts.h"

#include "core/record/record_text_format.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace voltarc {

void AccumulateSample(RecordingTotals& totals, double voltage, double current, double intervalS) {
  // Current in A times seconds divided by 3.6 gives mAh: 2 A over 0.1 s adds about 0.0556.
  totals.capacity += current * intervalS / 3.6;
  totals.energy += voltage * current * intervalS / 3.6;
}

void ResetTotals(RecordingTotals& totals) { totals = {}; }


// The same clock text as the files and the imported pages: one millisecond count, clamped.
std::string FormatElapsed(double days) { return FormatClock(SplitDays(days)); }

namespace {
std::string FormatTotal(double milli, const char* big, const char* small) {
  // 12345 mAh shows as "12.3450 Ah", 1500 as "1500.000 mAh", 500 as "500.0000 mAh".
  if (milli > 9999) return FormatFixed(milli / 1000, 4) + " " + big;
  if (milli > 999) return FormatFixed(milli, 3) + " " + small;
  return FormatFixed(milli, 4) + " " + small;
}
Text Count6(std::size_t n) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%06d", static_cast<int>(n));
  return Text(VOLTARC_TEXT("Recording", "数据:%1个")).Arg(buf);
}
}  // namespace

std::string FormatCapacity(double capacityMah) { return FormatTotal(capacityMah, "Ah", "mAh"); }
std::string FormatEnergy(double energyMwh) { return FormatTotal(energyMwh, "Wh", "mWh"); }

void UpdateRecordingReadouts(ReadoutTexts& slots, const RecordingReadoutInputs& in) {
  if (in.mode == DisplayMode::Static) {
    if (in.voltageVisible) {
      slots[0] = Text::Verbatim("max:" + FormatFixed(in.voltageMax, 4) + "V");
      slots[1] = Text::Verbatim("min:" + FormatFixed(in.voltageMin, 4) + "V");
    }
    if (in.currentVisible) {
      slots[8] = Text::Verbatim("max:" + FormatFixed(in.currentMax, 4) + "A");
      slots[9] = Text::Verbatim("min:" + FormatFixed(in.currentMin, 4) + "A ");
    }
  } else {
    // In dynamic mode the peak-to-peak value is written only when both extremes exist and their
    // spread is under 1000 mV; otherwise the slot keeps its old text. 3.70 V and 3.65 V give
    // "Vp-p:50.0000mV".
    if (in.visibleVoltageMax && in.visibleVoltageMin) {
      const double pp = (*in.visibleVoltageMax - *in.visibleVoltageMin) * 1000;
      if (pp < 1000) slots[0] = Text::Verbatim("Vp-p:" + FormatFixed(pp, 4) + "mV");
    }
    if (in.visibleCurrentMax && in.visibleCurrentMin) {
      const double pp = (*in.visibleCurrentMax - *in.visibleCurrentMin) * 1000;
      if (pp < 1000) slots[8] = Text::Verbatim("Ip-p:" + FormatFixed(pp, 4) + "mA");
    }
  }
  // The elapsed time, totals and count slots are written in both modes.
  slots[4] = Text::Verbatim(FormatElapsed(in.lastTimeDays));
  slots[3] = Text::Verbatim(FormatCapacity(in.totals.capacity));
  slots[5] = Text::Verbatim(FormatEnergy(in.totals.energy));
  slots[2] = Count6(in.pointCount);
}

PageExtents ComputePageExtents(const PointSource& points) {
  PageExtents e;
  const std::size_t n = points.Count();
  e.pointCount = n;
  // The buffer holds at most 4096 points; an empty source gives a zero-size buffer, the loop never
  // runs, and every extent stays zero.
  std::vector<RecordingPoint> buf(std::min<std::size_t>(n, 4096));
  bool first = true;
  for (std::size_t at = 0; at < n; at += buf.size()) {
    const std::size_t k = std::min(buf.size(), n - at);
    points.Read(at, k, buf.data());
    for (std::size_t i = 0; i < k; ++i) {
      const RecordingPoint& p = buf[i];
      // The first point seeds every extreme, so all-negative currents are not compared against the
      // zero defaults.
      if (first) {
        e.voltageMax = e.voltageMin = p.voltage;
        e.currentMax = e.currentMin = p.current;
        e.lastTimeDays = p.time;
        first = false;
        continue;
      }
      e.voltageMax = std::max(e.voltageMax, p.voltage);
      e.voltageMin = std::min(e.voltageMin, p.voltage);
      e.currentMax = std::max(e.currentMax, p.current);
      e.currentMin = std::min(e.currentMin, p.current);
      // The largest time is kept rather than the last one read, so unordered time stamps still
      // give the maximum.
      e.lastTimeDays = std::max(e.lastTimeDays, p.time);
    }
  }
  return e;
}

namespace {
void PageCommon(ReadoutTexts& slots, const PageExtents& page) {
  slots[0] = Text::Verbatim("max:" + FormatFixed(page.voltageMax, 4) + "V");
  slots[1] = Text::Verbatim("min:" + FormatFixed(page.voltageMin, 4) + "V");
  slots[2] = Count6(page.pointCount);
  // Unlike the recording strip, slot 4 here carries the time caption; slots 3 and 5 are not
  // written.
  slots[4] = Text(VOLTARC_TEXT("Recording", "时间(Time) %1")).Arg(FormatElapsed(page.lastTimeDays));
  slots[8] = Text::Verbatim("max:" + FormatFixed(page.currentMax, 4) + "A");
  slots[9] = Text::Verbatim("min:" + FormatFixed(page.currentMin, 4) + "A ");
}
}  // namespace

void ImportedPageReadouts(ReadoutTexts& slots, const PageExtents& page, double importMs) {
  PageCommon(slots, page);
  // Slot 5 of an imported page shows how long the import took.
  slots[5] = Text(VOLTARC_TEXT("Recording", "耗时:%1mS")).Arg(FormatFixed(importMs, 4));
}

// Offline pages take only the shared slots, so slots 3 and 5 keep whatever they held.
void OfflinePageReadouts(ReadoutTexts& slots, const PageExtents& page) { PageCommon(slots, page); }

}  // namespace voltarc
