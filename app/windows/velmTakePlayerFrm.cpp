/*
 * Puts the take manager and the public controller side by side in a frameless tool window, each
 * 320 x 90, and passes calls on to them. The constructor publishes the window in the global
 * pointer. Create keeps the main frame, registers the window with it and makes both panes. Create
 * must run before the passing-on methods, which use the panes directly.
 */
#include "velmTakePlayerFrm.h"

#include <QCloseEvent>

#include "MainFrame.h"
#include "Take.h"
#include "PublicGuiView.h"
#include "TakeManagerView.h"
#include "velmPopupWindow.h"

CvelmTakePlayerFrm* g_pTakePlayerFrm = nullptr;

CvelmTakePlayerFrm::CvelmTakePlayerFrm() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint) {
  g_pTakePlayerFrm = this;
}

CvelmTakePlayerFrm::~CvelmTakePlayerFrm() {
  // The global is cleared only while it still names this window, so a later registration survives.
  if (g_pTakePlayerFrm == this) g_pTakePlayerFrm = nullptr;
}

bool CvelmTakePlayerFrm::Create(const QRect& rect, QWidget* owner) {
  // The owner is the main frame: the panes call it back, and it reaches this window.
  auto* frame = dynamic_cast<CMainFrame*>(owner);
  m_pFrame = frame;
  if (frame) frame->SetTakePlayerFrm(this);
  velmPreparePopupWindow(this, "takeplayer", rect);
  m_pTakeManager = new CTakeManagerView(this, frame);
  m_pTakeManager->setGeometry(0, 0, 320, 90);
  m_pPublicGui = new CPublicGuiView(this, frame);
  m_pPublicGui->setGeometry(320, 0, 320, 90);
  return true;
}

void CvelmTakePlayerFrm::closeEvent(QCloseEvent* event) { event->ignore(); }

void CvelmTakePlayerFrm::OnTakeLoaded() { m_pTakeManager->OnTakeChanged(); }

void CvelmTakePlayerFrm::UpdateLamps() { m_pTakeManager->UpdateActionLamps(); }

void CvelmTakePlayerFrm::UpdateTakeDisplay(CQelRenderEngine* engine, float elapsed) {
  m_pTakeManager->UpdateMeters(engine);
  // The meters always update, but an elapsed of -1 leaves the time display at its last value.
  if (elapsed >= 0.0f) m_pTakeManager->SetTime(elapsed);
}

void CvelmTakePlayerFrm::OnTakeStateChanged(int state) { m_pTakeManager->OnTakeStateChanged(state); }

void CvelmTakePlayerFrm::Record() { m_pTakeManager->OnRecord(); }

void CvelmTakePlayerFrm::Stop() { m_pTakeManager->OnStop(); }

void CvelmTakePlayerFrm::PlayIfAny() {
  // The frame is tested first, so GetTakeData is called only on a frame that exists. A take with
  // zero events never presses play.
  if (!m_pFrame || m_pFrame->GetTakeData()->GetEventCount() == 0) return;
  m_pTakeManager->OnPlay();
}

void CvelmTakePlayerFrm::OpenSoundTrackDialog() { m_pTakeManager->OnSoundTrack(); }

void CvelmTakePlayerFrm::UpdateScreenModeButton(int mode) { m_pTakeManager->UpdateScreenModeButton(mode); }

int CvelmTakePlayerFrm::GetScreenModeButton() const { return m_pTakeManager->GetScreenModeButton(); }

void CvelmTakePlayerFrm::RefreshPublicValue(CQelValueBase* value) { m_pPublicGui->Refresh(value); }
