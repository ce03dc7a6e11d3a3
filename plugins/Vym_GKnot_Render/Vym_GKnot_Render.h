// The GKnot layer: a textured, sphere-mapped tube bent into a puzzle-ring, ribbon or spiral knot,
// turning on the beat.
#pragma once

#include "QelRenderBase.h"

class CQel_EnumValue;
class CQel_FloatValue;
class CQel_PlugInCommValue;
class CGKnotEffect;

class CVym_GKnot_Render : public CQelRenderBase {
 public:
  CVym_GKnot_Render();
  ~CVym_GKnot_Render() override;
  void SetProperty(CQelMixerBase* mixer) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, CQelMixerBase* mixer, float time, float elapsed) override;
  HRESULT InitDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT DeleteDeviceObjects(IDirect3DDevice8* device) override;

  CVym_GKnot_Render(const CVym_GKnot_Render&) = delete;
  CVym_GKnot_Render& operator=(const CVym_GKnot_Render&) = delete;

  CQel_EnumValue* m_pType = nullptr;           // "タイプ"
  CQel_PlugInCommValue* m_pTexture = nullptr;  // the texture medium
  CQel_FloatValue* m_pSpeed = nullptr;         // "回転速度"
  CQel_FloatValue* m_pThickness = nullptr;     // "太さ"
  CQel_FloatValue* m_pWinding = nullptr;       // "位相"
  CQel_FloatValue* m_pBrightness = nullptr;    // "明るさ"
  CGKnotEffect* m_pEffect;
};
