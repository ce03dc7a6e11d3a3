/*
 * Sky background with a separate dome for each pos. FrameMove turns amount, brightness and the sky
 * value into latitude, turbidity and time of day, and recolours the dome only when the pos is
 * marked changed. Render sets a fixed camera and additive blending, loads the XYZ-to-RGB rows and
 * the luminance scale into vertex shader constants, then draws the dome. Restore and invalidate
 * are passed on to both domes.
 */
#include "SkyEffect.h"

#include <cmath>

#include "DX8Shader.h"
#include "SkyDome.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// CIE XYZ to CIE RGB, one row per register.
const float kXYZToRGB[3][4] = {
    {0.41844f, -0.15866f, -0.08283f, 0.0f},
    {-0.09117f, 0.25242f, 0.0157f, 0.0f},
    {0.00092f, -0.00255f, 0.17858f, 0.0f},
};
// Sky luminances are in cd/m2: this brings a bright sky to about 1.
const float kLuminanceScale[4] = {1.0f / 6000.0f, 0.0f, 0.0f, 0.0f};

}  // namespace

// Each dome constructor reseeds rand() and draws its own random site, which FrameMove then
// overwrites.
CSkyEffect::CSkyEffect() : m_pDome{new CSkyDome(24), new CSkyDome(12)} {
  Reset(0);
  Reset(1);
}

CSkyEffect::~CSkyEffect() {
  delete m_pDome[0];
  delete m_pDome[1];
}

void CSkyEffect::Reset(int pos) {
  CBackgroundEffect::Reset(pos);
  CSkyDome* dome = m_pDome[pos & 1];
  // The horizon offset is 0.01°, and the dome is flattened to 30 % of its height.
  dome->m_fHorizonOffset = 0.01f;
  dome->m_fHeightScale = 0.3f;
}

HRESULT CSkyEffect::FrameMove(int pos, IDirect3DDevice8*, float, float) {
  pos &= 1;
  if (!m_byChanged[pos]) return 0;
  CSkyDome* dome = m_pDome[pos];
  // For example, amount 0.5 gives latitude sin(pi/4) × 360 ≈ 254.6, brightness 0.5 gives turbidity
  // 5, and a sky value of 0.8 gives 19.19 hours.
  dome->m_fLatitude = std::sin(m_fAmount[pos] * kPi / 2.0f) * 360.0f;
  dome->m_fLongitude = 20.0f;
  dome->m_fTurbidity = m_fBrightness[pos] * 6.0f + 2.0f;
  dome->m_fTimeOfDay = m_fSkyParam[pos] * 23.99f;
  // A zero elapsed time rebuilds the model for exactly the time set here without advancing it.
  dome->UpdateSky(0.0f);
  dome->UpdateColors();  // without buffers the colours come with the next restore's change marks
  return 0;
}

HRESULT CSkyEffect::Render(int pos, IDirect3DDevice8* device, float, float) {
  pos &= 1;
  if (!device) return 0;
  D3DXMATRIXA16 projection, view, world;
  // The camera has a 30° field of view at 4:3 and sits just above the origin, looking along +z and
  // slightly up.
  D3DXMatrixPerspectiveFovLH(&projection, kPi / 6.0f, 4.0f / 3.0f, 0.1f, 500.0f);
  const D3DXVECTOR3 eye(0.0f, 0.1f, 0.0f), at(0.0f, 0.11f, 20.0f), up(0.0f, 1.0f, 0.0f);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixIdentity(&world);

  // Depth is off so the sky never hides later drawing. ONE/ONE blending adds the dome onto the
  // layer.
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  CDX8Shader::Initialization(device);
  // The three matrix rows go to registers 34..36 and the luminance scale to register 27.
  device->SetVertexShaderConstant(34, kXYZToRGB, 3);
  device->SetVertexShaderConstant(27, kLuminanceScale, 1);
  device->SetVertexShaderConstant(SHADER_CV_COLOR, &m_Color[pos], 1);
  CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device, world, view, projection);
  m_pDome[pos]->Draw(device);
  // Depth and blending are switched back on and off respectively; the blend factors stay ONE/ONE.
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  return 0;
}

HRESULT CSkyEffect::RestoreDeviceObjects(IDirect3DDevice8* device) {
  for (CSkyDome* dome : m_pDome) {
    const HRESULT hr = dome->RestoreDeviceObjects(device, m_dwSkyShader);
    // The loop stops at the first failure, so a later dome is left without buffers and its Draw
    // returns E_FAIL.
    if (FAILED(hr)) return hr;
  }
  return 0;
}

HRESULT CSkyEffect::InvalidateDeviceObjects(IDirect3DDevice8*) {
  for (CSkyDome* dome : m_pDome) dome->InvalidateDeviceObjects();
  return 0;
}
