// The GWheel layer: flat coloured wheels or hexagons that move with the beat and the sound.
#pragma once

#include "QelRenderBase.h"

class CQel_EnumValue;
class CQel_FloatValue;
class CQel_ColorValue;
class CGWheelEffect;

// Host layer that owns one CGWheelEffect, created in the constructor and deleted in the
// destructor. Copying is deleted so that two layers never delete the same effect.
class CVym_GWheel_Render : public CQelRenderBase {
 public:
  CVym_GWheel_Render();
  ~CVym_GWheel_Render() override;
  void SetProperty(CQelMixerBase* mixer) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, CQelMixerBase* mixer, float time, float elapsed) override;
  HRESULT InitDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT DeleteDeviceObjects(IDirect3DDevice8* device) override;

  CVym_GWheel_Render(const CVym_GWheel_Render&) = delete;
  CVym_GWheel_Render& operator=(const CVym_GWheel_Render&) = delete;

  // These parameter handles are filled by SetProperty and stay null until then. Render checks
  // m_pShape before using any of them.
  CQel_EnumValue* m_pShape = nullptr;       // "形状"
  CQel_FloatValue* m_pSpeed = nullptr;      // "回転速度"
  CQel_FloatValue* m_pBrightness = nullptr; // "明るさ"
  CQel_ColorValue* m_pColor = nullptr;      // "色"
  // Owned by this layer and never null after construction.
  CGWheelEffect* m_pEffect;
};
