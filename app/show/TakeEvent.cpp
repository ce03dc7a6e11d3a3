/*
 * Reads and writes one event record: time and type, then the fields that type carries, then for
 * types 1 to 4 a length-prefixed body copied into a memory file.
 */
#include "TakeEvent.h"

#include <vector>

TakeEvent::TakeEvent(int time, BYTE type) : m_iTime(time), m_byType(type) {
  // Only body types get a memory file, so the Add calls can hand it out.
  if (HasBody(type)) m_pBody = std::make_unique<CMemFile>(1024);
}

TakeEvent::~TakeEvent() = default;

void TakeEvent::SerializeBody(CArchive& ar) {
  if (ar.IsStoring()) {
    // A missing body is written as length 0.
    const int length = m_pBody ? static_cast<int>(m_pBody->GetLength()) : 0;
    ar << length;
    if (length > 0) ar.Write(m_pBody->GetData(), static_cast<UINT>(length));
    return;
  }
  int length = 0;
  ar >> length;
  // The length is checked against the bytes left before the buffer is allocated; a negative or
  // oversized length ends the load as end of file.
  if (length < 0 || static_cast<ULONGLONG>(length) > ar.GetBytesLeft())
    throw CArchiveException(CArchiveException::endOfFile);
  m_pBody = std::make_unique<CMemFile>(1024);
  if (length > 0) {
    std::vector<BYTE> bytes(static_cast<std::size_t>(length));
    if (ar.Read(bytes.data(), static_cast<UINT>(length)) != static_cast<UINT>(length))
      throw CArchiveException(CArchiveException::endOfFile);
    m_pBody->Write(bytes.data(), static_cast<UINT>(length));
  }
  // Rewound so a reader starts at the body's first byte.
  m_pBody->SeekToBegin();
}

void TakeEvent::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << m_iTime << m_byType;
  } else {
    ar >> m_iTime >> m_byType;
  }
  switch (m_byType) {
    case kScene:
      if (ar.IsStoring()) ar << m_byIndex; else ar >> m_byIndex;
      break;
    case kEngine:
    case kArcBall:
      SerializeBody(ar);
      break;
    case kValue:
      if (ar.IsStoring()) ar << m_byMixer << m_strLayer << m_strGroup << m_byIndex;
      else ar >> m_byMixer >> m_strLayer >> m_strGroup >> m_byIndex;
      SerializeBody(ar);
      break;
    case kLayer:
      if (ar.IsStoring()) ar << m_byMixer << m_strLayer;
      else ar >> m_byMixer >> m_strLayer;
      SerializeBody(ar);
      break;
    case kEnd:
      break;
    default:
      // A type the program does not write may carry a body of any length behind it: reading on
      // would take its bytes for the events that follow.
      if (ar.IsLoading()) throw CArchiveException(CArchiveException::badSchema);
      break;
  }
}
