// DashboardWidget: the live values in large digits and the protocol guess,
// redrawn at most every 50 ms whatever the rate of live replies.
#pragma once
#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include "core/link/receivers.h"
#include "core/view/dashboard_model.h"

namespace voltarc::ui {

class DashboardWidget : public QWidget, public DashboardReceiver {
  Q_OBJECT
 public:
  // The widgets, by role.
  enum Widget {
    kVoltageEdit,
    kCurrentEdit,
    kPowerEdit,
    kTemperatureLabel,
    kTemperatureEdit,
    kDataLinesLabel,
    kDataLinesEdit,
    kProtocolLabel,
    kProtocolEdit,
  };

  // The text colours of voltage and current are fixed at creation (COLOR/Voltage and
  // COLOR/Current).
  DashboardWidget(const QColor& voltageColor, const QColor& currentColor, QWidget* parent = nullptr);

  // From the reply dispatcher (control thread).
  void OnLiveValues(const LiveValues& values) override;
  void OnLiveReport(const proto::InReport& report) override;

  const DashboardModel& model() const { return model_; }
  QLineEdit* edit(Widget id) const;
  QLabel* label(Widget id) const;
  // How many times the display was refreshed (the 50 ms timer's ticks that drew).
  int refreshCount() const { return refreshCount_; }

 private:
  void Refresh();
  QLineEdit* MakeEdit(const QColor& color, int pointSize);

  DashboardModel model_;
  QTimer refreshTimer_;
  int refreshCount_ = 0;
  QLineEdit* voltage_;
  QLineEdit* current_;
  QLineEdit* power_;
  QLineEdit* temperature_;
  QLineEdit* dataLines_;
  QLineEdit* protocol_;
  QLabel* temperatureLabel_;
  QLabel* dataLinesLabel_;
  QLabel* protocolLabel_;
};

}  // namespace voltarc::ui
