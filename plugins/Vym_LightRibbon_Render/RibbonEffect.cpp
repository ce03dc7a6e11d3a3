/*
 * Runs the ribbon effect. SetRibbonCount places random arcs for each pos, FrameMove swings the
 * camera and advances pos's arc angle by a smoothed sound level, and Render rebuilds each arc's
 * band in the engine's dynamic vertex buffer and draws it additively. The band builder m_pLine
 * exists only between RestoreDeviceObjects and InvalidateDeviceObjects, and Render draws nothing
 * without it.
 */
#include "RibbonEffect.h"

#include <cmath>

#include "DX8DynamicVB.h"
#include "DX8Shader.h"
#include "win/crt.h"

namespace {

constexpr float kDegree = D3DX_PI / 180.0f;
constexpr DWORD kStride = sizeof(CDX8w52PrimObjectVertex);
// 32 points x 2 sides give 64 vertices, which a strip draws as 62 triangles.
constexpr DWORD kVertices = 2 * CRibbonArc::kPointNum;  // 64, one triangle strip

float RandomUnit() { return static_cast<float>(win::rand()) / 32767.0f; }

}  // namespace

CRibbonEffect::CRibbonEffect() {
  SetRibbonCount(kOutputRibbons);
  Reset(0);
  Reset(1);
}

CRibbonEffect::~CRibbonEffect() = default;

void CRibbonEffect::SetRibbonCount(int count) {
  m_nRibbonNum[0] = count;
  // The preview gets a quarter, using integer division: 50 gives 12.
  m_nRibbonNum[1] = count / 4;
  for (int pos = 0; pos < 2; ++pos) {
    m_pRibbons[pos] = std::make_unique<CRibbonArc[]>(static_cast<std::size_t>(m_nRibbonNum[pos]));
    for (int i = 0; i < m_nRibbonNum[pos]; ++i) {
      CRibbonArc& ribbon = m_pRibbons[pos][i];
      // The radius lies between 0.5 and 3, and the step between 5 and 20 degrees.
      ribbon.m_fRadius = RandomUnit() * 2.5f + 0.5f;
      ribbon.m_fStep = (RandomUnit() * 15.0f + 5.0f) * kDegree;
      // Raw rand values are used as radians, so any orientation can come out. The translation
      // stays within -1 to 1 on each axis.
      const float roll = static_cast<float>(win::rand());
      const float pitch = static_cast<float>(win::rand());
      const float yaw = static_cast<float>(win::rand());
      D3DXMatrixRotationYawPitchRoll(&ribbon.m_matWorld, yaw, pitch, roll);
      ribbon.m_matWorld._41 = (RandomUnit() - 0.5f) * 2.0f;
      ribbon.m_matWorld._42 = (RandomUnit() - 0.5f) * 2.0f;
      ribbon.m_matWorld._43 = (RandomUnit() - 0.5f) * 2.0f;
    }
  }
}

void CRibbonEffect::Reset(int pos) {
  CSimpleLayerEffect::Reset(pos);
  pos &= 1;
  m_fSmoothLevel[pos] = 0.0f;
  m_fArcAngle[pos] = 0.0f;
}

HRESULT CRibbonEffect::RestoreDeviceObjects(IDirect3DDevice8*) {
  m_pLine = std::make_unique<CRibbonLine>(kPointNum, 0.5f);
  D3DXMatrixPerspectiveFovLH(&m_matProjection, 30.0f * kDegree, 4.0f / 3.0f, 0.1f, 1000.0f);
  return 0;
}

HRESULT CRibbonEffect::InvalidateDeviceObjects(IDirect3DDevice8*) {
  m_pLine.reset();
  return 0;
}

D3DXVECTOR3 CRibbonEffect::CameraEye(float time) {
  return D3DXVECTOR3(5.0f * std::sin(time), 10.0f * std::sin(0.37f * time), -10.0f);
}

HRESULT CRibbonEffect::FrameMove(int pos, IDirect3DDevice8* device, float time, float elapsed) {
  pos &= 1;
  CSimpleLayerEffect::FrameMove(pos, device, time, elapsed);
  const D3DXVECTOR3 eye = CameraEye(time), at(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
  D3DXMatrixLookAtLH(&m_matView, &eye, &at, &up);
  // The smoothed level closes half the gap per second; for example, level 1, smoothed 0 and
  // elapsed 0.02 give 0.01.
  m_fSmoothLevel[pos] += (m_fLevel[pos] - m_fSmoothLevel[pos]) * elapsed * 0.5f;
  // per frame, not per second, as the ribbons have always turned
  m_fArcAngle[pos] += m_fSmoothLevel[pos] * m_fRotationSpeed[pos] * 0.5f;
  // The band width follows the raw level, not the smoothed one.
  if (m_pLine) m_pLine->m_fWidth = m_fLevel[pos] * 0.5f;
  return 0;
}

D3DXCOLOR CRibbonEffect::RibbonColor(int pos) const {
  // Each channel is (band + 0.2) x 3 x brightness, so no channel goes fully dark; for example,
  // band 0.3 and brightness 0.5 give 0.75.
  const float b = 3.0f * m_fBrightness[pos & 1];
  return D3DXCOLOR((Spectrum(64) + 0.2f) * b, (Spectrum(224) + 0.2f) * b, (Spectrum(384) + 0.2f) * b, 0.0f);
}

HRESULT CRibbonEffect::Render(int pos, IDirect3DDevice8* device, float, float) {
  pos &= 1;
  // without a device, the line or the engine's buffer there is nothing to draw into
  if (!device || !m_pLine || !m_pDynamicVB || !m_pDynamicVB->m_pVB) return 0;
  BeginDraw(pos, device, m_dwShader[1], RibbonColor(pos));  // the one-colour shader
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  device->SetStreamSource(0, m_pDynamicVB->m_pVB, kStride);

  // This overrides the random step from SetRibbonCount: length 0.5 gives 5 degrees per point, so
  // the 31 gaps span 155 degrees.
  const float step = m_fLength[pos] * kStepPerLength;
  for (int i = 0; i < m_nRibbonNum[pos]; ++i) {
    CRibbonArc& ribbon = m_pRibbons[pos][i];
    CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device, ribbon.m_matWorld, m_matView, m_matProjection);
    ribbon.m_fStep = step;
    DWORD offset = 0;
    // Each ribbon locks its own 64 vertices, and the byte offset becomes the first vertex of its
    // strip.
    void* vertices = m_pDynamicVB->Lock(kVertices * kStride, offset);
    if (!vertices) continue;  // no room this frame: the ribbon is left out
    // The points are written into the line's point array before Generate widens them into the
    // band's vertices.
    ribbon.MakePoints(pos, device, m_fArcAngle[pos], m_pLine->m_pPoints.get());
    m_pLine->Generate(vertices, nullptr, kStride, PRIMVERTEX_POSNORMTEX);
    m_pDynamicVB->Unlock();
    m_dwWord[0] = offset / kStride;
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, m_dwWord[0], kVertices - 2);
  }
  EndDraw(device);
  return 0;
}
