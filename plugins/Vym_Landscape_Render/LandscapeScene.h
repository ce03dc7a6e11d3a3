// What both landscape scenes share on top of the effect base (clock, sound follower, dynamic
// buffers, texture and shader slots): the values the layer hands over every frame, and the
// drawing of a full-screen grid through the scene's own vertex shader.
#pragma once

#include "LayerEffect.h"

class CLandscapeScene : public CLayerEffect {
 public:
  static constexpr int kHorizonShader = 0;  // slots of m_dwShader
  static constexpr int kDomeShader = 1;

  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device) override;

  float m_fHeight[2] = {0.5f, 0.5f};    // "高さ"
  float m_fDistance[2] = {0.5f, 0.5f};  // "距離"
  float m_fPan1[2] = {0.0f, 0.0f};      // "カメラパン1"
  float m_fPan2[2] = {0.2f, 0.2f};      // "カメラパン2"
  float m_fBrightness[2] = {0.5f, 0.5f};
  float m_fScene[2] = {0.0f, 0.0f};  // the horizon's plane height, the dome's turn angle
  DWORD m_dwVertexCount = 0;         // of the current grid; m_dwVBOffset and m_dwIBOffset place it

 protected:
  // Fills the dynamic buffers with the grid, points stream 0 and the indices at it and sets the
  // colour c25 from the brightness of pos; false when the buffers are missing or full.
  bool FillGrid(int pos, IDirect3DDevice8* device, DWORD& indexCount);
  // c60 = (cos a, d sin a, c60z, c60w) and c61 = (-sin a, d cos a, time, 0): the camera turned
  // by a = sin(time) x "カメラパン1" at the distance d = "距離" of pos.
  void SetRayConstants(IDirect3DDevice8* device, int pos, float time, float c60z, float c60w);
  // The overfilling scale, the texture of pos and the shader, then one draw of the whole grid.
  void DrawGrid(int pos, IDirect3DDevice8* device, DWORD shader, DWORD indexCount);
};
