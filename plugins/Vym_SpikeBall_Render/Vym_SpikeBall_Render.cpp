#include "Vym_SpikeBall_Render.h"

#include "PlugInEntryPoints.h"
#include "QelParameter.h"
#include "QelRenderEngine.h"
#include "QelTextureManager.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "SpikeBallEffect.h"

QEL_RENDER_PLUGIN_ENTRIES(CVym_SpikeBall_Render, "SpikeBall Render", 12000)

namespace {

constexpr BYTE kTextureMedia = 5;  // media category texture + 1

CQel_FloatValue* NewFloat(CQelParameter* group, const char* name, float value) {
  auto* v = static_cast<CQel_FloatValue*>(group->NewVariable(name, 1, 0));
  v->SetValue(0, value);
  v->SetValue(1, value);
  return v;
}

}  // namespace

CVym_SpikeBall_Render::CVym_SpikeBall_Render() : m_pEffect(new CSpikeBallEffect) {}

CVym_SpikeBall_Render::~CVym_SpikeBall_Render() { delete m_pEffect; }

void CVym_SpikeBall_Render::SetProperty(CQelMixerBase* mixer) {
  CQelRenderBase::SetProperty(mixer);
  CQelParameter* parameter = RegisterParameter("Parameter");
  m_pBrightness = NewFloat(parameter, "明るさ", 0.5f);
  m_pSpikeLength = NewFloat(parameter, "刺の長さ", 0.2f);
  m_pSpikeSpeed = NewFloat(parameter, "刺の移動速度", 0.5f);
  m_pCameraSpeed = NewFloat(parameter, "カメラ速度", 0.5f);

  m_pAdditive = static_cast<CQel_EnumValue*>(parameter->NewVariable("加算合成", 2, 0));
  m_pAdditive->SetBooleanType(true);
  m_pAdditive->AddCandidacy("No");
  m_pAdditive->AddCandidacy("Yes");
  m_pAdditive->SetValue(0, 0);
  m_pAdditive->SetValue(1, 0);

  m_pTexture =
      static_cast<CQel_PlugInCommValue*>(RegisterParameter("COMMONTEXTURE")->NewVariable("Texture", 0, kTextureMedia));
}

BYTE CVym_SpikeBall_Render::GetActionStatus() { return 2; }

HRESULT CVym_SpikeBall_Render::InitDeviceObjects(IDirect3DDevice8*) { return 0; }
HRESULT CVym_SpikeBall_Render::DeleteDeviceObjects(IDirect3DDevice8*) { return 0; }

HRESULT CVym_SpikeBall_Render::RestoreDeviceObjects(IDirect3DDevice8* device) {
  const HRESULT hr = m_pEffect->RestoreFromLayer(this, device);
  if (FAILED(hr)) return hr;
  m_fCameraAngle[0] = m_fCameraAngle[1] = 0.0f;
  return 0;
}

HRESULT CVym_SpikeBall_Render::InvalidateDeviceObjects(IDirect3DDevice8* device) {
  return m_pEffect->InvalidateFromLayer(this, device);
}

HRESULT CVym_SpikeBall_Render::Render(int pos, IDirect3DDevice8* device, CQelMixerBase*, float time, float elapsed) {
  pos &= 1;
  if (!m_pBrightness) return 0;  // never given its values: not part of a tree
  CSpikeBallEffect& effect = *m_pEffect;

  CQelRenderEngine* engine = GetRenderEngine();
  CQelTextureManager* textures = engine ? engine->GetTextureManager() : nullptr;
  IDirect3DTexture8* texture = nullptr;
  if (textures) textures->QueryTexture(m_pTexture->GetData(pos), texture, 0);
  effect.m_pTexture[pos] = texture;

  m_fCameraAngle[pos] += m_pCameraSpeed->GetValue(pos, false) * elapsed * 2.0f;
  const D3DXVECTOR3 eye = CameraEye(m_fCameraAngle[pos]), at(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
  D3DXMatrixLookAtLH(&effect.m_matView, &eye, &at, &up);

  effect.m_fSpikeLength[pos] = m_pSpikeLength->GetValue(pos, false);
  effect.m_fSpikeSlowness[pos] = 1.0f - m_pSpikeSpeed->GetValue(pos, false);
  effect.m_fBrightness[pos] = m_pBrightness->GetValue(pos, false);
  effect.TakeFrameInputs(this);
  effect.FrameMove(pos, device, time, elapsed);
  if (!device) return 0;  // the spikes move on without a picture

  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  const bool additive = m_pAdditive->GetSelectedIndex(pos) == 1;
  device->SetRenderState(D3DRS_SRCBLEND, additive ? D3DBLEND_ONE : D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, additive ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);

  effect.Render(pos, device, time, elapsed);

  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetTexture(0, nullptr);
  device->SetPixelShader(0);
  return 0;
}
