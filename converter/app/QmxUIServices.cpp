#include "QmxUIServices.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QString>

namespace {

class QtUIServices final : public IQmxUIServices {
 public:
  int MessageBox(const std::string& text, const std::string& caption, UINT style) override {
    const QMessageBox::Icon icon = (style & MB_ICONEXCLAMATION) ? QMessageBox::Warning : QMessageBox::Information;
    QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
    return IDOK;
  }
  std::string OpenFileName(const std::string& title, const std::string& filter) override {
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), QString::fromStdString(title), QString(),
                                        QString::fromStdString(filter))
        .toStdString();
  }
  std::string SaveFileName(const std::string& title, const std::string& filter,
                           const std::string& defaultSuffix) override {
    QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(title), QString(),
                       QString::fromStdString(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QString::fromStdString(defaultSuffix));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front().toStdString();
  }
};

IQmxUIServices* g_services = nullptr;

}  // namespace

IQmxUIServices& QmxUIServices() {
  static QtUIServices qt;
  return g_services ? *g_services : qt;
}

void QmxSetUIServices(IQmxUIServices* services) { g_services = services; }
