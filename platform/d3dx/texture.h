// D3DX 8 texture functions: creation with D3DX's size and format rules, loading from picture
// files (BMP, TGA, DDS, JPEG, PNG), resources and memory, filling, mip filtering, normal maps,
// saving as BMP, and the environment-map renderer. Built over the device's public interface.
#pragma once

#include "d3d8/d3d8.h"
#include "d3dx/d3dx8math.h"
#include "win/types.h"

#ifndef D3DX_DEFAULT
#define D3DX_DEFAULT ((UINT)-1)
#endif

#ifndef D3DXERR_INVALIDDATA
#define D3DXERR_INVALIDDATA MakeHResult(0x88760B59u)
#endif

// Resource names may be small integer ids, as on Windows.
#ifndef MAKEINTRESOURCEA
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEA
#define IS_INTRESOURCE(p) ((reinterpret_cast<UINT_PTR>(p) >> 16) == 0)
#endif

#define D3DX_FILTER_NONE (1 << 0)
#define D3DX_FILTER_POINT (2 << 0)
#define D3DX_FILTER_LINEAR (3 << 0)
#define D3DX_FILTER_TRIANGLE (4 << 0)
#define D3DX_FILTER_BOX (5 << 0)
#define D3DX_FILTER_MIRROR_U (1 << 16)
#define D3DX_FILTER_MIRROR_V (2 << 16)
#define D3DX_FILTER_MIRROR_W (4 << 16)
#define D3DX_FILTER_MIRROR (7 << 16)
#define D3DX_FILTER_DITHER (8 << 16)

#define D3DX_NORMALMAP_MIRROR_U (1 << 16)
#define D3DX_NORMALMAP_MIRROR_V (2 << 16)
#define D3DX_NORMALMAP_MIRROR (3 << 16)
#define D3DX_NORMALMAP_INVERTSIGN (8 << 16)
#define D3DX_NORMALMAP_COMPUTE_OCCLUSION (16 << 16)

#define D3DX_CHANNEL_RED (1 << 0)
#define D3DX_CHANNEL_BLUE (1 << 1)
#define D3DX_CHANNEL_GREEN (1 << 2)
#define D3DX_CHANNEL_ALPHA (1 << 3)
#define D3DX_CHANNEL_LUMINANCE (1 << 4)

enum D3DXIMAGE_FILEFORMAT : DWORD {
  D3DXIFF_BMP = 0,
  D3DXIFF_JPG = 1,
  D3DXIFF_TGA = 2,
  D3DXIFF_PNG = 3,
  D3DXIFF_DDS = 4,
  D3DXIFF_PPM = 5,
  D3DXIFF_DIB = 6,
  D3DXIFF_FORCE_DWORD = 0x7fffffff
};

struct D3DXIMAGE_INFO {
  UINT Width;
  UINT Height;
  UINT Depth;
  UINT MipLevels;
  D3DFORMAT Format;
  D3DRESOURCETYPE ResourceType;
  D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

// Called once per texel with the texel centre's coordinates (0..1) and the texel size; writes
// red, green, blue and alpha (0..1) into x, y, z and w.
using LPD3DXFILL2D = void (*)(D3DXVECTOR4* pOut, const D3DXVECTOR2* pTexCoord, const D3DXVECTOR2* pTexelSize,
                              LPVOID pData);

// ---- creation and requirements -------------------------------------------------------------
HRESULT D3DXCheckTextureRequirements(IDirect3DDevice8* pDevice, UINT* pWidth, UINT* pHeight, UINT* pNumMipLevels,
                                     DWORD Usage, D3DFORMAT* pFormat, D3DPOOL Pool);
HRESULT D3DXCheckCubeTextureRequirements(IDirect3DDevice8* pDevice, UINT* pSize, UINT* pNumMipLevels, DWORD Usage,
                                         D3DFORMAT* pFormat, D3DPOOL Pool);
HRESULT D3DXCreateTexture(IDirect3DDevice8* pDevice, UINT Width, UINT Height, UINT MipLevels, DWORD Usage,
                          D3DFORMAT Format, D3DPOOL Pool, IDirect3DTexture8** ppTexture);
HRESULT D3DXCreateCubeTexture(IDirect3DDevice8* pDevice, UINT Size, UINT MipLevels, DWORD Usage, D3DFORMAT Format,
                              D3DPOOL Pool, IDirect3DCubeTexture8** ppCubeTexture);

// ---- loading ---------------------------------------------------------------------------------
HRESULT D3DXGetImageInfoFromFileA(LPCSTR pSrcFile, D3DXIMAGE_INFO* pSrcInfo);
HRESULT D3DXGetImageInfoFromFileInMemory(LPCVOID pSrcData, UINT SrcDataSize, D3DXIMAGE_INFO* pSrcInfo);

HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice8* pDevice, LPCSTR pSrcFile, IDirect3DTexture8** ppTexture);
HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice8* pDevice, LPCSTR pSrcFile, UINT Width, UINT Height,
                                     UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD Filter,
                                     DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                     PALETTEENTRY* pPalette, IDirect3DTexture8** ppTexture);
HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice8* pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                          IDirect3DTexture8** ppTexture);
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                            UINT Width, UINT Height, UINT MipLevels, DWORD Usage, D3DFORMAT Format,
                                            D3DPOOL Pool, DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
                                            D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                            IDirect3DTexture8** ppTexture);
// Looks for a bitmap ("RT_BITMAP", a whole BMP file or a packed DIB) and then raw data
// ("RT_RCDATA") registered under the module's file name; null is the program.
HRESULT D3DXCreateTextureFromResourceA(IDirect3DDevice8* pDevice, HMODULE hSrcModule, LPCSTR pSrcResource,
                                       IDirect3DTexture8** ppTexture);
HRESULT D3DXCreateTextureFromResourceExA(IDirect3DDevice8* pDevice, HMODULE hSrcModule, LPCSTR pSrcResource,
                                         UINT Width, UINT Height, UINT MipLevels, DWORD Usage, D3DFORMAT Format,
                                         D3DPOOL Pool, DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
                                         D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                         IDirect3DTexture8** ppTexture);

HRESULT D3DXCreateCubeTextureFromFileA(IDirect3DDevice8* pDevice, LPCSTR pSrcFile,
                                       IDirect3DCubeTexture8** ppCubeTexture);
HRESULT D3DXCreateCubeTextureFromFileExA(IDirect3DDevice8* pDevice, LPCSTR pSrcFile, UINT Size, UINT MipLevels,
                                         DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD Filter,
                                         DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                         PALETTEENTRY* pPalette, IDirect3DCubeTexture8** ppCubeTexture);
HRESULT D3DXCreateCubeTextureFromFileInMemoryEx(IDirect3DDevice8* pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                                UINT Size, UINT MipLevels, DWORD Usage, D3DFORMAT Format,
                                                D3DPOOL Pool, DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
                                                D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                                IDirect3DCubeTexture8** ppCubeTexture);

// ---- filling, filtering, normal maps, saving -----------------------------------------------
HRESULT D3DXFillTexture(IDirect3DTexture8* pTexture, LPD3DXFILL2D pFunction, LPVOID pData);
// Rebuilds every level below SrcLevel (D3DX_DEFAULT: 0) from it; textures and cube textures.
HRESULT D3DXFilterTexture(IDirect3DBaseTexture8* pBaseTexture, const PALETTEENTRY* pPalette, UINT SrcLevel,
                          DWORD Filter);
#define D3DXFilterCubeTexture D3DXFilterTexture
HRESULT D3DXComputeNormalMap(IDirect3DTexture8* pTexture, IDirect3DTexture8* pSrcTexture,
                             const PALETTEENTRY* pSrcPalette, DWORD Flags, DWORD Channel, FLOAT Amplitude);
// Level 0 (the +X face of a cube) as a BMP file; D3DXIFF_BMP and D3DXIFF_DIB only.
HRESULT D3DXSaveTextureToFileA(LPCSTR pDestFile, D3DXIMAGE_FILEFORMAT DestFormat, IDirect3DBaseTexture8* pSrcTexture,
                               const PALETTEENTRY* pSrcPalette);

// ---- environment maps ------------------------------------------------------------------------
struct D3DXRTE_DESC {
  UINT Size;
  D3DFORMAT Format;
  BOOL DepthStencil;
  D3DFORMAT DepthStencilFormat;
};

// Renders the six faces of a cube map, either into a cube texture or, through a cube of its
// own, into a sphere map (projected when End is called).
struct ID3DXRenderToEnvMap : IUnknown {
  virtual HRESULT GetDevice(IDirect3DDevice8** ppDevice) = 0;
  virtual HRESULT GetDesc(D3DXRTE_DESC* pDesc) = 0;
  virtual HRESULT BeginCube(IDirect3DCubeTexture8* pCubeTex) = 0;
  virtual HRESULT BeginSphere(IDirect3DTexture8* pTex) = 0;
  virtual HRESULT BeginHemisphere(IDirect3DTexture8* pTexZPos, IDirect3DTexture8* pTexZNeg) = 0;
  virtual HRESULT BeginParabolic(IDirect3DTexture8* pTexZPos, IDirect3DTexture8* pTexZNeg) = 0;
  virtual HRESULT Face(D3DCUBEMAP_FACES Face) = 0;
  virtual HRESULT End() = 0;
  virtual HRESULT OnLostDevice() = 0;
  virtual HRESULT OnResetDevice() = 0;
};
using LPD3DXRenderToEnvMap = ID3DXRenderToEnvMap*;
using LPD3DXRENDERTOENVMAP = ID3DXRenderToEnvMap*;

HRESULT D3DXCreateRenderToEnvMap(IDirect3DDevice8* pDevice, UINT Size, D3DFORMAT Format, BOOL DepthStencil,
                                 D3DFORMAT DepthStencilFormat, ID3DXRenderToEnvMap** ppRenderToEnvMap);

// The names without A, as the system's code also uses them.
inline HRESULT D3DXCreateTextureFromFile(IDirect3DDevice8* d, LPCSTR f, IDirect3DTexture8** t) {
  return D3DXCreateTextureFromFileA(d, f, t);
}
inline HRESULT D3DXCreateCubeTextureFromFile(IDirect3DDevice8* d, LPCSTR f, IDirect3DCubeTexture8** t) {
  return D3DXCreateCubeTextureFromFileA(d, f, t);
}
inline HRESULT D3DXSaveTextureToFile(LPCSTR f, D3DXIMAGE_FILEFORMAT k, IDirect3DBaseTexture8* t, const PALETTEENTRY* p) {
  return D3DXSaveTextureToFileA(f, k, t, p);
}
inline HRESULT D3DXGetImageInfoFromFile(LPCSTR f, D3DXIMAGE_INFO* i) { return D3DXGetImageInfoFromFileA(f, i); }
