// The texture layer: one texture or picture of the media set drawn flat and additively, either
// still and filling the view or as five copies spinning with the tempo, tinted by the sound.
#pragma once

#include "QelRenderBase.h"
#include "d3dx/d3dx8math.h"

class CQel_EnumValue;
class CQel_FloatValue;
class CQel_PlugInCommValue;
class CTextureEffect;

class CVym_Texture_Render : public CQelRenderBase {
 public:
  CVym_Texture_Render();
  ~CVym_Texture_Render() override;
  void SetProperty(CQelMixerBase* mixer) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, CQelMixerBase* mixer, float time, float elapsed) override;
  HRESULT InitDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT DeleteDeviceObjects(IDirect3DDevice8* device) override;
  BYTE GetActionStatus() override;

  CVym_Texture_Render(const CVym_Texture_Render&) = delete;
  CVym_Texture_Render& operator=(const CVym_Texture_Render&) = delete;

  // The Direct3D blend operation of a "合成" index; one beyond the list adds.
  static DWORD BlendOperation(BYTE index);

  DWORD m_dwFlatBillboardVS = 0;
  DWORD m_dwPosNormTextVS = 0;
  CTextureEffect* m_pEffect[2];  // [0] still, [1] spin: the "タイプ" index AND 1
  D3DXMATRIXA16 m_matView;
  D3DXMATRIXA16 m_matProjection;
  CQel_PlugInCommValue* m_pTexture = nullptr;  // texture slot per pos
  CQel_PlugInCommValue* m_pPicture = nullptr;  // picture slot per pos
  CQel_EnumValue* m_pType = nullptr;           // "タイプ"
  CQel_EnumValue* m_pBlend = nullptr;          // "合成"
  CQel_FloatValue* m_pBrightness = nullptr;    // "明るさ"
  IDirect3DTexture8* m_pCurrentTexture[2] = {nullptr, nullptr};  // the texture manager's
};
