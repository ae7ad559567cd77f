// Every box the windows show the user: a notice, an error of the core's error family, or a
// yes/no question. Nothing else in the interface opens a message box.
//
// Tests install one hook (ScopedNoticeHook) that sees each box instead of the user; it
// answers questions.
#pragma once
#include <QString>
#include <functional>

#include "core/base/result.h"
#include "ui/app/core_text.h"

class QWidget;

namespace voltarc::ui {

enum class NoticeIcon { None, Information, Warning, Question };

struct Notice {
  NoticeIcon icon = NoticeIcon::Information;
  QString caption;
  QString text;
  bool question = false;      // Yes and No buttons; otherwise OK
  bool yesByDefault = false;  // question: Yes is the default button
  bool waits = true;          // false: the box stays open while the window goes on working
};

// Shows `notice` over `parent`; for a question, whether the user answered Yes (a box that
// does not wait answers No).
bool Present(QWidget* parent, const Notice& notice);

// A modal box with an OK button.
void ShowNotice(QWidget* parent, const QString& caption, const QString& text,
                NoticeIcon icon = NoticeIcon::Information);
// The same box, not modal: timers and the meter's replies keep running behind it.
void ShowNoticeWithoutWaiting(QWidget* parent, const QString& caption, const QString& text,
                              NoticeIcon icon = NoticeIcon::Information);
// A modal Yes/No question; true when the user answers Yes.
bool AskYesNo(QWidget* parent, const QString& caption, const QString& text, NoticeIcon icon = NoticeIcon::Question,
              bool yesByDefault = false);

// An error of the core's family, in the interface's language, under `caption`.
template <DomainError E>
void ShowError(QWidget* parent, const E& error, const QString& caption = ErrorCaption()) {
  const std::string text = error.Message(InterfaceLanguage());
  ShowNotice(parent, caption, QString::fromUtf8(text.data(), qsizetype(text.size())), NoticeIcon::Warning);
}

// For tests: while one lives, every box goes to `hook` instead of the screen (the last
// installed wins; destroying it puts back the one before).
using NoticeHook = std::function<bool(QWidget* parent, const Notice& notice)>;
class ScopedNoticeHook {
 public:
  explicit ScopedNoticeHook(NoticeHook hook);
  ~ScopedNoticeHook();
  ScopedNoticeHook(const ScopedNoticeHook&) = delete;
  ScopedNoticeHook& operator=(const ScopedNoticeHook&) = delete;

 private:
  NoticeHook previous_;
};

}  // namespace voltarc::ui
