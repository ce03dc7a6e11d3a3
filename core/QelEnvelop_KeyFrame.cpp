/*
 * Writes or reads the five fields in one fixed order, the same both ways.
 */
#include "QelEnvelop_KeyFrame.h"

void CQelEnvelop_KeyFrame::Serialize(CArchive& ar) {
  if (ar.IsStoring())
    ar << m_fValue << m_fValue2 << m_iTime << m_iReserved << m_iType;
  else
    ar >> m_fValue >> m_fValue2 >> m_iTime >> m_iReserved >> m_iType;
}
