// A long show: the program's own layer tree, every layer shown, through a thousand device losses.
// Nothing may pile up: the device's GL objects and the process's memory stay where they were.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <string>

#include "resident_memory.h"
#include "QelMixerBase.h"
#include "QelRenderBase.h"
#include "QelWorkFlow.h"
#include "engine_fixture.h"

namespace enginetest {
namespace {

using velmora_support::AnonymousResidentKb;
using velmora_support::HeapInUseKb;
using velmora_support::MemoryMeasuringSanitizer;

class LongShow : public EngineOnDevice {
 protected:
  // The engine's folder borrows the program's plug-ins and flow file.
  bool LoadProgramFlow() {
    const std::filesystem::path program = VELMORA_PROGRAM_DIR;
    if (!std::filesystem::exists(program / "System/flow.dll") || !std::filesystem::is_directory(program / "DLLs"))
      return false;
    std::filesystem::create_directory_symlink(program / "DLLs", folder.path / "DLLs");
    std::filesystem::create_directory_symlink(program / "System", folder.path / "System");
    EXPECT_EQ(engine->LoadFlowFile(nullptr, (folder.path / "System/flow.dll").c_str()), 0) << folder.Log();
    return true;
  }

  void ShowEverything() {
    CQelWorkFlow* flow = engine->GetRootWorkFlow();
    for (int pos = 0; pos < 2; ++pos) {
      for (int i = 0; i < flow->GetMixerNum(); ++i) flow->GetMixer(i)->Show(pos, true);
      for (int i = 0; i < flow->GetRenderBaseNum(); ++i) flow->GetRenderBase(i)->Show(pos, true);
      for (int i = 0; i < engine->GetRenderBaseNum(); ++i) engine->GetRenderBase(i)->Show(pos, true);
    }
  }

  // What the program does when the device comes back: everything in the default pool goes,
  // the device is reset, and everything is made again.
  void LoseAndRestore() {
    ASSERT_EQ(D3D8SimulateDeviceLost(device), D3D_OK);
    ASSERT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    ASSERT_EQ(D3D8SimulateFocusRegained(device), D3D_OK);
    ASSERT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    ASSERT_EQ(engine->InvalidateDeviceObjects(device), 0) << folder.Log();
    ReleaseSurfaces();
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    HandOverSurfaces();
    ASSERT_EQ(engine->RestoreDeviceObjects(device), 0) << folder.Log();
  }
};

TEST_F(LongShow, AThousandDeviceLossesLeaveNoGlObjectOrMemoryBehind) {
  if (!LoadProgramFlow()) GTEST_SKIP() << "the program folder's flow file and plug-ins are not built";
  const int layers = engine->GetRootWorkFlow()->GetRenderBaseNum() + engine->GetRenderBaseNum();
  ASSERT_GT(layers, 0);
  Restore();
  ShowEverything();
  float time = 1.0f;
  auto frames = [&](int count) {
    for (int i = 0; i < count; ++i) {
      time += 1.0f / 30;
      Frame(0, time, 1.0f / 30);
      Frame(1, time, 1.0f / 30);
    }
  };
  // A few cycles first: caches the first frames fill (shader programs, fonts) are not leaks.
  for (int cycle = 0; cycle < 5; ++cycle) {
    LoseAndRestore();
    frames(2);
  }
  // Counted right after a restore: what drawing makes on demand depends on what the layers show at
  // that moment and how far their own threads got, so the count after frames is no fixed figure.
  LoseAndRestore();
  const UINT objects = D3D8LiveGLObjectCount(device);
  const long residentKb = AnonymousResidentKb();
  // The heap is read after every restore and judged by its least reading over the first and the
  // last stretch of cycles: the software GL driver's rasterizer threads hold their bins (megabytes
  // of them) for as long as a drawing is in flight, which on a busy machine can be any one reading,
  // while a leak raises every reading of the last stretch.
  constexpr int kCycles = 1000;
  constexpr int kStretch = 50;
  long firstHeapKb = HeapInUseKb();
  long lastHeapKb = std::numeric_limits<long>::max();
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    // Every fiftieth cycle draws first, so that restored objects are used as well as made, and
    // whatever the drawing made must go with the next loss.
    if (cycle % 50 == 49) frames(1);
    LoseAndRestore();
    if (HasFatalFailure()) return;
    ASSERT_EQ(D3D8LiveGLObjectCount(device), objects) << "after cycle " << cycle;
    if (cycle < kStretch) firstHeapKb = std::min(firstHeapKb, HeapInUseKb());
    if (cycle >= kCycles - kStretch) lastHeapKb = std::min(lastHeapKb, HeapInUseKb());
  }
  frames(2);
  LoseAndRestore();
  EXPECT_EQ(D3D8LiveGLObjectCount(device), objects);
  lastHeapKb = std::min(lastHeapKb, HeapInUseKb());
  // Memory: flat within a small margin (the log), not a thousand restores' worth.
  if (const char* sanitizer = MemoryMeasuringSanitizer())
    GTEST_SKIP() << "the memory bound is not judged under " << sanitizer
                 << ": its shadow memory and allocation records grow with the run (the GL objects were)";
  // What was allocated and kept is judged closely. The resident figure also holds the arenas and
  // free pages the layers' threads leave behind, which vary with how busy the machine is, so it
  // only has to stay far below what a thousand restores would leave (memory mapped outside the
  // allocator shows there alone).
  EXPECT_LT(lastHeapKb - firstHeapKb, 8 * 1024) << layers << " layers";
  EXPECT_LT(AnonymousResidentKb() - residentKb, 32 * 1024) << layers << " layers";
}

}  // namespace
}  // namespace enginetest
