#include "SimpleLayerEffect.h"

#include <algorithm>

#include "DX8DynamicVertexIndexManager.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"

CSimpleLayerEffect::CSimpleLayerEffect() {
  D3DXMatrixIdentity(&m_matProjection);
  D3DXMatrixIdentity(&m_matView);
}

CSimpleLayerEffect::~CSimpleLayerEffect() = default;

void CSimpleLayerEffect::Reset(int pos) { m_fLevel[pos & 1] = 0.0f; }

HRESULT CSimpleLayerEffect::FrameMove(int pos, IDirect3DDevice8*, float, float elapsed) {
  float& level = m_fLevel[pos & 1];
  // a louder input is taken at once; otherwise the follower dies away within half a second
  level = m_fSoundLevel > level ? m_fSoundLevel : level * std::max(0.0f, 1.0f - 2.0f * elapsed);
  return 0;
}

HRESULT CSimpleLayerEffect::Render(int, IDirect3DDevice8*, float, float) { return 0; }
HRESULT CSimpleLayerEffect::RestoreDeviceObjects(IDirect3DDevice8*) { return 0; }
HRESULT CSimpleLayerEffect::InvalidateDeviceObjects(IDirect3DDevice8*) { return 0; }

HRESULT CSimpleLayerEffect::RestoreFromLayer(CQelRenderBase* layer, IDirect3DDevice8* device) {
  const char* const names[2] = {kPosNormTextVS, kPosNormTextNoNLVS};
  for (int i = 0; i < 2; ++i) {
    DWORD handle = 0;
    const HRESULT hr = layer->QueryShaderHandle(names[i], &handle);
    if (hr < 0) return hr;
    m_dwShader[i] = handle;
  }
  CQelRenderEngine* engine = layer->GetRenderEngine();
  CDX8DynamicVertexIndexManager* buffers = engine ? engine->GetDynamicVIManager() : nullptr;
  m_pDynamicVB = buffers ? buffers->QueryDynamicVB(32) : nullptr;
  m_pDynamicIB = buffers ? buffers->m_pIB : nullptr;
  const HRESULT hr = RestoreDeviceObjects(device);
  return hr < 0 ? hr : 0;
}

HRESULT CSimpleLayerEffect::InvalidateFromLayer(CQelRenderBase* layer, IDirect3DDevice8* device) {
  HRESULT hr = InvalidateDeviceObjects(device);
  if (hr < 0) return hr;
  hr = layer->CQelRenderBase::InvalidateDeviceObjects(device);
  return hr < 0 ? hr : 0;
}

void CSimpleLayerEffect::TakeFrameInputs(const CQelRenderBase* layer) {
  m_fTempo = static_cast<float>(layer->GetBPM());
  m_fSoundLevel = static_cast<float>(layer->GetSoundCurrentLevel()) * (1.0f / 65535.0f);
  m_pSpectrum = layer->GetSoundFFTLevel();
}
