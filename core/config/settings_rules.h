// The rules behind the settings dialog that are not widget code: which key
// each control writes, how stored values map to list selections and back, and the checks
// of the save folder. The dialog only shows and forwards; everything here is testable
// without a window.
#pragma once
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/settings.h"
#include "core/text/text.h"

namespace voltarc::setdlg {

// The controls of the settings dialog that store a value or pick a colour.
enum SettingsControl : int {
  kPathEdit,
  kBrowseButton,
  kTitleEdit,
  kVoltageColorButton,
  kCurrentColorButton,
  kBackgroundColorButton,
  kGridColorButton,
  kAxesColorButton,
  kLabelColorButton,
  kVoltageStyleList,
  kCurrentStyleList,
  kVoltageWidthList,
  kCurrentWidthList,
  kImageSizeList,
  kLanguageList,
};

// The six colour buttons in dialog order; the role's value is its colour code.
struct ColorButton {
  SettingsControl control;
  ColorRole role;
};
inline constexpr std::array<ColorButton, 6> kColorButtons = {{
    {kVoltageColorButton, ColorRole::Voltage},
    {kCurrentColorButton, ColorRole::Current},
    {kBackgroundColorButton, ColorRole::Background},
    {kGridColorButton, ColorRole::Grid},
    {kAxesColorButton, ColorRole::Axes},
    {kLabelColorButton, ColorRole::Label},
}};
// The colour button's role; nullopt for any other id.
std::optional<ColorRole> ColorRoleOfButton(int control);

// The key a control writes; nullptr for controls that store nothing (the style lists,
// whose choice lives only in the series they were applied to). The browse button writes
// the path key, like the path edit.
const ConfigKey* KeyOfControl(int control);

// The two series whose pen the style and width lists change.
enum class PenSeries : int { Voltage = 0, Current = 1 };

// Style list items, index = pen style: 0 solid, 1 dashed, 2 dotted, 3 dash-dot,
// 4 dash-dot-dot.
enum class LineStyle : int { Solid = 0, Dash = 1, Dot = 2, DashDot = 3, DashDotDot = 4 };
inline constexpr std::array<std::string_view, 5> kStyleItems = {"-", "-------", ".......", "_._._._",
                                                                "_.._.._"};
std::optional<LineStyle> LineStyleFromListIndex(int index);

// Width list items: a blank first item, then "1" to "4" (item index = width).
inline constexpr std::array<std::string_view, 5> kWidthItems = {" ", "1", "2", "3", "4"};
inline constexpr int kMinLineWidth = 1;
inline constexpr int kMaxLineWidth = 4;
// The width a list index stands for. The blank item is no width: choosing it stores
// nothing (a width of 0 is outside the key's 1 to 4).
std::optional<int> WidthFromListIndex(int index);
// The list index showing a stored width: the width itself for 1 to 4, else the blank.
int WidthListIndex(int storedWidth);

// Snapshot size list items (index = DATA/ImageSize).
inline constexpr std::array<std::string_view, 5> kImageSizeItems = {"800X480", "720P", "1080P", "2K", "4K"};
// The list index showing a stored size: 0 to 4 as stored; anything else shows the size
// the snapshot really uses for it (index 1).
int ImageSizeListIndex(int storedIndex);
std::optional<int> ImageSizeFromListIndex(int index);

// Language list: 0 automatic (system), 1 Simplified Chinese, 2 Traditional Chinese,
// 3 English. A stored value outside 0 to 3 shows the automatic choice.
inline constexpr int kLanguageCount = 4;
int LanguageListIndex(int storedValue);
std::optional<int> LanguageFromListIndex(int index);

// --- Save folder (STRING/Path) ---

// Fixed texts of the path checks, shown as they are in every language.
inline constexpr std::string_view kEnterPathMessage = "Please enter a Path.";
inline constexpr TextSource kCreateFailedMessage = VOLTARC_TEXT("SettingsDialog", "创建失败!");

enum class SavePathCheck {
  Existing,      // a folder that exists: write the key
  Created,       // the folder was missing and is now created: write the key
  Empty,         // nothing (or only blanks) entered: tell the user, write nothing
  CreateFailed,  // missing and could not be created: tell the user, write nothing
};

// The folder operations the check needs, injectable so tests control failures.
struct FolderOps {
  std::function<bool(const std::filesystem::path&)> isDirectory;
  // Creates one folder level (its parent must exist); true when it now exists.
  std::function<bool(const std::filesystem::path&)> createDirectory;
  // Creates a folder and every missing parent; true when it now exists.
  std::function<bool(const std::filesystem::path&)> createDirectories;
  static FolderOps System();
};

// The check run when the path edit loses focus. `text` is UTF-8 as entered. Only one
// level is created: a path whose parent is missing fails, as does a path naming a file;
// the program's own default folder (`defaultFolder`) is made whole, parents included, as
// on a fresh account none of them exists yet.
SavePathCheck CheckSavePath(std::string_view text, const FolderOps& ops,
                            const std::filesystem::path& defaultFolder = {});
inline bool WritesPath(SavePathCheck r) { return r == SavePathCheck::Existing || r == SavePathCheck::Created; }
// The message to show for a result; empty when there is none.
Text SavePathMessage(SavePathCheck r);

// UTF-8 text to a path without re-encoding surprises on any platform.
std::filesystem::path PathFromUtf8(std::string_view text);

// --- Language change ---

// The arguments of the new instance started after a language change: the current
// command line without the program itself, so options such as --config stay in force.
std::vector<std::string> RestartArguments(const std::vector<std::string>& commandLine);

}  // namespace voltarc::setdlg
