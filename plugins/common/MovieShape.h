// The four display shapes of the movie layer, which the Flash layer shows its pictures on too:
// a flat picture, a row of three, a spinning cube and the cube whose faces fly apart. The picture
// sits in the top-left u x v corner of the shared work texture; vertices are position and uv.
#pragma once

#include "d3d8/d3d8.h"
#include "d3dx/d3dx8math.h"
#include "win/types.h"

class DX8DynamicVB;
class DX8DynamicIB;

class CMovieShape {
 public:
  enum { kDefault = 0, kRow = 1, kCube = 2, kCubeExpand = 3, kNum = 4 };
  static constexpr UINT kStride = 20;

  // 24 vertices of kind PRIMVERTEX_POSTEX and, with indices, 36 indices; faces moved out by
  // expansion along their normals.
  static void GenerateCube(void* vertices, WORD* indices, float u, float v, float expansion);
  // The geometry of shape into the dynamic buffers; false when they cannot take it.
  static bool Write(int shape, DX8DynamicVB* vb, DX8DynamicIB* ib, int frameWidth, int frameHeight, float u,
                    float v, float time, DWORD& vertexOffset, DWORD& startIndex);
  // Stream, shader, added or reverse-subtracted picture states of a draw, and their undoing.
  static void SetStates(IDirect3DDevice8* device, DX8DynamicVB* vb, DX8DynamicIB* ib, DWORD vertexOffset,
                        DWORD vertexShader, IDirect3DTexture8* texture, BYTE blend);
  static void RestoreStates(IDirect3DDevice8* device);
  // The draws of shape with its camera; the projection is the layer's.
  static void Draw(IDirect3DDevice8* device, int shape, float time, const D3DXMATRIXA16& projection,
                   DWORD startIndex);
};
