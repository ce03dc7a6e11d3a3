// The stack rot layer: one textured ribbon drawn over and over, each copy a further step of
// rotations and translations on, piling up into a turning figure tinted by the sound.
#pragma once

#include "QelRenderBase.h"
#include "d3dx/d3dx8math.h"

class CQel_EnumValue;
class CQel_FloatValue;
class CQel_PlugInCommValue;
class CStackRotFlashArt;

class CVym_StackRot_Render : public CQelRenderBase {
 public:
  static constexpr int kRepeats[2] = {32, 8};

  CVym_StackRot_Render();
  ~CVym_StackRot_Render() override;
  void SetProperty(CQelMixerBase* mixer) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, CQelMixerBase* mixer, float time, float elapsed) override;
  HRESULT InitDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT DeleteDeviceObjects(IDirect3DDevice8* device) override;

  CVym_StackRot_Render(const CVym_StackRot_Render&) = delete;
  CVym_StackRot_Render& operator=(const CVym_StackRot_Render&) = delete;

  // The camera of a figure at time seconds.
  static void FigureCamera(int type, float time, D3DXVECTOR3& eye, D3DXVECTOR3& target);
  // The tint: three spectrum bands over a floor, times twice the brightness.
  static D3DXCOLOR FigureColor(const float* spectrum, float brightness);

  CStackRotFlashArt* m_pShape[2] = {nullptr, nullptr};
  DWORD m_dwFlatBillboardVS = 0;
  CQel_EnumValue* m_pType = nullptr;           // "タイプ"
  CQel_FloatValue* m_pBrightness = nullptr;    // "明るさ"
  CQel_FloatValue* m_pSpeed = nullptr;         // "スピード"
  CQel_EnumValue* m_pBlend = nullptr;          // "合成"
  CQel_PlugInCommValue* m_pTexture = nullptr;  // "ENV_TEXTURE"
  IDirect3DTexture8* m_pCurrentTexture[2] = {nullptr, nullptr};  // not reference-counted
  D3DXMATRIXA16 m_matProjection;
  D3DXMATRIXA16 m_matView;
  D3DXMATRIXA16 m_matModel;
};
