// The ring-buffer lock shared by the dynamic vertex and index buffers, counted in units of
// unitBytes (1 for vertex bytes, 2 for 16-bit indices). Inline: the layers compile it in.
#pragma once

#include "d3d8/d3d8.h"
#include "win/types.h"

namespace dx8dynamic {

// Appends with no-overwrite; restarts at 0 with a discard at the first lock after a flush or
// when count does not fit in the rest. Null (start 0) when count exceeds the whole buffer, the
// buffer is missing or the lock fails; nothing advances then.
template <typename Buffer>
BYTE* RingLock(Buffer* buffer, DWORD capacity, DWORD& offset, bool& flush, bool& locked, DWORD count, DWORD unitBytes,
               DWORD& start) {
  start = 0;
  if (count > capacity || !buffer) return nullptr;
  DWORD flags = D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK;
  if (flush || count > capacity - offset) {
    flush = false;
    offset = 0;
    flags = D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK;
  }
  BYTE* data = nullptr;
  if (buffer->Lock(offset * unitBytes, count * unitBytes, &data, flags) != D3D_OK) return nullptr;
  locked = true;
  start = offset;
  offset += count;
  return data;
}

template <typename Buffer>
void RingUnlock(Buffer* buffer, bool& locked) {
  if (locked && buffer) {
    buffer->Unlock();
    locked = false;
  }
}

}  // namespace dx8dynamic
