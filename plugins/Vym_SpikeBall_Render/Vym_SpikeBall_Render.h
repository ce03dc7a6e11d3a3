// The spike ball layer: a swarm of textured balls whose square spikes shoot out with the music
// and sink back in the quiet, seen by a camera swinging around them.
#pragma once

#include <cmath>

#include "QelRenderBase.h"
#include "d3dx/d3dx8math.h"

class CQel_EnumValue;
class CQel_FloatValue;
class CQel_PlugInCommValue;
class CSpikeBallEffect;

class CVym_SpikeBall_Render : public CQelRenderBase {
 public:
  CVym_SpikeBall_Render();
  ~CVym_SpikeBall_Render() override;
  void SetProperty(CQelMixerBase* mixer) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, CQelMixerBase* mixer, float time, float elapsed) override;
  HRESULT InitDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT DeleteDeviceObjects(IDirect3DDevice8* device) override;
  BYTE GetActionStatus() override;

  CVym_SpikeBall_Render(const CVym_SpikeBall_Render&) = delete;
  CVym_SpikeBall_Render& operator=(const CVym_SpikeBall_Render&) = delete;

  // Where the camera stands at angle a.
  static D3DXVECTOR3 CameraEye(float a) {
    return D3DXVECTOR3(70.0f * std::sin(0.5f * a), 5.0f * std::cos(0.1f * a), 60.0f * std::cos(0.9f * a));
  }

  CSpikeBallEffect* m_pEffect;
  CQel_FloatValue* m_pBrightness = nullptr;   // "明るさ"
  CQel_EnumValue* m_pAdditive = nullptr;      // "加算合成"
  CQel_PlugInCommValue* m_pTexture = nullptr;  // "Texture"
  CQel_FloatValue* m_pSpikeLength = nullptr;  // "刺の長さ"
  CQel_FloatValue* m_pSpikeSpeed = nullptr;   // "刺の移動速度"
  CQel_FloatValue* m_pCameraSpeed = nullptr;  // "カメラ速度"
  float m_fCameraAngle[2] = {0.0f, 0.0f};     // radians
};
