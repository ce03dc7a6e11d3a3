/*
 * Writes a file through m_store, whose descriptor is lent to CFile so reads, seeks and sizing work
 * on it; Close commits the store and Abort abandons it.
 */
#include "mfc/cstorefile.h"

// A file destroyed without Close is abandoned, not committed.
CStoreFile::~CStoreFile() { Abort(); }

BOOL CStoreFile::Open(const char* path, UINT /*openFlags*/, CFileException* error) {
  Abort();
  // The name is recorded before the path is checked, so error messages can include it.
  m_strFileName = path ? path : "";
  if (!path || !*path) {
    if (error) *error = CFileException(CFileException::badPath, -1, path);
    return FALSE;
  }
  if (const int failure = m_store.Begin(path)) {
    if (error) *error = CFileException(CFileException::OsErrorToException(failure), failure, path);
    return FALSE;
  }
  // The store's descriptor is lent to the base class only after Begin succeeds.
  LendHandle(m_store.Handle());
  return TRUE;
}

void CStoreFile::Write(const void* buffer, UINT count) {
  if (!IsOpen()) throw CFileException(CFileException::invalidFile, -1, m_strFileName);
  if (const int error = m_store.Write(buffer, count)) ThrowOsError(error);
}

void CStoreFile::Close() {
  // The handle is taken back first, so the base class never closes it and IsOpen is false whether
  // or not the commit succeeds.
  LendHandle(-1);
  if (!m_store.IsOpen()) {
    // A store that failed before Close was already abandoned; it must not pass for stored.
    if (m_store.Error()) ThrowOsError(m_store.Error());
    return;
  }
  // A failed commit is thrown rather than passing for a stored file.
  if (const int error = m_store.Commit()) ThrowOsError(error);
}

void CStoreFile::Abort() {
  LendHandle(-1);
  m_store.Abandon();
}
