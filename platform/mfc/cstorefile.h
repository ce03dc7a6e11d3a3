// CStoreFile: a CFile that stores a file whole. Open creates a new file beside the target; Close
// flushes it and renames it over the target, and only then is the old file gone. Close throws
// CFileException when any step failed, and a file that is aborted or destroyed without a
// successful Close leaves the target as it was. Opening always creates (the mode flags beyond
// writing are accepted and ignored).
#pragma once

#include "mfc/cfile.h"
#include "win/storefile.h"

class CStoreFile : public CFile {
 public:
  CStoreFile() = default;
  ~CStoreFile() override;

  BOOL Open(const char* path, UINT openFlags, CFileException* error = nullptr) override;
  void Write(const void* buffer, UINT count) override;
  void Close() override;
  void Abort() override;

  // The errno of the first failed step of this store (0 while all went well), for the report.
  int GetOsError() const { return m_store.Error(); }

 private:
  win::StoreFile m_store;
};
