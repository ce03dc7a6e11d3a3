// The stack panel layer: the live picture cut into small square tiles piled up on a grid,
// thrown anew on a beat with sound.
#pragma once

#include "QelRenderBase.h"

class CQel_EnumValue;
class CQel_FloatValue;
class CQel_PlugInCommValue;
class CStackPanelEffect;

class CVym_StackPanel_Render : public CQelRenderBase {
 public:
  CVym_StackPanel_Render();
  ~CVym_StackPanel_Render() override;
  void SetProperty(CQelMixerBase* mixer) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, CQelMixerBase* mixer, float time, float elapsed) override;
  HRESULT InitDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT DeleteDeviceObjects(IDirect3DDevice8* device) override;
  BYTE GetActionStatus() override;

  CVym_StackPanel_Render(const CVym_StackPanel_Render&) = delete;
  CVym_StackPanel_Render& operator=(const CVym_StackPanel_Render&) = delete;

  CStackPanelEffect* m_pEffect;
  CQel_EnumValue* m_pCamera = nullptr;    // "カメラ"
  CQel_FloatValue* m_pOpacity = nullptr;  // "不透明度"
  CQel_FloatValue* m_pSpeed = nullptr;    // "スピード"
  CQel_PlugInCommValue* m_pSource[2] = {nullptr, nullptr};  // the engine's, per pos
  CQel_EnumValue* m_pInput = nullptr;     // "入力"
};
