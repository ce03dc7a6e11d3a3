/*
 * Renders the printable ASCII glyphs once with GDI into a texture atlas, records each glyph's uv
 * rectangle, and draws strings as quads cut from that atlas. InitDeviceObjects builds the atlas.
 * RestoreDeviceObjects makes the vertex buffer and two state blocks. Draw lays out a string, fills
 * the buffer through a QuadWriter and submits it in batches. DrawText, DrawTextScaled and
 * Render3DText only choose the vertex format, writer, origin and scale they pass to Draw. Draw
 * returns E_FAIL until InitDeviceObjects and then RestoreDeviceObjects have run.
 */
#include "DX8Font.h"

#include <algorithm>
#include <cstring>

#include "DX8GdiText.h"
#include "win/winuser.h"

namespace {

// The six corners of a glyph quad in drawing order: (right?, top?).
constexpr int kCorner[6][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 0}, {0, 1}};

// Reaches WriteScreenQuad through Draw's context pointer and gives every vertex the same depth and
// diffuse colour.
struct ScreenContext {
  float z;
  DWORD colour;
};

// Pre-transformed: x, y, z, rhw, colour, u, v (28 bytes); pixel centres sit half a pixel in.
UINT WriteScreenQuad(BYTE* out, float x, float y, float w, float h, const float* uv, const void* context) {
  const auto* c = static_cast<const ScreenContext*>(context);
  for (const auto& k : kCorner) {
    // For example, x = 10 and w = 8 put the left edge at 9.5 and the right edge at 17.5.
    const float px = (k[0] ? x + w : x) - 0.5f, py = (k[1] ? y : y + h) - 0.5f;
    const float f[4] = {px, py, c->z, 1.0f};
    const float t[2] = {k[0] ? uv[2] : uv[0], k[1] ? uv[1] : uv[3]};
    std::memcpy(out, f, 16);
    std::memcpy(out + 16, &c->colour, 4);
    std::memcpy(out + 20, t, 8);
    out += 28;
  }
  // Six vertices of 28 bytes, 168 in all, which Draw adds to its write pointer.
  return 6 * 28;
}

// Position, normal (0, 0, -1), u, v (32 bytes); y grows upwards in the model.
UINT WriteModelQuad(BYTE* out, float x, float y, float w, float h, const float* uv, const void*) {
  for (const auto& k : kCorner) {
    // y is negated so that a later line, laid out at a larger y, sits lower in the model. Every
    // vertex gets the same normal, (0, 0, -1).
    const float f[8] = {k[0] ? x + w : x, k[1] ? -y : -(y + h), 0.0f, 0.0f, 0.0f, -1.0f,
                        k[0] ? uv[2] : uv[0], k[1] ? uv[1] : uv[3]};
    std::memcpy(out, f, 32);
    out += 32;
  }
  // Six vertices of 32 bytes, 192 in all.
  return 6 * 32;
}

}  // namespace

CDX8Font::CDX8Font(const char* faceName, DWORD pointSize, DWORD flags) : m_dwPointSize(pointSize), m_dwStyle(flags) {
  // Copying stops one byte short of the array, so the zero-filled last byte keeps the name
  // terminated even for a face name of 80 characters or more.
  if (faceName) std::strncpy(m_szFace, faceName, sizeof m_szFace - 1);
}

CDX8Font::~CDX8Font() {
  InvalidateDeviceObjects();
  DeleteDeviceObjects();
}

HRESULT CDX8Font::InitDeviceObjects(IDirect3DDevice8* pDevice) {
  // Starts clean, so a repeated call releases the old texture and blocks before it takes the new
  // device.
  DeleteDeviceObjects();
  m_pDevice = pDevice;
  // Atlas side from the point size: above 40 points gives 1024, 21 to 40 gives 512, and anything
  // smaller gives 256.
  const DWORD size = m_dwPointSize > 40 ? 1024 : m_dwPointSize > 20 ? 512 : 256;
  m_dwTexWidth = m_dwTexHeight = size;
  m_fScale = 1.0f;
  const DWORD maxWidth = dx8text::MaxTextureWidth(pDevice);
  // When the device's widest texture is smaller, the atlas shrinks to that width and m_fScale
  // keeps the ratio. A 512 atlas on a 256 device gives 0.5: glyphs are rendered at half size, and
  // Draw divides by m_fScale to bring them back to full size.
  if (maxWidth != 0 && maxWidth < size) {
    m_dwTexWidth = m_dwTexHeight = maxWidth;
    m_fScale = static_cast<float>(maxWidth) / static_cast<float>(size);
  }
  HRESULT hr = pDevice->CreateTexture(m_dwTexWidth, m_dwTexHeight, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &m_pTexture);
  if (FAILED(hr)) {
    m_pTexture = nullptr;
    return hr;
  }
  dx8text::GdiCanvas canvas(m_dwTexWidth, m_dwTexHeight);
  if (!canvas.Ready()) return E_FAIL;
  const int dpi = GetDeviceCaps(canvas.Dc(), LOGPIXELSY);
  // A negative height asks GDI for character height in pixels. For example, 12 points at 96 dpi
  // and scale 1 gives -MulDiv(12, 96, 72) = -16.
  const int height = -MulDiv(static_cast<int>(m_dwPointSize), static_cast<int>(static_cast<float>(dpi) * m_fScale), 72);
  if (!canvas.SelectFont(height, (m_dwStyle & CDX8Font::kBold) ? FW_BOLD : FW_NORMAL,
                         (m_dwStyle & CDX8Font::kItalic) != 0, m_szFace))
    return E_FAIL;

  DWORD x = 0, y = 0;
  // Packs characters 32 to 126 from left to right with a one-pixel gap. A new row starts when the
  // next glyph would pass the right edge, and the row advance uses the height of the glyph that
  // wrapped. Entry 95, for character 127, stays all zero.
  for (int c = 32; c < 127; ++c) {
    const char ch = static_cast<char>(c);
    SIZE size{};
    GetTextExtentPoint32A(canvas.Dc(), &ch, 1, &size);
    if (x + static_cast<DWORD>(size.cx) + 1 > m_dwTexWidth) {
      x = 0;
      y += static_cast<DWORD>(size.cy) + 1;
    }
    ExtTextOutA(canvas.Dc(), static_cast<int>(x), static_cast<int>(y), ETO_OPAQUE, nullptr, &ch, 1, nullptr);
    float* r = m_GlyphRect[c - 32];
    // The glyph's uv rectangle (left, top, right, bottom) as fractions of the atlas: a 10-pixel
    // glyph at x = 64 in a 256 atlas spans u from 0.25 to about 0.289.
    r[0] = static_cast<float>(x) / static_cast<float>(m_dwTexWidth);
    r[1] = static_cast<float>(y) / static_cast<float>(m_dwTexHeight);
    r[2] = static_cast<float>(x + static_cast<DWORD>(size.cx)) / static_cast<float>(m_dwTexWidth);
    r[3] = static_cast<float>(y + static_cast<DWORD>(size.cy)) / static_cast<float>(m_dwTexHeight);
    x += static_cast<DWORD>(size.cx) + 1;
  }
  // Turns the white-on-black bitmap into A4R4G4B4 texels; the canvas's GDI objects are freed when
  // it goes out of scope.
  return dx8text::CopyCanvasToTexture(canvas, m_pTexture, m_dwTexWidth, m_dwTexHeight);
}

// The font's states: blending by texture alpha times diffuse alpha, an alpha test that drops alpha
// below 8, depth and fog off, point filtering, and stage 1 disabled. Only RestoreDeviceObjects
// calls this, and only while recording both state blocks.
void CDX8Font::SetDrawState(IDirect3DDevice8* d) {
  d->SetTexture(0, m_pTexture);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  d->SetRenderState(D3DRS_ALPHAREF, 0x08);
  d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
  d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

HRESULT CDX8Font::RestoreDeviceObjects() {
  // Needs the device remembered by InitDeviceObjects.
  if (!m_pDevice) return E_FAIL;
  // Releases any earlier buffer and blocks, so a restore can repeat after a device reset.
  InvalidateDeviceObjects();
  // FVF 0: each draw sets the vertex format through SetVertexShader, so one buffer serves both the
  // 28-byte and the 32-byte layouts.
  HRESULT hr = m_pDevice->CreateVertexBuffer(kBufferBytes, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0,
                                                D3DPOOL_DEFAULT, &m_pVB);
  if (FAILED(hr)) {
    m_pVB = nullptr;
    return hr;
  }
  // The same states in both blocks: one captures the caller's, the other holds the font's.
  for (DWORD* block : {&m_dwSavedState, &m_dwDrawState}) {
    m_pDevice->BeginStateBlock();
    SetDrawState(m_pDevice);
    // A block that failed to record is zeroed so InvalidateDeviceObjects skips it.
    if (FAILED(hr = m_pDevice->EndStateBlock(block))) {
      *block = 0;
      return hr;
    }
  }
  return S_OK;
}

HRESULT CDX8Font::InvalidateDeviceObjects() {
  SafeRelease(m_pVB);
  // State blocks can only be deleted through the device that made them.
  if (m_pDevice) {
    if (m_dwSavedState) m_pDevice->DeleteStateBlock(m_dwSavedState);
    if (m_dwDrawState) m_pDevice->DeleteStateBlock(m_dwDrawState);
  }
  m_dwSavedState = m_dwDrawState = 0;
  return S_OK;
}

HRESULT CDX8Font::DeleteDeviceObjects() {
  // The texture is in the managed pool and survives device resets, so only DeleteDeviceObjects
  // releases it.
  SafeRelease(m_pTexture);
  // State blocks and the buffer belong to the device being forgotten.
  InvalidateDeviceObjects();
  m_pDevice = nullptr;
  return S_OK;
}

float CDX8Font::LineHeight() const {
  // The line height is the height of the space glyph's rectangle in atlas pixels;
  // GetTextExtentPoint32 gave that rectangle the font's line height.
  return (m_GlyphRect[0][3] - m_GlyphRect[0][1]) * static_cast<float>(m_dwTexHeight);
}

// Adds glyph widths along each line and keeps the widest line, in atlas pixels. For example, "AB"
// with glyphs 10 and 12 wide gives cx 22 and cy one line height.
HRESULT CDX8Font::GetTextExtent(const char* text, SIZE* pSize) {
  if (!text || !pSize) return E_FAIL;
  const float line = LineHeight();
  float width = 0.0f, widest = 0.0f, height = line;
  for (const char* p = text; *p; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    // A newline resets the running width, then the check below skips it as a control character.
    if (c == '\n') {
      width = 0.0f;
      height += line;
    }
    if (c < 32 || c > 127) continue;
    const float* r = m_GlyphRect[c - 32];
    width += (r[2] - r[0]) * static_cast<float>(m_dwTexWidth);
    widest = std::max(widest, width);
  }
  // Fractions are truncated toward zero.
  pSize->cx = static_cast<LONG>(widest);
  pSize->cy = static_cast<LONG>(height);
  return S_OK;
}

HRESULT CDX8Font::Draw(const char* text, DWORD flags, DWORD fvf, UINT vertexSize, float x, float y, float sx,
                       float sy, QuadWriter writer, const void* context) {
  IDirect3DDevice8* d = m_pDevice;
  if (!d || !m_pVB || !text) return E_FAIL;
  // The saved block captures the caller's current values of the font's states, so applying it at
  // the end puts them back.
  d->CaptureStateBlock(m_dwSavedState);
  d->ApplyStateBlock(m_dwDrawState);
  d->SetVertexShader(fvf);
  d->SetStreamSource(0, m_pVB, vertexSize);
  // These flag settings come after the font's block, so they apply to this call only; the saved
  // block undoes them.
  if (flags & CDX8Font::kFiltered) {
    d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  }
  if (flags & CDX8Font::kTwoSided) d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);

  // Whole glyphs per batch, for whatever vertex size: the buffer holds 50 screen glyphs.
  const UINT perBatch = kBufferBytes / (6 * vertexSize);
  const float startX = x;
  // Line advance in target units: the atlas line height brought back to full size, times the
  // vertical scale.
  const float line = LineHeight() / m_fScale * sy;
  BYTE* out = nullptr;
  UINT glyphs = 0;
  // Each batch locks the whole buffer with discard and is drawn from vertex 0.
  HRESULT hr = m_pVB->Lock(0, 0, &out, D3DLOCK_DISCARD);
  // A failed lock ends the loop; nothing further is drawn, and its HRESULT is returned.
  for (const char* p = text; SUCCEEDED(hr) && *p; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c == '\n') {
      x = startX;
      y += line;
    }
    // Characters outside 32 to 127, the newline among them, add no quad.
    if (c < 32 || c > 127) continue;
    const float* r = m_GlyphRect[c - 32];
    // Atlas texels divided by m_fScale give full size, which is then multiplied by the caller's
    // scale. For example, a 16-texel glyph at m_fScale 0.5 and sx 1 is 32 wide.
    const float w = (r[2] - r[0]) * static_cast<float>(m_dwTexWidth) / m_fScale * sx;
    const float h = (r[3] - r[1]) * static_cast<float>(m_dwTexHeight) / m_fScale * sy;
    out += writer(out, x, y, w, h, r, context);
    x += w;
    // A full batch is 50 glyphs of 28-byte vertices or 43 of 32-byte vertices (8400 / 192, rounded
    // down). It is drawn as two triangles per glyph, and then the buffer is refilled.
    if (++glyphs == perBatch) {
      m_pVB->Unlock();
      d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2 * glyphs);
      glyphs = 0;
      hr = m_pVB->Lock(0, 0, &out, D3DLOCK_DISCARD);
    }
  }
  // After a failed lock the buffer is not held, so there is nothing to unlock or draw.
  if (SUCCEEDED(hr)) {
    m_pVB->Unlock();
    if (glyphs) d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2 * glyphs);
  }
  // Restores the caller's states whether or not drawing succeeded.
  d->ApplyStateBlock(m_dwSavedState);
  return SUCCEEDED(hr) ? S_OK : hr;
}

HRESULT CDX8Font::DrawText(float x, float y, DWORD colour, const char* text, DWORD flags) {
  if (!m_pDevice) return E_FAIL;
  // Centring moves the origin back by half the measured extent.
  if (flags & CDX8Font::kCentered) {
    SIZE size{};
    GetTextExtent(text, &size);
    x -= static_cast<float>(size.cx) / 2.0f;
    y -= static_cast<float>(size.cy) / 2.0f;
  }
  // Depth 0.9 for every glyph; rhw is always 1 in WriteScreenQuad.
  const ScreenContext context{0.9f, colour};
  return Draw(text, flags, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, 28, x, y, 1.0f, 1.0f, WriteScreenQuad,
              &context);
}

HRESULT CDX8Font::DrawTextScaled(float x, float y, float z, float xScale, float yScale, DWORD colour,
                                 const char* text, DWORD flags) {
  if (!m_pDevice) return E_FAIL;
  D3DVIEWPORT8 vp{};
  m_pDevice->GetViewport(&vp);
  // Viewport fractions become pixels: x = 0.5 on an 800-wide viewport gives 400. Centring then
  // subtracts half the extent times the scale.
  float px = x * static_cast<float>(vp.Width), py = y * static_cast<float>(vp.Height);
  if (flags & CDX8Font::kCentered) {
    SIZE size{};
    GetTextExtent(text, &size);
    px -= static_cast<float>(size.cx) * xScale / 2.0f;
    py -= static_cast<float>(size.cy) * yScale / 2.0f;
  }
  const ScreenContext context{z, colour};
  return Draw(text, flags, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, 28, px, py, xScale, yScale,
              WriteScreenQuad, &context);
}

HRESULT CDX8Font::Render3DText(const char* text, DWORD flags) {
  if (!m_pDevice) return E_FAIL;
  float x = 0.0f, y = 0.0f;
  if (flags & CDX8Font::kCentered) {
    SIZE size{};
    GetTextExtent(text, &size);
    // Centring counts 0.1 units per texel of the measured extent.
    x = -0.5f * static_cast<float>(size.cx) * 0.1f;
    y = -0.5f * static_cast<float>(size.cy) * 0.1f;
  }
  // 0.1 units per texel of the atlas.
  const float unit = 0.1f * m_fScale;
  // Multiplying by m_fScale cancels Draw's division, so a 16-texel glyph is 1.6 units wide
  // whatever size the atlas has.
  return Draw(text, flags, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, 32, x, y, unit, unit, WriteModelQuad,
              nullptr);
}
