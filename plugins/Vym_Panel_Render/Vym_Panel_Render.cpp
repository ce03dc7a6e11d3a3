/*
 * The panel layer owns a single CPanelGridEffect, kept in a one-element array. SetProperty
 * registers the input, type, brightness and adjustment. RestoreDeviceObjects fetches the flat
 * billboard shader and gives the effect the engine's capture manager and dynamic buffers, which
 * InvalidateDeviceObjects takes back. Each Render copies this pos's parameter values into the
 * effect, sets the texture stages and the shader, and lets the effect draw.
 */
#include "Vym_Panel_Render.h"

#include "DX8DynamicVertexIndexManager.h"
#include "DX8w52PrimObject.h"
#include "LayerShader.h"
#include "LayerValues.h"
#include "PanelGridEffect.h"
#include "QelParameter.h"
#include "QelRenderEngine.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "SimpleLayerEffect.h"

namespace {
const char* const kFlatBillboardVS = "6A0ED57E-E437-43d8-A336-B64E17CDE38B";  // GUID_FLATBILLBOARD_VS
}

// The destructor deletes the effect and then the array that holds it.
CVym_Panel_Render::CVym_Panel_Render() : m_ppEffect(new CPanelEffectBase*[1]{new CPanelGridEffect}) {}

CVym_Panel_Render::~CVym_Panel_Render() {
  delete m_ppEffect[0];
  delete[] m_ppEffect;
}

void CVym_Panel_Render::SetProperty(CQelMixerBase* mixer) {
  CQelRenderBase::SetProperty(mixer);
  CQelParameter* action = RegisterParameter("Action");

  // Option 0, the capture device, becomes m_byCapture = 1 in Render; any other option selects the
  // final output.
  m_pInput = NewLayerEnum(action, "入力", {"キャプチャデバイス", "ファイナルミキサー"});

  m_pType = NewLayerEnum(action, "タイプ", {"タイル", "横一列", "縦一列"});

  m_pBrightness = NewLayerFloat(action, "明るさ", 1.0f);

  m_pAdjustment = NewLayerFloat(action, "調整", 0.5f);
}

HRESULT CVym_Panel_Render::InitDeviceObjects(IDirect3DDevice8*) { return 0; }
HRESULT CVym_Panel_Render::DeleteDeviceObjects(IDirect3DDevice8*) { return 0; }

HRESULT CVym_Panel_Render::RestoreDeviceObjects(IDirect3DDevice8* device) {
  // If the shader lookup fails, the effect gets no buffers, so its BuildQuad fails and nothing
  // draws.
  if (const HRESULT hr = QueryLayerShader(this, kFlatBillboardVS, m_dwFlatBillboardVS); hr < 0) return hr;

  // The cast holds because the constructor put a CPanelGridEffect in this slot.
  auto* effect = static_cast<CPanelGridEffect*>(m_ppEffect[0]);
  CQelRenderEngine* engine = GetRenderEngine();
  CDX8DynamicVertexIndexManager* buffers = engine ? engine->GetDynamicVIManager() : nullptr;
  effect->m_pCaptureMovieManager = engine ? engine->GetCaptureMovieManager() : nullptr;
  // The vertex buffer is asked for by the size of the vertex the grid writes; with no engine,
  // every pointer stays null.
  effect->m_pDynamicVB = buffers ? buffers->QueryDynamicVB(sizeof(CDX8w52PrimObjectTexVertex)) : nullptr;
  effect->m_pDynamicIB = buffers ? buffers->m_pIB : nullptr;
  // The effect's restore resets both scrolls.
  return effect->RestoreDeviceObjects(device);
}

HRESULT CVym_Panel_Render::InvalidateDeviceObjects(IDirect3DDevice8* device) {
  m_ppEffect[0]->InvalidateDeviceObjects(device);
  // the engine frees its dynamic buffers with the device objects
  auto* effect = static_cast<CPanelGridEffect*>(m_ppEffect[0]);
  effect->m_pDynamicVB = nullptr;
  effect->m_pDynamicIB = nullptr;
  // Any success code is reported as 0.
  const HRESULT hr = CQelRenderBase::InvalidateDeviceObjects(device);
  return hr < 0 ? hr : 0;
}

HRESULT CVym_Panel_Render::Render(int pos, IDirect3DDevice8* device, CQelMixerBase*, float time, float elapsed) {
  pos &= 1;
  if (!m_pType) return 0;  // never given its values: not part of a tree
  auto* effect = static_cast<CPanelGridEffect*>(m_ppEffect[0]);
  // The effect never reads parameters itself; it sees only what is copied here each frame.
  effect->m_fBrightness[pos] = m_pBrightness->GetValue(pos, false);
  effect->m_fAdjustment[pos] = m_pAdjustment->GetValue(pos, false);
  effect->m_byType[pos] = m_pType->m_bySelected[pos];
  effect->m_byCapture[pos] = m_pInput->m_bySelected[pos] == 0 ? 1 : 0;
  // The grid does not override FrameMove, so this runs the base version, which does nothing; it
  // runs even without a device.
  effect->FrameMove(pos, device, time, elapsed);
  if (!device) return 0;

  CSimpleLayerEffect::SampleClampedLinear(device, true);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  // Colour is the texture times the diffuse colour; alpha is the diffuse alone.
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  device->SetVertexShader(m_dwFlatBillboardVS);
  device->SetPixelShader(0);

  effect->Render(pos, device, time, elapsed);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  return 0;
}
