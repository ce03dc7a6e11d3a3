/*
 * Wraps CRibbonEffect as a render layer. It registers brightness, rotation speed, length and a
 * texture value, passes device restore and invalidate on to the effect, and each frame copies
 * pos's values into the effect before moving and drawing it. The layer creates the effect on
 * construction and deletes it on destruction.
 */
#include "Vym_LightRibbon_Render.h"

#include "LayerValues.h"
#include "PlugInEntryPoints.h"
#include "QelParameter.h"
#include "Qel_FloatValue.h"
#include "RibbonEffect.h"

QEL_RENDER_PLUGIN_ENTRIES(CVym_LightRibbon_Render, "LightRibbon Render", 11000)

CVym_LightRibbon_Render::CVym_LightRibbon_Render() : m_pEffect(new CRibbonEffect) {}

CVym_LightRibbon_Render::~CVym_LightRibbon_Render() { delete m_pEffect; }

void CVym_LightRibbon_Render::SetProperty(CQelMixerBase* mixer) {
  CQelRenderBase::SetProperty(mixer);
  CQelParameter* parameter = RegisterParameter("Parameter");
  m_pBrightness = NewLayerFloat(parameter, "明るさ", 1.0f);
  m_pRotationSpeed = NewLayerFloat(parameter, "回転速度", 0.2f);
  m_pLength = NewLayerFloat(parameter, "長さ", 0.5f);
  m_pTexture = CSimpleLayerEffect::NewTextureValue(this);
}

BYTE CVym_LightRibbon_Render::GetActionStatus() { return 2; }

HRESULT CVym_LightRibbon_Render::InitDeviceObjects(IDirect3DDevice8*) { return 0; }
HRESULT CVym_LightRibbon_Render::DeleteDeviceObjects(IDirect3DDevice8*) { return 0; }

HRESULT CVym_LightRibbon_Render::RestoreDeviceObjects(IDirect3DDevice8* device) {
  return m_pEffect->RestoreFromLayer(this, device);
}

HRESULT CVym_LightRibbon_Render::InvalidateDeviceObjects(IDirect3DDevice8* device) {
  return m_pEffect->InvalidateFromLayer(this, device);
}

HRESULT CVym_LightRibbon_Render::Render(int pos, IDirect3DDevice8* device, CQelMixerBase*, float time,
                                        float elapsed) {
  pos &= 1;
  if (!m_pBrightness) return 0;  // never given its values: not part of a tree
  CRibbonEffect& effect = *m_pEffect;

  // The texture is taken per pos before the values, so FrameMove and Render see this frame's slot.
  effect.TakeTexture(this, m_pTexture, pos);

  effect.m_fRotationSpeed[pos] = m_pRotationSpeed->GetValue(pos, false);
  effect.m_fLength[pos] = m_pLength->GetValue(pos, false);
  effect.m_fBrightness[pos] = m_pBrightness->GetValue(pos, false);
  effect.TakeFrameInputs(this);
  // FrameMove runs even without a device, so the arc angle and camera keep advancing.
  effect.FrameMove(pos, device, time, elapsed);
  if (!device) return 0;  // the ribbons turn on without a picture

  // Inside effect.Render the blend is switched to ONE + ONE after BeginDraw, so the ribbons add
  // light. Filtering is linear, mip levels included.
  CSimpleLayerEffect::BeginLayerBlend(device, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
  device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
  effect.Render(pos, device, time, elapsed);
  CSimpleLayerEffect::EndLayerBlend(device);
  return 0;
}
