// The landscape layer: one texture turned into an endless landscape seen from a swaying camera,
// a ground and ceiling rushing towards the viewer or a sky dome turning overhead.
#pragma once

#include "QelRenderBase.h"

class CLandscapeScene;
class CQel_EnumValue;
class CQel_FloatValue;
class CQel_PlugInCommValue;

class CVym_Landscape_Render : public CQelRenderBase {
 public:
  CVym_Landscape_Render();
  ~CVym_Landscape_Render() override;
  void SetProperty(CQelMixerBase* mixer) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, CQelMixerBase* mixer, float time, float elapsed) override;
  HRESULT InitDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT DeleteDeviceObjects(IDirect3DDevice8* device) override;

  CVym_Landscape_Render(const CVym_Landscape_Render&) = delete;
  CVym_Landscape_Render& operator=(const CVym_Landscape_Render&) = delete;

  CQel_EnumValue* m_pType = nullptr;           // "タイプ"
  CQel_EnumValue* m_pBlend = nullptr;          // "透明"
  CQel_PlugInCommValue* m_pTexture = nullptr;  // texture slot per pos
  CQel_FloatValue* m_pBrightness = nullptr;    // "明るさ"
  CQel_FloatValue* m_pHeight = nullptr;        // "高さ"
  CQel_FloatValue* m_pDistance = nullptr;      // "距離"
  CQel_FloatValue* m_pPan1 = nullptr;          // "カメラパン1"
  CQel_FloatValue* m_pPan2 = nullptr;          // "カメラパン2"
  CLandscapeScene* m_pScene[2];                // [0] horizon, [1] dome, by "タイプ"
};
