#include "QelValueBase.h"

CQelValueBase::CQelValueBase(BYTE type, BYTE subType) : m_byType(type), m_bySubType(subType) {}

CQelValueBase::~CQelValueBase() = default;

std::atomic<unsigned> CQelValueBase::s_uChangeCount{0};

void CQelValueBase::PropertyLerp(int, float) {}

bool CQelValueBase::Serialize(int pos, CArchive& ar) {
  SerializePublicIndex(pos, ar);
  return true;
}

void CQelValueBase::SerializePublicIndex(int pos, CArchive& ar) {
  if (ar.IsStoring()) {
    // Every record but the media slot's starts here: what follows is read from the value.
    CheckEngineRead("a value stored");
    ar << m_byPublicIndex;
    return;
  }
  BYTE index = 255;
  ar >> index;
  if (pos != kReadThrough) SetPublicIndex(index);
}
