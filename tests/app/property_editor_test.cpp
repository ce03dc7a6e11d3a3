// The property editor: the rows of a real plug-in's groups with a control for every value kind,
// edits that go to pos 1 in edit mode and pos 0 in play mode, refreshes, row selection, the
// scroll range and the pools that keep controls when another layer is shown.
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTest>

#include "PropertyScrollView.h"
#include "PropertyView.h"
#include "QelParameter.h"
#include "Qel_ColorValue.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_StringValue.h"
#include "Qel_VectorValue.h"
#include "SkinButton.h"
#include "SkinCheckBox.h"
#include "SkinColourButton.h"
#include "SkinComboBox.h"
#include "SkinScrollBar.h"
#include "SkinSlider.h"
#include "StringEdit.h"
#include "VectorEdit.h"
#include "layer_pane_fixture.h"

namespace apptest {
namespace {

using Controls = velmValueControls;

// Each test starts with a rendered "Gear" layer and an empty scroll view 250 by 160. The gear's
// "Caption" group has one text value that holds "zero" at pos 0 and "one" at pos 1, so a control
// showing or editing the wrong pos shows up as the wrong word.
class PropertyEditorTest : public LayerPaneTest {
 protected:
  void SetUp() override {
    LayerPaneTest::SetUp();
    // An ASSERT failing here ends SetUp, and gtest then skips the test body, so no test
    // dereferences a null gear.
    gear = Render("Gear");
    ASSERT_NE(gear, nullptr);
    // The plug-ins have no text value; the gear gets one for the test.
    caption = static_cast<CQel_StringValue*>(gear->RegisterParameter("Caption")->NewVariable("文字", 4, 0));
    // Both poses are set so that the play-mode and edit-mode texts differ.
    caption->SetCaption(0, "zero");
    caption->SetCaption(1, "one");
    pane = std::make_unique<CPropertyScrollView>(nullptr);
    pane->resize(250, 160);
  }
  // The pane goes first, so the view and its rows, which point at the layers' values, are gone
  // before the base fixture tears down.
  void TearDown() override {
    pane.reset();
    LayerPaneTest::TearDown();
  }
  CPropertyView* View() const { return pane->GetPropertyView(); }
  // Linear search of the rows by value pointer. It returns null when the value has no row, and the
  // casts in the tests then act on null.
  QWidget* ControlOf(const CQelValueBase* value) const {
    for (int i = 0; i < View()->GetRowCount(); ++i)
      if (View()->GetRow(i).value == value) return View()->GetRow(i).control;
    return nullptr;
  }
  // Unchecked cast: the caller must know the kind of value at that index of the group, for example
  // index 2 of "Action" being a float.
  template <typename T>
  T* Value(const char* group, int index) const {
    return static_cast<T*>(gear->QueryParameter(group)->GetVariable(index));
  }

  CQelRenderBase* gear = nullptr;
  CQel_StringValue* caption = nullptr;
  std::unique_ptr<CPropertyScrollView> pane;
};

TEST_F(PropertyEditorTest, RowsOfTheShownGroupsWithAControlForEveryKind) {
  pane->SetLayer(gear);
  // Rows lie at 26 pixels per row, so row 2's label spans y 52 to 78, and its control fills the
  // rest of the view's width less one pixel.
  ASSERT_EQ(View()->GetRowCount(), 8);  // "Action" and "Caption"; "Common" and "PLUGINCOMMON" are not shown
  struct Kind {
    const char* name;
    Controls::Kind kind;
  };
  std::map<std::string, Controls::Kind> kinds = {
      {"カメラ", Controls::kComboBox}, {"色", Controls::kColourButton},   {"回転速度", Controls::kSlider},
      {"厚さ", Controls::kSlider},     {"歯の高さ", Controls::kSlider},   {"位置微調整", Controls::kSlider},
      {"光源方向", Controls::kVectorEdit}, {"文字", Controls::kStringEdit}};
  for (int i = 0; i < View()->GetRowCount(); ++i) {
    const CPropertyRow& row = View()->GetRow(i);
    const std::string name = row.value->GetPropertyName();
    EXPECT_EQ(row.label->text().toStdString(), name);
    EXPECT_EQ(row.label->geometry(), QRect(0, 26 * i, 64, 26)) << name;
    ASSERT_NE(row.control, nullptr) << name;
    // at() throws for a name missing from the map, which fails the test instead of comparing
    // against a default kind.
    EXPECT_EQ(Controls::KindOf(row.control), kinds.at(name)) << name;
    EXPECT_EQ(row.control->geometry(), QRect(64, 26 * i, View()->width() - 1 - 64, 26)) << name;
    EXPECT_TRUE(row.control->isVisibleTo(View())) << name;
  }
  // The camera enum has three choices; the third item's text checks that captions reach the combo
  // box.
  auto* combo = static_cast<CSkinComboBox*>(ControlOf(Value<CQel_EnumValue>("Action", 0)));
  ASSERT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->itemText(2).toStdString(), "位置3");

  // the model layer has a boolean value: a check box
  pane->SetLayer(Render("Model"));
  bool check = false;
  for (int i = 0; i < View()->GetRowCount(); ++i)
    check |= Controls::KindOf(View()->GetRow(i).control) == Controls::kCheckBox;
  EXPECT_TRUE(check);

  // a layer with only its own and the plug-in groups has no rows and no scrolling
  for (const char* group : {"common texture", "MyCommonStuff"}) EXPECT_FALSE(CPropertyView::IsShownGroup(group)) << group;
  EXPECT_TRUE(CPropertyView::IsShownGroup("Action"));
  // Blur's row count is the sum of the value counts of only its shown groups, so hidden groups add
  // no rows.
  pane->SetLayer(Mixer("Blur"));
  int shown = 0;
  for (auto [name, group] : *Mixer("Blur")->GetParameterMap())
    if (CPropertyView::IsShownGroup(name)) shown += static_cast<CQelParameter*>(group)->GetValueNum();
  EXPECT_EQ(View()->GetRowCount(), shown);
  // With no layer, there are no rows, no scroll steps and a disabled up button.
  pane->SetLayer(nullptr);
  EXPECT_EQ(View()->GetRowCount(), 0);
  EXPECT_EQ(pane->GetScrollBar()->GetLastStep(), 0);
  EXPECT_FALSE(pane->GetScrollBar()->GetUpButton()->isEnabled());
}

// Each control changed as the operator changes it, in edit mode and in play mode.
TEST_F(PropertyEditorTest, EditsGoToPos1InEditModeAndPos0InPlayMode) {
  for (bool play : {false, true}) {
    SetPlayMode(play);
    // Edit mode works on pos 1 and play mode on pos 0. The other pos is read before the edits so
    // each check can prove it stayed unchanged.
    const int pos = play ? 0 : 1, other = 1 - pos;
    pane->SetLayer(gear);
    auto* camera = Value<CQel_EnumValue>("Action", 0);
    auto* colour = Value<CQel_ColorValue>("Action", 1);
    auto* speed = Value<CQel_FloatValue>("Action", 2);
    auto* light = Value<CQel_VectorValue>("Action", 6);
    const float speedOther = speed->GetValue(other);
    const BYTE cameraOther = camera->GetSelectedIndex(other);
    const float lightOther = light->GetValue(other).y;
    // A known alpha is set first, so the check after the colour is accepted shows that alpha comes
    // through the edit.
    colour->SetColor(pos, D3DXCOLOR(0.0f, 0.0f, 0.0f, 0.75f));

    auto* slider = static_cast<CSkinSlider*>(ControlOf(speed));
    // The slider runs backwards: its left end gives 1.0 and its right end 0.0. Y 13 is the middle
    // of a 26-pixel row.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(0, 13));
    EXPECT_FLOAT_EQ(speed->GetValue(pos), 1.0f);  // the left end
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() - 1, 13));
    EXPECT_FLOAT_EQ(speed->GetValue(pos), 0.0f);  // the right end
    EXPECT_EQ(speed->GetValue(other), speedOther);

    auto* combo = static_cast<CSkinComboBox*>(ControlOf(camera));
    combo->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
    // signal is emitted by hand as a pick would.
    emit combo->activated(2);
    EXPECT_EQ(camera->GetSelectedIndex(pos), 2);
    EXPECT_EQ(camera->GetSelectedIndex(other), cameraOther);

    auto* button = static_cast<CSkinColourButton*>(ControlOf(colour));
    button->AcceptColour(QColor(255, 128, 0));
    const D3DXCOLOR c = colour->GetColor(pos);
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    // The colour button's 8-bit channel maps back as 128 / 255, about 0.502.
    EXPECT_FLOAT_EQ(c.g, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.b, 0.0f);
    EXPECT_FLOAT_EQ(c.a, 0.75f);  // the colour keeps its fourth component

    auto* text = static_cast<CStringEdit*>(ControlOf(caption));
    EXPECT_EQ(text->GetText().toStdString(), play ? "zero" : "one");
    text->GetEdit()->setText("テキスト");
    EXPECT_STREQ(caption->GetCaption(pos), "テキスト");
    EXPECT_STREQ(caption->GetCaption(other), play ? "one" : "zero");

    auto* vector = static_cast<CVectorEdit*>(ControlOf(light));
    vector->GetEdit(1)->setValue(0.25);
    EXPECT_FLOAT_EQ(light->GetValue(pos).y, 0.25f);
    EXPECT_FLOAT_EQ(light->GetValue(other).y, lightOther);

    // every edit selected its row
    EXPECT_EQ(View()->GetSelectedValue(), light);
    // The captions are reset for the next pass, whose text check expects the original words.
    caption->SetCaption(0, "zero");
    caption->SetCaption(1, "one");
  }

  // The check box toggles pos 1 from 0 to 1 and back in edit mode; pos 0 is never touched.
  pane->SetLayer(Render("Model"));
  SetPlayMode(false);
  for (int i = 0; i < View()->GetRowCount(); ++i) {
    if (Controls::KindOf(View()->GetRow(i).control) != Controls::kCheckBox) continue;
    auto* value = static_cast<CQel_EnumValue*>(View()->GetRow(i).value);
    auto* check = static_cast<CSkinCheckBox*>(View()->GetRow(i).control);
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_EQ(value->GetSelectedIndex(1), 1);
    EXPECT_EQ(value->GetSelectedIndex(0), 0);
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_EQ(value->GetSelectedIndex(1), 0);
  }
}

TEST_F(PropertyEditorTest, RefreshShowsTheWorkingPosAndLeavesAnUnchangedTextAlone) {
  SetPlayMode(false);
  pane->SetLayer(gear);
  auto* speed = Value<CQel_FloatValue>("Action", 2);
  auto* colour = Value<CQel_ColorValue>("Action", 1);
  // Pos 1 at 0.25 shows as slider position 0.75 (1 - 0.25). The out-of-range colour clamps to 128,
  // 255 and 0, since 0.5 × 255 = 127.5 rounds to 128, 1.5 caps at 255 and -1 floors at 0.
  speed->SetValue(1, 0.25f);
  speed->SetValue(0, 0.9f);
  colour->SetColor(1, D3DXCOLOR(0.5f, 1.5f, -1.0f, 0.0f));
  caption->SetCaption(1, "new");
  View()->Refresh(nullptr);
  EXPECT_FLOAT_EQ(static_cast<CSkinSlider*>(ControlOf(speed))->GetPos(), 0.75f);
  EXPECT_EQ(static_cast<CSkinColourButton*>(ControlOf(colour))->GetColour(), QColor(128, 255, 0));
  EXPECT_EQ(static_cast<CStringEdit*>(ControlOf(caption))->GetText().toStdString(), "new");

  // a refresh of one value touches only its row
  speed->SetValue(1, 0.5f);
  caption->SetCaption(1, "other");
  View()->Refresh(speed);
  EXPECT_FLOAT_EQ(static_cast<CSkinSlider*>(ControlOf(speed))->GetPos(), 0.5f);
  EXPECT_EQ(static_cast<CStringEdit*>(ControlOf(caption))->GetText().toStdString(), "new");

  // showing a value never reads as an edit of it
  View()->Refresh(nullptr);
  QLineEdit* edit = static_cast<CStringEdit*>(ControlOf(caption))->GetEdit();
  // If a refresh wrote the same text again, the cursor would move to the end; a cursor still at 1
  // shows that the text was left alone.
  edit->setCursorPosition(1);
  View()->Refresh(nullptr);
  EXPECT_EQ(edit->cursorPosition(), 1);  // the same text is not put in again
  // No refresh selected a row, because displaying a value is not treated as an edit.
  EXPECT_EQ(View()->GetSelectedValue(), nullptr);

  SetPlayMode(true);
  View()->Refresh(nullptr);
  // Play mode shows pos 0, so 0.9 appears as 1 - 0.9 = 0.1.
  EXPECT_FLOAT_EQ(static_cast<CSkinSlider*>(ControlOf(speed))->GetPos(), 1.0f - 0.9f);
}

TEST_F(PropertyEditorTest, LabelsSelectTheirRow) {
  pane->SetLayer(gear);
  const CPropertyRow& first = View()->GetRow(0);
  const CPropertyRow& third = View()->GetRow(2);
  QTest::mouseClick(third.label, Qt::LeftButton, {}, QPoint(32, 13));
  EXPECT_EQ(View()->GetSelectedValue(), third.value);
  // The selected row's label is checked. Clicking an already selected label keeps it selected,
  // because the click does not toggle it off.
  EXPECT_TRUE(third.label->GetCheck());
  QTest::mouseClick(first.label, Qt::LeftButton, {}, QPoint(32, 13));
  EXPECT_EQ(View()->GetSelectedValue(), first.value);
  EXPECT_FALSE(third.label->GetCheck());
  QTest::mouseClick(first.label, Qt::LeftButton, {}, QPoint(32, 13));
  EXPECT_EQ(View()->GetSelectedValue(), first.value);
  // another layer clears the selection
  pane->SetLayer(Render("Model"));
  EXPECT_EQ(View()->GetSelectedValue(), nullptr);
}

TEST_F(PropertyEditorTest, ScrollRangeIsTheRowsBeyondFive) {
  pane->SetLayer(gear);  // 8 rows
  // Eight rows with five in view leave three steps, 8 - 5.
  EXPECT_EQ(pane->GetScrollBar()->GetLastStep(), 3);
  EXPECT_TRUE(pane->GetScrollBar()->GetDownButton()->isEnabled());
  pane->GetScrollBar()->ScrollTo(3);
  // another layer starts at its first row again
  pane->SetLayer(Render("Model"));
  // After step 3, a new layer puts the scroll back at step 0 with row 0 at the top.
  EXPECT_EQ(pane->GetScrollBar()->GetStep(), 0);
  EXPECT_EQ(View()->GetRow(0).label->geometry().top(), 0);
}

TEST_F(PropertyEditorTest, AnotherLayerReusesTheHiddenControls) {
  pane->SetLayer(gear);
  std::vector<QWidget*> gearControls;
  for (int i = 0; i < View()->GetRowCount(); ++i) gearControls.push_back(View()->GetRow(i).control);
  const int firstIds = View()->GetControls().GetNextId();
  // Ids start at 50000 and each row takes two, so the gear's eight rows bring the next id to
  // 50016.
  EXPECT_EQ(firstIds, 50000 + 2 * 8);  // a label and a control per row

  pane->SetLayer(Render("Gear2"));  // a layer of the same plug-in: the same kinds
  // Gear2 has the same kinds, so its rows reuse pooled controls and no new id is drawn. Any
  // control it does not reuse stays hidden.
  EXPECT_EQ(View()->GetControls().GetNextId(), firstIds);
  for (QWidget* control : gearControls) {
    bool reused = false;
    for (int i = 0; i < View()->GetRowCount(); ++i) reused |= View()->GetRow(i).control == control;
    EXPECT_EQ(control->isVisibleTo(View()), reused);
  }
  pane->SetLayer(gear);
  EXPECT_EQ(View()->GetControls().GetNextId(), firstIds);
  // The gear's four slider rows (speed, thickness, tooth height and position tweak) account for
  // the four sliders in the pool.
  EXPECT_EQ(View()->GetControls().GetPool(Controls::kSlider).size(), 4u);
  // an edit of a control that now shows another layer's value goes to that value
  CQelRenderBase* other = Render("Gear2");
  pane->SetLayer(other);
  SetPlayMode(false);
  for (int i = 0; i < View()->GetRowCount(); ++i) {
    if (Controls::KindOf(View()->GetRow(i).control) != Controls::kSlider) continue;
    auto* value = static_cast<CQel_FloatValue*>(View()->GetRow(i).value);
    // A left-end click sets 1.0 at pos 1. The owner check proves that the pooled slider now edits
    // Gear2's value and not the gear's.
    QTest::mouseClick(View()->GetRow(i).control, Qt::LeftButton, {}, QPoint(0, 13));
    EXPECT_FLOAT_EQ(value->GetValue(1), 1.0f);
    EXPECT_EQ(value->GetOwnerParameter()->GetOwner(), other);
    break;
  }
}

}  // namespace
}  // namespace apptest
