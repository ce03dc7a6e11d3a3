// The movie layer: a movie of the media set played frame by frame onto a flat picture, a row of
// three, a spinning cube or a cube whose faces fly apart, at a set speed or locked to the tempo.
#pragma once

#include "MediaSlotWatch.h"
#include "MovieShape.h"
#include "QelRenderBase.h"
#include "d3dx/d3dx8math.h"

class CQel_EnumValue;
class CQel_FloatValue;
class CQel_PlugInCommValue;
class Cw52DX8ShowGrabManager;
class DX8DynamicVB;
class DX8DynamicIB;

class CVym_Movie_Render : public CQelRenderBase {
 public:
  static constexpr UINT kStride = CMovieShape::kStride;
  // A frame that has not come after this many 1 ms sleeps is given up.
  static constexpr int kMaxWaitSleeps = 1001;

  CVym_Movie_Render();
  ~CVym_Movie_Render() override;
  void SetProperty(CQelMixerBase* mixer) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, CQelMixerBase* mixer, float time, float elapsed) override;
  HRESULT InitDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT DeleteDeviceObjects(IDirect3DDevice8* device) override;
  void OnShow(int pos) override;
  void OnHide(int pos) override;

  CVym_Movie_Render(const CVym_Movie_Render&) = delete;
  CVym_Movie_Render& operator=(const CVym_Movie_Render&) = delete;

  // Writes the shape of pos into the dynamic buffers; false when they cannot take it.
  bool SetShape(int pos, IDirect3DDevice8* device, float time);
  // 24 vertices of kind PRIMVERTEX_POSTEX and, with indices, 36 indices; faces moved out by
  // expansion along their normals.
  void GenerateCube(int pos, void* vertices, WORD* indices, float expansion);
  HRESULT DoRenderSample(int pos, float elapsed);
  HRESULT SetMediaSource(int pos, int slot);
  // The speed at which the whole movie lasts a power-of-two number of beats.
  float CalcSpeedWeight(int pos);

  Cw52DX8ShowGrabManager* m_pGrabManager[2];
  IDirect3DTexture8* m_pWorkTexture = nullptr;
  UINT m_uiWorkWidth = 0;
  UINT m_uiWorkHeight = 0;
  D3DFORMAT m_WorkFormat = D3DFMT_UNKNOWN;
  DX8DynamicVB* m_pDynamicVB = nullptr;
  DX8DynamicIB* m_pDynamicIB = nullptr;
  DWORD m_dwVertexOffset = 0;
  DWORD m_dwStartIndex = 0;
  D3DXMATRIXA16 m_matProjection;
  float m_fUSize[2] = {1.0f, 1.0f};
  float m_fVSize[2] = {1.0f, 1.0f};
  int m_iFrameWidth[2] = {0, 0};
  int m_iFrameHeight[2] = {0, 0};
  LONGLONG m_llPlayPosition[2] = {0, 0};
  int m_iShape[2] = {-1, -1};
  DWORD m_dwFlatBillboardVS = 0;
  // The slot each pos opened its movie from: a movie registered again there is opened afresh.
  MediaSlotWatch m_SlotWatch;

  CQel_EnumValue* m_pDisplay = nullptr;      // "表示"
  CQel_FloatValue* m_pBrightness = nullptr;  // "明るさ"
  CQel_FloatValue* m_pSpeed = nullptr;       // "再生速度"
  CQel_EnumValue* m_pBlend = nullptr;        // "合成"
  CQel_EnumValue* m_pTempoSync = nullptr;    // "テンポに同期"
  CQel_PlugInCommValue* m_pMovie = nullptr;  // "AVIMOVIE1"
};
