// The texture ring layer: flat rings cut from a picture, scattered and drifting through space,
// added onto the image, tinted and swollen by the sound.
#pragma once

#include "QelRenderBase.h"
#include "d3dx/d3dx8math.h"

class CQel_FloatValue;
class CQel_PlugInCommValue;
class CTextureRingEffect;

class CVym_TextureRing_Render : public CQelRenderBase {
 public:
  CVym_TextureRing_Render();
  ~CVym_TextureRing_Render() override;
  void SetProperty(CQelMixerBase* mixer) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, CQelMixerBase* mixer, float time, float elapsed) override;
  HRESULT InitDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT DeleteDeviceObjects(IDirect3DDevice8* device) override;

  CVym_TextureRing_Render(const CVym_TextureRing_Render&) = delete;
  CVym_TextureRing_Render& operator=(const CVym_TextureRing_Render&) = delete;

  // The tint of pos: three spectrum bands over a floor, times four times the brightness.
  static D3DXCOLOR RingColor(const float* spectrum, float brightness);

  CTextureRingEffect* m_pEffect;
  CQel_FloatValue* m_pBrightness = nullptr;  // "明るさ"
  CQel_FloatValue* m_pSpeed = nullptr;       // "速度"
  CQel_FloatValue* m_pDiameter = nullptr;    // "直径"
  CQel_PlugInCommValue* m_pPicture = nullptr;  // "Picture"
  DWORD m_dwFlatBillboardVS = 0;
};
