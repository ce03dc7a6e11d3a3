#include "QelValueBase.h"

CQelValueBase::CQelValueBase(BYTE type, BYTE subType) : m_byType(type), m_bySubType(subType) {}

CQelValueBase::~CQelValueBase() = default;

void CQelValueBase::PropertyLerp(int, float) {}

bool CQelValueBase::Serialize(int, CArchive& ar) {
  SerializePublicIndex(ar);
  return true;
}

void CQelValueBase::SerializePublicIndex(CArchive& ar) {
  if (ar.IsStoring())
    ar << m_byPublicIndex;
  else
    ar >> m_byPublicIndex;
}
