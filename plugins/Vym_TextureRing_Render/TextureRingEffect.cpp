/*
 * Drives one ring per pos. Each Render advances the angle by the frame's time and speed and builds
 * a look-at camera swinging round a target on the ring. It then draws the ring's strip at every
 * anchor with that anchor's translation, drifts every anchor, and eases the sound level into the
 * ring's radius for the next frame. Reset scatters the anchors of a pos again.
 */
#include "TextureRingEffect.h"

#include <algorithm>
#include <cmath>

#include "DX8Shader.h"
#include "win/crt.h"

CTextureRingEffect::CTextureRingEffect() {
  // Ring 0 has 64 points and starts at radius 0, ring 1 has 32 points at radius 1; Render resizes
  // both on their first frame.
  m_Ring[0].SetUp(64, 0.0f, 1.0f);
  m_Ring[1].SetUp(32, 1.0f, 1.0f);
  Reset(0);
  Reset(1);
}

CTextureRingEffect::~CTextureRingEffect() = default;

void CTextureRingEffect::Reset(int pos) {
  pos &= 1;
  m_fSmoothLevel[pos] = 0.0f;
  std::vector<D3DXVECTOR3>& anchors = m_vAnchor[pos];
  anchors.resize(static_cast<std::size_t>(kAnchorNum[pos]));
  for (D3DXVECTOR3& anchor : anchors) {
    // Each coordinate is a draw scaled by 10 / 32767, so a draw of 32767 gives 10.
    anchor.x = static_cast<float>(win::rand()) * 10.0f / 32767.0f;
    anchor.y = static_cast<float>(win::rand()) * 10.0f / 32767.0f;
    anchor.z = static_cast<float>(win::rand()) * 10.0f / 32767.0f;
  }
}

HRESULT CTextureRingEffect::Render(int pos, IDirect3DDevice8* device, D3DXMATRIXA16& view,
                                   const D3DXMATRIXA16& projection, float, float elapsed) {
  pos &= 1;
  CTextureRingLine& ring = m_Ring[pos];
  // Speed 0.5 over 16 ms gives k 0.016; this one value drives the angle, the anchor drift and the
  // smoothing alike.
  const float k = elapsed * m_fSpeed[pos] * 2.0f;
  m_fAngle[pos] += k;
  const float a = m_fAngle[pos];

  // The target uses the radius left by the last frame, at half its length.
  const float reach = 0.5f * ring.m_fRadius;
  const D3DXVECTOR3 target(reach * std::sin(a / 2.0f), reach * std::cos(a / 2.0f), reach * std::sin(a / 2.0f));
  const D3DXVECTOR3 eye(std::cos(0.25f * a), std::sin(0.4f * a), -4.0f * std::sin(0.3f * a));
  const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
  D3DXMatrixLookAtLH(&view, &eye, &target, &up);

  if (device) {
    CDX8Shader::SetSHADER_CV_LIGHT_DIRECTION(device, D3DXVECTOR3(0.0f, 0.0f, -1.0f));
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  }
  ring.m_pDynamicVB = m_pDynamicVB;
  ring.m_fUOffset = a * 0.1f;

  // the anchors drift on whether or not the buffer had room for the ring this frame
  bool drawn = false;
  for (std::size_t i = 0; i < m_vAnchor[pos].size(); ++i) {
    D3DXVECTOR3& anchor = m_vAnchor[pos][i];
    if (device) {
      D3DXMATRIXA16 world;
      D3DXMatrixTranslation(&world, anchor.x, anchor.y, anchor.z);
      CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device, world, view, projection);
      // Only the first anchor writes vertices; the rest redraw that strip under their own world
      // matrix, and when the buffer had no room no anchor draws.
      if (i == 0)
        drawn = ring.Draw(device);
      else if (drawn)
        ring.DrawAgain(device);
    }
    anchor += D3DXVECTOR3(0.5f * k, 0.3f * k, 0.7f * k);
  }
  if (device) device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);

  float& smooth = m_fSmoothLevel[pos];
  // The level rises by 2k of the gap, e.g. from 0 toward 1 with k 0.016 it reaches 0.032, and
  // falls by the factor 1 - k/2, clamped so the factor never goes below 0.
  if (m_fSoundLevel > smooth)
    smooth += (m_fSoundLevel - smooth) * k * 2.0f;
  else
    smooth *= std::max(0.0f, 1.0f - k * 0.5f);
  // Diameter 0.5 with smooth 0 gives 0.6 x 0.3 x 2 = 0.36; it is set after drawing, so it shapes
  // the next frame.
  ring.SetRadius((m_fDiameter[pos] + 0.1f) * (smooth + 0.3f) * 2.0f);
  return 0;
}
