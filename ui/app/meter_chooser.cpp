/*
 * Shows a dialog listing each meter interface found, one line per meter with its index, path, and
 * serial and product when present, plus a tag for a meter in bootloader mode. The meter in use
 * starts selected. The constructor keeps its own copy of the meters in the same order as the list
 * rows, so chosenPath can map the current row straight back to a path by index.
 */
#include "ui/app/meter_chooser.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "core/link/device_choice.h"
#include "ui/widgets/qt_text.h"

namespace voltarc::ui {

MeterChooser::MeterChooser(std::vector<HidInterfaceInfo> meters, const std::string& current, QWidget* parent)
    : QDialog(parent), meters_(std::move(meters)) {
  setObjectName("meterChooser");
  setWindowTitle(QCoreApplication::translate("MeterChooser", "选择仪表"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QCoreApplication::translate("MeterChooser", "连接了多台仪表, 请选择要使用的一台:"), this));
  list_ = new QListWidget(this);
  list_->setObjectName("meterList");
  // Defaults to row 0, so the first meter is selected when no path matches; if several match, the
  // loop keeps the last one.
  int selected = 0;
  for (std::size_t k = 0; k < meters_.size(); ++k) {
    const HidInterfaceInfo& m = meters_[k];
    QString line = QStringLiteral("%1  %2").arg(int(k)).arg(Utf8(m.path));
    if (!m.serial.empty()) line += QStringLiteral("  ") + Utf8(m.serial);
    if (!m.product.empty()) line += QStringLiteral("  ") + Utf8(m.product).trimmed();
    if (InBootloader(m)) line += QStringLiteral("  (") + QCoreApplication::translate("MeterChooser", "升级模式") + ")";
    list_->addItem(line);
    if (m.path == current) selected = int(k);
  }
  list_->setCurrentRow(selected);
  // Makes the list as wide as its widest line, plus the frame on both sides and 24 pixels to
  // spare, so no path is cut off.
  list_->setMinimumWidth(list_->sizeHintForColumn(0) + 2 * list_->frameWidth() + 24);
  layout->addWidget(list_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // A double-click accepts the dialog just as OK does, keeping the clicked row as the choice.
  connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  layout->addWidget(buttons);
}

std::string MeterChooser::chosenPath() const {
  const int row = list_->currentRow();
  // currentRow is -1 when nothing is selected; that case, and any row past the copied meters,
  // gives an empty path.
  if (row < 0 || std::size_t(row) >= meters_.size()) return {};
  return meters_[std::size_t(row)].path;
}

}  // namespace voltarc::ui
