/*
 * Tests CQelPlugInManager with stub plug-in libraries built under VELMORA_FLOW_STUB_DIR/DLLs. It
 * covers loading render and mixer kinds, case-blind lookup, making and freeing instances, device
 * and version checks, and the paths a load refuses. The stubs record "new", "free" and "unload"
 * events through the stub probe, which the fixture clears before each test. Tests read that probe
 * to check that the manager frees instances before closing libraries. IsMapped walks the process's
 * loaded objects to confirm that a library has really left memory.
 */
#include <gtest/gtest.h>
#include <link.h>

#include <algorithm>
#include <string>
#include <vector>

#include "QelMixerBase.h"
#include "QelPlugInManager.h"
#include "QelRenderBase.h"
#include "stub_probe.h"

namespace {

// Every loadable plug-in must sit directly in this folder; the refusal cases build their paths
// around it.
const std::string kDLLs = std::string(VELMORA_FLOW_STUB_DIR) + "/DLLs/";

// Plug-ins are built as .so here, so LibraryPath("X") gives <stub dir>/DLLs/X.so.
std::string LibraryPath(const std::string& name) { return kDLLs + name + ".so"; }

// Whether a library of that file name is mapped into the process right now.
bool IsMapped(const std::string& name) {
  // The suffix searched for is "/name.so"; the leading slash stops a longer name that merely ends
  // the same, such as OtherStubLayer_Render.so, from matching.
  struct Search {
    std::string tail;
    bool found = false;
  } search{"/" + name + ".so"};
  // The lambda is called once per loaded object with &search as its data; having no captures, it
  // converts to the plain function pointer the call needs.
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        // A null name is read as empty, which is shorter than the suffix and so never matches.
        const std::string path = info->dlpi_name ? info->dlpi_name : "";
        if (path.size() >= s->tail.size() && path.compare(path.size() - s->tail.size(), s->tail.size(), s->tail) == 0)
          s->found = true;
        // Returning 0 keeps the walk going over every object; a nonzero value would end it early.
        return 0;
      },
      &search);
  return search.found;
}

class PlugInManagerTest : public ::testing::Test {
 protected:
  // Clearing here drops events from the previous test's manager destructor, so each test sees only
  // its own.
  void SetUp() override { StubProbeClear(); }
  CQelPlugInManager manager;
};

TEST_F(PlugInManagerTest, LoadsEachKindAndMakesInstancesWithTheirOwner) {
  ASSERT_EQ(manager.LoadPlugIn(LibraryPath("StubLayer_Render").c_str()), S_OK) << manager.GetLastErrorText();
  ASSERT_EQ(manager.LoadPlugIn(LibraryPath("StubBlur_Mixer").c_str()), S_OK) << manager.GetLastErrorText();

  auto* render = manager.QueryPlugIn("StubLayer_Render");
  auto* mixer = manager.QueryPlugIn("stubblur_mixer");  // Windows names compare without case
  ASSERT_NE(render, nullptr);
  ASSERT_NE(mixer, nullptr);
  EXPECT_EQ(render->GetPlugInType(), CQelPlugInBase::PLUGIN_RENDER);
  EXPECT_EQ(mixer->GetPlugInType(), CQelPlugInBase::PLUGIN_MIXER);
  EXPECT_STREQ(render->GetPlugInName(), "StubLayer_Render");
  EXPECT_EQ(render->GetAutherComment(), CString("StubLayer_Render By the tests"));
  EXPECT_EQ(render->GetVersion(), 1);
  // The icon entry must be set, and the test expects it to return null when called with 0.
  EXPECT_NE(render->m_pIconBitmap, nullptr);
  EXPECT_EQ(render->m_pIconBitmap(0), nullptr);

  auto* renderPlugIn = static_cast<CQelRenderPlugInBase*>(render);
  CQelRenderBase* a = renderPlugIn->NewInstance();
  // Two calls give two distinct instances, each tied back to its plug-in, and the count tracks
  // both.
  CQelRenderBase* b = renderPlugIn->NewInstance();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->GetOwnerRenderPlugInBase(), renderPlugIn);
  EXPECT_EQ(renderPlugIn->GetInstanceCount(), 2);
  // Instance creation leaves the engine alone.
  EXPECT_EQ(a->GetRenderEngine(), nullptr);

  auto* mixerPlugIn = static_cast<CQelMixerPlugInBase*>(mixer);
  CQelMixerBase* m = mixerPlugIn->NewInstance();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetOwnerMixerPlugInBase(), mixerPlugIn);

  CString reason;
  EXPECT_EQ(manager.LoadPlugInFinised(reason), S_OK) << reason;
  // ConfirmDevice is called with no device and format X8R8G8B8, which these stubs accept.
  EXPECT_EQ(manager.ConfirmDevice(reason, nullptr, 0, D3DFMT_X8R8G8B8), S_OK);
}

TEST_F(PlugInManagerTest, LoadsALibraryOnceForEveryEntryThatNamesIt) {
  ASSERT_EQ(manager.LoadPlugIn(LibraryPath("StubLayer_Render").c_str()), S_OK);
  // Loading the same path twice still leaves one entry.
  ASSERT_EQ(manager.LoadPlugIn(LibraryPath("StubLayer_Render").c_str()), S_OK);
  // The stored form names the same library.
  const std::string stored = std::string(VELMORA_FLOW_STUB_DIR) + "\\DLLs\\STUBLAYER_RENDER.dll";
  // The backslashed, upper-case .dll form maps to the same library, so the count stays at one.
  ASSERT_EQ(manager.LoadPlugIn(stored.c_str()), S_OK) << manager.GetLastErrorText();
  EXPECT_EQ(manager.GetPlugInCount(), 1);
}

TEST_F(PlugInManagerTest, FreesEveryInstanceBeforeClosingAnyLibrary) {
  ASSERT_EQ(manager.LoadPlugIn(LibraryPath("StubLayer_Render").c_str()), S_OK);
  ASSERT_EQ(manager.LoadPlugIn(LibraryPath("StubBlur_Mixer").c_str()), S_OK);
  auto* render = static_cast<CQelRenderPlugInBase*>(manager.QueryPlugIn("StubLayer_Render"));
  auto* mixer = static_cast<CQelMixerPlugInBase*>(manager.QueryPlugIn("StubBlur_Mixer"));
  ASSERT_NE(render->NewInstance(), nullptr);
  ASSERT_NE(mixer->NewInstance(), nullptr);
  ASSERT_NE(render->NewInstance(), nullptr);
  // Checked before freeing, so the later false result shows an unload rather than a library never
  // loaded.
  EXPECT_TRUE(IsMapped("StubLayer_Render"));

  manager.FreeAllPlugIn();

  const auto events = StubProbeEvents();
  // Every free counted before the first "unload " event happened while all libraries were still
  // open.
  const auto firstUnload = std::find_if(events.begin(), events.end(),
                                        [](const std::string& e) { return e.rfind("unload ", 0) == 0; });
  ASSERT_NE(firstUnload, events.end()) << "no library was unloaded";
  // Two render instances and one mixer instance were made, so all three frees must come before any
  // unload.
  EXPECT_EQ(std::count(events.begin(), firstUnload, "free StubLayer_Render"), 2);
  EXPECT_EQ(std::count(events.begin(), firstUnload, "free StubBlur_Mixer"), 1);
  EXPECT_EQ(std::count(events.begin(), events.end(), "unload StubLayer_Render"), 1);
  EXPECT_EQ(std::count(events.begin(), events.end(), "unload StubBlur_Mixer"), 1);
  // The library must be gone from the process, not just dropped from the manager's table.
  EXPECT_FALSE(IsMapped("StubLayer_Render"));
  EXPECT_EQ(manager.GetPlugInCount(), 0);
  EXPECT_EQ(manager.QueryPlugIn("StubLayer_Render"), nullptr);
}

TEST_F(PlugInManagerTest, FreesOneInstanceOfItsOwnAndLeavesTheRest) {
  ASSERT_EQ(manager.LoadPlugIn(LibraryPath("StubLayer_Render").c_str()), S_OK);
  ASSERT_EQ(manager.LoadPlugIn(LibraryPath("StubOther_Render").c_str()), S_OK);
  auto* render = static_cast<CQelRenderPlugInBase*>(manager.QueryPlugIn("StubLayer_Render"));
  auto* other = static_cast<CQelRenderPlugInBase*>(manager.QueryPlugIn("StubOther_Render"));
  CQelRenderBase* kept = render->NewInstance();
  CQelRenderBase* spare = render->NewInstance();
  CQelRenderBase* foreign = other->NewInstance();
  ASSERT_TRUE(kept && spare && foreign);
  // Cleared so that only the frees below are counted, not the three creations above.
  StubProbeClear();

  // FreeInstance returns false without a free event for another plug-in's instance, for null, and
  // for an instance already freed.
  EXPECT_FALSE(render->FreeInstance(foreign));  // another library's layer
  EXPECT_FALSE(render->FreeInstance(nullptr));
  EXPECT_TRUE(render->FreeInstance(spare));
  EXPECT_FALSE(render->FreeInstance(spare));  // not twice
  // Only the one valid free reaches the library.
  EXPECT_EQ(StubProbeEvents(), (std::vector<std::string>{"free StubLayer_Render"}));
  EXPECT_EQ(render->GetInstanceCount(), 1);
  EXPECT_EQ(other->GetInstanceCount(), 1);

  StubProbeClear();
  manager.FreeAllPlugIn();  // the one left is freed once, with the library
  const auto events = StubProbeEvents();
  EXPECT_EQ(std::count(events.begin(), events.end(), "free StubLayer_Render"), 1);
}

TEST_F(PlugInManagerTest, DestructorFreesInstancesThenLibraries) {
  {
    // A local manager, so its destructor runs at the closing brace, before the probe is read.
    CQelPlugInManager local;
    ASSERT_EQ(local.LoadPlugIn(LibraryPath("StubOther_Render").c_str()), S_OK);
    ASSERT_NE(static_cast<CQelRenderPlugInBase*>(local.QueryPlugIn("StubOther_Render"))->NewInstance(), nullptr);
  }
  // The full sequence shows that the destructor frees the live instance before unloading its
  // library.
  EXPECT_EQ(StubProbeEvents(),
            (std::vector<std::string>{"new StubOther_Render", "free StubOther_Render", "unload StubOther_Render"}));
}

TEST_F(PlugInManagerTest, RefusesWhatIsNotAPlugInLibraryInDLLs) {
  struct Case {
    std::string path;
    HRESULT expected;
  };
  const std::string dir = VELMORA_FLOW_STUB_DIR;
  // A missing library and one without the entry point give distinct load errors; any path that is
  // not a named file directly in DLLs gives E_INVALIDARG.
  const Case cases[] = {
      {LibraryPath("NoSuchPlugIn"), MakeHResult(0x8007007Eu)},
      {LibraryPath("StubNoEntry"), MakeHResult(0x8007007Fu)},
      {dir + "/StubLayer_Render.so", E_INVALIDARG},                    // not in DLLs
      {dir + "/DLLs/../DLLs/StubLayer_Render.so", E_INVALIDARG},       // steps out and back
      {dir + "/DLLs/sub/../StubLayer_Render.so", E_INVALIDARG},        // not directly in DLLs
      {dir + "/DLLs/.so", E_INVALIDARG},                               // no name
      {"", E_INVALIDARG},
  };
  // Each refusal must also leave a reason in GetLastErrorText.
  for (const auto& c : cases) {
    EXPECT_EQ(manager.LoadPlugIn(c.path.c_str()), c.expected) << c.path;
    EXPECT_FALSE(manager.GetLastErrorText().IsEmpty()) << c.path;
  }
  // A null path is refused like an empty one.
  EXPECT_EQ(manager.LoadPlugIn(nullptr), E_INVALIDARG);
  EXPECT_EQ(manager.GetPlugInCount(), 0);
  // StubNoEntry exists but is refused, and it must not stay mapped afterwards.
  EXPECT_FALSE(IsMapped("StubNoEntry"));
}

TEST(PlugInNameTest, APlugInNameIsAPlainFileName) {
  const std::pair<const char*, bool> cases[] = {
      {"Vym_Texture_Render", true},
      {"SoftBlur_Mixer", true},
      {"テクスチャ", true},
      {"", false},
      {"../Evil", false},
      {"..", false},
      {"a/b", false},
      {"a\\b", false},
      {"/tmp/x", false},
      {"C:x", false},
      {"tab\tname", false},
  };
  // The reason string is filled exactly when the name is refused.
  for (const auto& [name, valid] : cases) {
    CString why;
    EXPECT_EQ(CQelPlugInManager::IsValidPlugInName(name, &why), valid) << name;
    EXPECT_EQ(why.IsEmpty(), valid) << name;
  }
  // A null name is refused, and the reason argument can be left out.
  EXPECT_FALSE(CQelPlugInManager::IsValidPlugInName(nullptr));
  // 128 characters is the longest name accepted; 129 is refused.
  EXPECT_TRUE(CQelPlugInManager::IsValidPlugInName(std::string(128, 'a').c_str()));
  EXPECT_FALSE(CQelPlugInManager::IsValidPlugInName(std::string(129, 'a').c_str()));
}

TEST_F(PlugInManagerTest, RejectedDeviceAndWrongVersionAreNegativeWithAReason) {
  ASSERT_EQ(manager.LoadPlugIn(LibraryPath("StubLayer_Render").c_str()), S_OK);
  ASSERT_EQ(manager.LoadPlugIn(LibraryPath("StubReject_Render").c_str()), S_OK);
  CString reason;
  // One rejecting plug-in makes ConfirmDevice negative even with an accepting one loaded, and the
  // reason names the rejecting one.
  EXPECT_LT(manager.ConfirmDevice(reason, nullptr, 0, D3DFMT_X8R8G8B8), 0);
  EXPECT_NE(reason.Find("StubReject_Render"), -1) << reason;

  // The finish check passes before StubOld_Render is loaded, so the failure after it comes from
  // that library alone.
  EXPECT_EQ(manager.LoadPlugInFinised(reason), S_OK);
  ASSERT_EQ(manager.LoadPlugIn(LibraryPath("StubOld_Render").c_str()), S_OK);
  EXPECT_LT(manager.LoadPlugInFinised(reason), 0);
  EXPECT_NE(reason.Find("StubOld_Render"), -1) << reason;
}

TEST_F(PlugInManagerTest, ALibraryThatGivesNoInstanceGivesNull) {
  ASSERT_EQ(manager.LoadPlugIn(LibraryPath("StubNull_Render").c_str()), S_OK);
  ASSERT_EQ(manager.LoadPlugIn(LibraryPath("StubNull_Mixer").c_str()), S_OK);
  auto* render = static_cast<CQelRenderPlugInBase*>(manager.QueryPlugIn("StubNull_Render"));
  auto* mixer = static_cast<CQelMixerPlugInBase*>(manager.QueryPlugIn("StubNull_Mixer"));
  // A library that makes no instance gives null, and nothing is counted.
  EXPECT_EQ(render->NewInstance(), nullptr);
  EXPECT_EQ(mixer->NewInstance(), nullptr);
  EXPECT_EQ(render->GetInstanceCount(), 0);
  EXPECT_EQ(mixer->GetInstanceCount(), 0);
}

}  // namespace
