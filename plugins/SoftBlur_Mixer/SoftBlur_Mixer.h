// The blur mixer: mixes its children into its own texture as every mixer does, post-processes
// that picture (glow, turning blur, after-image trails, sound zoom, scan-line monitor) and draws
// it into its parent in one of ten layouts.
#pragma once

#include "QelMixerBase.h"

class CQel_EnumValue;
class CQel_FloatValue;

class CSoftBlur_Mixer : public CQelMixerBase {
 public:
  // The library's file name, under which its shaders and bitmaps are registered.
  static constexpr const char* kModuleName = "SoftBlur_Mixer.dll";

  // "ｴﾌｪｸﾄ" selections
  enum Effect {
    kEffectNone = 0,
    kEffectThreshold = 1,
    kEffectRotateZoom = 2,
    kEffectTrail = 3,
    kEffectRotateTrail = 4,
    kEffectSoundZoom = 5,
    kEffectScanLine = 6,
  };

  CSoftBlur_Mixer();
  ~CSoftBlur_Mixer() override;
  CSoftBlur_Mixer(const CSoftBlur_Mixer&) = delete;
  CSoftBlur_Mixer& operator=(const CSoftBlur_Mixer&) = delete;

  void SetProperty(CQelMixerBase* parent) override;
  int GetRequireRenderTextureNum() const override;
  HRESULT InitDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT DeleteDeviceObjects(IDirect3DDevice8* device) override;
  IDirect3DTexture8* GetFinalRenderTexture(int pos) const override;

  // The decaying sound follower: a higher level is taken at once, otherwise the level falls by
  // max(0, 1 - 2 x elapsed).
  static float FollowLevel(float smoothed, float level, float elapsed) {
    if (level > smoothed) return level;
    const float keep = 1.0f - 2.0f * elapsed;
    return keep > 0.0f ? smoothed * keep : 0.0f;
  }

 protected:
  HRESULT RenderChildMixerTexture(int pos, IDirect3DDevice8* device, float time, float elapsed) override;
  HRESULT OnRender(int pos, IDirect3DDevice8* device, float time, float elapsed) override;
  HRESULT OnAfterRender(int pos, IDirect3DDevice8* device, float time, float elapsed) override;

 private:
  void SetBlurParameters(IDirect3DDevice8* device, int pos);
  HRESULT ThresholdPass(int pos, IDirect3DDevice8* device);
  HRESULT BlurChain(int pos, IDirect3DDevice8* device, int source);
  HRESULT TrailPass(int pos, IDirect3DDevice8* device, float time, bool motion);
  HRESULT ScanLinePass(int pos, IDirect3DDevice8* device);
  // Render target = level 0 of the mixer's texture index of pos.
  HRESULT SetTextureTarget(IDirect3DDevice8* device, int pos, int index, IDirect3DSurface8* depth);
  void RestoreBackBuffer(IDirect3DDevice8* device, int pos);
  HRESULT CreateShader(IDirect3DDevice8* device, const char* name, DWORD resource, bool vertex, bool queryFirst,
                       DWORD& handle);

 public:
  // "Effect" group
  CQel_EnumValue* m_pDivision = nullptr;  // "分割"
  CQel_EnumValue* m_pEffect = nullptr;    // "ｴﾌｪｸﾄ"
  CQel_FloatValue* m_pRotation = nullptr; // "回転"
  CQel_FloatValue* m_pScale = nullptr;    // "拡大縮小"

  DWORD m_dwPosTexVS = 0;        // resource 147
  DWORD m_dwScanLinePS = 0;      // resource 23004
  DWORD m_dwBlurOffsetVS = 0;    // resource 148
  DWORD m_dwBlurTurnVS = 0;      // resource 150
  DWORD m_dwBlurMeanPS = 0;      // resource 149
  DWORD m_dwThresholdPS = 0;     // resource 153
  DWORD m_dwFlatBillboardVS = 0; // the engine's
  DWORD m_dwBlurVS = 0;          // the blur pair selected now
  DWORD m_dwBlurPS = 0;

  float m_fSmoothLevel[2] = {0.0f, 0.0f};
  BYTE m_byEffectChanged[2] = {0, 0};
  float m_fSoundLevel = 0.0f;
  IDirect3DTexture8* m_pScanLineTexture = nullptr;
  int m_iFinalTexture = 0;
};
