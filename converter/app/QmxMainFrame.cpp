/*
 * Main window around the form: it builds the file and help menus and sends each chosen file, by
 * its lower-cased extension, to the view's DXF, X or Qmx loader. A successful open sets the DXF
 * controls, moves the path to the front of a recent list of at most four, writes that list to the
 * INI profile and rebuilds its menu items. The save action is enabled only while the preview holds
 * a model. After construction, Create() must be called to size the window and make the Direct3D
 * device; OnIdle then draws one frame per call while a device exists.
 */
#include "QmxMainFrame.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeySequence>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QThread>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "ModelPreviewWnd.h"
#include "Qel3DModelConvertView.h"
#include "uiservices/UIServices.h"
#include "win/inputfile.h"
#include "win/module.h"
#include "win/profile.h"

namespace {

const char kCaption[] = "QmxConvert";
const char kRecentSection[] = "Recent File List";

// The converter's choosers: their labels carry their own patterns, as the design writes them.
std::string ChooseFile(bool save, const char* title, const char* filter, const char* defaultSuffix) {
  UIFileRequest request;
  request.save = save;
  request.title = title;
  request.filter = filter;
  request.defaultSuffix = defaultSuffix;
  request.labelsAsWritten = true;
  return UIServices().ChooseFile(request);
}

std::string LowerExtension(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  if (!ext.empty()) ext.erase(0, 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

}  // namespace

CMainFrame::CMainFrame(std::string profilePath) : m_ProfilePath(std::move(profilePath)) {
  // An empty path falls back to QmxConvert.ini in the program's folder.
  if (m_ProfilePath.empty()) m_ProfilePath = win::GetProgramFolder() + "/QmxConvert.ini";
  setWindowTitle(kCaption);
  // Caption, system menu and minimise only: no resizing, no maximising.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);

  m_pFileMenu = menuBar()->addMenu("ﾌｧｲﾙ(&F)");
  QAction* open = m_pFileMenu->addAction("開く(&O)...");
  open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  m_pSaveAction = m_pFileMenu->addAction("Qmx形式で保存(&A)...");
  m_pSaveAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  m_pFileMenu->addSeparator();
  QAction* openQmx = m_pFileMenu->addAction("Qmx形式を開く(&L)...");
  openQmx->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
  m_pFileMenu->addSeparator();
  // Recent entries are inserted before this separator, so they sit between the two separators
  // above Exit.
  m_pRecentSeparator = m_pFileMenu->addSeparator();
  m_pExitAction = m_pFileMenu->addAction("ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)");
  QMenu* help = menuBar()->addMenu("ﾍﾙﾌﾟ(&H)");
  QAction* about = help->addAction("QmxConvert のﾊﾞｰｼﾞｮﾝ情報(&A)...");

  connect(open, &QAction::triggered, this, [this] { OnFileOpen(); });
  connect(m_pSaveAction, &QAction::triggered, this, [this] { OnSaveQmx(); });
  connect(openQmx, &QAction::triggered, this, [this] { OnOpenQmx(); });
  connect(m_pExitAction, &QAction::triggered, this, [this] { close(); });
  connect(about, &QAction::triggered, this, [this] { OnAppAbout(); });

  m_pView = new CQel3DModelConvertView(this);
  setCentralWidget(m_pView);
  LoadRecentFileList();
  RebuildRecentMenu();
  UpdateActions();
}

CMainFrame::~CMainFrame() = default;

bool CMainFrame::Create() {
  adjustSize();
  // The size hint follows the form's fixed size, and fixing the frame to it stops resizing.
  setFixedSize(sizeHint());
  return m_pView->OnInitialUpdate();
}

void CMainFrame::OnIdle() {
  // Before Create succeeds, or once the device is gone, nothing is drawn.
  if (!m_pView || !m_pView->m_pPreview->GetDevice()) return;
  // The short sleep keeps the idle loop from spinning without pause between frames.
  QThread::msleep(1);
  m_pView->m_pPreview->Render3DEnvironment();
}

bool CMainFrame::OpenDxfOrX(const std::string& path) {
  // Lower-casing makes "MODEL.DXF" count as dxf.
  const std::string ext = LowerExtension(path);
  bool ok = false;
  if (ext == "dxf") {
    ok = m_pView->OpenDXF(path.c_str());
    // Only a DXF failure shows a message; a failed X open just returns false.
    if (!ok) UIServices().MessageBox("DXFを正しく認識できませんでした。", kCaption, MB_OK | MB_ICONEXCLAMATION);
  } else if (ext == "x") {
    ok = m_pView->OpenX(path.c_str());
  } else {
    // Any other extension leaves the list and the actions untouched.
    return false;
  }
  if (ok) {
    m_pView->UpdateControls(true);
    AddToRecentFileList(path);
  }
  UpdateActions();
  return ok;
}

bool CMainFrame::OpenQmxFile(const std::string& path) {
  const bool ok = m_pView->OpenQmx(path.c_str());
  if (ok) {
    // Qmx models disable the DXF options.
    m_pView->UpdateControls(false);
    AddToRecentFileList(path);
  }
  UpdateActions();
  return ok;
}

void CMainFrame::OnFileOpen() {
  const std::string path = ChooseFile(false, "開く", "DXF 形式（*.dxf) (*.dxf);;X 形式 (*.x) (*.x)", "x");
  if (!path.empty()) OpenDxfOrX(path);
}

void CMainFrame::OnOpenQmx() {
  const std::string path = ChooseFile(false, "Qmx形式を開く", "Qmx 形式 (*.qmx) (*.qmx)", "qmx");
  if (!path.empty()) OpenQmxFile(path);
}

void CMainFrame::OnSaveQmx() {
  // This repeats the disabled action's rule for callers that bypass the menu.
  if (!m_pView->m_pPreview->HasModel()) return;
  const std::string path = ChooseFile(true, "Qmx形式で保存", "Qmx (*.qmx) (*.qmx);;All Files (*.*) (*)", "qmx");
  if (path.empty()) return;
  // A failed write must not pass silently: the operator would think the model is kept. An
  // earlier file of that name is left as it was.
  errno = 0;
  if (!m_pView->SaveQmx(path.c_str())) {
    const int error = errno;
    const std::string reason = error ? std::strerror(error) : "the model cannot be stored as a Qmx file";
    std::fprintf(stderr, "QmxConvert: Qmx save failed: %s [%s]\n", reason.c_str(), path.c_str());
    UIServices().MessageBox("Qmx形式で保存できませんでした。\n" + path + "\n" + reason, kCaption,
                            MB_OK | MB_ICONEXCLAMATION);
  }
}

bool CMainFrame::OpenFile(const std::string& path) {
  // Anything not .qmx goes to OpenDxfOrX, which rejects extensions other than dxf and x.
  return LowerExtension(path) == "qmx" ? OpenQmxFile(path) : OpenDxfOrX(path);
}

// The converter's mark: a white wire cube on a blue square.
QPixmap CMainFrame::ProgramIcon() {
  QPixmap icon(32, 32);
  icon.fill(QColor(24, 48, 120));
  QPainter painter(&icon);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::white, 2));
  painter.drawRect(6, 11, 15, 15);
  painter.drawRect(11, 6, 15, 15);
  // Each front corner is joined to the matching back-square corner, 5 pixels right and 5 up, which
  // draws the cube's edges.
  for (const QPoint corner : {QPoint(6, 11), QPoint(21, 11), QPoint(6, 26), QPoint(21, 26)})
    painter.drawLine(corner, corner + QPoint(5, -5));
  return icon;
}

void CMainFrame::OnAppAbout() {
  QMessageBox box(QMessageBox::NoIcon, "Qmxｺﾝﾊﾞｰﾀのﾊﾞｰｼﾞｮﾝ情報", "Qmxｺﾝﾊﾞｰﾀ Version 1.0\nDXF / X → Qmx",
                  QMessageBox::Ok, this);
  box.setIconPixmap(ProgramIcon());
  box.exec();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // The preview lets go of its device before the frame goes.
  m_pView->m_pPreview->close();
  event->accept();
}

void CMainFrame::UpdateActions() { m_pSaveAction->setEnabled(m_pView->m_pPreview->HasModel()); }

void CMainFrame::AddToRecentFileList(const std::string& path) {
  std::string full = path;
  std::error_code ec;
  // An absolute, normalized path makes "./a.x" and "a.x" one entry; if that fails, the path is
  // kept as given.
  const auto absolute = std::filesystem::absolute(path, ec);
  if (!ec) full = absolute.lexically_normal().string();
  // Any earlier copy is removed before the path goes to the front: with [a, b, c, d], opening c
  // gives [c, a, b, d].
  m_RecentFiles.erase(std::remove(m_RecentFiles.begin(), m_RecentFiles.end(), full), m_RecentFiles.end());
  m_RecentFiles.insert(m_RecentFiles.begin(), full);
  if (m_RecentFiles.size() > kRecentFiles) m_RecentFiles.resize(kRecentFiles);
  SaveRecentFileList();
  RebuildRecentMenu();
}

void CMainFrame::LoadRecentFileList() {
  m_RecentFiles.clear();
  // Keys File1 to File4; empty entries are skipped, so gaps close up.
  for (int i = 1; i <= kRecentFiles; ++i) {
    const std::string entry =
        win::ReadProfileString(kRecentSection, "File" + std::to_string(i), "", m_ProfilePath, 4096);
    if (!entry.empty()) m_RecentFiles.push_back(entry);
  }
}

void CMainFrame::SaveRecentFileList() const {
  for (int i = 1; i <= kRecentFiles; ++i) {
    const std::string key = "File" + std::to_string(i);
    // Slots past the list's end are deleted: a null value removes that key from the section.
    const bool written =
        static_cast<std::size_t>(i) <= m_RecentFiles.size()
            ? win::WriteProfileString(kRecentSection, key, m_RecentFiles[static_cast<std::size_t>(i - 1)], m_ProfilePath)
            : WritePrivateProfileStringA(kRecentSection, key.c_str(), nullptr, m_ProfilePath.c_str()) != FALSE;
    if (!written) {
      // The list is a convenience: it is said once on the terminal, and the rest is not tried.
      std::fprintf(stderr, "QmxConvert: settings not stored: %s [%s]\n", win::FileErrorText(errno).c_str(),
                   m_ProfilePath.c_str());
      return;
    }
  }
}

QString CMainFrame::RecentMenuText(int index, const std::string& path) {
  // Long paths are shortened as the recent-file list always did, to 30 characters where it can:
  // the first folder, "...", and as many of the last folders as fit before the file name.
  constexpr int kMaxLength = 30;
  QString shown = QString::fromStdString(path);
  if (shown.size() > kMaxLength) {
    // For example, "/home/user/models/cars/blue/sedan.x" (35 characters) becomes
    // "/home/.../cars/blue/sedan.x" (27): folders are added from the file name backwards until
    // "models" would pass 30.
    const QStringList parts = shown.split('/', Qt::SkipEmptyParts);
    const QString root = path.rfind('/', 0) == 0 ? "/" : "";
    QString tail = parts.isEmpty() ? shown : parts.back();
    if (parts.size() > 1) {
      const QString head = root + parts.front() + "/...";
      // The loop stops before index 0, so the first folder is never repeated in the tail.
      for (qsizetype i = parts.size() - 2; i > 0; --i) {
        const QString longer = parts[i] + "/" + tail;
        if (head.size() + 1 + longer.size() > kMaxLength) break;
        tail = longer;
      }
      // If even the head and the file name pass 30, only the file name is shown, which can still
      // be longer than 30.
      if (head.size() + 1 + tail.size() <= kMaxLength) tail = head + "/" + tail;
    }
    shown = tail;
  }
  // An "&" in a name is a character, not the menu's accelerator mark.
  shown.replace("&", "&&");
  // Index 0 gives "&1 ...", so digits 1 to 4 act as the items' accelerators.
  return QString("&%1 %2").arg(index + 1).arg(shown);
}

void CMainFrame::RebuildRecentMenu() {
  for (QAction* action : m_RecentActions) {
    m_pFileMenu->removeAction(action);
    // deleteLater, because this runs inside a recent item's own triggered slot (OpenFile leads to
    // AddToRecentFileList and then here).
    action->deleteLater();
  }
  m_RecentActions.clear();
  for (std::size_t i = 0; i < m_RecentFiles.size(); ++i) {
    const std::string path = m_RecentFiles[i];
    auto* action = new QAction(RecentMenuText(static_cast<int>(i), path), m_pFileMenu);
    m_pFileMenu->insertAction(m_pRecentSeparator, action);
    // The path is captured by value because m_RecentFiles changes when that file is opened.
    connect(action, &QAction::triggered, this, [this, path] { OpenFile(path); });
    m_RecentActions.push_back(action);
  }
  // With no recent files, the extra separator is hidden.
  m_pRecentSeparator->setVisible(!m_RecentFiles.empty());
}
