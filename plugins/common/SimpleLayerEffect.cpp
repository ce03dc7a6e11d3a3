/*
 * Holds the shared state of an effect that a layer drives and the device-state pairs its draws
 * use. On device restore the layer calls RestoreFromLayer, which fetches the two shader handles
 * and the dynamic buffers before the effect's own restore runs. In each frame it calls
 * TakeFrameInputs and TakeTexture, then FrameMove, which moves the per-pos sound follower. Drawing
 * brackets its calls with a Begin and an End step, each End putting back the states the other
 * layers expect. Every per-pos array is indexed by pos & 1, so pos 2 shares slot 0 and pos 3
 * shares slot 1.
 */
#include "SimpleLayerEffect.h"

#include <algorithm>

#include "DX8DynamicVertexIndexManager.h"
#include "DX8Shader.h"
#include "DynamicShape.h"
#include "LayerShader.h"
#include "LayerTexture.h"
#include "QelParameter.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "QelTextureManager.h"
#include "SoundFollower.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"

CSimpleLayerEffect::CSimpleLayerEffect() {
  // Both matrices stay identity until a derived effect sets them.
  D3DXMatrixIdentity(&m_matProjection);
  D3DXMatrixIdentity(&m_matView);
}

CSimpleLayerEffect::~CSimpleLayerEffect() = default;

void CSimpleLayerEffect::Reset(int pos) { m_fLevel[pos & 1] = 0.0f; }

HRESULT CSimpleLayerEffect::FrameMove(int pos, IDirect3DDevice8*, float, float elapsed) {
  // For example, a level of 0.8 with sound at 0.3 and 0.1 s elapsed becomes 0.8 x 0.8 = 0.64.
  // Sound at 0.9 would replace the level at once.
  m_fLevel[pos & 1] = FollowSoundLevel(m_fLevel[pos & 1], m_fSoundLevel, elapsed);
  return 0;
}

// These are empty defaults that return success, for a derived effect to override.
HRESULT CSimpleLayerEffect::Render(int, IDirect3DDevice8*, float, float) { return 0; }
HRESULT CSimpleLayerEffect::RestoreDeviceObjects(IDirect3DDevice8*) { return 0; }
HRESULT CSimpleLayerEffect::InvalidateDeviceObjects(IDirect3DDevice8*) { return 0; }

HRESULT CSimpleLayerEffect::RestoreFromLayer(CQelRenderBase* layer, IDirect3DDevice8* device) {
  // The order of the names matches m_dwShader: index 0 is lit and index 1 is one-colour. The first
  // failed query stops the loop and leaves the later handle unset.
  const char* const names[2] = {kPosNormTextVS, kPosNormTextNoNLVS};
  for (int i = 0; i < 2; ++i) {
    if (const HRESULT hr = QueryLayerShader(layer, names[i], m_dwShader[i]); hr < 0) return hr;
  }
  CQelRenderEngine* engine = layer->GetRenderEngine();
  // The result is not checked, so either buffer pointer may stay null afterwards.
  QueryDynamicBuffers(engine, 32, m_pDynamicVB, m_pDynamicIB);
  // This call is virtual, so a derived effect's own restore runs here. Any non-negative code comes
  // back as 0.
  const HRESULT hr = RestoreDeviceObjects(device);
  return hr < 0 ? hr : 0;
}

HRESULT CSimpleLayerEffect::InvalidateFromLayer(CQelRenderBase* layer, IDirect3DDevice8* device) {
  HRESULT hr = InvalidateDeviceObjects(device);
  if (hr < 0) return hr;
  // The qualified call runs the base version, not an override in the layer's own class.
  hr = layer->CQelRenderBase::InvalidateDeviceObjects(device);
  return hr < 0 ? hr : 0;
}

void CSimpleLayerEffect::TakeFrameInputs(const CQelRenderBase* layer) {
  m_fTempo = static_cast<float>(layer->GetBPM());
  // A raw level of 65535 becomes 1.0, and 32768 becomes about 0.5.
  m_fSoundLevel = static_cast<float>(layer->GetSoundCurrentLevel()) * (1.0f / 65535.0f);
  m_pSpectrum = layer->GetSoundFFTLevel();
}

void CSimpleLayerEffect::TakeTexture(const CQelRenderBase* layer, const CQel_PlugInCommValue* value, int pos) {
  // The pointer is kept without taking a reference, so it is only good while the texture manager
  // keeps that texture.
  m_pTexture[pos & 1] = QuerySlotTexture(layer, value, pos);
}

void CSimpleLayerEffect::BeginLayerBlend(IDirect3DDevice8* device, DWORD srcBlend, DWORD destBlend, DWORD alphaOp) {
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, srcBlend);
  device->SetRenderState(D3DRS_DESTBLEND, destBlend);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, alphaOp);
}

void CSimpleLayerEffect::EndLayerBlend(IDirect3DDevice8* device) {
  // The blend factors and alpha stage are left as set; only blending is switched off.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetTexture(0, nullptr);
  device->SetPixelShader(0);
}

void CSimpleLayerEffect::BeginWrappedTextureDraw(IDirect3DDevice8* device, IDirect3DBaseTexture8* texture) {
  device->SetPixelShader(0);
  device->SetTexture(0, texture);
  // Neither the vertex shader nor the Z write state is set here. Wrapping repeats uv values
  // outside 0 to 1.
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
  device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
}

void CSimpleLayerEffect::SampleClampedLinear(IDirect3DDevice8* device, bool mip) {
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
  device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  // Without mip, the mip filter keeps whatever an earlier draw set.
  if (mip) device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
}

void CSimpleLayerEffect::BeginDraw(int pos, IDirect3DDevice8* device, DWORD shader, const D3DXCOLOR& color) const {
  device->SetVertexShader(shader);
  device->SetPixelShader(0);
  // A single constant register holds the colour, which the shader multiplies into the diffuse.
  device->SetVertexShaderConstant(SHADER_CV_COLOR, static_cast<const FLOAT*>(color), 1);
  device->SetTexture(0, m_pTexture[pos & 1]);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
}

void CSimpleLayerEffect::EndDraw(IDirect3DDevice8* device) {
  // CCW culling and both depth states are turned on again for the layers that follow.
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
}

CQel_PlugInCommValue* CSimpleLayerEffect::NewTextureValue(CQelRenderBase* layer) {
  constexpr BYTE kTextureMedia = 5;  // media category texture + 1
  // The value starts with no slot set; the media slot for each pos is set later.
  return static_cast<CQel_PlugInCommValue*>(layer->RegisterParameter("COMMONTEXTURE")->NewVariable("Texture", 0, kTextureMedia));
}
