/*
 * Provides the Qt implementation of IQmxUIServices and the switch that replaces it. QmxUIServices
 * returns the object given to QmxSetUIServices, or otherwise a function-local QtUIServices. Both
 * file choosers go through Choose, which sets up the dialog with ConfigureFileDialog and returns
 * the first selected path.
 */
#include "QmxUIServices.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QString>

namespace {

class QtUIServices final : public IQmxUIServices {
 public:
  int MessageBox(const std::string& text, const std::string& caption, UINT style) override {
    // Any style sharing a bit with MB_ICONEXCLAMATION gets the warning icon, and every other style
    // gets the information icon. The box has only an OK button.
    const QMessageBox::Icon icon = (style & MB_ICONEXCLAMATION) ? QMessageBox::Warning : QMessageBox::Information;
    QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
    return IDOK;
  }
  std::string OpenFileName(const std::string& title, const std::string& filter,
                           const std::string& defaultSuffix) override {
    return Choose(title, filter, defaultSuffix, QFileDialog::AcceptOpen);
  }
  std::string SaveFileName(const std::string& title, const std::string& filter,
                           const std::string& defaultSuffix) override {
    return Choose(title, filter, defaultSuffix, QFileDialog::AcceptSave);
  }

 private:
  static std::string Choose(const std::string& title, const std::string& filter, const std::string& defaultSuffix,
                            QFileDialog::AcceptMode mode) {
    QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(title), QString(),
                       QString::fromStdString(filter));
    ConfigureFileDialog(dialog, mode, defaultSuffix);
    // A cancel, or an accept with no selection, returns the empty string that callers read as
    // cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front().toStdString();
  }
};

IQmxUIServices* g_services = nullptr;

}  // namespace

void ConfigureFileDialog(QFileDialog& dialog, QFileDialog::AcceptMode mode, const std::string& defaultSuffix) {
  dialog.setAcceptMode(mode);
  // Open mode accepts only an existing file, while save mode accepts any name.
  dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setDefaultSuffix(QString::fromStdString(defaultSuffix));
  // The labels carry their own patterns ("DXF 形式（*.dxf)"): the kit must not add them again.
  dialog.setOption(QFileDialog::HideNameFilterDetails);
}

IQmxUIServices& QmxUIServices() {
  // The Qt object is built on the first call and is never replaced. A set g_services takes
  // precedence over it without destroying it.
  static QtUIServices qt;
  return g_services ? *g_services : qt;
}

// Only the pointer is stored, so the object must stay alive for as long as it is set.
void QmxSetUIServices(IQmxUIServices* services) { g_services = services; }
