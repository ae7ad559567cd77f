// ContractsTable: the explicit PD contracts of the running (or last) recording, one row each,
// worked out on demand from the capture and the recording's samples, with CSV and JSON export.
#pragma once
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "core/pd/contracts.h"

class QLabel;
class QTableWidget;

namespace voltarc::ui {

class ContractsTable : public QWidget {
  Q_OBJECT
 public:
  // What the table shows: the contracts, or nothing while no recording and capture share a
  // clock yet.
  using Source = std::function<std::optional<std::vector<pd::Contract>>()>;

  explicit ContractsTable(QWidget* parent = nullptr);
  void SetSource(Source source) { source_ = std::move(source); }

  // Works the contracts out again and shows them.
  void Refresh();
  // Shows `contracts` (what Refresh does with the source's answer).
  void Show(const std::vector<pd::Contract>& contracts);
  const std::vector<pd::Contract>& contracts() const { return contracts_; }
  // Writes the shown contracts; false (and a notice) when the file cannot be written.
  bool ExportCsv(const QString& path);
  bool ExportJson(const QString& path);

 private:
  bool Export(const QString& path, const std::string& text);
  void AskAndExport(bool json);

  Source source_;
  std::vector<pd::Contract> contracts_;
  QTableWidget* table_ = nullptr;
  QLabel* status_ = nullptr;
};

}  // namespace voltarc::ui
