// The log box of a window as a LogSink: lines arrive formatted by
// LogMessage and the newest one is kept in view.
#pragma once
#include <QPlainTextEdit>
#include <string>

#include "core/link/ports.h"

namespace voltarc::ui {

class LogBoxSink final : public LogSink {
 public:
  explicit LogBoxSink(QPlainTextEdit* box) : box_(box) {}
  void Append(const Text& text) override;
  void Clear() override;

 private:
  QPlainTextEdit* box_;
};

}  // namespace voltarc::ui
