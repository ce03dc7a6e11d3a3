// The texture light layer: a picture of the media set turned into a sweep of light, 36 faint
// added copies fanning out into a spiral, a ribbon or a turning fan, one shot per showing.
#pragma once

#include "QelRenderBase.h"

class CQel_EnumValue;
class CQel_FloatValue;
class CQel_PlugInCommValue;
class CTextureLightEffect;

class CVym_TextureLight_Render : public CQelRenderBase {
 public:
  CVym_TextureLight_Render();
  ~CVym_TextureLight_Render() override;
  void SetProperty(CQelMixerBase* mixer) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, CQelMixerBase* mixer, float time, float elapsed) override;
  HRESULT InitDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT DeleteDeviceObjects(IDirect3DDevice8* device) override;
  void OnShow(int pos) override;

  CVym_TextureLight_Render(const CVym_TextureLight_Render&) = delete;
  CVym_TextureLight_Render& operator=(const CVym_TextureLight_Render&) = delete;

  CTextureLightEffect* m_pEffect;
  CQel_EnumValue* m_pType = nullptr;           // "タイプ"
  CQel_EnumValue* m_pLoop = nullptr;           // "ループ"
  CQel_FloatValue* m_pBrightness = nullptr;    // "明るさ"
  CQel_FloatValue* m_pSpeed = nullptr;         // "速さ"
  CQel_PlugInCommValue* m_pPicture = nullptr;  // picture slot per pos
};
