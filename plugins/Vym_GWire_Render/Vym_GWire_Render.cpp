/*
 * Connects the GWire layer to the host. SetProperty registers type, brightness and colour. The
 * device callbacks fetch the head-up font and hand the arc ball and the font to the effect through
 * its slots. Render copies the side's values into the CGWireEffect, steps it, and draws it between
 * the layer's blend begin and end. Nothing is drawn until SetProperty has run.
 */
#include "Vym_GWire_Render.h"

#include "GWireEffect.h"
#include "HeadUpText.h"
#include "LayerValues.h"
#include "PlugInEntryPoints.h"
#include "QelParameter.h"
#include "QelRenderEngine.h"
#include "Qel_ColorValue.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "SimpleLayerEffect.h"

QEL_RENDER_PLUGIN_ENTRIES(CVym_GWire_Render, "GWire Render", 14000)

namespace {
// The count 2 passed to RestoreFromLayer must match this list. The effect draws with the second
// entry.
const char* const kShaders[] = {
    "B9DA6C2B-2366-4491-98CA-FC9F820F95CD",  // GUID_POSNORMTEXT_VS
    "ACBE82B2-561E-42e1-BD3D-43D269643CFE",  // GUID_POSNORMTEXT_NO_NL_VS: every figure and the head-up lines
};
}  // namespace

CVym_GWire_Render::CVym_GWire_Render() : m_pEffect(new CGWireEffect) {}

CVym_GWire_Render::~CVym_GWire_Render() { delete m_pEffect; }

void CVym_GWire_Render::SetProperty(CQelMixerBase* mixer) {
  CQelRenderBase::SetProperty(mixer);
  CQelParameter* action = RegisterParameter("Action");

  m_pType = NewLayerEnum(action, "タイプ", {"格子多数", "ラインアート", "内分ラインアート"});

  m_pBrightness = NewLayerFloat(action, "明るさ", 0.5f);

  m_pColor = NewLayerColor(action, "色", D3DXCOLOR(1.0f, 1.0f, 1.0f, 0.0f));
}

HRESULT CVym_GWire_Render::InitDeviceObjects(IDirect3DDevice8* device) {
  return headup::QueryFont(this, device, m_pFont);
}

// The font cache frees its fonts with the device objects: the next InitDeviceObjects fetches it
// again.
HRESULT CVym_GWire_Render::DeleteDeviceObjects(IDirect3DDevice8*) {
  m_pFont = nullptr;
  // The effect's copy in slot 1 is cleared too, so it is not left holding the freed font.
  m_pEffect->m_pSlot[1] = nullptr;
  return 0;
}

HRESULT CVym_GWire_Render::RestoreDeviceObjects(IDirect3DDevice8* device) {
  CQelRenderEngine* engine = GetRenderEngine();
  m_pEffect->m_pSlot[0] = engine ? engine->GetArcBall() : nullptr;  // kept, never read
  // This is the font fetched in InitDeviceObjects, and it may be null. In that case the head-up
  // lines are left out.
  m_pEffect->m_pSlot[1] = m_pFont;
  return m_pEffect->RestoreFromLayer(this, device, kShaders, 2, false);
}

HRESULT CVym_GWire_Render::InvalidateDeviceObjects(IDirect3DDevice8* device) {
  return m_pEffect->InvalidateFromLayer(this, device);
}

HRESULT CVym_GWire_Render::Render(int pos, IDirect3DDevice8* device, CQelMixerBase*, float time, float elapsed) {
  // Masking keeps pos a valid index into the effect's two-entry arrays.
  pos &= 1;
  if (!m_pType) return 0;  // never given its values: not part of a tree
  CGWireEffect& effect = *m_pEffect;
  effect.m_fBrightness[pos] = m_pBrightness->GetValue(pos, false);
  effect.m_WireColor[pos] = m_pColor->GetColor(pos, false);
  effect.TakeFrameInputs(this, pos);
  effect.m_byMode[pos] = m_pType->m_bySelected[pos];
  effect.FrameMove(pos, device, time, elapsed);
  if (!device) {
    effect.Render(pos, nullptr, time, elapsed);  // the beat clock runs on without a picture
    return 0;
  }

  // Source-alpha blending is set up before the effect draws and ended after it.
  CSimpleLayerEffect::BeginLayerBlend(device, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
  CSimpleLayerEffect::SampleClampedLinear(device, false);

  effect.Render(pos, device, time, elapsed);

  CSimpleLayerEffect::EndLayerBlend(device);
  return 0;
}
