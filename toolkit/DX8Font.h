// A glyph-atlas font: the printable ASCII characters rendered once into one texture, then any
// string drawn as textured quads on the screen or in 3D.
#pragma once

#include "d3d8/d3d8.h"
#include "win/types.h"


class CDX8Font {
 public:
  // Style bits of the constructor.
  static constexpr DWORD kBold = 1;
  static constexpr DWORD kItalic = 2;
  // Drawing flags: centred on the position, both sides (culling off), linear filtering.
  static constexpr DWORD kCentered = 1;
  static constexpr DWORD kTwoSided = 2;
  static constexpr DWORD kFiltered = 4;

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

  char m_szFace[80] = {};
  DWORD m_dwPointSize = 0;
  DWORD m_dwStyle = 0;
  IDirect3DDevice8* m_pDevice = nullptr;
  IDirect3DTexture8* m_pTexture = nullptr;
  IDirect3DVertexBuffer8* m_pVB = nullptr;
  DWORD m_dwTexWidth = 0;
  DWORD m_dwTexHeight = 0;
  float m_fScale = 1.0f;
  float m_GlyphRect[128 - 32][4] = {};
  DWORD m_dwSavedState = 0;
  DWORD m_dwDrawState = 0;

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
