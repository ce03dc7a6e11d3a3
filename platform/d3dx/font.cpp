/*
 * Draws one line of text on a Direct3D 8 device by rendering it with GDI and copying it into a
 * texture. DrawTextA selects the GDI font into a memory device context and measures the line. With
 * DT_CALCRECT it only fills in the rectangle; otherwise it calls Draw, which rasterises the text
 * into a DIB, copies the coverage into the alpha channel of a white texture, and passes that
 * texture to DrawQuad at the position Place computes. Draw creates and releases its own bitmap and
 * texture on every call, so Begin, End and the device-loss hooks have nothing to do. The object
 * holds one device reference from construction until destruction.
 */
#include "d3dx/font.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "d3dx/com_object.h"

namespace {

// Field order matches kFontFVF: a pre-transformed screen position with reciprocal w, then the
// diffuse colour, then one pair of texture coordinates.
struct FontVertex {
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v;
};
constexpr DWORD kFontFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

class Font final : public d3dx::ComObject<ID3DXFont> {
 public:
  // Takes a device reference that the destructor releases; the HFONT is neither referenced nor
  // deleted, so the caller must keep it alive.
  Font(IDirect3DDevice8* device, HFONT font) : device_(device), font_(font) { device_->AddRef(); }

  HRESULT GetDevice(IDirect3DDevice8** device) override {
    // On success the caller receives an added reference and must release it.
    if (!device) return E_POINTER;
    device_->AddRef();
    *device = device_;
    return S_OK;
  }
  HRESULT Begin() override { return S_OK; }
  HRESULT End() override { return S_OK; }
  HRESULT OnLostDevice() override { return S_OK; }
  HRESULT OnResetDevice() override { return S_OK; }

  INT DrawTextA(LPCSTR text, INT count, LPRECT rect, DWORD format, D3DCOLOR color) override {
    if (!text || !rect) return 0;
    // A negative count takes the whole zero-terminated string; otherwise strlen caps the count, so
    // "abc" with count 10 gives "abc".
    const std::string line = count < 0 ? std::string(text) : std::string(text, std::min<size_t>(count, std::strlen(text)));
    // This memory DC is used both for measuring here and for rasterising in Draw, and is deleted
    // before return.
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return 0;
    HGDIOBJ oldFont = SelectObject(dc, font_);
    SIZE extent{0, 0};
    GetTextExtentPoint32A(dc, line.c_str(), static_cast<int>(line.size()), &extent);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    // The larger of the line extent and tmHeight is used, so an empty line still reports the
    // font's height.
    const LONG height = std::max<LONG>(extent.cy, metrics.tmHeight);
    INT result = height;
    if (format & DT_CALCRECT) {
      // Measuring only: for example, left 10, top 20 and a 50 x 16 line give right 60 and bottom
      // 36; nothing is drawn.
      rect->right = rect->left + extent.cx;
      rect->bottom = rect->top + height;
    } else if (extent.cx > 0 && height > 0) {
      // A line with zero width draws nothing but still returns the height.
      result = Draw(dc, line, extent.cx, height, *rect, format, color) ? height : 0;
    }
    // The previous font is selected back in before DeleteDC, so the caller's HFONT is no longer
    // held by the DC.
    SelectObject(dc, oldFont);
    DeleteDC(dc);
    return result;
  }

 private:
  ~Font() override { device_->Release(); }

  // Renders the line white on black with GDI, keeps its coverage as alpha, and draws it tinted.
  bool Draw(HDC dc, const std::string& line, LONG width, LONG height, const RECT& rect, DWORD format, D3DCOLOR color) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, so row 0 of bits is the top row, the same order as
    // the texture rows in the copy below.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) return false;
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    // White text on an opaque black background makes each channel of a pixel equal to its glyph
    // coverage.
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, OPAQUE);
    TextOutA(dc, 0, 0, line.c_str(), static_cast<int>(line.size()));

    bool ok = false;
    IDirect3DTexture8* texture = nullptr;
    if (SUCCEEDED(device_->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture))) {
      D3DLOCKED_RECT locked{};
      if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
        const auto* src = static_cast<const DWORD*>(bits);
        for (LONG y = 0; y < height; ++y) {
          // Texture rows are Pitch bytes apart and may be padded; DIB rows hold exactly width
          // pixels.
          auto* dst = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
          for (LONG x = 0; x < width; ++x) {
            const DWORD p = src[y * width + x];
            // Coverage is the brightest channel: pixel 0x00404040 becomes 0x40FFFFFF. Keeping RGB
            // white lets the diffuse colour alone set the hue.
            const DWORD coverage = std::max({(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF});
            dst[x] = (coverage << 24) | 0x00FFFFFF;
          }
        }
        texture->UnlockRect(0);
        ok = DrawQuad(texture, Place(rect, width, height, format), width, height, color);
      }
      texture->Release();
    }
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    return ok;
  }

  static POINT Place(const RECT& rect, LONG width, LONG height, DWORD format) {
    POINT at{rect.left, rect.top};
    // If both flags are set, DT_RIGHT overrides DT_CENTER. Example: rect 0..100 with width 40
    // centres at x 30; a line wider than the rect gets a position left of rect.left.
    if (format & DT_CENTER) at.x = rect.left + (rect.right - rect.left - width) / 2;
    if (format & DT_RIGHT) at.x = rect.right - width;
    if (format & DT_VCENTER) at.y = rect.top + (rect.bottom - rect.top - height) / 2;
    if (format & DT_BOTTOM) at.y = rect.bottom - height;
    return at;
  }

  bool DrawQuad(IDirect3DTexture8* texture, POINT at, LONG width, LONG height, D3DCOLOR color) {
    // Direct3D's pixel centres: a quad from x - 0.5 covers pixels x .. x + width - 1 exactly.
    const float l = static_cast<float>(at.x) - 0.5f, t = static_cast<float>(at.y) - 0.5f;
    const float r = l + static_cast<float>(width), b = t + static_cast<float>(height);
    // Strip order top-left, top-right, bottom-left, bottom-right makes two triangles; u and v from
    // 0 to 1 cover the whole texture.
    const FontVertex quad[4] = {{l, t, 0, 1, color, 0, 0}, {r, t, 0, 1, color, 1, 0},
                                {l, b, 0, 1, color, 0, 1}, {r, b, 0, 1, color, 1, 1}};
    device_->SetTexture(0, texture);
    // White texture colour times the diffuse colour gives the tint; texture alpha times diffuse
    // alpha scales the coverage by the colour's own alpha.
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    // Point filtering with the half-pixel offset maps each texel onto one screen pixel.
    device_->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    device_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    // These render and stage states remain set after return; only texture stage 0 is cleared.
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device_->SetRenderState(D3DRS_ZENABLE, FALSE);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetVertexShader(kFontFVF);
    const HRESULT hr = device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(FontVertex));
    device_->SetTexture(0, nullptr);
    return SUCCEEDED(hr);
  }

  IDirect3DDevice8* device_;
  HFONT font_;
};

}  // namespace

HRESULT D3DXCreateFont(IDirect3DDevice8* device, HFONT font, LPD3DXFONT* out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  // On a refusal *out stays null.
  if (!device || !font) return D3DERR_INVALIDCALL;
  *out = new Font(device, font);
  return D3D_OK;
}
