// The layer selector's choices apart from its window: where the icons lie and what a click on
// them selects, the three levels' lists, visibility switched on the working pos only, and the
// layer-selection block of a scene snapshot.
#include "layer_pane_fixture.h"
#include "velmLayerSelection.h"

namespace apptest {
namespace {

using Sel = velmLayerSelection;

class LayerSelectionTest : public LayerPaneTest {
 protected:
  void SetUp() override {
    LayerPaneTest::SetUp();
    selection.SetEngine(engine.get());
    selection.Reset();
  }
  std::vector<std::string> Names(int level) const {
    std::vector<std::string> names;
    for (void* item : selection.GetList(level))
      names.push_back(static_cast<CQelALTShortCutBaseManager*>(item)->GetInstanceID());
    return names;
  }
  const Sel::Cell& CellOf(const std::vector<Sel::Cell>& cells, CQelALTShortCutBaseManager* layer) {
    for (const Sel::Cell& cell : cells)
      if (cell.layer == layer) return cell;
    ADD_FAILURE() << "no cell for " << layer->GetInstanceID();
    return cells.front();
  }
  Sel::ClickResult ClickOn(CQelALTShortCutBaseManager* layer, bool doubleClick = false, int pos = 1) {
    const Sel::Cell cell = CellOf(selection.Layout(), layer);  // a copy: the layout is a temporary
    return selection.Click(cell.left + 16, cell.top + 16, doubleClick, pos);
  }
  Sel selection;
};

TEST_F(LayerSelectionTest, LevelsListTheGlobalLayersAndMixersThenTheChildrenOfTheSelection) {
  EXPECT_EQ(Names(0), (std::vector<std::string>{"Sky", "Blur", "Second", "Third"}));
  EXPECT_TRUE(Names(1).empty());
  ClickOn(Mixer("Blur"));
  EXPECT_EQ(selection.GetSelection(0), Mixer("Blur"));
  EXPECT_EQ(Names(1), (std::vector<std::string>{"Wheel", "Inner"}));
  ClickOn(Mixer("Inner"));
  EXPECT_EQ(Names(2).size(), 8u);
  ClickOn(Render("Gear"));
  EXPECT_EQ(selection.GetSelection(2), Render("Gear"));

  // a click on level 0 clears the deeper levels; a render layer there has no children
  ClickOn(Render("Sky"));
  EXPECT_EQ(selection.GetSelection(0), Render("Sky"));
  EXPECT_EQ(selection.GetSelection(1), nullptr);
  EXPECT_EQ(selection.GetSelection(2), nullptr);
  EXPECT_TRUE(Names(1).empty());
  EXPECT_TRUE(Names(2).empty());

  ClickOn(Mixer("Blur"));
  ClickOn(Mixer("Inner"));
  selection.Reset();
  for (int level = 0; level < 3; ++level) EXPECT_EQ(selection.GetSelection(level), nullptr);
  EXPECT_EQ(Names(0).size(), 4u);
  EXPECT_TRUE(Names(2).empty());
}

TEST_F(LayerSelectionTest, UsualLevelsLieWhereTheyAlwaysWereAndFurtherRowsPushTheNextLevelDown) {
  ClickOn(Mixer("Blur"));
  ClickOn(Mixer("Inner"));
  const std::vector<Sel::Cell> cells = selection.Layout();
  ASSERT_EQ(cells.size(), 4u + 2u + 8u);
  EXPECT_EQ(cells[0].left, 7);
  EXPECT_EQ(cells[0].top, 7);
  EXPECT_EQ(cells[1].left, 44);
  EXPECT_EQ(cells[4].top, 46);  // level 1
  EXPECT_EQ(cells[6].top, 85);  // level 2
  EXPECT_EQ(cells[6 + 5].left, 7 + 5 * 37);
  EXPECT_EQ(cells[6 + 6].left, 7);  // the seventh of a level opens a row 36 lower
  EXPECT_EQ(cells[6 + 6].top, 85 + 36);

  // seven layers on level 0: their second row pushes the other levels down, inside the pane
  LoadTree(
      "identify \"SEVEN\"\n"
      "mixer SoftBlur_Mixer \"M1\" 1\n  layer Vym_GWheel_Render \"W\" 2\n"
      "mixer SoftBlur_Mixer \"M2\" 3\nmixer SoftBlur_Mixer \"M3\" 4\nmixer SoftBlur_Mixer \"M4\" 5\n"
      "mixer SoftBlur_Mixer \"M5\" 6\nmixer SoftBlur_Mixer \"M6\" 7\nmixer SoftBlur_Mixer \"M7\" 8\n");
  selection.SetEngine(engine.get());
  selection.Reset();
  ClickOn(Mixer("M1"));
  const std::vector<Sel::Cell> seven = selection.Layout();
  ASSERT_EQ(seven.size(), 8u);
  EXPECT_EQ(seven[6].top, 43);
  EXPECT_EQ(seven[7].level, 1);
  EXPECT_GE(seven[7].top, seven[6].top + 32);
  EXPECT_LE(seven[7].top + 32, 190);
}

// Every drawn cell selects its own layer wherever it is hit, in trees of every shape, also when
// more rows than the pane holds have to be drawn closer together.
TEST_F(LayerSelectionTest, AClickOnEveryDrawnCellSelectsThatLayer) {
  const char* const trees[] = {
      kLayerTree,
      "identify \"WIDE\"\n"
      "mixer SoftBlur_Mixer \"M1\" 1\n  layer Vym_GWheel_Render \"W\" 2\n"
      "mixer SoftBlur_Mixer \"M2\" 3\nmixer SoftBlur_Mixer \"M3\" 4\nmixer SoftBlur_Mixer \"M4\" 5\n"
      "mixer SoftBlur_Mixer \"M5\" 6\nmixer SoftBlur_Mixer \"M6\" 7\nmixer SoftBlur_Mixer \"M7\" 8\n"
      "mixer SoftBlur_Mixer \"M8\" 9\nmixer SoftBlur_Mixer \"M9\" 10\nmixer SoftBlur_Mixer \"M10\" 11\n"
      "mixer SoftBlur_Mixer \"M11\" 12\nmixer SoftBlur_Mixer \"M12\" 13\nmixer SoftBlur_Mixer \"M13\" 14\n"
      "mixer SoftBlur_Mixer \"M14\" 15\nmixer SoftBlur_Mixer \"M15\" 16\nmixer SoftBlur_Mixer \"M16\" 17\n"
      "mixer SoftBlur_Mixer \"M17\" 18\nmixer SoftBlur_Mixer \"M18\" 19\nmixer SoftBlur_Mixer \"M19\" 20\n"
      "mixer SoftBlur_Mixer \"M20\" 21\nmixer SoftBlur_Mixer \"M21\" 22\nmixer SoftBlur_Mixer \"M22\" 23\n"
      "mixer SoftBlur_Mixer \"M23\" 24\nmixer SoftBlur_Mixer \"M24\" 25\nmixer SoftBlur_Mixer \"M25\" 26\n",
  };
  std::string thirty = "identify \"THIRTY\"\nmixer SoftBlur_Mixer \"M\" 1\n";
  for (int i = 0; i < 30; ++i) thirty += "  layer Vym_GWheel_Render \"W" + std::to_string(i) + "\" " + std::to_string(i + 2) + "\n";
  std::vector<std::string> all(std::begin(trees), std::end(trees));
  all.push_back(thirty);
  for (const std::string& tree : all) {
    LoadTree(tree);
    selection.SetEngine(engine.get());
    selection.Reset();
    // walk down the first mixer of every level so that all three levels are drawn
    for (int level = 0; level < 3; ++level) {
      CQelALTShortCutBaseManager* mixer = nullptr;
      for (void* item : selection.GetList(level))
        if (static_cast<CQelALTShortCutBaseManager*>(item)->GetClassType() == 1) mixer = static_cast<CQelALTShortCutBaseManager*>(item);
      if (!mixer) break;
      ClickOn(mixer);
    }
    const std::vector<Sel::Cell> cells = selection.Layout();
    for (const Sel::Cell& cell : cells) {
      EXPECT_LE(cell.top + 32, 190) << cell.layer->GetInstanceID();
      // the parts of the cell no later cell covers
      int bottom = cell.top + 32;
      for (const Sel::Cell& other : cells)
        if (&other > &cell && other.left == cell.left && other.top > cell.top) bottom = std::min(bottom, other.top);
      ASSERT_GT(bottom, cell.top) << cell.layer->GetInstanceID() << " is covered";
      const int points[][2] = {{cell.left, cell.top}, {cell.left + 31, bottom - 1}, {cell.left + 16, (cell.top + bottom) / 2}};
      for (const auto& p : points) {
        Sel probe(engine.get());
        CMemFile file;
        {
          CArchive ar(&file, CArchive::store);
          selection.Serialize(ar, true);
        }
        file.SeekToBegin();
        {
          CArchive ar(&file, CArchive::load);
          probe.Serialize(ar, true);
        }
        const Sel::ClickResult hit = probe.Click(p[0], p[1], false, 1);
        EXPECT_EQ(hit.layer, cell.layer) << cell.layer->GetInstanceID() << " at " << p[0] << "," << p[1];
        EXPECT_EQ(probe.GetSelection(cell.level), cell.layer) << cell.layer->GetInstanceID();
      }
    }
  }
}

TEST_F(LayerSelectionTest, ClicksBesideTheCellsAreIgnored) {
  ClickOn(Mixer("Blur"));
  const Sel::ClickResult cases[] = {
      selection.Click(230, 20, false, 1),  // right of the sixth column
      selection.Click(3, 20, false, 1),    // left of the first cell
      selection.Click(40, 20, false, 1),   // between two cells
      selection.Click(7 + 4 * 37 + 5, 20, false, 1),  // where a fifth cell of level 0 would be
      selection.Click(20, 180, false, 1),  // below the last level's layers
  };
  for (const Sel::ClickResult& r : cases) EXPECT_EQ(r.layer, nullptr);
  EXPECT_EQ(selection.GetSelection(0), Mixer("Blur"));
}

TEST_F(LayerSelectionTest, ADoubleClickSwitchesTheLayerOnTheWorkingPosOnly) {
  for (int pos : {1, 0}) {
    CQelRenderBase* sky = Render("Sky");
    ASSERT_FALSE(sky->IsVisible(0));
    ASSERT_FALSE(sky->IsVisible(1));
    const Sel::ClickResult r = ClickOn(sky, true, pos);
    EXPECT_TRUE(r.toggled);
    EXPECT_TRUE(sky->IsVisible(pos));
    EXPECT_FALSE(sky->IsVisible(1 - pos));
    EXPECT_FALSE(ClickOn(sky, false, pos).toggled);
    EXPECT_TRUE(sky->IsVisible(pos));
    ClickOn(sky, true, pos);
    EXPECT_FALSE(sky->IsVisible(pos));

    CQelMixerBase* blur = Mixer("Blur");
    ClickOn(blur, true, pos);
    EXPECT_TRUE(blur->IsVisible(pos));
    EXPECT_FALSE(blur->IsVisible(1 - pos));
    ClickOn(blur, true, pos);
  }
}

TEST_F(LayerSelectionTest, BlockStoresEachLevelsTypeAndNameAndLoadsWhatStillExists) {
  EXPECT_EQ(Store([&](CArchive& ar) { selection.Serialize(ar, true); }), (Bytes{255, 255, 255}));

  ClickOn(Mixer("Blur"));
  ClickOn(Mixer("Inner"));
  ClickOn(Render("Gear"));
  const Bytes block = Store([&](CArchive& ar) { selection.Serialize(ar, true); });
  EXPECT_EQ(block, (Bytes{1, 4, 'B', 'l', 'u', 'r', 1, 5, 'I', 'n', 'n', 'e', 'r', 0, 4, 'G', 'e', 'a', 'r'}));

  // without apply the block is read and nothing changes
  Sel other(engine.get());
  other.Reset();
  EXPECT_EQ(Load(block, [&](CArchive& ar) { other.Serialize(ar, false); }), 0u);
  EXPECT_EQ(other.GetSelection(0), nullptr);

  CQelALTShortCutBaseManager* shown = nullptr;
  EXPECT_EQ(Load(block, [&](CArchive& ar) { other.Serialize(ar, true, &shown); }), 0u);
  EXPECT_EQ(other.GetSelection(2), Render("Gear"));
  EXPECT_EQ(shown, Render("Gear"));
  EXPECT_EQ(other.GetList(2).GetCount(), 8);

  // names that no layer bears leave their levels empty
  const Bytes gone = {1, 4, 'B', 'l', 'u', 'r', 1, 4, 'G', 'o', 'n', 'e', 0, 4, 'G', 'e', 'a', 'r'};
  EXPECT_EQ(Load(gone, [&](CArchive& ar) { other.Serialize(ar, true, &shown); }), 0u);
  EXPECT_EQ(other.GetSelection(0), Mixer("Blur"));
  EXPECT_EQ(other.GetSelection(1), nullptr);
  EXPECT_EQ(other.GetSelection(2), Render("Gear"));
  EXPECT_EQ(other.GetList(1).GetCount(), 2);
  EXPECT_EQ(other.GetList(2).GetCount(), 0);

  // a cut block throws before anything changes
  EXPECT_THROW(Load(Bytes{1, 4, 'B'}, [&](CArchive& ar) { other.Serialize(ar, true); }), CArchiveException);
  EXPECT_EQ(other.GetSelection(0), Mixer("Blur"));
}

}  // namespace
}  // namespace apptest
