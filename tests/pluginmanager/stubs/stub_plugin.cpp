// A plug-in library for tests, built several times with different behaviour:
//   STUB_NAME      the library's name, recorded with every event
//   STUB_MIXER     export NewMixer/FreeMixer instead of NewRender/FreeRender
//   STUB_NO_ENTRY  export neither creation pair
//   STUB_NULL      the creation entry gives no instance
//   STUB_VERSION   what Version reports
//   STUB_CONFIRM   what ConfirmDevice answers
#include "QelMixerBase.h"
#include "QelPlugInEntry.h"
#include "QelRenderBase.h"
#include "stub_probe.h"

#ifndef STUB_VERSION
#define STUB_VERSION 1
#endif
#ifndef STUB_CONFIRM
#define STUB_CONFIRM 0
#endif

namespace {

class StubLayer : public CQelRenderBase {
 public:
  StubLayer() { StubProbeRecord("new " STUB_NAME); }
  ~StubLayer() override { StubProbeRecord("free " STUB_NAME); }
  HRESULT Render(int, IDirect3DDevice8*, CQelMixerBase*, float, float) override { return 0; }
};

class StubMixer : public CQelMixerBase {
 public:
  StubMixer() { StubProbeRecord("new " STUB_NAME); }
  ~StubMixer() override { StubProbeRecord("free " STUB_NAME); }
};

__attribute__((destructor)) void OnUnload() { StubProbeRecord("unload " STUB_NAME); }

}  // namespace

#if defined(STUB_NO_ENTRY)
#elif defined(STUB_MIXER)
QEL_PLUGIN_ENTRY CQelMixerBase* NewMixer() {
#ifdef STUB_NULL
  return nullptr;
#else
  return new StubMixer;
#endif
}
QEL_PLUGIN_ENTRY void FreeMixer(CQelMixerBase* instance) { delete instance; }
#else
QEL_PLUGIN_ENTRY CQelRenderBase* NewRender() {
#ifdef STUB_NULL
  return nullptr;
#else
  return new StubLayer;
#endif
}
QEL_PLUGIN_ENTRY void FreeRender(CQelRenderBase* instance) { delete instance; }
#endif

QEL_PLUGIN_ENTRY const char* AutherComment() { return STUB_NAME " By the tests"; }
QEL_PLUGIN_ENTRY int Version() { return STUB_VERSION; }
QEL_PLUGIN_ENTRY HRESULT ConfirmDevice(D3DCAPS8*, DWORD, D3DFORMAT) { return STUB_CONFIRM; }
QEL_PLUGIN_ENTRY CBitmap* IconBitmap(int) { return nullptr; }
