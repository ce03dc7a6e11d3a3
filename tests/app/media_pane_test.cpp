// The media pane on a tool window without the output view: the category buttons of the selected
// layer, the grid's frames for pos 0, pos 1 and the selection, a click putting a slot into the
// layer (recorded in a take in play mode), and the enabling of the pane's commands.
#include <QTest>

#include "DIBImage.h"
#include "MainFrame.h"
#include "QelALTShortCutBaseManager.h"
#include "QelParameter.h"
#include "TakeData.h"
#include "app_fixture.h"
#include "MediaGridView.h"
#include "MediaView.h"
#include "SkinButton.h"
#include "velmCommandIds.h"

namespace apptest {
namespace {

// A layer with the media groups it is given; the first value of each is its media slot.
class MediaLayer : public CQelALTShortCutBaseManager {
 public:
  // Each group name is registered as a parameter holding one variable, Slot, at 0; the tests below
  // show COMMONTEXTURE as category 4, COMMONPICTURE 0, COMMONMOVIE 6 and COMMONBUMP 7.
  explicit MediaLayer(std::initializer_list<const char*> groups) {
    SetInstanceID("MediaLayer");
    for (const char* group : groups) RegisterParameter(group)->NewVariable("Slot", 0, 0);
  }
  ~MediaLayer() override { DeleteAllParameters(); }
};

class MediaPaneTest : public AppTest {
 protected:
  // The skin bitmap must load before the frame is created; the pane and grid pointers come from
  // that frame and are used by every test.
  void SetUp() override {
    AppTest::SetUp();
    app = std::make_unique<CvelmApp>(folder.Path().c_str());
    ASSERT_TRUE(app->GetSkinImage()->LoadFromFile((folder.Root() / "Skin" / "Skin.bmp").string().c_str()));
    frame = new CMainFrame;
    ASSERT_TRUE(frame->Create());
    pane = frame->GetMediaView();
    grid = pane->GetGrid();
  }
  // The frame's current layer is cleared before the app is reset; the layers the tests hand the
  // frame are locals of the test bodies.
  void TearDown() override {
    frame->SetCurrentLayer(nullptr);
    app.reset();
    AppTest::TearDown();
  }
  // Gives the indices of the category buttons visible within the pane, in ascending order, so a
  // layer with picture, movie and bump groups gives {0, 6, 7}.
  std::vector<int> Shown() const {
    std::vector<int> shown;
    for (int j = 0; j < CMediaView::kCategories; ++j)
      if (pane->GetCategoryButton(j)->isVisibleTo(pane)) shown.push_back(j);
    return shown;
  }
  // The alpha is forced to 0xFF so that a grabbed pixel compares equal to the opaque qRgb colours.
  QRgb At(int x, int y) { return grid->grab().toImage().pixel(x, y) | 0xFF000000u; }

  std::unique_ptr<CvelmApp> app;
  CMainFrame* frame = nullptr;
  CMediaView* pane = nullptr;
  CMediaGridView* grid = nullptr;
};

// With no layer there are no buttons and the category is -1; buttons are laid out 80 pixels apart
// from x 4, and the first shown category becomes current.
TEST_F(MediaPaneTest, CategoryButtonsFollowTheSelectedLayer) {
  EXPECT_EQ(QRect(8, 24, 233, 233), grid->geometry());
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(-1, pane->GetCategory());

  MediaLayer texture({"COMMONTEXTURE"});
  frame->SetCurrentLayer(&texture);
  ASSERT_EQ(std::vector<int>{4}, Shown());
  CSkinButton* button = pane->GetCategoryButton(4);
  EXPECT_EQ("Texture", button->text().toStdString());
  EXPECT_EQ(QRect(4, 4, 80, 17), button->geometry());
  EXPECT_TRUE(button->GetCheck());
  EXPECT_EQ(4, pane->GetCategory());

  MediaLayer several({"COMMONPICTURE", "COMMONMOVIE", "COMMONBUMP"});
  frame->SetCurrentLayer(&several);
  ASSERT_EQ((std::vector<int>{0, 6, 7}), Shown());
  EXPECT_EQ(QPoint(4, 4), pane->GetCategoryButton(0)->pos());
  EXPECT_EQ(QPoint(84, 4), pane->GetCategoryButton(6)->pos());
  EXPECT_EQ(QPoint(164, 4), pane->GetCategoryButton(7)->pos());
  EXPECT_EQ(0, pane->GetCategory());
  // Selecting cell 0 here lets the -1 check below show that switching category cleared the
  // selection.
  grid->Click(10, 10);
  // The point (40, 8) lies inside the 80 x 17 button.
  QTest::mouseClick(pane->GetCategoryButton(7), Qt::LeftButton, Qt::NoModifier, QPoint(40, 8));
  EXPECT_EQ(7, pane->GetCategory());
  EXPECT_TRUE(pane->GetCategoryButton(7)->GetCheck());
  EXPECT_FALSE(pane->GetCategoryButton(0)->GetCheck());
  EXPECT_EQ(-1, grid->GetSelected()) << "another category clears the grid's selection";

  // A layer with no groups hides every button and leaves no category.
  MediaLayer none({});
  frame->SetCurrentLayer(&none);
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(-1, pane->GetCategory());
}

// Cells are 47 pixels apart in a 5 x 5 grid: (0, 47) is column 0, row 1, cell 1 * 5 + 0 = 5; (232,
// 232) is the last cell, 24; x 235 or y 236 is outside and gives -1.
TEST_F(MediaPaneTest, GridFramesTheSlotsInUseAndAClickAssignsTheSlot) {
  struct Case {
    QPoint at;
    int cell;
  } cases[] = {{{46, 46}, 0}, {{47, 0}, 1}, {{0, 47}, 5}, {{232, 232}, 24}, {{235, 10}, -1}, {{10, 236}, -1}};
  for (const Case& c : cases) EXPECT_EQ(c.cell, CMediaGridView::HitTest(c.at.x(), c.at.y())) << c.at.x() << "," << c.at.y();

  MediaLayer layer({"COMMONTEXTURE"});
  frame->SetCurrentLayer(&layer);
  // Out of play mode the slot goes to pos 1, in play mode to pos 0, so cell 6 holds pos 1 and cell
  // 12 pos 0.
  app->SetPlayMode(false);
  frame->SetMediaSlot(4, 6);  // pos 1
  app->SetPlayMode(true);
  frame->SetMediaSlot(4, 12);  // pos 0
  app->SetPlayMode(false);
  pane->Refresh();
  // pos 0: yellow inside the cell by 4; pos 1: cyan by 8; each 2 pixels wide.
  const QRect cell12 = CMediaGridView::CellRect(12), cell6 = CMediaGridView::CellRect(6);
  // Row 20 of each cell is read, down the cell's left edge, at the inset of the frame being
  // checked.
  EXPECT_EQ(qRgb(220, 220, 0), At(cell12.left() + 4, cell12.top() + 20));
  EXPECT_EQ(qRgb(0, 220, 220), At(cell6.left() + 8, cell6.top() + 20));
  EXPECT_NE(qRgb(0, 220, 220), At(cell12.left() + 8, cell12.top() + 20));
  // In play mode the pos 1 frame is no longer drawn.
  app->SetPlayMode(true);
  pane->Refresh();
  EXPECT_NE(qRgb(0, 220, 220), At(cell6.left() + 8, cell6.top() + 20)) << "no preview slot in play mode";

  // A click selects (green, inside by 2) and puts the slot into pos 0 in play mode, recorded.
  frame->GetTakeData()->BeginRecording(1.0);
  frame->SetTakeState(CMainFrame::kTakeRecording);
  const int events = frame->GetTakeData()->GetEventCount();
  // x = 47 * 3 + 20 = 161 and y = 20 fall in column 3, row 0, so cell 3 is hit.
  QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, QPoint(47 * 3 + 20, 20));
  EXPECT_EQ(3, grid->GetSelected());
  int pos0 = -1, pos1 = -1;
  frame->GetMediaSlot(4, pos0, pos1);
  EXPECT_EQ(3, pos0);
  // The slot change adds exactly one event to the take being recorded.
  EXPECT_EQ(events + 1, frame->GetTakeData()->GetEventCount());
  const QRect cell3 = CMediaGridView::CellRect(3);
  EXPECT_EQ(qRgb(0, 220, 0), At(cell3.left() + 2, cell3.top() + 20));
  EXPECT_EQ(qRgb(220, 220, 0), At(cell3.left() + 4, cell3.top() + 20));

  // The slot already in use, clicked again after another selection: nothing changes or is recorded.
  grid->ClearSelection();
  // Cell 3 is already pos 0, so clicking it again adds no event even though the selection changed.
  grid->Click(47 * 3 + 20, 20);
  EXPECT_EQ(events + 1, frame->GetTakeData()->GetEventCount());
  frame->SetTakeState(CMainFrame::kTakeIdle);
}

TEST_F(MediaPaneTest, CommandsAreEnabledForAChosenSlotButNotTheLiveTextures) {
  MediaLayer layer({"COMMONTEXTURE", "COMMONPICTURE"});
  frame->SetCurrentLayer(&layer);
  EXPECT_FALSE(frame->IsCommandEnabled(ID_MEDIA_REPLACE)) << "no cell selected";
  grid->Click(10, 10);
  EXPECT_TRUE(frame->IsCommandEnabled(ID_MEDIA_REPLACE));
  EXPECT_TRUE(frame->IsCommandEnabled(ID_MEDIA_DELETE));
  // Cells 23 and 24 of the texture category are refused both replace and delete.
  for (int cell : {23, 24}) {
    const QRect r = CMediaGridView::CellRect(cell);
    grid->Click(r.x() + 5, r.y() + 5);
    EXPECT_FALSE(frame->IsCommandEnabled(ID_MEDIA_REPLACE)) << cell;
    EXPECT_FALSE(frame->IsCommandEnabled(ID_MEDIA_DELETE)) << cell;
  }
  // In category 7, cell 24 is an ordinary cell and delete is enabled.
  pane->SelectCategory(7);
  const QRect r = CMediaGridView::CellRect(24);
  grid->Click(r.x() + 5, r.y() + 5);
  EXPECT_TRUE(frame->IsCommandEnabled(ID_MEDIA_DELETE)) << "slot 24 of pictures is an ordinary slot";
  EXPECT_FALSE(frame->IsCommandEnabled(ID_MEDIA_RELOAD)) << "nothing replaced yet";
  // Reload is enabled only once the pane is marked modified, and not while a take records.
  pane->SetModified(true);
  EXPECT_TRUE(frame->IsCommandEnabled(ID_MEDIA_RELOAD));
  frame->SetTakeState(CMainFrame::kTakeRecording);
  EXPECT_FALSE(frame->IsCommandEnabled(ID_MEDIA_RELOAD));
  frame->SetTakeState(CMainFrame::kTakeIdle);

  EXPECT_EQ(QString::fromUtf8("ﾒﾃﾞｨｱﾌｧｲﾙ (*.qmx);;ﾒﾃﾞｨｱﾌｧｲﾙ (*.dxf);;全ての形式(*.*)"), CMediaView::ReplaceFilter(1));

  // The title is the file name without its folders.
  pane->SetFileName("/shows/night/club.mcf", true);
  EXPECT_EQ("club.mcf", pane->GetTitle().toStdString());
}

}  // namespace
}  // namespace apptest
