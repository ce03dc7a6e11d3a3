// Memory DCs, DIB sections and text output. One lock guards all GDI state, as the UI and the
// render thread both draw text.
#include "win/gdi/gdi.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "win/gdi/gdi_font.h"

namespace {

enum class Kind { Bitmap, Font };

// Common base of bitmaps and fonts. kind tells SelectObject which slot of the DC to fill,
// selectedCount counts the DCs holding the object so DeleteObject can refuse while it is selected,
// and stock objects are never freed.
struct GdiObject {
  explicit GdiObject(Kind k) : kind(k) {}
  virtual ~GdiObject() = default;
  Kind kind;
  int selectedCount = 0;
  bool stock = false;
};

}  // namespace

// A 32-bit DIB stored as one uint32 per pixel. The default 1x1 black pixel is the stock bitmap
// every new DC starts with, so drawing on a fresh DC touches at most that one pixel.
struct HBITMAP__ : GdiObject {
  HBITMAP__() : GdiObject(Kind::Bitmap) {}
  int width = 1;
  int height = 1;
  bool topDown = true;
  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(1, 0);  // B, G, R, X bytes
};

struct HFONT__ : GdiObject {
  HFONT__() : GdiObject(Kind::Font) {}
  LOGFONTA logFont{};
  std::shared_ptr<win::gdi::FontFace> face;
};

// State of one DC. It borrows bitmap and font, and their selectedCount tracks that; a null font
// means the stock font is used.
struct HDC__ {
  bool screen = false;
  HBITMAP__* bitmap = nullptr;
  HFONT__* font = nullptr;
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  UINT align = TA_LEFT | TA_TOP;
  int mapMode = MM_TEXT;
};

namespace {

// Allocated on the heap and never freed, like the live set, so it is still there during static
// destruction while other threads may call in.
std::recursive_mutex& Lock() {
  static std::recursive_mutex* lock = new std::recursive_mutex;
  return *lock;
}

// Handles given out and not yet deleted: anything else is refused instead of followed.
std::unordered_set<const void*>& Live() {
  static auto* live = new std::unordered_set<const void*>;
  return *live;
}

// Looked up by address in the live set, so a deleted or unknown handle gives null instead of being
// dereferenced.
GdiObject* ObjectOf(HGDIOBJ handle) {
  if (!handle || !Live().count(handle)) return nullptr;
  return static_cast<GdiObject*>(handle);
}

HDC__* DcOf(HDC dc) { return dc && Live().count(dc) ? dc : nullptr; }

// Decodes at most max bytes (stopping at a NUL) through DecodeText, then re-encodes the code
// points as UTF-8. For example, U+3042 is below 0x10000 and becomes the three bytes E3 81 82.
std::string FaceNameUtf8(const char* name, std::size_t max) {
  const std::size_t n = strnlen(name, max);
  const std::u32string points = win::gdi::DecodeText(name, n);
  std::string out;
  for (char32_t c : points) {  // back to UTF-8 for fontconfig
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Matching a face through fontconfig and opening it costs far more than drawing a line of
// text, so faces are matched once per description and shared by the fonts made from it.
std::shared_ptr<win::gdi::FontFace> SharedFace(const LOGFONTA& lf, const std::string& faceUtf8) {
  static auto* faces = new std::map<std::string, std::shared_ptr<win::gdi::FontFace>>;
  // The key holds only the fields that choose a face: height, weight, italic, charset, quality and
  // the UTF-8 name. Fonts that differ only in other fields share one face.
  std::string key = std::to_string(lf.lfHeight) + '/' + std::to_string(lf.lfWeight) + '/' +
                    std::to_string(lf.lfItalic) + '/' + std::to_string(lf.lfCharSet) + '/' +
                    std::to_string(lf.lfQuality) + '/' + faceUtf8;
  auto found = faces->find(key);
  if (found != faces->end()) return found->second;
  std::shared_ptr<win::gdi::FontFace> face = win::gdi::FontFace::Create(lf, faceUtf8);
  // A face no font file matches is asked again next time; the others stay for the run.
  if (face && faces->size() < 256) faces->emplace(std::move(key), face);
  return face;
}

// Returns null when no face matches, which makes the CreateFont calls fail. The new font is
// registered as live before it is returned, and every caller in this file holds Lock() around it.
HFONT MakeFont(const LOGFONTA& lf, const std::string& faceUtf8) {
  auto face = SharedFace(lf, faceUtf8);
  if (!face) return nullptr;
  auto* font = new HFONT__;
  font->logFont = lf;
  font->face = std::move(face);
  Live().insert(font);
  return font;
}

// Selected into each new DC so that a DC always has a bitmap. Because it is stock, DeleteObject
// leaves it alone.
HBITMAP__* StockBitmap() {
  static HBITMAP__* bitmap = [] {
    auto* b = new HBITMAP__;
    b->stock = true;
    Live().insert(b);
    return b;
  }();
  return bitmap;
}

// A 16-pixel bold face under the empty name, made once. If no face matches it stays null, and text
// calls on a DC with no font of its own then return FALSE.
HFONT__* StockFont() {
  static HFONT__* font = [] {
    LOGFONTA lf{};
    lf.lfHeight = 16;
    lf.lfWeight = FW_BOLD;
    HFONT f = MakeFont(lf, "");
    if (f) f->stock = true;
    return f;
  }();
  return font;
}

HFONT__* FontOf(HDC__* dc) { return dc->font ? dc->font : StockFont(); }

// COLORREF keeps red in its low byte, but the pixel puts red in bits 16 to 23 to match the B, G,
// R, X byte order. For example, RGB(255, 0, 0) becomes 0x00FF0000.
std::uint32_t PixelOf(COLORREF c) { return GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c); }

struct Box {
  int left, top, right, bottom;
  Box Intersect(const Box& o) const {
    return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
  }
};

// Returns row y counted from the top; for a bottom-up DIB, y 0 is the last stored row. There is no
// bounds check, so callers clip first.
std::uint32_t* Row(HBITMAP__* b, int y) {
  return &b->pixels[std::size_t(b->topDown ? y : b->height - 1 - y) * b->width];
}

// box must already be clipped to the bitmap.
void Fill(HBITMAP__* b, const Box& box, COLORREF color) {
  const std::uint32_t p = PixelOf(color);
  for (int y = box.top; y < box.bottom; ++y) std::fill(Row(b, y) + box.left, Row(b, y) + box.right, p);
}

// Text width: the font's advances, or the caller's own spacing.
int TextWidth(win::gdi::FontFace& face, const std::u32string& text, const INT* dx) {
  int width = 0;
  // With dx, each character takes the caller's step, even where the font has no glyph for it.
  for (std::size_t i = 0; i < text.size(); ++i) width += dx ? dx[i] : face.Advance(text[i]);
  return width;
}

BOOL DrawText(HDC__* dc, int x, int y, UINT options, const RECT* rect, const std::u32string& text, const INT* dx) {
  HBITMAP__* b = dc->bitmap;
  HFONT__* font = FontOf(dc);
  if (!b || !font) return FALSE;
  win::gdi::FontFace& face = *font->face;
  const int width = TextWidth(face, text, dx);
  const int height = face.Ascent() + face.Descent();
  // Moves the start point to the text's top-left corner. The centre and baseline values contain
  // the right and bottom bits, so they are tested as whole values first. For example, width 40,
  // TA_CENTER and x 100 give x 80.
  if ((dc->align & TA_CENTER) == TA_CENTER) x -= width / 2;
  else if (dc->align & TA_RIGHT) x -= width;
  if ((dc->align & TA_BASELINE) == TA_BASELINE) y -= face.Ascent();
  else if (dc->align & TA_BOTTOM) y -= height;

  // Clipping starts as the whole bitmap and ETO_CLIPPED narrows it to rect. ETO_OPAQUE fills all
  // of rect with the background, not only the area behind the text.
  Box clip{0, 0, b->width, b->height};
  if (rect && (options & ETO_CLIPPED)) clip = clip.Intersect({rect->left, rect->top, rect->right, rect->bottom});
  if (rect && (options & ETO_OPAQUE))
    Fill(b, Box{rect->left, rect->top, rect->right, rect->bottom}.Intersect({0, 0, b->width, b->height}), dc->bkColor);
  // In OPAQUE mode the text's own box also gets the background colour, within the clip.
  if (dc->bkMode == OPAQUE) Fill(b, Box{x, y, x + width, y + height}.Intersect(clip), dc->bkColor);

  const std::uint32_t ink = PixelOf(dc->textColor);
  int pen = x;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (const win::gdi::Glyph* glyph = face.Find(text[i])) {
      const win::gdi::Glyph& g = *glyph;
      // y plus the ascent is the baseline; g.left and g.top place the glyph's coverage bitmap
      // relative to the pen and that baseline.
      const int gx = pen + g.left, gy = y + face.Ascent() - g.top;
      // The starting row and column skip whatever lies above or left of the clip, and the loop
      // bounds stop at its bottom and right edges.
      for (int r = std::max(0, clip.top - gy); r < g.rows && gy + r < clip.bottom; ++r) {
        std::uint32_t* row = Row(b, gy + r);
        for (int c = std::max(0, clip.left - gx); c < g.width && gx + c < clip.right; ++c) {
          const std::uint32_t a = g.coverage[std::size_t(r) * g.width + c];
          if (a == 0) continue;
          std::uint32_t& p = row[gx + c];
          std::uint32_t out = 0;
          // Blends blue, green and red by coverage a out of 255, with rounding. For example, a
          // white channel of 255 under black ink with a = 128 gives (255*127 + 0 + 127)/255 = 127.
          // The X byte ends up 0.
          for (int s = 0; s < 24; s += 8)
            out |= ((((p >> s) & 0xFF) * (255 - a) + ((ink >> s) & 0xFF) * a + 127) / 255) << s;
          p = out;
        }
      }
      pen += dx ? dx[i] : g.advance;
    } else if (dx) {
      // A character with no glyph still takes its dx step, so the characters after it keep their
      // places; without dx it takes no room.
      pen += dx[i];
    }
  }
  return TRUE;
}

}  // namespace

// Every new DC starts with the stock 1x1 bitmap and no font of its own, so the stock font is used.
HDC CreateCompatibleDC(HDC) {
  std::lock_guard<std::recursive_mutex> hold(Lock());
  auto* dc = new HDC__;
  dc->bitmap = StockBitmap();
  Live().insert(dc);
  return dc;
}

BOOL DeleteDC(HDC handle) {
  std::lock_guard<std::recursive_mutex> hold(Lock());
  HDC__* dc = DcOf(handle);
  if (!dc) return FALSE;
  // Releases this DC's hold on its bitmap and font, so they can be deleted afterwards.
  if (dc->bitmap) --dc->bitmap->selectedCount;
  if (dc->font) --dc->font->selectedCount;
  Live().erase(dc);
  delete dc;
  return TRUE;
}

// A screen DC is a memory DC with the flag set. The lock is taken again here because
// CreateCompatibleDC has already released its own.
HDC GetDC(HWND) {
  HDC dc = CreateCompatibleDC(nullptr);
  std::lock_guard<std::recursive_mutex> hold(Lock());
  dc->screen = true;
  return dc;
}

int ReleaseDC(HWND, HDC dc) { return DeleteDC(dc) ? 1 : 0; }

// Gives fixed answers: 32 bits per pixel and 96 dots per inch. Any other index, or an unknown DC,
// gives 0.
int GetDeviceCaps(HDC handle, int index) {
  std::lock_guard<std::recursive_mutex> hold(Lock());
  if (!DcOf(handle)) return 0;
  switch (index) {
    case BITSPIXEL: return 32;
    case LOGPIXELSX: case LOGPIXELSY: return 96;
    default: return 0;
  }
}

// Accepts only 32-bit, single-plane BI_RGB or BI_BITFIELDS DIBs in process memory, so any section
// or offset is refused. A negative biHeight means top-down rows. The pixels start at 0, and bits
// points at them until DeleteObject.
HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset) {
  if (bits) *bits = nullptr;
  if (!info || section || offset) return nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biBitCount != 32 || h.biPlanes != 1 ||
      (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS))
    return nullptr;
  const std::int64_t width = h.biWidth, height = h.biHeight < 0 ? -std::int64_t(h.biHeight) : h.biHeight;
  // Beyond what any text texture needs, and kept from overflowing the pixel count.
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return nullptr;
  std::lock_guard<std::recursive_mutex> hold(Lock());
  auto* b = new HBITMAP__;
  b->width = int(width);
  b->height = int(height);
  b->topDown = h.biHeight < 0;
  b->pixels.assign(std::size_t(width) * std::size_t(height), 0);
  Live().insert(b);
  if (bits) *bits = b->pixels.data();
  return b;
}

// A bitmap replaces the DC's bitmap and a font replaces its font, and the previous one is returned
// so the caller can select it back. A DC still on the default font returns the stock font, so
// restoring it selects the stock font explicitly.
HGDIOBJ SelectObject(HDC handle, HGDIOBJ object) {
  std::lock_guard<std::recursive_mutex> hold(Lock());
  HDC__* dc = DcOf(handle);
  GdiObject* o = ObjectOf(object);
  if (!dc || !o) return nullptr;
  HGDIOBJ previous = nullptr;
  if (o->kind == Kind::Bitmap) {
    previous = dc->bitmap;
    if (dc->bitmap) --dc->bitmap->selectedCount;
    dc->bitmap = static_cast<HBITMAP__*>(o);
  } else {
    HFONT__* old = FontOf(dc);
    previous = old;
    if (dc->font) --dc->font->selectedCount;
    dc->font = static_cast<HFONT__*>(o);
  }
  // The counts move from the object replaced to the new one, which is what lets DeleteObject
  // refuse objects that are still selected.
  ++o->selectedCount;
  return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
  std::lock_guard<std::recursive_mutex> hold(Lock());
  GdiObject* o = ObjectOf(object);
  if (!o) return FALSE;
  // Stock objects report success and stay alive.
  if (o->stock) return TRUE;
  if (o->selectedCount > 0) return FALSE;  // still drawn with: deleting would leave the DC dangling
  Live().erase(object);
  delete o;
  return TRUE;
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR faceName) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = BYTE(italic != 0);
  lf.lfUnderline = BYTE(underline != 0);
  lf.lfStrikeOut = BYTE(strikeOut != 0);
  lf.lfCharSet = BYTE(charSet);
  lf.lfOutPrecision = BYTE(outPrecision);
  lf.lfClipPrecision = BYTE(clipPrecision);
  lf.lfQuality = BYTE(quality);
  lf.lfPitchAndFamily = BYTE(pitchAndFamily);
  // Decodes at most 255 bytes of the name. MakeFont gets the full UTF-8 name; only the copy kept
  // in lfFaceName is shortened.
  const std::string face = faceName ? FaceNameUtf8(faceName, 255) : std::string();
  // LOGFONT keeps at most 31 bytes, cut on a character boundary.
  std::size_t keep = std::min<std::size_t>(face.size(), LF_FACESIZE - 1);
  while (keep > 0 && keep < face.size() && (face[keep] & 0xC0) == 0x80) --keep;
  std::memcpy(lf.lfFaceName, face.data(), keep);
  std::lock_guard<std::recursive_mutex> hold(Lock());
  return MakeFont(lf, face);
}

HFONT CreateFontIndirectA(const LOGFONTA* font) {
  if (!font) return nullptr;
  // lfFaceName may have no NUL, so decoding stops after LF_FACESIZE bytes.
  const std::string face = FaceNameUtf8(font->lfFaceName, LF_FACESIZE);
  std::lock_guard<std::recursive_mutex> hold(Lock());
  return MakeFont(*font, face);
}

COLORREF SetTextColor(HDC handle, COLORREF color) {
  std::lock_guard<std::recursive_mutex> hold(Lock());
  HDC__* dc = DcOf(handle);
  // Returns CLR_INVALID for an unknown DC; otherwise the previous colour, as in Win32.
  if (!dc) return CLR_INVALID;
  return std::exchange(dc->textColor, color);
}

COLORREF SetBkColor(HDC handle, COLORREF color) {
  std::lock_guard<std::recursive_mutex> hold(Lock());
  HDC__* dc = DcOf(handle);
  if (!dc) return CLR_INVALID;
  return std::exchange(dc->bkColor, color);
}

int SetBkMode(HDC handle, int mode) {
  std::lock_guard<std::recursive_mutex> hold(Lock());
  HDC__* dc = DcOf(handle);
  // Any mode other than OPAQUE or TRANSPARENT is refused with 0, the same result as an unknown DC.
  if (!dc || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
  return std::exchange(dc->bkMode, mode);
}

int SetMapMode(HDC handle, int mode) {
  std::lock_guard<std::recursive_mutex> hold(Lock());
  HDC__* dc = DcOf(handle);
  if (!dc || mode != MM_TEXT) return 0;  // pixels are the only units text is drawn in
  return std::exchange(dc->mapMode, mode);
}

UINT SetTextAlign(HDC handle, UINT align) {
  std::lock_guard<std::recursive_mutex> hold(Lock());
  HDC__* dc = DcOf(handle);
  if (!dc) return GDI_ERROR;
  return std::exchange(dc->align, align);
}

BOOL GetTextExtentPoint32A(HDC handle, LPCSTR text, int length, SIZE* size) {
  std::lock_guard<std::recursive_mutex> hold(Lock());
  HDC__* dc = DcOf(handle);
  // text may be null only when length is 0. length counts bytes of the caller's text, which
  // DecodeText turns into characters before measuring.
  if (!dc || !size || length < 0 || (!text && length > 0)) return FALSE;
  HFONT__* font = FontOf(dc);
  if (!font) return FALSE;
  const std::u32string s = win::gdi::DecodeText(text ? text : "", std::size_t(length));
  size->cx = TextWidth(*font->face, s, nullptr);
  // The height is ascent plus descent, the same line box DrawText fills.
  size->cy = font->face->Ascent() + font->face->Descent();
  return TRUE;
}

BOOL TextOutA(HDC handle, int x, int y, LPCSTR text, int length) {
  std::lock_guard<std::recursive_mutex> hold(Lock());
  HDC__* dc = DcOf(handle);
  if (!dc || length < 0 || (!text && length > 0)) return FALSE;
  return DrawText(dc, x, y, 0, nullptr, win::gdi::DecodeText(text ? text : "", std::size_t(length)), nullptr);
}

BOOL ExtTextOutA(HDC handle, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length, const INT* dx) {
  std::lock_guard<std::recursive_mutex> hold(Lock());
  HDC__* dc = DcOf(handle);
  if (!dc || (!text && length > 0)) return FALSE;
  const std::u32string s = win::gdi::DecodeText(text ? text : "", length);
  // Spacing is given per byte of the caller's text; with UTF-8 it only lines up for ASCII.
  const INT* spacing = dx && s.size() == length ? dx : nullptr;
  return DrawText(dc, x, y, options, rect, s, spacing);
}

BOOL GetTextMetricsA(HDC handle, TEXTMETRICA* tm) {
  std::lock_guard<std::recursive_mutex> hold(Lock());
  HDC__* dc = DcOf(handle);
  if (!dc || !tm) return FALSE;
  HFONT__* font = FontOf(dc);
  if (!font) return FALSE;
  win::gdi::FontFace& face = *font->face;
  *tm = TEXTMETRICA{};
  tm->tmAscent = face.Ascent();
  tm->tmDescent = face.Descent();
  tm->tmHeight = face.Ascent() + face.Descent();
  // Internal leading is how far the line height exceeds the em size, and it is never negative.
  tm->tmInternalLeading = std::max(0, int(tm->tmHeight) - face.EmPixels());
  tm->tmAveCharWidth = face.Advance(U'x');
  int widest = 0;
  // The widest advance is taken only over printable ASCII, 0x20 to 0x7E.
  for (char32_t c = 0x20; c < 0x7F; ++c) widest = std::max(widest, face.Advance(c));
  tm->tmMaxCharWidth = widest;
  // A weight of 0 is reported as FW_NORMAL.
  tm->tmWeight = font->logFont.lfWeight ? font->logFont.lfWeight : FW_NORMAL;
  tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = 96;
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = 0xFF;
  tm->tmDefaultChar = '?';
  tm->tmBreakChar = ' ';
  tm->tmItalic = font->logFont.lfItalic;
  tm->tmUnderlined = font->logFont.lfUnderline;
  tm->tmStruckOut = font->logFont.lfStrikeOut;
  tm->tmPitchAndFamily = font->logFont.lfPitchAndFamily;
  tm->tmCharSet = font->logFont.lfCharSet;
  return TRUE;
}

namespace win {
// Returns the face's file path, or an empty string for a handle that is not a live font.
const char* GetFontFilePath(HFONT font) {
  std::lock_guard<std::recursive_mutex> hold(Lock());
  GdiObject* o = ObjectOf(font);
  if (!o || o->kind != Kind::Font) return "";
  return static_cast<HFONT__*>(o)->face->Path().c_str();
}
}  // namespace win
