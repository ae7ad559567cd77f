// Which meter a process takes when several are plugged in: `--device PATH|SERIAL|N`
// names one by its interface path, its HID serial string, or its index in the list
// `voltarc-cli devices` prints (meters only, in enumeration order).
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/link/transport.h"

namespace voltarc {

// The meter interfaces present, in enumeration order (what `devices` lists).
std::vector<HidInterfaceInfo> ListMeters(Transport& transport);

// The position in `meters` of the one `choice` names: an exact path first, then a serial,
// then a decimal index. Nothing when none matches.
std::optional<std::size_t> MatchDevice(const std::vector<HidInterfaceInfo>& meters, const std::string& choice);

// A short name for the meter in titles and file names: its serial, else its path.
std::string MeterName(const HidInterfaceInfo& meter);

// True when the meter reports its bootloader's manufacturer string.
bool InBootloader(const HidInterfaceInfo& meter);

}  // namespace voltarc
