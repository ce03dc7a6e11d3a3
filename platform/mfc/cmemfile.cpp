/*
 * Keeps a memory file as a byte buffer with three sizes: m_nBufferSize bytes of room, m_nFileSize
 * bytes of contents, and an m_nPosition that may lie past the end after Seek. Write and SetLength
 * call GrowFile, which enlarges the room in whole nGrowBytes steps and moves a caller's buffer
 * into malloc'd memory the file owns. m_bOwnsBuffer decides whether FreeBuffer frees the buffer.
 * Open is overridden to fail, so CFile::Open never runs and the base descriptor stays unset.
 */
#include "mfc/cmemfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

CMemFile::CMemFile(UINT nGrowBytes) : m_nGrowBytes(nGrowBytes) {}

CMemFile::CMemFile(BYTE* buffer, UINT bufferSize, UINT nGrowBytes) : m_nGrowBytes(nGrowBytes) {
  Attach(buffer, bufferSize, nGrowBytes);
}

CMemFile::~CMemFile() { FreeBuffer(); }

void CMemFile::FreeBuffer() {
  // An attached caller's buffer is only let go; only memory the file allocated itself is freed.
  if (m_bOwnsBuffer) std::free(m_lpBuffer);
  m_lpBuffer = nullptr;
  m_bOwnsBuffer = false;
  m_nBufferSize = m_nFileSize = m_nPosition = 0;
}

void CMemFile::Attach(BYTE* buffer, UINT bufferSize, UINT nGrowBytes) {
  FreeBuffer();
  m_nGrowBytes = nGrowBytes;
  m_lpBuffer = buffer;
  m_nBufferSize = buffer ? bufferSize : 0;
  // With a growth of 0 the whole buffer is the contents; otherwise the file starts empty and uses
  // the buffer as room.
  m_nFileSize = nGrowBytes == 0 ? m_nBufferSize : 0;
}

BYTE* CMemFile::Detach() {
  BYTE* buffer = m_lpBuffer;
  m_lpBuffer = nullptr;
  // After Detach the file no longer frees the buffer.
  m_bOwnsBuffer = false;
  m_nBufferSize = m_nFileSize = m_nPosition = 0;
  return buffer;
}

BOOL CMemFile::Open(const char*, UINT, CFileException* error) {
  // A memory file has no path to open.
  if (error) *error = CFileException(CFileException::generic);
  return FALSE;
}

void CMemFile::GrowFile(std::size_t newLength) {
  if (newLength <= m_nBufferSize) return;
  // A fixed-size file cannot grow, and the attempt is reported as diskFull.
  if (m_nGrowBytes == 0) throw CFileException(CFileException::diskFull);
  std::size_t newSize = m_nBufferSize;
  if (newLength - newSize > 0) {
    // The room is rounded up to whole steps; for example, room 0, growth 1024 and newLength 1500
    // give 2 steps, so 2048 bytes.
    const std::size_t steps = (newLength - newSize + m_nGrowBytes - 1) / m_nGrowBytes;
    newSize += steps * m_nGrowBytes;
  }
  BYTE* grown;
  if (m_bOwnsBuffer) {
    grown = static_cast<BYTE*>(std::realloc(m_lpBuffer, newSize));
  } else {
    // Never realloc a caller's buffer: copy out of it instead.
    grown = static_cast<BYTE*>(std::malloc(newSize));
    // Only the contents are copied, not the spare room.
    if (grown && m_nFileSize) std::memcpy(grown, m_lpBuffer, m_nFileSize);
  }
  if (!grown) throw std::bad_alloc();
  m_lpBuffer = grown;
  // After growing, the file always owns its buffer, even if it started with an attached one.
  m_bOwnsBuffer = true;
  m_nBufferSize = newSize;
}

UINT CMemFile::Read(void* buffer, UINT count) {
  // A position at or past the end reads nothing.
  if (m_nPosition >= m_nFileSize || count == 0) return 0;
  const std::size_t n = std::min<std::size_t>(count, m_nFileSize - m_nPosition);
  std::memcpy(buffer, m_lpBuffer + m_nPosition, n);
  m_nPosition += n;
  return static_cast<UINT>(n);
}

void CMemFile::Write(const void* buffer, UINT count) {
  if (count == 0) return;
  const std::size_t endAt = m_nPosition + count;
  GrowFile(endAt);
  // A position sought past the end leaves a gap of zeros, not stale memory.
  if (m_nPosition > m_nFileSize) std::memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
  std::memcpy(m_lpBuffer + m_nPosition, buffer, count);
  m_nPosition = endAt;
  m_nFileSize = std::max(m_nFileSize, endAt);
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from) {
  const LONGLONG base = from == current ? static_cast<LONGLONG>(m_nPosition)
                        : from == end   ? static_cast<LONGLONG>(m_nFileSize)
                                        : 0;
  // The check rejects positions before the start and sums that would overflow, but allows
  // positions past the end; Seek(-5, current) at position 3 throws badSeek.
  if ((offset < 0 && -offset > base) || (offset > 0 && offset > std::numeric_limits<LONGLONG>::max() - base))
    throw CFileException(CFileException::badSeek, EINVAL);
  m_nPosition = static_cast<std::size_t>(base + offset);
  return m_nPosition;
}

void CMemFile::SetLength(ULONGLONG length) {
  const auto newLength = static_cast<std::size_t>(length);
  if (newLength > m_nFileSize) {
    GrowFile(newLength);
    // An extended length is zero-filled.
    std::memset(m_lpBuffer + m_nFileSize, 0, newLength - m_nFileSize);
  }
  m_nFileSize = newLength;
  // Shrinking the file pulls the position back to the new end.
  m_nPosition = std::min(m_nPosition, m_nFileSize);
}

void CMemFile::Close() { FreeBuffer(); }
