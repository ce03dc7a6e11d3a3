/*
 * Feeds the layer's settings into one tile particle effect every frame and draws it over the
 * chosen picture. SetProperty creates the values. RestoreDeviceObjects looks up the shaders, arc
 * ball, dynamic buffers and capture picture, then restores the effect. Render picks the picture
 * with SelectPicture, copies type, speed, stop position, mouse mode and stop into the effect,
 * advances it with FrameMove and draws it between the layer blend's begin and end. The constructor
 * creates the effect and the destructor deletes it.
 */
#include "Vym_MovieParticle_Render.h"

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
#include "TileParticleEffect.h"

namespace {
const char* const kPosNormTextVS = "B9DA6C2B-2366-4491-98CA-FC9F820F95CD";        // GUID_POSNORMTEXT_VS
const char* const kPosNormTextNoNLVS = "ACBE82B2-561E-42e1-BD3D-43D269643CFE";    // GUID_POSNORMTEXT_NO_NL_VS
const char* const kPosNormTextSphereVS = "ABEA3AF0-503B-4d33-A6A4-ADCB2572150B";  // GUID_POSNORMTEXT_SPHEREMAP_VS
}  // namespace

CVym_MovieParticle_Render::CVym_MovieParticle_Render() : m_pEffect(new CTileParticleEffect) {}

CVym_MovieParticle_Render::~CVym_MovieParticle_Render() { delete m_pEffect; }

void CVym_MovieParticle_Render::SetProperty(CQelMixerBase* mixer) {
  CQelRenderBase::SetProperty(mixer);
  CQelParameter* action = RegisterParameter("Action");

  // The list position is the index the effect receives: 0 explodes and 1 rushes towards the
  // viewer. For マウス below, 0 flies back, 1 jumps back and 2 stays.
  m_pType = NewLayerEnum(action, "タイプ", {"爆発", "通過"});

  // SelectPicture takes index 1 as the final mixer output and any other index as the capture
  // picture.
  m_pInput = NewLayerEnum(action, "入力", {"キャプチャデバイス", "ファイナルミキサー"});

  m_pMouse = NewLayerEnum(action, "マウス", {"離すと戻る", "離すと瞬時に戻る", "離すと止まる"});

  m_pStop = NewLayerSwitch(action, "停止", "no", "yes", 0);

  m_pSpeed = NewLayerFloat(action, "速度", 0.5f);

  m_pStopPosition = NewLayerFloat(action, "停止位置", 0.0f);
}

HRESULT CVym_MovieParticle_Render::InitDeviceObjects(IDirect3DDevice8*) { return 0; }
HRESULT CVym_MovieParticle_Render::DeleteDeviceObjects(IDirect3DDevice8*) { return 0; }
BYTE CVym_MovieParticle_Render::GetActionStatus() { return 1; }

HRESULT CVym_MovieParticle_Render::RestoreDeviceObjects(IDirect3DDevice8* device) {
  DWORD handles[3] = {0, 0, 0};
  const char* const names[3] = {kPosNormTextVS, kPosNormTextNoNLVS, kPosNormTextSphereVS};
  for (int i = 0; i < 3; ++i) {
    const HRESULT hr = QueryShaderHandle(names[i], &handles[i]);
    // A shader that cannot be found ends the restore before the arc ball, buffers or picture are
    // set.
    if (hr < 0) return hr;
  }
  CQelRenderEngine* engine = GetRenderEngine();
  m_pEffect->m_pArcBall = engine ? engine->GetArcBall() : nullptr;
  m_pEffect->m_dwPosNormTextVS = handles[0];
  m_pEffect->m_dwPosNormTextNoNLVS = handles[1];

  // Without a capture manager the tiles take the whole texture, 1 by 1.
  float su = 1.0f, sv = 1.0f;
  CQelCaptureMovieManager* ring = engine ? engine->GetCaptureMovieManager() : nullptr;
  if (ring) ring->GetUV(su, sv);
  m_pEffect->SetPictureExtents(0, su, sv);
  m_pEffect->SetPictureExtents(1, su, sv);

  // The buffers are queried for the 32-byte vertex that the effect locks per corner.
  QueryDynamicBuffers(engine, sizeof(CDX8w52PrimObjectVertex), m_pEffect->m_pDynamicVB, m_pEffect->m_pDynamicIB);
  const HRESULT hr = m_pEffect->RestoreDeviceObjects(device);
  if (hr < 0) return hr;
  // Both pos start on the capture picture; SelectPicture replaces it per frame.
  m_pPicture[0] = m_pPicture[1] = engine ? engine->QueryPlugInCommunication("NOWTIMETEXTURE") : nullptr;
  return 0;
}

HRESULT CVym_MovieParticle_Render::InvalidateDeviceObjects(IDirect3DDevice8* device) {
  // The effect drops the engine's buffers before the base class invalidates.
  m_pEffect->InvalidateDeviceObjects(device);
  return CQelRenderBase::InvalidateDeviceObjects(device);
}

void CVym_MovieParticle_Render::SelectPicture(int pos) {
  pos &= 1;
  CQelRenderEngine* engine = GetRenderEngine();
  float su = 1.0f, sv = 1.0f;
  // A null 入力 value falls through to the capture picture.
  if (m_pInput && m_pInput->m_bySelected[pos] == 1) {
    // The final output keeps extents of 1 by 1, the whole texture.
    m_pPicture[pos] = engine ? engine->QueryPlugInCommunication("FINALMIXEROUT") : nullptr;
  } else {
    m_pPicture[pos] = engine ? engine->QueryPlugInCommunication("NOWTIMETEXTURE") : nullptr;
    CQelCaptureMovieManager* ring = engine ? engine->GetCaptureMovieManager() : nullptr;
    if (ring) ring->GetUV(su, sv);
  }
  m_pEffect->SetPictureExtents(pos, su, sv);
}

void CVym_MovieParticle_Render::OnShow(int pos) {
  CQelRenderBase::OnShow(pos);
  // The picture is chosen on show as well, not only in the next Render.
  SelectPicture(pos);
}

HRESULT CVym_MovieParticle_Render::Render(int pos, IDirect3DDevice8* device, CQelMixerBase*, float time, float elapsed) {
  pos &= 1;
  // Before SetProperty runs, m_pType is null, and the layer then neither moves nor draws.
  if (!m_pType) return 0;  // never given its values: not part of a tree
  SelectPicture(pos);
  CTileParticleEffect& effect = *m_pEffect;
  // SetType and SetStop regenerate only when their value changes, so setting them every frame
  // keeps the tiles in flight.
  effect.SetType(pos, m_pType->m_bySelected[pos]);
  effect.m_fSpeed[pos] = m_pSpeed->GetValue(pos, false);
  effect.m_fStopPosition[pos] = m_pStopPosition->GetValue(pos, false);
  effect.m_byMouse[pos] = m_pMouse->m_bySelected[pos];
  effect.SetStop(pos, m_pStop->m_bySelected[pos] != 0);
  // FrameMove runs before the device check, so the tiles move even when there is no device to draw
  // on.
  effect.FrameMove(pos, device, time, elapsed);
  if (!device) return 0;

  CQelRenderEngine* engine = GetRenderEngine();
  // the output's picture on the preview too; a missing one is drawn as no texture
  IDirect3DTexture8* picture =
      engine && m_pPicture[pos] ? engine->CommDataToTexture(m_pPicture[pos]->GetData(0)) : nullptr;
  device->SetTexture(0, picture);
  CSimpleLayerEffect::BeginLayerBlend(device, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DTOP_SELECTARG2);
  CSimpleLayerEffect::SampleClampedLinear(device, true);

  effect.Render(pos, device, time, elapsed);

  CSimpleLayerEffect::EndLayerBlend(device);
  return 0;
}
