// Text drawn with GDI into a 32-bit top-down bitmap and turned into an A4R4G4B4 texture of
// white ink whose alpha is the glyph coverage: what both text-texture classes share.
#pragma once

#include "d3d8/d3d8.h"
#include "win/gdi/gdi.h"
#include "win/types.h"

namespace dx8text {

// A memory DC with a top-down 32-bit DIB selected, and optionally a font, white on black,
// left aligned; everything is released with the canvas.
class GdiCanvas {
 public:
  GdiCanvas(DWORD width, DWORD height);
  ~GdiCanvas();
  GdiCanvas(const GdiCanvas&) = delete;
  GdiCanvas& operator=(const GdiCanvas&) = delete;

  bool Ready() const { return m_dc && m_bitmap && m_bits; }
  // Selects a font made from these; false when GDI cannot make it.
  bool SelectFont(int height, int weight, bool italic, const char* face);
  HDC Dc() const { return m_dc; }
  const DWORD* Pixels() const { return static_cast<const DWORD*>(m_bits); }

 private:
  HDC m_dc = nullptr;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_oldBitmap = nullptr;
  HFONT m_font = nullptr;
  HGDIOBJ m_oldFont = nullptr;
  void* m_bits = nullptr;
  DWORD m_width = 0;
  DWORD m_height = 0;
};

// The texel of a pixel: white with the upper four bits of its blue byte as alpha; 0 where that
// alpha is 0.
constexpr WORD CoverageTexel(DWORD pixel) {
  const WORD a = static_cast<WORD>((pixel & 0xFF) >> 4);
  return a == 0 ? 0 : static_cast<WORD>((a << 12) | 0x0FFF);
}

// Level 0 of the texture (A4R4G4B4, width x height) from the canvas of the same size.
HRESULT CopyCanvasToTexture(const GdiCanvas& canvas, IDirect3DTexture8* pTexture, DWORD width, DWORD height);

// The device's widest texture, or 0 when it does not say.
DWORD MaxTextureWidth(IDirect3DDevice8* pDevice);

}  // namespace dx8text
