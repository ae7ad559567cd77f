// At start-up: recordings that a crash (or a closed window) left in the data folder as
// journals are offered to the user, one by one, newest first. A journal the user opens
// becomes an ordinary .osc file beside it (so it is offered only once and never lost) and
// is imported as a new curve page; one the user declines stays for the next start (or for
// voltarc-cli recover).
#pragma once

#include <QString>

#include "core/config/settings.h"

class QWidget;

namespace voltarc::ui {

class RecordingFiles;

// Ours: the question, with %1 the number of points, %2 the length (hh:mm:ss.mmm) and %3
// the journal file.
inline constexpr const char* kMsgJournalFound =
    "发现一条因程序意外结束而未保存的曲线记录(%1个数据, %2)。现在打开它吗?\n"
    "A recording that was not saved because the program ended unexpectedly was found "
    "(%1 points, %2). Open it now?\n%3";
inline constexpr const char* kMsgJournalKeptFailed = "无法保留记录文件 (cannot keep the recording file): ";

// Offers the journals left in `settings`' data folder; opens the first one the user takes
// (one import at a time) and returns whether it did. Call once the main window is shown.
bool OfferLeftJournals(RecordingFiles& files, const AppSettings& settings, QWidget* parent);

}  // namespace voltarc::ui
