/*
 * Shows a table of PD contracts that the user cannot edit, under buttons to work the contracts out
 * and to export them, beside a status label. Refresh takes the contracts from the source callback,
 * and Show keeps a copy in contracts_ and fills one item per cell. Both exports write that kept
 * copy, so a file holds what was last shown, not what the source holds now.
 */
#include "ui/pd/contracts_table.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <span>

#include "core/base/atomic_file.h"
#include "ui/app/core_text.h"
#include "ui/app/notices.h"

namespace voltarc::ui {

ContractsTable::ContractsTable(QWidget* parent) : QWidget(parent) {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(2, 2, 2, 2);
  auto* buttons = new QHBoxLayout;
  auto* refresh = new QPushButton(Rendered(pd::kContractsWorkOut), this);
  refresh->setObjectName(QStringLiteral("contractsRefresh"));
  auto* csv = new QPushButton(Rendered(pd::kContractsExportCsv), this);
  csv->setObjectName(QStringLiteral("contractsCsv"));
  auto* json = new QPushButton(Rendered(pd::kContractsExportJson), this);
  json->setObjectName(QStringLiteral("contractsJson"));
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("contractsStatus"));
  buttons->addWidget(refresh);
  buttons->addWidget(csv);
  buttons->addWidget(json);
  buttons->addWidget(status_, 1);
  root->addLayout(buttons);

  table_ = new QTableWidget(0, pd::kContractColumnCount, this);
  table_->setObjectName(QStringLiteral("contractsTable"));
  QStringList titles;
  for (const TextSource& t : pd::kContractColumnTitles) titles << Rendered(t);
  table_->setHorizontalHeaderLabels(titles);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  table_->verticalHeader()->setVisible(false);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setWordWrap(false);
  root->addWidget(table_, 1);

  connect(refresh, &QPushButton::clicked, this, &ContractsTable::Refresh);
  connect(csv, &QPushButton::clicked, this, [this] { AskAndExport(false); });
  connect(json, &QPushButton::clicked, this, [this] { AskAndExport(true); });
}

void ContractsTable::Refresh() {
  // With no source set, or a source that has nothing, the table is emptied and the status asks for
  // a recording; the count text written by Show({}) is replaced.
  const std::optional<std::vector<pd::Contract>> contracts = source_ ? source_() : std::nullopt;
  if (!contracts) {
    Show({});
    status_->setText(Rendered(pd::kContractsNeedRecording));
    return;
  }
  Show(*contracts);
}

// Three contracts give 3 rows × kContractColumnCount items; the PDO column is a rendered core
// Text, while the other columns are plain strings.
void ContractsTable::Show(const std::vector<pd::Contract>& contracts) {
  contracts_ = contracts;
  table_->setRowCount(int(contracts_.size()));
  for (int row = 0; row < int(contracts_.size()); ++row)
    for (int column = 0; column < pd::kContractColumnCount; ++column) {
      const pd::Contract& contract = contracts_[std::size_t(row)];
      const auto which = pd::ContractColumn(column);
      const QString text = which == pd::ContractColumn::Pdo
                               ? Rendered(pd::ContractPdoCell(contract))
                               : QString::fromStdString(pd::ContractCellText(contract, which));
      auto* item = new QTableWidgetItem(text);
      item->setToolTip(text);  // the whole text, however narrow the column
      table_->setItem(row, column, item);
    }
  // Word wrap is off, so the columns are widened to fit the new contents; the user can still
  // resize them.
  table_->resizeColumnsToContents();
  status_->setText(Rendered(Text(pd::kContractsCount).Arg(std::to_string(contracts_.size()))));
}

// The file is written atomically. On failure the error is shown and false is returned, though
// AskAndExport does not use the result.
bool ContractsTable::Export(const QString& path, const std::string& text) {
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  const Status<FileError> written = WriteFileAtomically(path.toStdString(), bytes);
  if (!written) {
    ShowError(this, written.error());
    return false;
  }
  return true;
}

bool ContractsTable::ExportCsv(const QString& path) { return Export(path, pd::ContractsCsv(contracts_)); }

bool ContractsTable::ExportJson(const QString& path) {
  // The JSON text gets a trailing newline.
  return Export(path, pd::ContractsJson(contracts_).Dump() + "\n");
}

void ContractsTable::AskAndExport(bool json) {
  const QString path = QFileDialog::getSaveFileName(this, Rendered(json ? pd::kContractsExportJson : pd::kContractsExportCsv),
                                                    QString(), json ? QStringLiteral("JSON (*.json)") : QStringLiteral("CSV (*.csv)"));
  // An empty path means the file dialog was cancelled, so nothing is written.
  if (path.isEmpty()) return;
  if (json) ExportJson(path);
  else ExportCsv(path);
}

}  // namespace voltarc::ui
