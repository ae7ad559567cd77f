/*
 * Every box goes through Present, which hands the notice to an installed test hook or else builds
 * a QMessageBox. ShowNotice, ShowNoticeWithoutWaiting and AskYesNo only fill in a Notice and call
 * it. The hook lives in one function-local static. ScopedNoticeHook swaps hooks in and out of it,
 * so nested hooks behave like a stack.
 */
#include "ui/app/notices.h"

#include <QMessageBox>
#include <utility>

namespace voltarc::ui {
namespace {

NoticeHook& Hook() {
  // Nothing guards this static, so it may be read and swapped only on the GUI thread.
  static NoticeHook hook;  // GUI thread only
  return hook;
}

QMessageBox::Icon BoxIcon(NoticeIcon icon) {
  switch (icon) {
    case NoticeIcon::None: return QMessageBox::NoIcon;
    case NoticeIcon::Information: return QMessageBox::Information;
    case NoticeIcon::Warning: return QMessageBox::Warning;
    case NoticeIcon::Question: return QMessageBox::Question;
  }
  // Reached only for a value outside the enumeration.
  return QMessageBox::NoIcon;
}

}  // namespace

bool Present(QWidget* parent, const Notice& notice) {
  // With a hook installed, no box is shown and the hook's return value is the answer.
  if (Hook()) return Hook()(parent, notice);
  const QMessageBox::StandardButtons buttons =
      notice.question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::StandardButtons(QMessageBox::Ok);
  // A box that does not wait lives on the heap, deletes itself on close and opens without a local
  // event loop; it cannot report an answer, so a question asked this way returns false.
  if (!notice.waits) {
    auto* box = new QMessageBox(BoxIcon(notice.icon), notice.caption, notice.text, buttons, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return false;
  }
  QMessageBox box(BoxIcon(notice.icon), notice.caption, notice.text, buttons, parent);
  if (notice.question) box.setDefaultButton(notice.yesByDefault ? QMessageBox::Yes : QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

void ShowNotice(QWidget* parent, const QString& caption, const QString& text, NoticeIcon icon) {
  Present(parent, Notice{icon, caption, text});
}

void ShowNoticeWithoutWaiting(QWidget* parent, const QString& caption, const QString& text, NoticeIcon icon) {
  Notice n{icon, caption, text};
  n.waits = false;
  Present(parent, n);
}

bool AskYesNo(QWidget* parent, const QString& caption, const QString& text, NoticeIcon icon, bool yesByDefault) {
  Notice n{icon, caption, text};
  n.question = true;
  n.yesByDefault = yesByDefault;
  return Present(parent, n);
}

// std::exchange puts the new hook in place and keeps the old one; the destructor restores it, so
// hooks must be destroyed in reverse order of creation.
ScopedNoticeHook::ScopedNoticeHook(NoticeHook hook) : previous_(std::exchange(Hook(), std::move(hook))) {}
ScopedNoticeHook::~ScopedNoticeHook() { Hook() = std::move(previous_); }

}  // namespace voltarc::ui
