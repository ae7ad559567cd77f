/*
 * Picks meters out of the transport's enumeration by vendor and product id, and resolves a
 * --device choice to one of them.
 */
#include "core/link/device_choice.h"

#include <charconv>

#include "core/base/text.h"
#include "core/link/protocol.h"

namespace voltarc {

std::vector<HidInterfaceInfo> ListMeters(Transport& transport) {
  std::vector<HidInterfaceInfo> out;
  for (auto& itf : transport.Enumerate())
    if (proto::IsMeterIdentity(itf.vendorId, itf.productId)) out.push_back(std::move(itf));
  return out;
}

std::optional<std::size_t> MatchDevice(const std::vector<HidInterfaceInfo>& meters, const std::string& choice) {
  if (choice.empty()) return std::nullopt;
  for (std::size_t k = 0; k < meters.size(); ++k)
    if (meters[k].path == choice) return k;
  for (std::size_t k = 0; k < meters.size(); ++k)
    if (!meters[k].serial.empty() && meters[k].serial == choice) return k;
  std::size_t index = 0;
  const char* end = choice.data() + choice.size();
  auto r = std::from_chars(choice.data(), end, index);
  // The whole text must be a decimal number below the list size: 1x and -1 fail, while 01 picks
  // index 1.
  if (r.ec == std::errc() && r.ptr == end && index < meters.size()) return index;
  return std::nullopt;
}

std::string MeterName(const HidInterfaceInfo& meter) { return meter.serial.empty() ? meter.path : meter.serial; }

// The comparison is case-insensitive, so a manufacturer of boot matches as well.
bool InBootloader(const HidInterfaceInfo& meter) { return EqualsIgnoreCase(meter.manufacturer, "BOOT"); }

}  // namespace voltarc
