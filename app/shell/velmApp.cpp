/*
 * Sets up and runs the program's start-up. The constructor registers this object as the one
 * application, the message host and the owner of the skin image. InitInstance finds the program
 * folder, checks that both Direct3D libraries load, loads the skin bitmap, and builds the main
 * frame, splash, take player, scene selector and output view before handing control to the view's
 * message loop. ExitInstance and the destructor tear these windows down through the same global
 * window pointers that the getters return.
 */
#include "velmApp.h"

#include <QApplication>
#include <QMenuBar>
#include <QWidget>
#include <string>

#include "DIBImage.h"
#include "MainFrame.h"
#include "velmPanelScreenHost.h"
#include "velmPictureWidget.h"
#include "velmSceneSelectFrm.h"
#include "velmScreenView.h"
#include "velmSkin.h"
#include "velmSplashFrm.h"
#include "velmStringTable.h"
#include "velmTakePlayerFrm.h"
#include "velmUIServices.h"
#include "win/module.h"

namespace {

// Holds the most recently constructed application; the destructor clears it only while it still
// points to that object.
CvelmApp* g_pApp = nullptr;

}  // namespace

CvelmApp* velmGetApp() { return g_pApp; }

CvelmApp::CvelmApp(const char* programFolder)
    : m_pShow(std::make_unique<velmShow>()),
      m_strProgramFolderOverride(programFolder),
      m_pSkinImage(std::make_unique<CDIBImage>()) {
  g_pApp = this;
  // The show, string table, message host and skin image are registered before any window exists,
  // because windows made later look them up through these global hooks.
  velmSetShow(m_pShow.get());
  velmRegisterStringTable();
  if (!m_strProgramFolderOverride.IsEmpty()) m_settings.SetProgramFolder(m_strProgramFolderOverride);
  velmSetMessageHost(this);
  velmSkin::SetSkinImage(m_pSkinImage.get());
  MediaManager::SetSkinImage(m_pSkinImage.get());
}

CvelmApp::~CvelmApp() {
  // The destructor repeats ExitInstance's teardown and then also deletes the main frame, which
  // ExitInstance leaves in place.
  ExitInstance();
  delete g_pMainFrame;
  // Each hook is cleared only if it still names this object, so an application made later keeps
  // its own registration.
  if (velmGetMessageHost() == this) velmSetMessageHost(nullptr);
  if (velmSkin::SkinImage() == m_pSkinImage.get()) velmSkin::SetSkinImage(nullptr);
  MediaManager::SetSkinImage(nullptr);
  m_pSkinImage.reset();
  if (g_pApp == this) g_pApp = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Start-up

int CvelmApp::InitInstance() {
  // The folder is the executable's path up to its last slash, for example "/opt/velmora/velmora"
  // gives "/opt/velmora"; with no slash the folder is left unchanged.
  if (m_strProgramFolderOverride.IsEmpty()) {
    const std::string program = win::GetModuleFileNameString(nullptr);
    const std::size_t slash = program.rfind('/');
    if (slash != std::string::npos) m_settings.SetProgramFolder(program.substr(0, slash).c_str());
  } else {
    m_settings.SetProgramFolder(m_strProgramFolderOverride);
  }

  if (!CheckDirectX81()) {
    // Each early return gives 0 with m_bStarted still false, so main turns the failure into
    // EXIT_FAILURE.
    ShowMessage(IDS_DIRECTX_MISSING, MB_ICONHAND);
    velmUIServices().OpenURL(velmLoadString(IDS_DIRECTX_DOWNLOAD_URL).str());
    return 0;
  }
  // Measured before the frame is created, because Create takes the menu height.
  ReadMenuHeight();

  CString skinPath;
  skinPath.Format("%s/Skin/Skin.bmp", static_cast<const char*>(GetProgramFolder()));
  if (!m_pSkinImage->LoadFromFile(skinPath)) {
    ShowMessage(IDS_SKIN_MISSING, MB_ICONHAND);
    return 0;
  }

  auto* frame = new CMainFrame(m_pShow.get());
  if (!frame->Create(m_iMenuHeight)) {
    delete frame;
    return 0;
  }
  m_pSplash = new CvelmSplashFrm;
  m_pSplash->Create(frame);
  auto* take = new CvelmTakePlayerFrm;
  // The take player sits under the 640x480 output area (y 480, height 90) and the scene selector
  // directly below it (570 = 480 + 90).
  take->Create(QRect(0, 480, 640, 90), frame);
  auto* scene = new CvelmSceneSelectFrm;
  scene->Create(QRect(0, 570, 640, 170), frame);

  auto* view = new velmScreenView;
  frame->SetScreenView(view);
  view->SetHost(std::make_unique<velmPanelScreenHost>(frame, take, scene));
  // If the view fails to come up, its 3D environment is released and every window is torn down
  // here, because no caller will do it.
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
  // Set just before the loop so that main's close watch sees a running show and arms the exit
  // guard.
  m_bStarted = true;
  view->RunMessageLoop();
  return 0;
}

int CvelmApp::ExitInstance() {
  delete g_pTakePlayerFrm;
  delete g_pSceneSelectFrm;
  // The frame's view pointer is cleared before the view is deleted, so the frame never holds a
  // freed view.
  if (g_pMainFrame) g_pMainFrame->SetScreenView(nullptr);
  // The output view releases Direct3D, the media manager and the engine.
  delete g_pScreenView;
  return 0;
}

void CvelmApp::DestroySplash() {
  // QPointer reads null once the splash is gone, so repeated calls delete nothing.
  delete m_pSplash.data();
}

void CvelmApp::ReadMenuHeight() {
  // A QMenuBar needs a widget application; without one the default height of 19 stays.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  QMenuBar bar;
  bar.addMenu("velmora");
  m_iMenuHeight = bar.sizeHint().height();
}

bool CvelmApp::CheckDirectX81() {
  // Only whether both libraries load is tested; each one is freed again at once.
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
// Messages

void CvelmApp::BeginMessage() {
  // The splash is removed before any message box appears so it cannot cover the box.
  DestroySplash();
  if (g_pMainFrame) g_pMainFrame->BeginModalState();
}

void CvelmApp::EndMessage() {
  if (g_pMainFrame) g_pMainFrame->EndModalState();
}

CMainFrame* CvelmApp::GetMainFrame() const { return g_pMainFrame; }
velmScreenView* CvelmApp::GetScreenView() const { return g_pScreenView; }
CvelmTakePlayerFrm* CvelmApp::GetTakePlayer() const { return g_pTakePlayerFrm; }
CvelmSceneSelectFrm* CvelmApp::GetSceneSelect() const { return g_pSceneSelectFrm; }
