/*
 * Draws the sky dome over the shared landscape grid. Render fills the grid, loads the ray
 * constants, adds a rotation about the vertical axis and draws with the dome shader. The turn
 * angle is kept per side in m_fScene and grows each Render by elapsed times the second pan value.
 * Reset sets it back to 0.
 */
#include "DomeScene.h"

#include <cmath>

void CDomeScene::Reset(int pos) {
  CLandscapeScene::Reset(pos);
  m_fScene[pos & 1] = 0.0f;
}

HRESULT CDomeScene::FrameMove(int pos, IDirect3DDevice8* device, float time, float elapsed) {
  return CLandscapeScene::FrameMove(pos, device, time, elapsed);
}

HRESULT CDomeScene::Render(int pos, IDirect3DDevice8* device, float time, float elapsed) {
  pos &= 1;
  DWORD indexCount = 0;
  if (!FillGrid(pos, device, indexCount)) return 0;
  // "カメラパン2" is the dome's turning speed in radians per second
  const float c = m_fScene[pos];
  m_fScene[pos] += elapsed * m_fPan2[pos];
  SetRayConstants(device, pos, time, 3.0f, 5.0f * m_fHeight[pos]);
  // The two rows of a rotation about y go into constants 62 and 63.
  const float turn[2][4] = {{std::cos(c), 0.0f, std::sin(c), 0.0f}, {-std::sin(c), 0.0f, std::cos(c), 0.0f}};
  device->SetVertexShaderConstant(62, turn[0], 2);
  DrawGrid(pos, device, m_dwShader[kDomeShader], indexCount);
  return 0;
}
