// Draws Skin/Skin.bmp, the 1024 x 768, 24-bit picture every window of the control panel is
// drawn from, and the splash picture (316 x 236, 8 bits per pixel). The look is a dark
// hardware-style panel: bevelled keys with a lit pressed state, green LCD strips for the
// titles, pixel digits and lamps. Every place comes from SkinLayout.h.
//
// usage: skingen <Skin.bmp> [<splash.bmp>]
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "SkinLayout.h"

namespace {

using namespace skin;

// A colour as three channels from 0 to 1, the range cairo's source calls take; there is no alpha
// here, so callers that need it pass it apart.
struct Colour {
  double r, g, b;
};
// Scales 0–255 bytes into cairo's 0–1 range, so Rgb(51, 102, 255) gives {0.2, 0.4, 1.0}; constexpr
// lets the panel colours below be fixed before main runs.
constexpr Colour Rgb(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }

// The panel's colours.
const Colour kBody = Rgb(30, 33, 40);
// The lighter body tone, used as the top stop of a pane's gradient so each pane is lit from above.
const Colour kBodyLight = Rgb(44, 48, 58);
// Used both as the dark half of a bevel and for the one-pixel frames drawn around key wells, LCD
// strips and fields.
const Colour kEdgeDark = Rgb(10, 11, 14);
const Colour kEdgeLight = Rgb(74, 80, 96);
// The default inside colour of Well.
const Colour kWell = Rgb(16, 17, 21);
// The accent for caption text; kCaptionDim is the grey for secondary labels.
const Colour kCaption = Rgb(40, 200, 255);
const Colour kCaptionDim = Rgb(110, 120, 140);
// The lower stop of an LcdStrip's gradient; the upper stop is a slightly lighter green.
const Colour kLcd = Rgb(184, 200, 178);
// The amber used for a key's lit, pressed look when no other lit colour is passed.
const Colour kLit = Rgb(255, 176, 32);
const Colour kRed = Rgb(255, 60, 60);
const Colour kGreen = Rgb(60, 255, 110);
const Colour kCyan = Rgb(40, 215, 255);
// The key colour of every sprite: DrawSprite paints pixels less than half covered with it, and
// DimLamp skips pixels equal to it (0xFF0099 there is this same 255, 0, 153).
const Colour kKey = Rgb(255, 0, 153);
const Colour kWhite = Rgb(255, 255, 255);
const Colour kBlack = Rgb(0, 0, 0);

// The numbers double as cell indices: DrawStrip draws state k in cell k, and ArrowCells draws only
// the first three.
enum State { kNormal = 0, kHover = 1, kPressed = 2, kDisabled = 3 };

// Owns one cairo image surface and its context, and mixes two ways of drawing: path calls that go
// through the context's current transform and clip, and SetPixel/Row, which touch the surface's
// memory directly and ignore both.
class Painter {
 public:
  // The surface is RGB24, so each pixel is a 32-bit word with the top byte unused and red, green
  // and blue in the lower three bytes; Row and SetPixel rely on this layout.
  Painter(int width, int height)
      : m_surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height)), m_cr(cairo_create(m_surface)) {
    // Grey antialiasing with slight hinting is set once on the context, so every later text call
    // in Text, Caption and the sprites draws with it.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_set_font_options(m_cr, options);
    cairo_font_options_destroy(options);
  }
  // The context is destroyed before the surface it draws on.
  ~Painter() {
    cairo_destroy(m_cr);
    cairo_surface_destroy(m_surface);
  }
  // Copying is deleted because two copies would both destroy the same surface and context.
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  cairo_t* cr() { return m_cr; }
  cairo_surface_t* surface() { return m_surface; }

  void SetColour(Colour c, double alpha = 1.0) { cairo_set_source_rgba(m_cr, c.r, c.g, c.b, alpha); }
  // Fills in user space, so inside a translate the rectangle moves with it, unlike SetPixel.
  void Fill(double x, double y, double w, double h, Colour c) {
    SetColour(c);
    cairo_rectangle(m_cr, x, y, w, h);
    cairo_fill(m_cr);
  }
  // The gradient runs from y to y + h in the current coordinates, so the top colour sits exactly
  // at the box's top edge and the bottom colour at its bottom edge whatever the box's position.
  void VerticalGradient(double x, double y, double w, double h, Colour top, Colour bottom) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + h);
    cairo_pattern_add_color_stop_rgb(p, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(p, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(m_cr, p);
    cairo_rectangle(m_cr, x, y, w, h);
    cairo_fill(m_cr);
    cairo_pattern_destroy(p);
  }
  // Only builds a closed path of four corner arcs and leaves it on the context; the caller chooses
  // fill, stroke or clip. The radius is capped at half the smaller side, so a 10 x 4 box with r =
  // 3 gets r = 2 and its short ends become half circles.
  void RoundRect(double x, double y, double w, double h, double r) {
    r = std::min({r, w / 2, h / 2});
    cairo_new_sub_path(m_cr);
    cairo_arc(m_cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(m_cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(m_cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(m_cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(m_cr);
  }
  // A one-pixel frame inside the box: light top-left and dark bottom-right, or the other way.
  void Bevel(double x, double y, double w, double h, bool sunken) {
    // Raised boxes get light top-left and dark bottom-right edges; sunken ones swap them.
    const Colour tl = sunken ? kEdgeDark : kEdgeLight;
    const Colour br = sunken ? kEdgeLight : kEdgeDark;
    // Four one-pixel fills; the bottom and right ones are drawn last, so they cover the shared
    // corner pixels.
    Fill(x, y, w, 1, tl);
    Fill(x, y, 1, h, tl);
    Fill(x, y + h - 1, w, 1, br);
    Fill(x + w - 1, y, 1, h, br);
  }
  // A sunken well: dark inside, bevelled.
  void Well(double x, double y, double w, double h, Colour inside = kWell) {
    // The inside is filled first and the sunken bevel drawn over its outer pixel ring, so the well
    // keeps its full size and the frame sits within it.
    Fill(x, y, w, h, inside);
    Bevel(x, y, w, h, true);
  }
  // Text placed in a box: align -1 left, 0 centre, 1 right; vertically centred.
  void Text(const std::string& text, double x, double y, double w, double h, double size, Colour c, int align = 0,
            bool bold = true, const char* face = "DejaVu Sans") {
    // The face and size are left selected on the context after the call; Caption depends on this
    // when it measures the same text right after.
    cairo_select_font_face(m_cr, face, CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(m_cr, size);
    cairo_text_extents_t ext;
    cairo_text_extents(m_cr, text.c_str(), &ext);
    cairo_font_extents_t fext;
    cairo_font_extents(m_cr, &fext);
    double tx = x;
    // Horizontal placement uses the advance width; any other align value below zero keeps tx at x.
    // Centre example: w = 40 and an advance of 22 give tx = x + 9.
    if (align == 0) tx = x + (w - ext.x_advance) / 2;
    if (align > 0) tx = x + w - ext.x_advance;
    // The baseline is put where the font's ascent and descent are centred in the box: with h = 14,
    // ascent 8 and descent 2, ty = y + 10.
    const double ty = y + (h + fext.ascent - fext.descent) / 2;
    SetColour(c);
    // The start point is rounded to whole pixels so glyph stems land on the pixel grid instead of
    // being smeared over two columns.
    cairo_move_to(m_cr, std::round(tx), std::round(ty));
    cairo_show_text(m_cr, text.c_str());
  }
  // Text turned a quarter to the left, reading upwards, centred in the box.
  void TextUp(const std::string& text, double x, double y, double w, double h, double size, Colour c) {
    // Moving the origin to the box's bottom-left and turning by -90° makes Text's x axis run up
    // the box, so the box's height is passed as Text's width and its width as Text's height.
    cairo_save(m_cr);
    cairo_translate(m_cr, x, y + h);
    cairo_rotate(m_cr, -M_PI / 2);
    Text(text, 0, 0, h, w, size, c);
    cairo_restore(m_cr);
  }
  // Fills a closed triangle; the Icon helpers below build their arrows from it.
  void Triangle(double x1, double y1, double x2, double y2, double x3, double y3, Colour c) {
    SetColour(c);
    cairo_move_to(m_cr, x1, y1);
    cairo_line_to(m_cr, x2, y2);
    cairo_line_to(m_cr, x3, y3);
    cairo_close_path(m_cr);
    cairo_fill(m_cr);
  }
  void Disc(double cx, double cy, double r, Colour c, double alpha = 1.0) {
    SetColour(c, alpha);
    cairo_arc(m_cr, cx, cy, r, 0, 2 * M_PI);
    cairo_fill(m_cr);
  }
  // A radial fade from 55% opacity at the centre to nothing at radius r, painted over whatever is
  // below.
  void Glow(double cx, double cy, double r, Colour c) {
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
    cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, 0.55);
    cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0.0);
    cairo_set_source(m_cr, p);
    cairo_arc(m_cr, cx, cy, r, 0, 2 * M_PI);
    cairo_fill(m_cr);
    cairo_pattern_destroy(p);
  }

  // Flushes pending cairo drawing before returning a raw pointer, so the words read match what has
  // been drawn; the stride is the surface's byte count per row, which can exceed four times the
  // width.
  std::uint32_t* Row(int y) {
    cairo_surface_flush(m_surface);
    return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(m_surface) +
                                            static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(m_surface));
  }
  // Writes the pixel straight into memory in absolute surface coordinates, ignoring any translate
  // or clip in force, then marks the surface dirty so later cairo drawing sees the change. Each
  // channel is rounded, e.g. 0.2 becomes 51.
  void SetPixel(int x, int y, Colour c) {
    Row(y)[x] = 0xFF000000u | static_cast<std::uint32_t>(std::lround(c.r * 255)) << 16 |
                static_cast<std::uint32_t>(std::lround(c.g * 255)) << 8 | static_cast<std::uint32_t>(std::lround(c.b * 255));
    cairo_surface_mark_dirty(m_surface);
  }

 private:
  cairo_surface_t* m_surface;
  cairo_t* m_cr;
};

using CellPainter = std::function<void(Painter&, State, double w, double h)>;

// One key cell: a rounded, bevelled key face whose look follows the state.
void KeyFace(Painter& p, State s, double w, double h, Colour lit) {
  // The corner radius is 3 for any cell at least 12 pixels on its short side; a 10 x 8 cell gets
  // 2.
  cairo_t* cr = p.cr();
  const double r = std::min(3.0, std::min(w, h) / 4);
  Colour top = Rgb(70, 76, 92), bottom = Rgb(38, 42, 52);
  if (s == kHover) top = Rgb(88, 96, 116), bottom = Rgb(50, 56, 70);
  if (s == kPressed) top = Rgb(24, 26, 32), bottom = Rgb(44, 48, 60);
  if (s == kDisabled) top = Rgb(40, 42, 48), bottom = Rgb(34, 36, 42);
  // The whole cell is filled with the body colour first, so the corners outside the rounded
  // outline show the panel, not whatever was there before.
  p.Fill(0, 0, w, h, kBody);
  cairo_pattern_t* pat = cairo_pattern_create_linear(0, 0, 0, h);
  cairo_pattern_add_color_stop_rgb(pat, 0, top.r, top.g, top.b);
  cairo_pattern_add_color_stop_rgb(pat, 1, bottom.r, bottom.g, bottom.b);
  // The half-pixel inset puts the 1-pixel stroke below exactly on pixel centres, and fill_preserve
  // keeps the outline path so the same shape is both filled and stroked.
  p.RoundRect(0.5, 0.5, w - 1, h - 1, r);
  cairo_set_source(cr, pat);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(pat);
  // The edge is cyan on hover, the caller's lit colour when pressed, and dark otherwise, including
  // disabled.
  const Colour edge = s == kHover ? Rgb(40, 170, 220) : (s == kPressed ? lit : kEdgeDark);
  p.SetColour(edge);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  // Only the normal and hover states get the top highlight, so pressed keys read as pushed in;
  // hover's is brighter (0.28 against 0.18).
  if (s == kNormal || s == kHover) {
    // A thin highlight along the top edge.
    p.SetColour(kWhite, s == kHover ? 0.28 : 0.18);
    cairo_move_to(cr, r + 1, 1.5);
    cairo_line_to(cr, w - r - 1, 1.5);
    cairo_stroke(cr);
  }
}

// The colour of a key's pictogram or label in a state.
Colour InkOf(State s, Colour lit) {
  // Normal and any value outside the four states fall to the default light grey; pressed takes the
  // key's own lit colour.
  switch (s) {
    case kHover: return Rgb(240, 244, 250);
    case kPressed: return lit;
    case kDisabled: return Rgb(78, 82, 92);
    default: return Rgb(200, 206, 216);
  }
}

// The shape cell: white outside, black inside the key's rounded outline.
void ShapeCell(Painter& p, double w, double h) {
  // The fifth cell of every strip: a two-colour mask of the key's outline, with the same corner
  // radius rule as KeyFace.
  cairo_t* cr = p.cr();
  p.Fill(0, 0, w, h, kWhite);
  // Antialiasing is turned off while filling so the mask holds only pure black and white pixels,
  // then set back to the default for everything drawn after it.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  p.RoundRect(0, 0, w, h, std::min(3.0, std::min(w, h) / 4));
  p.SetColour(kBlack);
  cairo_fill(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
}

// Draws the five cells of a strip; `rows` limits what is drawn of each cell (taller strips
// whose lower rows belong to a neighbour).
void DrawStrip(Painter& p, const Strip& s, const CellPainter& face, int rows = 0) {
  // rows = 0 means the strip's full height. Each cell k sits at s.x + k * s.w, so a strip 40 wide
  // at x = 100 has its cells at 100, 140, 180, 220 and 260.
  const int h = rows > 0 ? rows : s.h;
  cairo_t* cr = p.cr();
  for (int k = 0; k < 5; ++k) {
    // Saving, translating and clipping per cell lets each painter draw from its own origin and
    // keeps any glow or text that overflows out of the neighbouring cells and rows; the restore
    // undoes both.
    cairo_save(cr);
    cairo_translate(cr, s.x + k * s.w, s.y);
    cairo_rectangle(cr, 0, 0, s.w, h);
    cairo_clip(cr);
    // Cells 0 to 3 are the four states in State order; cell 4 is always the shape mask.
    if (k == 4)
      ShapeCell(p, s.w, h);
    else
      face(p, static_cast<State>(k), s.w, h);
    cairo_restore(cr);
  }
}

// A key with a text label.
CellPainter LabelKey(std::string label, double size, Colour lit = kLit) {
  // The label is captured by value, so the painter stays valid after the argument string is gone.
  return [label, size, lit](Painter& p, State s, double w, double h) {
    KeyFace(p, s, w, h, lit);
    // Pressed keys move their content one pixel right and down, matching the sunken face.
    const double shift = s == kPressed ? 1 : 0;
    p.Text(label, shift, shift, w, h, size, InkOf(s, lit));
  };
}

// A key with a pictogram and a short label beside it.
CellPainter IconKey(std::function<void(Painter&, Colour, double x, double y, double size)> icon, std::string label,
                    double size, Colour iconColour, Colour lit = kLit) {
  // The icon function, label, size and colours are all copied into the painter.
  return [=](Painter& p, State s, double w, double h) {
    KeyFace(p, s, w, h, lit);
    const double shift = s == kPressed ? 1 : 0;
    const Colour ink = InkOf(s, lit);
    // The icon keeps its own colour when normal or hovered, takes the lit colour when pressed, and
    // the dim ink when disabled.
    const Colour iconInk = s == kDisabled ? ink : (s == kPressed ? lit : iconColour);
    // The icon is 8 pixels less than the cell height, kept between 4 and 8: h = 14 gives 6, h = 20
    // gives 8, h = 10 gives 4.
    const double iconSize = std::clamp(h - 8, 4.0, 8.0);
    double textWidth = 0;
    if (!label.empty()) {
      // The label is measured with the same face and weight Text will use, and 3 pixels of gap are
      // added, so the icon and label can be centred together.
      cairo_select_font_face(p.cr(), "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
      cairo_set_font_size(p.cr(), size);
      cairo_text_extents_t ext;
      cairo_text_extents(p.cr(), label.c_str(), &ext);
      textWidth = ext.x_advance + 3;
    }
    const double total = iconSize + textWidth;
    // Example: w = 60, an 8-pixel icon and a 20-pixel advance give textWidth 23, total 31, and x0
    // = round(14.5) = 15 (plus 1 when pressed).
    const double x0 = std::round((w - total) / 2) + shift;
    icon(p, iconInk, x0, std::round((h - iconSize) / 2) + shift, iconSize);
    // The label starts 3 pixels right of the icon and is left-aligned in a box exactly textWidth
    // wide.
    if (!label.empty()) p.Text(label, x0 + iconSize + 3, shift, textWidth, h, size, ink, -1);
  };
}

// Each Icon helper fits its shape in the square with its top-left at (x, y) and side s.
void IconDot(Painter& p, Colour c, double x, double y, double s) { p.Disc(x + s / 2, y + s / 2, s / 2, c); }
void IconSquare(Painter& p, Colour c, double x, double y, double s) { p.Fill(x, y, s, s, c); }
void IconPlay(Painter& p, Colour c, double x, double y, double s) { p.Triangle(x, y, x + s, y + s / 2, x, y + s, c); }
void IconUp(Painter& p, Colour c, double x, double y, double s) { p.Triangle(x, y + s, x + s / 2, y, x + s, y + s, c); }
void IconDown(Painter& p, Colour c, double x, double y, double s) { p.Triangle(x, y, x + s, y, x + s / 2, y + s, c); }
void IconLeft(Painter& p, Colour c, double x, double y, double s) { p.Triangle(x + s, y, x, y + s / 2, x + s, y + s, c); }
// A tab strip along the top and a body two pixels wider than s.
void IconFolder(Painter& p, Colour c, double x, double y, double s) {
  p.Fill(x, y + 1, s * 0.45, 2, c);
  p.Fill(x, y + 2, s + 2, s - 2, c);
}
// A rounded loop stroked 1.6 wide, with a small arrowhead over its top-right end; it reaches about
// 2.5 pixels right of the s square.
void IconLoop(Painter& p, Colour c, double x, double y, double s) {
  cairo_t* cr = p.cr();
  p.SetColour(c);
  cairo_set_line_width(cr, 1.6);
  p.RoundRect(x + 0.8, y + 1.8, s + 2, s - 3, 2.5);
  cairo_stroke(cr);
  p.Triangle(x + s - 1, y, x + s + 2.5, y + 1.8, x + s - 1, y + 3.8, c);
}

// A sprite drawn with anti-aliasing and then cut out onto the key colour (pixels less than
// half covered become key), so no blended pixel comes near the key.
void DrawSprite(Painter& p, const Box& b, Colour key, const std::function<void(cairo_t*)>& draw) {
  // The sprite is drawn on its own transparent ARGB32 surface of the box's size, so the caller
  // draws from (0, 0) and the main picture's transform plays no part.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, b.w, b.h);
  cairo_t* cr = cairo_create(s);
  draw(cr);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < b.h; ++y)
    for (int x = 0; x < b.w; ++x) {
      // ARGB32 words hold alpha in the top byte and colour channels premultiplied by alpha.
      const std::uint32_t v = reinterpret_cast<const std::uint32_t*>(data + y * stride)[x];
      const int a = static_cast<int>(v >> 24);
      // Pixels with alpha below 128 become the key colour outright, so no half-transparent edge
      // blends toward it.
      if (a < 128) {
        p.SetPixel(b.x + x, b.y + y, key);
        continue;
      }
      // Undoes the premultiplication: with a = 200 and a stored channel of 100, 100 * 255 / 200 =
      // 127.5 gives 0.5. The min keeps the result at most 1.
      auto un = [a](std::uint32_t c) { return std::min(255.0, c * 255.0 / a) / 255.0; };
      Colour c{un((v >> 16) & 0xFF), un((v >> 8) & 0xFF), un(v & 0xFF)};
      // Keep clear of the key itself.
      if (std::fabs(c.r - key.r) < 0.02 && std::fabs(c.g - key.g) < 0.02 && std::fabs(c.b - key.b) < 0.02) c.b += 0.05;
      p.SetPixel(b.x + x, b.y + y, c);
    }
  cairo_surface_destroy(s);
}

// 5 x 9 pixel digits for the time display.
const char* const kDigitRows[10][9] = {
    {".###.", "#...#", "#..##", "#.#.#", "#.#.#", "##..#", "#...#", "#...#", ".###."},
    {"..#..", ".##..", "#.#..", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"},
    {".###.", "#...#", "....#", "....#", "...#.", "..#..", ".#...", "#....", "#####"},
    {".###.", "#...#", "....#", "....#", "..##.", "....#", "....#", "#...#", ".###."},
    {"...#.", "..##.", ".#.#.", "#..#.", "#..#.", "#####", "...#.", "...#.", "...#."},
    {"#####", "#....", "#....", "####.", "....#", "....#", "....#", "#...#", ".###."},
    {".###.", "#...#", "#....", "#....", "####.", "#...#", "#...#", "#...#", ".###."},
    {"#####", "....#", "....#", "...#.", "...#.", "..#..", "..#..", "..#..", "..#.."},
    {".###.", "#...#", "#...#", "#...#", ".###.", "#...#", "#...#", "#...#", ".###."},
    {".###.", "#...#", "#...#", "#...#", ".####", "....#", "....#", "#...#", ".###."},
};
// The caller must pass d from 0 to 9; each row string's '#' marks an on pixel. Drawn with
// SetPixel, so x and y are absolute and any current translate is ignored.
void Digit(Painter& p, int d, int x, int y, Colour on, Colour off) {
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < 5; ++c) p.SetPixel(x + c, y + r, kDigitRows[d][r][c] == '#' ? on : off);
}

// A light LCD strip for a title the program writes in grey or black.
void LcdStrip(Painter& p, double x, double y, double w, double h) {
  // The whole box is filled dark first and the gradient drawn one pixel in from each side, which
  // leaves a one-pixel dark frame.
  p.Fill(x, y, w, h, kEdgeDark);
  p.VerticalGradient(x + 1, y + 1, w - 2, h - 2, Rgb(196, 210, 190), kLcd);
}

// A caption band: a name in the accent colour with a thin rule after it.
void Caption(Painter& p, const std::string& name, double x, double y, double w, double h, double size = 9) {
  // Text leaves the caption's face and size selected, so the extents measured next are those of
  // the text just drawn.
  p.Text(name, x, y, w, h, size, kCaption, -1);
  cairo_text_extents_t ext;
  cairo_text_extents(p.cr(), name.c_str(), &ext);
  // The rule starts 5 pixels after the name and runs to the band's right edge at half its height;
  // if the name leaves 2 pixels or fewer, no rule is drawn.
  const double rule = x + ext.x_advance + 5;
  if (rule < x + w - 2) p.Fill(rule, y + h / 2, x + w - rule, 1, Rgb(60, 70, 86));
}

// A plain pane body: dark face, faint top light, bevelled edge.
void PaneBody(Painter& p, double x, double y, double w, double h) {
  p.VerticalGradient(x, y, w, h, kBodyLight, kBody);
  p.Bevel(x, y, w, h, false);
}

// A tiny screw head in a corner, for the hardware look.
void Screw(Painter& p, double cx, double cy) {
  // A dark disc of radius 2.5 under a lighter 1.8 disc, crossed by a three-pixel slot.
  p.Disc(cx, cy, 2.5, Rgb(20, 22, 26));
  p.Disc(cx, cy, 1.8, Rgb(110, 116, 128));
  p.Fill(cx - 1.5, cy - 0.4, 3, 0.8, Rgb(40, 44, 50));
}

// ---------------------------------------------------------------------------------------------
// The pieces.

void DrawTakeManagerKeys(Painter& p) {
  // Every DrawStrip call here places one key's five cells at the position its Strip constant
  // gives.
  DrawStrip(p, kScreenModeWindow, [](Painter& p, State s, double w, double h) {
    KeyFace(p, s, w, h, kCyan);
    const Colour ink = InkOf(s, kCyan);
    const double d = s == kPressed ? 1 : 0;
    // A monitor.
    p.Fill(14 + d, 6 + d, 21, 14, ink);
    p.Fill(16 + d, 8 + d, 17, 10, s == kPressed ? Rgb(10, 40, 50) : Rgb(20, 24, 30));
    p.Fill(22 + d, 20 + d, 5, 3, ink);
    p.Text("SCREEN", d, 24 + d, w, 14, 8, ink);
  });
  DrawStrip(p, kScreenModeFull, [](Painter& p, State s, double w, double h) {
    KeyFace(p, s, w, h, kRed);
    // The window-mode key stays red in every state but disabled; only its label follows the state
    // ink.
    const Colour ink = s == kDisabled ? InkOf(s, kRed) : kRed;
    const double d = s == kPressed ? 1 : 0;
    p.Glow(24.5, 13, 12, kRed);
    p.Fill(14 + d, 6 + d, 21, 14, ink);
    p.Fill(16 + d, 8 + d, 17, 10, Rgb(60, 10, 10));
    p.Text("WINDOW", d, 24 + d, w, 14, 8, InkOf(s, kRed));
  });
  DrawStrip(p, kSceneWindowToggle, LabelKey("SCENES", 7.5, kCyan));
  DrawStrip(p, kToolWindowToggle, [](Painter& p, State s, double w, double h) {
    KeyFace(p, s, w, h, kCyan);
    const double d = s == kPressed ? 1 : 0;
    p.TextUp("TOOLS", d, d, w, h, 7.5, InkOf(s, kCyan));
  });
  DrawStrip(p, kRecord, IconKey(IconDot, "REC", 7, kRed, kRed));
  DrawStrip(p, kStop, IconKey(IconSquare, "STOP", 7, Rgb(220, 224, 232), kLit));
  DrawStrip(p, kPlay, IconKey(IconPlay, "PLAY", 8, kGreen, kGreen));
  DrawStrip(p, kLoopOff, IconKey(IconLoop, "", 7, Rgb(200, 206, 216), kLit));
  // Normal is drawn with the pressed face, so the key looks engaged even at rest; the real pressed
  // cell differs only by the one-pixel shift.
  DrawStrip(p, kLoopOn, [](Painter& p, State s, double w, double h) {
    // Checked: the loop lamp is lit in every state.
    KeyFace(p, s == kNormal ? kPressed : s, w, h, kLit);
    const double d = s == kPressed ? 1 : 0;
    p.Glow(w / 2, h / 2, 9, kLit);
    IconLoop(p, s == kDisabled ? InkOf(s, kLit) : kLit, 5 + d, 6 + d, 8);
  });
  DrawStrip(p, kOpenFile, IconKey(IconFolder, "", 7, Rgb(230, 200, 120)));

  // Lamps, digits and meter segments.
  DrawSprite(p, kSoundLamp, kKey, [](cairo_t* cr) {
    // A lit speaker.
    cairo_set_source_rgb(cr, kGreen.r, kGreen.g, kGreen.b);
    cairo_rectangle(cr, 1, 5, 4, 5);
    cairo_fill(cr);
    cairo_move_to(cr, 5, 5);
    cairo_line_to(cr, 10, 1);
    cairo_line_to(cr, 10, 14);
    cairo_line_to(cr, 5, 10);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_set_line_width(cr, 1.4);
    cairo_arc(cr, 10, 7.5, 3.5, -0.9, 0.9);
    cairo_stroke(cr);
    cairo_arc(cr, 10, 7.5, 6, -0.9, 0.9);
    cairo_stroke(cr);
  });
  DrawSprite(p, kMouseLamp, kKey, [](cairo_t* cr) {
    // A lit mouse.
    cairo_set_source_rgb(cr, kLit.r, kLit.g, kLit.b);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 7.5, 6, 6, M_PI, 2 * M_PI);
    cairo_arc(cr, 7.5, 11, 6, 0, M_PI);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.2, 0.12, 0.0);
    cairo_rectangle(cr, 7, 1, 1, 6);
    cairo_fill(cr);
  });
  // Digits 0 to 9 sit side by side, 5 pixels apart, so digit d starts at kDigit0.x + 5 * d.
  for (int d = 0; d < 10; ++d) Digit(p, d, kDigit0.x + 5 * d, kDigit0.y, kCyan, kBlack);
  p.Fill(kSegmentLow.x, kSegmentLow.y, kSegmentLow.w, kSegmentLow.h, kGreen);
  p.Fill(kSegmentLow.x, kSegmentLow.y + 5, kSegmentLow.w, 1, Rgb(30, 150, 60));
  p.Fill(kSegmentHigh.x, kSegmentHigh.y, kSegmentHigh.w, kSegmentHigh.h, kRed);
  p.Fill(kSegmentHigh.x, kSegmentHigh.y + 5, kSegmentHigh.w, 1, Rgb(150, 30, 30));
}

// The unlit look of a sprite's place: the same outline, dim.
void DimLamp(Painter& p, const Box& lamp, int x, int y) {
  // Reads the lit sprite already drawn at the lamp's box, so it must run after
  // DrawTakeManagerKeys, as main orders it.
  for (int j = 0; j < lamp.h; ++j) {
    const std::uint32_t* src = p.Row(lamp.y + j);
    // The source row is copied before any pixel is written, so writes to the destination cannot
    // feed back into the pixels still to be read.
    std::vector<std::uint32_t> row(src + lamp.x, src + lamp.x + lamp.w);
    for (int i = 0; i < lamp.w; ++i) {
      const std::uint32_t v = row[static_cast<std::size_t>(i)];
      // Key pixels are skipped, leaving the destination's own background there.
      if ((v & 0xFFFFFF) == 0xFF0099) continue;
      // The grey level is the plain average of the three channels; white (255) gives Rgb(71, 75,
      // 83), black gives Rgb(40, 44, 52).
      const int l = static_cast<int>(((v >> 16 & 0xFF) + (v >> 8 & 0xFF) + (v & 0xFF)) / 3);
      const Colour dim = Rgb(40 + l / 8, 44 + l / 8, 52 + l / 8);
      p.SetPixel(x + i, y + j, dim);
    }
  }
}

// Everything between save and restore is placed relative to the pane's top-left; calls after the
// restore, and Digit even inside it, use absolute pixels.
void DrawTakeManager(Painter& p) {
  const Box& b = kTakeManager;
  // The pane body is drawn in absolute coordinates before the translate.
  PaneBody(p, b.x, b.y, b.w, b.h);
  cairo_t* cr = p.cr();
  cairo_save(cr);
  cairo_translate(cr, b.x, b.y);
  // Caption and Screw positions here are relative to the pane.
  Caption(p, "TAKE", 8, 2, 160, 13);
  Screw(p, 312, 5);
  // Key wells behind the buttons.
  for (const Box& k : {kTmScreen, kTmScenes, kTmTool, kTmRecord, kTmStop, kTmPlay, kTmLoop, kTmOpen, kTmSound})
    p.Fill(k.x - 1, k.y - 1, k.w + 2, k.h + 2, kEdgeDark);
  // The display: lamps, time and level.
  p.Well(78, 16, 98, 68, Rgb(8, 10, 12));
  p.Text("SND", 80, 18, 40, 10, 6.5, kCaptionDim, -1);
  p.Text("MOUSE", 80, 28, 40, 10, 6.5, kCaptionDim, -1);
  p.Text("TIME", 80, 48, 32, 12, 6.5, kCaptionDim, -1);
  p.Text("LEVEL", 80, 69, 32, 12, 6.5, kCaptionDim, -1);
  p.Text("TR", 154, 58, 12, 9, 5.5, kCaptionDim, 0, false);
  p.Text("BT", 164, 58, 12, 9, 5.5, kCaptionDim, 0, false);
  // Separators of minutes, seconds and hundredths; the digit places show eights dimly.
  for (int x : {kTmMinutesX, kTmSecondsX, kTmHundredthsX}) {
    // Digit draws through SetPixel, which ignores the translate, so the pane's offset is added by
    // hand. Each place holds two dim eights 7 pixels apart.
    Digit(p, 8, b.x + x, b.y + kTmDigitsY, Rgb(16, 40, 48), Rgb(8, 10, 12));
    Digit(p, 8, b.x + x + 7, b.y + kTmDigitsY, Rgb(16, 40, 48), Rgb(8, 10, 12));
  }
  // These one-pixel colon and point marks go through Fill and so stay pane-relative.
  p.Fill(kTmSecondsX - 3, kTmDigitsY + 2, 1, 1, kCyan);
  p.Fill(kTmSecondsX - 3, kTmDigitsY + 6, 1, 1, kCyan);
  p.Fill(kTmHundredthsX - 3, kTmDigitsY + 8, 1, 1, kCyan);
  // Titles.
  p.Text("FILE", 178, 40, 30, 20, 6.5, kCaptionDim, -1);
  p.Text("TRACK", 178, 64, 30, 20, 6.5, kCaptionDim, -1);
  LcdStrip(p, kTmTakeTitle.x, kTmTakeTitle.y, kTmTakeTitle.w, kTmTakeTitle.h);
  LcdStrip(p, kTmSoundTitle.x, kTmSoundTitle.y, kTmSoundTitle.w, kTmSoundTitle.h);
  cairo_restore(cr);
  // Unlit lamps and meter in the display.
  DimLamp(p, kSoundLamp, b.x + kTmSoundLamp.x, b.y + kTmSoundLamp.y);
  DimLamp(p, kMouseLamp, b.x + kTmMouseLamp.x, b.y + kTmMouseLamp.y);
  // Ten black meter places at a pitch of 6, each 5 wide, so the last starts at kTmMeterX + 54.
  for (int k = 0; k < 10; ++k) p.Fill(b.x + kTmMeterX + 6 * k, b.y + kTmMeterY, 5, 6, kBlack);
  p.Fill(b.x + kTmTransitionLamp.x, b.y + kTmTransitionLamp.y, 5, 5, Rgb(20, 40, 24));
  p.Fill(b.x + kTmAccentLamp.x, b.y + kTmAccentLamp.y, 5, 5, Rgb(40, 20, 20));
}

// The keys are drawn first and the pane afterwards; pane drawing covers only the pane's box.
void DrawPublicController(Painter& p) {
  DrawStrip(p, kTap, [](Painter& p, State s, double w, double h) {
    KeyFace(p, s, w, h, kLit);
    const double d = s == kPressed ? 1 : 0;
    // Only the pressed tap key glows, with a 26-pixel radius that reaches past the cell but is
    // held in by DrawStrip's clip.
    if (s == kPressed) p.Glow(w / 2, h / 2, 26, kLit);
    p.Text("TAP", d, d - 4, w, h, 14, InkOf(s, kLit));
    // "TAP" sits 4 pixels above the centre line and "TEMPO" 10 below it.
    p.Text("TEMPO", d, d + 10, w, h, 7, s == kDisabled ? InkOf(s, kLit) : kCaptionDim);
  });
  DrawStrip(p, kTempoUp, IconKey(IconUp, "", 6, Rgb(220, 224, 232)));
  DrawStrip(p, kTempoDown, IconKey(IconDown, "", 6, Rgb(220, 224, 232)));
  for (int k = 0; k < 3; ++k)
    DrawStrip(p, kAssign[k], [k](Painter& p, State s, double w, double h) {
      KeyFace(p, s, w, h, kCyan);
      const double d = s == kPressed ? 1 : 0;
      const Colour ink = InkOf(s, kCyan);
      IconLeft(p, ink, 4 + d, 4 + d, 6);
      p.Text(std::to_string(k + 1), 10 + d, 1 + d, 14, 12, 9, ink);
      p.Text("SET", d, 12 + d, w, 12, 6.5, ink);
    });

  const Box& b = kPublic;
  PaneBody(p, b.x, b.y, b.w, b.h);
  cairo_t* cr = p.cr();
  cairo_save(cr);
  cairo_translate(cr, b.x, b.y);
  p.Text("BPM", 2, 3, 40, 12, 8, kCaption, -1);
  Caption(p, "PUBLIC", 68, 0, 210, 7, 6.5);
  p.Fill(kPcTempo.x - 1, kPcTempo.y - 1, kPcTempo.w + 2, kPcTempo.h + 2, kEdgeDark);
  p.Fill(41, 15, 22, 21, kEdgeDark);
  p.Fill(0, 40, 64, 46, kEdgeDark);
  for (int k = 0; k < 3; ++k) {
    // Three slot wells stacked at a pitch of 26 from kPcSlotY, each with a dark block filling the
    // pane's last 28 pixels.
    const int y = kPcSlotY + 26 * k;
    p.Well(kPcSlotX, y, kPcSlotRight - kPcSlotX, 26, Rgb(22, 24, 30));
    p.Text("SLOT " + std::to_string(k + 1), kPcSlotX + 6, y, 120, 26, 8, Rgb(70, 78, 92), -1);
    p.Fill(b.w - 28, y, 28, 26, kEdgeDark);
  }
  cairo_restore(cr);
}

void DrawSceneSelect(Painter& p) {
  DrawStrip(p, kStore, IconKey(IconDot, "STORE", 8, kRed, kRed));
  DrawStrip(p, kClear, LabelKey("CLEAR", 8));
  DrawStrip(p, kSceneMenu, IconKey(IconDown, "SCENE FILE", 8, kCaptionDim, kCyan));

  const Box& b = kSceneSelect;
  PaneBody(p, b.x, b.y, b.w, b.h);
  cairo_t* cr = p.cr();
  cairo_save(cr);
  cairo_translate(cr, b.x, b.y);
  // A darker 40-pixel band down the left side carries the upward title and the row letters.
  p.Fill(0, 0, 40, 148, Rgb(22, 24, 30));
  p.TextUp("SCENES", 0, 0, 22, 148, 10, kCaption);
  // Three rows of twelve wells at a pitch of kSsPitch, numbered row by row: row A holds 1 to 12,
  // row C holds 25 to 36.
  for (int r = 0; r < 3; ++r) {
    static const char* const kRows[3] = {"A", "B", "C"};
    p.Text(kRows[r], 22, kSsGridY + kSsPitch * r, 18, kSsCell, 10, kCaptionDim);
    for (int c = 0; c < 12; ++c) {
      const double x = kSsGridX + kSsPitch * c, y = kSsGridY + kSsPitch * r;
      // Each well is one pixel larger than the cell on every side, so the cell itself is the dark
      // inside.
      p.Well(x - 1, y - 1, kSsCell + 2, kSsCell + 2, Rgb(12, 13, 16));
      p.Text(std::to_string(r * 12 + c + 1), x, y, kSsCell, kSsCell, 9, Rgb(44, 50, 60));
    }
  }
  for (const Box& k : {kSsStore, kSsClear, kSsMenu}) p.Fill(k.x - 1, k.y - 1, k.w + 2, k.h + 2, kEdgeDark);
  // The title strip is inset one pixel on top and two in height and width from its box.
  LcdStrip(p, kSsTitle.x, kSsTitle.y + 1, kSsTitle.w - 2, kSsTitle.h - 2);
  Screw(p, 6, 164);
  cairo_restore(cr);
}

void DrawMediaKeys(Painter& p) {
  DrawStrip(p, kMediaMenu, IconKey(IconDown, "MEDIA FILE", 8, kCaptionDim, kCyan));
  // Category tabs: the button writes the category's name on them.
  DrawStrip(p, kCategory, [](Painter& p, State s, double w, double h) {
    // The tab carries no text, and pressed adds a two-pixel lit bar three pixels above the bottom.
    KeyFace(p, s, w, h, kLit);
    if (s == kPressed) p.Fill(4, h - 3, w - 8, 2, kLit);
  });
}

void DrawScrollBarPieces(Painter& p) {
  DrawStrip(p, kScrollUp, IconKey(IconUp, "", 6, Rgb(210, 216, 226), kCyan));
  DrawStrip(p, kScrollDown, IconKey(IconDown, "", 6, Rgb(210, 216, 226), kCyan));
  // hover 0 draws the plain thumb and 1 the hover one, into separate boxes.
  for (int hover = 0; hover < 2; ++hover) {
    const Box& b = hover ? kScrollThumbHover : kScrollThumb;
    DrawSprite(p, b, kKey, [hover](cairo_t* cr) {
      // The gradient runs across the 17-pixel width, so the lighter side is the left.
      cairo_pattern_t* pat = cairo_pattern_create_linear(0, 0, 17, 0);
      const Colour a = hover ? Rgb(100, 110, 134) : Rgb(76, 84, 102);
      const Colour z = hover ? Rgb(64, 72, 90) : Rgb(46, 52, 64);
      cairo_pattern_add_color_stop_rgb(pat, 0, a.r, a.g, a.b);
      cairo_pattern_add_color_stop_rgb(pat, 1, z.r, z.g, z.b);
      cairo_new_sub_path(cr);
      // A rounded rectangle of radius 3 whose outer edges sit at 0.5 and 16.5 across and 0.5 and
      // 45.5 down.
      cairo_arc(cr, 13.5, 3.5, 3, -M_PI / 2, 0);
      cairo_arc(cr, 13.5, 42.5, 3, 0, M_PI / 2);
      cairo_arc(cr, 3.5, 42.5, 3, M_PI / 2, M_PI);
      cairo_arc(cr, 3.5, 3.5, 3, M_PI, 3 * M_PI / 2);
      cairo_close_path(cr);
      cairo_set_source(cr, pat);
      cairo_fill(cr);
      cairo_pattern_destroy(pat);
      const Colour grip = hover ? kCyan : Rgb(130, 140, 160);
      cairo_set_source_rgb(cr, grip.r, grip.g, grip.b);
      // Three grip lines, 9 wide and 3 pixels apart, at y = 19, 22 and 25.
      for (int i = 0; i < 3; ++i) {
        cairo_rectangle(cr, 4, 19 + 3 * i, 9, 1);
        cairo_fill(cr);
      }
    });
  }
}

// A slider thumb on a key background of its own top-left pixel.
void Thumb(Painter& p, const Box& b, bool hover) {
  // The box is captured by value, so the lambda sizes the thumb from b.w and b.h.
  DrawSprite(p, b, kKey, [b, hover](cairo_t* cr) {
    const Colour face = hover ? Rgb(120, 220, 255) : Rgb(190, 198, 214);
    cairo_new_sub_path(cr);
    const double r = 2.5;
    // The outline is inset half a pixel so the one-pixel stroke lands on whole pixels.
    cairo_arc(cr, b.w - r - 0.5, r + 0.5, r, -M_PI / 2, 0);
    cairo_arc(cr, b.w - r - 0.5, b.h - r - 0.5, r, 0, M_PI / 2);
    cairo_arc(cr, r + 0.5, b.h - r - 0.5, r, M_PI / 2, M_PI);
    cairo_arc(cr, r + 0.5, r + 0.5, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, face.r, face.g, face.b);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.05, 0.05, 0.07);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.2, 0.22, 0.26);
    // A one-pixel groove down the centre, leaving 3 pixels at the top and bottom.
    cairo_rectangle(cr, b.w / 2 - 0.5, 3, 1, b.h - 6);
    cairo_fill(cr);
  });
}

// The normal thumb at b and the hover one to its right.
void ThumbPair(Painter& p, const Box& b) {
  Thumb(p, b, false);
  // The hover copy goes in the box of the same size directly to the right.
  Thumb(p, Box{b.x + b.w, b.y, b.w, b.h}, true);
}

// A drop-down arrow in three states side by side (normal, hover, pressed).
void ArrowCells(Painter& p, const Box& b, double iconX, double iconY) {
  // Only the normal, hover and pressed cells are drawn here: no disabled cell, no shape mask and
  // no clip, unlike DrawStrip.
  for (int k = 0; k < 3; ++k) {
    const State s = static_cast<State>(k);
    const double d = s == kPressed ? 1 : 0;
    cairo_save(p.cr());
    cairo_translate(p.cr(), b.x + k * b.w, b.y);
    KeyFace(p, s, b.w, b.h, kCyan);
    IconDown(p, InkOf(s, kCyan), iconX + d, iconY + d, 8);
    cairo_restore(p.cr());
  }
}

void DrawSceneControlKeys(Painter& p) {
  DrawStrip(p, kApply, IconKey(IconPlay, "APPLY", 8, kCyan, kCyan));
  DrawStrip(p, kPlayModeOn, [](Painter& p, State s, double w, double h) {
    // The live key, like the loop-on key, is drawn with the pressed face in its normal state so it
    // reads as engaged.
    KeyFace(p, s == kNormal ? kPressed : s, w, h, kRed);
    const double d = s == kPressed ? 1 : 0;
    if (s != kDisabled) p.Glow(11, h / 2, 8, kRed);
    IconDot(p, s == kDisabled ? InkOf(s, kRed) : kRed, 7 + d, h / 2 - 3 + d, 6);
    p.Text("LIVE", 14 + d, d, w - 14, h, 9, s == kDisabled ? InkOf(s, kRed) : kRed);
  }, 20);
  DrawStrip(p, kPlayModeOff, [](Painter& p, State s, double w, double h) {
    KeyFace(p, s, w, h, kCyan);
    const double d = s == kPressed ? 1 : 0;
    const Colour ink = InkOf(s, kCyan);
    p.Disc(10 + d, h / 2 + d, 3, s == kDisabled ? ink : Rgb(60, 30, 30));
    p.Text("EDIT", 14 + d, d, w - 14, h, 9, ink);
  }, 20);
  ArrowCells(p, kTransitionArrow, 4, 8);
  ThumbPair(p, kTransitionThumb);
}

// A value field: the label side on the left, a light field for the text, the arrow place.
void DrawPropertyPieces(Painter& p) {
  // Every row kind starts from the same flat base with a darker line along its bottom.
  auto rowBase = [&p](const Box& b) {
    p.Fill(b.x, b.y, b.w, b.h, Rgb(24, 26, 32));
    p.Fill(b.x, b.y + b.h - 1, b.w, 1, Rgb(12, 13, 16));
  };
  // Float: a groove from the thumb's first to its last place, with ticks.
  rowBase(kRowSlider);
  {
    // The groove runs 34 pixels in from each side. With a row 200 wide, x0 = x + 34 and x1 = x +
    // 166, and the five ticks fall at 34, 67, 100, 133 and 166 (integer division of 132 * i / 4).
    const int x0 = kRowSlider.x + 28 + 6, x1 = kRowSlider.x + kRowSlider.w - 27 - 7, y = kRowSlider.y + 11;
    p.Fill(x0 - 2, y, x1 - x0 + 4, 4, kEdgeDark);
    p.Fill(x0 - 1, y + 1, x1 - x0 + 2, 2, Rgb(40, 200, 255));
    for (int i = 0; i <= 4; ++i) p.Fill(x0 + (x1 - x0) * i / 4, y + 7, 1, 3, kCaptionDim);
    p.Text("MAX", kRowSlider.x + 2, kRowSlider.y, 26, kRowSlider.h, 6, kCaptionDim);
    p.Text("MIN", kRowSlider.x + kRowSlider.w - 27, kRowSlider.y, 26, kRowSlider.h, 6, kCaptionDim);
  }
  // Check box and vector: a plain row; the vector's fields and the sprite sit on it.
  rowBase(kRowCheck);
  // Text: a light field behind the edit.
  rowBase(kRowString);
  // The dark text field leaves 15 pixels on the left and 41 on the right.
  p.Fill(kRowString.x + 15, kRowString.y + 3, kRowString.w - 15 - 41, kRowString.h - 6, kEdgeDark);
  // Choice and colour: a light field with the arrow's place at the right.
  rowBase(kRowCombo);
  // The LCD field leaves 16 pixels on the left and 38 on the right; the dark arrow place then
  // covers from w - 41, overlapping the field's right end.
  LcdStrip(p, kRowCombo.x + 16, kRowCombo.y + 3, kRowCombo.w - 16 - 38, kRowCombo.h - 6);
  p.Fill(kRowCombo.x + kRowCombo.w - 41, kRowCombo.y + 3, 22, kRowCombo.h - 6, kEdgeDark);

  // On/off sprites.
  for (int on = 0; on < 2; ++on) {
    const Box& b = on ? kCheckOn : kCheckOff;
    DrawSprite(p, b, kKey, [on, b](cairo_t* cr) {
      // A pill shape: two half circles of radius h / 2 - 1 joined by straight sides, one pixel in
      // from each end.
      const double r = b.h / 2.0 - 1;
      cairo_new_sub_path(cr);
      cairo_arc(cr, b.w - r - 1, b.h / 2.0, r, -M_PI / 2, M_PI / 2);
      cairo_arc(cr, r + 1, b.h / 2.0, r, M_PI / 2, 3 * M_PI / 2);
      cairo_close_path(cr);
      const Colour bg = on ? Rgb(30, 90, 50) : Rgb(40, 42, 50);
      cairo_set_source_rgb(cr, bg.r, bg.g, bg.b);
      cairo_fill_preserve(cr);
      cairo_set_source_rgb(cr, 0.04, 0.04, 0.05);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
      // The knob and the word.
      const double kx = on ? b.w - r - 1 : r + 1;
      const Colour knob = on ? kGreen : Rgb(120, 126, 140);
      cairo_set_source_rgb(cr, knob.r, knob.g, knob.b);
      cairo_arc(cr, kx, b.h / 2.0, r - 2, 0, 2 * M_PI);
      cairo_fill(cr);
      cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
      cairo_set_font_size(cr, 7);
      const char* word = on ? "ON" : "OFF";
      cairo_text_extents_t ext;
      cairo_text_extents(cr, word, &ext);
      const double tx = on ? 4 : b.w - 4 - ext.x_advance;
      const Colour ink = on ? kGreen : Rgb(150, 156, 170);
      cairo_set_source_rgb(cr, ink.r, ink.g, ink.b);
      cairo_move_to(cr, std::round(tx), 12);
      cairo_show_text(cr, word);
    });
  }
  ArrowCells(p, kRowArrow, 6, 6);
  ThumbPair(p, kRowThumb);
  // Value-name labels: a flat tab, lit along its left edge when selected.
  DrawStrip(p, kRowLabel, [](Painter& p, State s, double w, double h) {
    const Colour face = s == kHover ? Rgb(52, 58, 72)
                        : s == kPressed ? Rgb(30, 34, 44)
                        : s == kDisabled ? Rgb(30, 31, 35)
                                         : Rgb(40, 44, 54);
    // The face fades to 80% of its colour at the bottom; a right and bottom dark line separate one
    // tab from the next.
    p.VerticalGradient(0, 0, w, h, face, Colour{face.r * 0.8, face.g * 0.8, face.b * 0.8});
    p.Fill(0, h - 1, w, 1, Rgb(12, 13, 16));
    p.Fill(w - 1, 0, 1, h, Rgb(12, 13, 16));
    if (s == kPressed) p.Fill(0, 2, 3, h - 4, kLit);
    if (s == kHover) p.Fill(0, 2, 2, h - 4, kCyan);
  });
}

void DrawToolWindow(Painter& p) {
  // The tool window is a column kToolWidth wide at kToolX; its top kMenuOffset rows are left for a
  // menu bar.
  const int x = kToolX, w = kToolWidth, top = kMenuOffset;
  // The band a menu bar covers.
  p.Fill(x, 0, w, top, Rgb(18, 20, 24));
  cairo_t* cr = p.cr();

  // Layer selector.
  PaneBody(p, x, top + kLayerPaneY, w, kLayerPaneH);
  cairo_save(cr);
  cairo_translate(cr, x, top + kLayerPaneY);
  // One dark field for the icon rows: the selector lays its levels out as they fill, so the
  // picture marks no cells of its own, only a faint dot at every column's pitch.
  p.Well(3, 3, 224, kLayerPaneH - 6, Rgb(14, 15, 19));
  // Faint dots every 6 pixels down, at seven column positions spaced kLayerPitch apart, starting 3
  // pixels left of kLayerCellX.
  for (int yy = 8; yy < kLayerPaneH - 8; yy += 6)
    for (int c = 0; c <= 6; ++c) p.Fill(kLayerCellX + kLayerPitch * c - 3, yy, 1, 1, Rgb(30, 33, 40));
  p.TextUp("LAYERS", 229, 0, 20, kLayerPaneH, 10, kCaption);
  cairo_restore(cr);

  // Property editor: caption band, the view's well and the scroll bar's track.
  PaneBody(p, x, top + kPropertyPaneY, w, kPropertyPaneH);
  cairo_save(cr);
  cairo_translate(cr, x, top + kPropertyPaneY);
  // A 19-pixel caption band across the pane's top, with the name on the left and an LCD strip at x
  // 108.
  p.Fill(1, 1, w - 2, 19, Rgb(22, 24, 30));
  Caption(p, "PROPERTIES", 6, 1, 100, 19);
  LcdStrip(p, 108, 2, 134, 17);
  cairo_restore(cr);
  // The view's well is one pixel larger on every side than kPropertyView, so the frame lies just
  // outside the view.
  p.Well(kPropertyView.x - 1, kPropertyView.y - 1, kPropertyView.w + 2, kPropertyView.h + 2, Rgb(20, 22, 27));
  // Four faint lines at 26-pixel pitch divide the view into five rows.
  for (int r = 1; r < 5; ++r) p.Fill(kPropertyView.x, kPropertyView.y + 26 * r - 1, kPropertyView.w, 1, Rgb(28, 30, 36));
  p.Fill(kScrollTrack.x, kScrollTrack.y, kScrollTrack.w, kScrollTrack.h, Rgb(14, 15, 18));
  // The inner groove is inset 14 pixels at each end, leaving room for the scroll keys.
  p.Fill(kScrollTrack.x + 7, kScrollTrack.y + 14, 3, kScrollTrack.h - 28, Rgb(34, 38, 46));

  // Scene control: caption, the combo's field, the time slider's track and the preview frame.
  PaneBody(p, x, top + kScenePaneY, w, kScenePaneH);
  cairo_save(cr);
  cairo_translate(cr, x, top + kScenePaneY);
  Caption(p, "TRANSITION", 6, 2, 146, 16);
  p.Fill(9, 19, 140, 22, kEdgeDark);
  p.Text("TIME", 8, 70, 32, 18, 7, kCaptionDim, -1);
  p.Fill(kScPreview.x - 2, kScPreview.y - 2, kScPreview.w + 4, kScPreview.h + 4, kEdgeDark);
  p.Fill(kScPreview.x, kScPreview.y, kScPreview.w, kScPreview.h, Rgb(0, 0, 0));
  p.Text("PREVIEW", kScPreview.x, kScPreview.y + kScPreview.h + 1, kScPreview.w, 10, 6.5, kCaptionDim);
  p.Text("NEXT", kScPreview.x, 3, kScPreview.w, 14, 7, kCaption, 1);
  cairo_restore(cr);
  {
    // These boxes are absolute, so they are drawn after the restore. The combo has a label area of
    // 56 pixels and a 17-pixel arrow place on the right.
    const Box& c = kTransitionCombo;
    p.Fill(c.x, c.y, c.w, c.h, kEdgeDark);
    p.Text("TYPE", c.x + 4, c.y, 50, c.h, 7, kCaptionDim, -1);
    LcdStrip(p, c.x + 56, c.y + 1, c.w - 56 - 17, c.h - 2);
    const Box& t = kTransitionTime;
    p.Fill(t.x, t.y, t.w, t.h, Rgb(16, 17, 21));
    // The time track's cyan line is inset 8 pixels at each end, with end labels under it.
    p.Fill(t.x + 8, t.y + 6, t.w - 16, 2, kCyan);
    p.Text("0", t.x - 8, t.y + t.h, 16, 6, 5.5, kCaptionDim, 0, false);
    p.Text("4s", t.x + t.w - 10, t.y + t.h, 16, 6, 5.5, kCaptionDim, 0, false);
  }

  // Media pane: caption, grid wells, the file title.
  const int my = kMediaPaneY;
  PaneBody(p, x, my, w, kMediaPaneH);
  cairo_save(cr);
  cairo_translate(cr, x, my);
  p.Text("MEDIA", 150, 3, 94, 19, 9, kCaption, 1);
  p.Fill(7, 23, 235, 235, kEdgeDark);
  p.Fill(7, 258, 112, 19, kEdgeDark);
  LcdStrip(p, kMpTitle.x, kMpTitle.y + 1, kMpTitle.w - 2, kMpTitle.h - 2);
  cairo_restore(cr);
  // A 5 x 5 grid of wells at a pitch of kMediaPitch, numbered row by row from 1 to 25.
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c) {
      const int cx = kMediaGridX + kMediaPitch * c, cy = kMediaGridY + kMediaPitch * r;
      p.Well(cx, cy, kMediaCell, kMediaCell, Rgb(14, 15, 18));
      p.Text(std::to_string(r * 5 + c + 1), cx, cy, kMediaCell, kMediaCell, 9, Rgb(44, 50, 60));
    }
}

// ---------------------------------------------------------------------------------------------
// Files.

// A bottom-up BMP file of 24 bits (no palette) or 8 bits (a 256-entry palette); row(y) gives
// the bytes of picture row y counted from the top.
bool WriteBmp(const char* path, int width, int height, int bits, const std::vector<std::uint8_t>& palette,
              const std::function<const std::uint8_t*(int y)>& row) {
  // Each BMP row is padded up to a multiple of 4 bytes: 317 pixels at 24 bits give 951 bytes,
  // padded to 952; 1024 x 24 and 316 x 8 need no padding.
  const int rowBytes = (width * bits / 8 + 3) & ~3;
  const std::uint32_t imageSize = static_cast<std::uint32_t>(rowBytes) * height;
  // 54 is the 14-byte file header plus the 40-byte info header; an 8-bit picture's 256 four-byte
  // palette entries put the pixels at 1078.
  const std::uint32_t offset = 54 + static_cast<std::uint32_t>(palette.size());
  // The buffer starts all zero, so the unwritten header fields and each row's padding bytes stay
  // zero.
  std::vector<std::uint8_t> file(offset + imageSize, 0);
  // BMP header fields are little-endian, so these write the low byte first.
  auto put16 = [&](std::size_t at, std::uint16_t v) {
    file[at] = static_cast<std::uint8_t>(v);
    file[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<std::uint32_t>(file.size()));
  put32(10, offset);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width));
  // A positive height marks a bottom-up picture, which is why rows are stored in reverse below.
  put32(22, static_cast<std::uint32_t>(height));
  put16(26, 1);
  put16(28, static_cast<std::uint16_t>(bits));
  put32(34, imageSize);
  // 2835 pixels per metre in both directions, about 72 per inch.
  put32(38, 2835);
  put32(42, 2835);
  // The number of colours used is the palette's byte size over 4: 256 for the splash, 0 for the
  // 24-bit skin.
  put32(46, static_cast<std::uint32_t>(palette.size() / 4));
  if (!palette.empty()) std::memcpy(&file[54], palette.data(), palette.size());
  // Picture row y is stored at file row height - 1 - y; only width * bits / 8 bytes are copied, so
  // the padding is left as zeros.
  for (int y = 0; y < height; ++y)
    std::memcpy(&file[offset + static_cast<std::size_t>(height - 1 - y) * rowBytes], row(y),
                static_cast<std::size_t>(width * bits / 8));
  // The whole file is built in memory first, so nothing is opened or written unless the picture is
  // complete.
  std::FILE* out = std::fopen(path, "wb");
  if (!out) return false;
  const bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  // Succeeds only if every byte was written and the close also succeeded.
  return std::fclose(out) == 0 && ok;
}

bool WriteBmp24(const char* path, Painter& p, int width, int height) {
  // One reusable line buffer; WriteBmp copies each row out before asking for the next, so reusing
  // it is enough.
  std::vector<std::uint8_t> line(static_cast<std::size_t>(width) * 3);
  return WriteBmp(path, width, height, 24, {}, [&](int y) {
    const std::uint32_t* src = p.Row(y);
    for (int x = 0; x < width; ++x) {
      // BMP stores pixels as blue, green, red: the low byte of the RGB24 word is blue and goes
      // first.
      line[static_cast<std::size_t>(x) * 3] = static_cast<std::uint8_t>(src[x]);
      line[static_cast<std::size_t>(x) * 3 + 1] = static_cast<std::uint8_t>(src[x] >> 8);
      line[static_cast<std::size_t>(x) * 3 + 2] = static_cast<std::uint8_t>(src[x] >> 16);
    }
    return line.data();
  });
}

// The splash: a title over neon rings and rays, reduced to 256 colours (a 6 x 7 x 6 cube and
// four greys) with error diffusion.
void DrawSplash(Painter& p) {
  cairo_t* cr = p.cr();
  const double w = kSplashWidth, h = kSplashHeight;
  // A radial background from dark violet near the centre to near black, centred a little above the
  // middle.
  cairo_pattern_t* bg = cairo_pattern_create_radial(w * 0.5, h * 0.42, 10, w * 0.5, h * 0.5, w * 0.75);
  cairo_pattern_add_color_stop_rgb(bg, 0, 0.20, 0.05, 0.30);
  cairo_pattern_add_color_stop_rgb(bg, 0.55, 0.05, 0.02, 0.12);
  cairo_pattern_add_color_stop_rgb(bg, 1, 0.0, 0.0, 0.02);
  cairo_set_source(cr, bg);
  cairo_paint(cr);
  cairo_pattern_destroy(bg);
  // Rays from the centre.
  for (int i = 0; i < 36; ++i) {
    const double a = i * M_PI / 18;
    const Colour c = (i % 3 == 0) ? kCyan : (i % 3 == 1 ? Rgb(255, 60, 172) : Rgb(255, 176, 32));
    p.SetColour(c, 0.10);
    cairo_move_to(cr, w / 2, h * 0.42);
    cairo_line_to(cr, w / 2 + 400 * std::cos(a), h * 0.42 + 400 * std::sin(a));
    cairo_line_to(cr, w / 2 + 400 * std::cos(a + 0.06), h * 0.42 + 400 * std::sin(a + 0.06));
    cairo_close_path(cr);
    cairo_fill(cr);
  }
  // Rings.
  cairo_set_line_width(cr, 2);
  // Five rings from radius 30 to 102 in steps of 18, alternating cyan and pink and fading from
  // 0.55 to 0.23 opacity.
  for (int i = 0; i < 5; ++i) {
    p.SetColour(i % 2 ? Rgb(255, 60, 172) : kCyan, 0.55 - i * 0.08);
    cairo_arc(cr, w / 2, h * 0.42, 30 + i * 18, 0, 2 * M_PI);
    cairo_stroke(cr);
  }
  // Equaliser bars along the bottom.
  for (int i = 0; i < 40; ++i) {
    // Forty bars at a pitch of 7.5, each between 8 and 34 pixels tall, standing 6 pixels above the
    // bottom edge.
    const double bh = 8 + 26 * std::fabs(std::sin(i * 0.7) * std::cos(i * 0.23));
    cairo_pattern_t* g = cairo_pattern_create_linear(0, h - 6 - bh, 0, h - 6);
    cairo_pattern_add_color_stop_rgb(g, 0, 1.0, 0.24, 0.67);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.16, 0.84, 1.0);
    cairo_set_source(cr, g);
    cairo_rectangle(cr, 8 + i * 7.5, h - 6 - bh, 5.5, bh);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
  }
  // The title with a glow.
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 50);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, "Velmora", &ext);
  // The title is centred across by its advance width and placed near the ring centre by its ink
  // height.
  const double tx = (w - ext.x_advance) / 2, ty = h * 0.42 + ext.height / 2 - 4;
  // The glow is 48 copies of the title at 7% opacity, shifted 1 to 6 pixels in eight directions,
  // so it is strongest near the letters.
  for (int r = 6; r >= 1; --r) {
    p.SetColour(Rgb(255, 60, 172), 0.07);
    for (int a = 0; a < 8; ++a) {
      cairo_move_to(cr, tx + r * std::cos(a * M_PI / 4), ty + r * std::sin(a * M_PI / 4));
      cairo_show_text(cr, "Velmora");
    }
  }
  cairo_pattern_t* tg = cairo_pattern_create_linear(0, ty - ext.height, 0, ty);
  cairo_pattern_add_color_stop_rgb(tg, 0, 1, 1, 1);
  cairo_pattern_add_color_stop_rgb(tg, 1, 0.55, 0.9, 1);
  cairo_set_source(cr, tg);
  cairo_move_to(cr, tx, ty);
  cairo_show_text(cr, "Velmora");
  cairo_pattern_destroy(tg);
  p.Text("LIVE VISUAL PERFORMANCE", 0, h * 0.42 + 30, w, 16, 10, Rgb(255, 200, 80));
  p.Text("loading...", 0, h - 58, w - 10, 12, 8, Rgb(160, 170, 190), 1, false);
}

// The splash must already be drawn on p; this quantises it to the 256-entry palette and writes it
// as an 8-bit BMP.
bool WriteSplash8(const char* path, Painter& p) {
  const int width = kSplashWidth, height = kSplashHeight;
  // The palette: 6 levels of red, 7 of green, 6 of blue, then four greys.
  std::vector<std::uint8_t> palette(256 * 4, 0);
  // Spreads n levels evenly over 0–255: level(1, 7) = lround(42.5) = 43, level(1, 6) = 51.
  auto level = [](int i, int n) { return static_cast<int>(std::lround(i * 255.0 / (n - 1))); };
  int n = 0;
  // 6 x 7 x 6 = 252 cube entries, with index r * 42 + g * 6 + b; each entry is stored blue, green,
  // red, zero as BMP palettes expect.
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 7; ++g)
      for (int b = 0; b < 6; ++b, ++n) {
        palette[n * 4] = static_cast<std::uint8_t>(level(b, 6));
        palette[n * 4 + 1] = static_cast<std::uint8_t>(level(g, 7));
        palette[n * 4 + 2] = static_cast<std::uint8_t>(level(r, 6));
      }
  // The four greys fill entries 252 to 255, so the palette is exactly full.
  for (int v : {32, 96, 160, 224}) {
    palette[n * 4] = palette[n * 4 + 1] = palette[n * 4 + 2] = static_cast<std::uint8_t>(v);
    ++n;
  }
  // A full search of all 256 entries, with squared differences weighted 3, 4 and 2 for red, green
  // and blue; a tie keeps the lower index.
  auto nearest = [&](int r, int g, int b) {
    int best = 0, bestD = 1 << 30;
    for (int i = 0; i < 256; ++i) {
      const int dr = r - palette[i * 4 + 2], dg = g - palette[i * 4 + 1], db = b - palette[i * 4];
      const int d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
      if (d < bestD) bestD = d, best = i;
    }
    return best;
  };
  // Two error rows, each width + 2 pixels wide with one spare at each end, so the neighbours of x
  // = 0 and x = width - 1 need no bounds checks; pixel x lives at slot x + 1.
  std::vector<float> err(static_cast<std::size_t>(width + 2) * 2 * 3, 0.0f);
  std::vector<std::uint8_t> index(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    // The rows alternate by parity: cur holds the error carried into this row, and next is cleared
    // before it collects error for the row below.
    float* cur = &err[static_cast<std::size_t>(y % 2) * (width + 2) * 3];
    float* next = &err[static_cast<std::size_t>((y + 1) % 2) * (width + 2) * 3];
    std::fill(next, next + (width + 2) * 3, 0.0f);
    const std::uint32_t* row = p.Row(y);
    for (int x = 0; x < width; ++x) {
      float c[3] = {static_cast<float>(row[x] >> 16 & 0xFF), static_cast<float>(row[x] >> 8 & 0xFF),
                    static_cast<float>(row[x] & 0xFF)};
      // The carried error is added and the sum clamped to 0–255 before the nearest entry is
      // chosen.
      for (int k = 0; k < 3; ++k) c[k] = std::clamp(c[k] + cur[(x + 1) * 3 + k], 0.0f, 255.0f);
      const int i = nearest(static_cast<int>(c[0]), static_cast<int>(c[1]), static_cast<int>(c[2]));
      index[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(i);
      const float q[3] = {static_cast<float>(palette[i * 4 + 2]), static_cast<float>(palette[i * 4 + 1]),
                          static_cast<float>(palette[i * 4])};
      for (int k = 0; k < 3; ++k) {
        // Floyd–Steinberg weights: 7/16 to the right neighbour, and 3/16, 5/16 and 1/16 to the
        // lower-left, lower and lower-right pixels, which together pass on the whole error.
        const float e = c[k] - q[k];
        cur[(x + 2) * 3 + k] += e * 7 / 16;
        next[x * 3 + k] += e * 3 / 16;
        next[(x + 1) * 3 + k] += e * 5 / 16;
        next[(x + 2) * 3 + k] += e * 1 / 16;
      }
    }
  }
  // The 8-bit rows are already tightly packed, so each row pointer goes straight into WriteBmp.
  return WriteBmp(path, width, height, 8, palette,
                  [&](int y) { return &index[static_cast<std::size_t>(y) * width]; });
}

}  // namespace

int main(int argc, char** argv) {
  // One argument writes only the skin; a second also writes the splash. Any other count prints
  // usage and exits with 2.
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: skingen <Skin.bmp> [<splash.bmp>]\n");
    return 2;
  }
  {
    // The skin painter lives in its own block, so its surface is freed before the splash surface
    // is made.
    Painter p(kWidth, kHeight);
    // The whole picture starts as the body colour, so any place no piece draws shows the panel.
    p.Fill(0, 0, kWidth, kHeight, kBody);
    // Order matters where a strip's unseen lower rows meet the piece below it.
    DrawTakeManagerKeys(p);
    DrawPublicController(p);
    DrawSceneSelect(p);
    DrawMediaKeys(p);
    DrawScrollBarPieces(p);
    DrawSceneControlKeys(p);
    DrawPropertyPieces(p);
    DrawTakeManager(p);
    DrawToolWindow(p);
    // A failed write of the skin stops the program with 1 before the splash is attempted.
    if (!WriteBmp24(argv[1], p, kWidth, kHeight)) {
      std::fprintf(stderr, "skingen: cannot write %s\n", argv[1]);
      return 1;
    }
  }
  if (argc == 3) {
    Painter p(kSplashWidth, kSplashHeight);
    DrawSplash(p);
    if (!WriteSplash8(argv[2], p)) {
      std::fprintf(stderr, "skingen: cannot write %s\n", argv[2]);
      return 1;
    }
  }
  return 0;
}
