/*
 * A layer that drives a spike-ball effect, one camera angle per pos. SetProperty registers four
 * float controls, an additive switch and a texture slot, and Render reads them every frame.
 * RestoreDeviceObjects restores the effect and puts both camera angles back to zero. Render takes
 * the texture, swings the camera and builds the effect's view matrix, then copies the control
 * values into the effect. It runs FrameMove and, only when a device is given, draws between a
 * layer blend begin and end.
 */
#include "Vym_SpikeBall_Render.h"

#include "LayerValues.h"
#include "PlugInEntryPoints.h"
#include "QelParameter.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "SpikeBallEffect.h"

QEL_RENDER_PLUGIN_ENTRIES(CVym_SpikeBall_Render, "SpikeBall Render", 12000)

CVym_SpikeBall_Render::CVym_SpikeBall_Render() : m_pEffect(new CSpikeBallEffect) {}

CVym_SpikeBall_Render::~CVym_SpikeBall_Render() { delete m_pEffect; }

void CVym_SpikeBall_Render::SetProperty(CQelMixerBase* mixer) {
  CQelRenderBase::SetProperty(mixer);
  CQelParameter* parameter = RegisterParameter("Parameter");
  m_pBrightness = NewLayerFloat(parameter, "明るさ", 0.5f);
  m_pSpikeLength = NewLayerFloat(parameter, "刺の長さ", 0.2f);
  m_pSpikeSpeed = NewLayerFloat(parameter, "刺の移動速度", 0.5f);
  m_pCameraSpeed = NewLayerFloat(parameter, "カメラ速度", 0.5f);

  m_pAdditive = NewLayerSwitch(parameter, "加算合成", "No", "Yes", 0);

  m_pTexture = CSimpleLayerEffect::NewTextureValue(this);
}

BYTE CVym_SpikeBall_Render::GetActionStatus() { return 2; }

HRESULT CVym_SpikeBall_Render::InitDeviceObjects(IDirect3DDevice8*) { return 0; }
HRESULT CVym_SpikeBall_Render::DeleteDeviceObjects(IDirect3DDevice8*) { return 0; }

HRESULT CVym_SpikeBall_Render::RestoreDeviceObjects(IDirect3DDevice8* device) {
  const HRESULT hr = m_pEffect->RestoreFromLayer(this, device);
  if (FAILED(hr)) return hr;
  // Each restore starts both cameras again from angle 0, so a device reset snaps the view back to
  // its first position.
  m_fCameraAngle[0] = m_fCameraAngle[1] = 0.0f;
  return 0;
}

HRESULT CVym_SpikeBall_Render::InvalidateDeviceObjects(IDirect3DDevice8* device) {
  return m_pEffect->InvalidateFromLayer(this, device);
}

HRESULT CVym_SpikeBall_Render::Render(int pos, IDirect3DDevice8* device, CQelMixerBase*, float time, float elapsed) {
  // Masking keeps pos a valid index into the two-element per-pos arrays; for example, pos 3
  // becomes 1.
  pos &= 1;
  if (!m_pBrightness) return 0;  // never given its values: not part of a tree
  CSpikeBallEffect& effect = *m_pEffect;

  effect.TakeTexture(this, m_pTexture, pos);

  // The angle grows by speed × elapsed × 2 radians; with speed 0.5 and a 0.02 s frame, it grows by
  // 0.02.
  m_fCameraAngle[pos] += m_pCameraSpeed->GetValue(pos, false) * elapsed * 2.0f;
  const D3DXVECTOR3 eye = CameraEye(m_fCameraAngle[pos]), at(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
  D3DXMatrixLookAtLH(&effect.m_matView, &eye, &at, &up);

  effect.m_fSpikeLength[pos] = m_pSpikeLength->GetValue(pos, false);
  // Speed is turned into slowness: speed 0.5 gives 0.5, and full speed 1.0 gives 0.
  effect.m_fSpikeSlowness[pos] = 1.0f - m_pSpikeSpeed->GetValue(pos, false);
  effect.m_fBrightness[pos] = m_pBrightness->GetValue(pos, false);
  effect.TakeFrameInputs(this);
  effect.FrameMove(pos, device, time, elapsed);
  // FrameMove has already run, so the effect's state advances even on frames that draw nothing.
  if (!device) return 0;  // the spikes move on without a picture

  // Index 1 is "Yes", which gives ONE/ONE additive blending; "No" gives ordinary alpha blending.
  const bool additive = m_pAdditive->GetSelectedIndex(pos) == 1;
  CSimpleLayerEffect::BeginLayerBlend(device, additive ? D3DBLEND_ONE : D3DBLEND_SRCALPHA,
                                      additive ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
  effect.Render(pos, device, time, elapsed);
  CSimpleLayerEffect::EndLayerBlend(device);
  return 0;
}
