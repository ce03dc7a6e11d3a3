// Layer bases and the layer tree without a device: stored records byte for byte, refused
// records, visibility handlers, the flat layer list, searches, hiding and the device-step order.
#include "QelLogger.h"
#include "QelShaderManager.h"
#include "Qel_PlugInCommValue.h"
#include "engine_fixture.h"

namespace enginetest {
namespace {

// A visible value is stored as 0xFF then 0x01 instead, as the second check of the next test shows.
const Bytes kShowHidden = {0xFF, 0x00};  // public index none, "Hide"

class LayerTree : public testing::Test {
 protected:
  void SetUp() override {
    // Calls() outlives each test, so handler calls logged by an earlier test are cleared before
    // this engine is built.
    Calls().clear();
    engine = std::make_unique<CQelRenderEngine>(folder.path.c_str(), "TRC");
    engine->Initilization(nullptr);
    flow = engine->NewWorkFlow();
  }
  void TearDown() override {
    // The engine goes first, before the layers and mixers registered with it are deleted.
    engine.reset();
    for (auto* layer : layers) delete layer;
    for (auto* mixer : mixers) delete mixer;
  }
  // With a null parent the mixer is registered at the top of the flow; the test keeps ownership
  // through mixers.
  TestMixer* Mixer(const char* name, CQelMixerBase* parent = nullptr) {
    mixers.push_back(new TestMixer(name));
    return static_cast<TestMixer*>(flow->RegisterMixer(parent, mixers.back(), name));
  }
  ColorLayer* Layer(const char* name, CQelMixerBase* mixer) {
    layers.push_back(new ColorLayer(name));
    return static_cast<ColorLayer*>(flow->RegisterRenderBase(mixer, layers.back()));
  }

  TempFolder folder;
  std::unique_ptr<CQelRenderEngine> engine;
  CQelWorkFlow* flow = nullptr;
  std::vector<ColorLayer*> layers;
  std::vector<TestMixer*> mixers;
};

// A record is an I32 version of 1, then each group as an I32 count followed by its values.
// Position 0 is hidden and position 1 is visible, so only the last byte differs.
TEST_F(LayerTree, RenderRecordIsVersionThenGroupsInBucketOrder) {
  TestMixer* mixer = Mixer("M");
  ColorLayer* layer = Layer("L", mixer);
  layer->Show(1, true);
  // "PLUGINCOMMON" (bucket 7, no values) before "Common" (bucket 9, SHOW)
  EXPECT_EQ(Store(*layer, 0), Cat({I32(1), I32(0), I32(1), kShowHidden}));
  EXPECT_EQ(Store(*layer, 1), Cat({I32(1), I32(0), I32(1), {0xFF, 0x01}}));
}

TEST_F(LayerTree, MixerRecordPutsLuminanceBeforeCommonThenChildren) {
  TestMixer* top = Mixer("Top");
  TestMixer* child = Mixer("Child", top);
  child->m_pRed->SetValue(0, 0.25f);
  // Four 0xFF-prefixed floats, all 1 by default; in the child's group the second float is the 0.25
  // given to m_pRed at position 0.
  const Bytes luminance = Cat({I32(4), {0xFF}, F32(1), {0xFF}, F32(1), {0xFF}, F32(1), {0xFF}, F32(1)});
  const Bytes childLuminance = Cat({I32(4), {0xFF}, F32(1), {0xFF}, F32(0.25f), {0xFF}, F32(1), {0xFF}, F32(1)});
  // The child's whole record, with its own version, follows the top mixer's groups.
  EXPECT_EQ(Store(*top, 0), Cat({I32(1), luminance, I32(1), kShowHidden,  // the top mixer
                                 I32(1), childLuminance, I32(1), kShowHidden}));
}

TEST_F(LayerTree, RefusedRecordsFail) {
  TestMixer* mixer = Mixer("M");
  ColorLayer* layer = Layer("L", mixer);
  struct Case {
    const char* what;
    Bytes record;
  };
  // Each case breaks one rule: a version other than 1, more values than the group holds, or a
  // value in the group that has none.
  const Case cases[] = {
      {"version 2", Cat({I32(2), I32(0), I32(1), kShowHidden})},
      {"version 0", Cat({I32(0), I32(0), I32(1), kShowHidden})},
      {"a value more than the group has", Cat({I32(1), I32(0), I32(2), kShowHidden, kShowHidden})},
      {"a value in the empty group", Cat({I32(1), I32(1), kShowHidden, I32(1), kShowHidden})},
  };
  for (const Case& c : cases) EXPECT_FALSE(Load(*layer, 0, c.record)) << c.what;
  // At least one refusal was logged with this text.
  EXPECT_NE(folder.Log().find("not found property."), std::string::npos);

  // a good record still loads, and a mixer record of version 2 fails like a layer's
  EXPECT_TRUE(Load(*layer, 0, Cat({I32(1), I32(0), I32(1), {0xFF, 0x01}})));
  EXPECT_TRUE(layer->IsVisible(0));
  Bytes record = Store(*mixer, 0);
  // Overwrites the first byte of the version, turning this mixer record into version 2.
  record[0] = 2;
  EXPECT_FALSE(Load(*mixer, 0, record));
}

TEST_F(LayerTree, MediaSlotsOutsideTheTablesAreNotTaken) {
  TestMixer* mixer = Mixer("M");
  ColorLayer* layer = Layer("L", mixer);
  auto* texture = static_cast<CQel_PlugInCommValue*>(
      layer->RegisterParameter("COMMONTEXTURE")->NewVariable("Texture", 0, 5));
  texture->SetData(0, 3);
  // Each pass stores the slot set by the pass before, so the copied values are 3, 0, 24 and -1; -1
  // is taken like an in-range slot.
  for (int slot : {0, 24, -1, 7}) {
    Bytes record = Store(*layer, 0);
    ASSERT_TRUE(Load(*layer, 1, record));
    EXPECT_EQ(texture->GetData(1), texture->GetData(0));
    texture->SetData(0, slot);
  }
  // a record whose slot lies outside 0 to 24 still loads, without the slot
  texture->SetData(0, 3);
  // Position 1 is preset to 5, so a slot that is not taken shows up as an unchanged 5.
  texture->SetData(1, 5);
  for (int slot : {25, 1000, -2, -2147483647}) {
    texture->SetData(0, slot);
    const Bytes record = Store(*layer, 0);
    EXPECT_TRUE(Load(*layer, 1, record)) << slot;
    EXPECT_EQ(texture->GetData(1), 5) << slot;
  }
}

TEST_F(LayerTree, ShowCallsHandlersAtOnceOnlyOnAChange) {
  ColorLayer* layer = Layer("L", Mixer("M"));
  EXPECT_FALSE(layer->IsVisible(0));
  EXPECT_FALSE(layer->IsVisible(1));
  layer->Show(0, true);
  layer->Show(0, true);   // same visibility: no call, still marked changed
  layer->Show(1, false);  // hidden already
  EXPECT_EQ(Calls(), (std::vector<std::string>{"L OnShow 0"}));
  // Position 1 is still marked changed even though no handler ran for it.
  EXPECT_TRUE(layer->m_pShow->IsChange(0));
  EXPECT_TRUE(layer->m_pShow->IsChange(1));

  // the frame steps call the handler once more for the value still marked changed
  Calls().clear();
  layer->PreRenderHide(0);  // visible: not for the hide step
  layer->PreRenderShow(0);
  layer->PreRenderHide(1);
  layer->PreRenderShow(1);
  // The show step fires OnShow for the visible, changed position 0 and the hide step fires OnHide
  // for the hidden, changed position 1; both then clear the flag.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"L OnShow 0", "L OnHide 1"}));
  EXPECT_FALSE(layer->m_pShow->IsChange(0));
  EXPECT_FALSE(layer->m_pShow->IsChange(1));
  layer->Show(0, false);
  // A real change fires its handler at once.
  EXPECT_EQ(Calls().back(), "L OnHide 0");
}

TEST_F(LayerTree, ALayerUnderTwoMixersIsListedOnceAndSearchesAreExact) {
  TestMixer* a = Mixer("A");
  TestMixer* b = Mixer("B");
  TestMixer* inner = Mixer("Inner", b);
  ColorLayer* shared = Layer("Shared", a);
  flow->RegisterRenderBase(b, shared);
  Layer("Other", inner);
  // Shared sits under both A and B but appears once in the flow's flat list, next to Other.
  EXPECT_EQ(flow->GetRenderBaseNum(), 2);
  EXPECT_EQ(a->GetRenderBaseNum(), 1);
  EXPECT_EQ(b->GetRenderBaseNum(), 1);
  // A and B only; Inner is counted as B's child.
  EXPECT_EQ(flow->GetMixerNum(), 2);
  EXPECT_EQ(b->GetChildMixerNum(), 1);

  EXPECT_EQ(flow->QueryRender("Shared"), shared);
  EXPECT_EQ(flow->QueryRender("shared"), nullptr);
  EXPECT_EQ(flow->QueryMixer("Inner"), inner);
  EXPECT_EQ(flow->QueryMixer("inner"), nullptr);
  // The engine also finds mixers that belong to its flow.
  EXPECT_EQ(engine->QueryMixer("B"), b);

  // engine-global layers are found first, by the engine only
  auto* global = new ColorLayer("Shared");
  layers.push_back(global);
  engine->RegisterRenderBase(global);
  EXPECT_EQ(engine->QueryRender("Shared"), global);
  // The flow searches only its own list, so it still returns the flow's Shared.
  EXPECT_EQ(flow->QueryRender("Shared"), shared);
  // Other is second in the flat list, which is why it is GetRenderBase(1).
  EXPECT_EQ(engine->QueryRender("Other"), flow->GetRenderBase(1));
}

TEST_F(LayerTree, AllHideHidesOnePosAndMixersLeaveTheirLayersAlone) {
  TestMixer* top = Mixer("Top");
  TestMixer* child = Mixer("Child", top);
  ColorLayer* l1 = Layer("L1", top);
  ColorLayer* l2 = Layer("L2", child);
  for (int pos = 0; pos < 2; ++pos) {
    top->Show(pos, true);
    child->Show(pos, true);
    l1->Show(pos, true);
    l2->Show(pos, true);
  }
  // A mixer's AllHide hides it and its child mixer at position 0 only; their layers keep their
  // visibility.
  top->AllHide(0);
  EXPECT_FALSE(top->IsVisible(0));
  EXPECT_FALSE(child->IsVisible(0));
  EXPECT_TRUE(l1->IsVisible(0));
  EXPECT_TRUE(l2->IsVisible(0));

  Calls().clear();
  flow->AllHide(1);
  // The flow's AllHide hides every mixer and layer at position 1; OnHide appears for the layers in
  // flat-list order.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"L1 OnHide 1", "L2 OnHide 1"}));
  for (bool visible : {top->IsVisible(1), child->IsVisible(1), l1->IsVisible(1), l2->IsVisible(1)})
    EXPECT_FALSE(visible);
  EXPECT_TRUE(l1->IsVisible(0));
  EXPECT_TRUE(l2->IsVisible(0));
}

TEST_F(LayerTree, ActionStatusCountsOnlyWhatIsVisibleOnTheOutput) {
  TestMixer* top = Mixer("Top");
  ColorLayer* sound = Layer("Sound", top);
  ColorLayer* other = Layer("Other", top);
  sound->action = 2;
  other->action = 1;
  sound->Show(0, true);
  other->Show(1, true);
  // Only position 0 counts: Sound (2) is visible there, while Other is visible only at position 1.
  EXPECT_EQ(flow->GetActionStatus(), 2);  // the flat list does not ask the mixer
  EXPECT_EQ(top->GetActionStatus(), 0);   // hidden mixer
  top->Show(0, true);
  EXPECT_EQ(top->GetActionStatus(), 2);
  other->Show(0, true);
  // With Other now visible at position 0 as well, 2 + 1 gives 3.
  EXPECT_EQ(engine->GetActionStatus(), 3);
}

TEST_F(LayerTree, DeviceStepsGoLayersFirstAndStopAtTheFirstFailure) {
  TestMixer* m1 = Mixer("M1");
  TestMixer* m2 = Mixer("M2", m1);
  Layer("L1", m2);
  ColorLayer* l2 = Layer("L2", m1);
  ASSERT_EQ(flow->InitDeviceObjects(nullptr), 0);
  // Layers run first in flat-list order, then mixers from the top down.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"L1 Init", "L2 Init", "M1 Init", "M2 Init"}));

  // without pools the mixer cannot take its texture
  Calls().clear();
  EXPECT_EQ(flow->RestoreDeviceObjects(nullptr), E_FAIL);
  // M1 fails and stops the step before M2, and the step returns E_FAIL.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"L1 Restore", "L2 Restore", "M1 Restore"}));
  std::string log = folder.Log();
  EXPECT_NE(log.find("Not enough Render-Target-Texture"), std::string::npos);
  EXPECT_NE(log.find("not ready : M1"), std::string::npos);

  Calls().clear();
  l2->restoreResult = E_OUTOFMEMORY;
  // L2's code is returned as it is, and no mixer is reached.
  EXPECT_EQ(flow->RestoreDeviceObjects(nullptr), E_OUTOFMEMORY);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"L1 Restore", "L2 Restore"}));
  EXPECT_NE(folder.Log().find("not ready : L2"), std::string::npos);

  // invalidation marks every value changed so layers re-read them
  l2->m_pShow->ClearChangeFlag(0);
  Calls().clear();
  ASSERT_EQ(flow->InvalidateDeviceObjects(nullptr), 0);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"L1 Invalidate", "L2 Invalidate"}));
  EXPECT_TRUE(l2->m_pShow->IsChange(0));
  // A mixer's value is marked changed as well, here at position 1.
  EXPECT_TRUE(m1->m_pBrightness->IsChange(1));
}

TEST_F(LayerTree, LayerListsFollowTheSelectionPath) {
  auto* global = new ColorLayer("G");
  layers.push_back(global);
  engine->RegisterRenderBase(global);
  TestMixer* top = Mixer("Top");
  TestMixer* child = Mixer("Child", top);
  ColorLayer* l1 = Layer("L1", top);
  ColorLayer* l2 = Layer("L2", child);
  CPtrList lists[4];
  CQelALTShortCutBaseManager* path[4] = {nullptr, nullptr, nullptr, nullptr};
  // lists[0] holds the engine's own layers and then the top mixers; each non-null path[i] picks
  // the item whose contents fill lists[i + 1].
  engine->MakePluginsLayerList(path, lists);
  EXPECT_EQ(lists[0].GetCount(), 2);
  EXPECT_EQ(lists[0].GetHead(), global);
  EXPECT_EQ(lists[0].GetTail(), top);

  path[0] = top;
  engine->MakePluginsLayerList(path, lists);
  ASSERT_EQ(lists[1].GetCount(), 2);
  EXPECT_EQ(lists[1].GetHead(), l1);  // layers, then child mixers
  EXPECT_EQ(lists[1].GetTail(), child);

  path[1] = child;
  engine->MakePluginsLayerList(path, lists);
  ASSERT_EQ(lists[2].GetCount(), 1);
  EXPECT_EQ(lists[2].GetHead(), l2);

  // a layer in the path ends the walk: nothing further is touched
  path[1] = l1;
  // Emptied first, so that a count of 0 proves the call added nothing.
  lists[2].RemoveAll();
  engine->MakePluginsLayerList(path, lists);
  EXPECT_EQ(lists[2].GetCount(), 0);
}

TEST(ShaderRegistry, NamesAreTakenOnceAndMissingNamesGiveZero) {
  CQelShaderManager shaders;
  EXPECT_EQ(shaders.RegisterVertexShaderHandle("6A0ED57E", 7), S_OK);
  // Vertex and pixel handles share one name space, so the same name is refused.
  EXPECT_EQ(shaders.RegisterPixelShaderHandle("6A0ED57E", 9), E_FAIL);
  EXPECT_EQ(shaders.RegisterPixelShaderHandle("6a0ed57e", 9), S_OK);  // byte comparison
  DWORD handle = 123;
  EXPECT_EQ(shaders.QueryShaderHandle("6A0ED57E", &handle), S_OK);
  EXPECT_EQ(handle, 7u);
  EXPECT_EQ(shaders.QueryShaderHandle("never", &handle), E_FAIL);
  // A failed query also sets the handle to 0.
  EXPECT_EQ(handle, 0u);
  EXPECT_EQ(shaders.InvalidateDeviceObjects(nullptr), 0);
  // InvalidateDeviceObjects empties the registry, so the next query fails.
  EXPECT_EQ(shaders.GetCount(), 0);
  EXPECT_EQ(shaders.QueryShaderHandle("6A0ED57E", &handle), E_FAIL);
}

TEST_F(LayerTree, LayerServicesReachTheEngine) {
  ColorLayer* layer = Layer("L", Mixer("M"));
  engine->SetBPM(133);
  EXPECT_EQ(layer->GetBPM(), 133);
  EXPECT_EQ(layer->RegisterVertexShaderHandle("X", 5), S_OK);
  // Layers and mixers reach the same engine registry, so X, already taken by the layer, is refused
  // here.
  EXPECT_EQ(mixers[0]->RegisterVertexShaderHandle("X", 6), E_FAIL);
  DWORD handle = 0;
  EXPECT_EQ(mixers[0]->QueryShaderHandle("X", &handle), S_OK);
  EXPECT_EQ(handle, 5u);
  CQelEvent* event = layer->NewEvent(1.0f);
  ASSERT_NE(event, nullptr);
  layer->FreeEvent(event);

  ColorLayer orphan("O");  // no engine: services fail quietly
  EXPECT_EQ(orphan.RegisterPixelShaderHandle("Y", 1), E_FAIL);
  handle = 9;
  EXPECT_EQ(orphan.QueryShaderHandle("X", &handle), E_FAIL);
  EXPECT_EQ(handle, 0u);
  EXPECT_EQ(orphan.NewEvent(1.0f), nullptr);
}

}  // namespace
}  // namespace enginetest
