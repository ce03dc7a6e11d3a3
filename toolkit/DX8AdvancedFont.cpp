/*
 * Keeps a small cache of textures, each holding one label drawn through GDI, so that a label
 * already drawn is only selected again, not redrawn. InitDeviceObjects releases every texture,
 * fits the width to the device, makes the first texture and draws the first text. RenderTexture
 * then finds the text with Find, or takes a slot from Vacant, draws the text and copies it into
 * that slot's texture. Select stamps the slot with a rising use counter and copies its texture,
 * size and used width into the public fields. SetFont only marks slots as not drawn, so the next
 * RenderTexture draws again.
 */
#include "DX8AdvancedFont.h"

#include <algorithm>
#include <cstring>

#include "DX8GdiText.h"

namespace {

// Labels drawn in turn through one font each keep a texture of their own, up to this many, and
// within this many bytes of texels all together (one texture at least).
constexpr std::size_t kMaxHeldTexts = 16;
constexpr std::size_t kHeldBytes = 1 << 20;

}  // namespace

CDX8AdvancedFont::CDX8AdvancedFont(const char* faceName, DWORD height) { SetFont(faceName, height); }

CDX8AdvancedFont::~CDX8AdvancedFont() { DeleteDeviceObjects(); }

void CDX8AdvancedFont::SetFont(const char* faceName, DWORD height) {
  // Zeroing first and copying at most 79 bytes keeps the name terminated even when strncpy cuts
  // it.
  std::memset(m_szFace, 0, sizeof m_szFace);
  if (faceName) std::strncpy(m_szFace, faceName, sizeof m_szFace - 1);
  m_dwFontHeight = height;
  // What the textures hold was drawn in the old font.
  for (Held& held : m_held) held.drawn = false;
}

HRESULT CDX8AdvancedFont::InitDeviceObjects(IDirect3DDevice8* pDevice, DWORD textureWidth, DWORD textureHeight,
                                            const char* text) {
  // Textures from an earlier device are released first, so a second call after a device reset does
  // not keep them.
  DeleteDeviceObjects();
  m_pDevice = pDevice;
  m_dwTexWidth = textureWidth;
  m_dwTexHeight = textureHeight;
  m_fWidthScale = 1.0f;
  // A zero from MaxTextureWidth counts as no limit. Example: a 1024-wide request on a device that
  // allows 512 gives width 512 and a scale of 0.5.
  const DWORD maxWidth = dx8text::MaxTextureWidth(pDevice);
  if (maxWidth != 0 && maxWidth < textureWidth) {
    m_fWidthScale = static_cast<float>(maxWidth) / static_cast<float>(textureWidth);
    m_dwTexWidth = maxWidth;
  }
  // The first texture has to be in the cache before RenderTexture, which fails on an empty cache.
  Held first;
  const HRESULT hr = CreateLevel(&first.texture);
  if (FAILED(hr)) return hr;
  m_held.push_back(first);
  m_pTexture = first.texture;
  return RenderTexture(text);
}

HRESULT CDX8AdvancedFont::CreateLevel(IDirect3DTexture8** texture) {
  *texture = nullptr;
  const HRESULT hr =
      m_pDevice->CreateTexture(m_dwTexWidth, m_dwTexHeight, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, texture);
  // The out pointer is cleared on failure, so callers never keep a stale value.
  if (FAILED(hr)) *texture = nullptr;
  return hr;
}

CDX8AdvancedFont::Held* CDX8AdvancedFont::Find(const char* text) {
  // Only slots whose last draw finished can match, so a slot made stale by SetFont is drawn again
  // even when its text is equal.
  for (Held& held : m_held)
    if (held.drawn && held.text == text) return &held;
  return nullptr;
}

CDX8AdvancedFont::Held& CDX8AdvancedFont::Vacant() {
  // Two bytes per texel matches the A4R4G4B4 format; the floor of 1 keeps the division below from
  // dividing by zero when a side is zero.
  const std::size_t bytes = std::max<std::size_t>(std::size_t{2} * m_dwTexWidth * m_dwTexHeight, 1);
  // Example: 512 x 64 texels take 65536 bytes, so 1 MiB gives room for 16; 1024 x 1024 takes 2
  // MiB, gives 0 and is clamped to 1.
  const std::size_t room = std::clamp<std::size_t>(kHeldBytes / bytes, 1, kMaxHeldTexts);
  if (m_held.size() < room) {
    Held fresh;
    // Without a new texture the font makes do with the ones it has.
    if (SUCCEEDED(CreateLevel(&fresh.texture))) {
      m_held.push_back(fresh);
      return m_held.back();
    }
  }
  // m_held is not empty here because RenderTexture returns early on an empty cache.
  return *std::min_element(m_held.begin(), m_held.end(),
                           [](const Held& a, const Held& b) { return a.lastUse < b.lastUse; });
}

void CDX8AdvancedFont::Select(Held& held) {
  // The clock only grows, so lastUse orders slots by when they were last selected.
  held.lastUse = ++m_dwUseClock;
  m_pTexture = held.texture;
  m_TextSize = held.size;
  m_fUsedWidth = held.usedWidth;
}

HRESULT CDX8AdvancedFont::RenderTexture(const char* text) {
  if (m_held.empty()) return E_FAIL;
  if (!text) text = "";
  // Labels are drawn every frame but change seldom.
  if (Held* held = Find(text)) {
    Select(*held);
    return S_OK;
  }
  // Canvas and font are made ready before a slot is taken, so a GDI failure leaves every cached
  // text as it was.
  dx8text::GdiCanvas canvas(m_dwTexWidth, m_dwTexHeight);
  if (!canvas.Ready()) return E_FAIL;
  if (!canvas.SelectFont(static_cast<int>(m_dwFontHeight), FW_BOLD, false, m_szFace)) return E_FAIL;
  Held& held = Vacant();
  // Marked not drawn before drawing, so a failed copy cannot leave the slot matching its old text.
  held.drawn = false;
  const int length = static_cast<int>(std::strlen(text));
  SIZE size{};
  GetTextExtentPoint32A(canvas.Dc(), text, length, &size);
  // The text is drawn at x = 8, which gives a margin of 8 on each side. Example: 200-pixel text in
  // a 256-wide texture gives 216 and a used width of 216/256, about 0.84.
  held.size.cx = size.cx + 16;
  held.size.cy = size.cy;
  held.usedWidth = static_cast<float>(size.cx + 16) / static_cast<float>(m_dwTexWidth);
  // Selected before drawing, so the public fields follow this text even when the copy fails.
  Select(held);
  ExtTextOutA(canvas.Dc(), 8, 0, ETO_OPAQUE, nullptr, text, static_cast<UINT>(length), nullptr);
  const HRESULT hr = dx8text::CopyCanvasToTexture(canvas, held.texture, m_dwTexWidth, m_dwTexHeight);
  if (SUCCEEDED(hr)) {
    held.text = text;
    held.drawn = true;
  }
  return hr;
}

HRESULT CDX8AdvancedFont::DeleteDeviceObjects() {
  for (Held& held : m_held) SafeRelease(held.texture);
  m_held.clear();
  m_pTexture = nullptr;
  m_pDevice = nullptr;
  return S_OK;
}
