/*
 * Wraps a GDI memory DC and a 32-bit top-down DIB so text drawn on it can be read back as raw
 * pixels. CopyCanvasToTexture then turns those pixels into A4R4G4B4 texels through CoverageTexel.
 */
#include "DX8GdiText.h"

namespace dx8text {

GdiCanvas::GdiCanvas(DWORD width, DWORD height) : m_width(width), m_height(height) {
  m_dc = CreateCompatibleDC(nullptr);
  // Returning early leaves Ready false, and callers check it before drawing or copying.
  if (!m_dc || width == 0 || height == 0) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = static_cast<LONG>(width);
  // A negative height makes the first row the top, so pixel rows come out in the same order as
  // texture rows.
  info.bmiHeader.biHeight = -static_cast<LONG>(height);  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &m_bits, nullptr, 0);
  if (!m_bitmap) return;
  m_oldBitmap = SelectObject(m_dc, m_bitmap);
  SetMapMode(m_dc, MM_TEXT);
  SetTextColor(m_dc, RGB(255, 255, 255));
  SetBkColor(m_dc, RGB(0, 0, 0));
  SetTextAlign(m_dc, TA_LEFT);
}

GdiCanvas::~GdiCanvas() {
  if (m_dc) {
    // Puts the DC's original objects back before deleting the font and bitmap, because GDI does
    // not delete objects still selected into a DC.
    if (m_oldFont) SelectObject(m_dc, m_oldFont);
    if (m_oldBitmap) SelectObject(m_dc, m_oldBitmap);
  }
  if (m_font) DeleteObject(m_font);
  if (m_bitmap) DeleteObject(m_bitmap);
  if (m_dc) DeleteDC(m_dc);
}

bool GdiCanvas::SelectFont(int height, int weight, bool italic, const char* face) {
  HFONT font = CreateFontA(height, 0, 0, 0, weight, italic ? TRUE : FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, face);
  if (!font) return false;
  HGDIOBJ old = SelectObject(m_dc, font);
  // Only the first selection keeps the DC's original font for the destructor; a later one deletes
  // the font it replaces, which is no longer selected.
  if (m_font) {
    DeleteObject(m_font);
  } else {
    m_oldFont = old;
  }
  m_font = font;
  return true;
}

HRESULT CopyCanvasToTexture(const GdiCanvas& canvas, IDirect3DTexture8* pTexture, DWORD width, DWORD height) {
  if (!pTexture || !canvas.Ready()) return E_FAIL;
  D3DLOCKED_RECT rect{};
  const HRESULT hr = pTexture->LockRect(0, &rect, nullptr, 0);
  if (FAILED(hr)) return hr;
  // Reads the 32-bit DIB pixels in order, with no padding between rows. This relies on the canvas
  // having exactly width × height pixels.
  const DWORD* pixel = canvas.Pixels();
  for (DWORD y = 0; y < height; ++y) {
    // Row by row at the level's pitch, which may be wider than the row.
    WORD* row = reinterpret_cast<WORD*>(static_cast<BYTE*>(rect.pBits) + static_cast<std::size_t>(y) * rect.Pitch);
    for (DWORD x = 0; x < width; ++x) row[x] = CoverageTexel(*pixel++);
  }
  // The texture is unlocked before returning; its level 0 now holds the glyph alpha.
  pTexture->UnlockRect(0);
  return S_OK;
}

DWORD MaxTextureWidth(IDirect3DDevice8* pDevice) {
  D3DCAPS8 caps{};
  // Returns 0 when the caps query fails, and callers then keep their own size.
  return SUCCEEDED(pDevice->GetDeviceCaps(&caps)) ? caps.MaxTextureWidth : 0;
}

}  // namespace dx8text
