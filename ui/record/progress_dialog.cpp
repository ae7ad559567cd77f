/*
 * A non-modal tool window with an optional caption over a progress bar whose int range is derived
 * from a size_t point count.
 */
#include "ui/record/progress_dialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>

namespace voltarc::ui {

ProgressDialog::ProgressDialog(QWidget* parent) : QDialog(parent, Qt::Tool) {
  setObjectName(QStringLiteral("progressDlg170"));
  setModal(false);
  setWindowTitle(QStringLiteral("VOLTARC"));
  auto* layout = new QVBoxLayout(this);
  caption_ = new QLabel(this);
  bar_ = new QProgressBar(this);
  bar_->setTextVisible(true);  // the percentage painted on the bar
  bar_->setMinimumWidth(320);
  layout->addWidget(caption_);
  layout->addWidget(bar_);
}

void ProgressDialog::Start(const QString& caption, std::size_t points) {
  total_ = points + 1;
  scaleShift_ = 0;
  while ((total_ >> scaleShift_) > std::size_t(0x3FFFFFFF)) ++scaleShift_;
  caption_->setText(caption);
  caption_->setVisible(!caption.isEmpty());
  bar_->setRange(0, int(total_ >> scaleShift_));
  bar_->setValue(0);
  show();
  raise();
}

void ProgressDialog::SetProgress(std::size_t done) {
  // done is clamped to total_ and scaled like the range; smaller values leave the bar as it is.
  const int v = int(std::min(done, total_) >> scaleShift_);
  if (v > bar_->value()) bar_->setValue(v);
}

void ProgressDialog::Finish() {
  bar_->setValue(bar_->maximum());
  hide();
}

int ProgressDialog::value() const { return bar_->value(); }
int ProgressDialog::maximum() const { return bar_->maximum(); }

}  // namespace voltarc::ui
