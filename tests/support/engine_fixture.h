// Shared ground of the engine tests: layers and mixers defined here, records as bytes, and an
// engine on a headless device whose presented pictures are read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DX8Shader.h"
#include "QelMixerBase.h"
#include "QelParameter.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "QelWorkFlow.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "capture.h"
#include "d3d8/d3d8.h"
#include "device_fixture.h"
#include "mfc/carchive.h"
#include "mfc/cmemfile.h"

namespace enginetest {

using Bytes = std::vector<unsigned char>;

// Every call the test objects receive, in order ("L1 OnShow 0", "M1 Restore", ...).
inline std::vector<std::string>& Calls() {
  // One list for the whole process, kept across tests by the function-local static; nothing in
  // this file empties it, so a test that compares calls must account for what earlier code left
  // there.
  static std::vector<std::string> calls;
  return calls;
}

// Joins the two with one space, so Note("L1", "OnShow 0") adds "L1 OnShow 0".
inline void Note(const char* who, const std::string& what) { Calls().push_back(std::string(who) + " " + what); }

// A layer that fills a rectangle of the current target with one colour, through the engine's
// flat-billboard shader and quad.
class ColorLayer : public CQelRenderBase {
 public:
  explicit ColorLayer(const char* name) { SetInstanceID(name); }
  // The call is noted before anything else, so it shows even when the layer draws nothing; a
  // negative renderResult, or no device, is returned at once without touching the device.
  HRESULT Render(int pos, IDirect3DDevice8* device, CQelMixerBase*, float, float) override {
    Note(GetInstanceID(), "Render " + std::to_string(pos));
    if (renderResult < 0 || !device) return renderResult;
    CQelRenderEngine* engine = GetRenderEngine();
    D3DXMATRIXA16 world, scale, move, identity;
    D3DXMatrixIdentity(&identity);
    // A quad spanning -1..1 is scaled by half the rectangle's size and moved to its centre: for
    // left -1, right 0 the scale is 0.5 and the move -0.5, so x covers -1..0.
    D3DXMatrixScaling(&scale, (x1 - x0) / 2, (y1 - y0) / 2, 1);
    D3DXMatrixTranslation(&move, (x0 + x1) / 2, (y0 + y1) / 2, 0);
    // With D3DX's row-vector matrices, scale times move scales first and then moves; the other
    // order would also scale the move.
    D3DXMatrixMultiply(&world, &scale, &move);
    // View and projection are identity, so the rectangle's corners are clip-space coordinates.
    CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device, world, identity, identity);
    device->SetVertexShader(engine->GetCommon_FlatBillboardVS());
    device->SetPixelShader(0);
    device->SetTexture(0, nullptr);
    // Blending and depth are off, so the colour replaces what the target holds whatever depth is
    // stored.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    // Stage 0 takes both colour and alpha from the diffuse argument, matching the null texture set
    // above.
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    device->SetVertexShaderConstant(SHADER_CV_COLOR, color, 1);
    return engine->RenderBillboard(device);
  }
  // Init and Restore return whatever the test put in initResult and restoreResult, so a failure
  // can be injected at either step; Delete always returns 0.
  HRESULT InitDeviceObjects(IDirect3DDevice8*) override { return Step("Init", initResult); }
  HRESULT RestoreDeviceObjects(IDirect3DDevice8*) override { return Step("Restore", restoreResult); }
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device) override {
    Note(GetInstanceID(), "Invalidate");
    return CQelRenderBase::InvalidateDeviceObjects(device);
  }
  HRESULT DeleteDeviceObjects(IDirect3DDevice8*) override { return Step("Delete", 0); }
  void OnShow(int pos) override { Note(GetInstanceID(), "OnShow " + std::to_string(pos)); }
  void OnHide(int pos) override { Note(GetInstanceID(), "OnHide " + std::to_string(pos)); }
  // The test chooses the status through the public action field.
  BYTE GetActionStatus() override { return action; }

  void SetColor(float r, float g, float b, float a = 1) {
    // The comma expressions set all four channels in one statement.
    color[0] = r, color[1] = g, color[2] = b, color[3] = a;
  }
  // The order is left, bottom, right, top: y1 is the top edge.
  void SetRect(float left, float bottom, float right, float top) { x0 = left, y0 = bottom, x1 = right, y1 = top; }

  float color[4] = {1, 1, 1, 1};
  // The default rectangle covers the whole target.
  float x0 = -1, y0 = -1, x1 = 1, y1 = 1;  // clip space
  HRESULT initResult = 0, restoreResult = 0, renderResult = 0;
  BYTE action = 0;

 private:
  HRESULT Step(const char* what, HRESULT result) {
    Note(GetInstanceID(), what);
    return result;
  }
};

// A mixer whose billboard mode the test chooses, as derived mixers do.
class TestMixer : public CQelMixerBase {
 public:
  explicit TestMixer(const char* name) { SetInstanceID(name); }
  // pos & 1 folds any pos onto slot 0 or 1: pos 2 sets slot 0, pos 3 slot 1.
  void SetBillBoardMode(int pos, int mode) { m_iBillBoardMode[pos & 1] = mode; }
  // Noted before delegating, so the order of calls appears in Calls().
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override {
    Note(GetInstanceID(), "Restore");
    return CQelMixerBase::RestoreDeviceObjects(device);
  }
  HRESULT InitDeviceObjects(IDirect3DDevice8* device) override {
    Note(GetInstanceID(), "Init");
    return CQelMixerBase::InitDeviceObjects(device);
  }
};

template <typename T>
Bytes Store(T& object, int pos) {
  CMemFile file;
  {
    // The archive is closed inside this block, before the memory file's data is read, so the bytes
    // it has buffered are written first.
    CArchive ar(&file, CArchive::store);
    // EXPECT rather than ASSERT, so the bytes are still returned and compared after a failed
    // Serialize.
    EXPECT_TRUE(object.Serialize(pos, ar));
    ar.Close();
  }
  const auto* data = static_cast<const unsigned char*>(file.GetData());
  return Bytes(data, data + file.GetLength());
}

template <typename T>
bool Load(T& object, int pos, const Bytes& bytes) {
  CMemFile file;
  file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  // Back to the start, or the archive would read from the end of what was just written.
  file.SeekToBegin();
  CArchive ar(&file, CArchive::load);
  return object.Serialize(pos, ar);
}

// The value's bytes in the machine's order, for building expected records: Cat({I32(1),
// F32(0.5f)}) gives 8 bytes.
inline Bytes I32(int v) {
  Bytes b(4);
  std::memcpy(b.data(), &v, 4);
  return b;
}
inline Bytes F32(float f) {
  Bytes b(4);
  std::memcpy(b.data(), &f, 4);
  return b;
}
inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A folder for the engine's log, removed afterwards.
struct TempFolder {
  TempFolder() {
    // The process id and a per-process counter keep the folders of parallel test processes and
    // successive fixtures apart.
    path = std::filesystem::temp_directory_path() /
           ("velmora_engine_" + std::to_string(::getpid()) + "_" + std::to_string(counter()++));
    std::filesystem::create_directories(path);
  }
  ~TempFolder() { std::filesystem::remove_all(path); }
  // Returns an empty string when the engine wrote no log.
  std::string Log() const {
    std::ifstream in(path / "velmora.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static int& counter() {
    static int n = 0;
    return n;
  }
  std::filesystem::path path;
};

constexpr UINT kSize = 64;

using Capture = testsupport::PresentCapture;

// Eight steps of tolerance per channel by default.
inline testing::AssertionResult Near(DWORD got, DWORD want, int tol = 8) { return testsupport::NearRgb(got, want, tol); }

// An initialised engine on a 64 x 64 headless device, offscreen size 64, with both pos drawing
// into the device's back buffer. Tests build their tree, then call Restore.
class EngineOnDevice : public testsupport::HeadlessDeviceTest {
 protected:
  EngineOnDevice() : HeadlessDeviceTest(kSize, kSize) {}

  void SetUp() override {
    HeadlessDeviceTest::SetUp();
    // No device means the base fixture skipped or failed this test; nothing below may run.
    if (!device) return;
    // Every Present is then caught in capture.
    ASSERT_EQ(D3D8SetPresentSink(device, &capture), D3D_OK);
    // The engine is given the temp folder, which is where Log() reads velmora.log from.
    engine = new CQelRenderEngine(folder.path.c_str(), "TRC");
    ASSERT_EQ(engine->Initilization(nullptr), 0);
    engine->SetOffscreenSize(kSize);
    HandOverSurfaces();
  }

  void HandOverSurfaces() {
    // Both references are held until ReleaseSurfaces; the two pos share one back buffer, depth
    // surface and full 64 x 64 viewport, so either pos draws into what Present shows.
    ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    ASSERT_EQ(device->GetDepthStencilSurface(&depth), D3D_OK);
    const D3DVIEWPORT8 view{0, 0, kSize, kSize, 0.0f, 1.0f};
    for (int pos = 0; pos < 2; ++pos) {
      engine->SetScreenBackBuffer(pos, backBuffer);
      engine->SetScreenZBuffer(pos, depth);
      engine->SetScreenViewport(pos, view);
    }
  }

  void ReleaseSurfaces() {
    if (backBuffer) backBuffer->Release();
    if (depth) depth->Release();
    // Nulled so a second call does nothing.
    backBuffer = depth = nullptr;
  }

  // Device objects of the engine and the tree built so far.
  void Restore() {
    // The engine's log is added to the failure message.
    ASSERT_EQ(engine->InitDeviceObjects(device), 0) << folder.Log();
    ASSERT_EQ(engine->RestoreDeviceObjects(device), 0) << folder.Log();
    // Tells TearDown that device objects exist and must be invalidated and deleted.
    restored = true;
  }

  void TearDown() override {
    // The engine's device objects go first, then the engine, then the layers and mixers it was
    // given, then the surfaces, and the device last.
    if (engine) {
      if (restored) {
        engine->InvalidateDeviceObjects(device);
        engine->DeleteDeviceObjects(device);
      }
      delete engine;
    }
    for (auto* layer : layers) delete layer;
    for (auto* mixer : mixers) delete mixer;
    ReleaseSurfaces();
    HeadlessDeviceTest::TearDown();
  }

  // The tree is the test's, as it is the plug-in manager's in the program.
  TestMixer* AddMixer(const char* name, CQelMixerBase* parent = nullptr) {
    // The root workflow is made on first use.
    if (!engine->GetRootWorkFlow()) engine->NewWorkFlow();
    auto* mixer = new TestMixer(name);
    mixers.push_back(mixer);
    engine->GetRootWorkFlow()->RegisterMixer(parent, mixer, name);
    return mixer;
  }
  ColorLayer* AddLayer(const char* name, CQelMixerBase* mixer) {
    auto* layer = new ColorLayer(name);
    layers.push_back(layer);
    engine->GetRootWorkFlow()->RegisterRenderBase(mixer, layer);
    return layer;
  }
  ColorLayer* AddGlobalLayer(const char* name) {
    auto* layer = new ColorLayer(name);
    layers.push_back(layer);
    // Registered with the engine itself rather than with the root workflow.
    engine->RegisterRenderBase(layer);
    return layer;
  }

  // One frame of pos, presented and captured.
  void Frame(int pos, float time, float elapsed) {
    // FrameMove, Render and Present in that order; a nonzero result stops the test at that step.
    ASSERT_EQ(engine->FrameMove(pos, device, time, elapsed), 0);
    ASSERT_EQ(engine->Render(pos, device, time, elapsed), 0);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  }

  TempFolder folder;
  IDirect3DSurface8* backBuffer = nullptr;
  IDirect3DSurface8* depth = nullptr;
  Capture capture;
  CQelRenderEngine* engine = nullptr;
  bool restored = false;
  // Owned by the fixture and deleted in TearDown.
  std::vector<ColorLayer*> layers;
  std::vector<TestMixer*> mixers;
};

}  // namespace enginetest
