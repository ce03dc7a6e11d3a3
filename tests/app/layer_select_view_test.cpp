// The layer selector pane in the main frame: real clicks on its icons select the layer for the
// property editor, double clicks show and hide it on the working pos, and its picture marks the
// selection and the visibility on both pos.
#include <QTest>
#include <map>

#include "LayerSelectView.h"
#include "MainFrame.h"
#include "PropertyScrollView.h"
#include "PropertyView.h"
#include "PublicGuiView.h"
#include "QelParameter.h"
#include "QelValueBase.h"
#include "SkinSlider.h"
#include "TakeData.h"
#include "TakeEvent.h"
#include "layer_pane_fixture.h"

namespace apptest {
namespace {

class LayerSelectViewTest : public LayerPaneTest {
 protected:
  void SetUp() override {
    LayerPaneTest::SetUp();
    frame = std::make_unique<CMainFrame>();
    ASSERT_TRUE(frame->Create());
    view = frame->GetLayerSelectView();
    Show()->SetEngine(engine.get());
    view->Rebuild();
  }
  void TearDown() override {
    frame.reset();
    LayerPaneTest::TearDown();
  }
  QPoint CentreOf(CQelALTShortCutBaseManager* layer) const {
    for (const velmLayerSelection::Cell& cell : view->GetSelection().Layout())
      if (cell.layer == layer) return QPoint(cell.left + 16, cell.top + 16);
    ADD_FAILURE() << "no cell for " << layer->GetInstanceID();
    return {};
  }
  void Click(CQelALTShortCutBaseManager* layer) { QTest::mouseClick(view, Qt::LeftButton, {}, CentreOf(layer)); }
  void DoubleClick(CQelALTShortCutBaseManager* layer) { QTest::mouseDClick(view, Qt::LeftButton, {}, CentreOf(layer)); }

  std::unique_ptr<CMainFrame> frame;
  CLayerSelectView* view = nullptr;
};

TEST_F(LayerSelectViewTest, AClickShowsTheLayerInThePropertyEditor) {
  EXPECT_EQ(view->geometry(), QRect(0, 0, 250, 190));
  Click(Mixer("Blur"));
  EXPECT_EQ(frame->GetCurrentLayer(), Mixer("Blur"));
  Click(Mixer("Inner"));
  Click(Render("Gear"));
  EXPECT_EQ(frame->GetCurrentLayer(), Render("Gear"));
  EXPECT_EQ(frame->GetPropertyScrollView()->GetLayer(), Render("Gear"));
  EXPECT_FALSE(Render("Gear")->IsVisible(0));

  // a scene's selection block selects and shows its deepest layer
  const Bytes block = Store([&](CArchive& ar) { Show()->SerializeSelection(ar, true); });
  view->Reset();
  EXPECT_EQ(frame->GetCurrentLayer(), nullptr);
  Load(block, [&](CArchive& ar) { Show()->SerializeSelection(ar, false); });
  EXPECT_EQ(frame->GetCurrentLayer(), nullptr);
  Load(block, [&](CArchive& ar) { Show()->SerializeSelection(ar, true); });
  EXPECT_EQ(frame->GetCurrentLayer(), Render("Gear"));
  EXPECT_EQ(view->GetSelection().GetSelection(1), Mixer("Inner"));
}

TEST_F(LayerSelectViewTest, DoubleClicksSwitchTheWorkingPosInEditAndPlayMode) {
  for (bool play : {false, true}) {
    SetPlayMode(play);
    const int pos = play ? 0 : 1;
    CQelMixerBase* blur = Mixer("Blur");
    DoubleClick(blur);
    EXPECT_TRUE(blur->IsVisible(pos)) << play;
    EXPECT_FALSE(blur->IsVisible(1 - pos)) << play;
    EXPECT_EQ(frame->GetCurrentLayer(), blur);
    DoubleClick(Render("Wheel"));
    EXPECT_TRUE(Render("Wheel")->IsVisible(pos));
    EXPECT_FALSE(Render("Wheel")->IsVisible(1 - pos));
    DoubleClick(Render("Wheel"));
    EXPECT_FALSE(Render("Wheel")->IsVisible(pos));
    DoubleClick(blur);
    EXPECT_FALSE(blur->IsVisible(pos));
  }
}

// 0xRRGGBB of the pane's picture at (x, y).
QRgb PixelAt(const QImage& picture, int x, int y) { return picture.pixel(x, y) & 0xFFFFFF; }

TEST_F(LayerSelectViewTest, PictureMarksTheSelectionAndTheVisibilityOnEachPos) {
  CQelMixerBase* blur = Mixer("Blur");
  CQelRenderBase* sky = Render("Sky");
  blur->Show(0, true);
  sky->Show(1, true);
  Click(blur);
  const QImage picture = view->grab().toImage();
  const QPoint b = CentreOf(blur) - QPoint(16, 16), s = CentreOf(sky) - QPoint(16, 16);
  // the selected cell: a green frame along it and an "S" square at its top-left corner
  EXPECT_EQ(PixelAt(picture, b.x() + 16, b.y()), 0x00DC00u);
  EXPECT_EQ(PixelAt(picture, b.x() + 16, b.y() + 31), 0x00DC00u);
  // visible on pos 0: a yellow frame 2 pixels in
  EXPECT_EQ(PixelAt(picture, b.x() + 16, b.y() + 2), 0xDCDC00u);
  EXPECT_EQ(PixelAt(picture, b.x() + 29, b.y() + 16), 0xDCDC00u);
  // visible on pos 1: a cyan frame 4 pixels in, not on the other cell
  EXPECT_EQ(PixelAt(picture, s.x() + 16, s.y() + 4), 0x00DCDCu);
  EXPECT_NE(PixelAt(picture, b.x() + 16, b.y() + 4), 0x00DCDCu);
  EXPECT_NE(PixelAt(picture, s.x() + 16, s.y()), 0x00DC00u);
}

// Thirty layers under one mixer: the rows of level 1 are drawn closer together than a cell is
// tall, and each covers the bottom of the row above. The marks and frames of a covered row stay
// whole in the part left in sight: its letter squares look like those of an uncovered cell, and
// its frames close above the next row.
TEST_F(LayerSelectViewTest, MarksOfRowsDrawnCloserTogetherStayWhole) {
  std::string thirty = "identify \"THIRTY\"\nmixer SoftBlur_Mixer \"M\" 1\n";
  for (int i = 0; i < 30; ++i) thirty += "  layer Vym_GWheel_Render \"W" + std::to_string(i) + "\" " + std::to_string(i + 2) + "\n";
  LoadTree(thirty);
  Show()->SetEngine(engine.get());
  view->Reset();
  Click(Mixer("M"));
  CQelRenderBase *above = Render("W0"), *below = Render("W6"), *last = Render("W24");
  for (CQelRenderBase* layer : {above, below, last}) {
    layer->Show(0, true);
    layer->Show(1, true);
  }
  Mixer("M")->Show(0, true);  // framed like the row below, so that their "S" squares compare
  Mixer("M")->Show(1, true);
  Click(below);
  std::map<CQelALTShortCutBaseManager*, velmLayerSelection::Cell> cells;
  for (const velmLayerSelection::Cell& cell : view->GetSelection().Layout()) cells.emplace(cell.layer, cell);
  const velmLayerSelection::Cell a = cells.at(above), b = cells.at(below), z = cells.at(last), m = cells.at(Mixer("M"));
  ASSERT_LT(b.top, a.top + 32) << "the rows are not drawn closer together";
  ASSERT_EQ(b.top - a.top, a.height);
  ASSERT_EQ(32, z.height) << "nothing covers the last row";

  const QImage picture = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const auto square = [&](int x, int y) { return picture.copy(x, y, 10, 10); };
  EXPECT_EQ(square(a.left, a.top + a.height - 10), square(z.left, z.top + 22)) << "M of the covered row";
  EXPECT_EQ(square(a.left + 22, a.top), square(z.left + 22, z.top)) << "P of the covered row";
  EXPECT_EQ(square(b.left, b.top), square(m.left, m.top)) << "S of the row below";
  // the bottom edges of the covered row's frames, and the selection frame of the row below
  EXPECT_EQ(PixelAt(picture, a.left + 16, a.top + a.height - 3), 0xDCDC00u);
  EXPECT_EQ(PixelAt(picture, a.left + 16, a.top + a.height - 5), 0x00DCDCu);
  EXPECT_EQ(PixelAt(picture, b.left + 16, b.top), 0x00DC00u);
  EXPECT_EQ(PixelAt(picture, b.left + 16, b.top + b.height - 1), 0x00DC00u);
}

// In play mode while a take records, switching a layer records the layer and an edit records the
// value under the layer whose group holds it, also from a public slot of another layer.
TEST_F(LayerSelectViewTest, PlayModeRecordsSwitchesAndEditsWhileATakeRecords) {
  // The take player's controller beside the frame, showing the frame's show.
  CPublicGuiView publicSlots(nullptr, frame.get());
  publicSlots.resize(320, 90);
  TakeData* take = frame->GetTakeData();
  frame->SetTimeSource([] { return 2.5; });
  take->BeginRecording(2.0);
  frame->SetTakeState(CMainFrame::kTakeRecording);
  auto editFirstSlider = [&] {
    CPropertyView* rows = frame->GetPropertyScrollView()->GetPropertyView();
    for (int i = 0; i < rows->GetRowCount(); ++i)
      if (auto* slider = qobject_cast<CSkinSlider*>(rows->GetRow(i).control)) {
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(0, 13));
        return rows->GetRow(i).value;
      }
    return static_cast<CQelValueBase*>(nullptr);
  };

  SetPlayMode(false);  // edit mode records nothing
  DoubleClick(Mixer("Blur"));
  Click(Mixer("Inner"));
  Click(Render("Gear"));
  ASSERT_NE(editFirstSlider(), nullptr);
  EXPECT_EQ(take->GetEventCount(), 0);

  SetPlayMode(true);
  DoubleClick(Mixer("Blur"));
  ASSERT_EQ(take->GetEventCount(), 1);
  EXPECT_EQ(take->GetEvent(0)->m_byType, TakeEvent::kLayer);
  EXPECT_EQ(take->GetEvent(0)->m_byMixer, 1);
  EXPECT_STREQ(take->GetEvent(0)->m_strLayer, "Blur");
  EXPECT_TRUE(Mixer("Blur")->IsVisible(0));

  Click(Mixer("Inner"));
  Click(Render("Gear"));
  EXPECT_EQ(take->GetEventCount(), 1);  // single clicks only select
  CQelValueBase* edited = editFirstSlider();
  ASSERT_EQ(take->GetEventCount(), 2);
  const TakeEvent* value = take->GetEvent(1);
  EXPECT_EQ(value->m_byType, TakeEvent::kValue);
  EXPECT_STREQ(value->m_strLayer, "Gear");
  EXPECT_STREQ(value->m_strGroup, edited->GetOwnerParameter()->GetParameterCaption());
  EXPECT_EQ(value->m_byIndex, edited->GetOwnerParameter()->GetIndex(edited));

  // a slot holding the gear's value while the property editor shows another layer
  publicSlots.AssignSlot(0, edited);
  Click(Render("Model"));
  ASSERT_EQ(frame->GetCurrentLayer(), Render("Model"));
  QWidget* control = publicSlots.GetSlotControl(0);
  ASSERT_NE(control, nullptr);
  QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(control->width() - 1, 13));
  ASSERT_EQ(take->GetEventCount(), 3);
  EXPECT_STREQ(take->GetEvent(2)->m_strLayer, "Gear");
  EXPECT_EQ(take->GetEvent(2)->m_byIndex, value->m_byIndex);
  frame->SetTakeState(CMainFrame::kTakeIdle);
}

}  // namespace
}  // namespace apptest
