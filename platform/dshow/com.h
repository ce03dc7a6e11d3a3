// The COM pieces DirectShow objects are reached through: wide strings, BSTR and VARIANT, object
// creation by class id, task memory, and the moniker / property-bag / enumerator interfaces of
// device enumeration. There is no apartment model: CoInitialize only counts.
#pragma once

#include <atomic>

#include "win/types.h"

using WCHAR = char16_t;
using OLECHAR = char16_t;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using BSTR = OLECHAR*;
using CLSID = GUID;
using REFCLSID = const GUID&;
using VARTYPE = WORD;

#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
#define CLSCTX_ALL 0x17
#define COINIT_MULTITHREADED 0x0
#define COINIT_APARTMENTTHREADED 0x2

#define CLASS_E_NOAGGREGATION MakeHResult(0x80040110u)
#define REGDB_E_CLASSNOTREG MakeHResult(0x80040154u)
#define RPC_E_CHANGED_MODE MakeHResult(0x80010106u)

enum VARENUM : VARTYPE { VT_EMPTY = 0, VT_NULL = 1, VT_I4 = 3, VT_BSTR = 8 };

struct VARIANT {
  VARTYPE vt;
  union {
    LONG lVal;
    BSTR bstrVal;
  };
};

HRESULT CoInitialize(void* reserved);
HRESULT CoInitializeEx(void* reserved, DWORD coInit);
void CoUninitialize();
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);
void* CoTaskMemAlloc(std::size_t bytes);
void CoTaskMemFree(void* memory);

// BSTRs keep their length before the text and end with a NUL, as on Windows.
BSTR SysAllocString(const OLECHAR* text);
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);
void VariantInit(VARIANT* v);
HRESULT VariantClear(VARIANT* v);

// Length of a NUL-ended wide text.
std::size_t WideLength(LPCWSTR text);

struct IErrorLog;
struct IBindCtx;

struct IPropertyBag : IUnknown {
  virtual HRESULT Read(LPCOLESTR name, VARIANT* value, IErrorLog* log) = 0;
  virtual HRESULT Write(LPCOLESTR name, VARIANT* value) = 0;
};

struct IMoniker : IUnknown {
  // Binds the object the moniker names (IBaseFilter for devices).
  virtual HRESULT BindToObject(IBindCtx* context, IMoniker* left, REFIID iid, void** object) = 0;
  // The moniker's property bag (IPropertyBag).
  virtual HRESULT BindToStorage(IBindCtx* context, IMoniker* left, REFIID iid, void** object) = 0;
};

struct IEnumMoniker : IUnknown {
  virtual HRESULT Next(ULONG count, IMoniker** monikers, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
};

struct ICreateDevEnum : IUnknown {
  // S_FALSE with a null enumerator when the category has no device.
  virtual HRESULT CreateClassEnumerator(REFCLSID category, IEnumMoniker** enumerator, DWORD flags) = 0;
};

// Reference counting shared by the layer's objects: the object starts with one reference and
// deletes itself when the last one goes.
class CComRefCount {
 public:
  virtual ~CComRefCount() = default;
  ULONG AddRefImpl() { return ++m_cRef; }
  ULONG ReleaseImpl() {
    const ULONG left = --m_cRef;
    if (left == 0) delete this;
    return left;
  }

 private:
  std::atomic<ULONG> m_cRef{1};
};

#define VELMORA_COM_REFCOUNT                          \
  ULONG AddRef() override { return AddRefImpl(); }    \
  ULONG Release() override { return ReleaseImpl(); }
