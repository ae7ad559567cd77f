#include "ui/app/log_box.h"

#include "ui/widgets/qt_text.h"

#include <QScrollBar>
#include <QTextCursor>

#include "ui/app/core_text.h"

namespace voltarc::ui {

void LogBoxSink::Append(const Text& text) {
  QString s = Rendered(text);
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  box_->moveCursor(QTextCursor::End);
  box_->insertPlainText(s);
  box_->verticalScrollBar()->setValue(box_->verticalScrollBar()->maximum());
}

void LogBoxSink::Clear() { box_->clear(); }

}  // namespace voltarc::ui
