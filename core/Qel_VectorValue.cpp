/*
 * Keeps a three-component vector per pos and, for pos 0 of a public value, a fade from m_vBase by
 * m_vDelta that PropertyLerp steps through. Loading such a value sets the fade's target rather
 * than the value. GetValue with target true then sees the loaded vector, while m_vValue[0] keeps
 * the old one until PropertyLerp moves it. Loading the same vector again ends the fade.
 */
#include "Qel_VectorValue.h"

namespace {

bool SameVector(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

}  // namespace

CQel_VectorValue::CQel_VectorValue()
    : CQelValueBase(5, 0),
      m_vValue{D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0)},
      m_vBase(0, 0, 0),
      m_vDelta(0, 0, 0) {}

const D3DXVECTOR3& CQel_VectorValue::SetValue(int pos, const D3DXVECTOR3& value) {
  CheckEngineChange("a value changed");
  pos &= 1;
  if (pos == 0) {
    // A direct set on pos 0 ends any fade: base and target both become the set value.
    m_vBase = value;
    m_vDelta = D3DXVECTOR3(0, 0, 0);
  }
  if (!SameVector(value, m_vValue[pos])) {
    m_vValue[pos] = value;
    MarkChange(pos);
  }
  return m_vValue[pos];
}

const D3DXVECTOR3& CQel_VectorValue::SetValue(const D3DXVECTOR3& value) {
  SetValue(0, value);
  return SetValue(1, value);
}

D3DXVECTOR3 CQel_VectorValue::GetValue(int pos, bool target) const {
  CheckEngineRead("a value read");
  pos &= 1;
  if (target && pos == 0 && IsPublic()) return m_vBase + m_vDelta;
  return m_vValue[pos];
}

void CQel_VectorValue::SetValueForSerialize(int pos, const D3DXVECTOR3& value) {
  CheckEngineChange("a value loaded");
  pos &= 1;
  const bool fades = pos == 0 && IsPublic();
  if (!SameVector(value, m_vValue[pos])) {
    if (fades) {
      m_vBase = m_vValue[0];
      // With the value at (0, 0, 0) and (4, 2, 0) loaded, base is (0, 0, 0) and delta (4, 2, 0),
      // and PropertyLerp at 0.5 gives (2, 1, 0).
      m_vDelta = value - m_vValue[0];
    } else {
      m_vValue[pos] = value;
    }
    MarkChange(pos);
  } else if (fades) {
    m_vBase = value;
    m_vDelta = D3DXVECTOR3(0, 0, 0);
  }
}

void CQel_VectorValue::PropertyLerp(int pos, float f) {
  m_vValue[pos & 1] = m_vBase + m_vDelta * f;
  MarkChange(pos);
}

bool CQel_VectorValue::Serialize(int pos, CArchive& ar) {
  SerializePublicIndex(pos, ar);
  if (ar.IsStoring()) {
    const D3DXVECTOR3& v = m_vValue[pos & 1];
    ar << v.x << v.y << v.z;
  } else {
    D3DXVECTOR3 v(0, 0, 0);
    ar >> v.x >> v.y >> v.z;
    if (pos != kReadThrough) SetValueForSerialize(pos, v);
  }
  return true;
}
