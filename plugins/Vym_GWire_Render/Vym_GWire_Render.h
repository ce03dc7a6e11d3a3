// The GWire layer: glowing line figures in one colour, a field of wire cubes rippling with the
// sound or two kinds of string art.
#pragma once

#include "QelRenderBase.h"

class CDX8AdvancedFont;
class CQel_EnumValue;
class CQel_FloatValue;
class CQel_ColorValue;
class CGWireEffect;

class CVym_GWire_Render : public CQelRenderBase {
 public:
  CVym_GWire_Render();
  ~CVym_GWire_Render() override;
  void SetProperty(CQelMixerBase* mixer) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, CQelMixerBase* mixer, float time, float elapsed) override;
  HRESULT InitDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT DeleteDeviceObjects(IDirect3DDevice8* device) override;
  // The figures follow the sound.
  BYTE GetActionStatus() override { return 2; }

  CVym_GWire_Render(const CVym_GWire_Render&) = delete;
  CVym_GWire_Render& operator=(const CVym_GWire_Render&) = delete;

  CDX8AdvancedFont* m_pFont = nullptr;       // the engine's font cache owns it
  CQel_EnumValue* m_pType = nullptr;         // "タイプ"
  CQel_FloatValue* m_pBrightness = nullptr;  // "明るさ"
  CQel_ColorValue* m_pColor = nullptr;       // "色"
  CGWireEffect* m_pEffect;
};
