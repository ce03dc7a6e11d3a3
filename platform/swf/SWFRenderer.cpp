/*
 * Draws a movie's current display state with cairo. Draw is the entry point: it lends the variable
 * map for the call and starts DrawList at the root. DrawList walks the placed objects, composes
 * each object's matrix and colour transform onto its parent's, and dispatches by character kind;
 * sprites recurse into their own state up to kMaxSpriteNesting levels. Shapes become filled and
 * stroked paths, static text is filled from the font's glyph outlines, and edit fields lay out
 * their text line by line with outline glyphs or system fonts. Bitmap fills come from a surface
 * cached per id, or from one tinted surface rebuilt whenever a colour transform applies.
 */
#include "swf/SWFRenderer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "win/cp932.h"

namespace swf {

// Each deleter releases the reference that its owning pointer holds on a cairo surface or context.
void CairoSurfaceDeleter::operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
void CairoDeleter::operator()(cairo_t* cr) const { cairo_destroy(cr); }

// Strips one leading "_root." or "/:" so that both spellings find the same variable. For example,
// "_root.score" and "/:score" both give "score". A name with neither prefix is returned unchanged.
std::string NormalizeVariableName(const std::string& name) {
  for (const char* prefix : {"_root.", "/:"}) {
    size_t n = std::char_traits<char>::length(prefix);
    if (name.compare(0, n, prefix) == 0) return name.substr(n);
  }
  return name;
}

namespace {

// Glyph outlines use a 1024-unit em square, so a glyph drawn at height h is scaled by h / 1024.
constexpr double kGlyphEm = 1024.0;
constexpr double kFieldPadding = 40.0;  // twips between a text field's edge and its text

double Det(const SWFMatrix& m) { return m.a * m.d - m.b * m.c; }

// Cairo refuses (and stays broken after) a matrix it cannot invert: such objects are invisible.
bool Usable(const SWFMatrix& m) {
  // The determinant shows whether the matrix can be inverted; a value near zero or not finite
  // means the object collapses to nothing.
  double det = Det(m);
  return std::isfinite(det) && std::fabs(det) > 1e-12 && std::isfinite(m.tx) && std::isfinite(m.ty);
}

cairo_matrix_t ToCairo(const SWFMatrix& m) {
  cairo_matrix_t c;
  cairo_matrix_init(&c, m.a, m.b, m.c, m.d, m.tx, m.ty);
  return c;
}

// Appends one subpath per contour to the current path. Fills always close their contours. Strokes
// close a contour only when its last segment returns to the start, so an open line gets no closing
// edge.
void AddContours(cairo_t* cr, const std::vector<SWFContour>& contours, bool closeAlways) {
  for (const SWFContour& c : contours) {
    double x = c.start.x, y = c.start.y;
    cairo_move_to(cr, x, y);
    for (const SWFSegment& s : c.segments) {
      if (s.curved) {
        // quadratic to cubic
        double c1x = x + 2.0 / 3.0 * (s.control.x - x), c1y = y + 2.0 / 3.0 * (s.control.y - y);
        double c2x = s.to.x + 2.0 / 3.0 * (s.control.x - s.to.x), c2y = s.to.y + 2.0 / 3.0 * (s.control.y - s.to.y);
        cairo_curve_to(cr, c1x, c1y, c2x, c2y, s.to.x, s.to.y);
      } else {
        cairo_line_to(cr, s.to.x, s.to.y);
      }
      x = s.to.x;
      y = s.to.y;
    }
    if (closeAlways || (!c.segments.empty() && c.segments.back().to == c.start)) cairo_close_path(cr);
  }
}

void SetColor(cairo_t* cr, SWFColor c) {
  cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
}

// Decodes UTF-8 into code points; a broken byte stands for U+FFFD.
std::u32string DecodeUtf8(const std::string& s) {
  std::u32string out;
  size_t i = 0, n = s.size();
  while (i < n) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    // The lead byte gives the number of continuation bytes: 110xxxxx means one, 1110xxxx two and
    // 11110xxx three. Any other byte of 0x80 or above is not a valid lead.
    int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra == 0) {
      out.push_back(b);
      ++i;
      continue;
    }
    // A sequence that would run past the end gives one U+FFFD and moves on by one byte, so the
    // following bytes are read again as leads.
    if (extra < 0 || i + extra >= n) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // The mask keeps the lead's payload bits. Example: C3 A9 gives 0xC3 & 0x1F = 0x03, then (0x03
    // << 6) | 0x29 = 0xE9.
    char32_t cp = b & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra && ok; ++k) {
      unsigned char t = static_cast<unsigned char>(s[i + k]);
      ok = (t & 0xC0) == 0x80;
      cp = (cp << 6) | (t & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

// Encodes one code point as one to four UTF-8 bytes, the count chosen by the code point's size.
std::string EncodeUtf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

// HTML text fields: tags are dropped (line breaks kept) and the common entities decoded.
std::string PlainFromHtml(const std::string& html) {
  std::string out;
  for (size_t i = 0; i < html.size();) {
    if (html[i] == '<') {
      size_t end = html.find('>', i);
      // A '<' without a closing '>' ends the text there.
      if (end == std::string::npos) break;
      std::string tag = html.substr(i + 1, end - i - 1);
      for (auto& ch : tag) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      // Tags are compared in lower case, and only bare br, br/ and /p produce a line break.
      if (tag == "br" || tag == "br/" || tag == "/p") out += '\n';
      i = end + 1;
    } else if (html[i] == '&') {
      static const std::pair<const char*, char> entities[] = {
          {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
      bool matched = false;
      for (const auto& [name, ch] : entities) {
        size_t n = std::char_traits<char>::length(name);
        if (html.compare(i, n, name) == 0) {
          out += ch;
          i += n;
          matched = true;
          break;
        }
      }
      // An '&' that starts no known entity is kept as it stands.
      if (!matched) out += html[i++];
    } else {
      out += html[i++];
    }
  }
  // One trailing line break, such as a final closing /p leaves, is dropped.
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Picks the font family for one character. The returned pointer may point into name, so name must
// outlive its use.
const char* SystemFamily(const std::string& name, char32_t c) {
  // Characters beyond Latin-1 go to the Japanese font, which holds them all.
  if (c > 0xFF) return "IPAGothic";
  if (name.empty() || name == "_sans") return "sans-serif";
  if (name == "_serif") return "serif";
  if (name == "_typewriter") return "monospace";
  return name.c_str();
}

}  // namespace

void CSWFRenderer::Draw(cairo_t* cr, const SWFTimelineState& root, const SWFMatrix& toDevice,
                        const std::map<std::string, std::string>& variables) {
  // m_variables is set only for the length of Draw. DrawEditText reads it, so drawing must go
  // through Draw.
  m_variables = &variables;
  DrawList(cr, root, toDevice, SWFColorTransform{}, 0);
  m_variables = nullptr;
}

void CSWFRenderer::DrawList(cairo_t* cr, const SWFTimelineState& state, const SWFMatrix& m,
                            const SWFColorTransform& cx, int nesting) {
  // m and cx already hold the parent's transforms, and each object's own transforms are composed
  // on the right. Mask layers and ids missing from the dictionary are skipped. A sprite is entered
  // only when its instance has a state and nesting is still below kMaxSpriteNesting.
  for (const auto& [depth, inst] : state.objects) {
    if (inst.clipDepth != 0) continue;  // mask layers are not drawn
    const SWFCharacter* ch = m_movie.Find(inst.characterId);
    if (!ch) continue;
    SWFMatrix im = m * inst.matrix;
    SWFColorTransform icx = cx * inst.colorTransform;
    if (const auto* shape = std::get_if<SWFShape>(ch)) {
      DrawShape(cr, *shape, im, icx);
    } else if (const auto* text = std::get_if<SWFText>(ch)) {
      DrawText(cr, *text, im, icx);
    } else if (const auto* edit = std::get_if<SWFEditText>(ch)) {
      DrawEditText(cr, *edit, im, icx);
    } else if (std::holds_alternative<SWFSprite>(*ch) && inst.sprite && nesting < kMaxSpriteNesting) {
      DrawList(cr, *inst.sprite, im, icx, nesting + 1);
    }
  }
}

void CSWFRenderer::DrawShape(cairo_t* cr, const SWFShape& shape, const SWFMatrix& m, const SWFColorTransform& cx) {
  if (!Usable(m)) return;
  cairo_save(cr);
  cairo_matrix_t cm = ToCairo(m);
  cairo_set_matrix(cr, &cm);
  // The square root of the determinant's magnitude is the average scale from twips to device
  // pixels. Example: at 20 twips per pixel the scale is 0.05, so the thinnest line is 1 / 0.05 =
  // 20 twips, or one pixel.
  double pixelsPerTwip = std::sqrt(std::fabs(Det(m)));
  for (const SWFStyleGroup& g : shape.groups) {
    // Fill styles and their contour lists pair up by index; surplus entries on either side are
    // skipped.
    for (size_t i = 0; i < g.fills.size() && i < g.fillContours.size(); ++i) {
      if (g.fillContours[i].empty()) continue;
      // A fill that cannot set a source (an unusable matrix, a missing bitmap or no gradient
      // stops) is left out instead of being drawn in the previous colour.
      if (!SetFillSource(cr, g.fills[i], cx)) continue;
      cairo_new_path(cr);
      AddContours(cr, g.fillContours[i], true);
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
      cairo_fill(cr);
    }
    for (size_t i = 0; i < g.lines.size() && i < g.lineContours.size(); ++i) {
      if (g.lineContours[i].empty()) continue;
      // Lines thinner than a pixel (and hairlines of width 0) are drawn one pixel wide.
      double width = std::max<double>(g.lines[i].width, 1.0 / pixelsPerTwip);
      cairo_set_line_width(cr, width);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      SetColor(cr, cx.Apply(g.lines[i].color));
      cairo_new_path(cr);
      AddContours(cr, g.lineContours[i], false);
      cairo_stroke(cr);
    }
  }
  cairo_restore(cr);
}

bool CSWFRenderer::SetFillSource(cairo_t* cr, const SWFFillStyle& fill, const SWFColorTransform& cx) {
  if (fill.kind == SWFFillStyle::Solid) {
    SetColor(cr, cx.Apply(fill.color));
    return true;
  }
  // The fill matrix maps pattern space to shape space, while cairo's pattern matrix maps user
  // space to pattern space, which is why it is inverted below.
  if (!Usable(fill.matrix)) return false;
  cairo_matrix_t pm = ToCairo(fill.matrix);
  cairo_matrix_invert(&pm);
  cairo_pattern_t* p = nullptr;
  if (fill.kind == SWFFillStyle::Bitmap) {
    cairo_surface_t* s = BitmapSurface(fill.bitmapId, cx);
    if (!s) return false;
    p = cairo_pattern_create_for_surface(s);
    cairo_pattern_set_extend(p, fill.repeat ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(p, fill.smooth ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
  } else {
    if (fill.stops.empty()) return false;
    // Gradients span -16384..16384 in their own space, and the fill matrix places that square on
    // the shape. Radial gradients use the same span as their radius.
    p = fill.kind == SWFFillStyle::Linear ? cairo_pattern_create_linear(-16384, 0, 16384, 0)
                                          : cairo_pattern_create_radial(0, 0, 0, 0, 0, 16384);
    for (const SWFGradientStop& s : fill.stops) {
      SWFColor c = cx.Apply(s.color);
      cairo_pattern_add_color_stop_rgba(p, s.ratio, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
    }
    // Spread 1 reflects and spread 2 repeats beyond the ends; any other value pads with the end
    // colours.
    cairo_pattern_set_extend(p, fill.spread == 1   ? CAIRO_EXTEND_REFLECT
                                : fill.spread == 2 ? CAIRO_EXTEND_REPEAT
                                                   : CAIRO_EXTEND_PAD);
  }
  cairo_pattern_set_matrix(p, &pm);
  cairo_set_source(cr, p);
  // Setting the pattern as the source gives it a reference of its own, so this reference can be
  // released here.
  cairo_pattern_destroy(p);
  return true;
}

cairo_surface_t* CSWFRenderer::BitmapSurface(uint16_t id, const SWFColorTransform& cx) {
  const auto* bmp = std::get_if<SWFBitmap>(m_movie.Find(id));
  if (!bmp || bmp->argb.empty()) return nullptr;
  // Without a colour transform, the bitmap's own pixels are wrapped once per id and the surface is
  // kept. The surface points into the movie's bitmap, so it must not outlive the movie.
  if (cx.IsIdentity()) {
    auto& cached = m_bitmaps[id];
    if (!cached) {
      // Cairo only reads these pixels.
      auto* data = reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(bmp->argb.data()));
      cached.reset(cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, bmp->width, bmp->height, bmp->width * 4));
    }
    // Cairo refuses sides above 32767 pixels; such a bitmap is not drawn.
    return cairo_surface_status(cached.get()) == CAIRO_STATUS_SUCCESS ? cached.get() : nullptr;
  }
  // With a colour transform, one surface is rebuilt on each call and replaces the previous one.
  // The returned pointer is valid only until the next tinted call, which is enough because the
  // pattern takes its own reference.
  m_tinted.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bmp->width, bmp->height));
  if (cairo_surface_status(m_tinted.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  // Direct pixel access needs a flush before writing and mark_dirty afterwards.
  cairo_surface_flush(m_tinted.get());
  unsigned char* dst = cairo_image_surface_get_data(m_tinted.get());
  int stride = cairo_image_surface_get_stride(m_tinted.get());
  if (!dst) return nullptr;
  for (int y = 0; y < bmp->height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(dst + static_cast<size_t>(y) * stride);
    for (int x = 0; x < bmp->width; ++x) {
      uint32_t p = bmp->argb[static_cast<size_t>(y) * bmp->width + x];
      uint8_t a = p >> 24;
      // Pixels are premultiplied, so each one is unpremultiplied before the transform and
      // premultiplied again after it. Example: alpha 128 and red 64 give 64 * 255 / 128 = 127, and
      // an unchanged colour returns to (127 * 128 + 127) / 255 = 64.
      auto un = [a](uint32_t c) { return a ? static_cast<uint8_t>(std::min<uint32_t>(255, c * 255 / a)) : uint8_t{0}; };
      SWFColor c = cx.Apply({un((p >> 16) & 0xFF), un((p >> 8) & 0xFF), un(p & 0xFF), a});
      auto pre = [&c](uint8_t v) { return static_cast<uint32_t>((v * c.a + 127) / 255); };
      row[x] = (static_cast<uint32_t>(c.a) << 24) | (pre(c.r) << 16) | (pre(c.g) << 8) | pre(c.b);
    }
  }
  cairo_surface_mark_dirty(m_tinted.get());
  return m_tinted.get();
}

// All fill contours of every style group form one path filled in a single colour, because a glyph
// outline carries no styles of its own.
void CSWFRenderer::FillGlyph(cairo_t* cr, const SWFShape& glyph, const SWFMatrix& m, SWFColor color) {
  if (!Usable(m)) return;
  cairo_save(cr);
  cairo_matrix_t cm = ToCairo(m);
  cairo_set_matrix(cr, &cm);
  cairo_new_path(cr);
  for (const SWFStyleGroup& g : glyph.groups)
    for (const auto& contours : g.fillContours) AddContours(cr, contours, true);
  SetColor(cr, color);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_fill(cr);
  cairo_restore(cr);
}

// Each glyph is scaled from the em square to the record's height and placed at the running x on
// the record's y. Example: a height of 240 twips scales by 240 / 1024 = 0.234375. x still moves by
// the advance when a glyph index has no outline.
void CSWFRenderer::DrawText(cairo_t* cr, const SWFText& text, const SWFMatrix& m, const SWFColorTransform& cx) {
  SWFMatrix tm = m * text.matrix;
  for (const SWFTextRecord& r : text.records) {
    const auto* font = std::get_if<SWFFont>(m_movie.Find(r.fontId));
    if (!font) continue;
    double scale = r.height / kGlyphEm;
    double x = r.x;
    SWFColor color = cx.Apply(r.color);
    for (const SWFTextGlyph& g : r.glyphs) {
      if (g.index < font->glyphs.size()) {
        SWFMatrix place{scale, 0, 0, scale, x, static_cast<double>(r.y)};
        FillGlyph(cr, font->glyphs[g.index], tm * place, color);
      }
      x += g.advance;
    }
  }
}

void CSWFRenderer::DrawEditText(cairo_t* cr, const SWFEditText& e, const SWFMatrix& m, const SWFColorTransform& cx) {
  if (!Usable(m)) return;
  std::string value = e.initialText;
  // A bound variable, looked up by its normalised name, replaces the initial text when it exists.
  if (!e.variable.empty()) {
    auto it = m_variables->find(NormalizeVariableName(e.variable));
    if (it != m_variables->end()) value = it->second;
  }
  if (e.html) value = PlainFromHtml(value);
  std::u32string chars = DecodeUtf8(value);
  // Password fields show a star for every character but keep the line breaks.
  if (e.password)
    for (auto& c : chars)
      if (c != '\r' && c != '\n') c = '*';

  const SWFFont* font = e.hasFont ? std::get_if<SWFFont>(m_movie.Find(e.fontId)) : nullptr;
  // Outline glyphs are used only when the field asks for them and the font has both layout data
  // and glyphs; otherwise system fonts draw every character.
  bool outlines = font && e.useOutlines && font->hasLayout && !font->glyphs.empty();
  std::unordered_map<char32_t, size_t> glyphOf;
  if (outlines) {
    for (size_t i = 0; i < font->codes.size() && i < font->glyphs.size(); ++i) {
      char32_t code = font->codes[i];
      if (font->shiftJIS) {
        // Codes of a Shift-JIS font are CP932 bytes; map them back to characters.
        std::string bytes = code > 0xFF ? std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)}
                                        : std::string(1, static_cast<char>(code));
        auto utf8 = win::Cp932ToUtf8(bytes);
        if (!utf8) continue;
        auto cps = DecodeUtf8(*utf8);
        if (cps.size() != 1) continue;
        code = cps[0];
      }
      // When two glyphs share a code, the first one stays.
      glyphOf.emplace(code, i);
    }
  }
  const std::string fontName = font ? font->name : std::string();
  const double h = e.height;
  const double glyphScale = h / kGlyphEm;

  cairo_save(cr);
  cairo_matrix_t cm = ToCairo(m);
  cairo_set_matrix(cr, &cm);
  double x0 = e.bounds.xmin, y0 = e.bounds.ymin, x1 = e.bounds.xmax, y1 = e.bounds.ymax;
  if (e.border) {
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill_preserve(cr);
    // One device pixel in field units, so the border stays one pixel wide at any scale.
    double one = 1.0 / std::sqrt(std::fabs(Det(m)));
    cairo_set_line_width(cr, one);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_stroke(cr);
  }
  cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
  cairo_clip(cr);
  cairo_set_font_size(cr, h);

  auto selectFamily = [&](char32_t c) {
    cairo_select_font_face(cr, SystemFamily(fontName, c), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  };
  // A character's width is the font's advance when it has an outline glyph and an advance entry.
  // Otherwise it is the system font's advance, measured with that character's family selected.
  auto advance = [&](char32_t c) -> double {
    auto it = glyphOf.find(c);
    if (it != glyphOf.end() && it->second < font->advances.size()) return font->advances[it->second] * glyphScale;
    selectFamily(c);
    cairo_text_extents_t ext;
    std::string u = EncodeUtf8(c);
    cairo_text_extents(cr, u.c_str(), &ext);
    return ext.x_advance;
  };

  double ascent, lineHeight;
  // Outlined text takes its ascent and descent from the font; other text takes them from the
  // system family picked for Latin characters.
  if (outlines) {
    ascent = font->ascent * glyphScale;
    lineHeight = (font->ascent + font->descent) * glyphScale + e.leading;
  } else {
    selectFamily('A');
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    ascent = fe.ascent;
    lineHeight = fe.ascent + fe.descent + e.leading;
  }

  // Lines: paragraphs broken at CR/LF, wrapped at the field's width when it wraps.
  std::vector<std::u32string> lines;
  std::u32string cur;
  for (size_t i = 0; i < chars.size(); ++i) {
    if (chars[i] == '\r' || chars[i] == '\n') {
      // A CR directly followed by LF counts as one break.
      if (chars[i] == '\r' && i + 1 < chars.size() && chars[i + 1] == '\n') ++i;
      lines.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(chars[i]);
    }
  }
  lines.push_back(cur);
  // A single-line field shows only its first line.
  if (!e.multiline) lines.resize(1);
  double avail = (x1 - x0) - 2 * kFieldPadding - e.leftMargin - e.rightMargin;
  // Wrapping breaks after the last space when one has been seen, and drops that space; otherwise
  // it breaks before the character that overflows. Example: with avail 100 and 30 per character,
  // "ab cd" becomes "ab" and "cd". A character wider than avail still gets a line of its own.
  if (e.wordWrap && e.multiline && avail > 0) {
    std::vector<std::u32string> wrapped;
    for (const auto& line : lines) {
      std::u32string part;
      double width = 0;
      size_t lastSpace = std::u32string::npos;
      for (char32_t c : line) {
        double a = advance(c);
        if (width + a > avail && !part.empty()) {
          if (lastSpace != std::u32string::npos && c != ' ') {
            std::u32string rest = part.substr(lastSpace + 1);
            part.resize(lastSpace);
            wrapped.push_back(part);
            part = rest;
          } else {
            wrapped.push_back(part);
            part.clear();
          }
          // The carried-over part starts the new line, so its width is measured again.
          width = 0;
          for (char32_t r : part) width += advance(r);
          lastSpace = std::u32string::npos;
          // A space at a break is dropped.
          if (c == ' ') continue;
        }
        if (c == ' ') lastSpace = part.size();
        part.push_back(c);
        width += a;
      }
      wrapped.push_back(part);
    }
    lines = std::move(wrapped);
  }

  SWFColor color = cx.Apply(e.color);
  // The first baseline sits one ascent below the padded top, and each following line moves down by
  // lineHeight.
  double baseline = y0 + kFieldPadding + ascent;
  for (const auto& line : lines) {
    double width = 0;
    for (char32_t c : line) width += advance(c);
    double x = x0 + kFieldPadding + e.leftMargin;
    // Align 1 sets the line against the right margin and 2 centres it between the margins; any
    // other value leaves it at the left.
    if (e.align == 1) x = x1 - kFieldPadding - e.rightMargin - width;
    if (e.align == 2) x = (x0 + kFieldPadding + e.leftMargin + x1 - kFieldPadding - e.rightMargin - width) / 2;
    for (char32_t c : line) {
      auto it = glyphOf.find(c);
      double a = advance(c);
      if (it != glyphOf.end()) {
        SWFMatrix place{glyphScale, 0, 0, glyphScale, x, baseline};
        // Outline glyphs use the field's matrix, the em scale and the current pen position.
        FillGlyph(cr, font->glyphs[it->second], m * place, color);
      } else if (c != ' ') {
        selectFamily(c);
        SetColor(cr, color);
        cairo_move_to(cr, x, baseline);
        std::string u = EncodeUtf8(c);
        cairo_show_text(cr, u.c_str());
        // Clears the current point and path that show_text leaves behind, so they do not join the
        // next glyph's path.
        cairo_new_path(cr);
      }
      x += a;
    }
    baseline += lineHeight;
  }
  cairo_restore(cr);
}

}  // namespace swf
