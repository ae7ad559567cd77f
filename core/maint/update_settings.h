// config.ini keys of the firmware update beyond DATA/ATUOUPDATE (core/config/settings.h):
// the firmware key and the update server. Both were fixed in the program; they are settings
// so that a key change or another server needs no rebuild.
#pragma once
#include <string>
#include <string_view>

#include "core/config/settings.h"

namespace voltarc {

// The firmware key every published firmware file is encrypted with (16 ASCII characters).
inline constexpr std::string_view kDefaultFirmwareKey = "Vt4rc#Fw!k2Q8mZx";
// A placeholder that never resolves: the real server is configured per installation.
inline constexpr std::string_view kDefaultUpdateServer = "http://update.voltarc.invalid";

namespace cfg {
inline constexpr ConfigKey kFirmwareKey{"UPDATE", "FirmwareKey", KeyForm::String, 0, kDefaultFirmwareKey};
inline constexpr ConfigKey kUpdateServer{"UPDATE", "Server", KeyForm::String, 0, kDefaultUpdateServer};
inline constexpr ConfigKey kUpdateKeys[] = {kFirmwareKey, kUpdateServer};
}  // namespace cfg

// UPDATE/FirmwareKey, as stored (the loader reports a key that is not 16 ASCII characters).
std::string FirmwareKeySetting(const AppSettings& settings);
// UPDATE/Server: the base URL to which "/version.ini" is appended.
std::string UpdateServerSetting(const AppSettings& settings);

}  // namespace voltarc
