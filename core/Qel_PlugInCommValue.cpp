/*
 * Keeps one integer per pos, with pos masked to 0 or 1, marks a change only when the value
 * differs, and archives it unless SetNoSerialize turned that off.
 */
#include "Qel_PlugInCommValue.h"

CQel_PlugInCommValue::CQel_PlugInCommValue(BYTE subKind) : CQelValueBase(0, subKind) {}

void CQel_PlugInCommValue::SetData(int pos, int data) {
  CheckEngineChange("a media slot or plug-in value changed");
  if (data == m_iData[pos & 1]) return;
  m_iData[pos & 1] = data;
  MarkChange(pos);
}

void CQel_PlugInCommValue::SetData(int data) {
  SetData(0, data);
  SetData(1, data);
}

bool CQel_PlugInCommValue::Serialize(int pos, CArchive& ar) {
  if (m_bNoSerialize) return true;
  if (ar.IsStoring()) {
    CheckEngineRead("a value stored");
    ar << m_iData[pos & 1];
  } else {
    int data = 0;
    ar >> data;
    // At kReadThrough the integer is consumed from the archive and dropped.
    if (pos != kReadThrough) SetData(pos, data);
  }
  return true;
}
