/*
 * Turns mouse messages into a trackball rotation and a pan or dolly translation. SetWindow gives
 * the window size the mapping needs. A left press stores the sphere point under the mouse and the
 * orientation at that moment; each move with the left button held rotates from that point to the
 * current one, applied to the stored orientation. Right and middle drags add translation steps
 * taken from the last stored mouse position. The press point and the pan position are static and
 * shared by every instance.
 */
#include "DX8ArcBall.h"

#include <cmath>

D3DXVECTOR3 CDX8ArcBall::s_vDown(0.0f, 0.0f, 1.0f);
int CDX8ArcBall::s_iCurMouseX = 0;
int CDX8ArcBall::s_iCurMouseY = 0;

CDX8ArcBall::CDX8ArcBall()
    : m_iWidth(0),
      m_iHeight(0),
      m_fRadius(1.0f),
      m_fRadiusTranslation(1.0f),
      m_qDown(0.0f, 0.0f, 0.0f, 1.0f),
      m_qNow(0.0f, 0.0f, 0.0f, 1.0f),
      m_bDrag(0),
      m_bRightHanded(0),
      m_fLastScreenX(0.0f),
      m_fLastScreenY(0.0f) {
  D3DXMatrixIdentity(&m_matRotation);
  D3DXMatrixIdentity(&m_matRotationDelta);
  D3DXMatrixIdentity(&m_matTranslation);
  D3DXMatrixIdentity(&m_matTranslationDelta);
}

void CDX8ArcBall::SetWindow(int iWidth, int iHeight, float fRadius) {
  m_iWidth = iWidth;
  m_iHeight = iHeight;
  m_fRadius = fRadius;
}

D3DXVECTOR3 CDX8ArcBall::ScreenToVector(int x, int y) {
  const float ballW = m_iWidth * m_fRadius * 0.5f;
  const float ballH = m_iHeight * m_fRadius * 0.5f;
  // A window of no size (not set yet, or minimised) would turn the view into NaNs for good.
  if (ballW == 0.0f || ballH == 0.0f) return D3DXVECTOR3(0.0f, 0.0f, 1.0f);
  // Window point to ball units around the centre, with x flipped. Example: width 800, radius 1, x
  // = 600: ballW 400 and sx = (400 - 600) / 400 = -0.5.
  float sx = static_cast<float>(m_iWidth / 2 - x) / ballW;
  float sy = static_cast<float>(y - m_iHeight / 2) / ballH;
  if (m_bRightHanded) {
    sx = -sx;
    sy = -sy;
  }
  m_fLastScreenX = sx;
  m_fLastScreenY = sy;
  const float mag = sx * sx + sy * sy;
  // A point outside the ball is pulled onto its rim at z = 0, so the result stays unit length.
  if (mag > 1.0f) {
    const float scale = 1.0f / std::sqrt(mag);
    return D3DXVECTOR3(sx * scale, sy * scale, 0.0f);
  }
  return D3DXVECTOR3(sx, sy, std::sqrt(1.0f - mag));
}

LRESULT CDX8ArcBall::HandleMouseMessages(HWND, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  const int x = LOWORD(lParam);
  const int y = HIWORD(lParam);

  switch (uMsg) {
    case WM_LBUTTONDOWN:
      m_bDrag = TRUE;
      s_vDown = ScreenToVector(x, y);
      // Each move rotates from the orientation at the press, so the steps of one drag do not pile
      // up.
      m_qDown = m_qNow;
      return TRUE;

    case WM_LBUTTONUP:
      m_bDrag = FALSE;
      return TRUE;

    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      s_iCurMouseX = x;
      s_iCurMouseY = y;
      return TRUE;

    case WM_MOUSEMOVE:
      if (wParam & MK_LBUTTON) {
        if (m_bDrag) {
          const D3DXVECTOR3 vCur = ScreenToVector(x, y);
          D3DXVECTOR3 from, to, part, axis;
          D3DXVec3Normalize(&from, &s_vDown);
          D3DXVec3Normalize(&to, &vCur);
          // part is the half-way vector between from and to, so its cross and dot with from are
          // sin(θ/2)·axis and cos(θ/2), a unit quaternion that turns by the whole angle θ from
          // from to to.
          D3DXVECTOR3 sum = from + to;
          D3DXVec3Normalize(&part, &sum);
          D3DXVec3Cross(&axis, &from, &part);
          const D3DXQUATERNION q(axis.x, axis.y, axis.z, D3DXVec3Dot(&from, &part));
          D3DXQuaternionMultiply(&m_qNow, &m_qDown, &q);
          D3DXMatrixRotationQuaternion(&m_matRotationDelta, &q);
        } else {
          D3DXMatrixIdentity(&m_matRotationDelta);
        }
        D3DXMatrixRotationQuaternion(&m_matRotation, &m_qNow);
        // A move with the left button held but no drag yet gives an identity delta and starts a
        // drag that rotates from s_vDown as it stands.
        m_bDrag = TRUE;
      } else if (wParam & (MK_RBUTTON | MK_MBUTTON)) {
        // A window of no height or width gives no pan at all rather than an infinite one.
        if (m_iWidth != 0 && m_iHeight != 0) {
          // Example: height 600, translation radius 1, mouse moved up 30 pixels: d = 0.05, so a
          // right drag pans y by 0.1 and a middle drag dollies z by 0.25.
          const float d = (s_iCurMouseY - y) * m_fRadiusTranslation / m_iHeight;
          if (wParam & MK_RBUTTON) {
            D3DXMatrixTranslation(&m_matTranslationDelta,
                                  -2.0f * (s_iCurMouseX - x) * m_fRadiusTranslation / m_iWidth, 2.0f * d, 0.0f);
          } else {
            D3DXMatrixTranslation(&m_matTranslationDelta, 0.0f, 0.0f, 5.0f * d);
          }
          // Each step is multiplied onto the running translation.
          D3DXMatrixMultiply(&m_matTranslation, &m_matTranslation, &m_matTranslationDelta);
        }
        // Storing the position makes the next step relative to this move.
        s_iCurMouseX = x;
        s_iCurMouseY = y;
      }
      return TRUE;

    default:
      return FALSE;
  }
}
