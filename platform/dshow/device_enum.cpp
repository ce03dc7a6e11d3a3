/*
 * Backs the system device enumerator: CreateClassEnumerator makes a moniker for each audio capture
 * device, or for each video device that opens, and hands them out through a snapshot enumerator.
 * Video devices are the V4L2 sources libavdevice lists, followed by the virtual entries in a
 * mutex-guarded list that RegisterVirtualCaptureDevice and ClearVirtualCaptureDevices change. Each
 * moniker keeps the filter opened while listing for its first BindToObject, and a function that
 * opens the device again for later bindings. BindToStorage gives a property bag with the friendly
 * name, and the URL as DevicePath.
 */
#include <functional>
#include <mutex>
#include <string>
#include <vector>

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
}

#include "dshow/audio_capture.h"
#include "dshow/capture_devices.h"
#include "dshow/enumerators.h"
#include "dshow/factory.h"
#include "dshow/ffmpeg_input.h"
#include "dshow/source_filter.h"

namespace dshow {

namespace {

// name is the friendly name, format the libavdevice input format, and url what that format opens.
struct DeviceEntry {
  std::string name, format, url;
};

std::mutex g_virtualLock;
// Read only as a copy taken under g_virtualLock, so no device is opened while the lock is held.
std::vector<DeviceEntry> g_virtual;

class CPropertyBag final : public CComRefCount, public IPropertyBag {
 public:
  CPropertyBag(std::string name, std::string path) : m_name(std::move(name)), m_path(std::move(path)) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    return QuerySingle(static_cast<IPropertyBag*>(this), iid, IID_IPropertyBag, object);
  }
  VELMORA_COM_REFCOUNT
  HRESULT Read(LPCOLESTR name, VARIANT* value, IErrorLog*) override {
    if (!name || !value) return E_POINTER;
    const std::string key = ToUtf8(name);
    // Names are compared case-sensitively after conversion to UTF-8; any key other than these two
    // is E_INVALIDARG.
    const std::string* text = key == "FriendlyName" ? &m_name : key == "DevicePath" ? &m_path : nullptr;
    if (!text) return E_INVALIDARG;
    const std::u16string wide = ToWide(text->c_str());
    // The VARIANT is overwritten without being cleared, and the caller frees the BSTR with
    // VariantClear.
    value->vt = VT_BSTR;
    value->bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    return S_OK;
  }
  HRESULT Write(LPCOLESTR, VARIANT*) override { return E_NOTIMPL; }

 private:
  std::string m_name, m_path;
};

class CDeviceMoniker final : public CComRefCount, public IMoniker {
 public:
  // `filter` is the device opened while listing; `open` opens it again for a later binding.
  CDeviceMoniker(DeviceEntry entry, IBaseFilter* filter, std::function<IBaseFilter*()> open)
      : m_entry(std::move(entry)), m_filter(filter), m_open(std::move(open)) {}
  ~CDeviceMoniker() override {
    if (m_filter) m_filter->Release();
  }
  HRESULT QueryInterface(REFIID iid, void** object) override {
    return QuerySingle(static_cast<IMoniker*>(this), iid, IID_IMoniker, object);
  }
  VELMORA_COM_REFCOUNT
  HRESULT BindToObject(IBindCtx*, IMoniker*, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // The device was opened while listing; the first binding takes that filter.
    IBaseFilter* filter = m_filter ? m_filter : m_open();
    m_filter = nullptr;
    if (!filter) return VFW_E_NOT_FOUND;
    // QueryInterface adds the caller's reference, and the Release below drops the moniker's,
    // leaving the caller as owner.
    const HRESULT hr = filter->QueryInterface(iid, object);
    filter->Release();
    return hr;
  }
  HRESULT BindToStorage(IBindCtx*, IMoniker*, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    // A new bag on each call, carrying the URL as DevicePath.
    auto* bag = new CPropertyBag(m_entry.name, m_entry.url);
    const HRESULT hr = bag->QueryInterface(iid, object);
    bag->Release();
    return hr;
  }

 private:
  DeviceEntry m_entry;
  IBaseFilter* m_filter;
  std::function<IBaseFilter*()> m_open;
};

IBaseFilter* OpenVideoDevice(const DeviceEntry& d) {
  std::unique_ptr<CFFmpegInput> input;
  if (FAILED(CFFmpegInput::OpenDevice(d.format, d.url, &input))) return nullptr;
  return new CMediaSourceFilter(std::move(input));
}

std::vector<DeviceEntry> VideoDevices() {
  std::vector<DeviceEntry> devices;
  InitFFmpeg();
  // Without a v4l2 input in FFmpeg, only virtual devices are listed. The description is preferred
  // over the device name for the friendly name, and entries without a device name are skipped.
  if (const AVInputFormat* v4l2 = av_find_input_format("video4linux2,v4l2")) {
    AVDeviceInfoList* list = nullptr;
    if (avdevice_list_input_sources(v4l2, nullptr, nullptr, &list) >= 0 && list) {
      for (int i = 0; i < list->nb_devices; ++i) {
        const AVDeviceInfo* d = list->devices[i];
        if (!d || !d->device_name) continue;
        devices.push_back({d->device_description ? d->device_description : d->device_name, "v4l2", d->device_name});
      }
    }
    avdevice_free_list_devices(&list);
  }
  std::lock_guard<std::mutex> lock(g_virtualLock);
  // Virtual entries come after the real cameras in enumeration order.
  devices.insert(devices.end(), g_virtual.begin(), g_virtual.end());
  return devices;
}

class CSystemDeviceEnum final : public CComRefCount, public ICreateDevEnum {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    return QuerySingle(static_cast<ICreateDevEnum*>(this), iid, IID_ICreateDevEnum, object);
  }
  VELMORA_COM_REFCOUNT
  HRESULT CreateClassEnumerator(REFCLSID category, IEnumMoniker** enumerator, DWORD) override {
    if (!enumerator) return E_POINTER;
    *enumerator = nullptr;
    std::vector<IMoniker*> monikers;
    if (category == CLSID_AudioInputDeviceCategory) {
      // Unlike video, an audio device is listed even when its filter could not be made now;
      // binding then tries again through the lambda.
      for (std::string& name : AudioCaptureDevices())
        monikers.push_back(new CDeviceMoniker({name, "sdl", name}, CreateAudioCaptureFilter(name),
                                              [name] { return CreateAudioCaptureFilter(name); }));
      return Enumerator(std::move(monikers), enumerator);
    }
    // Any other category gives S_FALSE and leaves the enumerator null.
    if (!(category == CLSID_VideoInputDeviceCategory)) return S_FALSE;
    for (DeviceEntry& d : VideoDevices()) {
      // A device that cannot be opened (busy, unplugged, no permission) is left out.
      IBaseFilter* filter = OpenVideoDevice(d);
      if (!filter) continue;
      // The lambda captures its own copy of the entry, so it outlives the listed vector.
      monikers.push_back(new CDeviceMoniker(d, filter, [d] { return OpenVideoDevice(d); }));
    }
    return Enumerator(std::move(monikers), enumerator);
  }

 private:
  static HRESULT Enumerator(std::vector<IMoniker*> monikers, IEnumMoniker** enumerator) {
    // No device means S_FALSE with a null enumerator, as ICreateDevEnum promises.
    if (monikers.empty()) return S_FALSE;
    *enumerator = new CEnumInterfaces<IEnumMoniker, IMoniker>(IID_IEnumMoniker, monikers);
    // The enumerator has taken its own references, so dropping the creation ones leaves it as sole
    // owner.
    for (IMoniker* m : monikers) m->Release();
    return S_OK;
  }
};

}  // namespace

IUnknown* CreateSystemDeviceEnum() { return static_cast<ICreateDevEnum*>(new CSystemDeviceEnum); }

}  // namespace dshow

void RegisterVirtualCaptureDevice(const char* friendlyName, const char* format, const char* url) {
  // A null argument is ignored; a duplicate is kept and listed twice.
  if (!friendlyName || !format || !url) return;
  std::lock_guard<std::mutex> lock(dshow::g_virtualLock);
  dshow::g_virtual.push_back({friendlyName, format, url});
}

void ClearVirtualCaptureDevices() {
  std::lock_guard<std::mutex> lock(dshow::g_virtualLock);
  // Monikers already made keep their copies of the entries and still bind.
  dshow::g_virtual.clear();
}
