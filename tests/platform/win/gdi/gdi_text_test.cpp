/*
 * Checks the GDI emulation's text output on memory DCs backed by 32-bit DIB sections. Windows face
 * names, given in UTF-8 or CP932, resolve to installed font files. Text is drawn within the extent
 * the DC reports, in opaque or transparent mode, and ExtTextOut fills and clips to its rectangle.
 * Font heights follow the Windows sign rule, and bad handles and bitmap requests fail. Canvas owns
 * the DC, bitmap and selection for one test and undoes them in reverse order.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "win/cp932.h"
#include "win/gdi/gdi.h"

namespace {

// A memory DC with a 32-bit DIB section selected; pixels read back as 0x00RRGGBB.
struct Canvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  // Holds the bitmap the fresh DC started with. It is put back before the DIB is deleted, because
  // deleting a selected object fails.
  HGDIOBJ oldBitmap = nullptr;
  // Points to the pixel memory from CreateDIBSection, one word per pixel. It stays null if
  // creation fails, which the tests check.
  std::uint32_t* bits = nullptr;
  int width, height;
  bool topDown;

  Canvas(int w, int h, bool top = true) : width(w), height(h), topDown(top) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // A negative height asks for top-down rows. With a positive height, memory row 0 is the bottom
    // line, so for height 32 At(x, 0) reads memory row 31.
    info.bmiHeader.biHeight = top ? -h : h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc = CreateCompatibleDC(nullptr);
    void* p = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<std::uint32_t*>(p);
    oldBitmap = SelectObject(dc, bitmap);
  }
  ~Canvas() {
    // Deselects first so that DeleteObject can succeed on the bitmap.
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // (x, y) in DC coordinates, whatever the row order in memory.
  std::uint32_t At(int x, int y) const { return bits[(topDown ? y : height - 1 - y) * width + x] & 0xFFFFFF; }
};

// Makes a bold, antialiased, variable-pitch font. A negative height gives the character height and
// a positive one the cell height.
HFONT BoldFont(int height, const char* face) {
  return CreateFontA(height, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, face);
}

TEST(GdiText, WindowsFaceNamesMatchInstalledFonts) {
  struct Case {
    const char* face;
    const char* fileContains;
  };
  // Arial expects an empty fragment, so any resolved path passes. The Japanese faces must resolve
  // to a file whose path contains the given fragment.
  for (const Case& c : {Case{"MS UI Gothic", "ipagp"}, Case{"ＭＳ Ｐゴシック", "ipagp"}, Case{"ＭＳ ゴシック", "ipag"},
                        Case{"Arial", ""}}) {
    HFONT font = BoldFont(-16, c.face);
    ASSERT_NE(font, nullptr) << c.face;
    // canonical follows links so the fragment is checked against the real file. It throws if the
    // returned path does not exist.
    const std::string path = std::filesystem::canonical(win::GetFontFilePath(font)).string();
    EXPECT_FALSE(path.empty()) << c.face;
    EXPECT_NE(path.find(c.fileContains), std::string::npos) << c.face << " -> " << path;
    EXPECT_TRUE(DeleteObject(font));
  }
  // A face name in CP932 bytes, as stored files and old code hand it over, matches the same font.
  const std::string cp932 = win::Utf8ToCp932("ＭＳ Ｐゴシック").value();
  HFONT font = BoldFont(-16, cp932.c_str());
  ASSERT_NE(font, nullptr);
  EXPECT_NE(std::string(win::GetFontFilePath(font)).find("ipagp"), std::string::npos);
  DeleteObject(font);
}

TEST(GdiText, StringRendersWithExtentAndInkInsideIt) {
  // Runs in both row orders so the renderer and At are checked to agree on which line is y = 0.
  for (bool topDown : {true, false}) {
    Canvas canvas(256, 32, topDown);
    ASSERT_NE(canvas.bits, nullptr);
    HFONT font = BoldFont(-20, "MS UI Gothic");
    HGDIOBJ oldFont = SelectObject(canvas.dc, font);
    ASSERT_NE(oldFont, nullptr);
    EXPECT_EQ(SetMapMode(canvas.dc, MM_TEXT), MM_TEXT);
    SetTextColor(canvas.dc, RGB(255, 255, 255));
    SetBkColor(canvas.dc, RGB(0, 0, 0));
    const std::string text = "Velmora テキスト";
    SIZE extent{};
    ASSERT_TRUE(GetTextExtentPoint32A(canvas.dc, text.c_str(), int(text.size()), &extent));
    EXPECT_GT(extent.cx, 60);
    EXPECT_GE(extent.cy, 20);
    EXPECT_LT(extent.cy, 32);
    // Fills with a marker colour so that every pixel the default opaque TextOutA touches can be
    // told apart.
    std::fill(canvas.bits, canvas.bits + 256 * 32, 0x00123456u);
    ASSERT_TRUE(TextOutA(canvas.dc, 8, 0, text.c_str(), int(text.size())));
    int ink = 0, outsideChanged = 0;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 256; ++x) {
        const std::uint32_t p = canvas.At(x, y);
        // The text starts at x = 8 and y = 0, so its extent covers columns 8 to 8 + cx − 1 and
        // rows 0 to cy − 1.
        const bool inside = x >= 8 && x < 8 + extent.cx && y < extent.cy;
        // A glyph may overhang its cell by a pixel (bold, a negative bearing), as on Windows.
        const bool near = x >= 6 && x < 10 + extent.cx;
        // White text on black leaves bright blue in text pixels, so a blue channel above 0x80
        // counts as ink.
        if (inside && (p & 0xFF) > 0x80) ++ink;
        // Columns two pixels beyond each side of the extent are allowed to change. Any other
        // change counts, whatever the row.
        if (!near && p != 0x123456u) ++outsideChanged;
        // Opaque output: inside the extent every pixel is background or text, grey between.
        if (inside) {
          // White over black antialiases only to greys with three equal channels. A leftover
          // marker pixel fails this check, so opaque output must have covered the whole extent.
          EXPECT_TRUE(((p >> 16) & 0xFF) == (p & 0xFF) && ((p >> 8) & 0xFF) == (p & 0xFF)) << x << "," << y;
        }
      }
    }
    EXPECT_GT(ink, 50) << "top-down " << topDown;
    EXPECT_EQ(outsideChanged, 0);
    SelectObject(canvas.dc, oldFont);
    DeleteObject(font);
  }
}

TEST(GdiText, TransparentModeKeepsTheBackgroundAndColourIsUsed) {
  Canvas canvas(64, 32);
  HFONT font = BoldFont(-16, "Arial");
  HGDIOBJ old = SelectObject(canvas.dc, font);
  std::fill(canvas.bits, canvas.bits + 64 * 32, 0x000000FFu);  // blue
  // SetBkMode returns the previous mode, and OPAQUE is the default.
  EXPECT_EQ(SetBkMode(canvas.dc, TRANSPARENT), OPAQUE);
  SetTextColor(canvas.dc, RGB(255, 0, 0));
  ASSERT_TRUE(TextOutA(canvas.dc, 2, 2, "H", 1));
  int red = 0, other = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) {
      const std::uint32_t p = canvas.At(x, y);
      if (p == 0xFF0000u) ++red;
      else if ((p & 0x00FF00) != 0) ++other;  // no green ever: only red over blue
    }
  EXPECT_GT(red, 10);
  EXPECT_EQ(other, 0);
  SelectObject(canvas.dc, old);
  DeleteObject(font);
}

TEST(GdiText, HeightsFollowWindowsSigns) {
  Canvas canvas(8, 8);
  HFONT cell = BoldFont(30, "MS UI Gothic");       // positive: the cell height
  HFONT character = BoldFont(-30, "MS UI Gothic");  // negative: the character height
  TEXTMETRICA tm{};
  HGDIOBJ old = SelectObject(canvas.dc, cell);
  ASSERT_TRUE(GetTextMetricsA(canvas.dc, &tm));
  // A positive 30 asks for a 30-pixel cell, split exactly into ascent and descent.
  EXPECT_EQ(tm.tmHeight, 30);
  EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
  EXPECT_EQ(tm.tmWeight, FW_BOLD);
  SelectObject(canvas.dc, character);
  ASSERT_TRUE(GetTextMetricsA(canvas.dc, &tm));
  EXPECT_GT(tm.tmHeight, 30);
  // A negative 30 sets the character height, which is the cell minus its internal leading, so the
  // cell comes out taller than 30.
  EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 30);
  SelectObject(canvas.dc, old);
  DeleteObject(cell);
  DeleteObject(character);
}

TEST(GdiText, HandlesAreCheckedAndSelectedObjectsStay) {
  Canvas canvas(8, 8);
  HFONT font = BoldFont(-12, "Arial");
  HGDIOBJ old = SelectObject(canvas.dc, font);
  EXPECT_FALSE(DeleteObject(font));  // still selected
  SelectObject(canvas.dc, old);
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_FALSE(DeleteObject(font));  // already gone
  int junk = 0;
  // A pointer that is not a GDI object is refused, and SelectObject returns null.
  EXPECT_EQ(SelectObject(canvas.dc, &junk), nullptr);
  SIZE s{};
  EXPECT_FALSE(GetTextExtentPoint32A(reinterpret_cast<HDC>(&junk), "a", 1, &s));

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 100000;
  info.bmiHeader.biHeight = 100000;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = reinterpret_cast<void*>(1);
  // 100000 × 100000 pixels at 4 bytes each is 4 × 10^10 bytes, which is refused. The out pointer
  // is reset from the non-null sentinel to null.
  EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(bits, nullptr);
  info.bmiHeader.biWidth = 4;
  info.bmiHeader.biHeight = 4;
  info.bmiHeader.biBitCount = 24;
  // A small 24-bit section is refused too.
  EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);

  HDC screen = GetDC(nullptr);
  // The screen DC reports 32 bits per pixel and 96 pixels per logical inch.
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
  ReleaseDC(nullptr, screen);
}

TEST(GdiText, ExtTextOutFillsAndClipsToItsRectangle) {
  Canvas canvas(64, 16);
  HFONT font = BoldFont(-14, "Arial");
  HGDIOBJ old = SelectObject(canvas.dc, font);
  SetBkColor(canvas.dc, RGB(0, 255, 0));
  SetTextColor(canvas.dc, RGB(255, 255, 255));
  SetBkMode(canvas.dc, TRANSPARENT);
  const RECT r{10, 2, 20, 12};
  // ETO_OPAQUE fills the rectangle with the background colour even in transparent mode.
  // ETO_CLIPPED keeps the glyphs, drawn from x = 0, inside columns 10–19 and rows 2–11.
  ASSERT_TRUE(ExtTextOutA(canvas.dc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &r, "WWWWWW", 6, nullptr));
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool inside = x >= 10 && x < 20 && y >= 2 && y < 12;
      if (!inside) {
        // The canvas was never filled, so no fill or glyph may have left anything but 0 outside
        // the rectangle.
        EXPECT_EQ(canvas.At(x, y), 0u) << x << "," << y;
      }
    }
  // This corner holds the green fill. White text also has full green, so only the green channel is
  // checked.
  EXPECT_EQ(canvas.At(10, 11) & 0x00FF00, 0x00FF00u);
  SelectObject(canvas.dc, old);
  DeleteObject(font);
}

}  // namespace
