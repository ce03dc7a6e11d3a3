/*
 * Checks drawing on in-memory DIB surfaces. It covers canvas creation and row strides; whole and
 * partial copies with clipping; stretching and mirroring; halftone averaging and raster
 * operations; turning a surface into an image; and the one-shot bitmap copy. Pixels are written
 * and read through DIBSurface at top-down (x, y) as 0xRRGGBB values, while the bytes underneath
 * store the bottom row first. A surface is obtained with SelectIntoDC or GetDC and given back with
 * DeselectFromDC or ReleaseDC.
 */
#include <gtest/gtest.h>

#include <vector>

#include "BitmapCopy.h"
#include "DIBCanvas.h"
#include "DIBImage.h"
#include "bmp_fixture.h"

using namespace dibtest;

namespace {

// A 24-bit image whose pixel (x, y) has red x, green y and blue 7, stored bottom-up.
void MakeGradient(CDIBImage& image, LONG width, LONG height) {
  PackedHeader p = MakeHeader(width, height, 24);
  // A null pixel pointer makes a blank image of the header's size, which is then painted pixel by
  // pixel.
  ASSERT_TRUE(image.CreateFromHeader(&p.header, nullptr));
  DIBSurface* dc = image.SelectIntoDC();
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; ++x) dc->SetColor(x, y, (DWORD(x) << 16) | (DWORD(y) << 8) | 7);
  image.DeselectFromDC();
}

DWORD Rgb(int r, int g, int b) { return (DWORD(r) << 16) | (DWORD(g) << 8) | DWORD(b); }

}  // namespace

TEST(DIBCanvas, StrideFollowsDepthAndWidth) {
  struct {
    int width, bits, stride;
  } cases[] = {{320, 24, 960}, {321, 24, 964}, {321, 16, 644}, {322, 16, 644}, {321, 32, 1284}, {1, 24, 4}};
  for (const auto& c : cases) {
    CDIBCanvas canvas;
    ASSERT_NE(canvas.Create(c.width, 240, c.bits), nullptr);
    EXPECT_EQ(canvas.GetStride(), c.stride) << c.width << "x" << c.bits;
    EXPECT_EQ(canvas.GetHeader().biSize, 40u);
    EXPECT_EQ(canvas.GetHeader().biHeight, 240);
    EXPECT_EQ(canvas.GetHeader().biBitCount, c.bits);
    EXPECT_EQ(canvas.GetHeader().biCompression, DWORD(BI_RGB));
  }
  CDIBCanvas canvas;
  // 8-bit depth, zero width and a width whose rows would not fit are refused, and after the failed
  // Create there is no surface to get.
  EXPECT_EQ(canvas.Create(320, 240, 8), nullptr);
  EXPECT_EQ(canvas.Create(0, 240, 32), nullptr);
  EXPECT_EQ(canvas.Create(2000000000, 2, 32), nullptr);
  EXPECT_EQ(canvas.GetDC(), nullptr);
}

TEST(DIBCanvas, FillDrawAndStretchOut) {
  CDIBCanvas canvas;
  BYTE* bits = canvas.Create(3, 2, 24);
  ASSERT_NE(bits, nullptr);
  // Fill sets every byte, padding included: a 3-pixel 24-bit row is 9 bytes padded to 12, so two
  // rows are 24 bytes.
  canvas.Fill(0x5A);
  for (int i = 0; i < 12 * 2; ++i) ASSERT_EQ(bits[i], 0x5A);

  // Painting through the canvas's target lands in its pixels, bottom row first in memory.
  DIBSurface* dc = canvas.GetDC();
  ASSERT_NE(dc, nullptr);
  // While held, GetDC keeps returning the same surface.
  EXPECT_EQ(canvas.GetDC(), dc);
  dc->SetColor(0, 0, Rgb(1, 2, 3));
  // Row 0 is the top row but is stored second, at offset 12; its first pixel keeps blue 3 at byte
  // 12 and red 1 at byte 14.
  EXPECT_EQ(bits[12], 3);
  EXPECT_EQ(bits[14], 1);
  canvas.ReleaseDC();

  CDIBCanvas target;
  ASSERT_NE(target.Create(6, 4, 32), nullptr);
  DIBSurface* out = target.GetDC();
  // Stretching 3 x 2 onto 6 x 4 doubles each pixel, so the painted top-left pixel covers (0, 0) to
  // (1, 1).
  ASSERT_EQ(canvas.StretchDraw(out, RECT{0, 0, 6, 4}), TRUE);
  EXPECT_EQ(out->GetColor(0, 0), Rgb(1, 2, 3));
  EXPECT_EQ(out->GetColor(1, 1), Rgb(1, 2, 3));
  EXPECT_EQ(out->GetColor(2, 0), 0x5A5A5Au);
  EXPECT_EQ(out->GetColor(5, 3), 0x5A5A5Au);
}

TEST(DIBImageDraw, NothingWithoutABitmapOrTarget) {
  CDIBImage image;
  CDIBCanvas canvas;
  canvas.Create(4, 4, 32);
  // A never-created image draws nothing and every draw form returns 0; once created, a null target
  // also gives 0.
  EXPECT_EQ(image.Draw(canvas.GetDC(), 0, 0), 0);
  EXPECT_EQ(image.DrawPart(canvas.GetDC(), 0, 0, 2, 2, 0, 0), 0);
  EXPECT_EQ(image.StretchDraw(canvas.GetDC(), 0, 0, 4, 4), 0);
  EXPECT_EQ(image.StretchDrawPart(canvas.GetDC(), 0, 0, 4, 4, 0, 0, 1, 1), 0);
  EXPECT_EQ(image.SelectIntoDC(), nullptr);
  MakeGradient(image, 2, 2);
  EXPECT_EQ(image.Draw(nullptr, 0, 0), 0);
}

TEST(DIBImageDraw, PartsLandWhereAskedOnEveryTargetDepth) {
  CDIBImage skin;
  MakeGradient(skin, 8, 6);
  for (int bits : {16, 24, 32}) {
    SCOPED_TRACE(bits);
    CDIBCanvas canvas;
    ASSERT_NE(canvas.Create(5, 4, bits), nullptr);
    DIBSurface* dc = canvas.GetDC();
    // A 3 x 2 piece of the skin from (4, 1) drawn at (1, 2).
    ASSERT_NE(skin.DrawPart(dc, 1, 2, 4, 4, 4, 1), 0);
    for (LONG y = 0; y < 4; ++y)
      for (LONG x = 0; x < 5; ++x) {
        // An inside pixel comes from skin pixel (x - 1 + 4, y - 2 + 1), so the gradient's red and
        // green give back the source coordinates; everything else stays black.
        const bool inside = x >= 1 && x < 4 && y >= 2;
        const DWORD want = inside ? Rgb(int(x - 1 + 4), int(y - 2 + 1), 7) : 0;
        if (bits == 16) {
          // 5 bits per channel: compare the kept bits only.
          const DWORD got = dc->GetColor(x, y);
          // At 16 bits each channel keeps five bits, so only bits 19 to 23 of red and 11 to 15 of
          // green are compared; blue 7 lies wholly below the kept bits.
          EXPECT_EQ((got >> 19) & 31, (want >> 19) & 31) << x << "," << y;
          EXPECT_EQ((got >> 11) & 31, (want >> 11) & 31) << x << "," << y;
        } else {
          EXPECT_EQ(dc->GetColor(x, y), want) << x << "," << y;
        }
      }
  }
}

TEST(DIBImageDraw, ClippedAtEveryEdge) {
  CDIBImage image;
  MakeGradient(image, 4, 4);
  CDIBCanvas canvas;
  canvas.Create(3, 3, 32);
  DIBSurface* dc = canvas.GetDC();
  // Drawn at (-2, -1), canvas pixel (0, 0) shows image pixel (2, 1), and the image's four columns
  // reach only canvas columns 0 and 1.
  ASSERT_NE(image.Draw(dc, -2, -1), 0);
  EXPECT_EQ(dc->GetColor(0, 0), Rgb(2, 1, 7));
  EXPECT_EQ(dc->GetColor(1, 2), Rgb(3, 3, 7));
  EXPECT_EQ(dc->GetColor(2, 0), 0u);
  // A source area running off the image copies only what the image has.
  canvas.Fill(0);
  // From source (2, 3), only a 2 x 1 area lies inside the 4 x 4 image, so only canvas pixels (0,
  // 0) and (1, 0) change.
  ASSERT_NE(image.DrawPart(dc, 0, 0, 3, 3, 2, 3), 0);
  EXPECT_EQ(dc->GetColor(0, 0), Rgb(2, 3, 7));
  EXPECT_EQ(dc->GetColor(1, 0), Rgb(3, 3, 7));
  EXPECT_EQ(dc->GetColor(2, 0), 0u);
  EXPECT_EQ(dc->GetColor(0, 1), 0u);
  // A position wholly off the canvas still counts as success.
  ASSERT_NE(image.Draw(dc, 100, 100), 0);
}

TEST(DIBImageDraw, StretchedAndMirrored) {
  CDIBImage image;
  MakeGradient(image, 2, 2);
  CDIBCanvas canvas;
  canvas.Create(4, 4, 24);
  DIBSurface* dc = canvas.GetDC();
  // Stretching 2 x 2 onto 4 x 4 gives each source pixel a 2 x 2 block.
  ASSERT_NE(image.StretchDraw(dc, 0, 0, 4, 4), 0);
  EXPECT_EQ(dc->GetColor(1, 1), Rgb(0, 0, 7));
  EXPECT_EQ(dc->GetColor(2, 1), Rgb(1, 0, 7));
  EXPECT_EQ(dc->GetColor(3, 3), Rgb(1, 1, 7));
  // A negative width mirrors: the left column of the picture ends up on the right.
  ASSERT_NE(image.StretchDrawPart(dc, 4, 0, 0, 2, 0, 0, 2, 1), 0);
  // Destination x runs from 4 back to 0 over the 2 x 1 source, so source column 1 fills canvas
  // columns 0 and 1 and column 0 fills 2 and 3, over two rows.
  EXPECT_EQ(dc->GetColor(0, 0), Rgb(1, 0, 7));
  EXPECT_EQ(dc->GetColor(3, 1), Rgb(0, 0, 7));
}

TEST(DIBSurfaceBlit, HalftoneAveragesAndRasterOperationsCombine) {
  CDIBImage image;
  PackedHeader p = MakeHeader(2, 2, 24);
  ASSERT_TRUE(image.CreateFromHeader(&p.header, nullptr));
  DIBSurface* src = image.SelectIntoDC();
  src->SetColor(0, 0, Rgb(0, 0, 0));
  src->SetColor(1, 0, Rgb(200, 100, 40));
  src->SetColor(0, 1, Rgb(100, 100, 100));
  src->SetColor(1, 1, Rgb(100, 0, 60));

  CDIBCanvas canvas;
  canvas.Create(1, 1, 32);
  DIBSurface* dc = canvas.GetDC();
  // HALFTONE averages the four pixels: red (0 + 200 + 100 + 100) / 4 = 100, green 200 / 4 = 50,
  // blue 200 / 4 = 50; COLORONCOLOR instead keeps one pixel, here (100, 0, 60).
  dc->stretchMode = HALFTONE;
  ASSERT_EQ(DIBStretchBlt(*dc, 0, 0, 1, 1, *src, 0, 0, 2, 2, SRCCOPY), TRUE);
  EXPECT_EQ(dc->GetColor(0, 0), Rgb(100, 50, 50));
  dc->stretchMode = COLORONCOLOR;
  ASSERT_EQ(DIBStretchBlt(*dc, 0, 0, 1, 1, *src, 0, 0, 2, 2, SRCCOPY), TRUE);
  EXPECT_EQ(dc->GetColor(0, 0), Rgb(100, 0, 60));

  struct {
    DWORD rop;
    DWORD before, after;
  } ops[] = {{SRCCOPY, 0x123456, 0xC86428},  {SRCINVERT, 0xFFFFFF, 0x379BD7}, {SRCAND, 0x0F0F0F, 0x080408},
             {SRCPAINT, 0x010101, 0xC96529}, {NOTSRCCOPY, 0, 0x379BD7},      {BLACKNESS, 0x123456, 0},
             {WHITENESS, 0, 0xFFFFFF},       {DSTINVERT, 0x0000FF, 0xFFFF00}};
  // Each operation combines source pixel (1, 0), 0xC86428, with the seeded destination; for
  // example SRCAND with 0x0F0F0F keeps 0x080408, and SRCINVERT with 0xFFFFFF gives the complement
  // 0x379BD7.
  for (const auto& o : ops) {
    dc->SetColor(0, 0, o.before);
    ASSERT_EQ(DIBBitBlt(*dc, 0, 0, 1, 1, *src, 1, 0, o.rop), TRUE);
    EXPECT_EQ(dc->GetColor(0, 0), o.after) << std::hex << o.rop;
  }
  DIBSurface none;
  // A default DIBSurface has no pixels and is refused.
  EXPECT_EQ(DIBBitBlt(*dc, 0, 0, 1, 1, none, 0, 0, SRCCOPY), FALSE);
}

TEST(DIBImageFromBitmap, CanvasBecomesAnImage) {
  CDIBCanvas canvas;
  canvas.Create(3, 2, 32);
  DIBSurface* dc = canvas.GetDC();
  dc->SetColor(2, 0, Rgb(9, 8, 7));
  dc->SetColor(0, 1, Rgb(1, 2, 3));
  CDIBImage image;
  // The 32-bit canvas becomes an image of the same size: 3 pixels of 4 bytes per row and two rows
  // make 24 bytes.
  ASSERT_TRUE(image.CreateFromBitmap(canvas.GetBitmap()));
  EXPECT_EQ(image.GetBitCount(), 32);
  EXPECT_EQ(image.GetHeader().biHeight, 2);
  EXPECT_EQ(image.GetImageSize(), 24u);
  EXPECT_EQ(image.SelectIntoDC()->GetColor(2, 0), Rgb(9, 8, 7));
  EXPECT_EQ(image.SelectIntoDC()->GetColor(0, 1), Rgb(1, 2, 3));

  // An 8-bit bitmap takes the given palette as its colour table.
  CDIBImage indexed;
  PackedHeader p = MakeHeader(2, 1, 8);
  p.header.biClrUsed = 2;
  std::vector<BYTE> bits = {1, 0, 0, 0};
  ASSERT_TRUE(indexed.CreateFromHeader(&p.header, bits.data()));
  PALETTEENTRY pal[2] = {{10, 20, 30, 0}, {40, 50, 60, 0}};
  CDIBImage copy;
  // Pixel (0, 0) holds index 1, which reads (40, 50, 60) once the palette becomes the table.
  ASSERT_TRUE(copy.CreateFromBitmap(*indexed.SelectIntoDC(), pal, 2));
  EXPECT_EQ(copy.SelectIntoDC()->GetColor(0, 0), Rgb(40, 50, 60));

  // A failed CreateFromBitmap leaves the image not created.
  EXPECT_FALSE(copy.CreateFromBitmap(DIBSurface{}));
  EXPECT_FALSE(copy.IsCreated());
}

TEST(BitmapCopy, CopiesOnceAndReleases) {
  CDIBImage skin;
  MakeGradient(skin, 6, 6);
  DIBSurface* source = skin.SelectIntoDC();
  CBitmapCopy copy;
  EXPECT_EQ(copy.GetDC(), nullptr);
  // Copies the 3 x 2 area at (2, 3), so copy pixel (2, 1) is skin pixel (4, 4).
  ASSERT_TRUE(copy.Create(nullptr, source, 2, 3, 3, 2));
  EXPECT_EQ(copy.GetWidth(), 3);
  EXPECT_EQ(copy.GetHeight(), 2);
  EXPECT_EQ(copy.GetPlanes(), 1);
  EXPECT_EQ(copy.GetBitsPerPixel(), 24);
  EXPECT_EQ(copy.GetDC()->GetColor(0, 0), Rgb(2, 3, 7));
  EXPECT_EQ(copy.GetDC()->GetColor(2, 1), Rgb(4, 4, 7));
  // Created once: a second Create leaves the first copy.
  EXPECT_FALSE(copy.Create(source, nullptr, 0, 0, 1, 1));
  EXPECT_EQ(copy.GetWidth(), 3);

  copy.Release();
  EXPECT_FALSE(copy.IsCreated());
  EXPECT_EQ(copy.GetWidth(), 0);
  ASSERT_TRUE(copy.Create(source, nullptr, 0, 0, 2, 2, NOTSRCCOPY));
  // NOTSRCCOPY inverts skin pixel (1, 1), that is (1, 1, 7), into (254, 254, 248).
  EXPECT_EQ(copy.GetDC()->GetColor(1, 1), Rgb(254, 254, 248));
  copy.Release();
  ASSERT_TRUE(copy.Create(nullptr, nullptr, 0, 0, 2, 2));
  // With neither surface given, Create makes a blank 32-bit copy.
  EXPECT_EQ(copy.GetBitsPerPixel(), 32);
  EXPECT_EQ(copy.GetDC()->GetColor(1, 1), 0u);
  copy.Release();
  // A zero width is refused.
  EXPECT_FALSE(copy.Create(source, nullptr, 0, 0, 0, 2));
}

TEST(DIBSurfaceBlit, OverlappingCopiesWithinOneBitmap) {
  for (int bits : {24, 4}) {  // the row copy and the pixel-by-pixel path
    SCOPED_TRACE(bits);
    CDIBImage image;
    PackedHeader p = MakeHeader(4, 4, static_cast<WORD>(bits));
    // At 4 bits a table of 16 grey levels lets the values 0 to 15 be stored and read back exactly.
    for (int i = 0; i < 16; ++i) p.colors[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    ASSERT_TRUE(image.CreateFromHeader(&p.header, nullptr));
    DIBSurface* dc = image.SelectIntoDC();
    for (LONG y = 0; y < 4; ++y)
      for (LONG x = 0; x < 4; ++x) dc->SetColor(x, y, Rgb(int(y * 4 + x), int(y * 4 + x), int(y * 4 + x)));
    // Move the top-left 3 x 3 block one pixel right and down, then back.
    ASSERT_EQ(DIBBitBlt(*dc, 1, 1, 3, 3, *dc, 0, 0, SRCCOPY), TRUE);
    // Every moved pixel must hold the value from one step up and to the left before the copy, so
    // overlapping rows must be read before they are overwritten.
    for (LONG y = 1; y < 4; ++y)
      for (LONG x = 1; x < 4; ++x) {
        const int v = int((y - 1) * 4 + (x - 1));
        EXPECT_EQ(dc->GetColor(x, y), Rgb(v, v, v)) << x << "," << y;
      }
    ASSERT_EQ(DIBBitBlt(*dc, 0, 0, 3, 3, *dc, 1, 1, SRCCOPY), TRUE);
    for (LONG y = 0; y < 3; ++y)
      for (LONG x = 0; x < 3; ++x) {
        const int v = int(y * 4 + x);
        EXPECT_EQ(dc->GetColor(x, y), Rgb(v, v, v)) << x << "," << y;
      }
  }
}
