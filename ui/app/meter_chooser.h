// The window's choice of meter when several are plugged in: a list of the meters present
// (path, serial, product), one of them selected.
#pragma once
#include <QDialog>
#include <string>
#include <vector>

#include "core/link/transport.h"

class QListWidget;

namespace voltarc::ui {

class MeterChooser : public QDialog {
 public:
  // `current`: the path of the meter in use, selected at first (else the first meter).
  MeterChooser(std::vector<HidInterfaceInfo> meters, const std::string& current, QWidget* parent);
  // The selected meter's path; empty when none is selected.
  std::string chosenPath() const;

 private:
  std::vector<HidInterfaceInfo> meters_;
  QListWidget* list_ = nullptr;
};

}  // namespace voltarc::ui
