/*
 * Builds the About box: the window icon at 48 by 48 pixels beside two text lines, the program name
 * and ProgramVersionText, above an OK button that accepts the dialog. The dialog owns every widget
 * and layout.
 */
#include "ui/app/about_dialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/app/program_version.h"

namespace voltarc::ui {

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QCoreApplication::translate("AboutDialog", "关于 VOLTARC"));
  auto* icon = new QLabel(this);
  // With no icon of its own, the dialog's windowIcon falls back to the application's icon.
  icon->setPixmap(windowIcon().pixmap(48, 48));
  auto* text = new QVBoxLayout;
  text->addWidget(new QLabel(QCoreApplication::translate("AboutDialog", "VOLTARC USB仪表上位机"), this));
  text->addWidget(new QLabel(ProgramVersionText(), this));
  auto* top = new QHBoxLayout;
  top->addWidget(icon);
  top->addLayout(text, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(buttons);
}

}  // namespace voltarc::ui
