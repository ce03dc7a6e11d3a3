// The panel layer: the live input as a wall of panels, the newest capture frames one per panel
// going back in time, or the final output on every panel; drawn additively and flat.
#pragma once

#include "QelRenderBase.h"

class CQel_EnumValue;
class CQel_FloatValue;
class CPanelEffectBase;

class CVym_Panel_Render : public CQelRenderBase {
 public:
  CVym_Panel_Render();
  ~CVym_Panel_Render() override;
  void SetProperty(CQelMixerBase* mixer) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, CQelMixerBase* mixer, float time, float elapsed) override;
  HRESULT InitDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT DeleteDeviceObjects(IDirect3DDevice8* device) override;

  CVym_Panel_Render(const CVym_Panel_Render&) = delete;
  CVym_Panel_Render& operator=(const CVym_Panel_Render&) = delete;

  CPanelEffectBase** m_ppEffect;  // one effect: the panel grid
  DWORD m_dwFlatBillboardVS = 0;
  CQel_EnumValue* m_pInput = nullptr;        // "入力"
  CQel_EnumValue* m_pType = nullptr;         // "タイプ"
  CQel_FloatValue* m_pBrightness = nullptr;  // "明るさ"
  CQel_FloatValue* m_pAdjustment = nullptr;  // "調整"
};
