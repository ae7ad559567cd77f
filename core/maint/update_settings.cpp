/*
 * Reads the firmware key and update server base URL from the UPDATE settings section.
 */
#include "core/maint/update_settings.h"

namespace voltarc {

std::string FirmwareKeySetting(const AppSettings& settings) { return settings.ReadString(cfg::kFirmwareKey); }

std::string UpdateServerSetting(const AppSettings& settings) { return settings.ReadString(cfg::kUpdateServer); }

}  // namespace voltarc
