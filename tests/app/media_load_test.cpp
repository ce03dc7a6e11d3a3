// Media loaded while the show plays, in the running program: a texture, a movie and a whole media
// set are made ready away from the frame and the UI thread, so while a load is kept from
// finishing (held at the loader's gate) new pictures keep reaching the output window and the
// slot shows its old medium; once let go the slot shows the new one by the second frame after
// it came in. A load that a quit, another media set or a device reset overtakes leaves nothing
// behind: its texture is released and never lands. Pictures are judged by the frame they were
// drawn in, however late a busy UI thread takes them.
#include <QColor>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "MediaManager.h"
#include "MediaSet.h"
#include "d3d8/d3d8.h"
#include "loop_script.h"
#include "media_fixture.h"
#include "mfc/cfile.h"
#include "program_windows.h"
#include "velmEngineDoor.h"
#include "velmMediaLoader.h"
#include "velmPreparedMedia.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;
using Change = MediaManager::EntryChange;

// Holds the loads of files whose name contains a word until opened, or until the load is
// stopped; the others pass. With keep, each held texture is kept (with a reference of the
// test's own), so that the test sees whether the program let go of it.
class Gate {
 public:
  explicit Gate(std::string word, bool keep = false) : m_word(std::move(word)) {
    velmMediaLoader::SetGate([this, keep](const velmMediaLoader::Result& result, std::stop_token stop) {
      const auto& made = static_cast<const velmPreparedMedia&>(result);
      if (std::string(made.m_strFile).find(m_word) == std::string::npos) return;
      std::unique_lock<std::mutex> lock(m_lock);
      ++m_arrived;
      if (keep && made.m_pTexture) {
        made.m_pTexture->AddRef();
        m_textures.push_back(made.m_pTexture);
      }
      m_changed.wait(lock, stop, [this] { return m_open; });
      if (stop.stop_requested()) ++m_stopped;
    });
  }
  ~Gate() {
    Open(true);
    velmMediaLoader::SetGate(nullptr);
    for (IDirect3DTexture8* texture : m_textures) texture->Release();
  }
  void Open(bool open) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_open = open;
    m_changed.notify_all();
  }
  int Arrived() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_arrived;
  }
  int Stopped() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_stopped;
  }
  // References to the n-th held texture besides the test's own.
  ULONG ProgramReferences(std::size_t n) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (n >= m_textures.size()) return ~0u;
    const ULONG refs = m_textures[n]->AddRef();
    m_textures[n]->Release();
    return refs - 2;
  }

 private:
  std::string m_word;
  std::mutex m_lock;
  std::condition_variable_any m_changed;
  int m_arrived = 0;
  int m_stopped = 0;
  bool m_open = true;
  std::vector<IDirect3DTexture8*> m_textures;
};

void WriteMediaSet(const fs::path& path, const std::map<int, std::string>& entries) {
  MediaSet set;
  for (const auto& [index, file] : entries) set.SetEntry(index / MediaSet::kSlots, index % MediaSet::kSlots, file.c_str());
  CFile file;
  ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
  CArchive ar(&file, CArchive::store);
  set.Serialize(ar);
  ar.Close();
}

constexpr int kTextureSlot = 3;
constexpr int kMovieSlot = 2;

class MediaLoadTest : public ColourMediaTest {
 protected:
  void SetUp() override {
    ColourMediaTest::SetUp();
    WriteSolidBmp(media / "Blue.bmp", 0, 0, 255);
  }

  std::string Path(const char* name) const { return (media / name).string(); }
  MediaManager* Media() const { return TheScreenView()->GetMediaManager(); }

  // The magenta texture in the texture slot and the magenta movie in the movie slot, in before
  // the steps that follow.
  LoopScript::Step LoadMagenta() {
    return [this] {
      Media()->SetMediaEntry(MediaManager::kTexture, kTextureSlot, Path("Magenta.bmp").c_str());
      Media()->SetMediaEntry(MediaManager::kMovie, kMovieSlot, Path("Magenta.avi").c_str());
      Media()->WaitForLoads();
      CQelRenderEngine* engine = TheScreenView()->GetEngine();
      SetSlot(engine, "Texture", "COMMONTEXTURE", kTextureSlot);
      SetSlot(engine, "Movie", "COMMONMOVIE", kMovieSlot);
      return true;
    };
  }
  // The layer at the output, with a wheel that turns on every frame beside it.
  LoopScript::Step Show(const char* layer) {
    return [this, layer] {
      CQelRenderEngine* engine = TheScreenView()->GetEngine();
      ShowOnly(engine, layer);
      UnderDoor([&] { engine->QueryRender("GWheel")->Show(0, true); });
      shownAt = TheScreenView()->GetDrawnFrameCount();
      return true;
    };
  }
  // Every picture the output window receives, judged as it comes.
  void WatchPictures() {
    TheScreenView()->GetOutputWindow()->SetPictureWatcher([this](const QImage&, unsigned frame) {
      seen.push_back({frame, OutputShare(Magenta), OutputShare(Green), OutputShare(Blue)});
    });
  }
  // The frame count when the slot's new medium came in.
  void WatchSlot(int category, int slot, unsigned* landedAt) {
    *landedAt = 0;
    Media()->SetSlotLoadedHandler([=](int c, int s) {
      if (c == category && s == slot && *landedAt == 0) *landedAt = TheScreenView()->GetDrawnFrameCount();
    });
  }

  struct Seen {
    unsigned frame;
    double magenta, green, blue;
  };
  // The pictures of frames after `from` up to `to` (0: all).
  std::vector<Seen> Between(unsigned from, unsigned to = 0) const {
    std::vector<Seen> pictures;
    for (const Seen& s : seen)
      if (s.frame > from && (to == 0 || s.frame <= to)) pictures.push_back(s);
    return pictures;
  }

  std::vector<Seen> seen;
  unsigned shownAt = 0;
};

TEST_F(MediaLoadTest, WhileALoadIsHeldTheOutputMovesOnAndTheNewMediumIsShownWithinTwoFramesOfItsArrival) {
  const fs::path set = folder.Root() / "green.mcf";
  WriteMediaSet(set, {{MediaManager::kTexture * 25 + kTextureSlot, Path("Green.bmp")},
                      {MediaManager::kMovie * 25 + kMovieSlot, Path("Green.avi")}});
  Gate gate("Green");
  struct Case {
    const char* name;
    const char* layer;
    int category, slot;
    std::function<void()> start;
    unsigned heldFrom = 0, heldTo = 0, landedAt = 0;
    int arrivals = 0;
  };
  std::vector<Case> cases = {
      {"texture", "Texture", MediaManager::kTexture, kTextureSlot,
       [&] { Media()->SetMediaEntry(MediaManager::kTexture, kTextureSlot, Path("Green.bmp").c_str()); }},
      {"movie", "Movie", MediaManager::kMovie, kMovieSlot,
       [&] { Media()->SetMediaEntry(MediaManager::kMovie, kMovieSlot, Path("Green.avi").c_str()); }},
      {"media set", "Texture", MediaManager::kTexture, kTextureSlot,
       [&] { EXPECT_EQ(S_OK, TheScreenView()->LoadMediaSet(set.c_str())); }},
  };
  std::vector<LoopScript::Step> steps = {[&] { return OutputPictures() >= 3; }};
  for (Case& c : cases) {
    steps.push_back(LoadMagenta());
    steps.push_back(Show(c.layer));
    steps.push_back([&] {
      if (seen.empty()) WatchPictures();
      return !seen.empty() && seen.back().frame >= shownAt + 3;
    });
    steps.push_back([&] {
      gate.Open(false);
      WatchSlot(c.category, c.slot, &c.landedAt);
      c.arrivals = gate.Arrived();
      c.heldFrom = TheScreenView()->GetDrawnFrameCount();
      c.start();
      return true;
    });
    // held for as long as ten new frames take to reach the output window
    steps.push_back([&] { return gate.Arrived() > c.arrivals && !seen.empty() && seen.back().frame >= c.heldFrom + 10; });
    steps.push_back([&] {
      c.heldTo = seen.back().frame;
      gate.Open(true);
      return true;
    });
    steps.push_back([&] { return c.landedAt != 0 && !seen.empty() && seen.back().frame >= c.landedAt + 3; });
    steps.push_back([&] {
      // the media set's other slots (the movie) are in too before the next case
      Media()->WaitForLoads();
      return true;
    });
  }
  LoopScript script(steps);

  CvelmApp app(folder.Path().c_str());
  EXPECT_EQ(0, app.InitInstance());
  EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
  for (const Case& c : cases) {
    const std::vector<Seen> held = Between(c.heldFrom, c.heldTo);
    // new pictures, of new frames, while the load waited
    EXPECT_GE(held.size(), 10u) << c.name;
    for (std::size_t i = 1; i < held.size(); ++i) EXPECT_GT(held[i].frame, held[i - 1].frame) << c.name;
    for (const Seen& s : held) {
      EXPECT_GT(s.magenta, 0.2) << c.name << ": frame " << s.frame << " while held shows the old medium";
      EXPECT_LT(s.green, 0.05) << c.name << ": frame " << s.frame << " while held";
    }
    EXPECT_GT(c.landedAt, c.heldTo) << c.name << ": landed only once let go";
    unsigned firstGreen = 0;
    for (const Seen& s : Between(c.landedAt))
      if (s.green > 0.2) {
        firstGreen = s.frame - c.landedAt;
        break;
      }
    EXPECT_GE(firstGreen, 1u) << c.name << ": no picture after the load came in shows the new medium";
    EXPECT_LE(firstGreen, 2u) << c.name << ": shown first by frame " << firstGreen << " after it came in";
  }
  EXPECT_EQ(Path("Green.bmp"), Media()->GetMediaSet()->GetEntry(MediaManager::kTexture, kTextureSlot).str());
  EXPECT_TRUE(OtherMessages(ui).empty()) << OtherMessages(ui).front();
  EXPECT_EQ(0, app.ExitInstance());
}

TEST_F(MediaLoadTest, ALoadOvertakenByAnotherMediaSetOrByTheQuitLeavesNothingBehind) {
  const fs::path set = folder.Root() / "blue.mcf";
  WriteMediaSet(set, {{MediaManager::kTexture * 25 + kTextureSlot, Path("Blue.bmp")}});
  Gate gate("Green", true);
  gate.Open(false);
  Change replaced = Change::kDone, quitWhile = Change::kDone;
  unsigned setAt = 0;
  ULONG overtakenRefs = ~0u;
  std::string entryAfterSet, entryAtQuit;
  LoopScript script(
      {
          [&] { return OutputPictures() >= 3; },
          LoadMagenta(),
          Show("Texture"),
          [&] {
            replaced = Media()->SetMediaEntry(MediaManager::kTexture, kTextureSlot, Path("Green.bmp").c_str());
            return true;
          },
          [&] { return gate.Arrived() == 1; },
          [&] {
            // another media set, while the green texture waits: its load is dropped
            WatchPictures();
            EXPECT_EQ(S_OK, TheScreenView()->LoadMediaSet(set.c_str()));
            setAt = TheScreenView()->GetDrawnFrameCount();
            return true;
          },
          [&] { return gate.Stopped() == 1 && !Media()->IsLoading(); },
          [&] {
            overtakenRefs = gate.ProgramReferences(0);
            entryAfterSet = Media()->GetMediaSet()->GetEntry(MediaManager::kTexture, kTextureSlot).str();
            return true;
          },
          [&] { return !seen.empty() && seen.back().frame >= setAt + 6; },
          [&] {
            // and a load that waits when the program quits
            quitWhile = Media()->SetMediaEntry(MediaManager::kTexture, 5, Path("Green.bmp").c_str());
            return true;
          },
          [&] { return gate.Arrived() == 2; },
          [&] {
            entryAtQuit = Media()->GetMediaSet()->GetEntry(MediaManager::kTexture, 5).str();
            return true;
          },
      });

  CvelmApp app(folder.Path().c_str());
  EXPECT_EQ(0, app.InitInstance());
  EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
  EXPECT_EQ(Change::kLoading, replaced);
  EXPECT_EQ(Change::kLoading, quitWhile);
  EXPECT_EQ(0u, overtakenRefs) << "the overtaken load's texture is released";
  EXPECT_EQ(Path("Blue.bmp"), entryAfterSet);
  // the blue texture is shown and the overtaken green one never lands
  const std::vector<Seen> after = Between(setAt);
  ASSERT_FALSE(after.empty());
  EXPECT_GT(after.back().blue, 0.2);
  for (const Seen& s : after) EXPECT_LT(s.green, 0.05) << "frame " << s.frame;
  EXPECT_EQ("", entryAtQuit);
  EXPECT_EQ(0, app.ExitInstance());
  EXPECT_EQ(2, gate.Stopped()) << "the quit stopped the load that waited";
  EXPECT_EQ(0u, gate.ProgramReferences(1)) << "the texture of the load the quit stopped is released";
  EXPECT_TRUE(OtherMessages(ui).empty()) << OtherMessages(ui).front();
}

// A device reset fails while an object of the default pool lives: the reset that comes while a
// texture's load waits finds that texture gone, and the load is made again after it.
TEST_F(MediaLoadTest, ADeviceResetDuringALoadFindsNoTextureOfItAndTheLoadLandsAfterwards) {
  Gate gate("Green");
  gate.Open(false);
  unsigned landedAt = 0, resetFrom = 0, restoredAt = 0;
  LoopScript script(
      {
          [&] { return OutputPictures() >= 3; },
          LoadMagenta(),
          Show("Texture"),
          [&] {
            WatchPictures();
            WatchSlot(MediaManager::kTexture, kTextureSlot, &landedAt);
            Media()->SetMediaEntry(MediaManager::kTexture, kTextureSlot, Path("Green.bmp").c_str());
            return true;
          },
          [&] { return gate.Arrived() == 1; },
          [&] {
            resetFrom = TheScreenView()->GetDrawnFrameCount();
            D3D8SimulateDeviceLost(TheScreenView()->GetDevice());
            D3D8SimulateFocusRegained(TheScreenView()->GetDevice());
            return true;
          },
          // the reset stops the load, which is made again once the device is back
          [&] { return gate.Arrived() == 2; },
          [&] {
            restoredAt = TheScreenView()->GetDrawnFrameCount();
            return true;
          },
          [&] { return !seen.empty() && seen.back().frame >= restoredAt + 5; },
          [&] {
            gate.Open(true);
            return true;
          },
          [&] { return landedAt != 0 && !seen.empty() && seen.back().frame >= landedAt + 3; },
      });

  CvelmApp app(folder.Path().c_str());
  EXPECT_EQ(0, app.InitInstance());
  EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
  EXPECT_EQ(1, gate.Stopped());
  EXPECT_GT(landedAt, restoredAt);
  for (const Seen& s : Between(resetFrom, landedAt)) EXPECT_LT(s.green, 0.05) << "frame " << s.frame;
  const std::vector<Seen> after = Between(landedAt);
  ASSERT_FALSE(after.empty());
  EXPECT_GT(after.back().green, 0.2);
  EXPECT_TRUE(OtherMessages(ui).empty()) << OtherMessages(ui).front();
  EXPECT_EQ(0, app.ExitInstance());
}

}  // namespace
}  // namespace apptest
