/*
 * Keeps one text per pos, masked to 0 or 1. A null text is stored as empty, and a change is marked
 * on a differing text, or on every set when m_bNotifyWhenSameValue is on.
 */
#include "Qel_StringValue.h"

#include <cstring>

CQel_StringValue::CQel_StringValue() : CQelValueBase(4, 0) {}

void CQel_StringValue::SetCaption(int pos, const char* text) {
  CheckEngineChange("a value changed");
  pos &= 1;
  const char* t = text ? text : "";
  if (m_bNotifyWhenSameValue || std::strcmp(t, m_strCaption[pos]) != 0) {
    m_strCaption[pos] = t;
    MarkChange(pos);
  }
}

bool CQel_StringValue::Serialize(int pos, CArchive& ar) {
  SerializePublicIndex(pos, ar);
  if (ar.IsStoring()) {
    ar << m_strCaption[pos & 1];
  } else {
    CString text;
    ar >> text;
    if (pos != kReadThrough) SetCaption(pos, text);
  }
  return true;
}
