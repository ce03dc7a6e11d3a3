/*
 * Binds the tunnel layer's values to a CGTunnelEffect that it owns. A change of tunnel type resets
 * the effect for that pos. A pos with no texture is neither moved nor drawn. Otherwise Render
 * copies brightness, mode and speed into the effect, runs FrameMove, and either lets the effect
 * advance its flight without a device or sets the blend and alpha states around the draw.
 */
#include "Vym_GTunnel_Render.h"

#include "GTunnelEffect.h"
#include "LayerTexture.h"
#include "LayerValues.h"
#include "PlugInEntryPoints.h"
#include "QelParameter.h"
#include "QelRenderEngine.h"
#include "QelTextureManager.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "SimpleLayerEffect.h"

QEL_RENDER_PLUGIN_ENTRIES(CVym_GTunnel_Render, "GTunnel Render", 17000)

namespace {
// The count of 3 in RestoreDeviceObjects matches this list, and the effect draws with entry 1.
const char* const kShaders[] = {
    "B9DA6C2B-2366-4491-98CA-FC9F820F95CD",  // GUID_POSNORMTEXT_VS
    "ACBE82B2-561E-42e1-BD3D-43D269643CFE",  // GUID_POSNORMTEXT_NO_NL_VS: both tunnels draw with it
    "ABEA3AF0-503B-4d33-A6A4-ADCB2572150B",  // GUID_POSNORMTEXT_SPHEREMAP_VS
};
constexpr BYTE kTextureMedia = 5;  // the sub-kind of texture media
}  // namespace

CVym_GTunnel_Render::CVym_GTunnel_Render() : m_pEffect(new CGTunnelEffect) {}

CVym_GTunnel_Render::~CVym_GTunnel_Render() { delete m_pEffect; }

void CVym_GTunnel_Render::SetProperty(CQelMixerBase* mixer) {
  CQelRenderBase::SetProperty(mixer);
  CQelParameter* action = RegisterParameter("Action");

  // The selected entry, 0 or 1, becomes the effect's mode: 0 for the straight tunnel, 1 for the
  // winding one.
  m_pType = NewLayerEnum(action, "タイプ", {"直線トンネル", "うねうねトンネル"});

  m_pBrightness = NewLayerFloat(action, "明るさ", 0.5f);

  m_pSpeed = NewLayerFloat(action, "速さ", 0.5f);

  m_pTransparent = NewLayerSwitch(action, "透明", "Normal", "Add", 1);

  m_pTexture = static_cast<CQel_PlugInCommValue*>(RegisterParameter("COMMONTEXTURE")->NewVariable("", 0, kTextureMedia));
}

HRESULT CVym_GTunnel_Render::InitDeviceObjects(IDirect3DDevice8*) { return 0; }
HRESULT CVym_GTunnel_Render::DeleteDeviceObjects(IDirect3DDevice8*) { return 0; }

HRESULT CVym_GTunnel_Render::RestoreDeviceObjects(IDirect3DDevice8* device) {
  CQelRenderEngine* engine = GetRenderEngine();
  m_pEffect->m_pSlot[0] = engine ? engine->GetArcBall() : nullptr;  // kept, never read
  return m_pEffect->RestoreFromLayer(this, device, kShaders, 3, true);
}

HRESULT CVym_GTunnel_Render::InvalidateDeviceObjects(IDirect3DDevice8* device) {
  return m_pEffect->InvalidateFromLayer(this, device);
}

HRESULT CVym_GTunnel_Render::Render(int pos, IDirect3DDevice8* device, CQelMixerBase*, float time, float elapsed) {
  pos &= 1;
  if (!m_pType) return 0;  // never given its values: not part of a tree
  CGTunnelEffect& effect = *m_pEffect;
  // A change of type resets the clock of pos and, through the effect's Reset, the flight of both
  // pos.
  if (m_pType->TakeChange(pos)) {
    effect.Reset(pos);
  }

  // no texture, no tunnel: nothing is drawn and its motion waits
  IDirect3DTexture8* texture = QuerySlotTexture(this, m_pTexture, pos);
  // The texture is stored before the null test, so the effect holds null for this pos while no
  // texture is present.
  effect.m_pTexture[pos] = texture;
  if (!texture) return 0;

  // Only the red channel is written, because the effect reads its brightness from red alone.
  effect.m_Color[pos].r = m_pBrightness->GetValue(pos, false);
  effect.TakeFrameInputs(this, pos);
  effect.m_byMode[pos] = m_pType->m_bySelected[pos];
  // Speed goes into m_fPair[pos][0], where the effect's FrameMove and AdvanceFlight read it.
  effect.m_fPair[pos][0] = m_pSpeed->GetValue(pos, false);
  effect.FrameMove(pos, device, time, elapsed);
  if (!device) {
    // With a null device the effect's Render only advances the winding flight.
    effect.Render(pos, nullptr, time, elapsed);  // the flight runs on without a picture
    return 0;
  }

  // Any selection other than the first turns off depth testing and depth writes and adds the
  // tunnel onto what is already drawn; with the first, the blend state is left as it is.
  if (m_pTransparent->m_bySelected[pos] != 0) {
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  }
  // The output alpha is the texture's alpha times the diffuse alpha.
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  CSimpleLayerEffect::SampleClampedLinear(device, true);

  effect.Render(pos, device, time, elapsed);

  CSimpleLayerEffect::EndLayerBlend(device);
  // Depth testing and depth writes are switched back on in both cases, which undoes the additive
  // branch.
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  return 0;
}
