// Snapshot enumerators of pins, filters, media types and monikers (internal to the layer).
#pragma once

#include <vector>

#include "dshow/strmif.h"

namespace dshow {

// QueryInterface of an object with one interface besides IUnknown.
template <class Interface>
HRESULT QuerySingle(Interface* self, REFIID iid, REFIID own, void** object) {
  if (!object) return E_POINTER;
  if (iid == IID_IUnknown || iid == own) {
    *object = self;
    self->AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

// The major type a pin is connected with, or else the first it offers.
GUID PinMajorType(IPin* pin);

// Enumerates AddRef'ed interface pointers taken when the enumerator was made.
template <class IEnum, class Item>
class CEnumInterfaces final : public CComRefCount, public IEnum {
 public:
  CEnumInterfaces(REFIID iid, std::vector<Item*> items) : m_iid(iid), m_items(std::move(items)) {
    for (Item* item : m_items) item->AddRef();
  }
  ~CEnumInterfaces() override {
    for (Item* item : m_items) item->Release();
  }
  HRESULT QueryInterface(REFIID iid, void** object) override {
    return QuerySingle(static_cast<IEnum*>(this), iid, m_iid, object);
  }
  VELMORA_COM_REFCOUNT
  HRESULT Next(ULONG count, Item** out, ULONG* fetched) override {
    if (!out) return E_POINTER;
    ULONG n = 0;
    while (n < count && m_pos < m_items.size()) {
      out[n] = m_items[m_pos++];
      out[n]->AddRef();
      ++n;
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    m_pos += count;
    if (m_pos > m_items.size()) {
      m_pos = m_items.size();
      return S_FALSE;
    }
    return S_OK;
  }
  HRESULT Reset() override {
    m_pos = 0;
    return S_OK;
  }

 private:
  GUID m_iid;
  std::vector<Item*> m_items;
  std::size_t m_pos = 0;
};

class CEnumMediaTypes final : public CComRefCount, public IEnumMediaTypes {
 public:
  explicit CEnumMediaTypes(std::vector<AM_MEDIA_TYPE*> types) : m_types(std::move(types)) {}
  ~CEnumMediaTypes() override {
    for (AM_MEDIA_TYPE* t : m_types) DeleteMediaType(t);
  }
  HRESULT QueryInterface(REFIID iid, void** object) override {
    return QuerySingle(static_cast<IEnumMediaTypes*>(this), iid, IID_IEnumMediaTypes, object);
  }
  VELMORA_COM_REFCOUNT
  HRESULT Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override;
  HRESULT Skip(ULONG count) override;
  HRESULT Reset() override {
    m_pos = 0;
    return S_OK;
  }

 private:
  std::vector<AM_MEDIA_TYPE*> m_types;
  std::size_t m_pos = 0;
};

// A new AM_MEDIA_TYPE from CoTaskMemAlloc holding a copy of `type`.
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* type);

// Wide <-> UTF-8 helpers for names and paths.
std::u16string ToWide(const char* utf8);
std::string ToUtf8(LPCWSTR wide);
void CopyWideName(WCHAR (&target)[128], const std::u16string& name);

}  // namespace dshow
