// A media slot replaced or deleted while a layer shows it, in the running program: the output
// window shows the new medium by the second frame drawn after it came into the slot (the layer
// tests show the engine takes the change at its very next frame), and a file that cannot be
// loaded is reported and changes nothing. Pictures are judged by the frame they were drawn in, however
// late a busy UI thread takes them.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "MediaManager.h"
#include "QelParameter.h"
#include "Qel_EnumValue.h"
#include "loop_script.h"
#include "media_fixture.h"
#include "program_windows.h"
#include "velmEngineDoor.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;
using Change = MediaManager::EntryChange;

class MediaSlotReplaceTest : public ColourMediaTest {
 protected:
  void SetUp() override {
    ColourMediaTest::SetUp();
    std::ofstream(media / "Noise.png", std::ios::binary) << "\x89PNG\r\n\x1a\n not really a picture";
  }

  // Steps that show the layer with the slot holding the magenta medium, then replace it with the
  // green one and judge the pictures of the frames after the green one came into the slot.
  void AddReplaceSteps(const char* layer, const char* group, int category, int slot, const char* magenta,
                       const char* green, std::function<void(CQelRenderEngine*)> prepare = nullptr) {
    Judged& judged = results[layer + std::string(" ") + group];
    steps.push_back([=, this, &judged] {
      MediaManager* manager = TheScreenView()->GetMediaManager();
      judged.first = manager->SetMediaEntry(category, slot, (media / magenta).c_str());
      manager->WaitForLoads();
      Held([&] {
        CQelRenderEngine* engine = TheScreenView()->GetEngine();
        SetSlot(engine, layer, group, slot);
        if (prepare) prepare(engine);
        ShowOnly(engine, layer);
      });
      return true;
    });
    steps.push_back([this, &judged] {
      if (!PicturesIn(3)) return false;
      judged.magenta = seen.back().magenta;
      return true;
    });
    steps.push_back([=, this, &judged] {
      MediaManager* manager = TheScreenView()->GetMediaManager();
      landed = false;
      manager->SetSlotLoadedHandler([=, this](int c, int s) {
        if (c == category && s == slot) Landed();
      });
      judged.second = manager->SetMediaEntry(category, slot, (media / green).c_str());
      return true;
    });
    steps.push_back([this] { return landed; });
    steps.push_back([this, &judged] {
      if (!PicturesIn(2)) return false;
      // the first picture drawn after the change that shows the green medium
      for (const Seen& picture : seen)
        if (picture.frame > changedAt && picture.green > 0.2) {
          judged.greenFrame = picture.frame - changedAt;
          break;
        }
      judged.green = seen.back().green;
      judged.lastFrame = seen.back().frame - changedAt;
      const QImage& picture = TheScreenView()->GetOutputWindow()->GetPicture();
      judged.middle = picture.isNull() ? 0 : picture.pixel(picture.width() / 2, picture.height() / 2);
      return true;
    });
  }

  // A change made with rendering held: the frames after the one counted then show it.
  void Held(const std::function<void()>& change) {
    velmEngineDoor::Hold hold(TheScreenView()->GetEngineDoor(), "test change");
    change();
    changedAt = TheScreenView()->GetDrawnFrameCount();
    keptAt = TheScreenView()->GetKeptFrameCount();
  }
  // A replacing medium came into its slot, under a hold that has just ended: the frames counted
  // since show it.
  void Landed() {
    changedAt = TheScreenView()->GetDrawnFrameCount();
    keptAt = TheScreenView()->GetKeptFrameCount();
    landed = true;
  }
  // The pictures up to the n-th frame after the change are in: one of that frame has come, or
  // the output has come to rest after the first (it keeps its last picture: no later one comes).
  bool PicturesIn(unsigned n) const {
    const unsigned last = seen.empty() ? 0 : seen.back().frame;
    return last >= changedAt + n || (last > changedAt && TheScreenView()->GetKeptFrameCount() > keptAt);
  }
  // Every picture the output window receives, judged as it comes.
  void WatchPictures() {
    TheScreenView()->GetOutputWindow()->SetPictureWatcher([this](const QImage&, unsigned frame) {
      seen.push_back({frame, OutputShare(Magenta), OutputShare(Green), NonBlackShare()});
    });
  }

  struct Seen {
    unsigned frame;
    double magenta, green, lit;
  };
  struct Judged {
    Change first = Change::kRefused, second = Change::kRefused;
    double magenta = 0, green = 0;
    unsigned greenFrame = 0, lastFrame = 0;  // after the change; 0: none green
    QRgb middle = 0;
  };
  std::vector<LoopScript::Step> steps;
  std::map<std::string, Judged> results;
  std::vector<Seen> seen;
  unsigned changedAt = 0, keptAt = 0;
  bool landed = false;
};

TEST_F(MediaSlotReplaceTest, AReplacedSlotReachesTheOutputWithinTwoFrames) {
  steps.push_back([this] {
    if (OutputPictures() < 3) return false;
    WatchPictures();
    return true;
  });
  AddReplaceSteps("Texture", "COMMONTEXTURE", MediaManager::kTexture, 3, "Magenta.bmp", "Green.bmp");
  // the texture layer's third type shows the picture slot
  AddReplaceSteps("Texture", "COMMONPICTURE", MediaManager::kPicture, 5, "Magenta.bmp", "Green.bmp",
                  [](CQelRenderEngine* engine) {
                    auto* type = static_cast<CQel_EnumValue*>(
                        engine->QueryRender("Texture")->QueryParameter("Render")->GetVariable(0));
                    UnderDoor([&] { type->SetValue(0, 2); });
                  });
  AddReplaceSteps("Movie", "COMMONMOVIE", MediaManager::kMovie, 2, "Magenta.avi", "Green.avi");

  // a file the texture reader refuses: reported once it has been tried, nothing changes, and the
  // movie plays on
  Change refused = Change::kDone, playlistRefused = Change::kDone;
  std::string entryAfterRefusal;
  double greenAfterRefusal = 0, litAfterDelete = 1;
  unsigned deletedAfter = 0;
  steps.push_back([&] {
    MediaManager* manager = TheScreenView()->GetMediaManager();
    refused = manager->SetMediaEntry(MediaManager::kTexture, 3, (media / "Noise.png").c_str());
    // a playlist named like a movie: refused, and the log says why
    std::ofstream(media / "List.avi") << "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n"
                                      << (media / "Magenta.avi").string() << "\n#EXT-X-ENDLIST\n";
    playlistRefused = manager->SetMediaEntry(MediaManager::kMovie, 2, (media / "List.avi").c_str());
    manager->WaitForLoads();
    entryAfterRefusal = manager->GetMediaSet()->GetEntry(MediaManager::kTexture, 3).str();
    Held([] {});
    return true;
  });
  steps.push_back([&] {
    if (!PicturesIn(2)) return false;
    greenAfterRefusal = seen.back().green;
    // deleted: the slot is empty from the next frames on
    Held([] { TheScreenView()->GetMediaManager()->SetMediaEntry(MediaManager::kMovie, 2, ""); });
    return true;
  });
  steps.push_back([&] {
    if (!PicturesIn(2)) return false;
    deletedAfter = seen.back().frame - changedAt;
    litAfterDelete = seen.back().lit;
    return true;
  });
  LoopScript script(steps);

  CvelmApp app(folder.Path().c_str());
  EXPECT_EQ(0, app.InitInstance());
  EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
  for (const auto& [name, r] : results) {
    EXPECT_EQ(Change::kLoading, r.first) << name;
    EXPECT_EQ(Change::kLoading, r.second) << name;
    EXPECT_GT(r.magenta, 0.2) << name << ": the first medium is shown";
    EXPECT_GT(r.green, 0.2) << name << ": the replacing medium, frame " << r.lastFrame << " after the change, middle "
                            << std::hex << r.middle << std::dec;
    EXPECT_GE(r.greenFrame, 1u) << name << ": no picture after the change shows the replacing medium";
    EXPECT_LE(r.greenFrame, 2u) << name << ": shown first by frame " << r.greenFrame << " after the change";
  }

  EXPECT_EQ(Change::kLoading, refused);
  EXPECT_EQ((media / "Green.bmp").string(), entryAfterRefusal) << "a refused file changes nothing";
  EXPECT_GT(greenAfterRefusal, 0.2) << "the show goes on";
  const std::string refusedText = velmLoadString(IDS_MEDIA_REFUSED).str();
  std::vector<std::string> shown = OtherMessages(ui);
  ASSERT_EQ(2u, shown.size());
  EXPECT_EQ(refusedText, shown[0]);
  EXPECT_EQ(refusedText, shown[1]);
  EXPECT_EQ(Change::kLoading, playlistRefused);
  std::ifstream logFile(folder.Root() / "velmora.log", std::ios::binary);
  const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
  EXPECT_NE(std::string::npos, log.find("Can not regist Texture.")) << log;
  EXPECT_NE(std::string::npos, log.find((media / "Noise.png").string())) << "the path is logged";
  EXPECT_NE(std::string::npos, log.find("names other files to open")) << log;
  EXPECT_NE(std::string::npos, log.find((media / "List.avi").string())) << log;

  EXPECT_LT(litAfterDelete, 0.002) << "frame " << deletedAfter << " after the delete";
  EXPECT_EQ(0, app.ExitInstance());
}

}  // namespace
}  // namespace apptest
