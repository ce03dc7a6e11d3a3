// The sweep of light: one faint copy of the picture drawn 36 times through a transform applied
// again before each copy, inside a shot that fades in and out over one bar divided by the speed.
#pragma once

#include "LightEffectBase.h"
#include "d3dx/matrix_stack.h"

class CLightStripCamera;
class DX8DynamicVB;
class DX8DynamicIB;

class CTextureLightEffect : public CLightEffectBase {
 public:
  static constexpr int kCopies = 36;

  CTextureLightEffect();
  ~CTextureLightEffect() override;
  void Reset(int pos) override;
  // E_FAIL while no shot runs on pos.
  HRESULT FrameMove(int pos, IDirect3DDevice8* device, float time, float elapsed) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, float time, float elapsed) override;
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device) override;

  // A new shot on pos with the motion of type for both pos.
  void StartShot(int pos, int type);
  void DrawStrip(IDirect3DDevice8* device, ID3DXMatrixStack* stack, float angle);

  DX8DynamicVB* m_pDynamicVB = nullptr;
  DX8DynamicIB* m_pDynamicIB = nullptr;
  DWORD m_dwBaseVertex = 0;
  DWORD m_dwStartIndex = 0;
  DWORD m_dwPosNormTextVS = 0;
  DWORD m_dwPosNormTextNoNLVS = 0;
  DWORD m_dwDepthTintVS = 0;
  float m_fBrightness[2] = {0.5f, 0.5f};
  float m_fPhase[2] = {-1.0f, -1.0f};  // seconds into the shot; negative: none
  float m_fSpeed[2] = {0.25f, 0.25f};
  bool m_bLoop[2] = {false, false};
  float m_fUExtent[2] = {1.0f, 1.0f};
  float m_fVExtent[2] = {1.0f, 1.0f};
  ID3DXMatrixStack* m_pMatrixStack = nullptr;
  CLightStripCamera* m_pCamera = nullptr;
};
