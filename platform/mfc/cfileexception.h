// A file operation that failed: the cause, the system's error number and the file's path.
#pragma once

#include "mfc/cexception.h"
#include "mfc/cstring.h"
#include "win/types.h"

class CFileException : public CException {
 public:
  enum {
    none = 0,
    generic = 1,
    fileNotFound = 2,
    badPath = 3,
    tooManyOpenFiles = 4,
    accessDenied = 5,
    invalidFile = 6,
    removeCurrentDir = 7,
    directoryFull = 8,
    badSeek = 9,
    hardIO = 10,
    sharingViolation = 11,
    lockViolation = 12,
    diskFull = 13,
    endOfFile = 14,
  };

  explicit CFileException(int cause = none, LONG osError = -1, const char* fileName = nullptr);

  // The cause that matches an errno value.
  static int OsErrorToException(int error);

  int m_cause;
  LONG m_lOsError;
  CString m_strFileName;
};
