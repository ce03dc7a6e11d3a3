/*
 * Hosts three background effects, each driven through the same per-pos values. The constructor
 * creates the effects and two noise textures and hands both textures to every effect. The textures
 * get the engine's lockable work texture in InitDeviceObjects and lose it in DeleteDeviceObjects.
 * RestoreDeviceObjects gives each effect the shader handles and the engine's dynamic buffers
 * before restoring it. Render picks the effect named by the type choice for pos, marks it changed
 * when a value changed, copies the values in and advances it. With a device it also draws it
 * between a layer-blend begin and end.
 */
#include "Vym_Background_Render.h"

#include "BackgroundEffect.h"
#include "DX8DynamicVertexIndexManager.h"
#include "LayerShader.h"
#include "LayerValues.h"
#include "NoiseTexture.h"
#include "PlasmaEffect.h"
#include "PlugInEntryPoints.h"
#include "QelParameter.h"
#include "QelRenderEngine.h"
#include "Qel_ColorValue.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "SimpleLayerEffect.h"
#include "SkyEffect.h"
#include "SmokeEffect.h"

QEL_RENDER_PLUGIN_ENTRIES(CVym_Background_Render, "Background Render", 19000)

namespace {

const char* const kEngineShaderName = "ACBE82B2-561E-42e1-BD3D-43D269643CFE";  // GUID_POSNORMTEXT_NO_NL_VS
const char* const kSkyShaderName = "01739242-61ED-4407-B965-00121693DF87";
constexpr DWORD kSkyShaderResource = 19001;
// Stream 0 supplies two float3 registers, 0 and 1, to the sky shader.
const DWORD kSkyDeclaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_FLOAT3),
                                 D3DVSD_END()};

// A value changed on pos marks the effect changed; the value's flag is taken.
void TakeChange(CQelValueBase* value, int pos, CBackgroundEffect& effect) {
  // Only a value that changed raises the flag; an unchanged one leaves it as it was set before.
  if (!value->TakeChange(pos)) return;
  effect.m_byChanged[pos] = 1;
}

}  // namespace

CVym_Background_Render::CVym_Background_Render()
    : m_pEffect{new CPlasmaEffect, new CSmokeEffect, new CSkyEffect}, m_pNoise{new CNoiseTexture, new CNoiseTexture} {
  // The second texture is made 16 texels square; the first keeps its own size.
  m_pNoise[1]->SetSize(16);
  for (CBackgroundEffect* effect : m_pEffect) {
    effect->m_pNoise[0] = m_pNoise[0];
    effect->m_pNoise[1] = m_pNoise[1];
  }
}

// The effects and both textures are owned here.
CVym_Background_Render::~CVym_Background_Render() {
  for (CBackgroundEffect* effect : m_pEffect) delete effect;
  delete m_pNoise[0];
  delete m_pNoise[1];
}

void CVym_Background_Render::SetProperty(CQelMixerBase* mixer) {
  CQelRenderBase::SetProperty(mixer);
  CQelParameter* render = RegisterParameter("Render");

  // The choice order matches m_pEffect: 0 plasma, 1 smoke, 2 sky.
  m_pType = NewLayerEnum(render, "ﾀｲﾌﾟ", {"ﾌﾟﾗｽﾞﾏ", "ｽﾓｰｸ", "ｽｶｲｸﾞﾗﾃﾞｰｼｮﾝ"});

  m_pAmount = NewLayerFloat(render, "効果量", 0.5f);

  m_pBrightness = NewLayerFloat(render, "明るさ", 0.5f);

  m_pSkyParam = NewLayerFloat(render, "ｽｶｲﾊﾟﾗﾒｰﾀ", 0.8f);

  // White, with alpha 0, by default.
  m_pColor = NewLayerColor(render, "カラー", D3DXCOLOR(1.0f, 1.0f, 1.0f, 0.0f));
}

HRESULT CVym_Background_Render::InitDeviceObjects(IDirect3DDevice8*) {
  CQelRenderEngine* engine = GetRenderEngine();
  IDirect3DTexture8* work = engine ? engine->GetCanLockWorkTexture() : nullptr;
  if (!work) return E_FAIL;
  D3DSURFACE_DESC desc{};
  // A zero width or height would divide by zero below.
  if (FAILED(work->GetLevelDesc(0, &desc)) || desc.Width == 0 || desc.Height == 0) return E_FAIL;
  for (CNoiseTexture* noise : m_pNoise) {
    const float size = static_cast<float>(noise->m_iSize);
    // The scale is texture size over work-texture size: 64 texels on a target 256 wide gives 0.25.
    noise->BindTexture(work, desc.Format, size / static_cast<float>(desc.Width), size / static_cast<float>(desc.Height));
  }
  return 0;
}

HRESULT CVym_Background_Render::DeleteDeviceObjects(IDirect3DDevice8*) {
  // the engine releases its work texture after this step
  for (CNoiseTexture* noise : m_pNoise) noise->BindTexture(nullptr, D3DFMT_UNKNOWN, 0.0f, 0.0f);
  return 0;
}

HRESULT CVym_Background_Render::RestoreDeviceObjects(IDirect3DDevice8* device) {
  DWORD engineShader = 0;
  // The engine's shader is only looked up, while the sky shader is found or made from the module
  // resource; either failure stops the restore.
  HRESULT hr = QueryShaderHandle(kEngineShaderName, &engineShader);
  if (FAILED(hr)) return hr;
  DWORD skyShader = 0;
  hr = QueryOrCreateVertexShader(this, device, VELMORA_PLUGIN_MODULE, kSkyShaderName, kSkyShaderResource,
                                 kSkyDeclaration, &skyShader);
  if (FAILED(hr)) return hr;
  CQelRenderEngine* engine = GetRenderEngine();
  CDX8DynamicVertexIndexManager* buffers = engine ? engine->GetDynamicVIManager() : nullptr;
  for (CBackgroundEffect* effect : m_pEffect) {
    effect->m_dwEngineShader = engineShader;
    effect->m_dwSkyShader = skyShader;
    effect->m_pNoise[0] = m_pNoise[0];
    effect->m_pNoise[1] = m_pNoise[1];
    // Without the engine or its buffer manager, the effects get null buffers.
    effect->m_pDynamicVB = buffers ? buffers->QueryDynamicVB(32) : nullptr;
    effect->m_pDynamicIB = buffers ? buffers->m_pIB : nullptr;
    hr = effect->RestoreDeviceObjects(device);
    // The first failing effect stops the loop, and the effects after it are left unrestored.
    if (FAILED(hr)) return hr;
  }
  return 0;
}

HRESULT CVym_Background_Render::InvalidateDeviceObjects(IDirect3DDevice8* device) {
  for (CBackgroundEffect* effect : m_pEffect) {
    const HRESULT hr = effect->InvalidateDeviceObjects(device);
    if (FAILED(hr)) return hr;
  }
  return CQelRenderBase::InvalidateDeviceObjects(device);
}

HRESULT CVym_Background_Render::Render(int pos, IDirect3DDevice8* device, CQelMixerBase*, float time, float elapsed) {
  pos &= 1;
  if (!m_pType) return 0;  // never given its values: not part of a tree
  const BYTE type = m_pType->m_bySelected[pos];
  // A selection past the last effect draws nothing.
  if (type >= kEffectCount) return 0;
  CBackgroundEffect& effect = *m_pEffect[type];
  // The flag is cleared here, then raised again by any value or type change in this frame.
  effect.m_byChanged[pos] = 0;

  TakeChange(m_pAmount, pos, effect);
  TakeChange(m_pBrightness, pos, effect);
  TakeChange(m_pSkyParam, pos, effect);
  // A new type restarts the chosen effect for this pos.
  if (m_pType->TakeChange(pos)) {
    effect.Reset(pos);
    effect.m_byChanged[pos] = 1;
  }

  // The values are copied in before FrameMove, so the step sees this frame's settings.
  effect.m_fAmount[pos] = m_pAmount->GetValue(pos, false);
  effect.m_fBrightness[pos] = m_pBrightness->GetValue(pos, false);
  effect.m_fSkyParam[pos] = m_pSkyParam->GetValue(pos, false);
  effect.m_Color[pos] = m_pColor->GetColor(pos, false);

  effect.FrameMove(pos, device, time, elapsed);
  if (!device) return 0;  // the images move on without a picture

  CSimpleLayerEffect::BeginLayerBlend(device, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
  device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);

  // Its result is ignored, so EndLayerBlend always follows BeginLayerBlend.
  effect.Render(pos, device, time, elapsed);

  CSimpleLayerEffect::EndLayerBlend(device);
  return 0;
}
