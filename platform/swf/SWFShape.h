// Shapes (DefineShape 1-3 and font glyphs) parsed into closed fill contours and stroke paths.
#pragma once

#include <cstdint>
#include <vector>

#include "swf/SWFStream.h"

namespace swf {

struct SWFGradientStop {
  double ratio = 0;  // 0..1
  SWFColor color;
};

struct SWFFillStyle {
  enum Kind { Solid, Linear, Radial, Bitmap } kind = Solid;
  SWFColor color;
  SWFMatrix matrix;  // gradient square or bitmap pixels to shape space
  std::vector<SWFGradientStop> stops;
  int spread = 0;  // 0 pad, 1 reflect, 2 repeat
  uint16_t bitmapId = 0;
  bool repeat = true;
  bool smooth = true;
};

struct SWFLineStyle {
  uint16_t width = 0;  // twips
  SWFColor color;
};

struct SWFPoint {
  int32_t x = 0, y = 0;
  bool operator==(const SWFPoint& o) const { return x == o.x && y == o.y; }
};

struct SWFSegment {
  bool curved = false;
  SWFPoint control;
  SWFPoint to;
};

struct SWFContour {
  SWFPoint start;
  std::vector<SWFSegment> segments;
};

// Styles in effect between two NewStyles records, and the paths drawn with them.
struct SWFStyleGroup {
  std::vector<SWFFillStyle> fills;
  std::vector<SWFLineStyle> lines;
  std::vector<std::vector<SWFContour>> fillContours;  // per fill style, chained into loops
  std::vector<std::vector<SWFContour>> lineContours;  // per line style, in drawing order
};

struct SWFShape {
  SWFRect bounds;
  std::vector<SWFStyleGroup> groups;
};

// Outline elements one movie may hold: every edge and text glyph counts one, every shape four.
// A few bits of file make an element of many bytes in memory.
constexpr size_t kMaxMovieElements = 2'000'000;
constexpr size_t kShapeElements = 4;

// Takes n elements from the movie's budget, refusing the movie when it runs out.
void SpendElements(size_t& elementsLeft, size_t n);

// version 1-3 for DefineShape, 0 for a font glyph (no style arrays, one implicit fill).
SWFShape ParseShape(CSWFStream& s, int version, size_t& elementsLeft);

}  // namespace swf
