// Text crossing from the core (UTF-8 std::string) into Qt.
#pragma once
#include <QString>
#include <string_view>

namespace voltarc::ui {

inline QString Utf8(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace voltarc::ui
