/*
 * Runs the texture layer. It registers the type, brightness and blend values and two media slots,
 * takes shaders and dynamic buffers on device restore, and owns two motion effects. Each frame,
 * Render picks the motion with the low bit of the type index and the source with its high bit: a
 * texture from the manager, or a picture rendered from its DIB. It sets the camera, colour and
 * additive blend states and lets the motion draw. It then sets blend op add, counter-clockwise
 * culling, blending off, depth on and an empty texture stage 0.
 */
#include "Vym_Texture_Render.h"

#include "LayerBlend.h"

#include <cmath>

#include "DX8DynamicVertexIndexManager.h"
#include "DX8Shader.h"
#include "DX8w52PrimObject.h"
#include "LayerShader.h"
#include "LayerValues.h"
#include "QelParameter.h"
#include "QelRenderEngine.h"
#include "QelTextureManager.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "SimpleLayerEffect.h"
#include "TextureSpinEffect.h"
#include "TextureStillEffect.h"

namespace {

const char* const kFlatBillboardVS = "6A0ED57E-E437-43d8-A336-B64E17CDE38B";  // GUID_FLATBILLBOARD_VS
const char* const kPosNormTextVS = "B9DA6C2B-2366-4491-98CA-FC9F820F95CD";    // GUID_POSNORMTEXT_VS
constexpr BYTE kMediaTexture = 5;
constexpr BYTE kMediaPicture = 8;

}  // namespace

// The two effects are owned here and deleted in the destructor; copying is deleted so they are
// never freed twice.
CVym_Texture_Render::CVym_Texture_Render() : m_pEffect{new CTextureStillEffect, new CTextureSpinEffect} {
  D3DXMatrixIdentity(&m_matView);
  D3DXMatrixIdentity(&m_matProjection);
}

CVym_Texture_Render::~CVym_Texture_Render() {
  for (CTextureEffect* effect : m_pEffect) delete effect;
}

void CVym_Texture_Render::SetProperty(CQelMixerBase* mixer) {
  CQelRenderBase::SetProperty(mixer);
  CQelParameter* render = RegisterParameter("Render");

  // The order matters: index & 1 picks the motion (still, spin), and an index of 2 or more takes
  // the picture slot instead of the texture slot.
  m_pType = NewLayerEnum(render, "タイプ", {"静止画", "合成回転", "静止画(Picture)", "合成回転(Picture)"});

  m_pBrightness = NewLayerFloat(render, "明るさ", 0.5f);

  // This order is the one LayerBlendOperation maps onto Direct3D blend operations, starting from
  // ADD.
  m_pBlend = NewLayerEnum(render, "合成", {"加算", "減算", "逆減算", "最小値", "最大値"});

  m_pTexture = static_cast<CQel_PlugInCommValue*>(RegisterParameter("COMMONTEXTURE")->NewVariable("", 0, kMediaTexture));
  m_pPicture = static_cast<CQel_PlugInCommValue*>(RegisterParameter("COMMONPICTURE")->NewVariable("", 0, kMediaPicture));
}

HRESULT CVym_Texture_Render::InitDeviceObjects(IDirect3DDevice8*) { return 0; }
HRESULT CVym_Texture_Render::DeleteDeviceObjects(IDirect3DDevice8*) { return 0; }

HRESULT CVym_Texture_Render::RestoreDeviceObjects(IDirect3DDevice8* device) {
  // On a device without blend operations the "合成" choice is switched off before anything else is
  // restored.
  DisableBlendChoiceWithoutBlendOp(device, m_pBlend);

  // The first failed shader query returns at once, so the buffers, projection and current textures
  // are then left as they were.
  if (const HRESULT hr = QueryLayerShader(this, kFlatBillboardVS, m_dwFlatBillboardVS); hr < 0) return hr;
  if (const HRESULT hr = QueryLayerShader(this, kPosNormTextVS, m_dwPosNormTextVS); hr < 0) return hr;

  // A 30-degree vertical field of view at 4:3, with a near plane of 0.1 and a far plane of 1000.
  D3DXMatrixPerspectiveFovLH(&m_matProjection, D3DX_PI / 6.0f, 4.0f / 3.0f, 0.1f, 1000.0f);
  CQelRenderEngine* engine = GetRenderEngine();
  CDX8DynamicVertexIndexManager* buffers = engine ? engine->GetDynamicVIManager() : nullptr;
  for (CTextureEffect* effect : m_pEffect) {
    // Each effect gets the buffer for the textured vertex stride and the shared index buffer; both
    // are null without an engine or its manager.
    effect->m_pDynamicVB = buffers ? buffers->QueryDynamicVB(sizeof(CDX8w52PrimObjectTexVertex)) : nullptr;
    effect->m_pDynamicIB = buffers ? buffers->m_pIB : nullptr;
  }
  // Textures held from before the restore are dropped, so none is kept across it.
  m_pCurrentTexture[0] = m_pCurrentTexture[1] = nullptr;
  return 0;
}

HRESULT CVym_Texture_Render::InvalidateDeviceObjects(IDirect3DDevice8* device) {
  // the engine frees its dynamic buffers with the device objects
  for (CTextureEffect* effect : m_pEffect) {
    effect->m_pDynamicVB = nullptr;
    effect->m_pDynamicIB = nullptr;
  }
  const HRESULT hr = CQelRenderBase::InvalidateDeviceObjects(device);
  // A positive code from the base is folded into 0.
  return hr < 0 ? hr : 0;
}

// Returns 2 only when pos 0 has type index 1 selected, and 0 otherwise, including before
// SetProperty.
BYTE CVym_Texture_Render::GetActionStatus() { return m_pType && m_pType->m_bySelected[0] == 1 ? 2 : 0; }

DWORD CVym_Texture_Render::BlendOperation(BYTE index) { return LayerBlendOperation(index); }

HRESULT CVym_Texture_Render::Render(int pos, IDirect3DDevice8* device, CQelMixerBase*, float time, float elapsed) {
  // Only pos 0 and 1 exist; any other value is folded onto them.
  pos &= 1;
  if (!m_pType) return 0;  // never given its values: not part of a tree
  const int type = m_pType->m_bySelected[pos];
  CTextureEffect* motion = m_pEffect[type & 1];
  // A type change on this pos restarts the chosen motion from its start for that pos only.
  if (m_pType->TakeChange(pos)) {
    motion->Reset(pos);
  }

  CQelRenderEngine* engine = GetRenderEngine();
  CQelTextureManager* textures = engine ? engine->GetTextureManager() : nullptr;
  if (!textures || !device) return 0;
  IDirect3DTexture8* image = nullptr;
  if (type < 2) {
    // Textures are drawn in full, with both extents at 1.
    motion->m_fUExtent[pos] = motion->m_fVExtent[pos] = 1.0f;
    // the live slots give their output texture to the preview as well
    textures->QueryTexture(m_pTexture->GetData(pos), image, 0);
  } else {
    unsigned long width = 0, height = 0;
    // On a failed render the frame ends here, and m_pCurrentTexture keeps its earlier pointer for
    // this pos.
    if (textures->RenderFromDIB(m_pPicture->GetData(pos), image, width, height, true) < 0) return 0;
    // The extents are the picture size over 256: for example, 512 x 384 gives 2.0 and 1.5.
    motion->m_fUExtent[pos] = static_cast<float>(width) / 256.0f;
    motion->m_fVExtent[pos] = static_cast<float>(height) / 256.0f;
  }
  m_pCurrentTexture[pos] = image;
  if (!image) return 0;  // an empty slot draws nothing and touches no state
  motion->m_fTempo = static_cast<float>(GetBPM());

  const float b = m_pBrightness->GetValue(pos, false);
  const D3DXVECTOR3 at(0.0f, 0.0f, -0.1f), up(0.0f, 1.0f, 0.0f);
  D3DXVECTOR3 eye(0.0f, 0.0f, -5.0f);
  D3DXCOLOR color(b, b, b, 0.0f);
  if (type & 1) {
    // The spinning view moves its eye within -1..1 on x and y at z -1, and looks along +z.
    eye = D3DXVECTOR3(std::sin(0.4f * time), std::sin(0.5f * time), -1.0f);
    const float* s = GetSoundFFTLevel();
    // Spectrum bins 96, 224 and 384 tint red, green and blue; without a spectrum each is 0.
    const float red = s ? s[96] : 0.0f, green = s ? s[224] : 0.0f, blue = s ? s[384] : 0.0f;
    // For example, with b = 0.5 and a silent spectrum each channel is 0.1 x 2 x 0.5 = 0.1, and a
    // bin level of 1 in red gives 0.5.
    color = D3DXCOLOR((0.4f * red + 0.1f) * 2.0f * b, (0.3f * green + 0.1f) * 2.0f * b,
                      (0.4f * blue + 0.1f) * 2.0f * b, 1.0f);
  }
  D3DXMatrixLookAtLH(&m_matView, &eye, &at, &up);
  device->SetVertexShader(m_dwFlatBillboardVS);
  // ONE/ONE adds the image onto what is already drawn, and the blend op chosen below can then turn
  // the add into another operation.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);

  device->SetVertexShaderConstant(SHADER_CV_COLOR, static_cast<const FLOAT*>(color), 1);
  CSimpleLayerEffect::BeginWrappedTextureDraw(device, image);
  device->SetRenderState(D3DRS_BLENDOP, BlendOperation(m_pBlend->m_bySelected[pos]));

  motion->Render(pos, device, m_matView, m_matProjection, time, elapsed);

  // These states are put back so that later drawing starts from add blending, culling on, blending
  // off and depth on.
  device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetTexture(0, nullptr);
  return 0;
}
