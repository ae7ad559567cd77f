/*
 * Maps settings-dialog controls to config keys, converts stored values to list selections and
 * back, and checks the save folder. The FromListIndex functions give the value to store, or
 * nullopt when nothing should be stored. The ListIndex functions turn any stored value into a
 * selection the list can show. CheckSavePath touches the disk only through FolderOps, whose
 * System() uses std::filesystem.
 */
#include "core/config/settings_rules.h"

#include <algorithm>
#include <system_error>

namespace voltarc::setdlg {

std::optional<ColorRole> ColorRoleOfButton(int control) {
  for (const ColorButton& b : kColorButtons)
    if (b.control == control) return b.role;
  return std::nullopt;
}

const ConfigKey* KeyOfControl(int control) {
  // Colour buttons are resolved through the kColorButtons table before the switch, so none of them
  // needs a case of its own.
  if (auto role = ColorRoleOfButton(control)) return &ColorKey(*role);
  switch (control) {
    case kPathEdit:
    case kBrowseButton: return &cfg::kSavePath;
    case kTitleEdit: return &cfg::kTitle;
    case kVoltageWidthList: return &cfg::kVoltageWidth;
    case kCurrentWidthList: return &cfg::kCurrentWidth;
    case kImageSizeList: return &cfg::kImageSize;
    case kLanguageList: return &cfg::kLanguage;
    default: return nullptr;
  }
}

std::optional<LineStyle> LineStyleFromListIndex(int index) {
  if (index < 0 || index >= int(kStyleItems.size())) return std::nullopt;
  return static_cast<LineStyle>(index);
}

std::optional<int> WidthFromListIndex(int index) {
  // Index 0 is the blank item and yields nullopt; indices 1 to 4 are the widths themselves.
  if (index < kMinLineWidth || index > kMaxLineWidth) return std::nullopt;
  return index;
}

int WidthListIndex(int storedWidth) {
  return (storedWidth >= kMinLineWidth && storedWidth <= kMaxLineWidth) ? storedWidth : 0;
}

int ImageSizeListIndex(int storedIndex) {
  // A stored 9 or -1 shows index 1, which is 720P.
  return (storedIndex >= 0 && storedIndex < int(kImageSizeItems.size())) ? storedIndex : 1;
}

std::optional<int> ImageSizeFromListIndex(int index) {
  if (index < 0 || index >= int(kImageSizeItems.size())) return std::nullopt;
  return index;
}

int LanguageListIndex(int storedValue) {
  return (storedValue >= 0 && storedValue < kLanguageCount) ? storedValue : 0;
}

std::optional<int> LanguageFromListIndex(int index) {
  if (index < 0 || index >= kLanguageCount) return std::nullopt;
  return index;
}

FolderOps FolderOps::System() {
  FolderOps ops;
  ops.isDirectory = [](const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_directory(p, ec);
  };
  ops.createDirectory = [](const std::filesystem::path& p) {
    std::error_code ec;
    std::filesystem::create_directory(p, ec);  // one level only
    // Success means a folder exists afterwards, so one that was already there counts as made, and
    // a path naming a file gives false.
    return !ec && std::filesystem::is_directory(p, ec);
  };
  ops.createDirectories = [](const std::filesystem::path& p) {
    std::error_code ec;
    std::filesystem::create_directories(p, ec);
    return !ec && std::filesystem::is_directory(p, ec);
  };
  return ops;
}

std::filesystem::path PathFromUtf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

SavePathCheck CheckSavePath(std::string_view text, const FolderOps& ops, const std::filesystem::path& defaultFolder) {
  // A path of blanks only would otherwise become a folder with a blank name.
  const bool blank = std::all_of(text.begin(), text.end(), [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
  });
  if (blank) return SavePathCheck::Empty;
  const std::filesystem::path folder = PathFromUtf8(text);
  if (ops.isDirectory(folder)) return SavePathCheck::Existing;
  // Comparing normalised forms lets spellings such as a/./b and a/b both count as the default
  // folder.
  const bool isDefault = !defaultFolder.empty() && folder.lexically_normal() == defaultFolder.lexically_normal();
  // This reads as (isDefault && createDirectories set) ? createDirectories : createDirectory. For
  // example, /x/y/z with /x/y missing goes to createDirectory and ends as CreateFailed.
  const bool made = isDefault && ops.createDirectories ? ops.createDirectories(folder) : ops.createDirectory(folder);
  return made ? SavePathCheck::Created : SavePathCheck::CreateFailed;
}

Text SavePathMessage(SavePathCheck r) {
  switch (r) {
    // The enter-path text is shown untranslated, while the create-failed text is a translatable
    // source; Existing and Created give an empty Text.
    case SavePathCheck::Empty: return Text::Verbatim(std::string(kEnterPathMessage));
    case SavePathCheck::CreateFailed: return kCreateFailedMessage;
    default: return {};
  }
}

std::vector<std::string> RestartArguments(const std::vector<std::string>& commandLine) {
  if (commandLine.empty()) return {};
  // Drops the program path: {voltarc, --config, a.ini} gives {--config, a.ini}, and an empty
  // command line gives an empty list.
  return {commandLine.begin() + 1, commandLine.end()};
}

}  // namespace voltarc::setdlg
