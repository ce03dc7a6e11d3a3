// Kind 1: a float per pos; pos 0 of a public value fades from base to base + delta when a
// state is loaded.
#pragma once

#include <atomic>

#include "QelValueBase.h"

class CQel_FloatValue : public CQelValueBase {
 public:
  CQel_FloatValue();
  void PropertyLerp(int pos, float factor) override;
  bool Serialize(int pos, CArchive& ar) override;

  float SetValue(int pos, float value);
  float SetValue(float value);
  float GetValue(int pos, bool target = false) const;
  void SetValueForSerialize(int pos, float value);

  // A frame's fade writes pos 0 while the UI thread reads it for display.
  std::atomic<float> m_fValue[2] = {0.0f, 0.0f};
  std::atomic<float> m_fBase = 0.0f;
  std::atomic<float> m_fDelta = 0.0f;
};
