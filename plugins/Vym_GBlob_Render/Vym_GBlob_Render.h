// The GBlob layer: a breathing super-ellipsoid, a lattice of tentacles or a wobbling blob,
// textured from the texture media, pulsing with the beat and the sound.
#pragma once

#include "QelRenderBase.h"

class CQel_EnumValue;
class CQel_FloatValue;
class CQel_PlugInCommValue;
class CGBlobEffect;

class CVym_GBlob_Render : public CQelRenderBase {
 public:
  // Whether the device offers cube textures; set by every device restore.
  static bool CanUseCubeMap;

  CVym_GBlob_Render();
  ~CVym_GBlob_Render() override;
  void SetProperty(CQelMixerBase* mixer) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, CQelMixerBase* mixer, float time, float elapsed) override;
  HRESULT InitDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT DeleteDeviceObjects(IDirect3DDevice8* device) override;

  CVym_GBlob_Render(const CVym_GBlob_Render&) = delete;
  CVym_GBlob_Render& operator=(const CVym_GBlob_Render&) = delete;

  // Entry id of the library's string table, loaded into one text of the library.
  static const char* LoadResourceText(UINT id);

  CQel_EnumValue* m_pType = nullptr;          // "ﾀｲﾌﾟ"
  CQel_PlugInCommValue* m_pTexture = nullptr; // the texture slot of each pos
  CQel_FloatValue* m_pBrightness = nullptr;   // "明るさ"
  CQel_FloatValue* m_pSpeed = nullptr;        // "動きの速さ"
  CQel_FloatValue* m_pJump = nullptr;         // "視点の移動"
  CGBlobEffect* m_pEffect;

 private:
  // The library's own shader of the name: the registered one, or created from its resource and
  // registered.
  HRESULT CreateShader(IDirect3DDevice8* device, const char* name, DWORD resource, bool vertex, DWORD& handle);
};
