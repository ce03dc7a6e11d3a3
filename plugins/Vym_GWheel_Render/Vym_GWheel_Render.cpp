/*
 * Connects the GWheel layer to the host. SetProperty registers four "Action" values: shape, speed,
 * brightness and colour. The device callbacks pass the shader list and invalidation to the owned
 * CGWheelEffect. Render copies the chosen side's values into the effect, steps it and then draws
 * it. Render does nothing until SetProperty has run, because m_pShape stays null until then.
 * Without a device the effect is still stepped and rendered with a null device, so its clocks keep
 * moving.
 */
#include "Vym_GWheel_Render.h"

#include "GWheelEffect.h"
#include "LayerValues.h"
#include "PlugInEntryPoints.h"
#include "QelParameter.h"
#include "Qel_ColorValue.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "SimpleLayerEffect.h"

QEL_RENDER_PLUGIN_ENTRIES(CVym_GWheel_Render, "GWheel Render", 28000)

namespace {
// This is the only vertex shader requested, by GUID. RestoreDeviceObjects passes a count of 1,
// which must match this array's length.
const char* const kShaders[] = {"6A0ED57E-E437-43d8-A336-B64E17CDE38B"};  // GUID_FLATBILLBOARD_VS
}

CVym_GWheel_Render::CVym_GWheel_Render() : m_pEffect(new CGWheelEffect) {}

CVym_GWheel_Render::~CVym_GWheel_Render() { delete m_pEffect; }

void CVym_GWheel_Render::SetProperty(CQelMixerBase* mixer) {
  CQelRenderBase::SetProperty(mixer);
  CQelParameter* action = RegisterParameter("Action");

  m_pShape = NewLayerEnum(action, "形状", {"ﾎｲｰﾙ", "六角形"});

  m_pSpeed = NewLayerFloat(action, "回転速度", 0.5f);

  m_pBrightness = NewLayerFloat(action, "明るさ", 0.5f);

  m_pColor = NewLayerColor(action, "色", D3DXCOLOR(1.0f, 1.0f, 1.0f, 0.0f));
}

HRESULT CVym_GWheel_Render::InitDeviceObjects(IDirect3DDevice8*) { return 0; }
HRESULT CVym_GWheel_Render::DeleteDeviceObjects(IDirect3DDevice8*) { return 0; }

HRESULT CVym_GWheel_Render::RestoreDeviceObjects(IDirect3DDevice8* device) {
  return m_pEffect->RestoreFromLayer(this, device, kShaders, 1, true);
}

HRESULT CVym_GWheel_Render::InvalidateDeviceObjects(IDirect3DDevice8* device) {
  return m_pEffect->InvalidateFromLayer(this, device);
}

HRESULT CVym_GWheel_Render::Render(int pos, IDirect3DDevice8* device, CQelMixerBase*, float time, float elapsed) {
  // Only sides 0 and 1 exist, so masking keeps pos a valid index into the effect's two-entry
  // arrays; for example, 3 becomes 1.
  pos &= 1;
  if (!m_pShape) return 0;  // never given its values: not part of a tree
  CGWheelEffect& effect = *m_pEffect;
  effect.m_fParam[pos][0] = m_pSpeed->GetValue(pos, false);
  effect.m_fParam[pos][1] = m_pBrightness->GetValue(pos, false);
  effect.m_WheelColor[pos] = m_pColor->GetColor(pos, false);
  // The selected entry of the shape list becomes the effect's mode: 0 for the wheel, 1 for the
  // hexagons.
  effect.m_byMode[pos] = m_pShape->m_bySelected[pos];
  effect.TakeFrameInputs(this, pos);
  effect.FrameMove(pos, device, time, elapsed);
  if (!device) {
    effect.Render(pos, nullptr, time, elapsed);  // the clocks run on without a picture
    return 0;
  }

  // Blending uses source alpha with depth test and depth writes off. The alpha stage selects ARG2,
  // so alpha comes from the vertex diffuse alone and not from the texture.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  CSimpleLayerEffect::SampleClampedLinear(device, true);

  effect.Render(pos, device, time, elapsed);

  // Depth test and writes were switched off before the effect drew, so they are turned back on
  // before the layer blend ends.
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  CSimpleLayerEffect::EndLayerBlend(device);
  return 0;
}
