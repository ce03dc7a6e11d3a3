// Vertex and index buffers: a GL buffer with a CPU copy that locks hand out. A DISCARD lock
// gives the writes storage no earlier draw still reads, so those draws keep the data they were
// given: a dynamic buffer turns to the next of a few GL buffers once the frames that drew from
// it are done, else (and for static buffers) the GL storage is orphaned. A NOOVERWRITE lock
// only appends.
#pragma once

#include <cstdint>
#include <vector>

#include "d3d8/DeviceChild.h"
#include "d3d8/GlObjects.h"

namespace velmora::d3d8 {

class BufferStorage {
 public:
  BufferStorage(Device8* device, UINT size, bool dynamic);
  HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags);
  HRESULT Unlock(Device8* device);
  GLuint name() const { return buffers_[current_].get(); }
  UINT size() const { return static_cast<UINT>(cpu_.size()); }
  const BYTE* data() const { return cpu_.data(); }

 private:
  static constexpr int kRing = 3;
  // Storage for a DISCARD write: the next buffer of the ring when the GL is done with it.
  void Discard(Device8* device);

  GlBuffer buffers_[kRing];
  // The device's frame in which each buffer was last drawn from (see Device8::FrameNumber).
  std::uint64_t lastFrame_[kRing] = {};
  int current_ = 0;
  bool dynamic_ = false;
  std::vector<BYTE> cpu_;
  bool locked_ = false;
  UINT lockOffset_ = 0;
  UINT lockSize_ = 0;
  DWORD lockFlags_ = 0;
};

template <class Interface, class Desc, const GUID* Iid, D3DRESOURCETYPE Type>
class Buffer8 : public ResourceChild<Interface, Type> {
 public:
  Buffer8(Device8* device, const Desc& desc)
      : ResourceChild<Interface, Type>(device, desc.Pool),
        desc_(desc),
        storage_(device, desc.Size, (desc.Usage & D3DUSAGE_DYNAMIC) != 0) {}

  HRESULT QueryInterface(REFIID riid, void** object) override {
    return this->QueryOwn(riid, object, {Iid, &IID_IDirect3DResource8});
  }
  HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override {
    DeviceGlLock lock(this->device_);
    return storage_.Lock(offset, size, data, flags);
  }
  HRESULT Unlock() override {
    DeviceGlLock lock(this->device_);
    if (!lock.ok()) return D3DERR_INVALIDCALL;
    return storage_.Unlock(this->device_);
  }
  HRESULT GetDesc(Desc* desc) override {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = desc_;
    return D3D_OK;
  }

  const Desc& desc() const { return desc_; }
  BufferStorage& storage() { return storage_; }

 private:
  Desc desc_;
  BufferStorage storage_;
};

class VertexBuffer8 final
    : public Buffer8<IDirect3DVertexBuffer8, D3DVERTEXBUFFER_DESC, &IID_IDirect3DVertexBuffer8, D3DRTYPE_VERTEXBUFFER> {
 public:
  using Buffer8::Buffer8;
};

class IndexBuffer8 final
    : public Buffer8<IDirect3DIndexBuffer8, D3DINDEXBUFFER_DESC, &IID_IDirect3DIndexBuffer8, D3DRTYPE_INDEXBUFFER> {
 public:
  using Buffer8::Buffer8;
};

}  // namespace velmora::d3d8
