/*
 * Connects the rail layer to the engine. SetProperty makes the brightness, colour, camera and
 * texture parameters, and the device calls hand shader handles and the font to the CRailEffect
 * this layer owns. Render copies the current values for pos into that effect before running its
 * FrameMove and Render.
 */
#include "Vym_Rail_Render.h"

#include "HeadUpText.h"
#include "LayerTexture.h"
#include "LayerValues.h"
#include "PlugInEntryPoints.h"
#include "QelParameter.h"
#include "QelRenderEngine.h"
#include "QelTextureManager.h"
#include "Qel_ColorValue.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "RailEffect.h"
#include "SimpleLayerEffect.h"

QEL_RENDER_PLUGIN_ENTRIES(CVym_Rail_Render, "Rail Render", 18000)

namespace {
const char* const kShaders[] = {
    "B9DA6C2B-2366-4491-98CA-FC9F820F95CD",  // GUID_POSNORMTEXT_VS
    "ACBE82B2-561E-42e1-BD3D-43D269643CFE",  // GUID_POSNORMTEXT_NO_NL_VS: rails and head-up line
    "ABEA3AF0-503B-4d33-A6A4-ADCB2572150B",  // GUID_POSNORMTEXT_SPHEREMAP_VS
};
// the first, second and fourth handle slots of the effect
constexpr int kShaderSlot[] = {0, 1, 3};
constexpr BYTE kTextureMedia = 5;  // the sub-kind of texture media
}  // namespace

CVym_Rail_Render::CVym_Rail_Render() : m_pEffect(new CRailEffect) {}

CVym_Rail_Render::~CVym_Rail_Render() { delete m_pEffect; }

void CVym_Rail_Render::SetProperty(CQelMixerBase* mixer) {
  CQelRenderBase::SetProperty(mixer);
  CQelParameter* action = RegisterParameter("Action");

  m_pBrightness = NewLayerFloat(action, "明るさ", 0.5f);

  m_pColor = NewLayerColor(action, "色", D3DXCOLOR(1.0f, 1.0f, 1.0f, 0.0f));

  m_pCamera = NewLayerEnum(action, "カメラ", {"前方", "頭上", "パン", "前方 + Dark Rail"});

  m_pTexture = static_cast<CQel_PlugInCommValue*>(RegisterParameter("COMMONTEXTURE")->NewVariable("", 0, kTextureMedia));
}

HRESULT CVym_Rail_Render::InitDeviceObjects(IDirect3DDevice8* device) { return headup::QueryFont(this, device, m_pFont); }

// The font cache frees its fonts with the device objects: the next InitDeviceObjects fetches it
// again.
HRESULT CVym_Rail_Render::DeleteDeviceObjects(IDirect3DDevice8*) {
  m_pFont = nullptr;
  m_pEffect->m_pSlot[1] = nullptr;
  return 0;
}

HRESULT CVym_Rail_Render::RestoreDeviceObjects(IDirect3DDevice8* device) {
  CRailEffect& effect = *m_pEffect;
  DWORD handles[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    // All three handles are fetched before any is stored, so a failure leaves the effect's shader
    // slots as they were.
    const HRESULT hr = QueryShaderHandle(kShaders[i], &handles[i]);
    if (hr < 0) return hr;
  }
  CQelRenderEngine* engine = GetRenderEngine();
  effect.m_pSlot[0] = engine ? engine->GetArcBall() : nullptr;  // kept, never read
  effect.m_pSlot[1] = m_pFont;
  // Slot 2 of m_dwShader is not written here.
  for (int i = 0; i < 3; ++i) effect.m_dwShader[kShaderSlot[i]] = handles[i];
  return effect.RestoreFromLayer(this, device, nullptr, 0, true);
}

HRESULT CVym_Rail_Render::InvalidateDeviceObjects(IDirect3DDevice8* device) {
  return m_pEffect->InvalidateFromLayer(this, device);
}

HRESULT CVym_Rail_Render::Render(int pos, IDirect3DDevice8* device, CQelMixerBase*, float time, float elapsed) {
  pos &= 1;
  if (!m_pCamera) return 0;  // never given its values: not part of a tree
  CRailEffect& effect = *m_pEffect;

  // an empty slot draws the rails untextured
  IDirect3DTexture8* texture = QuerySlotTexture(this, m_pTexture, pos);
  effect.m_pTexture[pos] = texture;

  // The enum index picks the viewpoint in CameraOf, and each pos keeps its own.
  effect.m_iSelection[pos] = m_pCamera->m_bySelected[pos];
  effect.TakeFrameInputs(this, pos);
  // White at brightness 0.5 gives (0.5, 0.5, 0.5, 0); the colour's alpha stays 0.
  effect.m_Color[pos] = m_pColor->GetColor(pos, false) * m_pBrightness->GetValue(pos, false);
  // FrameMove runs even without a device, so the network keeps growing and ageing when nothing is
  // drawn.
  effect.FrameMove(pos, device, time, elapsed);
  if (!device) return 0;

  CSimpleLayerEffect::BeginLayerBlend(device, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
  CSimpleLayerEffect::SampleClampedLinear(device, true);

  effect.Render(pos, device, time, elapsed);

  CSimpleLayerEffect::EndLayerBlend(device);
  return 0;
}
