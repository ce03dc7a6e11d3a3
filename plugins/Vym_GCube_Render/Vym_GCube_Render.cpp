#include "Vym_GCube_Render.h"

#include "GCubeEffect.h"
#include "HeadUpText.h"
#include "LayerTexture.h"
#include "LayerValues.h"
#include "PlugInEntryPoints.h"
#include "QelParameter.h"
#include "QelRenderEngine.h"
#include "QelTextureManager.h"
#include "Qel_ColorValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "SimpleLayerEffect.h"

QEL_RENDER_PLUGIN_ENTRIES(CVym_GCube_Render, "GCube Render", 15001)

namespace {
const char* const kShader = "ACBE82B2-561E-42e1-BD3D-43D269643CFE";  // GUID_POSNORMTEXT_NO_NL_VS
constexpr BYTE kTextureMedia = 5;  // the sub-kind of texture media
}  // namespace

CVym_GCube_Render::CVym_GCube_Render() : m_pEffect(new CGCubeEffect) {}

CVym_GCube_Render::~CVym_GCube_Render() { delete m_pEffect; }

void CVym_GCube_Render::SetProperty(CQelMixerBase* mixer) {
  CQelRenderBase::SetProperty(mixer);
  CQelParameter* action = RegisterParameter("Action");

  m_pBrightness = NewLayerFloat(action, "明るさ", 0.5f);

  m_pAfterimageColor = NewLayerColor(action, "残像の色", D3DXCOLOR(1.0f, 1.0f, 1.0f, 0.0f));

  m_pTexture = static_cast<CQel_PlugInCommValue*>(RegisterParameter("COMMONTEXTURE")->NewVariable("", 0, kTextureMedia));
}

BYTE CVym_GCube_Render::GetActionStatus() { return 2; }

HRESULT CVym_GCube_Render::InitDeviceObjects(IDirect3DDevice8* device) { return headup::QueryFont(this, device, m_pFont); }

// The font cache frees its fonts with the device objects: the next InitDeviceObjects fetches it
// again.
HRESULT CVym_GCube_Render::DeleteDeviceObjects(IDirect3DDevice8*) {
  m_pFont = nullptr;
  m_pEffect->m_pSlot[1] = nullptr;
  return 0;
}

HRESULT CVym_GCube_Render::RestoreDeviceObjects(IDirect3DDevice8* device) {
  CGCubeEffect& effect = *m_pEffect;
  DWORD handle = 0;
  const HRESULT hr = QueryShaderHandle(kShader, &handle);
  if (hr < 0) return hr;
  CQelRenderEngine* engine = GetRenderEngine();
  effect.m_pSlot[0] = engine ? engine->GetArcBall() : nullptr;  // kept, never read
  effect.m_pSlot[1] = m_pFont;
  effect.m_dwShader[1] = handle;
  return effect.RestoreFromLayer(this, device, nullptr, 0, false);
}

HRESULT CVym_GCube_Render::InvalidateDeviceObjects(IDirect3DDevice8* device) {
  return m_pEffect->InvalidateFromLayer(this, device);
}

HRESULT CVym_GCube_Render::Render(int pos, IDirect3DDevice8* device, CQelMixerBase*, float time, float elapsed) {
  pos &= 1;
  if (!m_pBrightness) return 0;  // never given its values: not part of a tree
  CGCubeEffect& effect = *m_pEffect;

  // the slot is looked up every frame: a texture loaded again into the same slot frees the one
  // before, which must not be drawn after it
  m_pTexture->ClearChangeFlag(pos);
  IDirect3DTexture8* texture = QuerySlotTexture(this, m_pTexture, pos);
  effect.m_pTexture[pos] = texture;

  effect.m_fPair[pos][0] = m_pBrightness->GetValue(pos, false);
  effect.m_Color[pos] = m_pAfterimageColor->GetColor(pos, false);
  effect.TakeFrameInputs(this, pos);
  effect.FrameMove(pos, device, time, elapsed);
  if (!device) {
    effect.Render(pos, nullptr, time, elapsed);  // the beat and the turn run on without a picture
    return 0;
  }

  CSimpleLayerEffect::BeginLayerBlend(device, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DTOP_SELECTARG2);
  CSimpleLayerEffect::SampleClampedLinear(device, true);

  effect.Render(pos, device, time, elapsed);

  CSimpleLayerEffect::EndLayerBlend(device);
  return 0;
}
