// One key frame of an envelope curve: a value at a time (in frames) and how the curve goes on
// from it to the next key.
#pragma once

#include "mfc/carchive.h"

class CQelEnvelop_KeyFrame {
 public:
  // Interpolation from this key to the next.
  enum { TYPE_STEP = 0, TYPE_LINEAR = 1, TYPE_CUBIC = 2, TYPE_CATMULLROM = 3, TYPE_SINE = 4 };

  CQelEnvelop_KeyFrame() = default;
  CQelEnvelop_KeyFrame(int time, float value) : m_fValue(value), m_iTime(time) {}
  virtual ~CQelEnvelop_KeyFrame() = default;

  // value, second value, time, reserved int, type: 20 bytes.
  virtual void Serialize(CArchive& ar);

  float m_fValue = 0.0f;
  float m_fValue2 = 0.0f;
  int m_iTime = 0;
  int m_iReserved = 0;
  int m_iType = TYPE_STEP;
};
