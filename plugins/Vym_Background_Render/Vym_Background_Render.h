// The background layer: plasma, smoke or a sky gradation filling the layer, drawn additively.
#pragma once

#include "QelRenderBase.h"

class CQel_EnumValue;
class CQel_FloatValue;
class CQel_ColorValue;
class CBackgroundEffect;
class CNoiseTexture;

class CVym_Background_Render : public CQelRenderBase {
 public:
  static constexpr int kEffectCount = 3;

  CVym_Background_Render();
  ~CVym_Background_Render() override;
  void SetProperty(CQelMixerBase* mixer) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, CQelMixerBase* mixer, float time, float elapsed) override;
  HRESULT InitDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT DeleteDeviceObjects(IDirect3DDevice8* device) override;

  CVym_Background_Render(const CVym_Background_Render&) = delete;
  CVym_Background_Render& operator=(const CVym_Background_Render&) = delete;

  CBackgroundEffect* m_pEffect[kEffectCount];  // plasma, smoke, sky, by ﾀｲﾌﾟ
  CQel_EnumValue* m_pType = nullptr;         // "ﾀｲﾌﾟ"
  CQel_FloatValue* m_pAmount = nullptr;      // "効果量"
  CQel_FloatValue* m_pBrightness = nullptr;  // "明るさ"
  CQel_FloatValue* m_pSkyParam = nullptr;    // "ｽｶｲﾊﾟﾗﾒｰﾀ"
  CQel_ColorValue* m_pColor = nullptr;       // "カラー"
  CNoiseTexture* m_pNoise[2];                // 64 x 64 for pos 0, 16 x 16 for pos 1
};
