#include "velmApp.h"

#include <QApplication>
#include <QMenuBar>
#include <QWidget>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "DIBImage.h"
#include "MainFrame.h"
#include "velmFileReport.h"
#include "velmFontEntry.h"
#include "velmPictureWidget.h"
#include "velmSceneSelectFrm.h"
#include "velmScreenView.h"
#include "velmSplashFrm.h"
#include "velmStringTable.h"
#include "velmTakePlayerFrm.h"
#include "velmUIServices.h"
#include "win/module.h"
#include "win/profile.h"
#include "win/storedpath.h"

namespace {

CvelmApp* g_pApp = nullptr;

}  // namespace

CvelmApp* velmGetApp() { return g_pApp; }

CvelmApp::CvelmApp(const char* programFolder)
    : m_strProgramFolderOverride(programFolder), m_pSkinImage(std::make_unique<CDIBImage>()) {
  g_pApp = this;
  velmRegisterStringTable();
  char buffer[512] = {};
  if (getcwd(buffer, sizeof(buffer) - 1)) m_strProgramFolder = buffer;
  if (!m_strProgramFolderOverride.IsEmpty()) m_strProgramFolder = m_strProgramFolderOverride;
  m_strSettingsPath.Format("%s/velmora.ini", static_cast<const char*>(m_strProgramFolder));
}

CvelmApp::~CvelmApp() {
  ExitInstance();
  delete g_pMainFrame;
  m_pSkinImage.reset();
  m_fonts.clear();  // in list order
  if (g_pApp == this) g_pApp = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Start-up

int CvelmApp::InitInstance() {
  if (m_strProgramFolderOverride.IsEmpty()) {
    const std::string program = win::GetModuleFileNameString(nullptr);
    const std::size_t slash = program.rfind('/');
    if (slash != std::string::npos) m_strProgramFolder = program.substr(0, slash);
  } else {
    m_strProgramFolder = m_strProgramFolderOverride;
  }
  m_strSettingsPath.Format("%s/velmora.ini", static_cast<const char*>(m_strProgramFolder));

  if (!CheckDirectX81()) {
    ShowMessage(IDS_DIRECTX_MISSING, MB_ICONHAND);
    velmUIServices().OpenURL(velmLoadString(IDS_DIRECTX_DOWNLOAD_URL).str());
    return 0;
  }
  ReadMenuHeight();

  CString skinPath;
  skinPath.Format("%s/Skin/Skin.bmp", static_cast<const char*>(m_strProgramFolder));
  if (!m_pSkinImage->LoadFromFile(skinPath)) {
    ShowMessage(IDS_SKIN_MISSING, MB_ICONHAND);
    return 0;
  }

  auto* frame = new CMainFrame;
  if (!frame->Create()) {
    delete frame;
    return 0;
  }
  m_pSplash = new CvelmSplashFrm;
  m_pSplash->Create(frame);
  (new CvelmTakePlayerFrm)->Create(QRect(0, 480, 640, 90), frame);
  (new CvelmSceneSelectFrm)->Create(QRect(0, 570, 640, 170), frame);

  auto* view = new velmScreenView;
  if (!view->CreateView(QRect(0, 0, 640, 480))) {
    view->Release3DEnvironment();
    ExitInstance();
    delete g_pMainFrame;
    DestroySplash();
    return 0;
  }
  if (FAILED(view->StartRendering())) {
    DestroySplash();
    // Sent, not posted: the closing sequence runs now.
    if (g_pMainFrame) g_pMainFrame->OnClose();
    return 0;
  }
  DestroySplash();
  if (g_pMainFrame) g_pMainFrame->show();
  if (g_pTakePlayerFrm) g_pTakePlayerFrm->show();
  if (g_pSceneSelectFrm) g_pSceneSelectFrm->show();
  if (view->GetOutputWindow()) view->GetOutputWindow()->show();
  view->ReportStartupMedia();
  view->RunMessageLoop();
  return 0;
}

int CvelmApp::ExitInstance() {
  delete g_pTakePlayerFrm;
  delete g_pSceneSelectFrm;
  // The output view releases Direct3D, the media manager and the engine.
  delete g_pScreenView;
  return 0;
}

void CvelmApp::DestroySplash() {
  delete m_pSplash;  // its destructor clears the pointer
  m_pSplash = nullptr;
}

void CvelmApp::ReadMenuHeight() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  QMenuBar bar;
  bar.addMenu("velmora");
  m_iMenuHeight = bar.sizeHint().height();
}

bool CvelmApp::CheckDirectX81() {
  HMODULE direct3d = LoadLibraryA(m_strDirect3DLibrary);
  if (!direct3d) return false;
  HMODULE extra = LoadLibraryA(m_strDirectXExtraLibrary);
  const bool ok = extra != nullptr;
  if (extra) FreeLibrary(extra);
  FreeLibrary(direct3d);
  return ok;
}

void CvelmApp::SetDirectXLibraries(const char* direct3d, const char* extra) {
  m_strDirect3DLibrary = direct3d;
  m_strDirectXExtraLibrary = extra;
}

// ---------------------------------------------------------------------------------------------
// Settings

CString CvelmApp::GetSettingString(const char* section, const char* key, const char* defaultValue) {
  return CString(win::ReadProfileString(section, key, defaultValue ? defaultValue : "", m_strSettingsPath.str(), 256));
}

bool CvelmApp::SetSettingString(const char* section, const char* key, const char* text) {
  if (WritePrivateProfileStringA(section, key, text, m_strSettingsPath)) return true;
  // The settings file stays as it was; the setting that was not stored is logged.
  const int error = errno;
  m_iSettingsError = error;
  CString what;
  what.Format("Can not store the setting [%s] %s", section ? section : "", key ? key : "");
  velmLogFileFailure(what, m_strSettingsPath, error);
  return false;
}

int CvelmApp::GetSettingInt(const char* section, const char* key, int defaultValue) {
  return static_cast<int>(GetPrivateProfileIntA(section, key, defaultValue, m_strSettingsPath));
}

bool CvelmApp::SetSettingInt(const char* section, const char* key, int value) {
  CString text;
  text.Format("%d", value);
  return SetSettingString(section, key, text);
}

CString CvelmApp::GetSettingPath(const char* section, const char* key) {
  const CString stored = GetSettingString(section, key, "");
  if (stored.IsEmpty() || stored.str().front() == '/' || win::HasDriveLetter(stored.str())) return stored;
  CString path;
  path.Format("%s/%s", static_cast<const char*>(m_strProgramFolder), static_cast<const char*>(stored));
  return path;
}

void CvelmApp::SetSettingPath(const char* section, const char* key, const char* path) {
  namespace fs = std::filesystem;
  std::string given = path ? path : "";
  // A relative path names a file of the working folder; the key's relative form means the
  // program folder, so it is stored by where it leads.
  if (!given.empty() && given.front() != '/' && !win::HasDriveLetter(given)) {
    std::error_code error;
    const fs::path absolute = fs::absolute(given, error);
    if (!error) given = absolute.string();
  }
  std::string stored = given;
  if (!given.empty() && given.front() == '/') {
    // Compared as written first, then with links resolved (the folder may be reached by a link).
    const auto inside = [](const fs::path& file, const fs::path& folder) -> std::string {
      const fs::path relative = file.lexically_relative(folder);
      if (relative.empty() || *relative.begin() == "..") return {};
      return relative.generic_string();
    };
    fs::path folder = fs::path(m_strProgramFolder.str()).lexically_normal();
    if (!folder.has_filename() && folder.has_relative_path()) folder = folder.parent_path();
    stored = inside(fs::path(given).lexically_normal(), folder);
    if (stored.empty()) {
      std::error_code error;
      const fs::path realFile = fs::weakly_canonical(given, error);
      const fs::path realFolder = error ? fs::path() : fs::weakly_canonical(folder, error);
      if (!error) stored = inside(realFile, realFolder);
    }
    if (stored.empty() || stored == ".") stored = given;
  }
  SetSettingString(section, key, stored.c_str());
}

// ---------------------------------------------------------------------------------------------
// Messages and fonts

int CvelmApp::ShowMessage(UINT id, UINT style) {
  DestroySplash();
  const CString text = velmLoadString(id);
  if (g_pMainFrame) g_pMainFrame->BeginModalState();
  const int result = velmUIServices().MessageBox(text.str(), "velmora", style | MB_SYSTEMMODAL);
  if (g_pMainFrame) g_pMainFrame->EndModalState();
  return result;
}

QFont* CvelmApp::QueryFont(const char* face, int height, int weight, QWidget* window, BYTE quality,
                           BYTE pitchAndFamily, BYTE charset) {
  velmFontEntry* found = nullptr;
  for (const auto& entry : m_fonts) {
    if (entry->Matches(face, height, weight, charset, quality, pitchAndFamily)) {
      found = entry.get();
      break;
    }
  }
  if (!found) {
    m_fonts.push_back(std::make_unique<velmFontEntry>(face, height, weight, charset, quality, pitchAndFamily));
    found = m_fonts.back().get();
  }
  if (window) window->setFont(*found->GetFont());
  return found->GetFont();
}
