/*
 * Exercises the skinned controls against a skin image the fixture builds pixel by pixel. Each test
 * paints cells with Fill and Set, calls Apply, then constructs a control, gives it a skin piece
 * and drives it with mouse, key or setter calls. Results are read back as regions, cells, check
 * states, positions, painted pixels and QSignalSpy counts. Many tests set operator actions against
 * program calls, expecting Command, HScroll, SelChange or SelEndOK from the former and no signal
 * from the latter. The button-region test clears the skin image with velmSkin::SetImage(nullptr)
 * and must restore &m_image before it goes on.
 */
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include "SkinButton.h"
#include "SkinCheckBox.h"
#include "SkinColourButton.h"
#include "SkinComboBox.h"
#include "SkinScrollBar.h"
#include "SkinSlider.h"
#include "SkinSprite.h"
#include "StringEdit.h"
#include "VectorEdit.h"
#include "skin_fixture.h"

using namespace skintest;

namespace {

// White marks pixels outside a button's shape and black marks pixels inside it, both in Shape and
// in the shape cells painted into the fixture.
const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);
// Pixels painted in this colour are expected to drop out of a sprite created with
// velmSkin::kKeyColour.
const QColor kKey(255, 0, 153);

// A shape cell of 8 x 4 built from rows of characters: '#' solid, '.' white.
QImage Shape(const std::vector<const char*>& rows) {
  // Width comes from the first row and height from the row count, so rows must be non-empty and
  // equally long; "##..##" gives a 6 x 1 image.
  QImage image(static_cast<int>(std::strlen(rows[0])), static_cast<int>(rows.size()), QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, rows[static_cast<std::size_t>(y)][x] == '#' ? kBlack.rgb() : kWhite.rgb());
  return image;
}

// Counts a region's pixels by summing its rectangles, which QRegion keeps non-overlapping; for
// "...###" over "#....#" the result is 3 + 2 = 5.
int Area(const QRegion& region) {
  int area = 0;
  for (const QRect& r : region) area += r.width() * r.height();
  return area;
}

}  // namespace

using ButtonRegionTest = SkinTest;

TEST_F(ButtonRegionTest, RegionIsTheRunsOfNonWhitePixels) {
  struct Case {
    const char* name;
    std::vector<const char*> rows;
    int area;
    std::vector<QPoint> inside;
    std::vector<QPoint> outside;
  };
  // Each case gives the expected pixel count plus sample points on each side of the mask; in the
  // third case a run touches the right edge in both rows, so the last column must still be
  // counted.
  const std::vector<Case> cases = {
      {"all white", {"......", "......"}, 0, {}, {{0, 0}, {5, 1}}},
      {"no white", {"######", "######"}, 12, {{0, 0}, {5, 1}}, {}},
      {"run to the right edge", {"...###", "#....#"}, 5, {{5, 0}, {3, 0}, {0, 1}, {5, 1}}, {{2, 0}, {4, 1}}},
      {"two runs in a row", {"##..##"}, 4, {{1, 0}, {4, 0}}, {{2, 0}, {3, 0}}},
  };
  for (const Case& c : cases) {
    // RegionFromShape works on a bare image, so this test needs no applied skin.
    const QRegion region = CSkinButton::RegionFromShape(Shape(c.rows));
    EXPECT_EQ(Area(region), c.area) << c.name;
    for (QPoint p : c.inside) EXPECT_TRUE(region.contains(p)) << c.name << " " << p.x() << "," << p.y();
    for (QPoint p : c.outside) EXPECT_FALSE(region.contains(p)) << c.name << " " << p.x() << "," << p.y();
  }
}

// The button's skin origin is the strip's first cell, and the shape cell sits four 10-pixel cells
// to its right at x 40, the same layout the paint test uses for its state cells.
TEST_F(ButtonRegionTest, ShapeCellOfTheSkinMasksTheButton) {
  // Strip at (0, 0) with 10 x 6 cells; the shape cell (40, 0) is a frame with a white corner.
  Fill(QRect(40, 0, 10, 6), kBlack);
  // The two white corners remove 2 of the 60 pixels from the region, which is why the expected
  // area is 58.
  Set(40, 0, kWhite);
  Set(49, 5, kWhite);
  // An all-white shape at (0, 100).
  Fill(QRect(40, 100, 10, 6), kWhite);
  Apply();

  QWidget parent;
  CSkinButton shaped(&parent);
  shaped.setGeometry(0, 0, 10, 6);
  shaped.SetSkin(QPoint(0, 0), QSize(10, 6));
  EXPECT_EQ(Area(shaped.GetRegion()), 58);
  // Pixel (0, 0) was painted white, so it must be outside the widget's mask as well as the region.
  EXPECT_FALSE(shaped.mask().contains(QPoint(0, 0)));
  EXPECT_TRUE(shaped.mask().contains(QPoint(9, 0)));  // last column of the run

  velmSkin::SetImage(nullptr);
  CSkinButton unskinned(&parent);
  unskinned.setGeometry(40, 0, 10, 6);
  unskinned.SetSkin(QPoint(0, 0), QSize(10, 6));
  EXPECT_EQ(Area(unskinned.GetRegion()), 60) << "without a skin the whole button stays clickable";
  // Restores the fixture image before the third button's SetSkin, which has to read the all-white
  // shape at (40, 100).
  velmSkin::SetImage(&m_image);

  CSkinButton invisible(&parent);
  invisible.setGeometry(20, 0, 10, 6);
  // Skin origin (0, 100) puts the shape cell on the all-white block at (40, 100), so the region is
  // empty and a click at the centre must emit no clicked signal.
  invisible.SetSkin(QPoint(0, 100), QSize(10, 6));
  EXPECT_TRUE(invisible.GetRegion().isEmpty());
  QSignalSpy clicks(&invisible, &CSkinButton::clicked);
  QTest::mouseClick(&invisible, Qt::LeftButton, {}, QPoint(5, 3));
  EXPECT_EQ(clicks.count(), 0);
}

using SkinButtonTest = SkinTest;

// Covers both toggling kinds: pressing, dragging out and releasing must leave the state alone and
// emit no Command, while a full click inside toggles and emits Command with the id 7 given to the
// constructor.
TEST_F(SkinButtonTest, ReleaseOutsideLeavesCheckAndRadioUnchanged) {
  Apply();
  QWidget parent;
  parent.resize(200, 100);
  for (CSkinButton::Kind kind : {CSkinButton::Check, CSkinButton::Radio}) {
    CSkinButton button(&parent, kind, 7);
    button.setGeometry(0, 0, 40, 20);
    button.SetSkin(QPoint(0, 0), QSize(40, 20));
    QSignalSpy commands(&button, &CSkinButton::Command);

    Press(&button, QPoint(5, 5));
    EXPECT_EQ(button.CurrentCell(), CSkinButton::Pressed);
    // Dragging to x 80, past the 40-pixel width, should turn the cell back to Normal while the
    // button is still held.
    Drag(&button, QPoint(80, 5));
    EXPECT_EQ(button.CurrentCell(), CSkinButton::Normal) << "the pushed look follows the cursor out";
    Release(&button, QPoint(80, 5));
    EXPECT_EQ(button.GetCheck(), 0) << kind;
    EXPECT_EQ(commands.count(), 0);

    Click(&button, QPoint(5, 5));
    EXPECT_EQ(button.GetCheck(), 1) << kind;
    ASSERT_EQ(commands.count(), 1);
    EXPECT_EQ(commands[0][0].toInt(), 7);

    // A second click unchecks a check button; a radio button stays checked.
    Click(&button, QPoint(5, 5));
    EXPECT_EQ(button.GetCheck(), kind == CSkinButton::Check ? 0 : 1) << kind;
  }
}

// A push button ignores SetCheck and moves through the Normal, Hover, Pressed and Disabled cells
// as hover, press and the enabled state change.
TEST_F(SkinButtonTest, CellFollowsState) {
  Apply();
  QWidget parent;
  CSkinButton push(&parent);
  push.setGeometry(0, 0, 40, 20);
  push.SetSkin(QPoint(0, 0), QSize(40, 20));
  push.SetCheck(1);
  EXPECT_EQ(push.GetCheck(), 0) << "a push button is never checked";
  EXPECT_EQ(push.CurrentCell(), CSkinButton::Normal);
  Hover(&push, QPoint(3, 3));
  EXPECT_EQ(push.CurrentCell(), CSkinButton::Hover);
  Press(&push, QPoint(3, 3));
  EXPECT_FALSE(push.IsHover()) << "a press ends the hover";
  EXPECT_EQ(push.CurrentCell(), CSkinButton::Pressed);
  Release(&push, QPoint(3, 3));
  push.setEnabled(false);
  EXPECT_EQ(push.CurrentCell(), CSkinButton::Disabled);

  // SetTextColor returns the colour it replaces, so the second call must hand back the white set
  // by the first; the first call's return is only checked for validity.
  const QColor old = push.SetTextColor(QColor(255, 255, 255));
  EXPECT_EQ(push.SetTextColor(QColor(1, 2, 3)), QColor(255, 255, 255));
  EXPECT_TRUE(old.isValid());
}

// Five radios with ids 100 to 104 sit side by side in one parent, followed by a check button;
// checking a radio, by click or by SetCheck, is expected to clear the other radios of its own
// group.
TEST_F(SkinButtonTest, RadioGroupsUncheckTheirOtherButtons) {
  Apply();
  QWidget parent;
  std::vector<CSkinButton*> radios;
  for (int i = 0; i < 5; ++i) {
    // Plain new is enough here because the parent QWidget deletes its children when the test
    // returns.
    auto* radio = new CSkinButton(&parent, CSkinButton::Radio, 100 + i);
    radio->setGeometry(i * 30, 0, 30, 20);
    radios.push_back(radio);
  }
  auto* check = new CSkinButton(&parent, CSkinButton::Check);
  radios[3]->SetGroupStart(true);  // groups: 0-2 and 3-4

  radios[0]->SetCheck(1);
  radios[3]->SetCheck(1);
  check->SetCheck(1);
  Click(radios[1], QPoint(5, 5));
  EXPECT_EQ(radios[0]->GetCheck(), 0);
  EXPECT_EQ(radios[1]->GetCheck(), 1);
  EXPECT_EQ(radios[3]->GetCheck(), 1) << "another group is left alone";
  // A SetCheck from the program enforces the group just as a click does: checking radio 2 clears
  // radio 1.
  radios[2]->SetCheck(1);
  EXPECT_EQ(radios[1]->GetCheck(), 0);
  radios[4]->SetCheck(1);
  // Radio 4 clears radio 3 in the second group while radio 2 in the first group stays checked.
  EXPECT_EQ(radios[3]->GetCheck(), 0);
  EXPECT_EQ(radios[2]->GetCheck(), 1);
  // A checked radio button can be unchecked outright (the owner does it when reusing it).
  radios[2]->SetCheck(0);
  EXPECT_EQ(radios[2]->GetCheck(), 0);
}

using SkinSpriteTest = SkinTest;

// Builds two 4 x 2 red pieces, one at (10, 10) with two pixels in the fixed key colour and one at
// (20, 10) whose top-left colour is repeated in the opposite corner, so each key mode is tried.
TEST_F(SkinSpriteTest, KeyPixelsLeaveTheDestination) {
  const QColor red(200, 0, 0);
  Fill(QRect(10, 10, 4, 2), red);
  Set(11, 10, kKey);
  Set(13, 11, kKey);
  Fill(QRect(20, 10, 4, 2), red);
  Set(20, 10, QColor(0, 255, 0));  // top-left pixel as the key
  Set(23, 11, QColor(0, 255, 0));
  Apply();

  struct Case {
    QRect piece;
    COLORREF key;
    std::vector<QPoint> transparent;
  };
  // Each sprite is drawn at (2, 1) on a blue 8 x 4 image; every pixel of the piece must come out
  // red unless it is listed as transparent, where the blue must show through.
  for (const Case& c : std::vector<Case>{{QRect(10, 10, 4, 2), velmSkin::kKeyColour, {{1, 0}, {3, 1}}},
                                          {QRect(20, 10, 4, 2), velmSkin::kTopLeftKey, {{0, 0}, {3, 1}}}}) {
    CSkinSprite sprite;
    ASSERT_TRUE(sprite.Create(c.piece, c.key));
    QImage target(8, 4, QImage::Format_RGB32);
    target.fill(QColor(0, 0, 255));
    {
      QPainter painter(&target);
      sprite.Draw(painter, 2, 1);
    }
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) {
        const bool keyed = std::find(c.transparent.begin(), c.transparent.end(), QPoint(x, y)) != c.transparent.end();
        EXPECT_EQ(QColor(target.pixel(2 + x, 1 + y)), keyed ? QColor(0, 0, 255) : red) << x << "," << y;
      }
    // A pixel outside the drawn 4 x 2 area stays blue, so the sprite paints nothing beyond its
    // piece.
    EXPECT_EQ(QColor(target.pixel(0, 0)), QColor(0, 0, 255));
  }
}

// One pixel is placed at skin (640 + 5, 190 + MenuOffset() + 7) and expected at pane pixel (5, 7)
// when the pane is drawn with 0 and 190, so the pane's source rows are shifted down by the menu
// offset.
TEST_F(SkinSpriteTest, ToolPaneBackgroundFollowsTheMenuOffset) {
  const int offset = velmSkin::MenuOffset();
  Set(640 + 5, 190 + offset + 7, QColor(1, 2, 3));
  Apply();
  QImage target(20, 20, QImage::Format_RGB32);
  {
    QPainter painter(&target);
    velmSkin::DrawToolPane(painter, QRect(0, 0, 20, 20), 0, 190);
  }
  EXPECT_EQ(QColor(target.pixel(5, 7)), QColor(1, 2, 3));
  // The neighbouring pixel shows kGrey, so the placed pixel arrived without a horizontal shift.
  EXPECT_EQ(QColor(target.pixel(6, 7)), kGrey);
}

using SkinCheckBoxTest = SkinTest;

// Unlike CSkinButton, the check box is expected to toggle on a release even at (400, 300), far
// outside its 160 x 26 rectangle; its Command carries the id 50010 and a second argument of 0.
TEST_F(SkinCheckBoxTest, ReleaseAnywhereTogglesAndNotifies) {
  Apply();
  QWidget parent;
  CSkinCheckBox box(&parent, 50010);
  box.setGeometry(0, 0, 160, 26);
  box.SetSkin(QRect(64, 381, 160, 26), QPoint(225, 355), QSize(36, 18));
  QSignalSpy commands(&box, &CSkinCheckBox::Command);
  Press(&box, QPoint(20, 10));
  EXPECT_TRUE(box.IsPressed());
  Release(&box, QPoint(400, 300));
  EXPECT_EQ(box.GetCheck(), 1);
  ASSERT_EQ(commands.count(), 1);
  EXPECT_EQ(commands[0][0].toInt(), 50010);
  EXPECT_EQ(commands[0][1].toInt(), 0);
  Click(&box, QPoint(20, 10));
  EXPECT_EQ(box.GetCheck(), 0);
  box.SetCheck(1);
  EXPECT_EQ(box.GetCheck(), 1);
  // The two Commands came from the two releases; SetCheck must not add a third.
  EXPECT_EQ(commands.count(), 2) << "setting the check is no click";
}

using SkinSliderTest = SkinTest;

TEST_F(SkinSliderTest, PositionStaysWithinTheEnds) {
  Apply();
  QWidget parent;
  CSkinSlider slider(&parent);
  slider.setGeometry(0, 0, 160, 26);
  slider.SetMargins(28, 27);
  slider.SetThumbY(6);
  slider.SetSkin(QRect(64, 355, 160, 26), QRect(225, 427, 13, 12));
  // The track is what is left of the 160-pixel width after the 13-pixel thumb and the 28 and 27
  // margins: 160 - 13 - 28 - 27 = 92.
  const int track = 160 - 13 - 28 - 27;
  ASSERT_EQ(slider.GetTrackLength(), track);
  QSignalSpy scrolls(&slider, &CSkinSlider::HScroll);

  // Positions outside 0..1 are clamped and the thumb offset follows them: 1.0 gives 92 and 0.0
  // gives 0.
  slider.SetPos(1.5f);
  EXPECT_EQ(slider.GetPos(), 1.0f);
  EXPECT_EQ(slider.GetThumbOffset(), track);
  slider.SetPos(-0.2f);
  EXPECT_EQ(slider.GetPos(), 0.0f);
  EXPECT_EQ(slider.GetThumbOffset(), 0);
  EXPECT_EQ(scrolls.count(), 0) << "setting the position is no change by the operator";

  struct Click {
    int x;
    float pos;
  };
  // x 2 lies in the left margin and x 159 beyond the right end, giving 0 and 1; x 28 + 6 + 46 = 80
  // puts the thumb's centre (6 is half of 13) at the track's midpoint, giving 0.5 within 0.01.
  for (Click c : {Click{2, 0.0f}, Click{159, 1.0f}, Click{28 + 6 + track / 2, 0.5f}}) {
    skintest::Click(&slider, QPoint(c.x, 10));
    EXPECT_NEAR(slider.GetPos(), c.pos, 0.01f) << c.x;
  }
  EXPECT_EQ(scrolls.count(), 3);

  // Drag the thumb (now in the middle) past both ends.
  const QRect thumb = slider.ThumbRect();
  // Pressing at the thumb's centre starts a drag rather than a track click; dragging to x -50 and
  // x 500 must still clamp to 0 and 1.
  Press(&slider, thumb.center());
  EXPECT_TRUE(slider.IsDragging());
  Drag(&slider, QPoint(-50, 10));
  EXPECT_EQ(slider.GetPos(), 0.0f);
  Drag(&slider, QPoint(500, 10));
  EXPECT_EQ(slider.GetPos(), 1.0f);
  Release(&slider, QPoint(500, 10));
  EXPECT_FALSE(slider.IsDragging());
  // The three clicks gave three HScroll signals, and the press, the drags and the release add two
  // more between them, each carrying the slider itself.
  ASSERT_EQ(scrolls.count(), 5);
  EXPECT_EQ(scrolls.last()[0].value<CSkinSlider*>(), &slider);

  // A range of 4 (a transition time) maps 2.0 to the middle.
  slider.SetRange(4.0f);
  slider.SetPos(2.0f);
  // GetPos reads back 0.5 for 2.0 out of 4, so the test expects the position to be normalised by
  // the range.
  EXPECT_FLOAT_EQ(slider.GetPos(), 0.5f);
}

// A property view with one row at y 26 and its 140-pixel scroll bar.
class SkinScrollBarTest : public SkinTest {
 protected:
  // The view is 200 x 130 with one child at y 26 standing for a property row; the bar is a 17 x
  // 140 strip at (232, 20), owned by parent and set to scroll the view.
  SkinScrollBarTest() {
    Apply();
    parent.resize(300, 300);
    view = new QWidget(&parent);
    view->setGeometry(0, 0, 200, 130);
    child = new QWidget(view);
    child->setGeometry(0, 26, 10, 10);
    bar = new CSkinScrollBar(&parent, QRect(232, 20, 17, 140));
    bar->SetScrolledWindow(view);
  }
  QWidget parent;
  QWidget* view;
  QWidget* child;
  CSkinScrollBar* bar;
};

// With range 0 both arrows are disabled, and presses and drags at three heights plus a
// programmatic down-arrow click must leave the step at 0, emit no StepChanged and keep the child
// at y 26.
TEST_F(SkinScrollBarTest, RangeZeroNeverScrolls) {
  QSignalSpy steps(bar, &CSkinScrollBar::StepChanged);
  bar->SetRange(0);
  EXPECT_FALSE(bar->GetUpButton()->isEnabled());
  EXPECT_FALSE(bar->GetDownButton()->isEnabled());
  for (int y : {20, 60, 100}) {
    Press(bar, QPoint(8, y));
    Drag(bar, QPoint(8, y + 40));
    Release(bar, QPoint(8, y + 40));
  }
  bar->GetDownButton()->click();
  EXPECT_EQ(bar->GetStep(), 0);
  EXPECT_EQ(steps.count(), 0);
  EXPECT_EQ(child->y(), 26);
}

// Each step is expected to move the view's content up by 26 pixels, one row, so step 1 puts the
// child at 0.
TEST_F(SkinScrollBarTest, StepsPagesAndDragsScrollTheWindow) {
  bar->SetRange(10);
  ASSERT_EQ(bar->GetTravel(), 70);

  bar->GetDownButton()->click();
  EXPECT_EQ(bar->GetStep(), 1);
  EXPECT_EQ(child->y(), 0);
  bar->GetUpButton()->click();
  bar->GetUpButton()->click();
  EXPECT_EQ(bar->GetStep(), 0) << "no step above the first";
  EXPECT_EQ(child->y(), 26);

  Click(bar, QPoint(8, 120));  // track below the thumb: a page down
  EXPECT_EQ(bar->GetStep(), 5);
  // The thumb's top is 13 plus step x travel / range: 13 + 5 x 70 / 10 = 48.
  EXPECT_EQ(bar->ThumbRect().top(), 13 + 5 * 70 / 10);
  Click(bar, QPoint(8, 20));  // above it: a page up
  EXPECT_EQ(bar->GetStep(), 0);

  Press(bar, QPoint(8, 20));  // on the thumb: a drag to the bottom and beyond
  Drag(bar, QPoint(8, 400));
  EXPECT_EQ(bar->GetStep(), 10);
  // At the last step, 10, the child sits at 26 - 10 x 26 = -234.
  EXPECT_EQ(child->y(), 26 - 10 * 26);
  Drag(bar, QPoint(8, -400));
  EXPECT_EQ(bar->GetStep(), 0);
  Release(bar, QPoint(8, -400));

  // Shrinking the range to 3 keeps step 0 and gives a 46-pixel thumb starting at 13.
  bar->SetRange(3);
  EXPECT_EQ(bar->GetStep(), 0);
  EXPECT_EQ(bar->ThumbRect(), QRect(0, 13, 17, 46));
}

// At 50 pixels tall the bar has no travel, so the thumb stays at 13 whatever the step, since step
// x 0 / range is 0, and a drag on the track cannot change the step.
TEST_F(SkinScrollBarTest, ShortBarWorksWithoutTravel) {
  bar->setGeometry(0, 0, 17, 50);
  bar->SetRange(4);
  EXPECT_EQ(bar->GetTravel(), 0);
  EXPECT_EQ(bar->ThumbRect().top(), 13);
  Press(bar, QPoint(8, 20));
  Drag(bar, QPoint(8, 45));
  Release(bar, QPoint(8, 45));
  EXPECT_EQ(bar->GetStep(), 0);
  bar->GetDownButton()->click();
  bar->GetDownButton()->click();
  EXPECT_EQ(bar->GetStep(), 2) << "the arrows still step";
  EXPECT_EQ(bar->ThumbRect().top(), 13);
}

using VectorEditTest = SkinTest;

TEST_F(VectorEditTest, NotifiesOnlyWhenTheVectorDiffers) {
  Apply();
  QWidget parent;
  CVectorEdit edit(&parent);
  // Create gets the control's rect and the id 50020, which Command carries together with
  // kEnChange.
  ASSERT_TRUE(edit.Create(QRect(64, 0, 161, 26), 50020));
  QSignalSpy commands(&edit, &CVectorEdit::Command);
  edit.SetValue(1.0f, 2.5f, -0.125f);
  EXPECT_EQ(commands.count(), 0) << "showing a vector is no edit";
  EXPECT_FLOAT_EQ(edit.GetY(), 2.5f);

  // Typed into and ended on the same values: nothing.
  QDoubleSpinBox* x = edit.GetEdit(0);
  x->setValue(3.0);
  x->setValue(1.0);
  // Only one Command is expected from the two spin changes, the one for the value 3.
  const int afterTyping = commands.count();
  EXPECT_EQ(afterTyping, 1) << "the value 3 differed";
  EXPECT_EQ(commands[0][0].toInt(), 50020);
  EXPECT_EQ(commands[0][1].toInt(), CVectorEdit::kEnChange);

  edit.GetEdit(2)->setValue(0.5);
  EXPECT_EQ(commands.count(), afterTyping + 1);
  EXPECT_FLOAT_EQ(edit.GetZ(), 0.5f);
  // Spin steps stay within -100..100.
  x->setValue(100.0);
  // stepUp at 100 must not go beyond the spin's upper limit.
  x->stepUp();
  EXPECT_FLOAT_EQ(edit.GetX(), 100.0f);
}

TEST_F(VectorEditTest, TypingSurvivesTheRefreshAfterEveryCharacter) {
  Apply();
  QWidget parent;
  CVectorEdit edit(&parent);
  ASSERT_TRUE(edit.Create(QRect(64, 0, 161, 26), 50020));
  edit.SetValue(-0.9f, 0.0f, 0.0f);
  // As in the property pane: each change is stored and the control shown the stored vector again.
  QObject::connect(&edit, &CVectorEdit::Command, &edit, [&] { edit.SetValue(edit.GetX(), edit.GetY(), edit.GetZ()); });
  const struct {
    const char* typed;
    float value;
  } cases[] = {{"1.5", 1.5f}, {"0.35", 0.35f}, {"-0.3", -0.3f}, {"12.25", 12.25f}};
  QDoubleSpinBox* x = edit.GetEdit(0);
  for (const auto& c : cases) {
    // selectAll makes the typed text replace what the spin showed.
    x->selectAll();
    QTest::keyClicks(x, c.typed);
    EXPECT_FLOAT_EQ(edit.GetX(), c.value) << c.typed;
  }
  // A different vector (a recalled scene, say) replaces the text, written in full.
  edit.SetValue(2.0f, 0.0f, 0.0f);
  // A differing vector is written out with two decimals, so 2.0 shows as "2.00".
  EXPECT_EQ(x->text().toStdString(), "2.00");
}

using StringEditTest = SkinTest;

TEST_F(StringEditTest, NotifiesChangesAndLimitsStoredBytes) {
  Apply();
  QWidget parent;
  CStringEdit edit(&parent);
  // Create takes the initial text, a font, a limit of 4 stored bytes, the control's rect and the
  // id 50030.
  ASSERT_TRUE(edit.Create("abc", QFont(), 4, QRect(64, 0, 161, 26), 50030));
  // The inner line edit is inset 16 pixels left, 4 top, 42 right and 4 bottom: QRect(16, 4, 103,
  // 18) for the 161 x 26 rect.
  EXPECT_EQ(edit.GetEdit()->geometry(), QRect(16, 4, 161 - 16 - 42, 26 - 8));
  QSignalSpy commands(&edit, &CStringEdit::Command);
  edit.SetText("abc");
  EXPECT_EQ(commands.count(), 0) << "the same text is no change";
  // A different text given by the program is expected to emit Command with the id, unlike the same
  // text.
  edit.SetText("xy");
  ASSERT_EQ(commands.count(), 1);
  EXPECT_EQ(commands[0][0].toInt(), 50030);

  // "あ" takes two bytes: "xy" + "あ" fills the four, one more character is refused.
  edit.GetEdit()->setFocus();
  // end(false) moves the cursor past "xy" without selecting, so the sent characters are appended.
  edit.GetEdit()->end(false);
  for (const char* typed : {"あ", "い"}) {
    // Key code 0 with a text makes the line edit insert just that text, as typed input would.
    QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8(typed));
    QApplication::sendEvent(edit.GetEdit(), &key);
  }
  EXPECT_EQ(edit.GetText(), QString::fromUtf8("xyあ"));
}

using SkinComboBoxTest = SkinTest;

TEST_F(SkinComboBoxTest, NotifiesTheOperatorsSelection) {
  Apply();
  QWidget parent;
  CSkinComboBox combo(&parent, 1061);
  combo.setGeometry(10, 43, 138, 200);
  // SetSkin gets the field's piece plus the arrow's position and 16 x 20 size; the control's
  // height becomes the piece's 20 whatever setGeometry asked for.
  combo.SetSkin(QRect(650, 411, 138, 20), QPoint(490, 295), QSize(16, 20));
  EXPECT_EQ(combo.height(), 20) << "the control is the field; the list pops up on its own";
  // The margin is a public field; with it at 0 the arrow sits at the right edge, x 138 - 16 = 122.
  combo.m_iArrowRightMargin = 0;
  EXPECT_EQ(combo.ArrowRect(), QRect(138 - 16, 0, 16, 20));
  for (const char* text : {"one", "two", "three"}) combo.addItem(text);
  QSignalSpy changes(&combo, &CSkinComboBox::SelChange);
  combo.setCurrentIndex(1);
  EXPECT_EQ(changes.count(), 0) << "selecting by program is no notification";
  // A wheel over a combo the operator has not chosen leaves it alone.
  auto wheel = [](QWidget* w) {
    // An angle delta of -120 is one wheel notch downwards, sent to a combo that has no focus yet.
    QWheelEvent event(QPointF(5, 5), QPointF(w->mapToGlobal(QPoint(5, 5))), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
  };
  // Showing the parent makes the window real, so activateWindow, setFocus and the key click reach
  // the combo.
  parent.show();
  wheel(&combo);
  EXPECT_EQ(combo.currentIndex(), 1);
  EXPECT_EQ(changes.count(), 0);
  combo.activateWindow();
  combo.setFocus();
  // Key_Down on the focused combo moves from index 1 to 2 as an operator change, so SelChange
  // fires with the id 1061.
  QTest::keyClick(&combo, Qt::Key_Down);
  EXPECT_EQ(combo.currentIndex(), 2);
  ASSERT_EQ(changes.count(), 1);
  EXPECT_EQ(changes[0][0].toInt(), 1061);
}

using SkinColourButtonTest = SkinTest;

TEST_F(SkinColourButtonTest, PickingFromThePaletteAcceptsTheColour) {
  Apply();
  QWidget parent;
  CSkinColourButton button(&parent, 50040);
  button.setGeometry(64, 0, 161, 40);
  // The 161 x 40 geometry is replaced by the piece's 26-pixel height.
  button.SetSkin(QRect(64, 433, 161, 26), QPoint(225, 409), QSize(20, 18));
  EXPECT_EQ(button.height(), 26) << "the control takes the piece's height";
  // The swatch is inset 23 left, 8 top, 48 right and 7 bottom: QRect(23, 8, 90, 11).
  EXPECT_EQ(button.SwatchRect(), QRect(23, 8, 161 - 23 - 48, 26 - 8 - 7));
  button.SetColour(QColor(10, 20, 30));
  QSignalSpy accepted(&button, &CSkinColourButton::SelEndOK);
  parent.show();
  // Clicking at (130, 10) opens the palette popup, whose swatches are found as its QPushButton
  // children.
  Click(&button, QPoint(130, 10));
  QWidget* popup = button.GetPopup();
  ASSERT_NE(popup, nullptr);
  const QList<QPushButton*> swatches = popup->findChildren<QPushButton*>();
  ASSERT_GT(swatches.size(), 8);
  swatches[16]->click();  // the first colour of the third row: red
  ASSERT_EQ(accepted.count(), 1);
  EXPECT_EQ(accepted[0][0].toInt(), 50040);
  EXPECT_EQ(button.GetColour(), QColor(255, 0, 0));

  // Closing the popup without a pick changes nothing.
  Click(&button, QPoint(130, 10));
  ASSERT_NE(button.GetPopup(), nullptr);
  // Closing the popup directly is no pick, so neither SelEndOK nor the colour may change.
  button.GetPopup()->close();
  EXPECT_EQ(accepted.count(), 1);
  EXPECT_EQ(button.GetColour(), QColor(255, 0, 0));
}

using SkinPaintTest = SkinTest;

TEST_F(SkinPaintTest, ControlsShowThePiecesOfTheirState) {
  // Four state cells in distinct reds fill the strip from x 0 to 39, and the black fifth cell at x
  // 40 is the shape, so the whole button is masked in; the state values index this array, so
  // Normal, Pressed and Disabled lie in 0..3.
  const QColor cells[4] = {QColor(10, 0, 0), QColor(20, 0, 0), QColor(30, 0, 0), QColor(40, 0, 0)};
  for (int k = 0; k < 4; ++k) Fill(QRect(k * 10, 200, 10, 6), cells[k]);
  Fill(QRect(40, 200, 10, 6), kBlack);
  Fill(QRect(64, 381, 60, 26), QColor(0, 50, 0));  // check box background
  Fill(QRect(225, 355, 36, 18), QColor(0, 0, 60));  // unchecked sprite
  // The checked sprite sits one 18-pixel sprite height below the unchecked one at (225, 355), and
  // only the unchecked position is passed to SetSkin.
  Fill(QRect(225, 373, 36, 18), QColor(0, 0, 70));  // checked sprite, with a keyed corner
  Set(225, 373, kKey);
  Apply();
  // grab renders the widget into a pixmap, so the colour read is what the control paints.
  auto colourAt = [](QWidget& w, QPoint p) { return QColor(w.grab().toImage().pixel(p)); };

  QWidget parent;
  CSkinButton button(&parent, CSkinButton::Check);
  button.setGeometry(0, 0, 10, 6);
  button.SetSkin(QPoint(0, 200), QSize(10, 6));
  EXPECT_EQ(colourAt(button, {5, 3}), cells[CSkinButton::Normal]);
  button.SetCheck(1);
  // A checked check button is expected to show its Pressed cell.
  EXPECT_EQ(colourAt(button, {5, 3}), cells[CSkinButton::Pressed]);
  button.setEnabled(false);
  EXPECT_EQ(colourAt(button, {5, 3}), cells[CSkinButton::Disabled]);

  CSkinCheckBox box(&parent);
  box.setGeometry(0, 10, 60, 26);
  box.SetSkin(QRect(64, 381, 60, 26), QPoint(225, 355), QSize(36, 18));
  EXPECT_EQ(colourAt(box, {2, 2}), QColor(0, 50, 0));
  // Sprite pixels are read 5 pixels inside the check box's kSpriteX, kSpriteY offset.
  EXPECT_EQ(colourAt(box, {CSkinCheckBox::kSpriteX + 5, CSkinCheckBox::kSpriteY + 5}), QColor(0, 0, 60));
  box.SetCheck(1);
  EXPECT_EQ(colourAt(box, {CSkinCheckBox::kSpriteX + 5, CSkinCheckBox::kSpriteY + 5}), QColor(0, 0, 70));
  EXPECT_EQ(colourAt(box, {CSkinCheckBox::kSpriteX, CSkinCheckBox::kSpriteY}), QColor(0, 50, 0))
      << "the keyed corner shows the background";
}
