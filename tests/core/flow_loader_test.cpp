// The flow loader against flow files written by flowtool and stub plug-in libraries.
#if defined(VELMORA_FLOWTOOL) && defined(VELMORA_FLOW_STUB_DIR)

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "flowtool_run.h"
#include "QelMixerBase.h"
#include "QelPlugInManager.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "QelWorkFlow.h"
#include "mfc/carchive.h"
#include "mfc/cfile.h"

namespace {

namespace fs = std::filesystem;

// First string of every flow file; the file at the end differs only in its last character and is
// refused as not a flow file.
constexpr const char* kSignature = "196F929F-754A-4204-BB89-8C32A24D743E";

// A flow file written item by item, for files the tool refuses to write.
class RawFlow {
 public:
  // Items keep their call order and Save writes them in that order, so a chain of calls spells the
  // file byte for byte, including layouts the tool will not write.
  RawFlow& Str(const char* text) {
    items.push_back({true, text, 0});
    return *this;
  }
  RawFlow& Int(int value) {
    items.push_back({false, "", value});
    return *this;
  }
  // One plug-in reference: library name, instance id, then the number the loaded object returns
  // from GetDisplayNo, as in the tree test below.
  RawFlow& Entry(const char* plugIn, const char* instance, int number) { return Str(plugIn).Str(instance).Int(number); }
  // ASSERT_TRUE in a void method returns at once when the file cannot be opened, so the test goes
  // on with the file left as it was.
  void Save(const fs::path& path) const {
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    CArchive ar(&file, CArchive::store);
    for (const auto& item : items) {
      if (item.isText)
        ar << CString(item.text);
      else
        ar << item.value;
    }
    // Close pushes what the archive still buffers into the file before CFile goes out of scope;
    // without it the file could come out short.
    ar.Close();
  }

 private:
  // isText picks which of text or value Save writes; the other member is ignored.
  struct Item {
    bool isText;
    std::string text;
    int value;
  };
  std::vector<Item> items;
};

// Each test runs in a program folder of its own whose DLLs are the stub plug-ins, so that its
// log is its own.
class FlowLoaderTest : public ::testing::Test {
 protected:
  // The folder name joins the process id and the test name, so parallel runs and separate tests
  // never share a log. Leftovers are removed, System gets the flow file, and DLLs links to the
  // stub libraries. Initialization must succeed before any load.
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("flow_loader_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder / "System");
    fs::create_directory_symlink(fs::path(VELMORA_FLOW_STUB_DIR) / "DLLs", folder / "DLLs");
    engine = std::make_unique<CQelRenderEngine>(folder.c_str(), "TRC");
    ASSERT_EQ(engine->Initilization(nullptr), S_OK);
  }
  void TearDown() override {
    // The engine goes first, so it has let go of the folder's libraries and log before the folder
    // is deleted.
    engine.reset();
    fs::remove_all(folder);
  }

  fs::path FlowPath() const { return folder / "System" / "flow.dll"; }

  // A nonzero tool exit only fails an expectation: the load still runs on whatever file is there,
  // and its result is returned for the caller to check.
  HRESULT LoadDescription(const std::string& description) {
    const FlowToolResult written = RunFlowTool(description, FlowPath());
    EXPECT_EQ(written.exitCode, 0) << written.errors;
    return engine->LoadFlowFile(nullptr, FlowPath().c_str());
  }

  // Reads the whole log as bytes; a missing log gives an empty string.
  std::string Log() const {
    std::ifstream in(folder / "velmora.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  CQelPlugInManager* PlugIns() const { return engine->GetPlugInManager(); }
  // -1 means the library is not loaded, which keeps it apart from a loaded library with zero
  // instances.
  int Instances(const char* plugIn) const {
    CQelPlugInBase* p = PlugIns()->QueryPlugIn(plugIn);
    return p ? p->GetInstanceCount() : -1;
  }

  fs::path folder;
  std::unique_ptr<CQelRenderEngine> engine;
};

// Two extra spaces nest a line under the mixer above it: Blur holds Inner (A, B) and its own
// layer, Second holds C. The global layer goes to the engine, and identify sets the GUID.
const char* const kTree =
    "identify \"SHOW-7\"\n"
    "mixer StubBlur_Mixer \"Blur\" 1\n"
    "  mixer StubBlur_Mixer \"Inner\" 2\n"
    "    layer StubLayer_Render \"A\" 3\n"
    "    layer StubOther_Render \"B\" 4\n"
    "  layer StubLayer_Render \"テクスチャ\" 5\n"
    "mixer StubBlur_Mixer \"Second\" 6\n"
    "  layer StubOther_Render \"C\" 7\n"
    "global StubLayer_Render \"Global\" 8\n";

TEST_F(FlowLoaderTest, LoadsTheTreeDepthFirstInFileOrder) {
  ASSERT_EQ(LoadDescription(kTree), S_OK) << Log();
  EXPECT_STREQ(engine->getIdentifyGUID(), "SHOW-7");

  CQelWorkFlow* flow = engine->GetRootWorkFlow();
  ASSERT_NE(flow, nullptr);
  ASSERT_EQ(flow->GetMixerNum(), 2);
  CQelMixerBase* blur = flow->GetMixer(0);
  EXPECT_STREQ(blur->GetInstanceID(), "Blur");
  EXPECT_EQ(blur->GetDisplayNo(), 1);
  EXPECT_EQ(blur->GetRenderEngine(), engine.get());
  ASSERT_EQ(blur->GetChildMixerNum(), 1);
  CQelMixerBase* inner = blur->GetChildMixer(0);
  EXPECT_STREQ(inner->GetInstanceID(), "Inner");
  ASSERT_EQ(inner->GetRenderBaseNum(), 2);
  EXPECT_STREQ(inner->GetRenderBase(1)->GetInstanceID(), "B");
  ASSERT_EQ(blur->GetRenderBaseNum(), 1);
  EXPECT_STREQ(blur->GetRenderBase(0)->GetInstanceID(), "テクスチャ");
  EXPECT_EQ(blur->GetRenderBase(0)->GetDisplayNo(), 5);
  EXPECT_STREQ(flow->GetMixer(1)->GetInstanceID(), "Second");

  // The flat list follows the registration order: a mixer's child mixers' layers, then its own.
  std::string order;
  // Inner's A and B come before Blur's own layer, then Second's C: a mixer's child mixers' layers
  // are listed before its own.
  for (int i = 0; i < flow->GetRenderBaseNum(); ++i) order += std::string(flow->GetRenderBase(i)->GetInstanceID()) + ",";
  EXPECT_EQ(order, "A,B,テクスチャ,C,");

  ASSERT_EQ(engine->GetRenderBaseNum(), 1);
  CQelRenderBase* global = engine->GetRenderBase(0);
  EXPECT_STREQ(global->GetInstanceID(), "Global");
  EXPECT_EQ(global->GetDisplayNo(), 8);
  EXPECT_EQ(global->GetRenderEngine(), engine.get());

  // One library per name, however many entries name it; every instance has its owner.
  EXPECT_EQ(PlugIns()->GetPlugInCount(), 3);
  // Worked count: StubLayer_Render serves A, テクスチャ and Global (3), StubOther_Render B and C (2),
  // StubBlur_Mixer Blur, Inner and Second (3).
  EXPECT_EQ(Instances("StubLayer_Render"), 3);
  EXPECT_EQ(Instances("StubOther_Render"), 2);
  EXPECT_EQ(Instances("StubBlur_Mixer"), 3);
  EXPECT_NE(inner->GetRenderBase(0), global);
  EXPECT_EQ(global->GetOwnerRenderPlugInBase(), PlugIns()->QueryPlugIn("StubLayer_Render"));
  EXPECT_EQ(blur->GetOwnerMixerPlugInBase(), PlugIns()->QueryPlugIn("StubBlur_Mixer"));
  EXPECT_NE(Log().find("Loading PlugIn DLL."), std::string::npos);
}

TEST_F(FlowLoaderTest, ASecondLoadReplacesTheFirstTree) {
  ASSERT_EQ(LoadDescription(kTree), S_OK);
  // This description has no identify line and no global, so the GUID reads empty. StubLayer_Render
  // is named nowhere, so its library is gone and two libraries remain.
  ASSERT_EQ(LoadDescription("mixer StubBlur_Mixer \"Only\" 1\n  layer StubOther_Render \"X\" 2\n"), S_OK);
  EXPECT_STREQ(engine->getIdentifyGUID(), "");
  EXPECT_EQ(engine->GetRenderBaseNum(), 0);
  ASSERT_EQ(engine->GetRootWorkFlow()->GetMixerNum(), 1);
  EXPECT_EQ(PlugIns()->GetPlugInCount(), 2);
  EXPECT_EQ(Instances("StubOther_Render"), 1);
  EXPECT_EQ(PlugIns()->QueryPlugIn("StubLayer_Render"), nullptr);
}

TEST_F(FlowLoaderTest, FortyNineLayersLoadAndFiftyAreRefused) {
  std::string description = "mixer StubBlur_Mixer \"M\" 0\n";
  for (int i = 0; i < 49; ++i) description += "  layer StubLayer_Render \"L" + std::to_string(i) + "\" 0\n";
  ASSERT_EQ(LoadDescription(description), S_OK) << Log();
  EXPECT_EQ(engine->GetRootWorkFlow()->GetMixer(0)->GetRenderBaseNum(), 49);

  RawFlow fifty;
  // As written here: signature, identify string, root mixer count, each mixer entry followed by
  // its child mixer count and its layer count. One mixer with fifty layers follows, then one
  // trailing int.
  fifty.Str(kSignature).Str("").Int(1).Entry("StubBlur_Mixer", "M", 0).Int(0).Int(50);
  for (int i = 0; i < 50; ++i) fifty.Entry("StubLayer_Render", "L", 0);
  fifty.Int(0);
  fifty.Save(FlowPath());
  EXPECT_EQ(engine->LoadFlowFile(nullptr, FlowPath().c_str()), E_FAIL);
  // The message names flow.dll, the name the file has in System.
  EXPECT_NE(Log().find("Illegal Parameter in flow.dll."), std::string::npos);
  // The mixer made before the refusal stays registered.
  EXPECT_EQ(engine->GetRootWorkFlow()->GetMixerNum(), 1);
  // The count is refused before any layer is made.
  EXPECT_EQ(PlugIns()->QueryPlugIn("StubLayer_Render"), nullptr);
}

TEST_F(FlowLoaderTest, NegativeCountsReadAsNone) {
  RawFlow raw;
  // The child mixer, layer, root layer and global counts are all negative, and the file carries no
  // entries for them. INT_MIN is spelled -2147483647 - 1 because 2147483648 does not fit in an
  // int.
  raw.Str(kSignature).Str("neg").Int(1).Entry("StubBlur_Mixer", "M", 0).Int(-3).Int(-50).Int(-1).Int(-2147483647 - 1);
  raw.Save(FlowPath());
  ASSERT_EQ(engine->LoadFlowFile(nullptr, FlowPath().c_str()), S_OK) << Log();
  ASSERT_EQ(engine->GetRootWorkFlow()->GetMixerNum(), 1);
  EXPECT_EQ(engine->GetRootWorkFlow()->GetMixer(0)->GetRenderBaseNum(), 0);
  EXPECT_EQ(engine->GetRenderBaseNum(), 0);
}

TEST_F(FlowLoaderTest, RefusedCountsAndNesting) {
  struct Case {
    const char* name;
    RawFlow file;
  };
  std::vector<Case> cases;
  // Root counts come as mixers, layers, globals: here zero mixers and a single root layer, which
  // is refused even at one.
  cases.push_back({"layers at the root", RawFlow().Str(kSignature).Str("").Int(0).Int(1).Entry("StubLayer_Render", "L", 0).Int(0)});
  cases.push_back({"fifty root mixers", RawFlow().Str(kSignature).Str("").Int(50)});
  // The largest int as a mixer count must be refused, not attempted.
  cases.push_back({"huge mixer count", RawFlow().Str(kSignature).Str("").Int(2147483647)});
  cases.push_back({"fifty globals", RawFlow().Str(kSignature).Str("").Int(0).Int(0).Int(50)});
  RawFlow deep;
  deep.Str(kSignature).Str("");
  // Each level writes a child count of 1 followed by the next mixer, giving seventeen nested
  // mixers, one more than the sixteen loaded below.
  for (int i = 0; i < 17; ++i) deep.Int(1).Entry("StubBlur_Mixer", "M", i);
  cases.push_back({"seventeen deep", deep});
  for (const auto& c : cases) {
    c.file.Save(FlowPath());
    EXPECT_EQ(engine->LoadFlowFile(nullptr, FlowPath().c_str()), E_FAIL) << c.name;
  }
  EXPECT_NE(Log().find("Illegal Parameter in flow.dll."), std::string::npos);

  // Sixteen deep is within bounds.
  std::string description;
  // Two spaces per level nest each mixer in the one above; the instance id m is given without
  // quotes.
  for (int i = 0; i < 16; ++i) description += std::string(static_cast<std::size_t>(i) * 2, ' ') + "mixer StubBlur_Mixer m 0\n";
  EXPECT_EQ(LoadDescription(description), S_OK) << Log();
}

TEST_F(FlowLoaderTest, MissingLibraries) {
  // Any failing HRESULT passes. The log must name the full path the loader tried, under DLLs with
  // the .so suffix.
  EXPECT_LT(LoadDescription("mixer StubBlur_Mixer \"M\" 0\n  layer NoSuch_Render \"L\" 0\n"), 0);
  const std::string log = Log();
  EXPECT_NE(log.find("not found PlugIn DLL."), std::string::npos);
  EXPECT_NE(log.find((folder / "DLLs" / "NoSuch_Render.so").string()), std::string::npos) << log;
}

// An engine-global layer's missing library fails without that message.
TEST_F(FlowLoaderTest, MissingGlobalLibrary) {
  EXPECT_LT(LoadDescription("global NoSuch_Render \"G\" 0\n"), 0);
  EXPECT_EQ(Log().find("not found PlugIn DLL."), std::string::npos);
}

TEST_F(FlowLoaderTest, PlugInsThatCannotServeTheirPosition) {
  struct Case {
    const char* name;
    const char* description;
  };
  const Case cases[] = {
      {"no instance (mixer)", "mixer StubNull_Mixer \"M\" 0\n"},
      {"no instance (layer)", "mixer StubBlur_Mixer \"M\" 0\n  layer StubNull_Render \"L\" 0\n"},
      {"no instance (global)", "global StubNull_Render \"G\" 0\n"},
      {"render library as a mixer", "mixer StubLayer_Render \"M\" 0\n"},
      {"mixer library as a layer", "mixer StubBlur_Mixer \"M\" 0\n  layer StubBlur_Mixer \"L\" 0\n"},
      {"no entry points", "mixer StubNoEntry \"M\" 0\n"},
  };
  // Each case fails: the library gives no instance, is the wrong kind for its place, or has no
  // entry points.
  for (const auto& c : cases) EXPECT_LT(LoadDescription(c.description), 0) << c.name;
}

TEST_F(FlowLoaderTest, ThePlugInManagerRejectsTheFinishedLoad) {
  // The library loads and the tree is built, and the plug-in manager then refuses it, logging
  // version 2.
  EXPECT_EQ(LoadDescription("global StubOld_Render \"G\" 0\n"), E_FAIL);
  EXPECT_NE(Log().find("PlugIn StubOld_Render has version 2"), std::string::npos) << Log();
}

TEST_F(FlowLoaderTest, APlugInNameWithAPathIsRefused) {
  // Parent steps, an absolute path, a backslash and a drive prefix. Each must give E_INVALIDARG
  // with no library loaded.
  const char* const names[] = {"../DLLs/StubLayer_Render", "..", "/tmp/StubLayer_Render", "DLLs\\StubLayer_Render",
                               "C:StubLayer_Render"};
  for (const char* name : names) {
    RawFlow().Str(kSignature).Str("").Int(0).Int(0).Int(1).Entry(name, "G", 0).Save(FlowPath());
    EXPECT_EQ(engine->LoadFlowFile(nullptr, FlowPath().c_str()), E_INVALIDARG) << name;
    EXPECT_EQ(PlugIns()->GetPlugInCount(), 0) << name;
  }
  EXPECT_NE(Log().find("illegal PlugIn name in flow.dll."), std::string::npos);
}

TEST_F(FlowLoaderTest, MissingWrongAndCutFiles) {
  EXPECT_EQ(engine->LoadFlowFile(nullptr, (folder / "System" / "none.dll").c_str()), E_FAIL);
  EXPECT_NE(Log().find("not found flow file."), std::string::npos);

  // kSignature with its last character changed.
  RawFlow().Str("196F929F-754A-4204-BB89-8C32A24D743F").Str("").Int(0).Int(0).Int(0).Save(FlowPath());
  EXPECT_EQ(engine->LoadFlowFile(nullptr, FlowPath().c_str()), E_FAIL);
  EXPECT_NE(Log().find("this file is not flow file."), std::string::npos);

  // Every cut of a valid file fails cleanly.
  ASSERT_EQ(LoadDescription(kTree), S_OK);
  std::ifstream in(FlowPath(), std::ios::binary);
  // The valid file the tree description just wrote, read whole.
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const fs::path cutPath = folder / "System" / "cut.dll";
  // Every prefix from empty to one byte short of the whole file must give E_FAIL, never S_OK or a
  // crash.
  for (std::size_t size = 0; size < whole.size(); ++size) {
    {
      std::ofstream out(cutPath, std::ios::binary | std::ios::trunc);
      out.write(whole.data(), static_cast<std::streamsize>(size));
    }
    EXPECT_EQ(engine->LoadFlowFile(nullptr, cutPath.c_str()), E_FAIL) << size;
  }
  EXPECT_NE(Log().find("flow file is broken."), std::string::npos);
  // A string length beyond the file is refused before anything is read into it.
  {
    std::ofstream out(cutPath, std::ios::binary | std::ios::trunc);
    out << '\xff' << '\xff' << '\xff' << '\xff' << '\xff' << '\xff' << '\xff';
  }
  // Refused with E_FAIL, like the cut files.
  EXPECT_EQ(engine->LoadFlowFile(nullptr, cutPath.c_str()), E_FAIL);
}

}  // namespace

#endif
