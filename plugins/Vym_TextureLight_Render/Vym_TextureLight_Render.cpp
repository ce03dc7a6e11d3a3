/*
 * Connects the light strip effect to the layer's parameters. SetProperty registers the type,
 * brightness, speed, loop switch and picture slot. RestoreDeviceObjects fetches shader handles,
 * tempo and dynamic buffers into the effect. Render, once per pos and frame, turns parameter
 * changes into shot starts, loads the picture as a texture, copies its extents and current values
 * into the effect, advances the shot and draws it. OnShow restarts the shot on a pos whenever the
 * layer is shown.
 */
#include "Vym_TextureLight_Render.h"

#include "DX8DynamicVertexIndexManager.h"
#include "DynamicShape.h"
#include "LayerShader.h"
#include "LayerValues.h"
#include "QelParameter.h"
#include "QelRenderEngine.h"
#include "QelTextureManager.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "SimpleLayerEffect.h"
#include "TextureLightEffect.h"

namespace {

// Names used to look up vertex shaders registered with the engine.
const char* const kPosNormTextVS = "B9DA6C2B-2366-4491-98CA-FC9F820F95CD";      // GUID_POSNORMTEXT_VS
const char* const kPosNormTextNoNLVS = "ACBE82B2-561E-42e1-BD3D-43D269643CFE";  // GUID_POSNORMTEXT_NO_NL_VS
const char* const kDepthTintVS = "3673E901-EEC0-425d-91C5-F5EE971A2227";        // the library's own
// Resource id passed with kDepthTintVS to QueryOrCreateVertexShader.
constexpr DWORD kDepthTintResource = 20000;
// Stream 0 holds a float3 position, a float3 normal and a float2 texture coordinate: 12 + 12 + 8 =
// 32 bytes, matching kStride and the effect's vertex stride.
const DWORD kDeclaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_FLOAT3),
                              D3DVSD_REG(2, D3DVSDT_FLOAT2), D3DVSD_END()};
constexpr BYTE kMediaPicture = 8;
constexpr UINT kStride = 32;

}  // namespace

CVym_TextureLight_Render::CVym_TextureLight_Render() : m_pEffect(new CTextureLightEffect) {}

CVym_TextureLight_Render::~CVym_TextureLight_Render() { delete m_pEffect; }

void CVym_TextureLight_Render::SetProperty(CQelMixerBase* mixer) {
  CQelRenderBase::SetProperty(mixer);
  CQelParameter* render = RegisterParameter("Render");

  // The order of these labels gives the type index 0 to 6 that Render passes to StartShot; the
  // effect tests for 0 and 5 to move the strip in depth.
  m_pType = NewLayerEnum(render, "タイプ",
                         {"両サイドからジワリと真ん中に集まる", "真ん中で回る", "横方向にのびたり縮んだり", "ゆっくりX軸回転",
                          "激しい回転", "両サイドからジワリと真ん中に集まる-2", "真ん中で回る-2"});

  m_pBrightness = NewLayerFloat(render, "明るさ", 0.5f);

  m_pSpeed = NewLayerFloat(render, "速さ", 0.5f);

  m_pLoop = NewLayerSwitch(render, "ループ", "no", "yes", 0);

  // One picture slot per pos, read with GetData in Render, where a negative slot means there is
  // nothing to draw.
  m_pPicture = static_cast<CQel_PlugInCommValue*>(RegisterParameter("COMMONPICTURE")->NewVariable("", 0, kMediaPicture));
}

HRESULT CVym_TextureLight_Render::InitDeviceObjects(IDirect3DDevice8*) { return 0; }
HRESULT CVym_TextureLight_Render::DeleteDeviceObjects(IDirect3DDevice8*) { return 0; }

HRESULT CVym_TextureLight_Render::RestoreDeviceObjects(IDirect3DDevice8* device) {
  DWORD posNormText = 0, noLight = 0, depthTint = 0;
  // Each lookup returns on failure before any handle is stored, so the effect keeps its earlier
  // handles unless all three succeed.
  HRESULT hr = QueryShaderHandle(kPosNormTextVS, &posNormText);
  if (hr < 0) return hr;
  hr = QueryShaderHandle(kPosNormTextNoNLVS, &noLight);
  if (hr < 0) return hr;
  hr = QueryOrCreateVertexShader(this, device, VELMORA_PLUGIN_MODULE, kDepthTintVS, kDepthTintResource, kDeclaration,
                                 &depthTint);
  if (FAILED(hr)) return hr;
  m_pEffect->m_dwPosNormTextVS = posNormText;
  m_pEffect->m_dwPosNormTextNoNLVS = noLight;
  m_pEffect->m_dwDepthTintVS = depthTint;
  // The tempo is taken here and refreshed again in every Render.
  m_pEffect->m_fTempo = static_cast<float>(GetBPM());
  CQelRenderEngine* engine = GetRenderEngine();
  // The buffers are queried for 32-byte vertices, the stride the effect's Render writes.
  QueryDynamicBuffers(engine, kStride, m_pEffect->m_pDynamicVB, m_pEffect->m_pDynamicIB);
  hr = m_pEffect->RestoreDeviceObjects(device);
  return hr < 0 ? hr : 0;
}

HRESULT CVym_TextureLight_Render::InvalidateDeviceObjects(IDirect3DDevice8* device) {
  // The effect releases its matrix stack and drops the buffer pointers before the base class
  // invalidates its own objects.
  HRESULT hr = m_pEffect->InvalidateDeviceObjects(device);
  if (hr < 0) return hr;
  hr = CQelRenderBase::InvalidateDeviceObjects(device);
  return hr < 0 ? hr : 0;
}

void CVym_TextureLight_Render::OnShow(int pos) {
  CQelRenderBase::OnShow(pos);
  // Only the phase is reset; the type and loop flag stay, so each showing replays the current
  // motion from its start.
  m_pEffect->m_fPhase[pos & 1] = 0.0f;
}

HRESULT CVym_TextureLight_Render::Render(int pos, IDirect3DDevice8* device, CQelMixerBase*, float time, float elapsed) {
  pos &= 1;
  if (!m_pType || !device) return 0;  // never given its values: not part of a tree
  CTextureLightEffect& effect = *m_pEffect;
  // TakeChange reports a change on this pos only; a new type restarts the shot even when one is
  // running.
  if (m_pType->TakeChange(pos)) {
    effect.StartShot(pos, m_pType->m_bySelected[pos]);
  }
  if (m_pLoop->TakeChange(pos)) {
    effect.m_bLoop[pos] = m_pLoop->m_bySelected[pos] != 0;
    // Turning looping on while the pos is idle starts a shot at once; turning it off lets a
    // running shot finish.
    if (effect.m_bLoop[pos] && effect.m_fPhase[pos] < 0.0f) effect.StartShot(pos, m_pType->m_bySelected[pos]);
  }

  const int slot = m_pPicture->GetData(pos);
  if (slot < 0) return 0;
  CQelRenderEngine* engine = GetRenderEngine();
  CQelTextureManager* textures = engine ? engine->GetTextureManager() : nullptr;
  if (!textures) return 0;
  unsigned long width = 0, height = 0;
  IDirect3DTexture8* picture = nullptr;
  // Without a texture nothing is drawn and the shot does not advance, because FrameMove is only
  // reached below.
  if (textures->RenderFromDIB(slot, picture, width, height, false) < 0 || !picture) return 0;
  effect.m_pTexture[pos] = picture;

  // Extents are measured in units of 256 pixels: a 320 x 240 picture gives 1.25 by 0.9375, which
  // become the quad's highest u and v.
  effect.m_fUExtent[pos] = static_cast<float>(width) / 256.0f;
  effect.m_fVExtent[pos] = static_cast<float>(height) / 256.0f;
  // The speed is halved, so the default 0.5 gives the effect's 0.25.
  effect.m_fSpeed[pos] = m_pSpeed->GetValue(pos, false) * 0.5f;
  effect.m_fTempo = static_cast<float>(GetBPM());
  effect.m_fBrightness[pos] = m_pBrightness->GetValue(pos, false);
  // FrameMove returns E_FAIL for an idle pos, which skips drawing for this frame.
  if (FAILED(effect.FrameMove(pos, device, time, elapsed))) return 0;  // no shot

  // Both alpha and color come out as texture times diffuse, filtered linearly and clamped at the
  // picture's edges.
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
  device->SetTexture(0, picture);

  effect.Render(pos, device, time, elapsed);

  // Reached only after the strip was drawn; every earlier return skips it.
  CSimpleLayerEffect::EndLayerBlend(device);
  return 0;
}
