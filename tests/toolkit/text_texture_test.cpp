// Text rendered into textures through the GDI text subset: size, format and ink of a string's
// texture, the measured extent, and the glyph-atlas font laid out and drawn on the device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "DX8AdvancedFont.h"
#include "DX8Font.h"
#include "DX8GdiText.h"
#include "toolkit2_device.h"

namespace {

struct Ink {
  int texels = 0;        // texels with any alpha
  int malformed = 0;     // texels that are not white with a 4-bit alpha
  LONG left = 1 << 30;   // first and last inked columns
  LONG right = -1;
};

Ink ReadInk(IDirect3DTexture8* texture) {
  Ink ink;
  D3DSURFACE_DESC desc{};
  texture->GetLevelDesc(0, &desc);
  D3DLOCKED_RECT rect{};
  if (FAILED(texture->LockRect(0, &rect, nullptr, D3DLOCK_READONLY))) return ink;
  for (UINT y = 0; y < desc.Height; ++y)
    for (UINT x = 0; x < desc.Width; ++x) {
      WORD t;
      std::memcpy(&t, static_cast<const BYTE*>(rect.pBits) + y * rect.Pitch + 2 * x, 2);
      if (t == 0) continue;
      ++ink.texels;
      if ((t & 0x0FFF) != 0x0FFF) ++ink.malformed;
      ink.left = std::min<LONG>(ink.left, x);
      ink.right = std::max<LONG>(ink.right, x);
    }
  texture->UnlockRect(0);
  return ink;
}

// The width GDI gives the text in the font the class asks for.
SIZE Measure(const char* face, int height, const char* text) {
  dx8text::GdiCanvas canvas(16, 16);
  EXPECT_TRUE(canvas.SelectFont(height, FW_BOLD, false, face));
  SIZE size{};
  GetTextExtentPoint32A(canvas.Dc(), text, static_cast<int>(std::strlen(text)), &size);
  return size;
}

TEST(TextTexel, CoverageBecomesWhiteWithFourBitAlpha) {
  const struct {
    DWORD pixel;
    WORD texel;
  } cases[] = {{0x0F, 0x0000}, {0xF0, 0xFFFF}, {0x80, 0x8FFF}, {0x00FFFF00, 0x0000}, {0x10, 0x1FFF}};
  for (const auto& c : cases) EXPECT_EQ(dx8text::CoverageTexel(c.pixel), c.texel) << std::hex << c.pixel;
}

class TextTextures : public toolkit2::HeadlessDevice {};

TEST_F(TextTextures, AdvancedFontTextureHasItsSizeFormatAndInk) {
  CDX8AdvancedFont font("Arial", 16);
  EXPECT_EQ(font.GetFontHeight(), 16u);
  const char* text = "Velmora 輝度";
  ASSERT_EQ(font.InitDeviceObjects(device, 256, 32, text), S_OK);
  ASSERT_NE(font.GetTexture(), nullptr);
  EXPECT_EQ(font.GetTexture()->GetLevelCount(), 1u);
  D3DSURFACE_DESC desc{};
  ASSERT_EQ(font.GetTexture()->GetLevelDesc(0, &desc), D3D_OK);
  EXPECT_EQ(desc.Width, 256u);
  EXPECT_EQ(desc.Height, 32u);
  EXPECT_EQ(desc.Format, D3DFMT_A4R4G4B4);
  EXPECT_EQ(font.m_fWidthScale, 1.0f);

  const SIZE size = Measure("Arial", 16, text);
  ASSERT_GT(size.cx, 40);
  EXPECT_EQ(font.m_TextSize.cx, size.cx + 16);
  EXPECT_EQ(font.m_TextSize.cy, size.cy);
  EXPECT_FLOAT_EQ(font.m_fUsedWidth, (size.cx + 16) / 256.0f);

  const Ink ink = ReadInk(font.GetTexture());
  EXPECT_GT(ink.texels, 50);
  EXPECT_EQ(ink.malformed, 0);
  EXPECT_GE(ink.left, 6);                      // drawn from x = 8
  EXPECT_LE(ink.right, font.m_TextSize.cx);    // within the measured extent

  // A shorter text replaces the longer one entirely.
  ASSERT_EQ(font.RenderTexture("ab"), S_OK);
  const Ink shorter = ReadInk(font.GetTexture());
  EXPECT_GT(shorter.texels, 0);
  EXPECT_LT(shorter.right, ink.right);
  ASSERT_EQ(font.RenderTexture(""), S_OK);
  EXPECT_EQ(font.m_TextSize.cx, 16);
  EXPECT_EQ(ReadInk(font.GetTexture()).texels, 0);
  EXPECT_EQ(font.RenderTexture(nullptr), S_OK);

  EXPECT_EQ(font.DeleteDeviceObjects(), S_OK);
  EXPECT_EQ(font.GetTexture(), nullptr);
  EXPECT_EQ(font.RenderTexture("gone"), E_FAIL);
}

// Every texel of level 0, row by row.
std::vector<WORD> Texels(IDirect3DTexture8* texture) {
  std::vector<WORD> texels;
  D3DSURFACE_DESC desc{};
  D3DLOCKED_RECT rect{};
  if (!texture || FAILED(texture->GetLevelDesc(0, &desc)) || FAILED(texture->LockRect(0, &rect, nullptr, D3DLOCK_READONLY)))
    return texels;
  texels.resize(static_cast<std::size_t>(desc.Width) * desc.Height);
  for (UINT y = 0; y < desc.Height; ++y)
    std::memcpy(&texels[y * desc.Width], static_cast<const BYTE*>(rect.pBits) + y * rect.Pitch, 2 * desc.Width);
  texture->UnlockRect(0);
  return texels;
}

// What a label's texture must hold: the text drawn by a font that never held another.
struct Drawn {
  std::vector<WORD> texels;
  SIZE size{};
  float usedWidth = 0.0f;
};

Drawn Reference(IDirect3DDevice8* device, const char* text) {
  CDX8AdvancedFont fresh("Arial", 16);
  EXPECT_EQ(fresh.InitDeviceObjects(device, 256, 16, text), S_OK);
  return {Texels(fresh.GetTexture()), fresh.m_TextSize, fresh.m_fUsedWidth};
}

// The selected text's texture, extent and used width are those of the text asked for.
testing::AssertionResult Shows(const CDX8AdvancedFont& font, const Drawn& want) {
  if (font.m_TextSize.cx != want.size.cx || font.m_TextSize.cy != want.size.cy || font.m_fUsedWidth != want.usedWidth)
    return testing::AssertionFailure() << "extent " << font.m_TextSize.cx << " x " << font.m_TextSize.cy
                                       << ", want " << want.size.cx << " x " << want.size.cy;
  if (Texels(font.GetTexture()) != want.texels) return testing::AssertionFailure() << "the texture holds another picture";
  return testing::AssertionSuccess();
}

TEST_F(TextTextures, AdvancedFontKeepsLabelsDrawnInTurnInTheirOwnTextures) {
  const char* texts[] = {"STATION 01  120 km/h", "KITA", "STATION 01  120 km/h!", ""};
  std::vector<Drawn> want;
  for (const char* text : texts) want.push_back(Reference(device, text));
  ASSERT_GT(want[0].size.cx, want[1].size.cx);

  CDX8AdvancedFont font("Arial", 16);
  ASSERT_EQ(font.InitDeviceObjects(device, 256, 16, ""), S_OK);
  std::vector<IDirect3DTexture8*> textures;
  for (int round = 0; round < 3; ++round)
    for (std::size_t i = 0; i < std::size(texts); ++i) {
      ASSERT_EQ(font.RenderTexture(texts[i]), S_OK);
      EXPECT_TRUE(Shows(font, want[i])) << "'" << texts[i] << "' in round " << round;
      if (round == 0) {
        textures.push_back(font.GetTexture());
      } else {
        EXPECT_EQ(font.GetTexture(), textures[i]) << "'" << texts[i] << "' is drawn again";
      }
    }
  // Four texts, four textures.
  std::sort(textures.begin(), textures.end());
  EXPECT_EQ(std::unique(textures.begin(), textures.end()), textures.end());

  // Another face or height draws the held texts anew.
  font.SetFont("Arial", 12);
  ASSERT_EQ(font.RenderTexture(texts[0]), S_OK);
  EXPECT_LT(font.m_TextSize.cx, want[0].size.cx);
}

TEST_F(TextTextures, AdvancedFontRedrawsAnEvictedLabelAndStaysWithinAFewTextures) {
  const UINT objectsBefore = D3D8LiveGLObjectCount(device);
  {
    CDX8AdvancedFont font("Arial", 16);
    ASSERT_EQ(font.InitDeviceObjects(device, 256, 16, ""), S_OK);
    std::vector<IDirect3DTexture8*> seen;
    char text[32];
    for (int i = 0; i < 60; ++i) {
      std::snprintf(text, sizeof text, "SPEED %d", i);
      ASSERT_EQ(font.RenderTexture(text), S_OK);
      seen.push_back(font.GetTexture());
    }
    std::sort(seen.begin(), seen.end());
    const auto distinct = std::unique(seen.begin(), seen.end()) - seen.begin();
    EXPECT_GT(distinct, 1);
    EXPECT_LE(distinct, 16);  // a changing text does not pile up textures
    // The first texts were pushed out by the later ones: asked for again, they are drawn right.
    const Drawn first = Reference(device, "SPEED 0");
    ASSERT_EQ(font.RenderTexture("SPEED 0"), S_OK);
    EXPECT_TRUE(Shows(font, first));
    // The most recent ones are still held, pictures intact.
    IDirect3DTexture8* zero = font.GetTexture();
    ASSERT_EQ(font.RenderTexture("SPEED 59"), S_OK);
    EXPECT_NE(font.GetTexture(), zero);
    EXPECT_TRUE(Shows(font, Reference(device, "SPEED 59")));
    EXPECT_EQ(font.DeleteDeviceObjects(), S_OK);
    EXPECT_EQ(font.GetTexture(), nullptr);
    EXPECT_EQ(font.RenderTexture("SPEED 0"), E_FAIL);
  }
  EXPECT_EQ(D3D8LiveGLObjectCount(device), objectsBefore);  // every texture went
}

TEST_F(TextTextures, AdvancedFontLabelsOutliveALostDevice) {
  const Drawn north = Reference(device, "NORTH"), south = Reference(device, "SOUTH"),
              east = Reference(device, "EAST");
  CDX8AdvancedFont font("Arial", 16);
  ASSERT_EQ(font.InitDeviceObjects(device, 256, 16, "NORTH"), S_OK);
  ASSERT_EQ(font.RenderTexture("SOUTH"), S_OK);

  ASSERT_EQ(D3D8SimulateDeviceLost(device), S_OK);
  // Labels go on being asked for while the device is lost.
  ASSERT_EQ(font.RenderTexture("NORTH"), S_OK);
  EXPECT_TRUE(Shows(font, north));
  ASSERT_EQ(font.RenderTexture("EAST"), S_OK);
  ASSERT_EQ(D3D8SimulateFocusRegained(device), S_OK);
  ASSERT_EQ(device->Reset(&pp), D3D_OK);  // the font's textures do not hold the reset up

  for (const auto& [text, want] : {std::pair{"SOUTH", &south}, {"EAST", &east}, {"NORTH", &north}}) {
    ASSERT_EQ(font.RenderTexture(text), S_OK);
    EXPECT_TRUE(Shows(font, *want)) << text;
  }
  // The label drawn after the reset puts its ink on the screen.
  struct V {
    float x, y, z, rhw;
    DWORD colour;
    float u, v;
  } const quad[4] = {{0, 0, 0, 1, 0xFFFFFFFF, 0, 0}, {64, 0, 0, 1, 0xFFFFFFFF, 0.25f, 0},
                     {0, 16, 0, 1, 0xFFFFFFFF, 0, 1}, {64, 16, 0, 1, 0xFFFFFFFF, 0.25f, 1}};
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetTexture(0, font.GetTexture());
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V)), D3D_OK);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  device->SetTexture(0, nullptr);
  int lit = 0;
  for (DWORD p : ReadBackBuffer()) lit += (p & 0xFF) > 0x80;
  EXPECT_GT(lit, 10);
}

TEST_F(TextTextures, AdvancedFontKeepsWithinTheDevicesWidestTexture) {
  D3DCAPS8 caps{};
  ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
  CDX8AdvancedFont font("MS UI Gothic", 12);
  ASSERT_EQ(font.InitDeviceObjects(device, caps.MaxTextureWidth * 2, 8, "wide"), S_OK);
  D3DSURFACE_DESC desc{};
  ASSERT_EQ(font.GetTexture()->GetLevelDesc(0, &desc), D3D_OK);
  EXPECT_EQ(desc.Width, caps.MaxTextureWidth);
  EXPECT_FLOAT_EQ(font.m_fWidthScale, 0.5f);
  // A face name longer than the member is cut, not overrun.
  const std::string longName(200, 'x');
  font.SetFont(longName.c_str(), 12);
  EXPECT_EQ(std::strlen(font.m_szFace), 79u);
}

TEST_F(TextTextures, GlyphAtlasSizesExtentsAndDrawing) {
  const struct {
    DWORD points, side;
  } sizes[] = {{20, 256}, {21, 512}, {40, 512}, {41, 1024}};
  for (const auto& s : sizes) {
    CDX8Font font("Arial", s.points);
    ASSERT_EQ(font.InitDeviceObjects(device), S_OK);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(font.m_pTexture->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, s.side) << s.points;
    EXPECT_EQ(desc.Format, D3DFMT_A4R4G4B4);
  }

  CDX8Font font("Arial", 12, CDX8Font::kBold);
  ASSERT_EQ(font.InitDeviceObjects(device), S_OK);
  SIZE a{}, w{}, both{};
  ASSERT_EQ(font.GetTextExtent("A", &a), S_OK);
  ASSERT_EQ(font.GetTextExtent("W", &w), S_OK);
  ASSERT_EQ(font.GetTextExtent("A\nW", &both), S_OK);
  EXPECT_EQ(both.cx, std::max(a.cx, w.cx));
  EXPECT_NEAR(both.cy, 2 * a.cy, 1);
  EXPECT_EQ(font.GetTextExtent(nullptr, &a), E_FAIL);
  EXPECT_EQ(font.GetTextExtent("A", nullptr), E_FAIL);
  EXPECT_TRUE(ReadInk(font.m_pTexture).texels > 0);

  // More glyphs than one buffer holds, drawn in white on black, leave ink on the screen.
  EXPECT_EQ(font.DrawText(0, 0, 0xFFFFFFFF, "no buffer yet"), E_FAIL);
  ASSERT_EQ(font.RestoreDeviceObjects(), S_OK);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  std::string many;
  for (int i = 0; i < 6; ++i) many += "WWWWWWWWWWWWWWWWWWWW\n";
  EXPECT_EQ(font.DrawText(2, 2, 0xFFFFFFFF, many.c_str()), S_OK);
  EXPECT_EQ(font.Render3DText("3D", CDX8Font::kCentered | CDX8Font::kTwoSided), S_OK);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  int lit = 0;
  for (DWORD p : ReadBackBuffer()) lit += (p & 0xFF) > 0x80;
  EXPECT_GT(lit, 100);
  EXPECT_EQ(font.InvalidateDeviceObjects(), S_OK);
  EXPECT_EQ(font.DeleteDeviceObjects(), S_OK);
  EXPECT_EQ(font.Render3DText("x"), E_FAIL);
}

}  // namespace
