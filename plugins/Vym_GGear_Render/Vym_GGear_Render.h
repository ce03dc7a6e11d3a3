// The GGear layer: trains of meshed gears that turn in bursts on the beat, in one colour, lit
// from a direction the operator sets.
#pragma once

#include "QelRenderBase.h"

class CQel_EnumValue;
class CQel_FloatValue;
class CQel_ColorValue;
class CQel_VectorValue;
class CGGearEffect;

class CVym_GGear_Render : public CQelRenderBase {
 public:
  CVym_GGear_Render();
  ~CVym_GGear_Render() override;
  void SetProperty(CQelMixerBase* mixer) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, CQelMixerBase* mixer, float time, float elapsed) override;
  HRESULT InitDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT DeleteDeviceObjects(IDirect3DDevice8* device) override;

  CVym_GGear_Render(const CVym_GGear_Render&) = delete;
  CVym_GGear_Render& operator=(const CVym_GGear_Render&) = delete;

  CQel_EnumValue* m_pCamera = nullptr;       // "カメラ"
  CQel_FloatValue* m_pSpeed = nullptr;       // "回転速度"
  CQel_FloatValue* m_pThickness = nullptr;   // "厚さ"
  CQel_FloatValue* m_pToothHeight = nullptr; // "歯の高さ"
  CQel_FloatValue* m_pAdjust = nullptr;      // "位置微調整"
  CQel_ColorValue* m_pColor = nullptr;       // "色"
  CQel_VectorValue* m_pLight = nullptr;      // "光源方向"
  CGGearEffect* m_pEffect;
};
