// A media slot replaced or deleted while a layer shows it, in the running program: the output
// window shows the new medium by the third picture it receives after the change (the frame in
// progress at the change and one picture still on its way to the window may be older; the
// layer tests show the engine takes the change at its very next frame), and a file that cannot
// be loaded is reported and changes nothing.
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

namespace apptest {
namespace {

namespace fs = std::filesystem;
using Change = MediaManager::EntryChange;

bool Magenta(const QColor& c) { return c.red() > 120 && c.blue() > 120 && c.green() < 90; }
bool Green(const QColor& c) { return c.green() > 80 && c.red() < 60 && c.blue() < 60; }

class MediaSlotReplaceTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    CopyBuiltMedia(folder);
    ui.messageAnswer = IDNO;  // the media set is not saved at close
    media = folder.Root() / "mine";
    fs::create_directories(media);
    WriteSolidBmp(media / "Magenta.bmp", 255, 0, 255);
    WriteSolidBmp(media / "Green.bmp", 0, 230, 0);
    WriteSolidMovie(media / "Magenta.avi", 255, 0, 255);
    WriteSolidMovie(media / "Green.avi", 0, 230, 0);
    std::ofstream(media / "Noise.png", std::ios::binary) << "\x89PNG\r\n\x1a\n not really a picture";
  }

  // Steps that show the layer with the slot holding the magenta medium, then replace it with the
  // green one and judge the third picture after the change.
  void AddReplaceSteps(const char* layer, const char* group, int category, int slot, const char* magenta,
                       const char* green, std::function<void(CQelRenderEngine*)> prepare = nullptr) {
    Judged& judged = results[layer + std::string(" ") + group];
    steps.push_back([=, this, &judged] {
      CQelRenderEngine* engine = TheScreenView()->GetEngine();
      MediaManager* manager = TheScreenView()->GetMediaManager();
      judged.first = manager->SetMediaEntry(category, slot, (media / magenta).c_str());
      SetSlot(engine, layer, group, slot);
      if (prepare) prepare(engine);
      ShowOnly(engine, layer);
      before = OutputPictures();
      return true;
    });
    steps.push_back([this, &judged] {
      if (OutputPictures() < before + 4) return false;
      judged.magenta = OutputShare(Magenta);
      return true;
    });
    steps.push_back([=, this, &judged] {
      judged.second = TheScreenView()->GetMediaManager()->SetMediaEntry(category, slot, (media / green).c_str());
      before = OutputPictures();
      return true;
    });
    steps.push_back([this, &judged] {
      if (OutputPictures() < before + 3) return false;
      judged.picturesAfter = OutputPictures() - before;
      judged.green = OutputShare(Green);
      const QImage& picture = TheScreenView()->GetOutputWindow()->GetPicture();
      judged.middle = picture.isNull() ? 0 : picture.pixel(picture.width() / 2, picture.height() / 2);
      return true;
    });
  }

  struct Judged {
    Change first = Change::kRefused, second = Change::kRefused;
    double magenta = 0, green = 0;
    int picturesAfter = 0;
    QRgb middle = 0;
  };
  fs::path media;
  std::vector<LoopScript::Step> steps;
  std::map<std::string, Judged> results;
  int before = 0;
};

TEST_F(MediaSlotReplaceTest, AReplacedSlotReachesTheOutputWithinTwoFrames) {
  steps.push_back([] { return OutputPictures() >= 3; });
  AddReplaceSteps("Texture", "COMMONTEXTURE", MediaManager::kTexture, 3, "Magenta.bmp", "Green.bmp");
  // the texture layer's third type shows the picture slot
  AddReplaceSteps("Texture", "COMMONPICTURE", MediaManager::kPicture, 5, "Magenta.bmp", "Green.bmp",
                  [](CQelRenderEngine* engine) {
                    auto* type = static_cast<CQel_EnumValue*>(
                        engine->QueryRender("Texture")->QueryParameter("Render")->GetVariable(0));
                    UnderDoor([&] { type->SetValue(0, 2); });
                  });
  AddReplaceSteps("Movie", "COMMONMOVIE", MediaManager::kMovie, 2, "Magenta.avi", "Green.avi");

  // a file the texture reader refuses: reported, nothing changes, and the movie plays on
  Change refused = Change::kDone, playlistRefused = Change::kDone;
  std::string entryAfterRefusal;
  double greenAfterRefusal = 0, litAfterDelete = 1;
  int deletedAfter = 0;
  steps.push_back([&] {
    MediaManager* manager = TheScreenView()->GetMediaManager();
    refused = manager->SetMediaEntry(MediaManager::kTexture, 3, (media / "Noise.png").c_str());
    entryAfterRefusal = manager->GetMediaSet()->GetEntry(MediaManager::kTexture, 3).str();
    // a playlist named like a movie: refused, and the log says why
    std::ofstream(media / "List.avi") << "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n"
                                      << (media / "Magenta.avi").string() << "\n#EXT-X-ENDLIST\n";
    playlistRefused = manager->SetMediaEntry(MediaManager::kMovie, 2, (media / "List.avi").c_str());
    before = OutputPictures();
    return true;
  });
  steps.push_back([&] {
    if (OutputPictures() < before + 3) return false;
    greenAfterRefusal = OutputShare(Green);
    // deleted: the slot is empty from the next frames on
    TheScreenView()->GetMediaManager()->SetMediaEntry(MediaManager::kMovie, 2, "");
    before = OutputPictures();
    return true;
  });
  steps.push_back([&] {
    if (OutputPictures() < before + 3) return false;
    deletedAfter = OutputPictures() - before;
    litAfterDelete = NonBlackShare();
    return true;
  });
  LoopScript script(steps, std::chrono::seconds(120));

  CvelmApp app(folder.Path().c_str());
  EXPECT_EQ(0, app.InitInstance());
  EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
  for (const auto& [name, r] : results) {
    EXPECT_EQ(Change::kDone, r.first) << name;
    EXPECT_EQ(Change::kDone, r.second) << name;
    EXPECT_GT(r.magenta, 0.2) << name << ": the first medium is shown";
    EXPECT_GT(r.green, 0.2) << name << ": the replacing medium, " << r.picturesAfter << " pictures after the change, middle " << std::hex << r.middle << std::dec;
    EXPECT_LT(r.picturesAfter, 5) << name << ": judged too late";
  }

  EXPECT_EQ(Change::kRefused, refused);
  EXPECT_EQ((media / "Green.bmp").string(), entryAfterRefusal) << "a refused file changes nothing";
  EXPECT_GT(greenAfterRefusal, 0.2) << "the show goes on";
  const std::string refusedText = velmLoadString(IDS_MEDIA_REFUSED).str();
  std::vector<std::string> shown = OtherMessages(ui);
  ASSERT_EQ(2u, shown.size());
  EXPECT_EQ(refusedText, shown[0]);
  EXPECT_EQ(refusedText, shown[1]);
  EXPECT_EQ(Change::kRefused, playlistRefused);
  std::ifstream logFile(folder.Root() / "velmora.log", std::ios::binary);
  const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
  EXPECT_NE(std::string::npos, log.find("Can not regist Texture.")) << log;
  EXPECT_NE(std::string::npos, log.find((media / "Noise.png").string())) << "the path is logged";
  EXPECT_NE(std::string::npos, log.find("names other files to open")) << log;
  EXPECT_NE(std::string::npos, log.find((media / "List.avi").string())) << log;

  EXPECT_LT(litAfterDelete, 0.002) << deletedAfter << " pictures after the delete";
  EXPECT_EQ(0, app.ExitInstance());
}

}  // namespace
}  // namespace apptest
