// Vertex and index buffers: a GL buffer with a CPU copy that locks hand out. A DISCARD lock
// orphans the GL storage, so draws made earlier in the frame keep the data they were given;
// a NOOVERWRITE lock only appends.
#pragma once

#include <vector>

#include "d3d8/DeviceChild.h"
#include "d3d8/GlObjects.h"

namespace velmora::d3d8 {

class BufferStorage {
 public:
  BufferStorage(Device8* device, UINT size);
  HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags);
  HRESULT Unlock(Device8* device);
  GLuint name() const { return buffer_.get(); }
  UINT size() const { return static_cast<UINT>(cpu_.size()); }
  const BYTE* data() const { return cpu_.data(); }

 private:
  GlBuffer buffer_;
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
      : ResourceChild<Interface, Type>(device, desc.Pool), desc_(desc), storage_(device, desc.Size) {}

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
