// The dust layer: tempo-locked noise over the picture, either random pieces of a texture cut
// anew eight times a beat and flickering over the whole view, or a dark band sweeping down once
// a beat.
#pragma once

#include "QelRenderBase.h"

class CQel_EnumValue;
class CQel_FloatValue;
class CQel_PlugInCommValue;
class DX8DynamicVB;
class DX8DynamicIB;

class CVym_Dust_Render : public CQelRenderBase {
 public:
  CVym_Dust_Render();
  ~CVym_Dust_Render() override;
  void SetProperty(CQelMixerBase* mixer) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, CQelMixerBase* mixer, float time, float elapsed) override;
  HRESULT InitDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT DeleteDeviceObjects(IDirect3DDevice8* device) override;

  CVym_Dust_Render(const CVym_Dust_Render&) = delete;
  CVym_Dust_Render& operator=(const CVym_Dust_Render&) = delete;

  enum { kLeft, kTop, kRight, kBottom };

  float m_fNoiseTimer[2] = {9999.0f, 9999.0f};  // seconds since the last cut
  CQel_EnumValue* m_pType = nullptr;            // "ﾀｲﾌﾟ"
  CQel_EnumValue* m_pBlend = nullptr;           // "合成"
  CQel_FloatValue* m_pBrightness = nullptr;     // "明るさ"
  CQel_PlugInCommValue* m_pTexture = nullptr;   // "TEXTURE"
  DWORD m_dwPosNormTextNoNlVS = 0;
  DWORD m_dwBaseVertex = 0;  // of the quad, as a vertex index
  DWORD m_dwStartIndex = 0;
  IDirect3DTexture8* m_pCurrentTexture[2] = {nullptr, nullptr};  // the texture manager's
  DX8DynamicVB* m_pDynamicVB = nullptr;                          // the engine's
  DX8DynamicIB* m_pDynamicIB = nullptr;                          // the engine's
  float m_fVScale[2] = {1.0f, 1.0f};
  float m_fCut[2][4] = {{0.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}};  // u, v of the piece shown
  float m_fBeatTimer[2] = {0.0f, 0.0f};
  BYTE m_byType[2] = {1, 1};

 private:
  // The quad of the given height with the uv rectangle written into the dynamic buffers;
  // false when they gave no room.
  bool WriteQuad(float height, const float (&cut)[4]);
};
