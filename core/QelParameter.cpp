/*
 * A named group of typed values owned by one object. NewVariable creates each value by kind, links
 * it to this group and the engine, and appends it; the destructor deletes them all. Values are
 * known by their list position, which GetIndex and loading both rely on. Storing writes a count
 * and then each value in order, and loading matches the stored values to existing ones by
 * position.
 */
#include "QelParameter.h"

#include "QelALTShortCutBaseManager.h"
#include "QelLogger.h"
#include "QelRenderEngine.h"
#include "QelValueBase.h"
#include "Qel_ColorValue.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "Qel_StringValue.h"
#include "Qel_VectorValue.h"

CQelParameter::CQelParameter(const char* caption, CQelALTShortCutBaseManager* owner)
    : m_pOwner(owner), m_strCaption(caption) {}

CQelParameter::~CQelParameter() {
  // Each value is owned here and deleted with the parameter.
  POSITION pos = m_listValue.GetHeadPosition();
  while (pos) delete static_cast<CQelValueBase*>(m_listValue.GetNext(pos));
  m_listValue.RemoveAll();
}

CQelValueBase* CQelParameter::NewVariable(const char* propertyName, BYTE kind, BYTE subKind) {
  CQelValueBase* value = nullptr;
  switch (kind) {
    case 0: value = new CQel_PlugInCommValue(subKind); break;
    case 1: value = new CQel_FloatValue(); break;
    case 2: value = new CQel_EnumValue(); break;
    case 3: value = new CQel_ColorValue(); break;
    case 4: value = new CQel_StringValue(); break;
    case 5: value = new CQel_VectorValue(); break;
    // An unknown kind creates and adds nothing; subKind matters only for kind 0.
    default: return nullptr;
  }
  value->SetOwnerParameter(this);
  // The value takes the engine pointer the parameter holds at this moment.
  value->SetRenderEngine(m_pRenderEngine);
  value->SetPropertyName(propertyName);
  m_listValue.AddTail(value);
  return value;
}

CQelValueBase* CQelParameter::GetVariable(int index) const {
  if (index < 0 || index >= m_listValue.GetCount()) return nullptr;
  POSITION pos = m_listValue.FindIndex(index);
  return pos ? static_cast<CQelValueBase*>(m_listValue.GetAt(pos)) : nullptr;
}

int CQelParameter::GetIndex(const CQelValueBase* value) const {
  int i = 0;
  for (POSITION pos = m_listValue.GetHeadPosition(); pos; ++i)
    if (m_listValue.GetNext(pos) == value) return i;
  return -1;
}

void CQelParameter::RemoveVariable(CQelValueBase* value) {
  POSITION pos = m_listValue.Find(value);
  if (!pos) return;
  // Only values in this list are deleted; those after it move down one index, which changes what
  // later loads match them to.
  m_listValue.RemoveAt(pos);
  delete value;
}

HRESULT CQelParameter::InvalidateDeviceObjects() {
  // after a reset every layer re-reads all of its parameters
  for (POSITION pos = m_listValue.GetHeadPosition(); pos;) {
    auto* value = static_cast<CQelValueBase*>(m_listValue.GetNext(pos));
    // Both pos 0 and 1 are marked.
    value->MarkChange(0);
    value->MarkChange(1);
  }
  return 0;
}

void CQelParameter::PropertyLerp(int pos, float factor) {
  for (POSITION p = m_listValue.GetHeadPosition(); p;) {
    auto* value = static_cast<CQelValueBase*>(m_listValue.GetNext(p));
    // Values whose public index is 255 take no part in the blend.
    if (value->GetPublicIndex() != 255) value->PropertyLerp(pos, factor);
  }
}

bool CQelParameter::Serialize(int pos, CArchive& ar) {
  if (ar.IsStoring()) {
    ar << static_cast<int>(m_listValue.GetCount());
    for (POSITION p = m_listValue.GetHeadPosition(); p;)
      static_cast<CQelValueBase*>(m_listValue.GetNext(p))->Serialize(pos, ar);
    return true;
  }
  int count = 0;
  ar >> count;
  // Stored values match existing ones by position: more stored than exist returns false (logged
  // when an engine with a logger is set) after loading the earlier ones, and fewer leaves the rest
  // unchanged.
  for (int i = 0; i < count; ++i) {
    CQelValueBase* value = GetVariable(i);
    if (!value) {
      if (m_pRenderEngine && m_pRenderEngine->GetLogger())
        m_pRenderEngine->GetLogger()->WriteMessage(1, "not found property.", nullptr);
      return false;
    }
    value->Serialize(pos, ar);
  }
  return true;
}
