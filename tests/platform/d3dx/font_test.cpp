/*
 * Checks that an ID3DXFont made from a GDI font measures a string with DT_CALCRECT, then draws it
 * so that all of its ink falls inside that measured rectangle, and hands back the device it was
 * created on. A second test checks that creation is refused when the GDI font or the output
 * pointer is null.
 */
#include "d3dx/font.h"

#include <gtest/gtest.h>

#include "D3D8Fixture.h"

namespace {

class FontTest : public d3d8test::DeviceTest {};

TEST_F(FontTest, MeasuresAndDrawsInkInsideItsRectOnly) {
  HFONT gdiFont = CreateFontA(-16, 0, 0, 0, 700, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                              ANTIALIASED_QUALITY, VARIABLE_PITCH, "Arial");
  ASSERT_NE(gdiFont, nullptr);
  ID3DXFont* font = nullptr;
  ASSERT_EQ(D3DXCreateFont(dev_, gdiFont, &font), D3D_OK);

  // The rectangle starts empty at (4, 8), and DT_CALCRECT grows it to fit the text; the returned
  // height must match the grown rectangle.
  RECT measured{4, 8, 4, 8};
  const INT h = font->DrawTextA("Wm", -1, &measured, DT_CALCRECT, 0xFFFFFFFF);
  EXPECT_GT(h, 8);
  EXPECT_GT(measured.right - measured.left, 8);
  EXPECT_EQ(measured.bottom - measured.top, h);

  ASSERT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
  ASSERT_EQ(dev_->BeginScene(), D3D_OK);
  RECT at{4, 8, 60, 60};
  // The text is drawn from the same top-left (4, 8) as the measured rectangle, so its ink should
  // fall inside that rectangle.
  EXPECT_EQ(font->DrawTextA("Wm", -1, &at, DT_LEFT | DT_TOP, 0xFFFF0000), h);
  ASSERT_EQ(dev_->EndScene(), D3D_OK);

  IDirect3DSurface8* back = nullptr;
  ASSERT_EQ(dev_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  const std::vector<DWORD> pixels = Read(back);
  back->Release();
  int inside = 0, outside = 0;
  for (LONG y = 0; y < static_cast<LONG>(kSize); ++y)
    for (LONG x = 0; x < static_cast<LONG>(kSize); ++x) {
      const d3d8test::Rgba p = d3d8test::Unpack(pixels[y * kSize + x]);
      const bool ink = p.r > 64;
      // The text is pure red on black, so green must stay near zero over every pixel, antialiased
      // edges included.
      EXPECT_LE(p.g, 8) << "text is drawn in its colour";
      const bool in = x >= measured.left && x < measured.right && y >= measured.top && y < measured.bottom;
      (in ? inside : outside) += ink ? 1 : 0;
    }
  EXPECT_GT(inside, 10);
  EXPECT_EQ(outside, 0);

  IDirect3DDevice8* same = nullptr;
  // GetDevice hands back a counted reference, which is released below.
  ASSERT_EQ(font->GetDevice(&same), D3D_OK);
  EXPECT_EQ(same, dev_);
  same->Release();
  font->Release();
  DeleteObject(gdiFont);
}

TEST_F(FontTest, RefusesMissingArguments) {
  // A non-null starting value shows that the refused call clears the output pointer.
  ID3DXFont* font = reinterpret_cast<ID3DXFont*>(1);
  EXPECT_EQ(D3DXCreateFont(dev_, nullptr, &font), D3DERR_INVALIDCALL);
  EXPECT_EQ(font, nullptr);
  EXPECT_EQ(D3DXCreateFont(dev_, nullptr, nullptr), D3DERR_INVALIDCALL);
}

}  // namespace
