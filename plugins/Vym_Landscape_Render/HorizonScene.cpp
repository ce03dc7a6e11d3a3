/*
 * Draws the horizon over the shared landscape grid. FrameMove sets m_fScene to the height plus 0.2
 * each frame. Render passes that value as the ground and ceiling distance, rolls the view by a
 * swinging angle and draws with the horizon shader.
 */
#include "HorizonScene.h"

#include <cmath>

void CHorizonScene::Reset(int pos) {
  CLandscapeScene::Reset(pos);
  m_fScene[pos & 1] = 1.5f;  // replaced by the next FrameMove
}

HRESULT CHorizonScene::FrameMove(int pos, IDirect3DDevice8* device, float time, float elapsed) {
  CLandscapeScene::FrameMove(pos, device, time, elapsed);
  // A height of 1 puts the ground and ceiling at 1.2.
  m_fScene[pos & 1] = m_fHeight[pos & 1] + 0.2f;
  return 0;
}

HRESULT CHorizonScene::Render(int pos, IDirect3DDevice8* device, float time, float) {
  pos &= 1;
  DWORD indexCount = 0;
  if (!FillGrid(pos, device, indexCount)) return 0;
  // ground and ceiling at +-s; the colour is multiplied by 20.9 x the ray's height squared
  SetRayConstants(device, pos, time, m_fScene[pos], 20.9f);
  // The roll swings between minus and plus the second pan value with sin(time). A pan of 0 keeps
  // the horizon level.
  const float b2 = std::sin(time) * m_fPan2[pos];
  const float roll[2][4] = {{std::cos(b2), std::sin(b2), 0.0f, 0.0f}, {-std::sin(b2), std::cos(b2), 0.0f, 0.0f}};
  device->SetVertexShaderConstant(62, roll[0], 2);
  const float constants[2][4] = {{0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
  // Constants 0 and 1 get a row of zeros and a row of ones for the horizon shader.
  device->SetVertexShaderConstant(0, constants[0], 2);
  DrawGrid(pos, device, m_dwShader[kHorizonShader], indexCount);
  return 0;
}
