// The Flash layer: a Flash movie of the media set, painted frame by frame by the engine's Flash
// manager into a bitmap of the layer, shown as a flat picture, a row of three or a cube.
#pragma once

#include "DIBCanvas.h"
#include "MediaSlotWatch.h"
#include "QelFlashManager_Request.h"
#include "QelRenderBase.h"

class CQel_EnumValue;
class CQel_FloatValue;
class CQel_PlugInCommValue;
class DX8DynamicVB;
class DX8DynamicIB;

class CVym_Flash_Render : public CQelRenderBase {
 public:
  static constexpr int kCanvasWidth = 320;
  static constexpr int kCanvasHeight = 240;
  // Turns of 1 ms spent waiting for a request another thread's idle pass holds.
  static constexpr int kDrainWaitLimit = 2000;

  CVym_Flash_Render();
  ~CVym_Flash_Render() override;
  void SetProperty(CQelMixerBase* mixer) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, CQelMixerBase* mixer, float time, float elapsed) override;
  HRESULT InitDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT DeleteDeviceObjects(IDirect3DDevice8* device) override;
  void OnShow(int pos) override;
  void OnHide(int pos) override;

  CVym_Flash_Render(const CVym_Flash_Render&) = delete;
  CVym_Flash_Render& operator=(const CVym_Flash_Render&) = delete;

  HRESULT DoRenderSample(int pos);
  void SetShape(int pos, IDirect3DDevice8* device, float time);
  // 24 vertices of 20 bytes and, when indices is not null, 36 indices.
  void GenerateCube(int pos, void* vertices, WORD* indices, float expansion);
  // Sees every request of this layer served, so the manager holds none of them.
  void DrainRequests();
  // Frees the in-use marks of the held players and forgets them.
  void ReleasePlayers();
  // The player held for pos; null, and forgotten untouched, once its slot was registered again
  // or emptied (the manager deleted it then).
  Cw52SWFRender* HeldPlayer(int pos);

  IDirect3DTexture8* m_pWorkTexture = nullptr;
  DWORD m_dwFlatBillboardVS = 0;
  DX8DynamicVB* m_pDynamicVB = nullptr;
  DX8DynamicIB* m_pDynamicIB = nullptr;
  DWORD m_dwVertexOffset = 0;  // bytes
  DWORD m_dwStartIndex = 0;
  UINT m_uWorkWidth = 0;
  UINT m_uWorkHeight = 0;
  D3DFORMAT m_WorkFormat = D3DFMT_UNKNOWN;

  CQel_EnumValue* m_pShape = nullptr;        // "表示"
  CQel_FloatValue* m_pBrightness = nullptr;  // "明るさ"
  CQel_EnumValue* m_pBlend = nullptr;        // "合成"
  CQel_FloatValue* m_pSpeed = nullptr;       // "再生ｽﾋﾟｰﾄﾞ"
  CQel_PlugInCommValue* m_pMovie = nullptr;  // "MOVIE"

  float m_fUExtent[2] = {0.0f, 0.0f};
  float m_fVExtent[2] = {0.0f, 0.0f};
  CDIBCanvas* m_pCanvas[2] = {nullptr, nullptr};
  float m_fFrameTimer[2] = {0.0f, 0.0f};  // seconds

  CQelFlashManager_Request m_Request[2];
  // The slot each pos took its player from.
  MediaSlotWatch m_SlotWatch;
};
