/*
 * Registers the GBlob layer's parameters, makes sure its shaders exist on every device restore,
 * and each frame copies one pos's parameter values into the CGBlobEffect before moving and drawing
 * it. The first three shaders belong to the engine and are only looked up. The two vertex shaders
 * and the pixel shader after them are taken from the registry by name, or else created from this
 * library's resources and registered. Render wraps the effect's drawing in the layer blend and
 * clamped linear sampling, and still advances the effect when there is no device.
 */
#include "Vym_GBlob_Render.h"

#include <string>

#include "DX8Shader.h"
#include "GBlobEffect.h"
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
#include "win/resource.h"

QEL_RENDER_PLUGIN_ENTRIES(CVym_GBlob_Render, "GBlob Render", 5001)

bool CVym_GBlob_Render::CanUseCubeMap = false;

namespace {

// Same order as the effect's shader slots; the whole list of five goes to RestoreFromLayer.
const char* const kShaders[] = {
    "B9DA6C2B-2366-4491-98CA-FC9F820F95CD",  // GUID_POSNORMTEXT_VS
    "ACBE82B2-561E-42e1-BD3D-43D269643CFE",  // GUID_POSNORMTEXT_NO_NL_VS
    "ABEA3AF0-503B-4d33-A6A4-ADCB2572150B",  // GUID_POSNORMTEXT_SPHEREMAP_VS
    "C51647FE-2F48-4b6b-A2A7-BA8297E29773",  // the rim-lit shell, resource 5000
    "3405D888-D061-45f4-9B5F-103A8991168A",  // two reflections, resource 5002
};
const char* const kMixShader = "0C39F4D2-9E1D-403b-B3EF-11DF1B3C9508";  // resource 5003
constexpr int kEngineShaders = 3;

// Input layout of the vertex shaders created here: stream 0, with a three-float position in
// register 0, a three-float normal in register 1 and a two-float texture coordinate in register 2.
const DWORD kDeclaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_FLOAT3),
                              D3DVSD_REG(2, D3DVSDT_FLOAT2), D3DVSD_END()};
constexpr BYTE kTextureMedia = 5;  // the sub-kind of texture media

}  // namespace

const char* CVym_GBlob_Render::LoadResourceText(UINT id) {
  // One static buffer serves every call, so each call overwrites the text the previous one
  // returned. A missing resource gives an empty text.
  static std::string text;
  const win::ResourceData data = win::FindResourceData(VELMORA_PLUGIN_MODULE, "RT_STRING", static_cast<int>(id));
  text.assign(data ? static_cast<const char*>(data.data) : "", data ? data.size : 0);
  return text.c_str();
}

CVym_GBlob_Render::CVym_GBlob_Render() : m_pEffect(new CGBlobEffect) {}

CVym_GBlob_Render::~CVym_GBlob_Render() { delete m_pEffect; }

void CVym_GBlob_Render::SetProperty(CQelMixerBase* mixer) {
  CQelRenderBase::SetProperty(mixer);
  CQelParameter* action = RegisterParameter("Action");

  // The order of the three choices fixes the selection index that Render copies into the effect's
  // mode.
  m_pType = NewLayerEnum(action, LoadResourceText(1), {"超2次楕円体", "格子触手", "蠢"});

  m_pBrightness = NewLayerFloat(action, "明るさ", 1.0f);

  m_pSpeed = NewLayerFloat(action, "動きの速さ", 0.5f);

  m_pJump = NewLayerFloat(action, "視点の移動", 0.5f);

  // The shared texture slot, filtered to the texture media sub-kind.
  m_pTexture = static_cast<CQel_PlugInCommValue*>(RegisterParameter("COMMONTEXTURE")->NewVariable("", 0, kTextureMedia));
}

HRESULT CVym_GBlob_Render::InitDeviceObjects(IDirect3DDevice8*) { return 0; }
HRESULT CVym_GBlob_Render::DeleteDeviceObjects(IDirect3DDevice8*) { return 0; }

HRESULT CVym_GBlob_Render::CreateShader(IDirect3DDevice8* device, const char* name, DWORD resource, bool vertex,
                                        DWORD& handle) {
  // Zeroed first, so every failure path leaves the handle at 0.
  handle = 0;
  // A shader already registered under the name is reused, so a second restore creates nothing new.
  if (SUCCEEDED(QueryShaderHandle(name, &handle))) return 0;
  DWORD created = 0;
  HRESULT hr = CQelRenderEngine::CreateFromResource(device, VELMORA_PLUGIN_MODULE, resource,
                                                    vertex ? kDeclaration : nullptr, 0, vertex, &created);
  if (FAILED(hr)) return hr;
  hr = vertex ? RegisterVertexShaderHandle(name, created) : RegisterPixelShaderHandle(name, created);
  if (SUCCEEDED(hr)) {
    handle = created;
    return 0;
  }
  // the registry would never delete an unregistered shader: it goes now
  CDX8Shader::DeleteShader(device, vertex ? 0 : 1, created);
  return hr;
}

HRESULT CVym_GBlob_Render::RestoreDeviceObjects(IDirect3DDevice8* device) {
  // Assumed available unless the caps query succeeds and lacks cube textures; a null device or a
  // failed query leaves it true.
  CanUseCubeMap = true;
  D3DCAPS8 caps{};
  if (device && SUCCEEDED(device->GetDeviceCaps(&caps)) && !(caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP))
    CanUseCubeMap = false;

  DWORD handle = 0;
  // The engine's shaders are only looked up; if any one is missing, the restore fails before
  // anything is created.
  for (int i = 0; i < kEngineShaders; ++i) {
    const HRESULT hr = QueryShaderHandle(kShaders[i], &handle);
    if (FAILED(hr)) return hr;
  }
  // Only success matters here; the handle is not kept.
  HRESULT hr = CreateShader(device, kShaders[3], 5000, true, handle);
  if (FAILED(hr)) return hr;
  hr = CreateShader(device, kShaders[4], 5002, true, handle);
  if (FAILED(hr)) return hr;
  // drawn with by nothing here: a device without it loses nothing
  DWORD mix = 0;
  CreateShader(device, kMixShader, 5003, false, mix);
  m_pEffect->m_dwShader[CGBlobEffect::kShaderMix] = mix;

  CQelRenderEngine* engine = GetRenderEngine();
  m_pEffect->m_pSlot[0] = engine ? engine->GetArcBall() : nullptr;  // kept, never read
  return m_pEffect->RestoreFromLayer(this, device, kShaders, 5, true);
}

HRESULT CVym_GBlob_Render::InvalidateDeviceObjects(IDirect3DDevice8* device) {
  return m_pEffect->InvalidateFromLayer(this, device);
}

HRESULT CVym_GBlob_Render::Render(int pos, IDirect3DDevice8* device, CQelMixerBase*, float time, float elapsed) {
  // Folded to 0 or 1, the index into the effect's per-pos arrays.
  pos &= 1;
  if (!m_pType) return 0;  // never given its values: not part of a tree
  CGBlobEffect& effect = *m_pEffect;
  // A new type choice restarts that pos's clock, follower, beat timer and camera before this frame
  // uses them.
  if (m_pType->TakeChange(pos)) {
    effect.Reset(pos);
  }

  // an empty slot leaves stage 0 unbound: the shapes are drawn all the same
  IDirect3DTexture8* texture = QuerySlotTexture(this, m_pTexture, pos);
  effect.m_pTexture[pos] = texture;
  // Brightness rides in the alpha of the colour, and speed and jump ride in the pair, which is
  // where the effect's accessors read them.
  effect.m_Color[pos].a = m_pBrightness->GetValue(pos, false);
  effect.m_fPair[pos][0] = m_pSpeed->GetValue(pos, false);
  effect.m_fPair[pos][1] = m_pJump->GetValue(pos, false);
  effect.TakeFrameInputs(this, pos);
  effect.m_byMode[pos] = m_pType->m_bySelected[pos];

  // Runs before the device check, so the clocks advance on every call.
  effect.FrameMove(pos, device, time, elapsed);
  if (!device) {
    effect.Render(pos, nullptr, time, elapsed);  // the beats and the camera run on without a picture
    return 0;
  }

  // Alpha blending over the layers beneath, undone by EndLayerBlend once the effect has drawn.
  CSimpleLayerEffect::BeginLayerBlend(device, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
  CSimpleLayerEffect::SampleClampedLinear(device, false);

  effect.Render(pos, device, time, elapsed);

  CSimpleLayerEffect::EndLayerBlend(device);
  return 0;
}
