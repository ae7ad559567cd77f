/*
 * Maps typed settings onto config.ini keys. Each getter reads its ConfigKey through the
 * PrivateProfile with the table's default, and each setter writes straight back, so nothing is
 * kept beyond the file path and the default data folder. Free helpers turn colour roles into keys
 * and size indexes into pixel sizes. The default data folder given to the constructor is both
 * SavePath's default and DataFolder's fallback.
 */
#include "core/config/settings.h"

#include <system_error>

namespace voltarc {

namespace {

// u8string yields UTF-8 bytes whatever the platform's native path encoding, matching the UTF-8
// values the profile stores.
std::string PathToUtf8(const std::filesystem::path& p) {
  std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

// Indexed by DATA/ImageSize, 0 to 4.
constexpr std::array<PixelSize, 5> kSnapshotSizes = {
    PixelSize{800, 480}, PixelSize{1280, 720}, PixelSize{1920, 1080}, PixelSize{2560, 1440},
    PixelSize{3840, 2160}};

}  // namespace

// Power, and any value outside the listed roles, falls through to the third-curve key, so every
// role yields a key.
const ConfigKey& ColorKey(ColorRole role) {
  switch (role) {
    case ColorRole::Voltage: return cfg::kVoltageColor;
    case ColorRole::Current: return cfg::kCurrentColor;
    case ColorRole::Background: return cfg::kBackgroundColor;
    case ColorRole::Grid: return cfg::kGridColor;
    case ColorRole::Axes: return cfg::kAxesColor;
    case ColorRole::Label: return cfg::kLabelColor;
    case ColorRole::Power: break;
  }
  return cfg::kThirdCurveColor;
}

std::optional<ColorRole> ColorRoleFromCurveColorCode(int code) {
  // Codes 1 to 6 equal the enum values, so the cast maps 3 to Background; 0 and 7 (Power) are
  // refused.
  if (code < 1 || code > 6) return std::nullopt;
  return static_cast<ColorRole>(code);
}

PixelSize SnapshotPixelSize(int imageSizeIndex) {
  // An index out of range, such as -1 or 5, becomes 1, giving 1280x720.
  if (imageSizeIndex < 0 || imageSizeIndex >= static_cast<int>(kSnapshotSizes.size())) {
    imageSizeIndex = 1;
  }
  return kSnapshotSizes[static_cast<std::size_t>(imageSizeIndex)];
}

AppSettings::AppSettings(std::filesystem::path configFile, std::filesystem::path defaultDataDir)
    : profile_(std::move(configFile)), defaultDataDir_(std::move(defaultDataDir)) {}

// Each generic accessor uses the table's default: intDefault for integers, textDefault for strings
// and colours.
int AppSettings::ReadInt(const ConfigKey& k) const {
  return profile_.ReadInt(k.section, k.key, k.intDefault);
}
std::string AppSettings::ReadString(const ConfigKey& k) const {
  return profile_.ReadString(k.section, k.key, k.textDefault);
}
Rgb AppSettings::ReadColor(const ConfigKey& k) const {
  return profile_.ReadColor(k.section, k.key, k.textDefault);
}
bool AppSettings::WriteInt(const ConfigKey& k, int value) {
  return profile_.WriteInt(k.section, k.key, value);
}
bool AppSettings::WriteString(const ConfigKey& k, std::string_view value) {
  return profile_.WriteString(k.section, k.key, value);
}
bool AppSettings::WriteColor(const ConfigKey& k, Rgb value) {
  return profile_.WriteColor(k.section, k.key, value);
}

int AppSettings::Language() const { return ReadInt(cfg::kLanguage); }
bool AppSettings::SetLanguage(int value) { return WriteInt(cfg::kLanguage, value); }

Rgb AppSettings::Color(ColorRole role) const { return ReadColor(ColorKey(role)); }
bool AppSettings::SetColor(ColorRole role, Rgb value) { return WriteColor(ColorKey(role), value); }

int AppSettings::VoltageWidth() const { return ReadInt(cfg::kVoltageWidth); }
bool AppSettings::SetVoltageWidth(int width) { return WriteInt(cfg::kVoltageWidth, width); }
int AppSettings::CurrentWidth() const { return ReadInt(cfg::kCurrentWidth); }
bool AppSettings::SetCurrentWidth(int width) { return WriteInt(cfg::kCurrentWidth, width); }

int AppSettings::EndTimeMilliHours() const { return ReadInt(cfg::kTimeEnd); }
bool AppSettings::SetEndTimeMilliHours(int value) { return WriteInt(cfg::kTimeEnd, value); }
int AppSettings::EndVoltageMillivolts() const { return ReadInt(cfg::kVoltageEnd); }
bool AppSettings::SetEndVoltageMillivolts(int value) { return WriteInt(cfg::kVoltageEnd, value); }
int AppSettings::EndCurrentMilliamps() const { return ReadInt(cfg::kCurrentEnd); }
bool AppSettings::SetEndCurrentMilliamps(int value) { return WriteInt(cfg::kCurrentEnd, value); }

int AppSettings::ImageSize() const { return ReadInt(cfg::kImageSize); }
bool AppSettings::SetImageSize(int index) { return WriteInt(cfg::kImageSize, index); }

bool AppSettings::AutoUpdateAtStartup() const { return ReadInt(cfg::kAutoUpdate) != 0; }
// The same key with default 0 instead of the table's 1: a missing key is on at start-up but
// unchecked in the dialog, while a stored value gives both the same answer.
bool AppSettings::AutoUpdateCheckBox() const {
  return profile_.ReadInt(cfg::kAutoUpdate.section, cfg::kAutoUpdate.key,
                          cfg::kAutoUpdateCheckBoxDefault) != 0;
}
bool AppSettings::SetAutoUpdate(bool on) { return WriteInt(cfg::kAutoUpdate, on ? 1 : 0); }

int AppSettings::CalibrationBackup() const { return ReadInt(cfg::kCalibrationBackup); }

std::string AppSettings::SavePath() const {
  // The runtime data folder stands in for the table's empty default.
  return profile_.ReadString(cfg::kSavePath.section, cfg::kSavePath.key,
                             PathToUtf8(defaultDataDir_));
}
bool AppSettings::SetSavePath(std::string_view folder) { return WriteString(cfg::kSavePath, folder); }

std::filesystem::path AppSettings::WritableDataFolder() const {
  std::error_code ec;
  std::filesystem::path folder = DataFolder();
  // Only existence is tested; a folder that cannot be checked counts as missing.
  return std::filesystem::is_directory(folder, ec) ? folder : defaultDataDir_;
}

std::filesystem::path AppSettings::DataFolder() const {
  const std::string saved = SavePath();
  // Empty, or only spaces and tabs, counts as unset; a present but empty STRING/Path lands here
  // too, since ReadString returns "" for it.
  if (saved.find_first_not_of(" \t") == std::string::npos) return defaultDataDir_;
  // Built through u8string, so the stored bytes are taken as UTF-8 and not as the native narrow
  // encoding.
  return std::filesystem::path(std::u8string(saved.begin(), saved.end()));
}

std::string AppSettings::Title() const { return ReadString(cfg::kTitle); }
bool AppSettings::SetTitle(std::string_view title) { return WriteString(cfg::kTitle, title); }

}  // namespace voltarc
