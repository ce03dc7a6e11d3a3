/*
 * Connects the ring effect to the layer. SetProperty registers brightness, speed, diameter and the
 * picture slot. RestoreDeviceObjects fetches the flat billboard shader and dynamic buffers for
 * 20-byte vertices. Render feeds the effect its values, the sound level and the tint, sets up
 * additive texture drawing, and lets the effect set the camera and draw. InvalidateDeviceObjects
 * drops the buffers, so nothing is drawn from them until the next restore.
 */
#include "Vym_TextureRing_Render.h"

#include "DX8DynamicVertexIndexManager.h"
#include "DX8Shader.h"
#include "DynamicShape.h"
#include "LayerShader.h"
#include "LayerValues.h"
#include "QelParameter.h"
#include "QelRenderEngine.h"
#include "QelTextureManager.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "SimpleLayerEffect.h"
#include "TextureRingEffect.h"

namespace {

const char* const kFlatBillboardVS = "6A0ED57E-E437-43d8-A336-B64E17CDE38B";  // GUID_FLATBILLBOARD_VS
constexpr BYTE kMediaPicture = 8;

}  // namespace

CVym_TextureRing_Render::CVym_TextureRing_Render() : m_pEffect(new CTextureRingEffect) {}

CVym_TextureRing_Render::~CVym_TextureRing_Render() { delete m_pEffect; }

void CVym_TextureRing_Render::SetProperty(CQelMixerBase* mixer) {
  CQelRenderBase::SetProperty(mixer);
  CQelParameter* parameter = RegisterParameter("Parameter");
  m_pBrightness = NewLayerFloat(parameter, "明るさ", 1.0f);
  m_pSpeed = NewLayerFloat(parameter, "速度", 0.5f);
  m_pDiameter = NewLayerFloat(parameter, "直径", 0.5f);
  m_pPicture = static_cast<CQel_PlugInCommValue*>(
      RegisterParameter("COMMONPICTURE")->NewVariable("Picture", 0, kMediaPicture));
}

HRESULT CVym_TextureRing_Render::InitDeviceObjects(IDirect3DDevice8*) { return 0; }
HRESULT CVym_TextureRing_Render::DeleteDeviceObjects(IDirect3DDevice8*) { return 0; }

HRESULT CVym_TextureRing_Render::RestoreDeviceObjects(IDirect3DDevice8*) {
  // A missing shader returns before the buffers are queried.
  if (const HRESULT hr = QueryLayerShader(this, kFlatBillboardVS, m_dwFlatBillboardVS); hr < 0) return hr;
  CQelRenderEngine* engine = GetRenderEngine();
  // The stride comes from CTextureRingLine::kStride so the buffers match the ring's 20-byte
  // vertices.
  QueryDynamicBuffers(engine, CTextureRingLine::kStride, m_pEffect->m_pDynamicVB, m_pEffect->m_pDynamicIB);
  return 0;
}

HRESULT CVym_TextureRing_Render::InvalidateDeviceObjects(IDirect3DDevice8* device) {
  // the engine frees its dynamic buffers with the device objects
  m_pEffect->m_pDynamicVB = nullptr;
  m_pEffect->m_pDynamicIB = nullptr;
  const HRESULT hr = CQelRenderBase::InvalidateDeviceObjects(device);
  return hr < 0 ? hr : 0;
}

D3DXCOLOR CVym_TextureRing_Render::RingColor(const float* s, float brightness) {
  const float b = brightness * 4.0f;
  // A null spectrum leaves only the 0.1 floor: brightness 1 gives b 4 and 0.4 in each channel. Red
  // and blue weigh their band by 0.4, green by 0.3.
  const float red = s ? s[96] : 0.0f, green = s ? s[224] : 0.0f, blue = s ? s[384] : 0.0f;
  return D3DXCOLOR((0.4f * red + 0.1f) * b, (0.3f * green + 0.1f) * b, (0.4f * blue + 0.1f) * b, 1.0f);
}

HRESULT CVym_TextureRing_Render::Render(int pos, IDirect3DDevice8* device, CQelMixerBase*, float time,
                                        float elapsed) {
  pos &= 1;
  if (!m_pBrightness) return 0;  // never given its values: not part of a tree
  CTextureRingEffect& effect = *m_pEffect;
  D3DXMATRIXA16 projection, view;
  // 30-degree field of view, 4:3 aspect, near plane 0.05, far plane 100.
  D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 6.0f, 4.0f / 3.0f, 0.05f, 100.0f);
  // Only a starting value; the effect's Render overwrites it with the frame's camera.
  D3DXMatrixIdentity(&view);

  // These values are refreshed every frame, even on frames that return below for lack of a
  // picture.
  effect.m_fSpeed[pos] = m_pSpeed->GetValue(pos, false);
  effect.m_fDiameter[pos] = m_pDiameter->GetValue(pos, false);
  effect.m_fTempo = static_cast<float>(GetBPM());
  // The engine's level is divided by 65535 before the effect smooths it.
  effect.m_fSoundLevel = static_cast<float>(GetSoundCurrentLevel()) / 65535.0f;

  // without a picture the rings stand still
  const int slot = m_pPicture->GetData(pos);
  if (slot < 0 || !device) return 0;
  CQelRenderEngine* engine = GetRenderEngine();
  CQelTextureManager* textures = engine ? engine->GetTextureManager() : nullptr;
  if (!textures) return 0;
  IDirect3DTexture8* picture = nullptr;
  unsigned long width = 0, height = 0;
  if (textures->RenderFromDIB(slot, picture, width, height, true) < 0 || !picture) return 0;

  // The v extent follows the picture's width over 256, e.g. 512 pixels give 2, which also widens
  // the band through RecalcWidth.
  effect.m_Ring[pos].SetVExtent(static_cast<float>(width) / 256.0f);
  const D3DXCOLOR color = RingColor(GetSoundFFTLevel(), m_pBrightness->GetValue(pos, false));
  device->SetVertexShaderConstant(SHADER_CV_COLOR, static_cast<const FLOAT*>(color), 1);

  device->SetVertexShader(m_dwFlatBillboardVS);
  // Additive ONE/ONE blending makes overlapping rings brighten.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  CSimpleLayerEffect::BeginWrappedTextureDraw(device, picture);
  device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);

  // Fills view with this frame's camera and draws the ring at every anchor.
  effect.Render(pos, device, view, projection, time, elapsed);

  // Restores the states changed above so later layers start from culling, depth, clamping and no
  // texture.
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetTexture(0, nullptr);
  return 0;
}
