// The show object alone, with an engine and no window: scenes stored and recalled with their
// public slots and layer selection, the scene file carrying the public slots, and the signals
// the windows follow.
#include <QSignalSpy>
#include <functional>

#include "DIBImage.h"
#include "QelParameter.h"
#include "Qel_FloatValue.h"
#include "SceneBank.h"
#include "layer_pane_fixture.h"
#include "velmLayerSelection.h"
#include "velmShow.h"

namespace apptest {
namespace {

// What the output view would grab: a blank 16-bit picture of side x side.
bool GrabPicture(CDIBImage* thumbnail, LONG side) {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = header.biHeight = side;
  header.biPlanes = 1;
  header.biBitCount = 16;
  header.biSizeImage = CDIBImage::BytesPerLine(side, 16) * static_cast<DWORD>(side);
  return thumbnail->CreateFromHeader(&header, nullptr);
}

class ShowObjectTest : public LayerPaneTest {
 protected:
  void SetUp() override {
    LayerPaneTest::SetUp();
    show = std::make_unique<velmShow>(nullptr, engine.get());
    show->SetThumbnailGrabber([](CDIBImage* thumbnail) { return GrabPicture(thumbnail, 8); });
    gear = Render("Gear");
    speed = static_cast<CQel_FloatValue*>(gear->QueryParameter("Action")->GetVariable(2));
    size = static_cast<CQel_FloatValue*>(gear->QueryParameter("Action")->GetVariable(3));
  }
  void TearDown() override {
    show.reset();
    LayerPaneTest::TearDown();
  }

  std::unique_ptr<velmShow> show;
  CQelRenderBase* gear = nullptr;
  CQel_FloatValue* speed = nullptr;
  CQel_FloatValue* size = nullptr;
};

TEST_F(ShowObjectTest, StoredSceneRecallsValuesLayersPublicSlotsAndSelection) {
  show->SetPlayMode(false);
  velmLayerSelection::Show(gear, 1, true);
  size->SetValue(1, 0.5f);
  show->AssignPublicSlot(0, speed);
  show->SetCurrentLayer(gear);
  QSignalSpy stored(show.get(), &velmShow::sceneBankChanged);
  ASSERT_TRUE(show->StoreScene(4));
  EXPECT_TRUE(show->GetSceneBank()->IsUsed(4));
  EXPECT_TRUE(show->GetSceneBank()->IsChanged());
  EXPECT_NE(show->GetSceneBank()->GetThumbnail(4), nullptr);
  ASSERT_EQ(stored.count(), 1);
  EXPECT_EQ(stored.at(0).at(0).toInt(), 4);

  velmLayerSelection::Show(gear, 0, false);
  size->SetValue(0, 0.0f);
  show->ClearPublicSlots();
  QSignalSpy recalled(show.get(), &velmShow::sceneRecalled);
  QSignalSpy publicSlots(show.get(), &velmShow::publicSlotsChanged);
  // A take's recall goes to the output, public slots and all.
  ASSERT_TRUE(show->RecallScene(4, true));
  EXPECT_TRUE(velmLayerSelection::IsVisible(gear, 0));
  // A value no slot holds takes the stored value at once (a public one fades to it).
  EXPECT_FLOAT_EQ(size->GetValue(0), 0.5f);
  ASSERT_TRUE(show->GetPublicSlots().IsUsed(0));
  EXPECT_EQ(show->GetPublicSlots().Get(0).value, speed);
  EXPECT_STREQ(show->GetPublicSlots().Get(0).layerName, "Gear");
  EXPECT_EQ(recalled.count(), 1);
  EXPECT_GE(publicSlots.count(), 1);
}

TEST_F(ShowObjectTest, RecallToThePreviewKeepsThePublicSlotsAndEmptySlotsRecallNothing) {
  show->SetPlayMode(false);
  show->AssignPublicSlot(2, speed);
  ASSERT_TRUE(show->StoreScene(0));
  show->ClearPublicSlots();
  ASSERT_TRUE(show->RecallScene(0, false));
  EXPECT_FALSE(show->GetPublicSlots().IsUsed(2));  // the preview's recall reads them through
  EXPECT_FALSE(show->RecallScene(1, false));
  EXPECT_FALSE(show->StoreScene(SceneBank::kSlots));
  velmShow without;
  EXPECT_FALSE(without.StoreScene(0));
}

// The grab waits for a frame while the UI thread goes on with what is queued: a scene bank
// replaced or a slot cleared in that wait must not take the picture the frame is writing, and
// the store still ends with its scene and its thumbnail in the slot.
TEST_F(ShowObjectTest, ASlotEmptiedWhileItsThumbnailIsGrabbedEndsStoredWhole) {
  show->SetPlayMode(false);
  velmLayerSelection::Show(gear, 1, true);
  size->SetValue(1, 0.25f);
  const struct {
    const char* what;
    std::function<void()> meanwhile;
  } cases[] = {
      {"the slot cleared", [&] { show->GetSceneBank()->GetSlot(4).Clear(); }},
      {"the scene bank replaced", [&] {
         SceneBank loaded;
         show->ReplaceSceneBank(loaded);  // the old slots go with loaded
       }},
  };
  const std::function<void()>* meanwhile = nullptr;
  show->SetThumbnailGrabber([&](CDIBImage* thumbnail) {
    if (meanwhile) (*meanwhile)();
    return GrabPicture(thumbnail, 16);  // what the frame does after the wait
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    meanwhile = nullptr;
    ASSERT_TRUE(show->StoreScene(4));  // the slot and its thumbnail exist before the next store
    meanwhile = &c.meanwhile;
    ASSERT_TRUE(show->StoreScene(4));
    ASSERT_TRUE(show->GetSceneBank()->IsUsed(4));
    const CDIBImage* thumbnail = show->GetSceneBank()->GetThumbnail(4);
    ASSERT_NE(thumbnail, nullptr) << "the slot was stored without its picture";
    EXPECT_EQ(thumbnail->GetHeader().biWidth, 16);
    size->SetValue(1, 0.0f);
    ASSERT_TRUE(show->RecallScene(4, false));
    EXPECT_FLOAT_EQ(size->GetValue(1), 0.25f);
  }
}

TEST_F(ShowObjectTest, SceneFileCarriesThePublicSlots) {
  show->AssignPublicSlot(1, speed);
  ASSERT_TRUE(show->StoreScene(7));
  const Bytes file = Store([&](CArchive& ar) { show->GetSceneBank()->Serialize(ar); });

  velmShow other(nullptr, engine.get());
  SceneBank loaded;
  ASSERT_EQ(Load(file, [&](CArchive& ar) { loaded.Serialize(ar); }), 0u);
  QSignalSpy replaced(&other, &velmShow::sceneBankChanged);
  other.ReplaceSceneBank(loaded);
  ASSERT_EQ(replaced.count(), 1);
  EXPECT_EQ(replaced.at(0).at(0).toInt(), -1);
  ASSERT_TRUE(other.RecallScene(7, true));
  ASSERT_TRUE(other.GetPublicSlots().IsUsed(1));
  EXPECT_EQ(other.GetPublicSlots().Get(1).value, speed);
  EXPECT_FALSE(other.GetPublicSlots().IsUsed(0));
}

TEST_F(ShowObjectTest, ChangesSignalOnceAndOnlyWhenTheyChange) {
  QSignalSpy mode(show.get(), &velmShow::playModeChanged);
  QSignalSpy state(show.get(), &velmShow::takeStateChanged);
  QSignalSpy transition(show.get(), &velmShow::transitionChanged);
  QSignalSpy tempo(show.get(), &velmShow::tempoChanged);
  QSignalSpy layer(show.get(), &velmShow::currentLayerChanged);
  show->SetPlayMode(true);  // already on
  show->SetPlayMode(false);
  EXPECT_EQ(mode.count(), 1);
  EXPECT_EQ(show->GetWorkingPos(), 1);
  show->SetTakeState(velmShow::kTakeRecording);
  EXPECT_EQ(state.count(), 1);
  EXPECT_EQ(show->GetTakeState(), velmShow::kTakeRecording);
  show->SetTransition(2, 4.0f);
  ASSERT_EQ(transition.count(), 1);
  EXPECT_EQ(show->GetTransitionType(), 2);
  EXPECT_FLOAT_EQ(show->GetTransitionTime(), 4.0f);
  show->SetBpm(140);
  EXPECT_EQ(engine->GetBPM(), 140);
  EXPECT_TRUE(show->StepTempoUp());
  EXPECT_EQ(show->GetBpm(), 141);
  EXPECT_EQ(tempo.count(), 2);
  show->SetCurrentLayer(gear);
  show->SetCurrentLayer(gear);
  EXPECT_EQ(layer.count(), 1);
}

}  // namespace
}  // namespace apptest
