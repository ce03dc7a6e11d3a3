/*
 * Keeps a float per pos and, for pos 0, a base and delta that PropertyLerp fades between. A direct
 * set on pos 0 resets the fade; loading a public pos 0 only records base and delta.
 */
#include "Qel_FloatValue.h"

CQel_FloatValue::CQel_FloatValue() : CQelValueBase(1, 0) {}

float CQel_FloatValue::SetValue(int pos, float value) {
  CheckEngineChange("a value changed");
  pos &= 1;
  // Delta 0 makes the target read equal the value and keeps a later lerp still.
  if (pos == 0) {
    m_fBase = value;
    m_fDelta = 0.0f;
  }
  if (value != m_fValue[pos]) {
    m_fValue[pos] = value;
    MarkChange(pos);
  }
  return value;
}

float CQel_FloatValue::SetValue(float value) {
  SetValue(0, value);
  return SetValue(1, value);
}

float CQel_FloatValue::GetValue(int pos, bool target) const {
  CheckEngineRead("a value read");
  pos &= 1;
  if (target && pos == 0 && IsPublic()) return m_fBase + m_fDelta;
  return m_fValue[pos];
}

void CQel_FloatValue::SetValueForSerialize(int pos, float value) {
  CheckEngineChange("a value loaded");
  pos &= 1;
  // Example: pos 0 shows 2, a public load brings 5; base becomes 2 and delta 3 while the value
  // stays 2, and PropertyLerp(0, 0.5) gives 3.5.
  const bool fades = pos == 0 && IsPublic();
  if (value != m_fValue[pos]) {
    if (fades) {
      m_fBase = m_fValue[0].load();
      m_fDelta = value - m_fValue[0].load();
    } else {
      m_fValue[pos] = value;
    }
    MarkChange(pos);
  } else if (fades) {
    m_fBase = value;
    m_fDelta = 0.0f;
  }
}

void CQel_FloatValue::PropertyLerp(int pos, float factor) {
  // Factor 0 gives the base and 1 the loaded value; the mark is set even when nothing moves.
  m_fValue[pos & 1] = m_fBase + factor * m_fDelta;
  MarkChange(pos);
}

bool CQel_FloatValue::Serialize(int pos, CArchive& ar) {
  SerializePublicIndex(pos, ar);
  if (ar.IsStoring()) {
    ar << m_fValue[pos & 1].load();
  } else {
    float value = 0.0f;
    ar >> value;
    if (pos != kReadThrough) SetValueForSerialize(pos, value);
  }
  return true;
}
