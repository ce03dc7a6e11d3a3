/*
 * Shows the program's dialogs with Qt widgets. MessageBox converts Win32-style style bits into a
 * QMessageBox icon, button set and modality, then maps the button clicked back to an ID code. The
 * file and folder pickers pass text in and out as UTF-8 and return an empty string when the user
 * cancels. InstallKitTranslation loads Qt's own Japanese strings into the application.
 */
#include "velmQtUIServices.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>
#include <QUrl>
#include <utility>

#include "ConfirmDlg.h"
#include "FolderPicker.h"

namespace {

// The conversion takes its length from the string's size rather than from a terminator.
QString Q(const std::string& text) { return QString::fromUtf8(text.c_str(), static_cast<qsizetype>(text.size())); }
std::string S(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace

int velmQtUIServices::MessageBox(const std::string& text, const std::string& caption, UINT style) {
  QMessageBox box;
  box.setWindowTitle(Q(caption));
  box.setText(Q(text));
  // The upper nibble chooses at most one icon; any other value leaves the box without one.
  switch (style & 0xF0) {
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  // System-modal: it stays above every window of the program.
  if (style & MB_SYSTEMMODAL) box.setWindowFlag(Qt::WindowStaysOnTopHint);
  // Every box is application-modal, whatever the style asks for.
  box.setWindowModality(Qt::ApplicationModal);
  // The lower nibble chooses the buttons; MB_OK and any value not listed get a single OK.
  switch (style & 0x0F) {
    case MB_OKCANCEL: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MB_YESNOCANCEL: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
    case MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
  }
  // The program speaks Japanese; its boxes carry the system's Japanese button texts, with the
  // same Alt keys for Yes and No.
  const std::pair<QMessageBox::StandardButton, const char*> kButtonTexts[] = {{QMessageBox::Yes, "はい(&Y)"},
                                                                              {QMessageBox::No, "いいえ(&N)"},
                                                                              {QMessageBox::Cancel, "キャンセル"},
                                                                              {QMessageBox::Ok, "OK"}};
  for (const auto& [which, label] : kButtonTexts)
    if (QAbstractButton* button = box.button(which)) button->setText(QString::fromUtf8(label));
  switch (box.exec()) {
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Ok: return IDOK;
    default: return (style & 0x0F) == MB_OK ? IDOK : IDCANCEL;  // closed by the window's own button
  }
}

bool velmQtUIServices::Confirm(const std::string& text, bool notice, bool& dontShowAgain) {
  CConfirmDlg dialog;
  // A notice has no Cancel button and counts as accepted whatever ShowText returns; ShowText may
  // update dontShowAgain through the reference.
  dialog.m_bCancelEnabled = !notice;
  const int result = dialog.ShowText(CString(text.c_str()), dontShowAgain);
  return notice || result == IDOK;
}

std::string velmQtUIServices::OpenFileName(const std::string& title, const std::string& initial,
                                           const std::string& filter) {
  // Cancelling gives an empty QString, which becomes an empty string.
  return S(QFileDialog::getOpenFileName(nullptr, Q(title), Q(initial), Q(filter)));
}

std::string velmQtUIServices::SaveFileName(const std::string& title, const std::string& initial,
                                           const std::string& filter) {
  return S(QFileDialog::getSaveFileName(nullptr, Q(title), Q(initial), Q(filter)));
}

std::string velmQtUIServices::BrowseFolder(const std::string& title, const std::string& initial) {
  QFileDialog dialog(nullptr, Q(title), Q(initial));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  // Qt's own browser, so that it can carry the status line of the selected folder.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // The status line starts with the shortened initial folder and is added as a new full-width row
  // only when the dialog's layout is a grid.
  auto* status = new QLabel(Q(CFolderPicker::ShortenPath(initial)));
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) grid->addWidget(status, grid->rowCount(), 0, 1, -1);
  // The connection is tied to the label, so it ends when the label goes away.
  QObject::connect(&dialog, &QFileDialog::currentChanged, status,
                   [status](const QString& path) { status->setText(Q(CFolderPicker::ShortenPath(S(path)))); });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return S(dialog.selectedFiles().front());
}

bool velmQtUIServices::OpenURL(const std::string& url) { return QDesktopServices::openUrl(QUrl(Q(url))); }

QTranslator* velmQtUIServices::InstallKitTranslation() {
  auto* translator = new QTranslator(QCoreApplication::instance());
  // The translator is parented to the application, so it lives as long as the application does; if
  // loading or installing fails, it is deleted and null is returned.
  if (translator->load(QLocale(QLocale::Japanese), "qtbase", "_",
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
      QCoreApplication::installTranslator(translator))
    return translator;
  delete translator;
  return nullptr;
}
