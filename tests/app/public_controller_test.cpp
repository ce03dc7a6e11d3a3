// The public controller: values assigned to the show's three slots from the property editor,
// edited there on the working pos, cleared, and the slots' block of the scene snapshot with the
// values' public indices, which the controller follows; the tempo buttons.
#include <QTest>

#include "PropertyScrollView.h"
#include "PropertyView.h"
#include "PublicGuiView.h"
#include "QelParameter.h"
#include "Qel_FloatValue.h"
#include "Qel_VectorValue.h"
#include "SkinButton.h"
#include "SkinSlider.h"
#include "layer_pane_fixture.h"

namespace apptest {
namespace {

class PublicControllerTest : public LayerPaneTest {
 protected:
  void SetUp() override {
    LayerPaneTest::SetUp();
    Show()->SetEngine(engine.get());
    view = std::make_unique<CPublicGuiView>(nullptr, nullptr, Show());
    view->resize(320, 90);
    gear = Render("Gear");
    action = gear->QueryParameter("Action");
  }
  void TearDown() override {
    view.reset();
    LayerPaneTest::TearDown();
  }
  CQel_FloatValue* Float(int index) const { return static_cast<CQel_FloatValue*>(action->GetVariable(index)); }
  Bytes Block() {
    return Store([&](CArchive& ar) { Show()->SerializePublic(false, ar); });
  }

  std::unique_ptr<CPublicGuiView> view;
  CQelRenderBase* gear = nullptr;
  CQelParameter* action = nullptr;
};

TEST_F(PublicControllerTest, AssignedSlotShowsTheValueAndEditsItOnTheWorkingPos) {
  SetPlayMode(true);
  CQel_FloatValue* speed = Float(2);
  speed->SetValue(0, 0.25f);
  view->AssignSlot(1, speed);
  const velmPublicSlots::Slot* slot = view->GetSlot(1);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->classType, 0);
  EXPECT_STREQ(slot->layerName, "Gear");
  EXPECT_STREQ(slot->valueName, "回転速度");
  ASSERT_NE(view->GetSlotControl(1), nullptr);
  EXPECT_EQ(view->GetSlotControl(1)->geometry(), QRect(132, 32, 161, 26));
  auto* slider = static_cast<CSkinSlider*>(view->GetSlotControl(1));
  EXPECT_FLOAT_EQ(slider->GetPos(), 0.75f);
  EXPECT_EQ(speed->GetPublicIndex(), 255);  // public once a scene holds it

  QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(0, 13));
  EXPECT_FLOAT_EQ(speed->GetValue(0), 1.0f);
  SetPlayMode(false);
  const float before = speed->GetValue(0);
  QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() - 1, 13));
  EXPECT_FLOAT_EQ(speed->GetValue(1), 0.0f);
  EXPECT_EQ(speed->GetValue(0), before);

  // a value of a mixer, and nothing for no value
  CQelMixerBase* blur = Mixer("Blur");
  view->AssignSlot(0, blur->m_pBrightness);
  EXPECT_EQ(view->GetSlot(0)->classType, 1);
  EXPECT_STREQ(view->GetSlot(0)->layerName, "Blur");
  view->AssignSlot(2, nullptr);
  EXPECT_EQ(view->GetSlot(2), nullptr);

  // the property editor's selected row is what the buttons assign
  CPropertyScrollView pane(nullptr);
  pane.SetLayer(gear);
  const CPropertyRow& row = pane.GetPropertyView()->GetRow(6);
  QTest::mouseClick(row.label, Qt::LeftButton, {}, QPoint(32, 13));
  view->AssignSlot(2, pane.GetSelectedValue());
  ASSERT_NE(view->GetSlot(2), nullptr);
  EXPECT_EQ(view->GetSlot(2)->value, action->GetVariable(6));

  view->ClearSlots();
  for (int k = 0; k < 3; ++k) EXPECT_EQ(view->GetSlotControl(k), nullptr);
  EXPECT_FALSE(slider->isVisibleTo(view.get()));
}

TEST_F(PublicControllerTest, BlockHoldsEachUsedSlotsLayerGroupAndIndex) {
  EXPECT_EQ(Block(), (Bytes{255, 255, 255}));
  view->AssignSlot(1, Float(3));
  EXPECT_EQ(Block(), (Bytes{255, 1, 0, 4, 'G', 'e', 'a', 'r', 6, 'A', 'c', 't', 'i', 'o', 'n', 3, 255}));
  EXPECT_EQ(Float(3)->GetPublicIndex(), 1);

  view->AssignSlot(0, Mixer("Inner")->m_pRed);
  view->AssignSlot(2, Float(5));
  const Bytes block = Block();

  // a recall in edit mode reads the block and keeps the slots
  view->ClearSlots();
  EXPECT_EQ(Float(3)->GetPublicIndex(), 255);
  EXPECT_EQ(Load(block, [&](CArchive& ar) { Show()->SerializePublic(true, ar); }), 0u);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(view->GetSlot(k), nullptr);

  // a recall onto the output fills the show's slots, and the controller shows each
  EXPECT_EQ(Load(block, [&](CArchive& ar) { Show()->SerializePublic(false, ar); }), 0u);
  ASSERT_NE(view->GetSlot(0), nullptr);
  for (int k = 0; k < 3; ++k) EXPECT_NE(view->GetSlotControl(k), nullptr) << k;
  EXPECT_EQ(view->GetSlot(0)->value, Mixer("Inner")->m_pRed);
  EXPECT_EQ(view->GetSlot(0)->classType, 1);
  EXPECT_EQ(view->GetSlot(1)->value, Float(3));
  EXPECT_EQ(view->GetSlot(2)->value, Float(5));
  EXPECT_EQ(Mixer("Inner")->m_pRed->GetPublicIndex(), 0);
  EXPECT_EQ(Float(3)->GetPublicIndex(), 1);
  EXPECT_EQ(Float(5)->GetPublicIndex(), 2);

  // slots whose layer, group or value is gone stay empty
  const Bytes gone = {0, 0, 4, 'G', 'o', 'n', 'e', 6, 'A', 'c', 't', 'i', 'o', 'n', 3,  //
                      1, 0, 4, 'G', 'e', 'a', 'r', 4, 'N', 'o', 'n', 'e', 3,              //
                      2, 0, 4, 'G', 'e', 'a', 'r', 6, 'A', 'c', 't', 'i', 'o', 'n', 99};
  EXPECT_EQ(Load(gone, [&](CArchive& ar) { Show()->SerializePublic(false, ar); }), 0u);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(view->GetSlot(k), nullptr);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(view->GetSlotControl(k), nullptr);

  // a cut block changes nothing
  view->AssignSlot(1, Float(3));
  EXPECT_THROW(Load(Bytes{0, 0, 4, 'G'}, [&](CArchive& ar) { Show()->SerializePublic(false, ar); }), CArchiveException);
  EXPECT_EQ(view->GetSlot(1)->value, Float(3));
}

TEST_F(PublicControllerTest, TheSameValueInTwoSlotsStaysPublicWhileOneHoldsIt) {
  CQel_FloatValue* speed = Float(2);
  view->AssignSlot(0, speed);
  view->AssignSlot(2, speed);
  Block();
  EXPECT_EQ(speed->GetPublicIndex(), 2);
  view->AssignSlot(2, Float(3));  // replaces the slot that gave the index
  EXPECT_EQ(speed->GetPublicIndex(), 0);
  EXPECT_NE(view->GetSlot(0), nullptr);
  view->AssignSlot(0, Float(4));
  EXPECT_EQ(speed->GetPublicIndex(), 255);

  // both show an edit made in either
  SetPlayMode(true);
  view->AssignSlot(0, speed);
  view->AssignSlot(1, speed);
  QTest::mouseClick(view->GetSlotControl(1), Qt::LeftButton, {}, QPoint(0, 13));
  EXPECT_FLOAT_EQ(speed->GetValue(0), 1.0f);
  EXPECT_FLOAT_EQ(static_cast<CSkinSlider*>(view->GetSlotControl(0))->GetPos(), 0.0f);
}

TEST_F(PublicControllerTest, TempoButtonsAndTapSetTheDisplayAndTheEngine) {
  EXPECT_EQ(view->GetBpm(), 120);
  QTest::mouseClick(view->GetButton(CPublicGuiView::kTempoUpId), Qt::LeftButton, {}, QPoint(10, 4));
  EXPECT_EQ(view->GetBpm(), 121);
  EXPECT_EQ(engine->GetBPM(), 121);
  QTest::mouseClick(view->GetButton(CPublicGuiView::kTempoDownId), Qt::LeftButton, {}, QPoint(10, 4));
  QTest::mouseClick(view->GetButton(CPublicGuiView::kTempoDownId), Qt::LeftButton, {}, QPoint(10, 4));
  EXPECT_EQ(view->GetBpm(), 119);
  view->SetBpm(140);  // a take's tempo at playback
  EXPECT_EQ(engine->GetBPM(), 140);
  for (int i = 0; i < 4; ++i) QTest::mouseClick(view->GetButton(CPublicGuiView::kTapId), Qt::LeftButton, {}, QPoint(31, 21));
  // four taps within a moment: the intervals are tiny and the tempo follows them
  EXPECT_NE(view->GetBpm(), 140);
  EXPECT_EQ(engine->GetBPM(), view->GetBpm());
}

}  // namespace
}  // namespace apptest
