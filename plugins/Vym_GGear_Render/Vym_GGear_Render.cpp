/*
 * Binds the gear layer's operator values to a CGGearEffect that it owns and deletes. SetProperty
 * registers one enum, one colour, four floats and one light vector under a single "Action"
 * parameter. Each Render copies the values for pos into the effect's per-pos arrays, hands the
 * frame inputs over and advances the effect's clocks. Only when a device is present does it set
 * the colour constant and open the blend around the effect's draw. Device restore and invalidate
 * go straight to the effect, and init and delete do nothing.
 */
#include "Vym_GGear_Render.h"

#include "LayerValues.h"

#include "DX8Shader.h"
#include "GGearEffect.h"
#include "PlugInEntryPoints.h"
#include "QelParameter.h"
#include "Qel_ColorValue.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_VectorValue.h"
#include "SimpleLayerEffect.h"

QEL_RENDER_PLUGIN_ENTRIES(CVym_GGear_Render, "Gear Render", 13000)

namespace {
// RestoreDeviceObjects passes a count of 1 with this array, so the count and the length of the
// array must change together.
const char* const kShaders[] = {"B9DA6C2B-2366-4491-98CA-FC9F820F95CD"};  // GUID_POSNORMTEXT_VS

}  // namespace

// The effect is created here and deleted in the destructor; the copy operations are deleted so
// that two objects never delete the same effect.
CVym_GGear_Render::CVym_GGear_Render() : m_pEffect(new CGGearEffect) {}

CVym_GGear_Render::~CVym_GGear_Render() { delete m_pEffect; }

void CVym_GGear_Render::SetProperty(CQelMixerBase* mixer) {
  CQelRenderBase::SetProperty(mixer);
  CQelParameter* action = RegisterParameter("Action");

  // Render tests only this pointer to see whether SetProperty has run, which holds because every
  // value pointer below is set in the same call.
  m_pCamera = NewLayerEnum(action, "カメラ", {"位置1", "位置2", "位置3"});

  m_pColor = NewLayerColor(action, "色", D3DXCOLOR(1.0f, 1.0f, 1.0f, 0.0f));

  m_pSpeed = NewLayerFloat(action, "回転速度", 0.5f);
  m_pThickness = NewLayerFloat(action, "厚さ", 0.5f);
  m_pToothHeight = NewLayerFloat(action, "歯の高さ", 0.5f);
  m_pAdjust = NewLayerFloat(action, "位置微調整", 0.0f);

  m_pLight = NewLayerVector(action, "光源方向", D3DXVECTOR3(0.7f, -0.5f, 0.8f));
}

HRESULT CVym_GGear_Render::InitDeviceObjects(IDirect3DDevice8*) { return 0; }
HRESULT CVym_GGear_Render::DeleteDeviceObjects(IDirect3DDevice8*) { return 0; }

HRESULT CVym_GGear_Render::RestoreDeviceObjects(IDirect3DDevice8* device) {
  return m_pEffect->RestoreFromLayer(this, device, kShaders, 1, false);
}

HRESULT CVym_GGear_Render::InvalidateDeviceObjects(IDirect3DDevice8* device) {
  return m_pEffect->InvalidateFromLayer(this, device);
}

HRESULT CVym_GGear_Render::Render(int pos, IDirect3DDevice8* device, CQelMixerBase*, float time, float elapsed) {
  // Folds any pos onto 0 or 1, the only indices of the effect's two-entry arrays; for example, pos
  // 3 becomes 1.
  pos &= 1;
  if (!m_pCamera) return 0;  // never given its values: not part of a tree
  CGGearEffect& effect = *m_pEffect;
  effect.m_fParam[pos][0] = m_pSpeed->GetValue(pos, false);
  effect.m_fParam[pos][1] = m_pThickness->GetValue(pos, false);
  effect.m_fParam[pos][2] = m_pToothHeight->GetValue(pos, false);
  effect.m_fParam[pos][3] = m_pAdjust->GetValue(pos, false);
  effect.m_vLight[pos] = m_pLight->GetValue(pos, false);
  // The selected camera entry, 0 to 2, becomes the effect's mode for this pos.
  effect.m_byMode[pos] = m_pCamera->m_bySelected[pos];
  // The inputs are taken before FrameMove so that this frame's clocks run on this frame's speed
  // and values.
  effect.TakeFrameInputs(this, pos);
  effect.FrameMove(pos, device, time, elapsed);
  if (!device) return 0;  // the clocks run on without a picture

  const D3DXCOLOR color = m_pColor->GetColor(pos, true);
  device->SetVertexShaderConstant(SHADER_CV_COLOR, static_cast<const FLOAT*>(color), 1);
  // Must stay paired with EndLayerBlend below; an early return between the two would leave the
  // blend state set for whatever draws next.
  CSimpleLayerEffect::BeginLayerBlend(device, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
  CSimpleLayerEffect::SampleClampedLinear(device, false);

  effect.Render(pos, device, time, elapsed);

  CSimpleLayerEffect::EndLayerBlend(device);
  return 0;
}
