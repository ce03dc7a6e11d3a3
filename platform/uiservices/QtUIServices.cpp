/*
 * Turns the IUIServices requests into Qt dialogs that have no parent window. MessageBox maps the
 * Win32 style bits onto a QMessageBox and maps the button pressed back to IDOK, IDCANCEL, IDYES or
 * IDNO, and Confirm is built on top of it. ChooseFile and BrowseFolder run a modal QFileDialog and
 * return the first selected path as UTF-8, or an empty string when nothing was chosen.
 * BrowseFolder switches to Qt's own dialog only when FolderStatus returns text for the starting
 * folder, and InstallKitTranslation loads Qt's Japanese base texts into the application.
 */
#include "uiservices/QtUIServices.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>
#include <QUrl>
#include <utility>

namespace {

// Converts with the explicit length, so embedded NUL bytes are kept instead of ending the text; S
// converts back to UTF-8.
QString Q(const std::string& text) { return QString::fromUtf8(text.c_str(), static_cast<qsizetype>(text.size())); }
std::string S(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace

int CQtUIServices::MessageBox(const std::string& text, const std::string& caption, UINT style) {
  // No parent: a window that goes away while the box is up (the splash) must not take it along.
  QMessageBox box;
  box.setWindowTitle(Q(caption));
  box.setText(Q(text));
  // Only the icon bits are compared, so MB_YESNO | MB_ICONQUESTION gives the Question icon; an
  // icon value outside these four shows no icon.
  switch (style & MB_ICONMASK) {
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  // System-modal: it stays above every window of the program.
  if (style & MB_SYSTEMMODAL) box.setWindowFlag(Qt::WindowStaysOnTopHint);
  // The box is application-modal for every style, so no other window of the program takes input
  // until it is answered.
  box.setWindowModality(Qt::ApplicationModal);
  // Any other type, MB_OK included, gets a single OK button.
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MB_YESNOCANCEL: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
    case MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
  }
  // The programs speak Japanese; their boxes carry the system's Japanese button texts, with the
  // same Alt keys for Yes and No.
  const std::pair<QMessageBox::StandardButton, const char*> kButtonTexts[] = {{QMessageBox::Yes, "はい(&Y)"},
                                                                              {QMessageBox::No, "いいえ(&N)"},
                                                                              {QMessageBox::Cancel, "キャンセル"},
                                                                              {QMessageBox::Ok, "OK"}};
  // box.button returns null for a button that is not in the set, so only the buttons actually
  // shown are relabelled.
  for (const auto& [which, label] : kButtonTexts)
    if (QAbstractButton* button = box.button(which)) button->setText(QString::fromUtf8(label));
  // exec runs a local event loop and returns the StandardButton that closed the box.
  switch (box.exec()) {
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Ok: return IDOK;
    default: return (style & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;  // closed by the window's own button
  }
}

// dontShowAgain is always cleared because this box has no tick box. A notice counts as accepted
// whatever happens; otherwise only OK accepts, and Cancel or the window's close button (IDCANCEL
// for MB_OKCANCEL) gives false.
bool CQtUIServices::Confirm(const std::string& text, bool notice, bool& dontShowAgain) {
  dontShowAgain = false;
  const int answer = MessageBox(text, {}, notice ? MB_OK : MB_OKCANCEL);
  return notice || answer == IDOK;
}

// Save mode accepts a name that does not exist yet, while open mode accepts only an existing file.
// HideNameFilterDetails keeps Qt from showing the patterns a second time when the labels already
// contain them.
void CQtUIServices::ConfigureFileDialog(QFileDialog& dialog, const UIFileRequest& request) {
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(Q(request.defaultSuffix));
  dialog.setOption(QFileDialog::HideNameFilterDetails, request.labelsAsWritten);
}

std::string CQtUIServices::ChooseFile(const UIFileRequest& request) {
  QFileDialog dialog(nullptr, Q(request.title), Q(request.initial), Q(request.filter));
  ConfigureFileDialog(dialog, request);
  // A cancel, or an accept with nothing selected, returns the empty string that callers read as a
  // cancel.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return S(dialog.selectedFiles().front());
}

// The base class has no status text, so BrowseFolder keeps the plain dialog; a subclass overrides
// this to get the status line.
std::string CQtUIServices::FolderStatus(const std::string&) const { return {}; }

std::string CQtUIServices::BrowseFolder(const std::string& title, const std::string& initial) {
  QFileDialog dialog(nullptr, Q(title), Q(initial));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  // The starting folder's status decides which dialog is used: an empty status keeps the default
  // one.
  const std::string status = FolderStatus(initial);
  if (!status.empty()) {
    // Qt's own browser, so that it can carry the status line of the selected folder.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* line = new QLabel(Q(status));
    // The label goes in a new bottom row spanning every column, and only when the dialog's layout
    // is a QGridLayout.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) grid->addWidget(line, grid->rowCount(), 0, 1, -1);
    // Each change of the highlighted path asks FolderStatus again. The label is the receiver, so
    // the connection ends when the label does; the dialog, and with it the captured this, lives
    // only during this call.
    QObject::connect(&dialog, &QFileDialog::currentChanged, line,
                     [this, line](const QString& path) { line->setText(Q(FolderStatus(S(path)))); });
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return S(dialog.selectedFiles().front());
}

bool CQtUIServices::OpenURL(const std::string& url) { return QDesktopServices::openUrl(QUrl(Q(url))); }

QTranslator* CQtUIServices::InstallKitTranslation() {
  auto* translator = new QTranslator(QCoreApplication::instance());
  // Looks in Qt's translations folder for the file named from qtbase, '_' and the Japanese locale,
  // and installs it only if it loads; the application is the parent that owns it.
  if (translator->load(QLocale(QLocale::Japanese), "qtbase", "_",
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
      QCoreApplication::installTranslator(translator))
    return translator;
  // On failure the translator is deleted at once rather than left as an idle child of the
  // application, and null tells the caller the kit stays English.
  delete translator;
  return nullptr;
}
