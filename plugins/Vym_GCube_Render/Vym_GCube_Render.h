// The GCube layer: one textured cube spinning with the sound about an axis picked on every
// beat, with fading wire-frame afterimages and a head-up line naming the axis.
#pragma once

#include "QelRenderBase.h"

class CDX8AdvancedFont;
class CGCubeEffect;
class CQel_ColorValue;
class CQel_FloatValue;
class CQel_PlugInCommValue;

class CVym_GCube_Render : public CQelRenderBase {
 public:
  CVym_GCube_Render();
  ~CVym_GCube_Render() override;
  void SetProperty(CQelMixerBase* mixer) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, CQelMixerBase* mixer, float time, float elapsed) override;
  HRESULT InitDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT DeleteDeviceObjects(IDirect3DDevice8* device) override;
  BYTE GetActionStatus() override;

  CVym_GCube_Render(const CVym_GCube_Render&) = delete;
  CVym_GCube_Render& operator=(const CVym_GCube_Render&) = delete;

  CDX8AdvancedFont* m_pFont = nullptr;            // the engine's font cache owns it
  CQel_PlugInCommValue* m_pTexture = nullptr;     // the texture slot of each pos
  CQel_ColorValue* m_pAfterimageColor = nullptr;  // "残像の色"
  CQel_FloatValue* m_pBrightness = nullptr;       // "明るさ"
  CGCubeEffect* m_pEffect;
};
