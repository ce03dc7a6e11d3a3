/*
 * Keeps at most one private-data entry per GUID, because Set frees any earlier entry first. An
 * entry is either a copy of the bytes or an IUnknown pointer. The pointer's reference is held
 * until Free, a replacing Set or the store's destruction releases it.
 */
#include "d3d8/DeviceChild.h"

namespace velmora::d3d8 {

PrivateDataStore::~PrivateDataStore() {
  for (auto& e : entries_)
    if (e.object) e.object->Release();
}

HRESULT PrivateDataStore::Set(REFGUID guid, const void* data, DWORD size, DWORD flags) {
  if (!data && size) return D3DERR_INVALIDCALL;
  Free(guid);
  Entry e{guid, {}, nullptr};
  if (flags & D3DSPD_IUNKNOWN) {
    if (size != sizeof(IUnknown*)) return D3DERR_INVALIDCALL;
    e.object = *static_cast<IUnknown* const*>(data);
    if (e.object) e.object->AddRef();
  } else {
    e.bytes.assign(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size);
  }
  entries_.push_back(std::move(e));
  return D3D_OK;
}

HRESULT PrivateDataStore::Get(REFGUID guid, void* data, DWORD* size) const {
  if (!size) return D3DERR_INVALIDCALL;
  for (const auto& e : entries_) {
    if (!(e.guid == guid)) continue;
    const DWORD need = e.object ? static_cast<DWORD>(sizeof(IUnknown*)) : static_cast<DWORD>(e.bytes.size());
    // A null data pointer is a size query and succeeds. A buffer that is too small fails with
    // D3DERR_MOREDATA. Both report the size needed, which is sizeof(IUnknown*) for an object.
    if (!data || *size < need) {
      *size = need;
      return data ? D3DERR_MOREDATA : D3D_OK;
    }
    *size = need;
    if (e.object) {
      // The caller gets a reference of its own, while the store keeps its reference.
      e.object->AddRef();
      *static_cast<IUnknown**>(data) = e.object;
    } else if (need) {
      std::memcpy(data, e.bytes.data(), need);
    }
    return D3D_OK;
  }
  return D3DERR_NOTFOUND;
}

HRESULT PrivateDataStore::Free(REFGUID guid) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->guid == guid) {
      if (it->object) it->object->Release();
      entries_.erase(it);
      return D3D_OK;
    }
  }
  return D3DERR_NOTFOUND;
}

}  // namespace velmora::d3d8
