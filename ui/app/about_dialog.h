// AboutDialog: icon, program line, version line and an OK button.
#pragma once
#include <QDialog>

namespace voltarc::ui {

class AboutDialog : public QDialog {
  Q_OBJECT
 public:
  explicit AboutDialog(QWidget* parent = nullptr);
};

}  // namespace voltarc::ui
