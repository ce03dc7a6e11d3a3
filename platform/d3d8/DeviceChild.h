// What every object made by a device shares: its reference count, its link to the device, its
// pool (the device counts live default-pool objects, which Reset must not find) and private data.
#pragma once

#include <atomic>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "d3d8/d3d8.h"

namespace velmora::d3d8 {

class Device8;

// Holds SetPrivateData blobs keyed by GUID; IUnknown blobs keep a reference.
class PrivateDataStore {
 public:
  ~PrivateDataStore();
  HRESULT Set(REFGUID guid, const void* data, DWORD size, DWORD flags);
  HRESULT Get(REFGUID guid, void* data, DWORD* size) const;
  HRESULT Free(REFGUID guid);

 private:
  struct Entry {
    GUID guid;
    std::vector<BYTE> bytes;
    IUnknown* object = nullptr;
  };
  std::vector<Entry> entries_;
};

// Hooks of the device that children call, defined in Device8.cpp. A child holds the device
// alive (a private hold, apart from the application's references).
void DeviceAddChild(Device8* device, D3DPOOL pool, bool counted, bool holds);
void DeviceRemoveChild(Device8* device, D3DPOOL pool, bool counted);
void DeviceReleaseHold(Device8* device);
IDirect3DDevice8* DeviceInterface(Device8* device);

// Holds the device's lock with its context current on this thread, for the scope.
class DeviceGlLock {
 public:
  explicit DeviceGlLock(Device8* device);
  ~DeviceGlLock();
  DeviceGlLock(const DeviceGlLock&) = delete;
  DeviceGlLock& operator=(const DeviceGlLock&) = delete;
  // False when the context could not be had (another thread kept it too long).
  bool ok() const { return ok_; }

 private:
  Device8* device_;
  bool ok_;
};

template <class Interface>
class DeviceChild : public Interface {
 public:
  // counted: a default-pool object the application must release before Reset. Objects that
  // belong to a container (texture levels, back buffers) neither count nor hold the device:
  // their container does.
  DeviceChild(Device8* device, D3DPOOL pool, bool counted = true, bool holds = true)
      : device_(device), pool_(pool), counted_(counted && holds), holds_(holds) {
    DeviceAddChild(device_, pool_, counted_, holds_);
  }
  ~DeviceChild() override { DeviceRemoveChild(device_, pool_, counted_); }

  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) {
      Device8* device = device_;
      const bool holds = holds_;
      {
        DeviceGlLock lock(device);
        delete this;
      }
      if (holds) DeviceReleaseHold(device);
    }
    return left;
  }

  Device8* device() const { return device_; }
  D3DPOOL pool() const { return pool_; }
  ULONG refCount() const { return refs_; }

 protected:
  // QueryInterface for the object's own identifiers (the first is its interface).
  HRESULT QueryOwn(REFIID riid, void** object, std::initializer_list<const GUID*> iids) {
    if (!object) return E_POINTER;
    for (const GUID* iid : iids) {
      if (riid == *iid) {
        *object = static_cast<Interface*>(this);
        this->AddRef();
        return S_OK;
      }
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }

  HRESULT GetDeviceImpl(IDirect3DDevice8** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = DeviceInterface(device_);
    (*out)->AddRef();
    return D3D_OK;
  }

  Device8* device_;
  D3DPOOL pool_;
  bool counted_;
  bool holds_;
  std::atomic<ULONG> refs_{1};
  PrivateDataStore privateData_;
};

// GetDevice and the private data, which surfaces and resources answer alike.
template <class Interface>
class PrivateDataChild : public DeviceChild<Interface> {
 public:
  using DeviceChild<Interface>::DeviceChild;
  HRESULT GetDevice(IDirect3DDevice8** ppDevice) override { return this->GetDeviceImpl(ppDevice); }
  HRESULT SetPrivateData(REFGUID g, const void* d, DWORD n, DWORD f) override { return this->privateData_.Set(g, d, n, f); }
  HRESULT GetPrivateData(REFGUID g, void* d, DWORD* n) override { return this->privateData_.Get(g, d, n); }
  HRESULT FreePrivateData(REFGUID g) override { return this->privateData_.Free(g); }

};

// The rest of IDirect3DResource8: priority (kept, not used) and PreLoad (nothing to do).
template <class Interface, D3DRESOURCETYPE Type>
class ResourceChild : public PrivateDataChild<Interface> {
 public:
  using PrivateDataChild<Interface>::PrivateDataChild;
  DWORD SetPriority(DWORD p) override {
    const DWORD old = priority_;
    priority_ = p;
    return old;
  }
  DWORD GetPriority() override { return priority_; }
  void PreLoad() override {}
  D3DRESOURCETYPE GetType() override { return Type; }

 private:
  DWORD priority_ = 0;
};

}  // namespace velmora::d3d8
