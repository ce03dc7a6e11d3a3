// The GTunnel layer: the viewer inside a textured tunnel, a straight narrowing tube whose texture
// scrolls and sways, or a flight along the inside of a knot-shaped tube.
#pragma once

#include "QelRenderBase.h"

class CQel_EnumValue;
class CQel_FloatValue;
class CQel_PlugInCommValue;
class CGTunnelEffect;

class CVym_GTunnel_Render : public CQelRenderBase {
 public:
  CVym_GTunnel_Render();
  ~CVym_GTunnel_Render() override;
  void SetProperty(CQelMixerBase* mixer) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, CQelMixerBase* mixer, float time, float elapsed) override;
  HRESULT InitDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT DeleteDeviceObjects(IDirect3DDevice8* device) override;

  CVym_GTunnel_Render(const CVym_GTunnel_Render&) = delete;
  CVym_GTunnel_Render& operator=(const CVym_GTunnel_Render&) = delete;

  CQel_EnumValue* m_pType = nullptr;          // "タイプ"
  CQel_EnumValue* m_pTransparent = nullptr;   // "透明"
  CQel_FloatValue* m_pBrightness = nullptr;   // "明るさ"
  CQel_FloatValue* m_pSpeed = nullptr;        // "速さ"
  CQel_PlugInCommValue* m_pTexture = nullptr; // the texture slot of each pos
  CGTunnelEffect* m_pEffect;
};
