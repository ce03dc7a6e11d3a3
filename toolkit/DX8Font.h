// A glyph-atlas font: the printable ASCII characters rendered once into one texture, then any
// string drawn as textured quads on the screen or in 3D.
#pragma once

#include "d3d8/d3d8.h"
#include "win/types.h"

#define D3DFONT_BOLD 0x0001
#define D3DFONT_ITALIC 0x0002
#define D3DFONT_CENTERED 0x0001
#define D3DFONT_TWOSIDED 0x0002
#define D3DFONT_FILTERED 0x0004

class CDX8Font {
 public:
  CDX8Font(const char* faceName, DWORD pointSize, DWORD flags = 0);
  virtual ~CDX8Font();
  CDX8Font(const CDX8Font&) = delete;
  CDX8Font& operator=(const CDX8Font&) = delete;

  HRESULT InitDeviceObjects(IDirect3DDevice8* pDevice);
  HRESULT RestoreDeviceObjects();
  HRESULT InvalidateDeviceObjects();
  HRESULT DeleteDeviceObjects();

  // Widest line and total height in pixels; E_FAIL for a null text or output.
  HRESULT GetTextExtent(const char* text, SIZE* pSize);
  // Pre-transformed quads at pixel (x, y) of the render target.
  HRESULT DrawText(float x, float y, DWORD colour, const char* text, DWORD flags = 0);
  // Pre-transformed quads at (x, y) given as fractions of the viewport, depth z, the glyphs
  // scaled by xScale and yScale.
  HRESULT DrawTextScaled(float x, float y, float z, float xScale, float yScale, DWORD colour, const char* text,
                         DWORD flags = 0);
  // Lit quads in the z = 0 plane, 0.1 units per texel, under the current transforms.
  HRESULT Render3DText(const char* text, DWORD flags = 0);

  char m_strFontName[80] = {};
  DWORD m_dwFontHeight = 0;
  DWORD m_dwFontFlags = 0;
  IDirect3DDevice8* m_pd3dDevice = nullptr;
  IDirect3DTexture8* m_pTexture = nullptr;
  IDirect3DVertexBuffer8* m_pVB = nullptr;
  DWORD m_dwTexWidth = 0;
  DWORD m_dwTexHeight = 0;
  float m_fTextScale = 1.0f;
  float m_fTexCoords[128 - 32][4] = {};
  DWORD m_dwSavedStateBlock = 0;
  DWORD m_dwDrawTextStateBlock = 0;

  static constexpr UINT kBufferBytes = 8400;

 private:
  // Writes the six vertices of one glyph quad (left, top, width, height in the caller's units,
  // the glyph's uv rectangle) and returns the bytes written.
  using QuadWriter = UINT (*)(BYTE* out, float x, float y, float w, float h, const float* uv, const void* context);
  // Lays the text out from (x, y) with glyphs scaled by (sx, sy) and draws it in batches that
  // fit the vertex buffer.
  HRESULT Draw(const char* text, DWORD flags, DWORD fvf, UINT vertexSize, float x, float y, float sx, float sy,
               QuadWriter writer, const void* context);
  void SetDrawState(IDirect3DDevice8* pDevice);
  float LineHeight() const;
};
