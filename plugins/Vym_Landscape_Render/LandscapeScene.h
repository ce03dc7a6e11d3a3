// What both landscape scenes share: the values the layer hands over every frame, per pos a
// running time and a decaying sound level, and the drawing of a full-screen grid through the
// scene's own vertex shader.
#pragma once

#include "d3d8/d3d8.h"

class DX8DynamicIB;
class DX8DynamicVB;

class CLandscapeScene {
 public:
  CLandscapeScene();
  virtual ~CLandscapeScene();
  virtual void Reset(int pos);
  virtual HRESULT FrameMove(int pos, IDirect3DDevice8* device, float time, float elapsed);
  virtual HRESULT Render(int pos, IDirect3DDevice8* device, float time, float elapsed);
  virtual HRESULT RestoreDeviceObjects(IDirect3DDevice8* device);
  virtual HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device);

  CLandscapeScene(const CLandscapeScene&) = delete;
  CLandscapeScene& operator=(const CLandscapeScene&) = delete;

  DX8DynamicVB* m_pDynamicVB = nullptr;  // the engine's, for 32-byte vertices
  DX8DynamicIB* m_pDynamicIB = nullptr;
  DWORD m_dwVertexOffset = 0;  // bytes into the vertex buffer of the current grid
  DWORD m_dwStartIndex = 0;
  DWORD m_dwVertexCount = 0;
  float m_fHeight[2] = {0.5f, 0.5f};    // "高さ"
  float m_fDistance[2] = {0.5f, 0.5f};  // "距離"
  float m_fPan1[2] = {0.0f, 0.0f};      // "カメラパン1"
  float m_fPan2[2] = {0.2f, 0.2f};      // "カメラパン2"
  DWORD m_dwHorizonVS = 0;
  DWORD m_dwDomeVS = 0;
  IDirect3DTexture8* m_pTexture[2] = {nullptr, nullptr};  // the texture manager's, not counted
  float m_fBrightness[2] = {0.5f, 0.5f};
  float m_fScene[2] = {0.0f, 0.0f};  // the horizon's plane height, the dome's turn angle
  float m_fSoundLevel = 0.0f;
  float m_fTime[2] = {0.0f, 0.0f};
  float m_fLevel[2] = {0.0f, 0.0f};

 protected:
  // Fills the dynamic buffers with the grid and points stream 0 and the indices at it; false
  // when the buffers are missing or full.
  // Also sets the colour c25 from the brightness of pos.
  bool FillGrid(int pos, IDirect3DDevice8* device, DWORD& indexCount);
  // The overfilling scale, the texture and shader of pos, then one draw of the whole grid.
  void DrawGrid(int pos, IDirect3DDevice8* device, DWORD shader, DWORD indexCount);
  // c60 = (cos a, d sin a, c60z, c60w) and c61 = (-sin a, d cos a, time, 0): the camera turned
  // by a = sin(time) x "カメラパン1" at the distance d = "距離" of pos.
  void SetRayConstants(IDirect3DDevice8* device, int pos, float time, float c60z, float c60w);
};
