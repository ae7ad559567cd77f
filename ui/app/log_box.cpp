/*
 * Appends rendered core texts to a read-only box, one per line, and scrolls to the newest.
 */
#include "ui/app/log_box.h"

#include "ui/widgets/qt_text.h"

#include <QScrollBar>
#include <QTextCursor>

#include "ui/app/core_text.h"

namespace voltarc::ui {

void LogBoxSink::Append(const Text& line) {
  // Moving to the end first keeps each line at the bottom even after the user has clicked
  // elsewhere.
  box_->moveCursor(QTextCursor::End);
  box_->insertPlainText(Rendered(line) + QLatin1Char('\n'));
  box_->verticalScrollBar()->setValue(box_->verticalScrollBar()->maximum());
}

void LogBoxSink::Clear() { box_->clear(); }

}  // namespace voltarc::ui
