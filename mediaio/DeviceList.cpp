/*
 * Helpers over the system device enumerator and the capture graph builder. They list the monikers
 * of a device category, read a moniker's FriendlyName as UTF-8, and create a capture graph builder
 * attached to a given graph.
 */
#include "DeviceList.h"

#include "win/cp932.h"

namespace mediaio {

HRESULT EnumerateDevices(REFCLSID category, IEnumMoniker** monikers) {
  *monikers = nullptr;
  ICreateDevEnum* devices = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                reinterpret_cast<void**>(&devices));
  if (FAILED(hr)) return hr;
  // The result of CreateClassEnumerator is returned unchanged, S_FALSE included; the device
  // enumerator is released in every case.
  hr = devices->CreateClassEnumerator(category, monikers, 0);
  devices->Release();
  return hr;
}

std::string FriendlyName(IMoniker* moniker) {
  std::string name;
  IPropertyBag* bag = nullptr;
  if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag)))) return name;
  VARIANT value;
  VariantInit(&value);
  if (SUCCEEDED(bag->Read(u"FriendlyName", &value, nullptr)) && value.vt == VT_BSTR) {
    // SysStringLen supplies the length, so the whole BSTR is converted. If the conversion fails,
    // the name stays empty.
    const auto text = win::Utf16ToUtf8(std::u16string_view(value.bstrVal, SysStringLen(value.bstrVal)));
    if (text) name = *text;
  }
  VariantClear(&value);
  bag->Release();
  return name;
}

HRESULT CreateCaptureGraphBuilder(IGraphBuilder* graph, ICaptureGraphBuilder2** builder) {
  const HRESULT hr = CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_ICaptureGraphBuilder2, reinterpret_cast<void**>(builder));
  if (FAILED(hr)) return hr;
  // If SetFiltergraph fails, *builder remains set, and the caller still holds that reference.
  return (*builder)->SetFiltergraph(graph);
}

}  // namespace mediaio
