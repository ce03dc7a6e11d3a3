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
  if (g_pTakePlayerFrm == this) g_pTakePlayerFrm = nullptr;
}

bool CvelmTakePlayerFrm::Create(const QRect& rect, QWidget*) {
  velmPreparePopupWindow(this, "takeplayer", rect);
  m_pTakeManager = new CTakeManagerView(this);
  m_pTakeManager->setGeometry(0, 0, 320, 90);
  m_pPublicGui = new CPublicGuiView(this);
  m_pPublicGui->setGeometry(320, 0, 320, 90);
  return true;
}

void CvelmTakePlayerFrm::closeEvent(QCloseEvent* event) { event->ignore(); }

void CvelmTakePlayerFrm::OnTakeLoaded() { m_pTakeManager->OnTakeChanged(); }

void CvelmTakePlayerFrm::UpdateLamps() { m_pTakeManager->UpdateActionLamps(); }

void CvelmTakePlayerFrm::UpdateTakeDisplay(CQelRenderEngine* engine, float elapsed) {
  m_pTakeManager->UpdateMeters(engine);
  if (elapsed >= 0.0f) m_pTakeManager->SetTime(elapsed);
}

void CvelmTakePlayerFrm::Record() { m_pTakeManager->OnRecord(); }

void CvelmTakePlayerFrm::Stop() { m_pTakeManager->OnStop(); }

void CvelmTakePlayerFrm::PlayIfAny() {
  if (!g_pMainFrame || g_pMainFrame->GetTakeData()->GetEventCount() == 0) return;
  m_pTakeManager->OnPlay();
}

void CvelmTakePlayerFrm::OpenSoundTrackDialog() { m_pTakeManager->OnSoundTrack(); }

void CvelmTakePlayerFrm::UpdateScreenModeButton(int mode) { m_pTakeManager->UpdateScreenModeButton(mode); }

int CvelmTakePlayerFrm::GetScreenModeButton() const { return m_pTakeManager->GetScreenModeButton(); }

void CvelmTakePlayerFrm::ClearPublicSlots() { m_pPublicGui->ClearSlots(); }

bool CvelmTakePlayerFrm::SerializePublic(bool skip, CArchive& ar) { return m_pPublicGui->Serialize(skip, ar); }

void CvelmTakePlayerFrm::RefreshPublicValue(CQelValueBase* value) { m_pPublicGui->Refresh(value); }

int CvelmTakePlayerFrm::GetTempo() const { return m_pPublicGui->GetBpm(); }

void CvelmTakePlayerFrm::SetTempo(int bpm) { m_pPublicGui->SetBpm(bpm); }
