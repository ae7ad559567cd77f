/*
 * Walks the journals listed for the configured and the default data folder, deleting empty ones
 * and asking about the rest one at a time; the first one the user accepts is kept as a recording
 * file and handed to the import.
 */
#include "ui/record/journal_offer.h"
#include "ui/widgets/qt_text.h"

#include <filesystem>
#include <system_error>

#include "core/record/record_text_format.h"
#include "core/record/recording_file.h"
#include "core/record/recording_journal.h"
#include "ui/record/recording_files.h"
#include "ui/app/notices.h"

namespace voltarc::ui {

namespace {
const QString kNoticeCaption = QStringLiteral("提示");
}  // namespace

bool OfferLeftJournals(RecordingFiles& files, const AppSettings& settings, QWidget* parent) {
  for (const JournalEntry& e : ListJournals({settings.DataFolder(), settings.DefaultDataDir()})) {
    if (e.inUse) continue;  // another instance is recording
    if (e.points == 0) {    // ended before its first point: nothing to get back
      std::error_code ec;
      // The error_code overload keeps a failed delete from throwing; the journal is simply
      // skipped.
      std::filesystem::remove(e.path, ec);
      continue;
    }
    const QString text = QString::fromUtf8(kMsgJournalFound)
                             .arg(e.points)
                             .arg(Utf8(FormatClock(SplitDays(e.lastTimeDays))))
                             .arg(Utf8(Utf8FromPath(e.path)));
    if (!AskYesNo(parent, kNoticeCaption, text, NoticeIcon::Question, /*yesByDefault=*/true)) continue;
    const auto kept = KeepJournalAsRecording(e.path);
    if (!kept) {
      ShowNotice(parent, kNoticeCaption, Utf8(kMsgJournalKeptFailed + kept.error().Message()), NoticeIcon::Warning);
      continue;
    }
    // Returns on the first accepted journal, whatever startImportOf reports, so later journals
    // wait for the next call.
    return files.startImportOf(Utf8(Utf8FromPath(kept.value())));
  }
  return false;
}

}  // namespace voltarc::ui
