#include "d3d8/Buffer8.h"

#include <cstring>

#include "d3d8/Device8.h"

namespace velmora::d3d8 {

BufferStorage::BufferStorage(Device8* device, UINT size, bool dynamic) : dynamic_(dynamic), cpu_(size, 0) {
  buffers_[0] = GlBuffer(device->glCounter());
  glBindBuffer(GL_COPY_WRITE_BUFFER, buffers_[0].get());
  glBufferData(GL_COPY_WRITE_BUFFER, size, nullptr, GL_DYNAMIC_DRAW);
  glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
}

void BufferStorage::Discard(Device8* device) {
  const std::uint64_t frame = device->FrameNumber();
  lastFrame_[current_] = frame;
  const int next = (current_ + 1) % kRing;
  if (dynamic_ && (!buffers_[next] || device->FrameIsDone(lastFrame_[next]))) {
    // Turning to storage the GL has finished with costs no new allocation and no wait.
    if (!buffers_[next]) {
      buffers_[next] = GlBuffer(device->glCounter());
      glBindBuffer(GL_COPY_WRITE_BUFFER, buffers_[next].get());
      glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(cpu_.size()), nullptr, GL_DYNAMIC_DRAW);
    }
    current_ = next;
    lastFrame_[current_] = frame;
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffers_[current_].get());
    return;
  }
  // Fresh storage: the GL keeps the old one for the draws already made from it.
  glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(cpu_.size()), nullptr, GL_DYNAMIC_DRAW);
}

HRESULT BufferStorage::Lock(UINT offset, UINT size, BYTE** data, DWORD flags) {
  if (!data) return D3DERR_INVALIDCALL;
  *data = nullptr;
  if (locked_) return D3DERR_INVALIDCALL;
  const UINT total = static_cast<UINT>(cpu_.size());
  if (size == 0 && offset == 0) size = total;  // 0, 0 locks the whole buffer
  // The range must lie inside the buffer: a lock past the end would hand out foreign memory.
  if (offset > total || size > total - offset) return D3DERR_INVALIDCALL;
  locked_ = true;
  lockOffset_ = offset;
  lockSize_ = size;
  lockFlags_ = flags;
  *data = cpu_.data() + offset;
  return D3D_OK;
}

HRESULT BufferStorage::Unlock(Device8* device) {
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  if (lockFlags_ & D3DLOCK_READONLY) return D3D_OK;
  glBindBuffer(GL_COPY_WRITE_BUFFER, buffers_[current_].get());
  if (lockFlags_ & (D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE)) {
    // DISCARD: storage no earlier draw reads. NOOVERWRITE: the caller promises not to touch
    // what those draws use, so no wait and no copy of the whole buffer.
    if (lockFlags_ & D3DLOCK_DISCARD) Discard(device);
    lastFrame_[current_] = device->FrameNumber();
    if (lockSize_) {
      void* dst = glMapBufferRange(GL_COPY_WRITE_BUFFER, lockOffset_, lockSize_,
                                   GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
      if (dst) {
        std::memcpy(dst, cpu_.data() + lockOffset_, lockSize_);
        glUnmapBuffer(GL_COPY_WRITE_BUFFER);
      } else {
        glBufferSubData(GL_COPY_WRITE_BUFFER, lockOffset_, lockSize_, cpu_.data() + lockOffset_);
      }
    }
  } else if (lockSize_) {
    lastFrame_[current_] = device->FrameNumber();
    glBufferSubData(GL_COPY_WRITE_BUFFER, lockOffset_, lockSize_, cpu_.data() + lockOffset_);
  }
  glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
  return D3D_OK;
}

}  // namespace velmora::d3d8
