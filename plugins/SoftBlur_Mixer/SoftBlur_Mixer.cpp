/*
 * A mixer plug-in that mixes its children into render texture 0 and then runs one effect picked
 * from its effect list: a bright pass with a blur, a turning blur, a fading trail (still or
 * moving), a sound-driven zoom blur, or a scan-line mask. The restore step loads the mask texture
 * and creates or looks up the shaders; invalidate zeroes every handle, and passes whose shader is
 * missing are skipped. Each pass leaves its result in texture 0 or 1, m_iFinalTexture records
 * which, and RenderChildMixerTexture draws that texture into the parent. All per-frame state is
 * kept per pos, folded to 0 or 1.
 */
#include "SoftBlur_Mixer.h"

#include <cmath>

#include "DX8Shader.h"
#include "LayerValues.h"
#include "PlugInEntryPoints.h"
#include "QelParameter.h"
#include "QelRenderEngine.h"
#include "QelTextureManager.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "d3dx/d3dx8math.h"

QEL_MIXER_PLUGIN_ENTRIES(CSoftBlur_Mixer, "SoftBlur Mixer", 2002)

namespace {

// Names under which this mixer registers or looks up its shaders; kFlatBillboardVS is only ever
// looked up here, never created.
const char* const kFlatBillboardVS = "6A0ED57E-E437-43d8-A336-B64E17CDE38B";
const char* const kPosTexVS = "64BAF14C-02E6-4507-A7D1-83E9F07D4801";
const char* const kScanLinePS = "DCC43BE1-A833-4684-9EEE-931D9353A072";
const char* const kBlurOffsetVS = "CE7C8CC2-86CD-40b7-B135-9E13467FA14D";
const char* const kBlurTurnVS = "008AEA0A-EBB7-4992-89E5-7EB6A2F87CEC";
const char* const kBlurMeanPS = "331AB161-5718-43c9-8D7E-D8C99EF89F64";
const char* const kThresholdPS = "2E7A5FBA-8F04-43cb-946E-B63910208B72";

// Resource ids in this library for the shaders named above, passed with kModuleName to
// CQelRenderEngine::CreateFromResource; kScanLineBitmap is the bitmap resource of the mask.
constexpr DWORD kPosTexResource = 147;
constexpr DWORD kScanLineResource = 23004;
constexpr DWORD kBlurOffsetResource = 148;
constexpr DWORD kBlurTurnResource = 150;
constexpr DWORD kBlurMeanResource = 149;
constexpr DWORD kThresholdResource = 153;
constexpr unsigned int kScanLineBitmap = 2000;

// Every vertex shader of the mixer reads the engine's quad: position and one coordinate pair.
const DWORD kQuadDecl[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_FLOAT2),
                           D3DVSD_END()};

// One stage for each picture the blur averages, the source and its three turned copies, so
// BlurChain binds the same texture to stages 0 to 3.
constexpr int kBlurStages = 4;

// Nulls the pointer after releasing it, so a later call on the same pointer, as in the destructor
// after an invalidate, releases nothing twice.
template <typename T>
void ReleaseAndNull(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

void SetLinearStage(IDirect3DDevice8* device, DWORD stage, DWORD mip) {
  device->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(stage, D3DTSS_MIPFILTER, mip);
}

}  // namespace

CSoftBlur_Mixer::CSoftBlur_Mixer() = default;

// Only the mask texture is released here; shader handles are left to the registry.
CSoftBlur_Mixer::~CSoftBlur_Mixer() { ReleaseAndNull(m_pScanLineTexture); }

// The base parameters come first, then this mixer's four layer values under "Effect". OnRender
// checks m_pDivision and m_pEffect for null before reading them.
void CSoftBlur_Mixer::SetProperty(CQelMixerBase* parent) {
  CQelMixerBase::SetProperty(parent);
  CQelParameter* effect = RegisterParameter("Effect");

  // OnRender stores the chosen index plus one in m_iBillBoardMode, so the first choice, "1x1",
  // becomes 1.
  m_pDivision =
      NewLayerEnum(effect, "分割", {"1x1", "2x2", "3x3", "4x4", "ﾄﾞｯﾄ", "ﾓｻﾞｲｸ", "ﾐﾗｰ1", "ﾐﾗｰ2", "ﾐﾗｰ3", "揺れ"});

  m_pEffect = NewLayerEnum(effect, "ｴﾌｪｸﾄ",
                           {"無し", "閾値(P)", "回転・拡縮処理(P)", "残像", "回転残像", "サウンドに応じたズレの生成(P)",
                            "低解像度モニター風(P)"});

  // Both floats start at 0.5, the neutral value for SetBlurParameters: a scale factor of 1 and no
  // turn.
  m_pRotation = NewLayerFloat(effect, "回転", 0.5f);

  m_pScale = NewLayerFloat(effect, "拡大縮小", 0.5f);
}

// Texture 0 takes the mix pass, texture 1 is the work or history texture.
int CSoftBlur_Mixer::GetRequireRenderTextureNum() const { return 2; }

// m_iFinalTexture is 0 unless this frame's trail or scan-line pass succeeded and set it to 1.
IDirect3DTexture8* CSoftBlur_Mixer::GetFinalRenderTexture(int pos) const {
  return GetRenderTexture(pos, m_iFinalTexture);
}

// ---------------------------------------------------------------------------------------------
// Device steps

HRESULT CSoftBlur_Mixer::InitDeviceObjects(IDirect3DDevice8* device) {
  // Success codes other than 0 are folded to 0.
  const HRESULT hr = CQelMixerBase::InitDeviceObjects(device);
  return FAILED(hr) ? hr : 0;
}

// Puts the handle of one named shader in handle, or 0 on failure. With queryFirst, a shader
// already registered under the name is reused; otherwise a new one is built from the resource
// (vertex shaders with the quad declaration) and registered. Example: two blur mixers both build
// kBlurMeanPS; the second registration fails, the second copy is deleted, and both mixers end up
// with the first one's handle.
HRESULT CSoftBlur_Mixer::CreateShader(IDirect3DDevice8* device, const char* name, DWORD resource, bool vertex,
                                      bool queryFirst, DWORD& handle) {
  handle = 0;
  if (queryFirst && SUCCEEDED(QueryShaderHandle(name, &handle))) return 0;
  DWORD created = 0;
  HRESULT hr = CQelRenderEngine::CreateFromResource(device, kModuleName, resource, vertex ? kQuadDecl : nullptr, 0,
                                                    vertex, &created);
  if (FAILED(hr)) return hr;
  hr = vertex ? RegisterVertexShaderHandle(name, created) : RegisterPixelShaderHandle(name, created);
  if (SUCCEEDED(hr)) {
    handle = created;
    return 0;
  }
  // Another blur mixer registered it in this restore: the registry would never delete ours, so
  // it goes now and the registered one serves both.
  CDX8Shader::DeleteShader(device, vertex ? 0 : 1, created);
  return QueryShaderHandle(name, &handle);
}

// Runs in order: the base first, then the mask texture, then the shaders. The first four shaders
// fail the restore and the last two are optional. The result is that of looking up
// kFlatBillboardVS, which is never created here, so the restore fails unless that shader is
// already registered.
HRESULT CSoftBlur_Mixer::RestoreDeviceObjects(IDirect3DDevice8* device) {
  HRESULT hr = CQelMixerBase::RestoreDeviceObjects(device);
  if (FAILED(hr)) return hr;

  // The earlier texture is let go before the load overwrites the pointer.
  ReleaseAndNull(m_pScanLineTexture);
  hr = CQelTextureManager::LoadFromBMPResource(device, kModuleName, kScanLineBitmap, m_pScanLineTexture,
                                               D3DPOOL_MANAGED);
  if (FAILED(hr)) return hr;

  if (FAILED(hr = CreateShader(device, kPosTexVS, kPosTexResource, true, true, m_dwPosTexVS))) return hr;
  if (FAILED(hr = CreateShader(device, kScanLinePS, kScanLineResource, false, true, m_dwScanLinePS))) return hr;
  if (FAILED(hr = CreateShader(device, kBlurOffsetVS, kBlurOffsetResource, true, false, m_dwBlurOffsetVS)))
    return hr;
  if (FAILED(hr = CreateShader(device, kBlurTurnVS, kBlurTurnResource, true, false, m_dwBlurTurnVS))) return hr;
  // Without these two only the effects that need them are lost: the mixer still draws.
  CreateShader(device, kBlurMeanPS, kBlurMeanResource, false, false, m_dwBlurMeanPS);
  CreateShader(device, kThresholdPS, kThresholdResource, false, false, m_dwThresholdPS);
  // The default blur pair. SetBlurParameters and the sound-zoom case switch m_dwBlurVS to the turn
  // shader, and it stays so until the next restore.
  m_dwBlurVS = m_dwBlurOffsetVS;
  m_dwBlurPS = m_dwBlurMeanPS;
  return QueryShaderHandle(kFlatBillboardVS, &m_dwFlatBillboardVS);
}

HRESULT CSoftBlur_Mixer::InvalidateDeviceObjects(IDirect3DDevice8* device) {
  CQelMixerBase::InvalidateDeviceObjects(device);
  ReleaseAndNull(m_pScanLineTexture);
  // the registry deletes the shaders on device loss: the handles are stale now
  m_dwPosTexVS = m_dwScanLinePS = m_dwBlurOffsetVS = m_dwBlurTurnVS = 0;
  m_dwBlurMeanPS = m_dwThresholdPS = m_dwFlatBillboardVS = m_dwBlurVS = m_dwBlurPS = 0;
  return 0;
}

HRESULT CSoftBlur_Mixer::DeleteDeviceObjects(IDirect3DDevice8* device) {
  CQelMixerBase::DeleteDeviceObjects(device);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Frame

HRESULT CSoftBlur_Mixer::OnRender(int pos, IDirect3DDevice8* device, float time, float elapsed) {
  // Only two positions are kept: pos 2 shares the state of pos 0.
  pos &= 1;
  // Set only on the frame the effect choice changes, so TrailPass clears its stale history just
  // once.
  m_byEffectChanged[pos] = 0;
  if (m_pDivision && m_pDivision->TakeChange(pos)) {
    m_iBillBoardMode[pos] = m_pDivision->GetSelectedIndex(pos) + 1;
  }
  if (m_pEffect && m_pEffect->TakeChange(pos)) {
    m_byEffectChanged[pos] = 1;
  }
  // Example: a level of 32768 gives 0.5. m_fSmoothLevel follows it per pos through FollowLevel,
  // using the frame's elapsed time.
  m_fSoundLevel = static_cast<float>(GetSoundCurrentLevel()) / 65536.0f;
  m_fSmoothLevel[pos] = FollowLevel(m_fSmoothLevel[pos], m_fSoundLevel, elapsed);
  return CQelMixerBase::OnRender(pos, device, time, elapsed);
}

HRESULT CSoftBlur_Mixer::OnAfterRender(int pos, IDirect3DDevice8* device, float time, float) {
  pos &= 1;
  // Reset each frame. The trail and scan-line passes set it to 1 on success, BlurChain writes back
  // into texture 0, and with no effect the plain mix in texture 0 is shown.
  m_iFinalTexture = 0;
  HRESULT hr = 0;
  // A null effect list counts as no effect.
  switch (m_pEffect ? m_pEffect->GetSelectedIndex(pos) : static_cast<BYTE>(kEffectNone)) {
    case kEffectThreshold:
      if (!m_dwThresholdPS) break;  // the plain mix rather than a blur of a stale texture 1
      SetBlurParameters(device, pos);
      hr = ThresholdPass(pos, device);
      // The bright parts in texture 1 are the blur source, and the blurred result replaces the mix
      // in texture 0.
      if (SUCCEEDED(hr)) hr = BlurChain(pos, device, 1);
      break;
    case kEffectRotateZoom:
      SetBlurParameters(device, pos);
      hr = BlurChain(pos, device, 0);
      break;
    case kEffectTrail:
    case kEffectRotateTrail:
      hr = TrailPass(pos, device, time, m_pEffect->GetSelectedIndex(pos) == kEffectRotateTrail);
      break;
    case kEffectSoundZoom: {
      // Example: scale 0.5 and a smooth level of 1.0 give k = 1 - 0.5 x 1.0 x 0.2 = 0.9, a 10%
      // shrink; silence gives k = 1, no zoom.
      const float k = 1.0f - m_pScale->GetValue(pos, false) * m_fSmoothLevel[pos] * 0.2f;
      D3DXMATRIXA16 scaling;
      D3DXMatrixScaling(&scaling, k, k, 1.0f);
      // The 4x4 matrix goes into constants 60 to 63, the same slots SetBlurParameters fills.
      device->SetVertexShaderConstant(60, &scaling, 4);
      m_dwBlurVS = m_dwBlurTurnVS;
      m_dwBlurPS = m_dwBlurMeanPS;
      hr = BlurChain(pos, device, 0);
      break;
    }
    case kEffectScanLine:
      hr = ScanLinePass(pos, device);
      break;
    default:
      break;
  }
  // Every pass switches the render target, so the back buffer and depth buffer are put back even
  // when a pass failed or none ran.
  RestoreBackBuffer(device, pos);
  return hr;
}

void CSoftBlur_Mixer::SetBlurParameters(IDirect3DDevice8* device, int pos) {
  // s maps a scale of 0..1 to 0.7..1.3, with 0.5 giving 1. The turn angle is the rotation value
  // minus 0.5 radians, so 0.5 gives no turn. The scaling is applied before the turn.
  const float s = (m_pScale->GetValue(pos, false) - 0.5f) * 0.6f + 1.0f;
  D3DXMATRIXA16 scaling, rotation, m;
  D3DXMatrixScaling(&scaling, s, s, 1.0f);
  D3DXMatrixRotationZ(&rotation, m_pRotation->GetValue(pos, false) - 0.5f);
  D3DXMatrixMultiply(&m, &scaling, &rotation);
  device->SetVertexShaderConstant(60, &m, 4);
  m_dwBlurVS = m_dwBlurTurnVS;
  m_dwBlurPS = m_dwBlurMeanPS;
}

// Renders into level 0 of the render texture at index; the local surface reference is released
// once the target is set. Gives E_FAIL when the texture is missing.
HRESULT CSoftBlur_Mixer::SetTextureTarget(IDirect3DDevice8* device, int pos, int index, IDirect3DSurface8* depth) {
  IDirect3DTexture8* texture = GetRenderTexture(pos, index);
  if (!texture) return E_FAIL;  // device objects not restored
  IDirect3DSurface8* surface = nullptr;
  HRESULT hr = texture->GetSurfaceLevel(0, &surface);
  if (FAILED(hr)) return hr;
  hr = device->SetRenderTarget(surface, depth);
  surface->Release();
  return hr;
}

void CSoftBlur_Mixer::RestoreBackBuffer(IDirect3DDevice8* device, int pos) {
  // Puts back the target that SetTextureTarget replaced.
  device->SetRenderTarget(m_pRenderEngine->GetScreenBackbuffer(pos), m_pRenderEngine->GetScreenZBuffer(0));
}

// The bright parts of the mix into texture 1: luminance above 0.49, stretched to 0..1.
HRESULT CSoftBlur_Mixer::ThresholdPass(int pos, IDirect3DDevice8* device) {
  HRESULT hr = SetTextureTarget(device, pos, 1, nullptr);
  if (FAILED(hr)) return hr;
  // If BeginScene fails, texture 1 stays the target; OnAfterRender restores the back buffer
  // afterwards.
  if (FAILED(device->BeginScene())) return E_FAIL;
  CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device);
  // 1.9607843 is 1 / 0.51, so a value of 0.49 maps to 0 and 1.0 maps to (1.0 - 0.49) / 0.51 = 1.
  const float offset[4] = {-0.49f, -0.49f, -0.49f, 0.0f};
  const float gain[4] = {1.9607843f, 1.9607843f, 1.9607843f, 1.9607843f};
  device->SetPixelShaderConstant(2, offset, 1);
  device->SetPixelShaderConstant(3, gain, 1);
  device->SetPixelShader(m_dwThresholdPS);
  device->SetVertexShader(m_dwFlatBillboardVS);
  device->SetTexture(0, GetRenderTexture(pos, 0));
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  SetLinearStage(device, 0, D3DTEXF_LINEAR);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  hr = m_pRenderEngine->RenderBillboard(device);
  // Z is turned back on for whatever is drawn after this pass.
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device->SetTexture(0, nullptr);
  device->SetPixelShader(0);
  device->EndScene();
  return hr;
}

// Three passes, each the mean of the picture and three copies turned and zoomed about the centre
// by M, M^2 and M^3: source -> blur 0 -> blur 1 (half size) -> texture 0.
HRESULT CSoftBlur_Mixer::BlurChain(int pos, IDirect3DDevice8* device, int source) {
  // The callers set both handles just before. Either is 0 after an invalidate, and m_dwBlurPS is 0
  // when the mean shader was refused.
  if (!m_dwBlurVS || !m_dwBlurPS) return 0;  // a shader this device refused: no blur, the show goes on
  IDirect3DTexture8* const* blurTextures = m_pRenderEngine->GetRenderBlurTexture(pos);
  IDirect3DSurface8* const* blurSurfaces = m_pRenderEngine->GetRenderBlurSurface(pos);
  // Two blur textures are needed, one for each pass before the last.
  if (!blurTextures || !blurSurfaces || CQelRenderEngine::m_iMaxRenderTargetTextureNum_ForBlur < 2) return E_FAIL;
  IDirect3DTexture8* mix = GetRenderTexture(pos, 0);
  IDirect3DTexture8* from = GetRenderTexture(pos, source);
  if (!mix || !from || !blurTextures[0] || !blurTextures[1] || !blurSurfaces[0] || !blurSurfaces[1]) return E_FAIL;
  IDirect3DSurface8* mixSurface = nullptr;
  HRESULT hr = mix->GetSurfaceLevel(0, &mixSurface);
  if (FAILED(hr)) return hr;

  // The start index of the engine's quad, negative on failure; each draw below uses 4 vertices and
  // 2 triangles from there.
  const int start = m_pRenderEngine->SetBillboardStream(device);
  if (start < 0) {
    mixSurface->Release();
    return E_FAIL;
  }
  device->SetVertexShader(m_dwBlurVS);
  device->SetPixelShader(m_dwBlurPS);
  // All four stages get the same filtering and clamping, so copies turned past the edge repeat the
  // border texels instead of wrapping.
  for (DWORD stage = 0; stage < kBlurStages; ++stage) {
    device->SetTextureStageState(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    SetLinearStage(device, stage, D3DTEXF_NONE);
    device->SetTextureStageState(stage, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetTextureStageState(stage, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
  }
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  // ONE and ZERO make each pass replace its target even with blending on.
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);

  struct Pass {
    IDirect3DTexture8* texture;
    IDirect3DSurface8* target;
  };
  // Example: after a threshold pass, source 1 goes from texture 1 to blur 0, then to blur 1, then
  // to texture 0. The result ends where the plain mix was, and m_iFinalTexture stays 0.
  const Pass passes[3] = {{from, blurSurfaces[0]}, {blurTextures[0], blurSurfaces[1]}, {blurTextures[1], mixSurface}};
  for (const Pass& pass : passes) {
    if (FAILED(hr = device->SetRenderTarget(pass.target, nullptr))) break;
    if (FAILED(device->BeginScene())) {
      hr = E_FAIL;
      break;
    }
    for (DWORD stage = 0; stage < kBlurStages; ++stage) device->SetTexture(stage, pass.texture);
    hr = device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, static_cast<UINT>(start), 2);
    device->EndScene();
    // A failed pass stops the chain, but the state below is still reset and the surface released.
    if (FAILED(hr)) break;
  }

  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  for (DWORD stage = 0; stage < kBlurStages; ++stage) device->SetTexture(stage, nullptr);
  // stages 1 to 3 would read white without their textures in the next fixed-function draw
  for (DWORD stage = 1; stage < kBlurStages; ++stage) device->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
  device->SetPixelShader(0);
  mixSurface->Release();
  // Positive success codes are returned as 0.
  return FAILED(hr) ? hr : 0;
}

// The history in texture 1 fades by e = "拡大縮小" x 0.2 and takes the fresh mix at strength e,
// still or turning and zooming with the time.
HRESULT CSoftBlur_Mixer::TrailPass(int pos, IDirect3DDevice8* device, float time, bool motion) {
  // This pass keeps the screen depth buffer bound, unlike the other passes; Z testing and writing
  // are turned off below.
  HRESULT hr = SetTextureTarget(device, pos, 1, m_pRenderEngine->GetScreenZBuffer(0));
  if (FAILED(hr)) return hr;
  // a history from another effect or a lost device is no trail of this one
  if (m_byEffectChanged[pos]) device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
  if (FAILED(device->BeginScene())) return E_FAIL;
  // Example: scale 0.5 gives e = 0.1, so each frame the history keeps 90% of itself and takes in
  // 10% of the mix.
  const float e = m_pScale->GetValue(pos, false) * 0.2f;

  device->SetVertexShader(m_dwFlatBillboardVS);
  device->SetPixelShader(0);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
  // the colour carries the strength in both quads: a missing texture reads white
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  SetLinearStage(device, 0, D3DTEXF_NONE);

  CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device);
  // First quad: black at alpha e, blended with SRCALPHA and INVSRCALPHA, so the history becomes
  // history x (1 - e).
  const float fade[4] = {0.0f, 0.0f, 0.0f, e};
  device->SetVertexShaderConstant(SHADER_CV_COLOR, fade, 1);
  device->SetTexture(0, nullptr);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  hr = m_pRenderEngine->RenderBillboard(device);

  D3DXMATRIXA16 world, identity;
  D3DXMatrixIdentity(&identity);
  D3DXMatrixIdentity(&world);
  if (motion) {
    D3DXMATRIXA16 scaling, rotation;
    // With motion, the scale factors swing between 0 and 2 on each axis and the picture turns 0.5
    // radians per unit of time.
    D3DXMatrixScaling(&scaling, std::sin(time * 0.9f) + 1.0f, std::sin(time * 0.7f) + 1.0f, 1.0f);
    D3DXMatrixRotationZ(&rotation, time * 0.5f);
    D3DXMatrixMultiply(&world, &scaling, &rotation);
  }
  CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device, world, identity, identity);
  // Second quad: the mix times e is added with ONE and ONE, so the history becomes history x (1 -
  // e) + mix x e.
  const float strength[4] = {e, e, e, e};
  device->SetVertexShaderConstant(SHADER_CV_COLOR, strength, 1);
  device->SetTexture(0, GetRenderTexture(pos, 0));
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  // Skipped when the fade failed, but the states below are restored either way.
  if (SUCCEEDED(hr)) hr = m_pRenderEngine->RenderBillboard(device);

  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetTexture(0, nullptr);
  device->EndScene();
  if (FAILED(hr)) return hr;
  // Texture 1 is shown only when the pass succeeded; on failure the plain mix in texture 0 stays.
  m_iFinalTexture = 1;
  return 0;
}

// Every other line of the mix darkened to 142/255, into texture 1.
HRESULT CSoftBlur_Mixer::ScanLinePass(int pos, IDirect3DDevice8* device) {
  HRESULT hr = SetTextureTarget(device, pos, 1, nullptr);
  if (FAILED(hr)) return hr;
  if (FAILED(device->BeginScene())) return E_FAIL;
  CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device);
  device->SetVertexShader(m_dwPosTexVS);
  device->SetPixelShader(m_dwScanLinePS);
  device->SetTexture(0, GetRenderTexture(pos, 0));
  SetLinearStage(device, 0, D3DTEXF_NONE);
  // The mask alternates grey and white rows. Point sampling makes each row take one texel's value
  // rather than an average of grey and white.
  device->SetTexture(1, m_pScanLineTexture);
  device->SetTextureStageState(1, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  device->SetTextureStageState(1, D3DTSS_MINFILTER, D3DTEXF_POINT);
  device->SetTextureStageState(1, D3DTSS_MIPFILTER, D3DTEXF_NONE);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  // texture 1 holds an old picture: the pass replaces it whatever blending a layer left on
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  hr = m_pRenderEngine->RenderBillboard(device);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device->SetTexture(0, nullptr);
  device->SetTexture(1, nullptr);
  device->SetPixelShader(0);
  device->EndScene();
  if (FAILED(hr)) return hr;
  m_iFinalTexture = 1;
  return 0;
}

// Draws the final texture into the parent. The blending state is left as the last draw left
// it (normally off), so the picture replaces what lies beneath.
HRESULT CSoftBlur_Mixer::RenderChildMixerTexture(int pos, IDirect3DDevice8* device, float time, float) {
  // Hidden at this pos: nothing is drawn and success is returned.
  if (!IsVisible(pos)) return 0;
  const float brightness = m_pBrightness->GetValue(pos, false);
  // Example: brightness 0.5 and red 1.0 give a red factor of 0.5, by which the texture's red is
  // modulated; the alpha of the colour is 0.
  const float color[4] = {brightness * m_pRed->GetValue(pos, false), brightness * m_pGreen->GetValue(pos, false),
                          brightness * m_pBlue->GetValue(pos, false), 0.0f};
  CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device);
  device->SetTexture(0, GetFinalRenderTexture(pos));
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  SetLinearStage(device, 0, D3DTEXF_LINEAR);
  // Falls back to the engine's common shader when the restore left the handle at 0.
  device->SetVertexShader(m_dwFlatBillboardVS ? m_dwFlatBillboardVS : m_pRenderEngine->GetCommon_FlatBillboardVS());
  device->SetPixelShader(0);
  device->SetVertexShaderConstant(SHADER_CV_COLOR, color, 1);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  const HRESULT hr = RenderChildMixerTexture_BillBoard(pos, device, time);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetTexture(0, nullptr);
  return hr;
}
