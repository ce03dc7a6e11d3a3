// The movie particle layer: the live picture (the newest capture frame or the final output) cut
// into tiles that fly while the mouse button is held in the output window.
#pragma once

#include "QelRenderBase.h"

class CQel_EnumValue;
class CQel_FloatValue;
class CQel_PlugInCommValue;
class CTileParticleEffect;

class CVym_MovieParticle_Render : public CQelRenderBase {
 public:
  CVym_MovieParticle_Render();
  ~CVym_MovieParticle_Render() override;
  void SetProperty(CQelMixerBase* mixer) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, CQelMixerBase* mixer, float time, float elapsed) override;
  HRESULT InitDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT DeleteDeviceObjects(IDirect3DDevice8* device) override;
  void OnShow(int pos) override;
  // Mouse-driven: the tiles fly while a button is held.
  BYTE GetActionStatus() override;

  CVym_MovieParticle_Render(const CVym_MovieParticle_Render&) = delete;
  CVym_MovieParticle_Render& operator=(const CVym_MovieParticle_Render&) = delete;

  CTileParticleEffect* m_pEffect;
  CQel_EnumValue* m_pType = nullptr;           // "タイプ"
  CQel_EnumValue* m_pMouse = nullptr;          // "マウス"
  CQel_EnumValue* m_pInput = nullptr;          // "入力"
  CQel_FloatValue* m_pSpeed = nullptr;         // "速度"
  CQel_FloatValue* m_pStopPosition = nullptr;  // "停止位置"
  CQel_EnumValue* m_pStop = nullptr;           // "停止"
  CQel_PlugInCommValue* m_pPicture[2] = {nullptr, nullptr};  // the engine's value supplying the picture

 private:
  // Picks the picture source of pos by "入力" and hands the tiles its extents.
  void SelectPicture(int pos);
};
