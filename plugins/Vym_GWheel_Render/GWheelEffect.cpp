/*
 * Draws one of two figures per pos, chosen by m_byMode. Mode 0 is a wheel of three sets of flat
 * arc strips turning at different rates and in different directions, with the outer set's inner
 * radius following the sound level. Mode 1 is ten hexagonal fans, drawn additively in a colour
 * taken from the spectrum, with a camera that drops over an eight-beat cycle. FrameMove does
 * nothing; Render advances the clocks before its device check, so it must be called on every
 * frame, even with no device. Every Reset rescatters the hexagon positions in m_vPoints.
 */
#include "GWheelEffect.h"

#include "DX8DynamicVB.h"
#include "DX8Shader.h"
#include "DX8w52PrimObject.h"
#include "StripVertex.h"
#include "win/crt.h"

namespace {

constexpr float kTwoPi = 2.0f * D3DX_PI;
constexpr DWORD kStride = sizeof(CDX8w52PrimObjectVertex);

}  // namespace

CGWheelEffect::CGWheelEffect() {
  // The colour starts as white with alpha 0; each frame scales it by m_fParam[pos][1].
  for (int pos = 0; pos < 2; ++pos) m_WheelColor[pos] = D3DXCOLOR(1.0f, 1.0f, 1.0f, 0.0f);
  Reset(0);
  Reset(1);
}

CGWheelEffect::~CGWheelEffect() = default;

void CGWheelEffect::Reset(int pos) {
  CLayerEffect::Reset(pos);
  pos &= 1;
  m_fAngle[pos] = 0.0f;
  m_fPhase[pos] = 0.0f;
  // m_vPoints is not indexed by pos, so a Reset of either pos rescatters the points for both. For
  // rand values of 0 to 32767 each coordinate falls between -50 and 50.
  for (D3DXVECTOR3& point : m_vPoints) {
    const int a = win::rand();
    const int b = win::rand();
    point = D3DXVECTOR3(static_cast<float>(b) * 100.0f / 32767.0f - 50.0f, 0.0f,
                        static_cast<float>(a) * 100.0f / 32767.0f - 50.0f);
  }
  m_vEye[pos] = D3DXVECTOR3(0.0f, 0.0f, -10.0f);
}

// The clocks are advanced at the start of Render instead.
HRESULT CGWheelEffect::FrameMove(int, IDirect3DDevice8*, float, float) { return 0; }

HRESULT CGWheelEffect::RestoreDeviceObjects(IDirect3DDevice8*) {
  SetDefaultCamera();
  return 0;
}

HRESULT CGWheelEffect::Render(int pos, IDirect3DDevice8* device, float time, float elapsed) {
  pos &= 1;
  const float speed = m_fParam[pos][0];
  if (m_byMode[pos] == 0) {
    // This scaled step is also handed to the base FrameMove, so speed paces the base clocks as
    // well; for example, speed 0.5 over 0.02 gives a step of 0.03.
    const float step = (2.0f * speed + 0.5f) * elapsed;
    CLayerEffect::FrameMove(pos, device, time, step);
    PulseTurn(m_fPhase[pos], m_fAngle[pos], 1.0f, step);
  } else if (m_byMode[pos] == 1) {
    // In mode 1, speed 0 freezes both the phase and the base clocks.
    const float step = 2.0f * speed * elapsed;
    m_fPhase[pos] += step;
    CLayerEffect::FrameMove(pos, device, time, step);
  }
  // without a device or the engine's buffers there is nothing to draw into
  if (!device || !m_pDynamicVB || !m_pDynamicVB->m_pVB) return 0;
  device->SetStreamSource(0, m_pDynamicVB->m_pVB, kStride);
  if (m_byMode[pos] == 0)
    RenderWheel(pos, device, time);
  else if (m_byMode[pos] == 1)
    RenderHexagon(pos, device, m_fPhase[pos]);
  return 0;
}

void CGWheelEffect::ArcStrip(IDirect3DDevice8* device, float start, float span, float step, float r1, float r2,
                             float y) {
  DWORD offset = 0;
  auto* v = static_cast<CDX8w52PrimObjectVertex*>(m_pDynamicVB->Lock(kStripVertices * kStride, offset));
  if (!v) return;  // the buffer cannot give the room this frame: the strip is left out
  int n = 0;
  // Each pass adds an inner and an outer vertex, limited to the space locked. For example, a
  // 100-degree span at 5-degree steps gives about 21 pairs, and so 40 triangles at the draw below.
  for (float theta = 0.0f; theta <= span && n < kStripVertices / 2; theta += step, ++n) {
    const float a = start + theta;
    PutStripVertex(v[2 * n], r1 * std::cos(a), y, r1 * std::sin(a), 0.0f);
    PutStripVertex(v[2 * n + 1], r2 * std::cos(a), y, r2 * std::sin(a), 1.0f);
  }
  m_pDynamicVB->Unlock();
  // At least two pairs are needed to make a quad; n pairs give 2n-2 triangles.
  if (n >= 2) device->DrawPrimitive(D3DPT_TRIANGLESTRIP, offset / kStride, static_cast<UINT>(2 * n - 2));
}

void CGWheelEffect::RenderWheel(int pos, IDirect3DDevice8* device, float time) {
  // Brightness scales the wheel colour.
  const D3DXCOLOR c = m_WheelColor[pos] * m_fParam[pos][1];
  device->SetVertexShader(m_dwShader[0]);
  device->SetPixelShader(0);

  D3DXMatrixPerspectiveFovLH(&m_matProjection, D3DX_PI / 6.0f, 4.0f / 3.0f, 0.1f, 100.0f);
  m_vEye[pos] = D3DXVECTOR3(5.0f * std::sin(time), 10.0f * std::cos(0.317f * time + 1.1f),
                            3.0f * std::cos(0.7f * time) + 0.1f);
  const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
  D3DXMatrixLookAtLH(&m_matView, &m_vEye[pos], &m_vLookAt[pos], &up);
  CDX8Shader::SetSHADER_CV_LIGHT_DIRECTION(device, D3DXVECTOR3(0.4f, 1.0f, -0.1f));

  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetVertexShaderConstant(SHADER_CV_COLOR, static_cast<const FLOAT*>(c), 1);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  // Only the diffuse colour is shown, since no texture is bound.
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device->SetTexture(0, nullptr);
  // Culling is off so the flat strips show from either side; the end of the method sets it back to
  // CCW.
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  D3DXMATRIXA16 identity, wvp;
  D3DXMatrixIdentity(&identity);
  CDX8Shader::Make_WORLDVIEWPROJ(wvp, identity, m_matView,
                                 m_matProjection);
  device->SetVertexShaderConstant(SHADER_CV_WORLDVIEWPROJ, &wvp, 4);

  const float angle = m_fAngle[pos];
  const float step = 0.08726647f;  // 5 degrees
  // Three 100-degree arcs, 120 degrees apart, turning with the angle between radius 1.6 and the
  // sound-driven radius at height 0.
  for (int k = 0; k < 3; ++k)
    ArcStrip(device, angle + static_cast<float>(k) * kTwoPi / 3.0f, 1.745329f, step, 1.6f,
             OuterRingInnerRadius(m_fSoundLevel), 0.0f);

  // The two inner sets are drawn at 80 percent of the colour.
  const D3DXCOLOR dim = c * 0.8f;
  device->SetVertexShaderConstant(SHADER_CV_COLOR, static_cast<const FLOAT*>(dim), 1);
  // Four 70-degree arcs every 90 degrees turning at minus half the angle at height 0.1, then six
  // 40-degree arcs every 60 degrees turning at -1.3 times the angle at height -0.1.
  for (int k = 0; k < 4; ++k)
    ArcStrip(device, -0.5f * angle + static_cast<float>(k) * D3DX_PI / 2.0f, 1.22173f, step, 2.0f, 1.592f, 0.1f);
  for (int k = 0; k < 6; ++k)
    ArcStrip(device, -1.3f * angle + static_cast<float>(k) * D3DX_PI / 3.0f, 0.6981317f, step, 1.1216f, 0.8f,
             -0.1f);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
}

void CGWheelEffect::RenderHexagon(int pos, IDirect3DDevice8* device, float t) {
  D3DXMatrixPerspectiveFovLH(&m_matProjection, D3DX_PI / 6.0f, 4.0f / 3.0f, 0.1f, 500.0f);
  const float* s = m_pSpectrum;
  // When a spectrum is present it must hold at least 385 entries; without one, the colour gets a
  // flat 0.1 in each channel.
  const D3DXCOLOR sound = s ? D3DXCOLOR(0.4f * s[96] + 0.1f, 0.3f * s[224] + 0.1f, 0.4f * s[384] + 0.1f, 0.0f)
                            : D3DXCOLOR(0.1f, 0.1f, 0.1f, 0.0f);
  const D3DXCOLOR c = m_WheelColor[pos] * m_fParam[pos][1] + sound;

  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device->SetVertexShader(m_dwShader[0]);
  device->SetPixelShader(0);
  device->SetVertexShaderConstant(SHADER_CV_COLOR, static_cast<const FLOAT*>(c), 1);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // One-to-one source and destination factors make overlapping fans add up.
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);

  const float cycle = BeatLength(m_fTempo) * 8.0f;
  DWORD offset = 0;
  // A centre vertex followed by seven rim points at radius 4, the last repeating the first, make a
  // closed fan of six triangles.
  auto* v = static_cast<CDX8w52PrimObjectVertex*>(m_pDynamicVB->Lock(8 * kStride, offset));
  if (!v) return;
  PutStripVertex(v[0], 0.0f, 0.0f, 0.0f, 0.0f);
  for (int i = 0; i <= 6; ++i) {
    const float a = static_cast<float>(i) * D3DX_PI / 3.0f;
    PutStripVertex(v[1 + i], 4.0f * std::sin(a), 0.0f, 4.0f * std::cos(a), 1.0f);
  }
  m_pDynamicVB->Unlock();

  float& clock = m_fTime[pos];
  // The clock restarts after each cycle. g ramps from 0 to 1 over the first 40 percent of the
  // cycle and then holds; for example, with a 4-second cycle a clock of 0.8 gives g = 0.5.
  if (clock > cycle) clock = 0.0f;
  const float g = 0.4f * cycle > clock ? clock / (0.4f * cycle) : 1.0f;

  // The eye starts at a height of cycle*20+1 and falls to 1 as the clock reaches the end of the
  // cycle, which is why the far plane is set at 500.
  m_vEye[pos] = D3DXVECTOR3(10.0f * std::sin(0.7f * t), (cycle - clock) * 20.0f + 1.0f, -10.0f * std::cos(0.7f * t));
  const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
  D3DXMatrixLookAtLH(&m_matView, &m_vEye[pos], &origin, &up);

  // The pairs with a no greater than b among 0 to 3 give ten hexagons, each using m_vPoints[4a+b]
  // as its scattered position.
  for (int a = 0; a < 4; ++a)
    for (int b = a; b < 4; ++b) {
      const D3DXVECTOR3 at = HexagonPosition(a, b, g, m_vPoints[4 * a + b]);
      D3DXMATRIXA16 world;
      D3DXMatrixTranslation(&world, at.x, at.y, at.z);
      CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device, world, m_matView,
                                             m_matProjection);
      // The same six-triangle fan is drawn for each hexagon, moved by its own world matrix.
      device->DrawPrimitive(D3DPT_TRIANGLEFAN, offset / kStride, 6);
    }
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
}
