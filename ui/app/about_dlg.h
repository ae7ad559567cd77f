// CAboutDlg (dialog 100): icon, program line, version line and an OK button.
#pragma once
#include <QDialog>

namespace voltarc::ui {

class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace voltarc::ui
