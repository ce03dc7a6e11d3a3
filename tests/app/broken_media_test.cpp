// Broken files among the sample media of the program folder: a cut and a garbage movie, broken
// pictures and textures, broken models and broken Flash movies. The program starts, logs each
// one by name, leaves its slot empty while the good files keep the slots the scan gave them, and
// the layers go on drawing.
#include <QImage>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "MediaManager.h"
#include "Qel3DModelManager.h"
#include "QelFlashManager.h"
#include "QelMixerBase.h"
#include "QelMovieManager.h"
#include "QelParameter.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "QelTextureManager.h"
#include "QelWorkFlow.h"
#include "Qel_PlugInCommValue.h"
#include "loop_script.h"
#include "media_fixture.h"
#include "program_windows.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Bytes that look like nothing, the same on every run.
std::string Noise(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 16);
  }
  return bytes;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The media value of every layer of the flow set to the slot of its category, for both pos.
void SetMediaSlots(CQelRenderEngine* engine, const std::map<int, int>& slotOfCategory) {
  velmEngineDoor::Hold hold(TheDoor(), "set the media slots");
  CQelWorkFlow* flow = engine->GetRootWorkFlow();
  for (int i = 0; i < flow->GetRenderBaseNum(); ++i) {
    for (auto [name, pointer] : *flow->GetRenderBase(i)->GetParameterMap()) {
      auto* group = static_cast<CQelParameter*>(pointer);
      for (int v = 0; group && v < group->GetValueNum(); ++v) {
        CQelValueBase* value = group->GetVariable(v);
        if (!value || value->GetVariableType() != 0) continue;
        const auto slot = slotOfCategory.find(value->GetVariableSubType() - 1);
        if (slot == slotOfCategory.end()) continue;
        for (int pos = 0; pos < 2; ++pos) static_cast<CQel_PlugInCommValue*>(value)->SetData(pos, slot->second);
      }
    }
  }
}

class BrokenMediaTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    CopyBuiltMedia(folder);
    ui.messageAnswer = IDNO;  // the media set is not saved at close
    const fs::path root = folder.Root();
    // Named to sort before the sample files, so each takes a slot ahead of them; the garbage
    // movie sorts after the good one. A movie cut in its second half still holds frames: it is
    // no broken file but plays what it holds.
    const std::string movie = ReadBytes(root / "Movie" / "01_SpinningLogo.avi");
    ASSERT_GT(movie.size(), 4096u);
    WriteBytes(root / "Movie" / "00_Cut.avi", movie.substr(0, 1024));
    WriteBytes(root / "Movie" / "02_Garbage.avi", "RIFF" + Noise(6000, 1));
    WriteBytes(root / "Movie" / "03_Half.avi", movie.substr(0, movie.size() / 2));
    WriteBytes(root / "Picture" / "00_Broken.bmp", "BM" + Noise(200, 2));
    WriteBytes(root / "Texture" / "00_Cut.jpg", std::string("\xFF\xD8\xFF\xE0", 4) + Noise(300, 3));
    WriteBytes(root / "3DModel" / "00_Broken.dxf", "0\nSECTION\n2\nENTITIES\n0\n3DFACE\n10\n" + Noise(100, 4));
    // not of the broken DXF's name, which would stand for that model converted
    WriteBytes(root / "3DModel" / "00_Noise.qmx", Noise(2000, 5));
    WriteBytes(root / "3DModel" / "00_Broken.x", "xof 0303txt 0032\nMesh {" + Noise(100, 6));
    WriteBytes(root / "SWF" / "00_Broken.swf", std::string("FWS\x06\x40\x00\x00\x00", 8) + Noise(56, 7));
    WriteBytes(root / "TEXT" / "00_Broken.swf", std::string("CWS\x06\x00\x10\x00\x00", 8) + Noise(400, 8));
  }
};

TEST_F(BrokenMediaTest, EachIsLoggedItsSlotStaysEmptyAndTheShowGoesOn) {
  struct Slots {
    std::string movies[4];
    bool models[4] = {};
    bool flash[2][2] = {}, text[2][2] = {};
    bool pictures[2] = {}, textures[2] = {};
  } found;
  std::vector<std::string> layers;
  std::map<std::string, double> lit;  // share of lit pixels of each media layer on its good slot
  int before = 0, brokenFrames = 0;
  unsigned drawn = 0;
  std::size_t index = 0;
  CQelRenderEngine* engine = nullptr;
  const std::vector<std::string> mediaLayers = {"Movie", "Flash", "3DModel", "PictureMove", "Texture"};
  const auto showOnly = [&](const char* layer) {
    ShowOnly(engine, layer);
    before = OutputPictures();
    drawn = DrawnFrames();
  };

  LoopScript script(
      {
          [&] {
            if (OutputPictures() < 3) return false;
            engine = TheScreenView()->GetEngine();
            CString path;
            for (int s = 0; s < 4; ++s) {
              engine->GetMovieManager()->QueryMovie(s, path);
              found.movies[s] = path.str();
            }
            for (int s = 0; s < 4; ++s) {
              CDX8w52PrimObj_Mesh* mesh = nullptr;
              engine->Get3DModelManager()->Query3DModel(s, mesh);
              found.models[s] = mesh != nullptr;
            }
            CQelFlashManager* flash = engine->GetFlashManager();
            for (int pos = 0; pos < 2; ++pos)
              for (int s = 0; s < 2; ++s) {
                Cw52SWFRender* player = nullptr;
                flash->QueryMovie(pos, s, player);
                found.flash[pos][s] = player != nullptr;
                found.text[pos][s] = flash->QueryTextSWF(pos, s) != nullptr;
              }
            CQelTextureManager* textures = engine->GetTextureManager();
            for (int s = 0; s < 2; ++s) {
              IDirect3DTexture8* texture = nullptr;
              unsigned long width = 0, height = 0;
              textures->RenderFromDIB(s, texture, width, height, false);
              found.pictures[s] = texture != nullptr;
              texture = nullptr;
              textures->QueryTexture(s, texture, 0);
              found.textures[s] = texture != nullptr;
            }
            // Every layer of the flow shown at once on the broken slots, the movies on the
            // half movie, played past its end.
            SetMediaSlots(engine, {{0, 3}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {7, 0}});
            CQelMixerBase* mixer = engine->QueryMixer("SoftBlur");
            UnderDoor([&] { mixer->Show(0, true); });
            for (int i = 0; i < mixer->GetRenderBaseNum(); ++i) {
              layers.push_back(mixer->GetRenderBase(i)->GetInstanceID());
              UnderDoor([&] { mixer->GetRenderBase(i)->Show(0, true); });
            }
            before = OutputPictures();
            return true;
          },
          [&] {
            if (OutputPictures() < before + 60) return false;
            brokenFrames = OutputPictures() - before;
            // The good files, in the slots after the broken ones.
            SetMediaSlots(engine, {{0, 1}, {1, 2}, {2, 1}, {3, 1}, {4, 1}, {7, 1}});
            showOnly(mediaLayers[0].c_str());
            return true;
          },
          [&] {
            // Some layers move their pictures in and out of sight (the moving pictures fly
            // about, at the pace of the frames' times): a layer is judged by the first picture
            // from the eighth on, of a frame drawn with it, that shows it, or by the 400th.
            if (OutputPictures() < before + 8 || !OutputShowsFrameAfter(drawn)) return false;
            lit[mediaLayers[index]] = NonBlackShare();
            if (lit[mediaLayers[index]] <= 0.002 && OutputPictures() < before + 400) return false;
            if (++index == mediaLayers.size()) return true;
            showOnly(mediaLayers[index].c_str());
            return false;
          },
      });

  CvelmApp app(folder.Path().c_str());
  ASSERT_EQ(0, app.InitInstance()) << "the program starts";
  EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
  EXPECT_TRUE(OtherMessages(ui).empty()) << OtherMessages(ui).front();
  EXPECT_EQ(0, app.ExitInstance());

  const std::string root = folder.Path();
  // A broken file keeps the slot number the scan gave it, empty; the good ones keep theirs.
  EXPECT_EQ("", found.movies[0]);
  EXPECT_EQ(root + "/Movie/01_SpinningLogo.avi", found.movies[1]);
  EXPECT_EQ("", found.movies[2]);
  EXPECT_EQ(root + "/Movie/03_Half.avi", found.movies[3]);
  EXPECT_FALSE(found.models[0]) << "00_Broken.dxf";
  EXPECT_FALSE(found.models[1]) << "00_Noise.qmx";
  EXPECT_TRUE(found.models[2]) << "01_TorusKnot.qmx";
  EXPECT_TRUE(found.models[3]) << "02_Star.dxf, converted";
  for (int pos = 0; pos < 2; ++pos) {
    EXPECT_FALSE(found.flash[pos][0]);
    EXPECT_TRUE(found.flash[pos][1]);
    EXPECT_FALSE(found.text[pos][0]);
    EXPECT_TRUE(found.text[pos][1]);
  }
  EXPECT_FALSE(found.pictures[0]);
  EXPECT_TRUE(found.pictures[1]);
  EXPECT_FALSE(found.textures[0]);
  EXPECT_TRUE(found.textures[1]);

  EXPECT_GE(layers.size(), 30u);
  EXPECT_GE(brokenFrames, 60) << "every layer shown on the broken slots, and the frames go on";
  for (const std::string& layer : mediaLayers) EXPECT_GT(lit[layer], 0.002) << layer << " on its good slot";

  // Each broken file is logged by name under its category's message (the scan stores the
  // texture folder's paths upper-cased).
  const std::string log = Upper(ReadBytes(folder.Root() / "velmora.log"));
  const struct {
    const char* message;
    std::string path;
  } expected[] = {
      {"Can not regist movie.", root + "/Movie/00_Cut.avi"},
      {"Can not regist movie.", root + "/Movie/02_Garbage.avi"},
      {"Can not regist Picture.", root + "/Picture/00_Broken.bmp"},
      {"Can not regist Texture.", root + "/Texture/00_Cut.jpg"},
      {"Can not regist 3DModel.", root + "/3DModel/00_Broken.dxf"},
      {"Can not regist 3DModel.", root + "/3DModel/00_Noise.qmx"},
      {"Can not regist SWF.", root + "/SWF/00_Broken.swf"},
      {"Can not regist SWF-TEXT.", root + "/TEXT/00_Broken.swf"},
  };
  for (const auto& entry : expected) {
    // the message, perhaps with the reason after it, then the path on the detail line
    const std::size_t at = log.find(Upper("\r\n-------[" + entry.path + "]"));
    const std::size_t lineStart = at == std::string::npos ? at : log.rfind('\n', at - 1);
    const std::string line = at == std::string::npos ? "" : log.substr(lineStart + 1, at - lineStart - 1);
    EXPECT_NE(std::string::npos, line.find(Upper(entry.message))) << entry.message << " " << entry.path;
  }
  // Good files are not reported.
  for (const char* good : {"01_SPINNINGLOGO.AVI", "01_TORUSKNOT.QMX", "01_NEONSHAPES.SWF", "01_NEONCITY.BMP"})
    EXPECT_EQ(std::string::npos, log.find(std::string(good) + "]")) << good;
}

}  // namespace
}  // namespace apptest
