#include "velmArcBall.h"

#include "TakeEvent.h"

// The state a view-rotation event holds is the take's own record.
static_assert(velmArcBall::kStateBytes == TakeEvent::kArcBallStateBytes);

LRESULT velmArcBall::HandleMouseMessages(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // A take that plays sets the view itself.
  if (m_pHost && m_pHost->TakeDrivesView()) return 0;
  const LRESULT handled = CDX8ArcBall::HandleMouseMessages(hWnd, uMsg, wParam, lParam);
  if (uMsg == WM_LBUTTONDOWN || uMsg == WM_LBUTTONUP || uMsg == WM_MOUSEMOVE) RecordState();
  return handled;
}

void velmArcBall::RecordState() {
  if (CFile* body = m_pHost ? m_pHost->NewArcballEvent() : nullptr) SaveState(*body);
}

void velmArcBall::SaveState(CFile& body) const { TakeEvent::SaveArcBallState(*this, body); }

void velmArcBall::LoadState(CFile& body) { TakeEvent::LoadArcBallState(*this, body); }
