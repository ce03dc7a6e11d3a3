// Mouse drags in the output window turned into a view rotation (left button, a virtual
// trackball) and a translation (right button pans, middle button dollies). The engine feeds it
// window messages; layers read the matrices every frame.
#pragma once

#include "d3dx/d3dx8math.h"
#include "win/types.h"
#include "win/winuser.h"

class CDX8ArcBall {
 public:
  CDX8ArcBall();

  // Returns TRUE when the message was handled.
  virtual LRESULT HandleMouseMessages(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
  // After the handler, so the handler keeps the first slot; the engine deletes the program's
  // own arcball through this class.
  virtual ~CDX8ArcBall() = default;

  // radius: the ball's radius relative to half the window size.
  void SetWindow(int iWidth, int iHeight, float fRadius);
  // Scales panning and dollying.
  void SetRadius(float fRadius) { m_fRadiusTranslation = fRadius; }
  void SetRightHanded(int bRightHanded) { m_bRightHanded = bRightHanded; }

  D3DXMATRIX* GetRotationMatrix() { return &m_matRotation; }
  D3DXMATRIX* GetRotationDeltaMatrix() { return &m_matRotationDelta; }
  D3DXMATRIX* GetTranslationMatrix() { return &m_matTranslation; }
  D3DXMATRIX* GetTranslationDeltaMatrix() { return &m_matTranslationDelta; }
  int IsBeingDragged() { return m_bDrag; }

  // Read directly by the engine, the layers and the program's own arcball.
  int m_iWidth;
  int m_iHeight;
  float m_fRadius;
  float m_fRadiusTranslation;
  D3DXQUATERNION m_qDown;
  D3DXQUATERNION m_qNow;
  D3DXMATRIXA16 m_matRotation;
  D3DXMATRIXA16 m_matRotationDelta;
  D3DXMATRIXA16 m_matTranslation;
  D3DXMATRIXA16 m_matTranslationDelta;
  int m_bDrag;
  int m_bRightHanded;
  // The screen point ScreenToVector computed last, in ball units.
  float m_fLastScreenX;
  float m_fLastScreenY;

  // Shared by all arcballs: the sphere point where the left button went down and the last
  // mouse position of a pan or dolly.
  static D3DXVECTOR3 s_vDown;
  static int s_iCurMouseX;
  static int s_iCurMouseY;

 protected:
  // The point on the unit sphere under a window point.
  D3DXVECTOR3 ScreenToVector(int x, int y);
};
