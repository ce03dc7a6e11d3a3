/*
 * Walks the flat segment data: reset rewinds and loads the first segment, and nextFrame either
 * steps the current segment one frame or reads the next header and start values.
 */
#include "QelEnvelopStream.h"

#include <cmath>
#include <utility>

CQelEnvelopStream::CQelEnvelopStream(std::vector<float> data) : m_data(std::move(data)) { reset(); }

void CQelEnvelopStream::reset() {
  m_iReadIndex = 0;
  m_iFramesLeft = 0;
  nextFrame();
}

bool CQelEnvelopStream::nextFrame() {
  if (m_iFramesLeft > 0) {
    // Each difference is added into the one below, lowest first, so every add uses the previous
    // frame's higher value; e.g. value 2, difference 3 gives 5, then 8.
    for (int i = 0; i < m_iOrder; ++i) m_fValue[i] += m_fValue[i + 1];
    --m_iFramesLeft;
    return true;
  }
  const int length = GetLength();
  if (m_iReadIndex + 2 > length) {
    m_iFramesLeft = 0;
    m_iOrder = 0;
    return false;
  }
  const int frames = static_cast<int>(std::lround(m_data[static_cast<std::size_t>(m_iReadIndex)]));
  int order = static_cast<int>(std::lround(m_data[static_cast<std::size_t>(m_iReadIndex) + 1]));
  m_iReadIndex += 2;
  // A header that promises more values than the segment holds ends the stream here.
  if (order < 0 || order >= kMaxValues || m_iReadIndex + order + 1 > length) {
    m_iReadIndex = length;
    m_iFramesLeft = 0;
    m_iOrder = 0;
    return false;
  }
  for (int i = 0; i <= order; ++i) m_fValue[i] = m_data[static_cast<std::size_t>(m_iReadIndex + i)];
  m_iReadIndex += order + 1;
  m_iFramesLeft = frames;
  m_iOrder = order;
  return true;
}
