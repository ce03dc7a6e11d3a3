/*
 * Wraps CFractalTerrain as a layer. The constructor creates the terrain and seeds
 * CFractalSurface's generator with the wall-clock time, and SetProperty registers the controls
 * whose values Render copies into the terrain each frame. RestoreDeviceObjects hands the terrain
 * the vertex shader and the engine's dynamic buffers before the terrain restores its own objects,
 * and InvalidateDeviceObjects undoes this in reverse order. Render advances the terrain with
 * FrameMove, then draws it between render states that it sets and afterwards puts back.
 */
#include "Vym_FractalMountain_Render.h"

#include "LayerValues.h"

#include <ctime>

#include "DX8DynamicVertexIndexManager.h"
#include "FractalSurface.h"
#include "FractalTerrain.h"
#include "LayerShader.h"
#include "LayerTexture.h"
#include "QelParameter.h"
#include "QelRenderEngine.h"
#include "QelTextureManager.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "SimpleLayerEffect.h"

#ifndef VELMORA_PLUGIN_MODULE
// Module name passed to QueryOrCreateVertexShader along with the shader's name and resource id; a
// build may define its own.
#define VELMORA_PLUGIN_MODULE "Vym_FractalMountain_Render.dll"
#endif

namespace {

const char* const kTerrainShaderName = "90659EDA-4580-4fcd-9558-E21DE8A152A1";
constexpr DWORD kTerrainShaderResource = 29000;
// One stream: v0 and v1 hold three floats each and v2 holds two, so a vertex is 32 bytes, the same
// figure given to QueryDynamicVB in RestoreDeviceObjects.
const DWORD kTerrainDeclaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_FLOAT3),
                                     D3DVSD_REG(2, D3DVSDT_FLOAT2), D3DVSD_END()};
constexpr BYTE kMediaTexture = 5;

}  // namespace

CVym_FractalMountain_Render::CVym_FractalMountain_Render() : m_pTerrain(new CFractalTerrain) {
  CFractalSurface::SeedMT(static_cast<DWORD>(std::time(nullptr)));
}

CVym_FractalMountain_Render::~CVym_FractalMountain_Render() { delete m_pTerrain; }

// The base class runs first, then the controls under "Action" with their defaults; m_pTexture is
// created last, so once it is non-null Render knows every other control pointer was set too.
void CVym_FractalMountain_Render::SetProperty(CQelMixerBase* mixer) {
  CQelRenderBase::SetProperty(mixer);
  CQelParameter* action = RegisterParameter("Action");
  m_pRoughness = NewLayerFloat(action, "荒さ", 0.5f);
  m_pSeed = NewLayerFloat(action, "ランダムシード", 0.5f);
  m_pSpeed = NewLayerFloat(action, "速度", 0.5f);
  m_pScale = NewLayerFloat(action, "スケール", 0.5f);
  m_pSwing = NewLayerFloat(action, "首振り", 0.0f);
  m_pTrans = NewLayerSwitch(action, "透明", "Normal", "Trans", 0);
  m_pWireframe = NewLayerSwitch(action, "ワイヤーフレーム", "no", "yes", 0);
  m_pTexture =
      static_cast<CQel_PlugInCommValue*>(RegisterParameter("COMMONTEXTURE")->NewVariable("Texture", 0, kMediaTexture));
}

HRESULT CVym_FractalMountain_Render::InitDeviceObjects(IDirect3DDevice8*) { return 0; }
HRESULT CVym_FractalMountain_Render::DeleteDeviceObjects(IDirect3DDevice8*) { return 0; }

// A shader failure returns before the terrain is touched. A missing engine or buffer manager gives
// the terrain null buffers instead of failing here.
HRESULT CVym_FractalMountain_Render::RestoreDeviceObjects(IDirect3DDevice8* device) {
  DWORD shader = 0;
  const HRESULT hr = QueryOrCreateVertexShader(this, device, VELMORA_PLUGIN_MODULE, kTerrainShaderName,
                                               kTerrainShaderResource, kTerrainDeclaration, &shader);
  if (FAILED(hr)) return hr;
  CQelRenderEngine* engine = GetRenderEngine();
  CDX8DynamicVertexIndexManager* buffers = engine ? engine->GetDynamicVIManager() : nullptr;
  m_pTerrain->m_dwShader = shader;
  m_pTerrain->m_pDynamicVB = buffers ? buffers->QueryDynamicVB(32) : nullptr;
  m_pTerrain->m_pDynamicIB = buffers ? buffers->m_pIB : nullptr;
  return m_pTerrain->RestoreDeviceObjects(device);
}

// The terrain releases its objects while it still holds the buffer pointers; only after that are
// they cleared.
HRESULT CVym_FractalMountain_Render::InvalidateDeviceObjects(IDirect3DDevice8* device) {
  m_pTerrain->InvalidateDeviceObjects(device);
  // the engine frees its dynamic buffers with the device objects
  m_pTerrain->m_pDynamicVB = nullptr;
  m_pTerrain->m_pDynamicIB = nullptr;
  return CQelRenderBase::InvalidateDeviceObjects(device);
}

HRESULT CVym_FractalMountain_Render::Render(int pos, IDirect3DDevice8* device, CQelMixerBase*, float time,
                                            float elapsed) {
  // Folds any pos into 0 or 1, the index into the terrain's two-element arrays.
  pos &= 1;
  if (!m_pTexture) return 0;  // never given its values: not part of a tree
  IDirect3DTexture8* texture = QuerySlotTexture(this, m_pTexture, pos);
  CFractalTerrain& terrain = *m_pTerrain;
  terrain.m_pTexture[pos] = texture;
  if (!texture) return 0;  // an empty slot neither moves nor draws

  // This frame's control values are written before FrameMove, so FrameMove reads them in the same
  // frame.
  float* value = terrain.m_fValue[pos];
  value[CFractalTerrain::kRoughness] = m_pRoughness->GetValue(pos, false);
  value[CFractalTerrain::kSeed] = m_pSeed->GetValue(pos, false);
  value[CFractalTerrain::kSpeed] = m_pSpeed->GetValue(pos, false);
  value[CFractalTerrain::kScale] = m_pScale->GetValue(pos, false);
  value[CFractalTerrain::kSwing] = m_pSwing->GetValue(pos, false);
  terrain.FrameMove(pos, device, time, elapsed);
  if (!device) {
    terrain.Render(pos, nullptr, time, elapsed);  // the flight goes on without a picture
    return 0;
  }

  // Selection 1 ("Trans") turns off depth test and depth writes and blends ONE + ONE, so the
  // terrain adds its colour to what lies beneath.
  if (m_pTrans->m_bySelected[pos] == 1) {
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  }
  // Alpha comes from the diffuse colour alone (SELECTARG2 picks ARG2); the texture's alpha is
  // ignored.
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  CSimpleLayerEffect::SampleClampedLinear(device, true);
  if (m_pWireframe->m_bySelected[pos] == 1) {
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    device->SetRenderState(D3DRS_EDGEANTIALIAS, TRUE);
  }

  terrain.Render(pos, device, time, elapsed);

  // Each state is put back whichever switches were on, so the next layer starts with solid fill,
  // no edge antialiasing, the layer blend ended and depth enabled.
  device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
  device->SetRenderState(D3DRS_EDGEANTIALIAS, FALSE);
  CSimpleLayerEffect::EndLayerBlend(device);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  return 0;
}
