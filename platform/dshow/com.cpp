/*
 * COM functions without apartments or a registry: initialization only counts calls,
 * CoCreateInstance maps a class id to one of the layer's factories and returns the interface asked
 * for, and BSTRs are malloc blocks whose UINT length sits just before the text pointer callers
 * receive.
 */
#include "dshow/com.h"

#include <cstdlib>
#include <cstring>

#include "dshow/factory.h"
#include "dshow/uuids.h"

namespace {
std::atomic<int> g_comInits{0};
}

HRESULT CoInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

// Always S_OK whatever the mode, so repeated or mixed-mode calls are never refused; the counter is
// not read here.
HRESULT CoInitializeEx(void*, DWORD) {
  ++g_comInits;
  return S_OK;
}

void CoUninitialize() { --g_comInits; }

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  IUnknown* created = dshow::CreateObject(clsid);
  if (!created) return REGDB_E_CLASSNOTREG;
  // The created reference is dropped after QueryInterface adds the caller's, so the caller holds
  // the only one.
  const HRESULT hr = created->QueryInterface(iid, object);
  created->Release();
  return hr;
}

// A zero-byte request still allocates one byte, so a zero size gives a freeable pointer rather
// than failing.
void* CoTaskMemAlloc(std::size_t bytes) { return std::malloc(bytes ? bytes : 1); }
void CoTaskMemFree(void* memory) { std::free(memory); }

std::size_t WideLength(LPCWSTR text) {
  std::size_t n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  // Length 3 with a 4-byte UINT takes 4 + 4 × 2 = 12 bytes: the length, three characters and the
  // NUL.
  auto* block = static_cast<BYTE*>(std::malloc(sizeof(UINT) + (length + 1) * sizeof(OLECHAR)));
  if (!block) return nullptr;
  std::memcpy(block, &length, sizeof(UINT));
  auto* s = reinterpret_cast<OLECHAR*>(block + sizeof(UINT));
  if (text) std::memcpy(s, text, length * sizeof(OLECHAR));
  else std::memset(s, 0, length * sizeof(OLECHAR));
  s[length] = 0;
  return s;
}

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  return SysAllocStringLen(text, static_cast<UINT>(WideLength(text)));
}

void SysFreeString(BSTR text) {
  // Steps back over the length prefix, so only pointers from SysAllocString or SysAllocStringLen
  // may be passed.
  if (text) std::free(reinterpret_cast<BYTE*>(text) - sizeof(UINT));
}

UINT SysStringLen(BSTR text) {
  if (!text) return 0;
  UINT n;
  std::memcpy(&n, reinterpret_cast<BYTE*>(text) - sizeof(UINT), sizeof(UINT));
  return n;
}

void VariantInit(VARIANT* v) {
  v->vt = VT_EMPTY;
  v->bstrVal = nullptr;
}

HRESULT VariantClear(VARIANT* v) {
  // Only a BSTR owns memory; any other type is just reset to VT_EMPTY.
  if (v->vt == VT_BSTR) SysFreeString(v->bstrVal);
  VariantInit(v);
  return S_OK;
}
