/*
 * Keeps a colour per pos plus a base and target used to fade pos 0 of a public value. A direct set
 * moves the target along, so a target read shows what was set. Loading a public pos 0 leaves the
 * shown colour alone and records base and target, which PropertyLerp then blends.
 */
#include "Qel_ColorValue.h"

namespace {

// Exact per-channel float compare: any difference counts as a change.
bool SameColor(const D3DXCOLOR& a, const D3DXCOLOR& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

}  // namespace

CQel_ColorValue::CQel_ColorValue()
    : CQelValueBase(3, 0),
      m_Color{D3DXCOLOR(0, 0, 0, 0), D3DXCOLOR(0, 0, 0, 0)},
      m_Base(0, 0, 0, 0),
      m_Target(0, 0, 0, 0) {}

void CQel_ColorValue::SetColor(int pos, const D3DXCOLOR& color) {
  CheckEngineChange("a value changed");
  pos &= 1;
  // The target follows every pos 0 set, even one that leaves the colour the same.
  if (pos == 0) m_Target = color;
  if (!SameColor(color, m_Color[pos])) {
    m_Color[pos] = color;
    MarkChange(pos);
  }
}

void CQel_ColorValue::SetColor(const D3DXCOLOR& color) {
  SetColor(0, color);
  SetColor(1, color);
}

D3DXCOLOR CQel_ColorValue::GetColor(int pos, bool target) const {
  CheckEngineRead("a value read");
  pos &= 1;
  if (target && pos == 0 && IsPublic()) return m_Target;
  return m_Color[pos];
}

void CQel_ColorValue::SetColorForSerialize(int pos, const D3DXCOLOR& color) {
  CheckEngineChange("a value loaded");
  pos &= 1;
  // Example: pos 0 shows black, a public load brings red; base becomes black and target red while
  // pos 0 stays black until PropertyLerp.
  const bool fades = pos == 0 && IsPublic();
  if (!SameColor(color, m_Color[pos])) {
    if (fades) {
      m_Base = m_Color[0];
      m_Target = color;
    } else {
      m_Color[pos] = color;
    }
    MarkChange(pos);
  } else if (fades) {
    // An unchanged load still pins base and target, so a later lerp holds the colour still.
    m_Base = color;
    m_Target = color;
  }
}

// Factor 0 gives base and 1 gives target; the mark is set on every call, even when nothing moves.
void CQel_ColorValue::PropertyLerp(int pos, float f) {
  D3DXCOLOR& c = m_Color[pos & 1];
  c.r = m_Base.r + f * (m_Target.r - m_Base.r);
  c.g = m_Base.g + f * (m_Target.g - m_Base.g);
  c.b = m_Base.b + f * (m_Target.b - m_Base.b);
  c.a = m_Base.a + f * (m_Target.a - m_Base.a);
  MarkChange(pos);
}

bool CQel_ColorValue::Serialize(int pos, CArchive& ar) {
  SerializePublicIndex(pos, ar);
  if (ar.IsStoring()) {
    const D3DXCOLOR& c = m_Color[pos & 1];
    ar << c.r << c.g << c.b << c.a;
  } else {
    D3DXCOLOR c(0, 0, 0, 0);
    ar >> c.r >> c.g >> c.b >> c.a;
    if (pos != kReadThrough) SetColorForSerialize(pos, c);
  }
  return true;
}
