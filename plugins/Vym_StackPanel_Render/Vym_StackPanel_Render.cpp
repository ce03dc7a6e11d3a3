/*
 * A layer that feeds a stack-panel effect with the live picture. SetProperty registers the camera,
 * opacity, speed and input controls. RestoreDeviceObjects gives the effect its shader handle, its
 * texture extents and the engine's dynamic buffers. It also points both sources at the capture
 * texture. InvalidateDeviceObjects drops the buffer pointers the engine frees. Render picks each
 * pos's source from the input control, copies the controls, tempo and sound level into the effect,
 * runs FrameMove, and draws only when a device is given.
 */
#include "Vym_StackPanel_Render.h"

#include "DX8DynamicVertexIndexManager.h"
#include "DX8w52PrimObject.h"
#include "DynamicShape.h"
#include "LayerValues.h"
#include "QelCaptureMovieManager.h"
#include "QelParameter.h"
#include "QelRenderEngine.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "SimpleLayerEffect.h"
#include "StackPanelEffect.h"

namespace {

// The key under which RestoreDeviceObjects asks the engine for the vertex shader handle.
const char* const kPosNormTextNoLightVS = "ACBE82B2-561E-42e1-BD3D-43D269643CFE";  // GUID_POSNORMTEXT_NO_NL_VS

}  // namespace

CVym_StackPanel_Render::CVym_StackPanel_Render() : m_pEffect(new CStackPanelEffect) {}

CVym_StackPanel_Render::~CVym_StackPanel_Render() { delete m_pEffect; }

void CVym_StackPanel_Render::SetProperty(CQelMixerBase* mixer) {
  CQelRenderBase::SetProperty(mixer);
  CQelParameter* action = RegisterParameter("Action");
  m_pCamera = NewLayerEnum(action, "カメラ", {"見回す", "接写", "近くで回転"});
  m_pOpacity = NewLayerFloat(action, "不透明度", 0.5f);
  m_pSpeed = NewLayerFloat(action, "スピード", 0.5f);
  m_pInput = NewLayerEnum(action, "入力", {"キャプチャデバイス", "ファイナルミキサー"});
  m_pSource[0] = m_pSource[1] = nullptr;
}

HRESULT CVym_StackPanel_Render::InitDeviceObjects(IDirect3DDevice8*) { return 0; }
HRESULT CVym_StackPanel_Render::DeleteDeviceObjects(IDirect3DDevice8*) { return 0; }
BYTE CVym_StackPanel_Render::GetActionStatus() { return 2; }

HRESULT CVym_StackPanel_Render::RestoreDeviceObjects(IDirect3DDevice8* device) {
  DWORD handle = 0;
  HRESULT hr = QueryShaderHandle(kPosNormTextNoLightVS, &handle);
  // A failed shader query returns before the effect or the sources are touched.
  if (hr < 0) return hr;
  CStackPanelEffect& effect = *m_pEffect;
  effect.m_dwShader = handle;
  CQelRenderEngine* engine = GetRenderEngine();
  CQelCaptureMovieManager* live = engine ? engine->GetCaptureMovieManager() : nullptr;
  for (int pos = 0; pos < 2; ++pos) {
    // The extents reset to 1 first, so without a capture manager the whole texture is sampled.
    effect.m_fUExtent[pos] = effect.m_fVExtent[pos] = 1.0f;
    if (live) live->GetUV(effect.m_fUExtent[pos], effect.m_fVExtent[pos]);
  }
  QueryDynamicBuffers(engine, sizeof(CDX8w52PrimObjectVertex), effect.m_pDynamicVB, effect.m_pDynamicIB);
  hr = effect.RestoreDeviceObjects(device);
  if (hr < 0) return hr;
  // Both pos start on the capture texture; Render replaces each one to follow the input choice.
  m_pSource[0] = m_pSource[1] = engine ? engine->QueryPlugInCommunication("NOWTIMETEXTURE") : nullptr;
  return 0;
}

HRESULT CVym_StackPanel_Render::InvalidateDeviceObjects(IDirect3DDevice8* device) {
  // The effect is invalidated first and its result is held while the base class still gets its
  // turn.
  const HRESULT first = m_pEffect->InvalidateDeviceObjects(device);
  // the engine frees its dynamic buffers with the device objects
  m_pEffect->m_pDynamicVB = nullptr;
  m_pEffect->m_pDynamicIB = nullptr;
  const HRESULT base = CQelRenderBase::InvalidateDeviceObjects(device);
  // The effect's failure is reported ahead of the base class's.
  if (first < 0) return first;
  return base < 0 ? base : 0;
}

HRESULT CVym_StackPanel_Render::Render(int pos, IDirect3DDevice8* device, CQelMixerBase*, float time, float elapsed) {
  pos &= 1;
  if (!m_pInput) return 0;  // never given its values: not part of a tree
  CStackPanelEffect& effect = *m_pEffect;
  CQelRenderEngine* engine = GetRenderEngine();
  // Choice 0 is the capture device, whose picture fills only part of its texture. The final mixer
  // output is treated as filling its whole texture.
  if (m_pInput->m_bySelected[pos] == 0) {
    m_pSource[pos] = engine ? engine->QueryPlugInCommunication("NOWTIMETEXTURE") : nullptr;
    CQelCaptureMovieManager* live = engine ? engine->GetCaptureMovieManager() : nullptr;
    if (live) live->GetUV(effect.m_fUExtent[pos], effect.m_fVExtent[pos]);
  } else {
    m_pSource[pos] = engine ? engine->QueryPlugInCommunication("FINALMIXEROUT") : nullptr;
    effect.m_fUExtent[pos] = effect.m_fVExtent[pos] = 1.0f;
  }
  effect.m_fOpacity[pos] = m_pOpacity->GetValue(pos, false);
  effect.m_fSpeed[pos] = m_pSpeed->GetValue(pos, false);
  effect.m_iCamera[pos] = m_pCamera->m_bySelected[pos];
  // Tempo and sound level are single fields shared by both pos; each Render overwrites them before
  // FrameMove.
  effect.m_fTempo = static_cast<float>(GetBPM());
  // The raw level is scaled into 0 to 1; for example, 32767 gives about 0.5.
  effect.m_fSoundLevel = static_cast<float>(GetSoundCurrentLevel()) / 65535.0f;
  effect.FrameMove(pos, device, time, elapsed);
  if (!device) return 0;  // the clocks run on without a picture

  // the picture the engine publishes for pos 0, whichever pos is drawn
  IDirect3DTexture8* picture = engine && m_pSource[pos] ? engine->CommDataToTexture(m_pSource[pos]->GetData(0)) : nullptr;
  device->SetTexture(0, picture);
  CSimpleLayerEffect::BeginLayerBlend(device, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DTOP_SELECTARG2);
  CSimpleLayerEffect::SampleClampedLinear(device, true);

  effect.Render(pos, device, time, elapsed);

  CSimpleLayerEffect::EndLayerBlend(device);
  return 0;
}
