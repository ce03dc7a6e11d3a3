// A curve prepared for frame-by-frame reading: per segment its frame count, its difference order
// and the start values of its forward differences; each frame adds every difference into the one
// below it, so the current value follows the curve with a few additions.
#pragma once

#include <vector>

class CQelEnvelopStream {
 public:
  static constexpr int kMaxValues = 8;

  // data: per segment frame count, order, then order + 1 start values.
  explicit CQelEnvelopStream(std::vector<float> data);
  virtual ~CQelEnvelopStream() = default;

  // Back to the first segment, whose start value becomes current.
  void reset();
  // One frame on; false past the end of the curve.
  bool nextFrame();
  float getValue() const { return m_fValue[0]; }

  int GetLength() const { return static_cast<int>(m_data.size()); }

 private:
  std::vector<float> m_data;
  int m_iReadIndex = 0;
  int m_iFramesLeft = 0;
  int m_iOrder = 0;
  float m_fValue[kMaxValues] = {};
};
