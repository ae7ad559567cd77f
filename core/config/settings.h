// Every section and key of config.ini with its form and default, and the
// typed accessors the application reads and writes them through. Every read goes to the
// file with its default; every write goes to the file at once (no apply step, no cache).
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/config/profile.h"

namespace voltarc {

enum class KeyForm { Integer, String, Colour };

// One key of config.ini. `textDefault` is the default of string and colour keys (a
// colour default in its stored "%06x"-like form), `intDefault` that of integer keys.
struct ConfigKey {
  std::string_view section;
  std::string_view key;
  KeyForm form;
  int intDefault;
  std::string_view textDefault;
};

namespace cfg {
inline constexpr ConfigKey kLanguage{"LANGUAGE", "value", KeyForm::Integer, 0, {}};
inline constexpr ConfigKey kVoltageColor{"COLOR", "Voltage", KeyForm::Colour, 0, "50FFFF"};
inline constexpr ConfigKey kCurrentColor{"COLOR", "Current", KeyForm::Colour, 0, "FFFF50"};
inline constexpr ConfigKey kThirdCurveColor{"COLOR", "Power", KeyForm::Colour, 0, "FFFF50"};
inline constexpr ConfigKey kBackgroundColor{"COLOR", "Background", KeyForm::Colour, 0, "3C3C3C"};
inline constexpr ConfigKey kGridColor{"COLOR", "Grid", KeyForm::Colour, 0, "FFFF50"};
inline constexpr ConfigKey kAxesColor{"COLOR", "Axes", KeyForm::Colour, 0, "FFFF50"};
inline constexpr ConfigKey kLabelColor{"COLOR", "Label", KeyForm::Colour, 0, "FFFF50"};
inline constexpr ConfigKey kVoltageWidth{"WIDTH", "Voltage", KeyForm::Integer, 1, {}};
inline constexpr ConfigKey kCurrentWidth{"WIDTH", "Current", KeyForm::Integer, 1, {}};
inline constexpr ConfigKey kTimeEnd{"DATA", "TimeEnd", KeyForm::Integer, 1000, {}};
inline constexpr ConfigKey kVoltageEnd{"DATA", "VoltageEnd", KeyForm::Integer, 100, {}};
inline constexpr ConfigKey kCurrentEnd{"DATA", "CurrentEnd", KeyForm::Integer, 100, {}};
inline constexpr ConfigKey kImageSize{"DATA", "ImageSize", KeyForm::Integer, 1, {}};
// The misspelling is the system's own key name. Default 1 at start-up;
// the firmware update dialog's check box reads it with kAutoUpdateCheckBoxDefault.
inline constexpr ConfigKey kAutoUpdate{"DATA", "ATUOUPDATE", KeyForm::Integer, 1, {}};
inline constexpr int kAutoUpdateCheckBoxDefault = 0;
inline constexpr ConfigKey kCalibrationBackup{"DATA", "CALBK", KeyForm::Integer, 0, {}};
// Default: the data folder (the program's folder followed by "data"), known only at run
// time: see AppSettings::DefaultDataDir.
inline constexpr ConfigKey kSavePath{"STRING", "Path", KeyForm::String, 0, {}};
inline constexpr ConfigKey kTitle{"STRING", "Title", KeyForm::String, 0, "VOLTARC"};

inline constexpr std::array kAllKeys = {
    kLanguage,     kVoltageColor, kCurrentColor, kThirdCurveColor, kBackgroundColor,
    kGridColor,    kAxesColor,    kLabelColor,   kVoltageWidth,    kCurrentWidth,
    kTimeEnd,      kVoltageEnd,   kCurrentEnd,   kImageSize,       kAutoUpdate,
    kCalibrationBackup, kSavePath, kTitle};
}  // namespace cfg

// LANGUAGE/value. Any other value leaves the system's choice.
enum class UiLanguage : int { System = 0, SimplifiedChinese = 1, TraditionalChinese = 2, English = 3 };

// The seven colour keys of section COLOR. The settings dialog offers the first six (their
// colour codes 1 to 6); nobody writes Power.
enum class ColorRole : int {
  Voltage = 1,
  Current = 2,
  Background = 3,
  Grid = 4,
  Axes = 5,
  Label = 6,
  Power = 7,
};
const ConfigKey& ColorKey(ColorRole role);
// Colour code 1 to 6 to its role; nullopt for any other code.
std::optional<ColorRole> ColorRoleFromCurveColorCode(int code);

// Snapshot size in pixels for DATA/ImageSize: 0 800x480, 1 1280x720,
// 2 1920x1080, 3 2560x1440, 4 3840x2160; any other index counts as 1.
struct PixelSize {
  int width;
  int height;
  friend constexpr bool operator==(const PixelSize&, const PixelSize&) = default;
};
PixelSize SnapshotPixelSize(int imageSizeIndex);

class AppSettings {
 public:
  // `configFile`: see ResolveConfigPath; `defaultDataDir`: see ResolveDataDir (the
  // default of STRING/Path and the snapshot's fallback folder).
  AppSettings(std::filesystem::path configFile, std::filesystem::path defaultDataDir);

  PrivateProfile& Profile() { return profile_; }
  const PrivateProfile& Profile() const { return profile_; }
  const std::filesystem::path& DefaultDataDir() const { return defaultDataDir_; }

  // Generic access through the key table (default from the table).
  int ReadInt(const ConfigKey& k) const;
  std::string ReadString(const ConfigKey& k) const;
  Rgb ReadColor(const ConfigKey& k) const;
  bool WriteInt(const ConfigKey& k, int value);
  bool WriteString(const ConfigKey& k, std::string_view value);
  bool WriteColor(const ConfigKey& k, Rgb value);

  // LANGUAGE/value: 0 system, 1 Simplified Chinese, 2 Traditional Chinese, 3 English
  // (raw; values outside 0..3 are returned as stored).
  int Language() const;
  bool SetLanguage(int value);

  // COLOR/*
  Rgb Color(ColorRole role) const;
  bool SetColor(ColorRole role, Rgb value);
  Rgb VoltageColor() const { return Color(ColorRole::Voltage); }
  Rgb CurrentColor() const { return Color(ColorRole::Current); }
  Rgb ThirdCurveColor() const { return Color(ColorRole::Power); }
  Rgb BackgroundColor() const { return Color(ColorRole::Background); }
  Rgb GridColor() const { return Color(ColorRole::Grid); }
  Rgb AxesColor() const { return Color(ColorRole::Axes); }
  Rgb LabelColor() const { return Color(ColorRole::Label); }
  bool SetVoltageColor(Rgb c) { return SetColor(ColorRole::Voltage, c); }
  bool SetCurrentColor(Rgb c) { return SetColor(ColorRole::Current, c); }
  bool SetBackgroundColor(Rgb c) { return SetColor(ColorRole::Background, c); }
  bool SetGridColor(Rgb c) { return SetColor(ColorRole::Grid, c); }
  bool SetAxesColor(Rgb c) { return SetColor(ColorRole::Axes, c); }
  bool SetLabelColor(Rgb c) { return SetColor(ColorRole::Label, c); }

  // WIDTH/Voltage, WIDTH/Current (current and third-curve series): 1 to 4 (raw).
  int VoltageWidth() const;
  bool SetVoltageWidth(int width);
  int CurrentWidth() const;
  bool SetCurrentWidth(int width);

  // DATA/TimeEnd, VoltageEnd, CurrentEnd: the recorder's end conditions in thousandths
  // of hours, volts and amperes, raw (the recorder applies its own range corrections).
  int EndTimeMilliHours() const;
  bool SetEndTimeMilliHours(int value);
  int EndVoltageMillivolts() const;
  bool SetEndVoltageMillivolts(int value);
  int EndCurrentMilliamps() const;
  bool SetEndCurrentMilliamps(int value);

  // DATA/ImageSize: snapshot size index 0 to 4 (raw; see SnapshotPixelSize).
  int ImageSize() const;
  bool SetImageSize(int index);

  // DATA/ATUOUPDATE: automatic update check. Missing counts as on at start-up
  // and as unchecked in the firmware update dialog.
  bool AutoUpdateAtStartup() const;
  bool AutoUpdateCheckBox() const;
  bool SetAutoUpdate(bool on);  // written as "%d", 1 or 0

  // DATA/CALBK: non-zero enables the calibration backup area.
  int CalibrationBackup() const;

  // STRING/Path: folder for exports and snapshots, UTF-8; default DefaultDataDir().
  std::string SavePath() const;
  bool SetSavePath(std::string_view folder);
  // The folder recordings, snapshots and recording journals go to: STRING/Path, or the
  // default data folder when the key is blank.
  std::filesystem::path DataFolder() const;
  // DataFolder() when it exists, else the default data folder (where the GUI then writes).
  std::filesystem::path WritableDataFolder() const;

  // STRING/Title: title of every new chart; default "VOLTARC". May be set empty.
  std::string Title() const;
  bool SetTitle(std::string_view title);

 private:
  PrivateProfile profile_;
  std::filesystem::path defaultDataDir_;
};

}  // namespace voltarc
