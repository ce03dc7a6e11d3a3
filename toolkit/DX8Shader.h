// Creating and deleting shaders, and the system-wide layout of the vertex-shader constant
// registers that every vertex shader of the system reads its transforms from.
#pragma once

#include "d3d8/d3d8.h"
#include "d3dx/d3dx8math.h"
#include "win/types.h"

// Constant registers (a matrix takes four, one per row of the stored matrix).
constexpr DWORD SHADER_CV_ZERO = 0;               // (0, 0, 0, 0)
constexpr DWORD SHADER_CV_ONE = 1;                // (1, 1, 1, 1)
constexpr DWORD SHADER_CV_HALF = 2;               // (0.5, 0.5, 0.5, 0.5)
constexpr DWORD SHADER_CV_WORLDVIEWPROJ = 3;      // transpose(W x V x P), c3-c6
constexpr DWORD SHADER_CV_WORLD_TRANSPOSED = 7;   // transpose(W), c7-c10
constexpr DWORD SHADER_CV_WORLD = 11;             // W as stored, c11-c14
constexpr DWORD SHADER_CV_LIGHT_DIRECTION = 15;   // unit direction in x, y, z
constexpr DWORD SHADER_CV_EYE_LOCAL = 21;         // eye in object space, w = 1
constexpr DWORD SHADER_CV_COLOR = 25;             // colour of the current draw
constexpr DWORD SHADER_CV_VIEWPROJ = 30;          // V x P as stored, c30-c33
constexpr DWORD SHADER_CV_CONSTANTS = 64;         // (0.25, 0.5, 1, -1)

class CDX8Shader {
 public:
  virtual ~CDX8Shader() {}

  // kind 0 creates a vertex shader, 1 a pixel shader. The file is looked for as given, then in
  // the folder named by W52SHADERLIB.
  static HRESULT LoadAndCreateShader(IDirect3DDevice8* pDevice, const char* path, const DWORD* pDeclaration,
                                     DWORD usage, int kind, DWORD* pHandle);
  // From an "RT_SHADER" resource of the running program (never of the calling library).
  static HRESULT CreateFromResource(IDirect3DDevice8* pDevice, DWORD resourceId, const DWORD* pDeclaration,
                                    DWORD usage, int kind, DWORD* pHandle);
  // Any non-zero kind deletes a pixel shader. The handle ends as 0.
  static void DeleteShader(IDirect3DDevice8* pDevice, int kind, DWORD& handle);

  // Loads c0, c1, c2 and c64.
  static HRESULT Initialization(IDirect3DDevice8* pDevice);

  // The identity into c3-c6, for drawing in screen space.
  static void SetSHADER_CV_WORLDVIEWPROJ(IDirect3DDevice8* pDevice);
  // transpose(W x V x P) into c3-c6, W into c11-c14, transpose(W) into c7-c10.
  static void SetSHADER_CV_WORLDVIEWPROJ(IDirect3DDevice8* pDevice, const D3DXMATRIXA16& world,
                                         const D3DXMATRIXA16& view, const D3DXMATRIXA16& proj);
  static void Make_WORLDVIEWPROJ(D3DXMATRIXA16& out, const D3DXMATRIXA16& world, const D3DXMATRIXA16& view,
                                 const D3DXMATRIXA16& proj);
  static void SetSHADER_CV_VIEWPROJ(IDirect3DDevice8* pDevice, const D3DXMATRIXA16& view,
                                    const D3DXMATRIXA16& proj);
  // With M = world x view: the camera position in object space.
  static void SetSHADER_CV_EYE_LOCAL(IDirect3DDevice8* pDevice, const D3DXMATRIXA16& mat);
  // The direction towards the light in object space, for a direction pointing from the light.
  static void SetSHADER_CV_LIGHT_DIRECTION(IDirect3DDevice8* pDevice, const D3DXMATRIXA16& mat,
                                           const D3DXVECTOR3& direction);
  static void SetSHADER_CV_LIGHT_DIRECTION(IDirect3DDevice8* pDevice, const D3DXVECTOR3& direction);
};
