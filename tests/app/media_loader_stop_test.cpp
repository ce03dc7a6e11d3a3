// A large texture's load that nobody wants any more ends within a band of its decode. The worker
// is held at the first band of the picture's decode through the loader's piece gate; the load is
// then cancelled, superseded by a newer load of its slot, or dropped as the program closes
// (a cancel of every load that waits). The preparation ends without decoding another band and
// leaves nothing: no texture on the device, no picture memory, no result adopted, and no reason
// for the log; the loader is idle.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "MediaManager.h"
#include "app_fixture.h"
#include "d3d8/PictureMemory.h"
#include "headless_device.h"
#include "test_time.h"
#include "velmMediaLoader.h"
#include "velmPreparedMedia.h"

namespace apptest {
namespace {

constexpr int kKey = 7;
constexpr const char* kFirstBand = "jpeg picture band";

// The file the calling worker's preparation loads, so that the gate tells the loads apart.
thread_local std::string t_loading;

// A JPEG of detail everywhere, so that its decode is real work.
std::string WriteJpeg(const std::string& name, int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  std::uint32_t x = 12345;
  for (int row = 0; row < height; ++row) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(row));
    for (int column = 0; column < width; ++column) {
      x = x * 1664525u + 1013904223u;
      line[column] = 0xFF000000u | (x >> 8);
    }
  }
  const std::string path = ::testing::TempDir() + name;
  return picture.save(QString::fromStdString(path), "JPG", 90) ? path : std::string();
}

// What a preparation handed the loader, seen at the loader's gate.
struct Prepared {
  std::string file;
  HRESULT hr;
  bool texture;
  std::string reason;
  std::size_t notes;
};

// Holds the load of one file at the first band of its picture's decode until the load is
// stopped; counts the stop points each file's load reaches.
class BandGate {
 public:
  explicit BandGate(std::string held) : m_heldFile(std::move(held)) {
    velmMediaLoader::SetPieceGate([this](const char* piece, const std::stop_token& stop) {
      std::unique_lock<std::mutex> lock(m_lock);
      ++m_seen[t_loading][piece];
      if (m_held || t_loading != m_heldFile || std::string(piece) != kFirstBand) return;
      m_held = true;
      m_changed.notify_all();
      m_changed.wait(lock, stop, [] { return false; });
    });
    velmMediaLoader::SetGate([this](const velmMediaLoader::Result& result, std::stop_token) {
      const auto& media = static_cast<const velmPreparedMedia&>(result);
      std::lock_guard<std::mutex> lock(m_lock);
      m_made.push_back({static_cast<const char*>(media.m_strFile), media.m_hr, media.m_pTexture != nullptr,
                        media.m_strReason, media.m_notes.size()});
    });
  }
  ~BandGate() {
    velmMediaLoader::SetPieceGate(nullptr);
    velmMediaLoader::SetGate(nullptr);
  }
  bool AwaitHeld() {
    std::unique_lock<std::mutex> lock(m_lock);
    if (m_changed.wait_for(lock, velmTestTime(kHangGuard), [this] { return m_held; })) return true;
    ADD_FAILURE() << "hang guard: no load reached the first band of its decode in " << velmGuardText(kHangGuard);
    return false;
  }
  // The points of a piece the file's load reached.
  int Seen(const std::string& file, const std::string& piece) {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_seen[file][piece];
  }
  std::vector<Prepared> MadeSoFar() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_made;
  }

 private:
  const std::string m_heldFile;
  std::mutex m_lock;
  std::condition_variable_any m_changed;
  bool m_held = false;
  std::map<std::string, std::map<std::string, int>> m_seen;
  std::vector<Prepared> m_made;
};

class MediaLoaderStopTest : public ::testing::Test, protected testsupport::HeadlessDevice {
 protected:
  void SetUp() override {
    EnsureQtApplication();
    switch (CreateDevice(64, 64)) {
      case Made::Device: break;
      case Made::NoContext: GTEST_SKIP() << testsupport::kNoGlContext;
      case Made::Refused: FAIL() << WhyNot(Made::Refused);
    }
    // libEGL lets its vendor library go as the process ends, and in this test's process nothing
    // else holds it by then, so it is unloaded; ThreadSanitizer ends a process in which a library
    // it was told to ignore (Mesa's) is unloaded. It stays loaded to the end instead.
    dlopen("libEGL_mesa.so.0", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    m_large = WriteJpeg("stop_large.jpg", 2048, 2048);
    m_small = WriteJpeg("stop_small.jpg", 64, 64);
    ASSERT_FALSE(m_large.empty() || m_small.empty()) << "the pictures could not be written";
  }
  // A texture slot's load as the media manager starts one.
  velmMediaLoader::Prepare Load(const std::string& file) {
    velmPreparedMedia::Request request;
    request.category = MediaManager::kTexture;
    request.slot = 3;
    request.entry = request.file = file.c_str();
    request.device = device;
    return [request, file](std::stop_token) -> std::unique_ptr<velmMediaLoader::Result> {
      D3D8BackgroundWork background;
      t_loading = file;
      std::unique_ptr<velmPreparedMedia> made = velmPreparedMedia::Make(request);
      t_loading.clear();
      return made;
    };
  }
  velmMediaLoader::Adopt Adopting() {
    return [this](int, std::unique_ptr<velmMediaLoader::Result> result) {
      m_adopted.push_back(static_cast<const char*>(static_cast<velmPreparedMedia&>(*result).m_strFile));
    };
  }
  std::string m_large, m_small;
  std::vector<std::string> m_adopted;
};

TEST_F(MediaLoaderStopTest, ALargeDecodeNobodyWantsEndsAfterItsBandAndLeavesNothing) {
  struct Case {
    const char* what;
    std::function<void(velmMediaLoader&)> drop;
    std::vector<std::string> adopted;
  };
  const std::vector<Case> cases = {
      {"cancelled", [](velmMediaLoader& loader) { loader.Cancel(kKey); }, {}},
      {"superseded by a newer load of its slot",
       [this](velmMediaLoader& loader) { loader.Start(kKey, Load(m_small)); }, {m_small}},
      {"dropped as the program closes", [](velmMediaLoader& loader) { loader.CancelAll(true); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_adopted.clear();
    const UINT objects = D3D8LiveGLObjectCount(device);
    const std::size_t memory = velmora::d3d8::PictureMemoryInUse();
    {
      BandGate gate(m_large);
      velmMediaLoader loader(2, Adopting());
      loader.Start(kKey, Load(m_large));
      ASSERT_TRUE(gate.AwaitHeld());
      c.drop(loader);
      loader.WaitAll();
      EXPECT_TRUE(loader.IsIdle());
      EXPECT_EQ(c.adopted, m_adopted);
      EXPECT_EQ(1, gate.Seen(m_large, kFirstBand)) << "the decode went on past the band it was stopped at";
      EXPECT_EQ(0, gate.Seen(m_large, "mip level")) << "the stopped load went on to its mip levels";
      const std::vector<Prepared> made = gate.MadeSoFar();
      const auto large = std::find_if(made.begin(), made.end(), [&](const Prepared& p) { return p.file == m_large; });
      ASSERT_NE(made.end(), large);
      EXPECT_EQ(E_ABORT, large->hr);
      EXPECT_FALSE(large->texture) << "the stopped load handed out its texture";
      EXPECT_EQ("", large->reason) << "a stopped load is no failure to log";
      EXPECT_EQ(0u, large->notes);
    }
    EXPECT_EQ(objects, D3D8LiveGLObjectCount(device)) << "a texture of the stopped load is left on the device";
    EXPECT_EQ(memory, velmora::d3d8::PictureMemoryInUse()) << "the stopped load left picture memory behind";
  }
}

}  // namespace
}  // namespace apptest
