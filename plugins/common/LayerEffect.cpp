/*
 * Holds what the generated-geometry effects share. It keeps a per-pos clock and sound follower, a
 * beat pulse for turning figures, and builds toolkit shapes into the dynamic buffers. A layer
 * restores through RestoreFromLayer and drops device objects through InvalidateFromLayer. It feeds
 * each frame's inputs with TakeFrameInputs before FrameMove and Render.
 */
#include "LayerEffect.h"

#include <algorithm>

#include "DX8DynamicIB.h"
#include "DX8DynamicVB.h"
#include "DX8DynamicVertexIndexManager.h"
#include "DX8w52PrimObj_WireCube.h"
#include "DX8w52PrimObject.h"
#include "DynamicShape.h"
#include "LayerShader.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "SoundFollower.h"

// Colours start white on both pos, and the points and light start at the origin.
CLayerEffect::CLayerEffect()
    : m_pDynamicVB(nullptr), m_pDynamicIB(nullptr), m_dwVBOffset(0), m_dwIBOffset(0) {
  D3DXMatrixIdentity(&m_matProjection);
  D3DXMatrixIdentity(&m_matView);
  for (int pos = 0; pos < 2; ++pos) {
    m_vEye[pos] = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_vLookAt[pos] = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_vLight[pos] = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_Color[pos] = D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f);
  }
}

CLayerEffect::~CLayerEffect() = default;

void CLayerEffect::Reset(int pos) {
  pos &= 1;
  // Only the clock and sound level of pos restart; the other pos runs on.
  m_fTime[pos] = 0.0f;
  m_fLevel[pos] = 0.0f;
}

HRESULT CLayerEffect::FrameMove(int pos, IDirect3DDevice8*, float, float elapsed) {
  pos &= 1;
  m_fTime[pos] += elapsed;
  // Follows the level taken in by TakeFrameInputs.
  m_fLevel[pos] = FollowSoundLevel(m_fLevel[pos], m_fSoundLevel, elapsed);
  return 0;
}

void CLayerEffect::PulseTurn(float& phase, float& angle, float rate, float step) const {
  const float beat = BeatLength(m_fTempo);
  phase += step;
  while (phase > beat) phase -= beat;
  // Continuing the example: f = 0.1, and sqrt(0.7) ≈ 0.837, so the angle turns by rate x 0.837 x
  // 0.1 x 4.712 ≈ 0.394 x rate.
  angle += rate * PulseFactor(phase / beat) * step * kPulseTurn;
}

bool CLayerEffect::BuildShape(CDX8w52PrimObject& shape) {
  constexpr DWORD kStride = sizeof(CDX8w52PrimObjectVertex);
  // The offsets are cleared before any check, so every failure leaves both at 0.
  m_dwVBOffset = 0;
  m_dwIBOffset = 0;
  if (!m_pDynamicVB || !m_pDynamicVB->m_pVB || !m_pDynamicIB || !m_pDynamicIB->m_pIB) return false;
  DWORD vertexOffset = 0, indexOffset = 0;
  if (!GenerateIntoDynamicBuffers(shape, m_pDynamicVB, m_pDynamicIB, kStride, PRIMVERTEX_POSNORMTEX, vertexOffset,
                                  indexOffset))
    return false;
  m_dwVBOffset = vertexOffset;
  m_dwIBOffset = indexOffset;
  return true;
}

bool CLayerEffect::BuildWireCube(float x, float y, float z) {
  // The cube is local, and generation writes it into the buffers before it goes out of scope.
  CDX8w52PrimObj_WireCube cube;
  cube.SetXYZ(x, y, z);
  return BuildShape(cube);
}

HRESULT CLayerEffect::Render(int, IDirect3DDevice8*, float, float) { return 0; }
HRESULT CLayerEffect::RestoreDeviceObjects(IDirect3DDevice8*) { return 0; }
HRESULT CLayerEffect::InvalidateDeviceObjects(IDirect3DDevice8*) { return 0; }

void CLayerEffect::SetDefaultCamera() {
  D3DXMatrixPerspectiveFovLH(&m_matProjection, D3DX_PI / 6.0f, 4.0f / 3.0f, 0.1f, 500.0f);
  m_vLookAt[0] = m_vLookAt[1] = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

HRESULT CLayerEffect::RestoreFromLayer(CQelRenderBase* layer, IDirect3DDevice8* device,
                                       const char* const* shaderNames, int shaderCount, bool useTextureManager) {
  // Counts outside 0..6 are clamped, so m_dwShader is never overrun.
  shaderCount = std::clamp(shaderCount, 0, kShaderSlots);
  for (int i = 0; i < shaderCount; ++i) {
    // The first failed query returns; slots filled before it keep their new handles.
    if (const HRESULT hr = QueryLayerShader(layer, shaderNames[i], m_dwShader[i]); hr < 0) return hr;
  }
  CQelRenderEngine* engine = layer->GetRenderEngine();
  QueryDynamicBuffers(engine, 32, m_pDynamicVB, m_pDynamicIB);
  // Without the request, m_pTextureManager is left unchanged.
  if (useTextureManager) m_pTextureManager = engine ? engine->GetTextureManager() : nullptr;
  const HRESULT hr = RestoreDeviceObjects(device);
  return hr < 0 ? hr : 0;
}

HRESULT CLayerEffect::InvalidateFromLayer(CQelRenderBase* layer, IDirect3DDevice8* device) {
  HRESULT hr = InvalidateDeviceObjects(device);
  if (hr < 0) return hr;
  // The qualified call reaches the base version directly, skipping the layer's own override.
  hr = layer->CQelRenderBase::InvalidateDeviceObjects(device);
  return hr < 0 ? hr : 0;
}

void CLayerEffect::TakeFrameInputs(const CQelRenderBase* layer, int pos) {
  m_fTempo = static_cast<float>(layer->GetBPM());
  // A level of 65535 becomes 1.0.
  m_fSoundLevel = static_cast<float>(layer->GetSoundCurrentLevel()) * (1.0f / 65535.0f);
  m_pSpectrum = layer->GetSoundFFTLevel();
  const CQelRenderEngine* engine = layer->GetRenderEngine();
  // Without an engine the aspect falls back to 4:3.
  m_fAspect = engine ? engine->GetScreenAspect(pos) : 4.0f / 3.0f;
}
