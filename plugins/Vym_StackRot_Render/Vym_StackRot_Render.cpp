/*
 * A layer that draws one stack rot figure per pos, with 32 repeats for pos 0 and 8 for pos 1.
 * SetProperty registers type, brightness, speed, blend and a texture slot. RestoreDeviceObjects
 * looks up the billboard shader, builds a new shape for each pos and sets the projection.
 * InvalidateDeviceObjects frees the shapes, so Render draws only between a restore and the next
 * invalidation. Render takes the texture, applies a changed type, sets the camera, tint and
 * states, and draws the shape with a time step made of sound and speed. It then puts the states
 * back.
 */
#include "Vym_StackRot_Render.h"

#include <cmath>
#include <new>

#include "DX8Shader.h"
#include "LayerBlend.h"
#include "LayerShader.h"
#include "LayerTexture.h"
#include "LayerValues.h"
#include "QelParameter.h"
#include "QelRenderEngine.h"
#include "QelTextureManager.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "StackRotFlashArt.h"

namespace {

const char* const kFlatBillboardVS = "6A0ED57E-E437-43d8-A336-B64E17CDE38B";  // GUID_FLATBILLBOARD_VS
constexpr BYTE kMediaTexture = 5;

}  // namespace

// All three matrices start as identity, so they hold defined values before the first restore.
CVym_StackRot_Render::CVym_StackRot_Render() {
  D3DXMatrixIdentity(&m_matProjection);
  D3DXMatrixIdentity(&m_matView);
  D3DXMatrixIdentity(&m_matModel);
}

// The shapes are gone after InvalidateDeviceObjects; one left by a restore that was never
// followed by an invalidation is freed here so that nothing outlives the library.
CVym_StackRot_Render::~CVym_StackRot_Render() {
  for (CStackRotFlashArt*& shape : m_pShape) {
    delete shape;
    shape = nullptr;
  }
}

void CVym_StackRot_Render::SetProperty(CQelMixerBase* mixer) {
  CQelRenderBase::SetProperty(mixer);
  CQelParameter* action = RegisterParameter("Action");
  m_pType = NewLayerEnum(action, "タイプ", {"回帯", "波", "海月", "光踊"});
  m_pBrightness = NewLayerFloat(action, "明るさ", 0.5f);
  m_pSpeed = NewLayerFloat(action, "スピード", 0.5f);
  m_pBlend = NewLayerEnum(action, "合成", {"加算", "逆減算"});
  m_pTexture = static_cast<CQel_PlugInCommValue*>(
      RegisterParameter("COMMONTEXTURE")->NewVariable("ENV_TEXTURE", 0, kMediaTexture));
}

HRESULT CVym_StackRot_Render::InitDeviceObjects(IDirect3DDevice8*) { return 0; }
HRESULT CVym_StackRot_Render::DeleteDeviceObjects(IDirect3DDevice8*) { return 0; }

HRESULT CVym_StackRot_Render::RestoreDeviceObjects(IDirect3DDevice8* device) {
  DisableBlendChoiceWithoutBlendOp(device, m_pBlend);

  // The shader is fetched first, so a failed lookup leaves the shapes as they were.
  if (const HRESULT hr = QueryLayerShader(this, kFlatBillboardVS, m_dwFlatBillboardVS); hr < 0) return hr;

  for (int pos = 0; pos < 2; ++pos) {
    // a restore without an invalidation before it replaces the shape rather than leaking it
    if (m_pShape[pos]) {
      m_pShape[pos]->InvalidateDeviceObjects(device);
      delete m_pShape[pos];
      m_pShape[pos] = nullptr;
    }
    // A nothrow allocation turns a lack of memory into E_OUTOFMEMORY. If pos 1 fails, pos 0's new
    // shape stays for the invalidation or the destructor to free.
    m_pShape[pos] = new (std::nothrow) CStackRotFlashArt(kRepeats[pos]);
    if (!m_pShape[pos]) return E_OUTOFMEMORY;
    const HRESULT shapeResult = m_pShape[pos]->RestoreDeviceObjects(device);
    if (shapeResult < 0) return shapeResult;
    // The cached texture is cleared; the next Render fills it again.
    m_pCurrentTexture[pos] = nullptr;
  }

  // Projection with 4:3 aspect and depth range 0.1 to 100; the model matrix stays identity.
  D3DXMatrixPerspectiveFovLH(&m_matProjection, 0.5711987f, 4.0f / 3.0f, 0.1f, 100.0f);
  D3DXMatrixIdentity(&m_matModel);
  return 0;
}

HRESULT CVym_StackRot_Render::InvalidateDeviceObjects(IDirect3DDevice8* device) {
  for (CStackRotFlashArt*& shape : m_pShape) {
    if (!shape) continue;
    shape->InvalidateDeviceObjects(device);
    delete shape;
    shape = nullptr;
  }
  // The base class is invalidated after the shapes, and only its failure is passed on.
  const HRESULT hr = CQelRenderBase::InvalidateDeviceObjects(device);
  return hr < 0 ? hr : 0;
}

// The eye sways with the sine and cosine of time around a fixed position for each type; any type
// other than 1, 2 or 3 gets the type 0 camera.
void CVym_StackRot_Render::FigureCamera(int type, float time, D3DXVECTOR3& eye, D3DXVECTOR3& target) {
  const float s = std::sin(time), c = std::cos(time);
  switch (type) {
    case 1:
      eye = D3DXVECTOR3(0.01f * s, 0.01f * c, 0.2f);
      target = D3DXVECTOR3(5.0f, 0.0f, 0.0f);
      break;
    case 2:
      eye = D3DXVECTOR3(1.01f * s, 2.0f * c, -20.2f);
      target = D3DXVECTOR3(0.0f, -5.0f, 0.0f);
      break;
    case 3:
      eye = D3DXVECTOR3(0.6f * s, 15.0f, -8.0f);
      target = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
      break;
    default:
      eye = D3DXVECTOR3(0.01f * s, c, -5.2f);
      target = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
      break;
  }
}

D3DXCOLOR CVym_StackRot_Render::FigureColor(const float* s, float brightness) {
  const float b = brightness * 2.0f;
  // Spectrum bins 96, 224 and 384 tint red, green and blue. With no spectrum all three are 0, so
  // brightness 0.5 gives b = 1 and a grey of 0.6.
  const float red = s ? s[96] : 0.0f, green = s ? s[224] : 0.0f, blue = s ? s[384] : 0.0f;
  return D3DXCOLOR((0.6f + 0.4f * red) * b, (0.6f + 0.3f * green) * b, (0.6f + 0.4f * blue) * b, 1.0f);
}

HRESULT CVym_StackRot_Render::Render(int pos, IDirect3DDevice8* device, CQelMixerBase*, float time, float elapsed) {
  pos &= 1;
  if (!m_pType) return 0;  // never given its values: not part of a tree

  IDirect3DTexture8* texture = QuerySlotTexture(this, m_pTexture, pos);
  m_pCurrentTexture[pos] = texture;

  CStackRotFlashArt* shape = m_pShape[pos];
  if (!shape) return 0;  // no device objects yet: the type waits for the shape
  // The type reaches the shape only when the control reports a change, so the shape keeps its
  // figure between changes.
  if (m_pType->TakeChange(pos)) {
    shape->m_nType = m_pType->m_bySelected[pos];
  }

  D3DXVECTOR3 eye, target;
  const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
  FigureCamera(shape->m_nType, time, eye, target);
  D3DXMatrixLookAtLH(&m_matView, &eye, &target, &up);

  // without a texture nothing is drawn and the figure's clock stands still
  if (!texture || !device) return 0;

  const D3DXCOLOR color = FigureColor(GetSoundFFTLevel(), m_pBrightness->GetValue(pos, false));
  device->SetVertexShaderConstant(SHADER_CV_COLOR, static_cast<const FLOAT*>(color), 1);

  device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  device->SetTexture(0, texture);
  device->SetVertexShader(m_dwFlatBillboardVS);
  device->SetPixelShader(0);

  // The step is the sound level plus twice the speed, times elapsed; in silence at speed 0.5 and a
  // 0.02 s frame it is 0.02.
  const float step = (static_cast<float>(GetSoundCurrentLevel()) / 65535.0f + m_pSpeed->GetValue(pos, false) * 2.0f) *
                     elapsed;
  // Choice 0 adds the figure onto the picture; choice 1 uses reverse subtraction, taking the
  // picture minus the figure.
  device->SetRenderState(D3DRS_BLENDOP,
                         m_pBlend->m_bySelected[pos] == 0 ? D3DBLENDOP_ADD : D3DBLENDOP_REVSUBTRACT);

  shape->Render(device, time, step, m_matModel, m_matView, m_matProjection);

  // Blend op, culling, depth, alpha blending and texture are put back to the values the layer's
  // other drawing expects.
  device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetTexture(0, nullptr);
  return 0;
}
