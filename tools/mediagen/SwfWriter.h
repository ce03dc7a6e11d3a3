// A small writer of uncompressed SWF movies: solid-filled and stroked shapes made of straight
// edges, placed and moved frame by frame with a matrix.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SwfFile.h"

namespace mediagen {

struct SwfPoint {
  double x, y;  // pixels
};

struct SwfPath {
  std::vector<SwfPoint> points;
  bool closed = true;
};

class SwfWriter {
 public:
  SwfWriter(int width, int height, double frameRate);
  void Background(std::uint32_t rgb);
  // A shape of the paths, filled with fillRgb (when fill) and stroked lineWidth pixels wide with
  // lineRgb (when lineWidth > 0); the shape's points are around its own origin. Returns its id.
  int DefineShape(const std::vector<SwfPath>& paths, bool fill, std::uint32_t fillRgb, double lineWidth,
                  std::uint32_t lineRgb);
  // Places (or, when already placed at that depth, moves) a shape: scaled, turned by angle
  // (radians) and moved to (x, y) pixels.
  void Place(int depth, int shape, double x, double y, double scale, double angle, bool move);
  void ShowFrame() { Tag(1, {}); ++m_frames; }
  bool Write(const std::string& path) const;

 private:
  void Tag(int code, const swf::Bytes& body);
  int m_width, m_height;
  double m_frameRate;
  int m_frames = 0;
  int m_nextId = 1;
  swf::Bytes m_tags;
};

}  // namespace mediagen
