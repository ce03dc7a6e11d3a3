// The media set in the running program: the default folders' scan and what it fills, every
// layer of the program's flow drawing with the sample media, media assigned to a layer's slots
// drawn, the model conversion, and the thumbnails.
#include <QImage>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "DIBImage.h"
#include "DShowMakeMovieByVFW32.h"
#include "MediaManager.h"
#include "QelMixerBase.h"
#include "QelParameter.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "Qel_PlugInCommValue.h"
#include "loop_script.h"
#include "media_fixture.h"
#include "mfc/carchive.h"
#include "mfc/cfile.h"
#include "program_windows.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void Touch(const fs::path& path, const std::string& text = "x") {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// ---- the default scan, without a device

TEST(MediaScanTest, FillsEachCategoryFromItsFolderByTheRules) {
  EnsureQtApplication();
  char pattern[] = "/tmp/velmora_scan_XXXXXX";
  const fs::path root = mkdtemp(pattern);
  Touch(root / "Texture" / "a.dds");
  Touch(root / "Texture" / "BUMP_b.dds");
  Touch(root / "Texture" / "CUBE_c.dds");
  Touch(root / "Texture" / "bump_d.bmp");  // a bump mark on a non-DDS file: neither texture nor bump map
  Touch(root / "Texture" / "e.jpg");
  for (int i = 0; i < 30; ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "p%02d.bmp", 29 - i);
    Touch(root / "Picture" / name);
  }
  Touch(root / "Picture" / "not_a_picture.txt");
  fs::create_directories(root / "Movie" / "folder.avi");  // folders are not files
  Touch(root / "Movie" / "m.avi");
  Touch(root / "3DModel" / "b.dxf");
  Touch(root / "3DModel" / "a.qmx");
  Touch(root / "SWF" / "f.swf");
  Touch(root / "TEXT" / "t.swf");

  MediaManager manager;
  EXPECT_EQ(1, manager.DefaultScan(root.c_str()));
  const MediaSet& set = *manager.GetMediaSet();
  const std::string r = root.string();
  const auto upper = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  EXPECT_EQ(r + "/Sample.mcf", set.GetPath().str());
  EXPECT_TRUE(set.IsChanged());
  EXPECT_EQ(r + "/Movie/m.avi", set.GetEntry(0, 0).str());
  EXPECT_TRUE(set.GetEntry(0, 1).IsEmpty());
  EXPECT_EQ(r + "/3DModel/a.qmx", set.GetEntry(1, 0).str());
  EXPECT_EQ(r + "/3DModel/b.dxf", set.GetEntry(1, 1).str());
  EXPECT_EQ(r + "/SWF/f.swf", set.GetEntry(2, 0).str());
  EXPECT_EQ(r + "/TEXT/t.swf", set.GetEntry(3, 0).str());
  EXPECT_EQ(upper(r + "/Texture/a.dds"), set.GetEntry(4, 0).str());
  EXPECT_EQ(upper(r + "/Texture/e.jpg"), set.GetEntry(4, 1).str());
  EXPECT_TRUE(set.GetEntry(4, 2).IsEmpty()) << set.GetEntry(4, 2).str();
  EXPECT_EQ(upper(r + "/Texture/CUBE_c.dds"), set.GetEntry(5, 0).str());
  EXPECT_EQ(upper(r + "/Texture/BUMP_b.dds"), set.GetEntry(6, 0).str());
  EXPECT_TRUE(set.GetEntry(6, 1).IsEmpty());
  // more than 25 files: the first 25 by path
  for (int slot = 0; slot < 25; ++slot) {
    char name[16];
    std::snprintf(name, sizeof name, "p%02d.bmp", slot);
    EXPECT_EQ(r + "/Picture/" + name, set.GetEntry(7, slot).str());
  }

  // a replaced entry: a path the category holds already (in any case) is refused
  using Change = MediaManager::EntryChange;
  EXPECT_EQ(Change::kDuplicate, manager.SetMediaEntry(7, 3, (upper(r) + "/PICTURE/P00.BMP").c_str()));
  EXPECT_EQ(r + "/Picture/p03.bmp", set.GetEntry(7, 3).str());
  EXPECT_EQ(Change::kDone, manager.SetMediaEntry(4, 5, (r + "/Picture/p00.bmp").c_str()))
      << "another category may hold it";
  EXPECT_EQ(Change::kDone, manager.SetMediaEntry(7, 3, ""));
  EXPECT_TRUE(set.GetEntry(7, 3).IsEmpty());
  fs::remove_all(root);
}

// A DXF model is converted into a Qmx file of its name beside it and stays: the scan lists that
// model once, by the Qmx file, and leaves every other file as it is.
TEST(MediaScanTest, ListsAConvertedModelOnceByItsQmxFile) {
  EnsureQtApplication();
  struct Case {
    std::vector<const char*> files;
    std::vector<const char*> listed;
  };
  const Case cases[] = {
      {{"X.dxf"}, {"X.dxf"}},
      {{"X.dxf", "X.qmx"}, {"X.qmx"}},
      {{"X.DXF", "x.qmx"}, {"x.qmx"}},  // names compared without case
      {{"X.dxf", "Y.qmx"}, {"X.dxf", "Y.qmx"}},
      {{"X.dxf", "X_2.qmx", "XX.qmx", "X.qmx.dxf"}, {"X.dxf", "X.qmx.dxf", "XX.qmx", "X_2.qmx"}},
      {{"X.dxf", "X.qmx", "X_2.qmx"}, {"X.qmx", "X_2.qmx"}},
  };
  for (const Case& c : cases) {
    char pattern[] = "/tmp/velmora_scan_XXXXXX";
    const fs::path root = mkdtemp(pattern);
    for (const char* name : c.files) Touch(root / "3DModel" / name);
    MediaManager manager;
    manager.DefaultScan(root.c_str());
    std::vector<std::string> models;
    for (int slot = 0; slot < 25; ++slot)
      if (const CString& entry = manager.GetMediaSet()->GetEntry(1, slot); !entry.IsEmpty())
        models.push_back(fs::path(entry.str()).filename().string());
    EXPECT_EQ(std::vector<std::string>(c.listed.begin(), c.listed.end()), models) << c.files[0] << " .. " << c.files.back();
    fs::remove_all(root);
  }
}

// ---- the whole program with the built sample media

class MediaProgramTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    CopyBuiltMedia(folder);
    ui.messageAnswer = IDNO;  // the media set is not saved at close
  }
};

// Frames of the output a layer that waits for the performer is watched for before the next is
// shown: it stays black by design, and its frames show it draws without fault.
constexpr int kWaitingLayerFrames = 10;

TEST_F(MediaProgramTest, EveryLayerOfTheFlowDrawsWithTheSampleMedia) {
  sound->playTone = true;  // a live input plays, as at a show
  struct Result {
    bool lit = false;
    double seconds = 0.0;
  };
  std::map<std::string, Result> results;
  std::vector<std::string> names;
  int index = -1;
  int before = 0;
  Clock::time_point shownAt;
  bool thumbnailsFilled = false;
  std::string modelEntry;
  CQelRenderEngine* engine = nullptr;

  // Layers that wait for the performer: the particle layer's first type follows the mouse, and
  // the texture light fires a shot only when a type is picked.
  const std::map<std::string, const char*> waitForInput = {{"Particle", "mouse"}, {"TextureLight", "a shot"}};

  std::vector<LoopScript::Step> steps;
  steps.push_back([&] {
    if (OutputPictures() < 3) return false;
    engine = TheScreenView()->GetEngine();
    CQelMixerBase* mixer = engine->QueryMixer("SoftBlur");
    for (int i = 0; i < mixer->GetRenderBaseNum(); ++i) names.push_back(mixer->GetRenderBase(i)->GetInstanceID());
    MediaManager* media = TheScreenView()->GetMediaManager();
    modelEntry = media->GetMediaSet()->GetEntry(1, 1).str();
    // the first cell of every filled category shows its medium, not the skin or black
    thumbnailsFilled = true;
    for (int category = 0; category < 8; ++category) {
      CDIBImage* thumbnail = media->GetThumbnail(category);
      DIBSurface* dc = thumbnail->SelectIntoDC();
      int colours = 0;
      DWORD last = 0xFFFFFFFF;
      for (int y = 20; y < 45; y += 3)
        for (int x = 0; x < 45; x += 3)
          if (const DWORD c = dc->GetColor(x, y); c != last) {
            ++colours;
            last = c;
          }
      thumbnail->DeselectFromDC();
      if (colours < 4) {
        ADD_FAILURE() << "thumbnail of category " << category << " is flat";
        thumbnailsFilled = false;
      }
    }
    return true;
  });
  steps.push_back([&] {
    const auto showNext = [&] {
      ++index;
      if (index >= static_cast<int>(names.size())) return true;
      ShowOnly(engine, names[static_cast<std::size_t>(index)].c_str());
      before = OutputPictures();
      shownAt = Clock::now();
      return false;
    };
    if (index < 0) return showNext();
    Result& result = results[names[static_cast<std::size_t>(index)]];
    const double seconds = std::chrono::duration<double>(Clock::now() - shownAt).count();
    if (OutputPictures() > before + 1 && NonBlackShare() > 0.002) {
      result.lit = true;
      result.seconds = seconds;
      return showNext();
    }
    if (waitForInput.count(names[static_cast<std::size_t>(index)]))
      return OutputPictures() > before + kWaitingLayerFrames && showNext();
    // A layer that never lights up is a fault; its media may take long to load on a busy machine.
    if (seconds > std::chrono::duration<double>(velmTestTime(kHangGuard)).count()) return showNext();
    return false;
  });
  LoopScript script(steps);

  CvelmApp app(folder.Path().c_str());
  EXPECT_EQ(0, app.InitInstance());
  EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
  EXPECT_GE(names.size(), 30u);
  for (const std::string& name : names)
    if (!waitForInput.count(name)) {
      EXPECT_TRUE(results[name].lit) << name << " stayed black for " << velmGuardText(kHangGuard) << " (hang guard)";
    }
  EXPECT_TRUE(thumbnailsFilled);
  EXPECT_TRUE(OtherMessages(ui).empty()) << OtherMessages(ui).front();
  // the DXF model was converted beside its source, which stays
  EXPECT_EQ(folder.Path() + "/3DModel/02_Star.qmx", modelEntry);
  EXPECT_TRUE(fs::exists(folder.Root() / "3DModel" / "02_Star.dxf"));
  EXPECT_EQ(0, app.ExitInstance());
  EXPECT_FALSE(fs::exists(folder.Root() / "sbn.dat")) << "the scratch file goes with the program";
}

void WriteMediaSet(const fs::path& path, const std::map<int, std::string>& entries) {
  MediaSet set;
  for (const auto& [index, file] : entries) set.SetEntry(index / 25, index % 25, file.c_str());
  CFile file;
  ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
  CArchive ar(&file, CArchive::store);
  set.Serialize(ar);
  ar.Close();
}

TEST_F(MediaProgramTest, LoadedMediaSetAssignedToSlotsIsDrawn) {
  const fs::path media = folder.Root() / "mine";
  fs::create_directories(media);
  WriteSolidBmp(media / "Magenta.bmp", 255, 0, 255);
  WriteSolidMovie(media / "Green.avi", 0, 230, 0);
  // a different model under the name the conversion would take: it must stay as it is
  fs::copy_file(folder.Root() / "3DModel" / "01_TorusKnot.qmx", media / "Star.qmx");
  fs::copy_file(folder.Root() / "3DModel" / "02_Star.dxf", media / "Star.dxf");
  const auto knotBytes = fs::file_size(media / "Star.qmx");
  // something else where an earlier version wrote its scratch file: thumbnails need none
  fs::create_directories(folder.Root() / "sbn.dat");
  const fs::path set = folder.Root() / "mine.mcf";
  WriteMediaSet(set, {{0 * 25 + 2, (media / "Green.avi").string()},
                      {1 * 25 + 4, (media / "Star.dxf").string()},
                      {4 * 25 + 3, (media / "Magenta.bmp").string()}});

  HRESULT loaded = E_FAIL;
  double magentaTexture = 0, greenMovie = 0, magentaModel = 0, litModel = 0;
  std::string modelEntry;
  CQelRenderEngine* engine = nullptr;
  int before = 0;
  unsigned drawn = 0;
  const auto magenta = [](const QColor& c) { return c.red() > 120 && c.blue() > 120 && c.green() < 90; };
  // lit and shaded, the model keeps the texture's hue
  const auto magentaHue = [](const QColor& c) { return c.red() > c.green() + 30 && c.blue() > c.green() + 30; };
  const auto green = [](const QColor& c) { return c.green() > 150 && c.red() < 90 && c.blue() < 90; };
  const auto show = [&](const char* layer) {
    ShowOnly(engine, layer);
    before = OutputPictures();
    drawn = DrawnFrames();
  };
  // n pictures since the layer was shown, the last of a frame drawn with it
  const auto shownFor = [&](int n) { return OutputPictures() >= before + n && OutputShowsFrameAfter(drawn); };
  LoopScript script(
      {
          [&] {
            if (OutputPictures() < 3) return false;
            loaded = TheScreenView()->LoadMediaSet(set.c_str());
            // the show goes on while the set's media load; the converted model's entry comes
            // with them
            TheScreenView()->GetMediaManager()->WaitForLoads();
            engine = TheScreenView()->GetEngine();
            modelEntry = TheScreenView()->GetMediaManager()->GetMediaSet()->GetEntry(1, 4).str();
            SetSlot(engine, "Texture", "COMMONTEXTURE", 3);
            SetSlot(engine, "Movie", "COMMONMOVIE", 2);
            SetSlot(engine, "3DModel", "COMMON3DMODEL", 4);
            SetSlot(engine, "3DModel", "COMMONTEXTURE", 3);
            show("Texture");
            return true;
          },
          [&] {
            if (!shownFor(4)) return false;
            magentaTexture = OutputShare(magenta);
            show("Movie");
            return true;
          },
          [&] {
            if (!shownFor(8)) return false;
            greenMovie = OutputShare(green);
            show("3DModel");
            return true;
          },
          [&] {
            if (!shownFor(4)) return false;
            magentaModel = OutputShare(magentaHue);
            litModel = NonBlackShare();
            return true;
          },
      });
  CvelmApp app(folder.Path().c_str());
  EXPECT_EQ(0, app.InitInstance());
  EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
  EXPECT_EQ(0, loaded);
  EXPECT_GT(magentaTexture, 0.2) << "the texture layer draws the texture of slot 3";
  EXPECT_GT(greenMovie, 0.2) << "the movie layer plays the movie of slot 2";
  EXPECT_GT(litModel, 0.02) << "the model layer draws the model of slot 4";
  EXPECT_GT(magentaModel, 0.5 * litModel) << "with the texture of slot 3";
  // the DXF file stays, and the model of the same name is not overwritten
  EXPECT_EQ((media / "Star_2.qmx").string(), modelEntry);
  EXPECT_TRUE(fs::exists(media / "Star.dxf"));
  EXPECT_EQ(knotBytes, fs::file_size(media / "Star.qmx"));
  EXPECT_TRUE(OtherMessages(ui).empty()) << OtherMessages(ui).front();
  EXPECT_EQ(0, app.ExitInstance());
}

// The program folder's model folder holds one DXF model and nothing else. The first start lists
// it and converts it; the DXF file stays, and every later start still lists the model once.
TEST_F(AppTest, ADXFModelOfTheProgramFolderTakesOneSlotAtEveryStart) {
  fs::create_directories(folder.Root() / "3DModel");
  fs::copy_file(fs::path(VELMORA_PROGRAM_DIR) / "3DModel" / "02_Star.dxf", folder.Root() / "3DModel" / "Star.dxf");
  ui.messageAnswer = IDNO;  // the media set is not saved at close: the next start scans again
  const auto start = [&] {
    std::vector<std::string> models;
    LoopScript script({[&] {
                         if (OutputPictures() < 3) return false;
                         const MediaSet& set = *TheScreenView()->GetMediaManager()->GetMediaSet();
                         for (int slot = 0; slot < 25; ++slot)
                           if (!set.GetEntry(1, slot).IsEmpty()) models.push_back(set.GetEntry(1, slot).str());
                         return true;
                       }});
    CvelmApp app(folder.Path().c_str());
    EXPECT_EQ(0, app.InitInstance());
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(0, app.ExitInstance());
    return models;
  };
  const std::vector<std::string> converted = {folder.Path() + "/3DModel/Star.qmx"};
  EXPECT_EQ(converted, start()) << "first start";
  EXPECT_TRUE(fs::exists(folder.Root() / "3DModel" / "Star.dxf"));
  ASSERT_TRUE(fs::exists(folder.Root() / "3DModel" / "Star.qmx"));
  EXPECT_EQ(converted, start()) << "second start";
  EXPECT_TRUE(OtherMessages(ui).empty()) << OtherMessages(ui).front();
}

}  // namespace
}  // namespace apptest
