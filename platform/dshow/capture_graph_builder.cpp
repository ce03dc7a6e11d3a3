// The capture graph builder: finds pins of a source by category and connects or renders them.
#include "dshow/enumerators.h"
#include "dshow/factory.h"

namespace dshow {

namespace {

// Holds at most one filter graph, set once through SetFiltergraph and released in the destructor;
// RenderStream needs it, while FindPin and FindInterface work on any filter without it.
class CCaptureGraphBuilder final : public CComRefCount, public ICaptureGraphBuilder2 {
 public:
  ~CCaptureGraphBuilder() override {
    if (m_graph) m_graph->Release();
  }
  HRESULT QueryInterface(REFIID iid, void** object) override {
    return QuerySingle(static_cast<ICaptureGraphBuilder2*>(this), iid, IID_ICaptureGraphBuilder2, object);
  }
  VELMORA_COM_REFCOUNT

  HRESULT SetFiltergraph(IGraphBuilder* graph) override {
    if (!graph) return E_POINTER;
    // A second graph is refused rather than swapped, so the reference taken on the first is
    // released only by the destructor.
    if (m_graph) return E_UNEXPECTED;
    m_graph = graph;
    m_graph->AddRef();
    return S_OK;
  }
  HRESULT GetFiltergraph(IGraphBuilder** graph) override {
    if (!graph) return E_POINTER;
    *graph = m_graph;
    // The out pointer is written before the check, so a caller with no graph set gets null
    // together with E_UNEXPECTED.
    if (!m_graph) return E_UNEXPECTED;
    m_graph->AddRef();
    return S_OK;
  }

  // Category and type are ignored: the filter itself is asked first, then each pin in enumeration
  // order, and the first that answers wins; a filter whose pins cannot be enumerated gives
  // E_NOINTERFACE.
  HRESULT FindInterface(const GUID*, const GUID*, IBaseFilter* filter, REFIID iid, void** object) override {
    if (!filter || !object) return E_POINTER;
    if (SUCCEEDED(filter->QueryInterface(iid, object))) return S_OK;
    IEnumPins* e = nullptr;
    if (FAILED(filter->EnumPins(&e))) return E_NOINTERFACE;
    IPin* pin = nullptr;
    HRESULT hr = E_NOINTERFACE;
    while (e->Next(1, &pin, nullptr) == S_OK) {
      if (SUCCEEDED(pin->QueryInterface(iid, object))) hr = S_OK;
      pin->Release();
      if (hr == S_OK) break;
    }
    e->Release();
    return hr;
  }

  // Pins of our sources: a device's "Capture" pin is its capture pin; none is a preview pin.
  HRESULT FindPin(IUnknown* source, PIN_DIRECTION direction, const GUID* category, const GUID* type, BOOL unconnected,
                  int index, IPin** pin) override {
    if (!source || !pin) return E_POINTER;
    *pin = nullptr;
    IBaseFilter* filter = nullptr;
    if (FAILED(source->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&filter)))) return E_FAIL;
    IEnumPins* e = nullptr;
    filter->EnumPins(&e);
    filter->Release();
    IPin* p = nullptr;
    int found = 0;
    HRESULT hr = E_FAIL;
    while (e && e->Next(1, &p, nullptr) == S_OK) {
      PIN_DIRECTION d;
      p->QueryDirection(&d);
      bool ok = d == direction;
      // Only the preview category narrows the search, and it matches no pin; capture, any other
      // category or null match every pin of the direction.
      if (ok && category && *category == PIN_CATEGORY_PREVIEW) ok = false;
      if (ok && type) ok = PinMajorType(p) == *type;
      if (ok && unconnected) {
        IPin* other = nullptr;
        if (SUCCEEDED(p->ConnectedTo(&other))) {
          other->Release();
          ok = false;
        }
      }
      // `index` counts matching pins only: with two unconnected outputs, index 0 gives the first
      // and index 1 the second. The returned pin keeps the reference Next gave it, and the caller
      // releases it.
      if (ok && found++ == index) {
        *pin = p;
        hr = S_OK;
        break;
      }
      p->Release();
    }
    if (e) e->Release();
    return hr;
  }

  HRESULT RenderStream(const GUID* category, const GUID* type, IUnknown* source, IBaseFilter* compressor,
                       IBaseFilter* renderer) override {
    if (!m_graph) return E_UNEXPECTED;
    if (!source) return E_POINTER;
    IPin* out = nullptr;
    HRESULT result = S_OK;
    if (FAILED(FindPin(source, PINDIR_OUTPUT, category, type, TRUE, 0, &out))) {
      // Only a preview request falls back to the tee; any other category with no free pin fails at
      // once.
      if (!category || !(*category == PIN_CATEGORY_PREVIEW)) return E_FAIL;
      // No preview pin: split the capture pin with a Smart Tee and render its preview side.
      if (FAILED(FindPin(source, PINDIR_OUTPUT, &PIN_CATEGORY_CAPTURE, type, TRUE, 0, &out))) return E_FAIL;
      IUnknown* created = CreateSmartTee();
      IBaseFilter* tee = nullptr;
      created->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&tee));
      created->Release();
      m_graph->AddFilter(tee, u"Smart Tee");
      IPin* teeIn = nullptr;
      // The tee's pins are found by name, "Input" here and "Preview" below.
      tee->FindPin(u"Input", &teeIn);
      HRESULT hr = m_graph->Connect(out, teeIn);
      teeIn->Release();
      out->Release();
      out = nullptr;
      // On a failed connection the tee is taken out again, so the graph gains no filter.
      if (FAILED(hr)) {
        m_graph->RemoveFilter(tee);
        tee->Release();
        return hr;
      }
      tee->FindPin(u"Preview", &out);
      tee->Release();
      // The success code tells the caller that the preview comes through a tee, and it is returned
      // unless a later connection fails.
      result = VFW_S_NOPREVIEWPIN;
    }
    HRESULT hr = S_OK;
    // With a compressor, `out` connects to its first unconnected input, and its first unconnected
    // output becomes the pin that goes on to the renderer.
    if (compressor) {
      IPin* cin = nullptr;
      IPin* cout = nullptr;
      FindPin(compressor, PINDIR_INPUT, nullptr, nullptr, TRUE, 0, &cin);
      FindPin(compressor, PINDIR_OUTPUT, nullptr, nullptr, TRUE, 0, &cout);
      hr = cin ? m_graph->Connect(out, cin) : E_FAIL;
      if (cin) cin->Release();
      out->Release();
      out = cout;
      if (FAILED(hr) || !out) return FAILED(hr) ? hr : E_FAIL;
    }
    // With a renderer, the connection is made straight to its first free input; without one, the
    // graph's Render completes the chain from `out`.
    if (renderer) {
      IPin* rin = nullptr;
      FindPin(renderer, PINDIR_INPUT, nullptr, nullptr, TRUE, 0, &rin);
      hr = rin ? m_graph->Connect(out, rin) : E_FAIL;
      if (rin) rin->Release();
    } else {
      hr = m_graph->Render(out);
    }
    out->Release();
    return FAILED(hr) ? hr : result;
  }

 private:
  IGraphBuilder* m_graph = nullptr;
};

}  // namespace

// The builder starts with one reference, handed over through its ICaptureGraphBuilder2 base.
IUnknown* CreateCaptureGraphBuilder() { return static_cast<ICaptureGraphBuilder2*>(new CCaptureGraphBuilder); }

}  // namespace dshow
