// An archive that could not be read or written: reading past the end, a length the data does
// not hold, or an operation against the archive's direction.
#pragma once

#include "mfc/cexception.h"
#include "mfc/cstring.h"

class CArchiveException : public CException {
 public:
  enum {
    none = 0,
    generic = 1,
    readOnly = 2,
    endOfFile = 3,
    writeOnly = 4,
    badIndex = 5,
    badClass = 6,
    badSchema = 7,
  };

  explicit CArchiveException(int cause = none, const char* fileName = nullptr);

  int m_cause;
  CString m_strFileName;
};
