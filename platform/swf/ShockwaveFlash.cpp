/*
 * Implements the player on the parsed-movie, display-list and Cairo renderer types. SetMovie or
 * ShareMovie install a movie together with its own display list and renderer. Frame calls go to
 * the list, and variables are kept under their normalised names. Paint draws the root timeline
 * into a cached ARGB surface and converts it into the caller's rows. Without a movie the list and
 * renderer are null, and each call gives its empty answer.
 */
#include "swf/ShockwaveFlash.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include "swf/SWFDisplayList.h"
#include "swf/SWFFile.h"
#include "swf/SWFMovie.h"
#include "swf/SWFRenderer.h"

using namespace swf;

namespace {
std::atomic<long> g_moviesParsed{0};
}  // namespace

struct CShockwaveFlash::Impl {
  std::string path;
  std::string error = "no movie loaded";
  std::shared_ptr<const SWFMovie> movie;  // read-only once parsed, so players may share it
  std::unique_ptr<CSWFDisplayList> list;
  std::unique_ptr<CSWFRenderer> renderer;
  std::map<std::string, std::string> variables;
  CairoSurfacePtr surface;  // kept between paints of the same size
};

CShockwaveFlash::CShockwaveFlash() : m_p(std::make_unique<Impl>()) {}
CShockwaveFlash::~CShockwaveFlash() = default;

void CShockwaveFlash::SetMovie(const char* path) {
  // The renderer and list hold references to the movie, so they go before it; a failed load leaves
  // all three empty, which is why GetTotalFrames then returns -1.
  m_p->renderer.reset();
  m_p->list.reset();
  m_p->movie.reset();
  m_p->path = path ? path : "";
  // Counted before reading, so a failed load counts too.
  ++g_moviesParsed;
  SWFFileData file;
  std::string error;
  auto movie = std::make_shared<SWFMovie>();
  if (!ReadSWFFile(m_p->path, file, error) || !ParseSWFMovie(file, *movie, error)) {
    m_p->error = m_p->path + ": " + error;
    return;
  }
  m_p->error.clear();
  m_p->movie = std::move(movie);
  m_p->list = std::make_unique<CSWFDisplayList>(*m_p->movie);
  m_p->renderer = std::make_unique<CSWFRenderer>(*m_p->movie);
}

void CShockwaveFlash::ShareMovie(const CShockwaveFlash& loaded) {
  if (&loaded == this) return;
  m_p->renderer.reset();
  m_p->list.reset();
  // Only the parsed movie is shared, by pointer; the list and renderer are made fresh for this
  // control below.
  m_p->movie = loaded.m_p->movie;
  m_p->path = loaded.m_p->path;
  m_p->error = loaded.m_p->error;
  m_p->surface.reset();
  if (!m_p->movie) return;
  m_p->list = std::make_unique<CSWFDisplayList>(*m_p->movie);
  m_p->renderer = std::make_unique<CSWFRenderer>(*m_p->movie);
}

long CShockwaveFlash::MoviesParsed() { return g_moviesParsed.load(); }

std::string CShockwaveFlash::GetMovie() const { return m_p->path; }
const std::string& CShockwaveFlash::GetLoadError() const { return m_p->error; }

LONG CShockwaveFlash::GetTotalFrames() const { return m_p->list ? m_p->list->TotalFrames() : -1; }
LONG CShockwaveFlash::CurrentFrame() const { return m_p->list ? m_p->list->CurrentFrame() : -1; }

void CShockwaveFlash::GotoFrame(LONG frame) {
  if (m_p->list) m_p->list->GotoFrame(frame);
}

void CShockwaveFlash::Forward() {
  if (m_p->list) m_p->list->Forward();
}

void CShockwaveFlash::Rewind() {
  if (m_p->list) m_p->list->Rewind();
}

void CShockwaveFlash::Stop() {}
void CShockwaveFlash::SetMenu(BOOL) {}

void CShockwaveFlash::SetVariable(const char* name, const char* value) {
  if (!name) return;
  m_p->variables[NormalizeVariableName(name)] = value ? value : "";
}

std::string CShockwaveFlash::GetVariable(const char* name) const {
  if (!name) return {};
  auto it = m_p->variables.find(NormalizeVariableName(name));
  return it == m_p->variables.end() ? std::string() : it->second;
}

// frameRate is held in 256ths, so 3072 gives 12 frames a second.
float CShockwaveFlash::GetFrameRate() const { return m_p->movie ? m_p->movie->frameRate / 256.0f : 0.0f; }

COLORREF CShockwaveFlash::GetBackgroundColor() const {
  if (!m_p->movie) return RGB(255, 255, 255);
  const SWFColor& c = m_p->movie->background;
  return RGB(c.r, c.g, c.b);
}

bool CShockwaveFlash::Paint(void* pixels, LONG width, LONG height, LONG pitch, int bitsPerPixel, bool r5g6b5) {
  if (!m_p->movie || !pixels || width <= 0 || height <= 0) return false;
  if (bitsPerPixel != 32 && bitsPerPixel != 16) return false;
  // Each row must hold width pixels whichever way rows run, so 100 pixels at 16 bits need a pitch
  // of at least 200 in absolute value.
  if (std::abs(static_cast<int64_t>(pitch)) < static_cast<int64_t>(width) * (bitsPerPixel / 8)) return false;

  cairo_surface_t* s = m_p->surface.get();
  // The surface is reused while the canvas size stays the same and rebuilt on any change; a failed
  // create leaves none.
  if (!s || cairo_image_surface_get_width(s) != width || cairo_image_surface_get_height(s) != height) {
    m_p->surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    s = m_p->surface.get();
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
      m_p->surface.reset();
      return false;
    }
  }
  const SWFMovie& movie = *m_p->movie;
  {
    CairoPtr cr(cairo_create(s));
    const SWFColor& bg = movie.background;
    cairo_set_source_rgb(cr.get(), bg.r / 255.0, bg.g / 255.0, bg.b / 255.0);
    // SOURCE replaces every pixel and so wipes the previous frame; normal blending is restored
    // before drawing.
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr.get());
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_OVER);

    // Show the whole stage at the largest scale that fits, centred.
    const SWFRect& r = movie.frameRect;
    double stageW = (static_cast<double>(r.xmax) - r.xmin) / 20.0;
    double stageH = (static_cast<double>(r.ymax) - r.ymin) / 20.0;
    double scale = 1.0, ox = 0, oy = 0;
    if (stageW > 0 && stageH > 0) {
      // For example, a stage of 11000 by 8000 twips is 550 by 400 pixels. On a 1100 by 600 canvas
      // the scale is min(2, 1.5) = 1.5, ox = (1100 - 825) / 2 = 137.5 and oy = 0.
      scale = std::min(width / stageW, height / stageH);
      ox = (width - stageW * scale) / 2;
      oy = (height - stageH * scale) / 2;
    }
    double k = scale / 20.0;
    // k turns twips into pixels at that scale, and the offsets move the stage corner (xmin, ymin)
    // to (ox, oy).
    SWFMatrix toDevice{k, 0, 0, k, ox - r.xmin * k, oy - r.ymin * k};
    m_p->renderer->Draw(cr.get(), m_p->list->Root(), toDevice, m_p->variables);
  }
  // The context is destroyed at the closing brace and the surface flushed, so all drawing is in
  // the pixel data read below.
  cairo_surface_flush(s);

  const unsigned char* src = cairo_image_surface_get_data(s);
  int srcStride = cairo_image_surface_get_stride(s);
  auto* dstTop = static_cast<unsigned char*>(pixels);
  for (LONG y = 0; y < height; ++y) {
    const auto* in = reinterpret_cast<const uint32_t*>(src + static_cast<size_t>(y) * srcStride);
    // Rows advance by pitch, which may be negative, so row y lies y*pitch bytes from the top row.
    unsigned char* out = dstTop + static_cast<std::ptrdiff_t>(y) * pitch;
    if (bitsPerPixel == 32) {
      for (LONG x = 0; x < width; ++x) {
        uint32_t v = in[x] | 0xFF000000u;  // the background is opaque
        std::memcpy(out + x * 4, &v, 4);
      }
    } else {
      for (LONG x = 0; x < width; ++x) {
        uint32_t p = in[x];
        uint32_t rr = (p >> 16) & 0xFF, gg = (p >> 8) & 0xFF, bb = p & 0xFF;
        // Channels keep only their top bits: 255, 128, 0 gives (31<<11)|(32<<5)|0 = 0xFC00 as
        // R5G6B5, while X1R5G5B5 keeps 5 bits of green and leaves the top bit 0.
        uint16_t v = r5g6b5 ? static_cast<uint16_t>(((rr >> 3) << 11) | ((gg >> 2) << 5) | (bb >> 3))
                            : static_cast<uint16_t>(((rr >> 3) << 10) | ((gg >> 3) << 5) | (bb >> 3));
        std::memcpy(out + x * 2, &v, 2);
      }
    }
  }
  return true;
}
