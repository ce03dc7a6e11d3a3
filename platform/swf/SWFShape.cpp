/*
 * Turns a shape record into style groups whose fill edges are chained into closed loops and whose
 * strokes stay in drawing order. ParseShape reads the style arrays, then the style-change and edge
 * records. ShapeBuilder tracks the pen and the current styles and files each edge under them.
 * Chain joins a group's fill edges when a new style array starts or the shape ends. Every style
 * and edge is charged to the movie's element budget.
 */
#include "swf/SWFShape.h"

#include <unordered_map>

#include "swf/SWFFile.h"
#include "win/workstopcheck.h"

namespace swf {

namespace {

struct Edge {
  SWFPoint from;
  SWFSegment seg;
};

// Only version 3 holds RGBA; glyphs (version 0) and versions 1 and 2 hold RGB, which is read with
// alpha 255.
SWFColor ReadColor(CSWFStream& s, int version) { return version >= 3 ? s.Rgba() : s.Rgb(); }

std::vector<SWFFillStyle> ReadFillStyles(CSWFStream& s, int version, size_t& elementsLeft) {
  // 0xFF announces a 16-bit count only from version 2; in version 1 it means 255 styles. The count
  // is charged to the budget before any style is read.
  size_t count = s.U8();
  if (count == 0xFF && version >= 2) count = s.U16();
  SpendElements(elementsLeft, count);
  std::vector<SWFFillStyle> fills;
  for (size_t i = 0; i < count; ++i) {
    SWFFillStyle f;
    uint8_t type = s.U8();
    if (type == 0x00) {
      f.kind = SWFFillStyle::Solid;
      f.color = ReadColor(s, version);
    } else if (type == 0x10 || type == 0x12) {
      f.kind = type == 0x10 ? SWFFillStyle::Linear : SWFFillStyle::Radial;
      f.matrix = s.Matrix();
      f.spread = static_cast<int>(s.UB(2));
      s.UB(2);  // interpolation mode: linear RGB is drawn as plain RGB
      // The 4-bit count allows at most 15 stops; a ratio byte of 128 becomes about 0.502.
      int n = static_cast<int>(s.UB(4));
      for (int k = 0; k < n; ++k) {
        SWFGradientStop stop;
        stop.ratio = s.U8() / 255.0;
        stop.color = ReadColor(s, version);
        f.stops.push_back(stop);
      }
    } else if (type >= 0x40 && type <= 0x43) {
      f.kind = SWFFillStyle::Bitmap;
      f.bitmapId = s.U16();
      f.matrix = s.Matrix();
      // 0x40 repeats and smooths, 0x41 only smooths, 0x42 only repeats and 0x43 does neither.
      f.repeat = type == 0x40 || type == 0x42;
      f.smooth = type == 0x40 || type == 0x41;
    } else {
      throw SWFFormatError("unknown fill style");
    }
    fills.push_back(f);
  }
  return fills;
}

std::vector<SWFLineStyle> ReadLineStyles(CSWFStream& s, int version, size_t& elementsLeft) {
  size_t count = s.U8();
  if (count == 0xFF) count = s.U16();
  SpendElements(elementsLeft, count);
  std::vector<SWFLineStyle> lines;
  for (size_t i = 0; i < count; ++i) {
    SWFLineStyle l;
    l.width = s.U16();
    l.color = ReadColor(s, version);
    lines.push_back(l);
  }
  return lines;
}

// Coordinates wrap instead of overflowing on absurd files.
int32_t Add(int32_t a, int32_t b) {
  // Adding as unsigned wraps modulo 2^32 instead of overflowing, so 0x7FFFFFFF plus 1 gives
  // INT32_MIN.
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

uint64_t Key(SWFPoint p) {
  // Distinct points get distinct keys because x fills the high 32 bits and y the low ones, so (1,
  // -1) gives 0x00000001FFFFFFFF.
  return (static_cast<uint64_t>(static_cast<uint32_t>(p.x)) << 32) | static_cast<uint32_t>(p.y);
}

// Joins the edges of one fill style, all turned so the fill lies on the same side, into loops.
// At a point where many edges start, the first unused one in file order is taken; each point
// keeps a cursor past the edges it has handed out, so every edge is looked at a bounded number of
// times however many share an end point.
std::vector<SWFContour> Chain(const std::vector<Edge>& edges) {
  struct Starts {
    std::vector<size_t> edges;
    size_t next = 0;
  };
  std::unordered_map<uint64_t, Starts> byStart;
  byStart.reserve(edges.size());
  for (size_t i = 0; i < edges.size(); ++i) byStart[Key(edges[i].from)].edges.push_back(i);
  std::vector<bool> used(edges.size(), false);
  std::vector<SWFContour> contours;
  for (size_t i = 0; i < edges.size(); ++i) {
    if (used[i]) continue;
    SWFContour c;
    c.start = edges[i].from;
    size_t cur = i;
    for (;;) {
      used[cur] = true;
      c.segments.push_back(edges[cur].seg);
      SWFPoint end = edges[cur].seg.to;
      if (end == c.start) break;
      auto found = byStart.find(Key(end));
      if (found == byStart.end()) break;  // an open outline: the fill closes it straight
      Starts& starts = found->second;
      while (starts.next < starts.edges.size() && used[starts.edges[starts.next]]) ++starts.next;
      if (starts.next == starts.edges.size()) break;
      cur = starts.edges[starts.next++];
    }
    contours.push_back(std::move(c));
  }
  return contours;
}

class ShapeBuilder {
 public:
  explicit ShapeBuilder(SWFShape& shape) : m_shape(shape) {}

  // implicitFills is the fill count when fills is empty, as for glyphs, which draw with fill 1 of
  // no array. Finishing the previous group first keeps edges of different style arrays apart.
  void BeginGroup(std::vector<SWFFillStyle> fills, std::vector<SWFLineStyle> lines, size_t implicitFills) {
    Finish();
    m_fillCount = fills.empty() ? implicitFills : fills.size();
    m_group = SWFStyleGroup{};
    m_group.fills = std::move(fills);
    m_group.lines = std::move(lines);
    m_fillEdges.assign(m_fillCount, {});
    m_group.lineContours.assign(m_group.lines.size(), {});
    m_open = true;
    m_fill0 = m_fill1 = m_line = 0;
  }

  void SetStyles(bool set0, uint32_t f0, bool set1, uint32_t f1, bool setL, uint32_t l) {
    // Indices are 1-based with 0 meaning none, so an index equal to the count is the last style;
    // higher ones would index past the edge lists.
    if ((set0 && f0 > m_fillCount) || (set1 && f1 > m_fillCount) || (setL && l > m_group.lines.size()))
      throw SWFFormatError("shape refers to a style it does not define");
    if (set0) m_fill0 = f0;
    if (set1) m_fill1 = f1;
    if (setL) {
      m_line = l;
      m_lineJoinable = false;
    }
  }

  void MoveTo(SWFPoint p) {
    m_pen = p;
    m_lineJoinable = false;
  }

  void Edge(const SWFSegment& seg) {
    // Edges for fill1 are kept as drawn, and edges for fill0 are reversed with the same control
    // point, so each list has its fill on one side, as Chain needs. For example, (0,0) to (100,0)
    // with fill0 2 is filed under fill 2 as (100,0) back to (0,0).
    if (m_fill1) m_fillEdges[m_fill1 - 1].push_back({m_pen, seg});
    if (m_fill0) {
      SWFSegment back{seg.curved, seg.control, m_pen};
      m_fillEdges[m_fill0 - 1].push_back({seg.to, back});
    }
    if (m_line) {
      auto& contours = m_group.lineContours[m_line - 1];
      // Edges extend the current stroke until a move or a line style change starts a new one at
      // the pen.
      if (!m_lineJoinable || contours.empty()) contours.push_back({m_pen, {}});
      contours.back().segments.push_back(seg);
      m_lineJoinable = true;
    }
    m_pen = seg.to;
  }

  void Finish() {
    if (!m_open) return;
    m_group.fillContours.clear();
    // fillContours[n-1] holds the loops of fill style n, including the implicit glyph fill.
    for (auto& edges : m_fillEdges) m_group.fillContours.push_back(Chain(edges));
    m_shape.groups.push_back(std::move(m_group));
    m_open = false;
  }

  SWFPoint Pen() const { return m_pen; }

 private:
  SWFShape& m_shape;
  SWFStyleGroup m_group;
  std::vector<std::vector<swf::Edge>> m_fillEdges;
  size_t m_fillCount = 0;
  bool m_open = false;
  uint32_t m_fill0 = 0, m_fill1 = 0, m_line = 0;
  bool m_lineJoinable = false;
  SWFPoint m_pen;
};

}  // namespace

void SpendElements(size_t& elementsLeft, size_t n) {
  if (elementsLeft < n) throw SWFFormatError("the movie holds too many shapes, edges and glyphs");
  elementsLeft -= n;
}

SWFShape ParseShape(CSWFStream& s, int version, size_t& elementsLeft) {
  SpendElements(elementsLeft, kShapeElements);
  SWFShape shape;
  ShapeBuilder b(shape);
  // Glyphs carry no style arrays; their outlines use fill style 1 of an implied array.
  if (version == 0) {
    b.BeginGroup({}, {}, 1);
  } else {
    auto fills = ReadFillStyles(s, version, elementsLeft);
    auto lines = ReadLineStyles(s, version, elementsLeft);
    b.BeginGroup(std::move(fills), std::move(lines), 0);
  }
  s.Align();
  int fillBits = static_cast<int>(s.UB(4));
  int lineBits = static_cast<int>(s.UB(4));
  win::WorkStopCheck stop("swf shape edges");
  for (;;) {
    if (stop.Next()) throw SWFFormatError(kLoadStopped);
    if (s.UB(1) == 0) {
      uint32_t flags = s.UB(5);
      // A non-edge record with all five flags clear ends the shape.
      if (flags == 0) break;  // end of shape
      bool newStyles = flags & 0x10, lineStyle = flags & 0x08, fill1 = flags & 0x04,
           fill0 = flags & 0x02, moveTo = flags & 0x01;
      if (moveTo) {
        int n = static_cast<int>(s.UB(5));
        SWFPoint p;
        p.x = s.SB(n);
        p.y = s.SB(n);
        b.MoveTo(p);
      }
      uint32_t f0 = fill0 ? s.UB(fillBits) : 0;
      uint32_t f1 = fill1 ? s.UB(fillBits) : 0;
      uint32_t l = lineStyle ? s.UB(lineBits) : 0;
      // Glyphs ignore the new-styles flag. The new group continues from the current pen, the bit
      // widths that follow replace the old ones, and the indices read just above are applied to
      // the new arrays.
      if (newStyles && version >= 1) {
        auto fills = ReadFillStyles(s, version, elementsLeft);
        auto lines = ReadLineStyles(s, version, elementsLeft);
        SWFPoint pen = b.Pen();
        b.BeginGroup(std::move(fills), std::move(lines), 0);
        b.MoveTo(pen);
        s.Align();
        fillBits = static_cast<int>(s.UB(4));
        lineBits = static_cast<int>(s.UB(4));
      }
      b.SetStyles(fill0, f0, fill1, f1, lineStyle, l);
    } else {
      SpendElements(elementsLeft, 1);
      SWFPoint pen = b.Pen();
      SWFSegment seg;
      if (s.UB(1)) {  // straight
        // Delta widths are stored minus 2, so the 4-bit field gives 2 to 17 bits.
        int n = static_cast<int>(s.UB(4)) + 2;
        int32_t dx = 0, dy = 0;
        // A general line carries both deltas; otherwise one bit picks a vertical line (dy only) or
        // a horizontal one (dx only).
        if (s.UB(1)) {
          dx = s.SB(n);
          dy = s.SB(n);
        } else if (s.UB(1)) {
          dy = s.SB(n);
        } else {
          dx = s.SB(n);
        }
        seg.to = {Add(pen.x, dx), Add(pen.y, dy)};
      } else {
        int n = static_cast<int>(s.UB(4)) + 2;
        int32_t cx = s.SB(n), cy = s.SB(n), ax = s.SB(n), ay = s.SB(n);
        seg.curved = true;
        seg.control = {Add(pen.x, cx), Add(pen.y, cy)};
        // The anchor delta counts from the control point, not from the pen.
        seg.to = {Add(seg.control.x, ax), Add(seg.control.y, ay)};
      }
      b.Edge(seg);
    }
  }
  b.Finish();
  return shape;
}

}  // namespace swf
