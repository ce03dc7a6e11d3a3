// What the tests of the layer panes share: an engine whose layer tree is made from real plug-ins
// by a flow description of the test, without a device, beside the application object of a
// program folder of its own.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "DIBImage.h"
#include "LayerSelectView.h"
#include "QelMixerBase.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "app_fixture.h"
#include "mfc/carchive.h"
#include "mfc/cmemfile.h"
#include "velmShow.h"
#include "velmSkin.h"

namespace apptest {

using Bytes = std::vector<unsigned char>;

// Three levels: the global layer and three top mixers; the first mixer holds an inner mixer and
// a layer; the inner mixer holds eight layers, more than one row.
inline const char* const kLayerTree =
    "identify \"PANES\"\n"
    "mixer SoftBlur_Mixer \"Blur\" 1\n"
    "  mixer SoftBlur_Mixer \"Inner\" 2\n"
    "    layer Vym_GGear_Render \"Gear\" 3\n"
    "    layer Vym_NonTexture3DModel_Render \"Model\" 4\n"
    "    layer Vym_GGear_Render \"Gear2\" 5\n"
    "    layer Vym_GWheel_Render \"Wheel3\" 6\n"
    "    layer Vym_GWheel_Render \"Wheel4\" 7\n"
    "    layer Vym_GWheel_Render \"Wheel5\" 8\n"
    "    layer Vym_GWheel_Render \"Wheel6\" 9\n"
    "    layer Vym_GWheel_Render \"Wheel7\" 10\n"
    "  layer Vym_GWheel_Render \"Wheel\" 11\n"
    "mixer SoftBlur_Mixer \"Second\" 12\n"
    "mixer SoftBlur_Mixer \"Third\" 13\n"
    "global Vym_Background_Render \"Sky\" 14\n";

// The flow file of the program folder at root, made from a description of its layer tree.
inline ::testing::AssertionResult MakeFlowFile(const std::filesystem::path& root, const std::string& description) {
  const std::string text = (root / "tree.txt").string();
  std::ofstream(text) << description;
  const std::string command =
      std::string("'") + VELMORA_FLOWTOOL + "' '" + text + "' '" + (root / "System" / "flow.dll").string() + "'";
  if (std::system(command.c_str()) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << command;
}

// Where to click the layer's icon in the layer selector (the null point when it is not there).
inline QPoint CentreOf(CLayerSelectView* view, CQelALTShortCutBaseManager* layer) {
  for (const velmLayerSelection::Cell& cell : view->GetSelection().Layout())
    if (cell.layer == layer) return QPoint(cell.left + 16, cell.top + 16);
  return {};
}

class LayerPaneTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    app = std::make_unique<CvelmApp>(folder.Path().c_str());
    // The program's own skin: the shaped buttons take their clickable regions from it.
    ASSERT_TRUE(skin.LoadFromFile((folder.Root() / "Skin" / "Skin.bmp").c_str()));
    velmSkin::SetImage(&skin);
    LoadTree(kLayerTree);
  }
  void TearDown() override {
    velmSkin::SetImage(nullptr);
    // The application's show outlives the engine here: it lets go of its layers' values first.
    if (app) {
      app->GetShow()->ClearPublicSlots();
      app->GetShow()->SetEngine(nullptr);
    }
    engine.reset();
    app.reset();
    AppTest::TearDown();
  }

  void LoadTree(const std::string& description) {
    ASSERT_TRUE(MakeFlowFile(folder.Root(), description));
    const std::string flow = (folder.Root() / "System" / "flow.dll").string();
    engine.reset();
    engine = std::make_unique<CQelRenderEngine>(folder.Path().c_str(), "TRC");
    ASSERT_EQ(engine->Initilization(nullptr), S_OK);
    ASSERT_EQ(engine->LoadFlowFile(nullptr, flow.c_str()), S_OK);
  }

  CQelRenderBase* Render(const char* name) const { return engine->QueryRender(name); }
  CQelMixerBase* Mixer(const char* name) const { return engine->QueryMixer(name); }
  void SetPlayMode(bool on) { app->SetPlayMode(on); }
  velmShow* Show() const { return app->GetShow(); }

  template <typename F>
  static Bytes Store(F serialize) {
    CMemFile file;
    {
      CArchive ar(&file, CArchive::store);
      serialize(ar);
      ar.Close();
    }
    const auto* data = static_cast<const unsigned char*>(file.GetData());
    return Bytes(data, data + file.GetLength());
  }
  // Loads the bytes and says how many were left unread.
  template <typename F>
  static ULONGLONG Load(const Bytes& bytes, F serialize) {
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    serialize(ar);
    return ar.GetBytesLeft();
  }

  std::unique_ptr<CvelmApp> app;
  CDIBImage skin;
  std::unique_ptr<CQelRenderEngine> engine;
};

}  // namespace apptest
