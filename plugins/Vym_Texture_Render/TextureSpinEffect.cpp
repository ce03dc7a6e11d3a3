/*
 * Spins five copies of the quad per pos, each about its own random axis. The constructor draws all
 * the axes once. Render advances the pos's angle by the tempo and draws each copy through its own
 * rotation.
 */
#include "TextureSpinEffect.h"

#include "DX8Shader.h"
#include "win/crt.h"

namespace {
// Uniform in [-5, 5].
float AxisPart() { return static_cast<float>(win::rand()) * 10.0f / 32767.0f - 5.0f; }
}  // namespace

CTextureSpinEffect::CTextureSpinEffect() {
  for (auto& axes : m_vAxis)
    for (D3DXVECTOR3& axis : axes) {
      axis.x = AxisPart();
      axis.y = AxisPart();
      axis.z = AxisPart();
    }
}

CTextureSpinEffect::~CTextureSpinEffect() = default;

void CTextureSpinEffect::Reset(int) { m_fAngle[0] = m_fAngle[1] = 0.0f; }

LONG CTextureSpinEffect::Render(int pos, IDirect3DDevice8* device, const D3DXMATRIXA16& view,
                                const D3DXMATRIXA16& projection, float, float elapsed) {
  pos &= 1;
  m_fAngle[pos] += elapsed * m_fTempo / 30.0f;  // 4 rad/s at 120 BPM
  DWORD startIndex = 0;
  // The angle has already advanced, so the spin keeps time even on frames the buffers cannot take.
  if (!BuildQuad(pos, device, startIndex)) return 0;
  for (int i = 0; i < kCopies; ++i) {
    D3DXMATRIXA16 world;
    // Copy i is offset by i radians, so the copies start one radian apart on top of the shared
    // angle.
    D3DXMatrixRotationAxis(&world, &m_vAxis[pos][i], static_cast<float>(i) + m_fAngle[pos]);
    CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device, world, view, projection);
    DrawQuad(device, startIndex);
  }
  return 0;
}
