// Draws a display list with Cairo: shapes with their fills and strokes, bitmaps, glyph text and
// text fields, through the matrices and colour transforms of every level.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "swf/SWFDisplayList.h"
#include "swf/SWFMovie.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace swf {

struct CairoSurfaceDeleter {
  void operator()(cairo_surface_t* s) const;
};
using CairoSurfacePtr = std::unique_ptr<cairo_surface_t, CairoSurfaceDeleter>;

struct CairoDeleter {
  void operator()(cairo_t* cr) const;
};
using CairoPtr = std::unique_ptr<cairo_t, CairoDeleter>;

class CSWFRenderer {
 public:
  explicit CSWFRenderer(const SWFMovie& movie) : m_movie(movie) {}

  // Draws the list onto cr with toDevice mapping movie twips to the surface's pixels.
  // variables holds the values of the root's variables (text fields bound to them show them).
  void Draw(cairo_t* cr, const SWFTimelineState& root, const SWFMatrix& toDevice,
            const std::map<std::string, std::string>& variables);

 private:
  void DrawList(cairo_t* cr, const SWFTimelineState& state, const SWFMatrix& m, const SWFColorTransform& cx, int nesting);
  void DrawShape(cairo_t* cr, const SWFShape& shape, const SWFMatrix& m, const SWFColorTransform& cx);
  void DrawText(cairo_t* cr, const SWFText& text, const SWFMatrix& m, const SWFColorTransform& cx);
  void DrawEditText(cairo_t* cr, const SWFEditText& e, const SWFMatrix& m, const SWFColorTransform& cx);
  void FillGlyph(cairo_t* cr, const SWFShape& glyph, const SWFMatrix& m, SWFColor color);
  bool SetFillSource(cairo_t* cr, const SWFFillStyle& fill, const SWFColorTransform& cx);
  cairo_surface_t* BitmapSurface(uint16_t id, const SWFColorTransform& cx);

  const SWFMovie& m_movie;
  const std::map<std::string, std::string>* m_variables = nullptr;
  std::map<uint16_t, CairoSurfacePtr> m_bitmaps;  // surfaces over the decoded pixels
  CairoSurfacePtr m_tinted;                        // a colour-transformed bitmap being drawn
};

// Variable names are compared without a leading "_root." or "/:" path.
std::string NormalizeVariableName(const std::string& name);

}  // namespace swf
