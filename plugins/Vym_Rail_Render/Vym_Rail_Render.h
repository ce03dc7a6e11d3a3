// The rail layer: a branching network of glowing rails growing over flat ground, chased by a
// camera, with a dimmer echo and the camera position as a head-up line on the output.
#pragma once

#include "QelRenderBase.h"

class CDX8AdvancedFont;
class CQel_ColorValue;
class CQel_EnumValue;
class CQel_FloatValue;
class CQel_PlugInCommValue;
class CRailEffect;

class CVym_Rail_Render : public CQelRenderBase {
 public:
  CVym_Rail_Render();
  ~CVym_Rail_Render() override;
  void SetProperty(CQelMixerBase* mixer) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, CQelMixerBase* mixer, float time, float elapsed) override;
  HRESULT InitDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT DeleteDeviceObjects(IDirect3DDevice8* device) override;

  CVym_Rail_Render(const CVym_Rail_Render&) = delete;
  CVym_Rail_Render& operator=(const CVym_Rail_Render&) = delete;

  CDX8AdvancedFont* m_pFont = nullptr;          // the engine's font cache owns it
  CQel_ColorValue* m_pColor = nullptr;          // "色"
  CQel_FloatValue* m_pBrightness = nullptr;     // "明るさ"
  CQel_EnumValue* m_pCamera = nullptr;          // "カメラ"
  CQel_PlugInCommValue* m_pTexture = nullptr;   // the texture slot of each pos
  CRailEffect* m_pEffect;
};
