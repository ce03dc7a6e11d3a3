// The light ribbon layer: glowing textured arcs swirling with the sound around a swaying camera.
#pragma once

#include "QelRenderBase.h"

// The value pointers below stay null until something assigns them, so code that reads them has to
// test for null first.
class CQel_FloatValue;
class CQel_PlugInCommValue;
class CRibbonEffect;

class CVym_LightRibbon_Render : public CQelRenderBase {
 public:
  CVym_LightRibbon_Render();
  ~CVym_LightRibbon_Render() override;
  void SetProperty(CQelMixerBase* mixer) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, CQelMixerBase* mixer, float time, float elapsed) override;
  HRESULT InitDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT DeleteDeviceObjects(IDirect3DDevice8* device) override;
  BYTE GetActionStatus() override;

  // Copying is deleted, so two objects never hold the same effect and value pointers.
  CVym_LightRibbon_Render(const CVym_LightRibbon_Render&) = delete;
  CVym_LightRibbon_Render& operator=(const CVym_LightRibbon_Render&) = delete;

  // Has no default initializer, unlike the value pointers below, so every constructor has to set
  // it.
  CRibbonEffect* m_pEffect;
  CQel_FloatValue* m_pBrightness = nullptr;     // "明るさ"
  CQel_FloatValue* m_pRotationSpeed = nullptr;  // "回転速度"
  CQel_FloatValue* m_pLength = nullptr;         // "長さ"
  CQel_PlugInCommValue* m_pTexture = nullptr;   // "Texture"
};
