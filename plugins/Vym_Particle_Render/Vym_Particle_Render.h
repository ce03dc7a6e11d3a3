// The particle layer: a cloud of additive, textured point sprites in one of seven motions, one
// complete particle system per pos.
#pragma once

#include "QelRenderBase.h"

class CQel_EnumValue;
class CQel_FloatValue;
class CQel_ColorValue;
class CQel_PlugInCommValue;
class CParticleSystem;

class CVym_Particle_Render : public CQelRenderBase {
 public:
  CVym_Particle_Render();
  ~CVym_Particle_Render() override;
  void SetProperty(CQelMixerBase* mixer) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, CQelMixerBase* mixer, float time, float elapsed) override;
  HRESULT InitDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT DeleteDeviceObjects(IDirect3DDevice8* device) override;
  // 1 with the mouse motion on pos 0, 2 with the sound wave, else 0.
  BYTE GetActionStatus() override;

  CVym_Particle_Render(const CVym_Particle_Render&) = delete;
  CVym_Particle_Render& operator=(const CVym_Particle_Render&) = delete;

  CParticleSystem* m_pSystem[2];
  DWORD m_dwShader = 0;
  IDirect3DTexture8* m_pTexture[2] = {nullptr, nullptr};  // the texture manager's
  CQel_EnumValue* m_pType = nullptr;            // "タイプ"
  CQel_FloatValue* m_pBrightness = nullptr;     // "明るさ"
  CQel_PlugInCommValue* m_pTextureSlot = nullptr;  // "TEXTURE"
  CQel_FloatValue* m_pColorful = nullptr;       // "カラフル度"
  CQel_ColorValue* m_pColor = nullptr;          // "色"
};
