/*
 * Binds the knot layer's values to a CGKnotEffect that it owns. SetProperty registers the knot
 * type, brightness, speed, thickness and winding, plus a texture variable under its own parameter.
 * RestoreDeviceObjects queries the sphere-map shader into the effect's slot before restoring the
 * effect. Each Render looks up the texture of pos, copies the values, advances the effect, and
 * only with a device sets a grey colour and the blend around the draw.
 */
#include "Vym_GKnot_Render.h"

#include "LayerShader.h"
#include "LayerValues.h"

#include "DX8Shader.h"
#include "GKnotEffect.h"
#include "PlugInEntryPoints.h"
#include "QelParameter.h"
#include "QelTextureManager.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "SimpleLayerEffect.h"

QEL_RENDER_PLUGIN_ENTRIES(CVym_GKnot_Render, "GKnot Render", 27000)

namespace {
// This shader is queried on its own into kShaderSlot instead of through RestoreFromLayer's list,
// which is why that call gets nullptr and 0.
const char* const kSphereMapShader = "ABEA3AF0-503B-4d33-A6A4-ADCB2572150B";  // GUID_POSNORMTEXT_SPHEREMAP_VS
// The media kind handed to NewVariable for the texture variable.
constexpr BYTE kTextureMedia = 5;

}  // namespace

CVym_GKnot_Render::CVym_GKnot_Render() : m_pEffect(new CGKnotEffect) {}

CVym_GKnot_Render::~CVym_GKnot_Render() { delete m_pEffect; }

void CVym_GKnot_Render::SetProperty(CQelMixerBase* mixer) {
  CQelRenderBase::SetProperty(mixer);
  CQelParameter* action = RegisterParameter("Action");

  // Render tests only this pointer to see whether SetProperty has run; the selected type, 0 to 2,
  // becomes the effect's mode.
  m_pType = NewLayerEnum(action, "タイプ", {"知恵の輪", "リボン", "螺旋"});

  m_pBrightness = NewLayerFloat(action, "明るさ", 0.5f);
  m_pSpeed = NewLayerFloat(action, "回転速度", 0.5f);
  m_pThickness = NewLayerFloat(action, "太さ", 0.5f);
  m_pWinding = NewLayerFloat(action, "位相", 0.0f);

  m_pTexture = static_cast<CQel_PlugInCommValue*>(RegisterParameter("COMMONTEXTURE")->NewVariable("", 0, kTextureMedia));
}

HRESULT CVym_GKnot_Render::InitDeviceObjects(IDirect3DDevice8*) { return 0; }
HRESULT CVym_GKnot_Render::DeleteDeviceObjects(IDirect3DDevice8*) { return 0; }

HRESULT CVym_GKnot_Render::RestoreDeviceObjects(IDirect3DDevice8* device) {
  // A negative HRESULT from the shader query is returned at once, and the effect is then not
  // restored.
  if (const HRESULT hr = QueryLayerShader(this, kSphereMapShader, m_pEffect->m_dwShader[CGKnotEffect::kShaderSlot]); hr < 0) return hr;
  return m_pEffect->RestoreFromLayer(this, device, nullptr, 0, true);
}

HRESULT CVym_GKnot_Render::InvalidateDeviceObjects(IDirect3DDevice8* device) {
  return m_pEffect->InvalidateFromLayer(this, device);
}

HRESULT CVym_GKnot_Render::Render(int pos, IDirect3DDevice8* device, CQelMixerBase*, float time, float elapsed) {
  pos &= 1;
  if (!m_pType) return 0;  // never given its values: not part of a tree
  CGKnotEffect& effect = *m_pEffect;
  // a missing texture is kept as well: the knot is then drawn untextured
  IDirect3DTexture8* texture = nullptr;
  // The texture starts as null, so when there is no texture manager the effect gets null for this
  // pos.
  if (effect.m_pTextureManager) effect.m_pTextureManager->QueryTexture(m_pTexture->GetData(pos), texture, 0);
  // The texture is assigned on every frame, null included, so the texture of an earlier frame is
  // never kept by mistake.
  effect.m_pTexture[pos] = texture;

  effect.m_fParam[pos][0] = m_pSpeed->GetValue(pos, false);
  effect.m_fParam[pos][1] = m_pThickness->GetValue(pos, false);
  effect.m_fParam[pos][2] = m_pWinding->GetValue(pos, false);
  effect.m_byMode[pos] = m_pType->m_bySelected[pos];
  effect.TakeFrameInputs(this, pos);
  effect.FrameMove(pos, device, time, elapsed);
  if (!device) return 0;  // the clocks run on without a picture

  // Brightness becomes a grey colour with alpha 0; the effect has no colour value of its own.
  const float b = m_pBrightness->GetValue(pos, false);
  const FLOAT color[4] = {b, b, b, 0.0f};
  device->SetVertexShaderConstant(SHADER_CV_COLOR, color, 1);
  CSimpleLayerEffect::BeginLayerBlend(device, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
  CSimpleLayerEffect::SampleClampedLinear(device, true);

  effect.Render(pos, device, time, elapsed);

  // Closes the blend opened by BeginLayerBlend above.
  CSimpleLayerEffect::EndLayerBlend(device);
  return 0;
}
