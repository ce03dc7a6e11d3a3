/*
 * Keeps candidate texts and a selected index per pos, checked against the candidate count.
 * Serialize writes the pos's index after the public-index byte and loads it through the same
 * check.
 */
#include "Qel_EnumValue.h"

CQel_EnumValue::CQel_EnumValue() : CQelValueBase(2, 0) {}

bool CQel_EnumValue::IsBooleanType() { return m_bBooleanType; }

int CQel_EnumValue::AddCandidacy(const char* text) {
  m_listCandidacy.AddTail(CString(text));
  // The new candidate's index is the count less one.
  return m_listCandidacy.GetCount() - 1;
}

void CQel_EnumValue::ClearCandidacy() { m_listCandidacy.RemoveAll(); }

const char* CQel_EnumValue::GetCandidacy(int index) const {
  if (index < 0 || index >= m_listCandidacy.GetCount()) return nullptr;
  POSITION pos = m_listCandidacy.FindIndex(index);
  return pos ? static_cast<const char*>(m_listCandidacy.GetAt(pos)) : nullptr;
}

BYTE CQel_EnumValue::SetValue(int pos, BYTE index) {
  CheckEngineChange("a value changed");
  // An index not below the candidate count changes nothing, sets no mark and returns 255.
  if (index >= m_listCandidacy.GetCount()) return 255;
  pos &= 1;
  // With notify-on-same set, repeating the current index still marks a change.
  if (m_bNotifyWhenSameValue || index != m_bySelected[pos]) {
    m_bySelected[pos] = index;
    MarkChange(pos);
  }
  return index;
}

BYTE CQel_EnumValue::SetValue(BYTE index) {
  SetValue(0, index);
  // Both pos check the same list, so pos 1's result is also pos 0's.
  return SetValue(1, index);
}

bool CQel_EnumValue::Serialize(int pos, CArchive& ar) {
  SerializePublicIndex(pos, ar);
  if (ar.IsStoring()) {
    ar << m_bySelected[pos & 1].load();
  } else {
    BYTE index = 255;
    ar >> index;
    if (pos != kReadThrough) SetValue(pos, index);  // an index beyond the candidates is ignored
  }
  return true;
}
