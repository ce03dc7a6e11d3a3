#include "velmArcBall.h"

#include <cstring>

#include "MainFrame.h"
#include "TakeData.h"
#include "velmApp.h"

namespace {

// The state in take order: the last sphere point, the four matrices, the dragging flag.
struct ArcBallState {
  float lastX;
  float lastY;
  D3DXMATRIX rotation;
  D3DXMATRIX rotationDelta;
  D3DXMATRIX translation;
  D3DXMATRIX translationDelta;
  int dragging;
};
static_assert(sizeof(ArcBallState) == velmArcBall::kStateBytes);

}  // namespace

LRESULT velmArcBall::HandleMouseMessages(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // A take that plays sets the view itself.
  if (g_pMainFrame && (g_pMainFrame->GetTakeState() == CMainFrame::kTakePlaying ||
                       g_pMainFrame->GetTakeState() == CMainFrame::kTakeExporting))
    return 0;
  const LRESULT handled = CDX8ArcBall::HandleMouseMessages(hWnd, uMsg, wParam, lParam);
  if (uMsg == WM_LBUTTONDOWN || uMsg == WM_LBUTTONUP || uMsg == WM_MOUSEMOVE) RecordState();
  return handled;
}

void velmArcBall::RecordState() {
  CvelmApp* app = velmGetApp();
  if (!g_pMainFrame || g_pMainFrame->GetTakeState() != CMainFrame::kTakeRecording || !app || !app->IsPlayMode())
    return;
  if (CMemFile* body = g_pMainFrame->GetTakeData()->AddArcballEvent(g_pMainFrame->GetTime())) SaveState(*body);
}

void velmArcBall::SaveState(CFile& body) const {
  const ArcBallState state{m_fLastScreenX, m_fLastScreenY,   m_matRotation, m_matRotationDelta,
                           m_matTranslation, m_matTranslationDelta, m_bDrag};
  body.Write(&state, sizeof(state));
}

void velmArcBall::LoadState(CFile& body) {
  ArcBallState state;
  if (body.Read(&state, sizeof(state)) != sizeof(state)) return;
  m_fLastScreenX = state.lastX;
  m_fLastScreenY = state.lastY;
  m_matRotation = state.rotation;
  m_matRotationDelta = state.rotationDelta;
  m_matTranslation = state.translation;
  m_matTranslationDelta = state.translationDelta;
  m_bDrag = state.dragging;
}
