// The fractal mountain layer: a textured fractal landscape the camera flies over without end.
#pragma once

#include "QelRenderBase.h"

class CQel_EnumValue;
class CQel_FloatValue;
class CQel_PlugInCommValue;
class CFractalTerrain;

class CVym_FractalMountain_Render : public CQelRenderBase {
 public:
  CVym_FractalMountain_Render();
  ~CVym_FractalMountain_Render() override;
  void SetProperty(CQelMixerBase* mixer) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, CQelMixerBase* mixer, float time, float elapsed) override;
  HRESULT InitDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT DeleteDeviceObjects(IDirect3DDevice8* device) override;

  // Copying is deleted because m_pTerrain is a raw pointer the destructor deletes; two copies
  // would delete it twice.
  CVym_FractalMountain_Render(const CVym_FractalMountain_Render&) = delete;
  CVym_FractalMountain_Render& operator=(const CVym_FractalMountain_Render&) = delete;

  CQel_EnumValue* m_pTrans = nullptr;       // "透明"
  CQel_EnumValue* m_pWireframe = nullptr;   // "ワイヤーフレーム"
  // Stays null until SetProperty runs; while it is null, Render returns at once.
  CQel_PlugInCommValue* m_pTexture = nullptr;
  CQel_FloatValue* m_pRoughness = nullptr;  // "荒さ"
  CQel_FloatValue* m_pSeed = nullptr;       // "ランダムシード"
  CQel_FloatValue* m_pSpeed = nullptr;      // "速度"
  CQel_FloatValue* m_pScale = nullptr;      // "スケール"
  CQel_FloatValue* m_pSwing = nullptr;      // "首振り"
  // Created in the constructor and deleted in the destructor, so it is non-null for the object's
  // life; RestoreDeviceObjects hands it the shader and the device buffers.
  CFractalTerrain* m_pTerrain;
};
