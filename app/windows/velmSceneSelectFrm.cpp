/*
 * Puts the scene-select pane in a frameless tool window and passes each call on to it. The
 * constructor publishes the window in the global pointer. Create registers the window with the
 * main frame, prepares it and makes the 640 x 170 pane. Create must therefore run before any of
 * the passing-on methods, which use the pane directly.
 */
#include "velmSceneSelectFrm.h"

#include "MainFrame.h"
#include "SceneGridView.h"
#include "SceneSelectView.h"
#include "velmPopupWindow.h"

CvelmSceneSelectFrm* g_pSceneSelectFrm = nullptr;

CvelmSceneSelectFrm::CvelmSceneSelectFrm() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint) {
  g_pSceneSelectFrm = this;
}

CvelmSceneSelectFrm::~CvelmSceneSelectFrm() {
  // The global is cleared only while it still names this window, so a window made later keeps its
  // registration when this one is destroyed.
  if (g_pSceneSelectFrm == this) g_pSceneSelectFrm = nullptr;
}

bool CvelmSceneSelectFrm::Create(const QRect& rect, QWidget* owner) {
  // The owner is the main frame: the pane calls it back, and it reaches this window.
  auto* frame = dynamic_cast<CMainFrame*>(owner);
  if (frame) frame->SetSceneSelectFrm(this);
  velmPreparePopupWindow(this, "sceneselect", rect);
  // An owner that is not the main frame hands the pane a null frame.
  m_pSceneSelect = new CSceneSelectView(this, frame);
  m_pSceneSelect->setGeometry(0, 0, 640, 170);
  return true;
}

void CvelmSceneSelectFrm::RecallScene(int index) { m_pSceneSelect->RecallSlot(index); }

void CvelmSceneSelectFrm::Refresh() { m_pSceneSelect->Refresh(); }

void CvelmSceneSelectFrm::ShowFileName(const char* path, bool keep) { m_pSceneSelect->SetFileName(path, keep); }

void CvelmSceneSelectFrm::ClearFileName() { m_pSceneSelect->SetFileName(nullptr, false); }

int CvelmSceneSelectFrm::GetLastRecalledScene() const { return m_pSceneSelect->GetLastRecalledSlot(); }

void CvelmSceneSelectFrm::ClearSelection() { m_pSceneSelect->GetGrid()->ClearSelection(); }
