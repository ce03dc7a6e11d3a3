/*
 * A ribbon figure for the stack rot layer, overriding three hooks of its flash-art base. FrameMove
 * advances the figure's own clock and lays out the ribbon's points from it. SetInitWorldMatrix and
 * SetWorldMatrix push rotations and translations for the chosen type onto the base's matrix stack.
 * m_nType picks among four figures.
 */
#include "StackRotFlashArt.h"

#include <cmath>

CStackRotFlashArt::CStackRotFlashArt(int repeats) {
  m_nRepeat = repeats;
  SetVertexKind(20, PRIMVERTEX_POSTEX);  // what the flat-billboard shader reads
  m_fTime = 0.0f;
  m_nType = 0;
}

CStackRotFlashArt::~CStackRotFlashArt() = default;

void CStackRotFlashArt::FrameMove(float, float b, D3DXVECTOR3* pPoints) {
  // The clock advances by the second argument only; the first is ignored.
  m_fTime += b;
  const float t = m_fTime;
  const int n = GetPolyLineNum();
  for (int i = 0; i < n; ++i) {
    const float fi = static_cast<float>(i);
    // Points are spread evenly in y over 5 units and shifted by -2.5 sin t; with n = 11, point 10
    // lies at y = 5 - 2.5 sin t.
    pPoints[i] = D3DXVECTOR3(2.0f * std::cos(2.0f * t), 5.0f * fi / static_cast<float>(n - 1) - 2.5f * std::sin(t),
                             std::sin(0.3f * fi + t));
  }
}

void CStackRotFlashArt::SetInitWorldMatrix(float, float) {
  SetThin(0.5f);
  const float t = m_fTime;
  // Type 3 falls to default and gets no starting rotation.
  switch (m_nType) {
    case 0: {
      const D3DXVECTOR3 axis(0.3f, -0.2f, 0.4f);
      m_pMatrixStack->RotateAxis(&axis, t / 2.0f);
      break;
    }
    case 1: {
      const D3DXVECTOR3 axis(0.6f, 0.0f, 0.0f);
      m_pMatrixStack->RotateAxis(&axis, t / 2.0f);
      break;
    }
    case 2: {
      const D3DXVECTOR3 axis(5.6f, 3.0f, 1.0f);
      m_pMatrixStack->RotateAxis(&axis, 1.5f * t);
      break;
    }
    default:
      break;
  }
}

void CStackRotFlashArt::SetWorldMatrix(float, float) {
  const float t = m_fTime;
  // One wobble value drives the translations of types 1 and 3.
  const float s = std::sin(3.0f * t);
  switch (m_nType) {
    case 0: {
      const D3DXVECTOR3 z(0.0f, 0.0f, 1.0f);
      m_pMatrixStack->RotateAxis(&z, D3DX_PI / 8.0f);
      m_pMatrixStack->Translate(0.0f, 1.0f, 1.0f);
      m_pMatrixStack->RotateAxis(&z, 0.9f);
      break;
    }
    case 1:
      m_pMatrixStack->Translate(0.5f + 0.1f * s, 0.0f, 0.0f);
      break;
    case 2: {
      const D3DXVECTOR3 first(-1.3f, 0.3f, 1.0f), second(0.4f, 0.1f, -1.0f);
      m_pMatrixStack->RotateAxis(&first, D3DX_PI / 4.0f);
      m_pMatrixStack->Translate(0.8f, 0.3f, -0.4f);
      m_pMatrixStack->RotateAxis(&second, 0.9f);
      break;
    }
    case 3: {
      const D3DXVECTOR3 axis(-1.3f, 0.8f * s, 0.4f);
      m_pMatrixStack->Translate(0.2f * s, 0.2f, 0.1f);
      m_pMatrixStack->RotateAxis(&axis, 0.1f * t);
      break;
    }
    default:
      break;
  }
}
