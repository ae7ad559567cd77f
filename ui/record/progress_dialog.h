// ProgressDialog: the small progress window of the file export and import. It
// does not block the main window; the worker's progress reaches it through queued calls
// on the UI thread.
#pragma once
#include <QDialog>
#include <cstddef>

class QLabel;
class QProgressBar;

namespace voltarc::ui {

class ProgressDialog : public QDialog {
  Q_OBJECT
 public:
  
  explicit ProgressDialog(QWidget* parent = nullptr);

  // Code 2: sets the range to `points` + 1 steps, resets the bar and shows the window.
  void Start(const QString& caption, std::size_t points);
  // `done` points so far (the bar never moves backwards).
  void SetProgress(std::size_t done);
  // Code 1: closes the window.
  void Finish();

  int value() const;
  int maximum() const;
  QProgressBar* bar() const { return bar_; }

 private:
  QLabel* caption_ = nullptr;
  QProgressBar* bar_ = nullptr;
  std::size_t total_ = 0;
  int scaleShift_ = 0;  // a QProgressBar counts in int: large totals are scaled down
};

}  // namespace voltarc::ui
